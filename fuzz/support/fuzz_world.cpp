/*
 * Sets up, once per process, a private folder, an environment that points into it and a Qt
 * application, then one store that later inputs reuse. The path helpers and store_world() reach
 * that setup through process(), so whichever runs first triggers it. Rows outlive an input, so a
 * target calls empty() before it returns.
 */
#include "fuzz_world.h"

#include "utils/paths.h"
#include "utils/translator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <openssl/crypto.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace quarlo::fuzz {
namespace {

// Members are destroyed in reverse order, so the application goes before the folder is deleted.
struct Process {
    Process() {
        const QString shm = QStringLiteral("/dev/shm");
        QString base = qEnvironmentVariable("QUARLO_FUZZ_DIR");
        if (base.isEmpty())
            base = QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
        root = std::make_unique<QTemporaryDir>(base + QStringLiteral("/quarlo-fuzz-XXXXXX"));
        if (!root->isValid())
            fail("no private folder");
        const QByteArray path = QFile::encodeName(root->path());
        // Set before the application and the store exist, so that paths they derive from the
        // environment fall inside the private folder: HOME becomes <root>/home.
        for (const char* name : {"HOME", "APPDATA", "LOCALAPPDATA", "XDG_CONFIG_HOME",
                                 "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
            const QByteArray folder = path + '/' + QByteArray(name).toLower();
            QDir().mkpath(QFile::decodeName(folder));
            qputenv(name, folder);
        }
        QFile::setPermissions(QFile::decodeName(path + "/xdg_runtime_dir"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // OpenSSL keeps what its first use allocates for the thread that used it; on a
        // target's capture thread that is lost when the thread ends, and LeakSanitizer says so.
        OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
        // Each input would otherwise write its refusals to the terminal.
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        // QCoreApplication keeps references to argc and argv, so they must live as long as it
        // does.
        static int argc = 1;
        static char name[] = "quarlo-fuzz";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        // Outcomes of imports carry translated texts.
        i18n::init(paths::locale_dir(), QStringLiteral("en"));
    }
    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<QCoreApplication> app;
};

// The constructor must not call process() or private_path(): that would re-enter this static while
// it is being initialised.
Process& process() {
    static Process instance;
    return instance;
}

}  // namespace

void prepare() {
    process();
}

QByteArray input_bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QString private_path(const QString& relative) {
    return process().root->filePath(relative);
}

// The file is closed, and so flushed, on return; the caller can read it by the path at once.
QString write_private_file(const QString& relative, const QByteArray& bytes) {
    const QString path = private_path(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write an input file");
    return path;
}

// A path that does not exist is passed over silently.
void remove_private_path(const QString& relative) {
    const QString path = private_path(relative);
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// Aborting skips destructors, so the private folder stays on disk after a failure.
void fail(const char* what) {
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

// The clock starts at a fixed time, so stored times do not depend on when the input is run.
StoreWorld::StoreWorld()
    : settings(private_path(QStringLiteral("app/config.json")),
               private_path(QStringLiteral("app/install_defaults.json"))),
      clock(QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC)),
      db(private_path(QStringLiteral("app/data/data.db")), settings, clock) {
    db.init_db();
}

void StoreWorld::empty() {
    db.transaction([](SqliteConnection& c) {
        for (const char* table :
             {"clipboard_item_tags", "favorite_tags", "clipboard_formats", "clipboard_items",
              "favorites", "tags", "smart_collections", "stack_profile_items", "stack_profiles",
              "stack_session_items", "stack_session_state", "vault_items", "privacy_stats"})
            c.exec(QByteArray("DELETE FROM ") + table);
    });
}

// SQL cannot bind a table name as a parameter, so it is joined into the statement.
qint64 StoreWorld::count_rows(const char* table) {
    return db.transaction([&](SqliteConnection& c) {
        return c.scalar(QByteArray("SELECT COUNT(*) FROM ") + table).toLongLong();
    });
}

// The process setup is complete before the store is built, so at exit the store is destroyed
// first, while its folder still exists.
StoreWorld& store_world() {
    prepare();
    static StoreWorld world;
    return world;
}

}  // namespace quarlo::fuzz
