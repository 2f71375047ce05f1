#pragma once
// What the fuzz targets share: one application object, a private folder standing in for the
// user's folders, and a store over it that every input meets empty.

#include "core/store/database.h"
#include "utils/config_manager.h"
#include "utils/manual_clock.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace quarlo::fuzz {

/// Once per process: points HOME, APPDATA and the XDG folders at a private temporary folder
/// (below $QUARLO_FUZZ_DIR when set, else in memory where /dev/shm takes one, so the store's
/// syncs cost nothing), silences the log, creates the application object and loads the
/// English texts. Every target calls it first.
void prepare();

QByteArray input_bytes(const uint8_t* data, size_t size);
/// A path below the private folder.
QString private_path(const QString& relative);
/// Writes `bytes` to that path, creating its folder, and returns the path.
QString write_private_file(const QString& relative, const QByteArray& bytes);
/// Removes a path below the private folder with everything in it.
void remove_private_path(const QString& relative);

/// Stops the run as a crash: libFuzzer keeps the input that got here.
[[noreturn]] void fail(const char* what);

/// The settings store, the clock and the database of the private folder, the schema made.
class StoreWorld {
public:
    StoreWorld();
    ConfigManager settings;
    ManualClock clock;
    Database db;

    /// Deletes every row an input may have added: items, favorites, tags, collections, Stack
    /// profiles and session, Locked Notes, formats and statistics.
    void empty();
    qint64 count_rows(const char* table);
};

StoreWorld& store_world();

}  // namespace quarlo::fuzz
