#pragma once
// The texts the Stack drawer shows for entries, profiles and the hotkey, and the small
// parsing rules of its drag payload and profile colours. Pure functions of their inputs.

#include "core/store/record_keys.h"
#include "utils/clock.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quarlo::stack_view {

/// MIME type of a reorder drag inside the drawer; the payload is the position in ASCII digits.
inline constexpr char POSITION_MIME[] = "application/x-quarlo-clipboard-stack-position";

/// "ctrl-alt+v" reads "Ctrl + Alt + V"; empty parts are dropped.
QString format_hotkey(const QString& hotkey);
/// The state of an entry; a missing or unknown value reads "pending".
QString entry_state(const Record& entry);
/// The content type of an entry; missing reads "text".
QString entry_type(const Record& entry);
/// A file selection's first file name and " +N" for the others; any other entry its text on
/// one line; the type label when that is empty.
QString entry_title(const Record& entry);
/// State, type, source application and age, those that are not empty, joined by "  ·  ".
QString entry_meta_line(const Record& entry, const Clock& clock = system_clock());
/// What the thumbnail of an image entry is cached under: its kind, id, time and byte count.
QString preview_cache_key(const Record& entry);
/// " · Text 3 · File 2" from a profile row's counts; empty when every count is zero.
QString profile_type_counts(const Record& profile);
/// The position a reorder payload carries; none unless it is ASCII digits alone.
std::optional<qsizetype> parse_position_payload(const QByteArray& payload);
/// "#" and six hexadecimal digits, after trimming.
bool is_profile_color(const QString& text);
/// The stored colour when it is one, else the accent colour: profile files carry any text.
QString profile_swatch_color(const QVariant& stored);

}  // namespace quarlo::stack_view
