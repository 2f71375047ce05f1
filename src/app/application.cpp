#include "app/application.h"

#include "app/app_shell.h"
#include "core/uninstall/uninstall_cleanup.h"
#include "utils/constants.h"
#include "utils/legacy_migration.h"
#include "utils/logging.h"
#include "utils/paths.h"
#include "utils/private_files.h"
#include "utils/runtime.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcMain, "main")

namespace quarlo {
namespace {

int g_signal_pipe[2] = {-1, -1};

// quit() first asks every window to close, and the panel refuses (closing only hides it),
// which would cancel the quit: end the loop directly instead.
void end_event_loop() {
    QCoreApplication::exit(0);
}

void on_quit_signal(int) {
    const char byte = 1;
    // Only async-signal-safe work here: the event loop reads the pipe and quits.
    [[maybe_unused]] const ssize_t written = ::write(g_signal_pipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so shutdown runs as for the tray's Exit.
void route_quit_signals(QApplication& app) {
    if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        while (::read(g_signal_pipe[0], &byte, 1) > 0) {
        }
        end_event_loop();
    });
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

QStringList arguments_of(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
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
    // session gave: everything the program creates from here on is private.
    ::umask(077);
    logging::install();
    try {
        paths::ensure_dirs();
    } catch (const std::exception& e) {
        qCCritical(lcMain, "Cannot create the per-user folders: %s", e.what());
        return 1;
    }
    migrate_legacy_user_data(QString::fromUtf8(APP_NAME));
    // What earlier runs or the copy from the former folders left readable to others.
    make_tree_private(paths::app_dir());
    logging::enable_file(paths::log_file());
    qCInfo(lcMain, "%s %s starting", APP_NAME, APP_VERSION);
    set_windows_app_user_model_id(QString::fromLatin1(APP_USER_MODEL_ID));

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QString::fromUtf8(APP_NAME));
    QApplication::setApplicationDisplayName(QString::fromUtf8(APP_NAME));
    QApplication::setOrganizationName(QStringLiteral("Quarlo"));
    QApplication::setOrganizationDomain(QStringLiteral("quarlo.app"));
    route_quit_signals(app);

    AppShell shell(app, arguments);
    if (const std::optional<int> code = shell.start())
        return *code;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &shell, &AppShell::shutdown);
    return QApplication::exec();
}

}  // namespace quarlo
