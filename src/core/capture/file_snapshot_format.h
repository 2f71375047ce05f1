#pragma once
// The layout and bounds of a file snapshot archive, which building keeps within and
// extraction enforces.

#include <QtGlobal>

namespace quarlo {

inline constexpr char SNAPSHOT_MANIFEST[] = "__quarlo_clipboard_file_snapshot__.json";
/// Manifest name used by earlier versions; still read.
inline constexpr char LEGACY_SNAPSHOT_MANIFEST[] = "__brinwick_file_snapshot__.json";
inline constexpr qint64 MAX_EXTRACTED_SNAPSHOT_BYTES = 536870912;
inline constexpr qint64 MAX_SNAPSHOT_MANIFEST_BYTES = 1048576;
inline constexpr int MAX_SNAPSHOT_ENTRIES = 100000;

}  // namespace quarlo
