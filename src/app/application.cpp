#include "app/application.h"

#include "core/uninstall/uninstall_cleanup.h"
#include "utils/constants.h"
#include "utils/legacy_migration.h"
#include "utils/logging.h"
#include "utils/paths.h"

#include <QLoggingCategory>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <exception>

Q_LOGGING_CATEGORY(lcMain, "main")

namespace quarlo {

int run_application(int argc, char** argv) {
    // The uninstall mode replaces the program: nothing else may run before it.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--uninstall-cleanup") == 0) {
            QStringList arguments;
            for (int j = 1; j < argc; ++j)
                arguments.append(QString::fromLocal8Bit(argv[j]));
            return run_uninstall_cleanup(arguments);
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", APP_VERSION);
            return 0;
        }
    }
    logging::install();
    try {
        paths::ensure_dirs();
    } catch (const std::exception& e) {
        qCCritical(lcMain, "Cannot create the per-user folders: %s", e.what());
        return 1;
    }
    migrate_legacy_user_data(QString::fromUtf8(APP_NAME));
    logging::enable_file(paths::log_file());
    qCInfo(lcMain, "%s %s started", APP_NAME, APP_VERSION);
    return 0;
}

}  // namespace quarlo
