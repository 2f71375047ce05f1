#include "app/application.h"

#include "app/app_shell.h"
#include "app/quit_signals.h"
#include "core/capture/clipboard_conversions.h"
#include "core/uninstall/uninstall_cleanup.h"
#include "utils/constants.h"
#include "utils/folder_creation_error.h"
#include "utils/legacy_migration.h"
#include "utils/logging.h"
#include "utils/paths.h"
#include "utils/private_files.h"
#include "utils/qt_platform.h"
#include "utils/runtime.h"
#include "utils/session_umask.h"

#include <QApplication>
#include <QImageReader>
#include <QLoggingCategory>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

Q_LOGGING_CATEGORY(lcMain, "main")

namespace quarlo {
namespace {

QStringList arguments_of(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Qt refuses images above 128 MB of pixels by default; capture takes images up to
// MAX_IMAGE_PIXELS, decoded at 4 bytes a pixel.
void allow_capturable_images() {
    constexpr qint64 mib = 1048576;
    QImageReader::setAllocationLimit(int((MAX_IMAGE_PIXELS * 4 + mib - 1) / mib));
}

}  // namespace

int run_application(int argc, char** argv) {
    const QStringList arguments = arguments_of(argc, argv);
    // The uninstall mode replaces the program: nothing else may run before it.
    if (arguments.contains(QStringLiteral("--uninstall-cleanup")))
        return run_uninstall_cleanup(arguments);
    // The Qt libraries are linked into this program: having started at all, they loaded.
    if (arguments.contains(QStringLiteral("--packaging-runtime-check")))
        return 0;
    if (arguments.contains(QStringLiteral("--version"))) {
        std::printf("%s\n", APP_VERSION);
        return 0;
    }

    // The history, the settings and the logs are for this user alone, whatever umask the
    // session gave: everything the program creates from here on is private, but for the files
    // the user saves to keep or share and the files restored for pasting elsewhere.
    make_new_files_private();
    logging::install();
    std::optional<FolderCreationError> unusable_folder;
    try {
        paths::ensure_dirs();
    } catch (const FolderCreationError& e) {
        qCCritical(lcMain, "Cannot create the per-user folders: %s", e.what());
        unusable_folder = e;
    }
    if (!unusable_folder) {
        migrate_legacy_user_data(QString::fromUtf8(APP_NAME));
        // What earlier runs or the copy from the former folders left readable to others.
        make_tree_private(paths::app_dir());
        logging::enable_file(paths::log_file());
    }
    qCInfo(lcMain, "%s %s starting", APP_NAME, APP_VERSION);
    set_windows_app_user_model_id(QString::fromLatin1(APP_USER_MODEL_ID));

    // In a Wayland session the program runs on Xwayland: Qt is told so in front of our own
    // arguments, which it then takes out of the list again.
    QList<QByteArray> platform_choice;
    for (const QString& argument :
         x11_platform_arguments(arguments, qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY")))
        platform_choice.append(argument.toLocal8Bit());
    std::vector<char*> qt_argv{argv[0]};
    for (QByteArray& argument : platform_choice)
        qt_argv.push_back(argument.data());
    qt_argv.insert(qt_argv.end(), argv + 1, argv + argc);
    int qt_argc = int(qt_argv.size());
    qt_argv.push_back(nullptr);

    QApplication app(qt_argc, qt_argv.data());
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QString::fromUtf8(APP_NAME));
    QApplication::setApplicationDisplayName(QString::fromUtf8(APP_NAME));
    QApplication::setOrganizationName(QStringLiteral("Quarlo"));
    QApplication::setOrganizationDomain(QStringLiteral("quarlo.app"));
    route_quit_signals(app);
    allow_capturable_images();

    AppShell shell(app, arguments);
    if (unusable_folder)
        return shell.report_unusable_folder(*unusable_folder);
    // A part that fails to build stops the start in order: what was built is shut down as the
    // shell goes.
    try {
        if (const std::optional<int> code = shell.start())
            return *code;
    } catch (const std::exception& e) {
        qCCritical(lcMain, "Start-up failed: %s", e.what());
        return 1;
    }
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &shell, &AppShell::shutdown);
    // A signal heard while start-up ran its own event processing ended no loop: end this one.
    if (quit_requested())
        QTimer::singleShot(0, &app, end_event_loop);
    return QApplication::exec();
}

}  // namespace quarlo
