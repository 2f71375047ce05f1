/*
 * Turns Stack records, profile rows and hotkey text into display strings, and checks the drag
 * payload and profile colours. Entry texts first pass through entry_state and entry_type, which
 * fill in defaults for missing values; the title and the meta line build on those results and on
 * translated labels. No function keeps state between calls, so they can be called in any order.
 */
#include "ui/stack/stack_texts.h"

#include "core/stack/stack_names.h"
#include "ui/items/item_texts.h"
#include "ui/kit/palette.h"
#include "utils/ascii_chars.h"
#include "utils/bidi_text.h"
#include "utils/translator.h"

#include <QRegularExpression>
#include <QStringList>

namespace quarlo::stack_view {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString META_SEPARATOR = u"  \u00B7  "_s;

// The content type becomes part of the translation key: "filepath" looks up "stack.type_filepath".
QString type_label(const QString& type) {
    return i18n::get(u"stack.type_"_s + type);
}

// A program's name keeps its order beside translated text; an entry without one says none.
QString source_text(const QString& source) {
    if (source.trimmed().isEmpty())
        return {};
    return items::is_known_source(source) ? ltr_run(source.trimmed()) : items::source_app_label(source);
}

}  // namespace

QString format_hotkey(const QString& hotkey) {
    QStringList parts;
    // Both separators are made one before splitting, on a copy because replace() edits in place.
    // "control--v" becomes "control++v", its empty middle part is dropped, and the result is "Ctrl
    // + V".
    for (const QString& raw : QString(hotkey).replace(u'-', u'+').split(u'+')) {
        const QString part = raw.trimmed().toLower();
        if (part.isEmpty())
            continue;
        if (part == u"ctrl"_s || part == u"control"_s)
            parts.append(u"Ctrl"_s);
        else if (part == u"alt"_s)
            parts.append(u"Alt"_s);
        else if (part == u"shift"_s)
            parts.append(u"Shift"_s);
        else if (part == u"win"_s)
            parts.append(u"Win"_s);
        else
            parts.append(part.toUpper());
    }
    return parts.join(u" + "_s);
}

// The result is appended to a translation key in entry_meta_line, so an unknown stored value must
// not get through.
QString entry_state(const Record& entry) {
    const QString state = entry.value(record::STACK_STATE).toString();
    if (state == stack::STATE_ACTIVE || state == stack::STATE_COMPLETED ||
        state == stack::STATE_SKIPPED)
        return state;
    return stack::STATE_PENDING;
}

// Unlike the state, an unknown type is passed on unchanged; just a missing one is replaced.
QString entry_type(const Record& entry) {
    const QVariant type = entry.value(record::CONTENT_TYPE);
    return record::is_missing(type) ? u"text"_s : type.toString();
}

QString entry_title(const Record& entry) {
    const QString type = entry_type(entry);
    const QString text = record::text_or_empty(entry.value(record::CONTENT_TEXT));
    QString title;
    if (type == u"filepath"_s) {
        // Three files a.txt, b.txt and c.txt give "a.txt +2". A text without any file name leaves
        // the title empty, and the type label steps in below.
        const QStringList names = items::file_names_from_text(text);
        if (!names.isEmpty())
            title = names.size() > 1 ? names.first() + u" +"_s + QString::number(names.size() - 1)
                                     : names.first();
    } else {
        title = text.simplified();
    }
    return title.isEmpty() ? type_label(type) : title;
}

QString entry_meta_line(const Record& entry, const Clock& clock) {
    const QStringList parts{
        i18n::get(u"stack.state_"_s + entry_state(entry)),
        type_label(entry_type(entry)),
        source_text(record::text_or_empty(entry.value(record::SOURCE_APP))),
        items::fmt_time(record::text_or_empty(entry.value(record::CREATED_AT)), clock),
    };
    // Empty parts are left out before joining, so an entry without a source shows no doubled
    // separator.
    QStringList shown;
    for (const QString& part : parts) {
        if (!part.isEmpty())
            shown.append(part);
    }
    return shown.join(META_SEPARATOR);
}

// An entry whose time or byte count changes gets a new key, so its old thumbnail is not reused.
// The kind is included so that equal ids of different kinds stay apart.
QString preview_cache_key(const Record& entry) {
    const QString entity = record::text_or(entry.value(record::STACK_ENTITY), stack::ENTITY_MANUAL);
    QString id = record::text_or_empty(entry.value(record::ID));
    if (id.isEmpty())
        id = record::text_or(entry.value(record::PROFILE_ITEM_ID), u"-1"_s);
    QString time = record::text_or_empty(entry.value(record::UPDATED_AT));
    if (time.isEmpty())
        time = record::text_or_empty(entry.value(record::CREATED_AT));
    const qsizetype length = entry.value(record::CONTENT_BLOB).toByteArray().size();
    return entity + u'|' + id + u'|' + time + u'|' + QString::number(length);
}

QString profile_type_counts(const Record& profile) {
    // The file count is paired with "filepath" because type_label expects the content type, not
    // the column's name.
    static const std::pair<const char*, const char*> COUNTS[] = {
        {"text_count", "text"}, {"link_count", "link"}, {"image_count", "image"},
        {"file_count", "filepath"}};
    QStringList parts;
    for (const auto& [key, type] : COUNTS) {
        // A missing count converts to 0 and is skipped like a real zero.
        const qint64 count = profile.value(QLatin1String(key)).toLongLong();
        if (count > 0)
            parts.append(type_label(QLatin1String(type)) + u' ' + QString::number(count));
    }
    // The leading separator lets the caller append the result directly to other text.
    return parts.isEmpty() ? QString() : u" \u00B7 "_s + parts.join(u" \u00B7 "_s);
}

std::optional<qsizetype> parse_position_payload(const QByteArray& payload) {
    // Eighteen digits fit a signed 64-bit number: the largest, 999999999999999999, is below 2^63,
    // about 9.22 x 10^18.
    if (payload.size() > 18)
        return std::nullopt;
    return ascii_decimal(payload);
}

// Spaces around the colour are accepted here but not removed for the caller, so
// profile_swatch_color trims before it uses the text: " #a1b2c3 " becomes "#A1B2C3".
bool is_profile_color(const QString& text) {
    static const QRegularExpression pattern(u"\\A#[0-9A-Fa-f]{6}\\z"_s);
    return pattern.match(text.trimmed()).hasMatch();
}

QString profile_swatch_color(const QVariant& stored) {
    const QString text = record::text_or_empty(stored).trimmed();
    return is_profile_color(text) ? text.toUpper() : QString(palette::ACCENT);
}

}  // namespace quarlo::stack_view
