// Smart collections: saved rule-based views over favorites and history, and their evaluation.

#include "core/store/database.h"
#include "core/store/bounded_texts.h"
#include "core/store/collection_name_taken_error.h"
#include "core/store/database_log.h"
#include "core/store/entity_tag_links.h"
#include "core/store/favorite_rows.h"
#include "core/store/history_search.h"
#include "core/store/store_routines.h"
#include "utils/clock.h"
#include "utils/json_bridge.h"
#include "utils/search_syntax.h"

#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace quarlo {
namespace {

// Stores smart collections and turns a saved one into a list of rows. Saving checks a draft and
// writes its rules as JSON text; listing parses that text back into a map, the form evaluation
// expects. Evaluation collects favorites first and history second into one list that ends at the
// limit. Favorites are matched in memory against query and rules, while history rows come in pages
// from a search that is given the query, so only the rules are checked on them here. The time is
// read once per evaluation and handed down, so date conditions are judged against one moment.
constexpr int MAX_COLLECTION_NAME_LENGTH = 48;


// Counts whole characters instead of UTF-16 units. Forty-eight emoji outside the basic plane have
// a size() of 96, yet count as 48 and still fit a name.
qsizetype code_points(const QString& text) {
    return text.toUcs4().size();
}

QString checked_collection_name(const QString& name) {
    // Cleaning comes before counting: it trims the ends and reduces inner runs of whitespace to
    // one space, so "  Work   notes " is measured and stored as "Work notes", 10 characters. A
    // name of nothing but blanks ends up empty and throws.
    const QString cleaned = name.simplified();
    const qsizetype length = code_points(cleaned);
    if (length < 1 || length > MAX_COLLECTION_NAME_LENGTH)
        throw std::invalid_argument("Collection names must contain between 1 and 48 characters.");
    return cleaned;
}

// A rule value that is missing, null, empty, 0 or false adds no check.
bool set(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        // Text counts as set once it has a character, so the string "0" adds a check although the
        // number 0 does not.
        case QMetaType::QString:
            return !value.toString().isEmpty();
        case QMetaType::QVariantList:
            return !value.toList().isEmpty();
        case QMetaType::QVariantMap:
            return !value.toMap().isEmpty();
        // Doubles need their own case: the integer conversion of the default branch would turn 0.4
        // into 0 and drop the check.
        case QMetaType::Double:
            return value.toDouble() != 0.0;
        default:
            return value.canConvert<qint64>() ? value.toLongLong() != 0 : true;
    }
}

// Both sides of a text comparison must pass through the same folding, or contains() would compare
// folded with raw text.
QString folded(const QVariant& value) {
    return search_fold(value.toString());
}

// The checks of the rules that apply to one row, in no particular order.
QList<bool> rule_checks(const Record& row, const QVariantMap& rules, const OwnerTags* tags,
                        const QDateTime& now) {
    // A rule that is not set appends nothing instead of true. Otherwise a collection that needs
    // just one rule to hold would accept every row through its unset rules.
    QList<bool> checks;
    const QVariant source = rules.value(record::SOURCE_APP);
    if (set(source))
        checks.append(folded(row.value(record::SOURCE_APP)).contains(folded(source)));
    const QVariant domain = rules.value(record::RULE_DOMAIN);
    // This compares against the content text itself, so the caller has to pass the row with its
    // whole text; a domain behind the cut would be missed.
    if (set(domain))
        checks.append(row.value(record::CONTENT_TYPE).toString() == u"link" &&
                      folded(row.value(record::CONTENT_TEXT)).contains(folded(domain)));
    const QVariant type = rules.value(record::CONTENT_TYPE);
    if (set(type))
        checks.append(row.value(record::CONTENT_TYPE).toString() == type.toString());
    const QVariant preset = rules.value(record::RULE_DATE_PRESET);
    if (set(preset)) {
        // The range is half open: a row created exactly at start is inside, one created exactly at
        // end is outside. Times are compared as strings, so created_at and the bounds must share a
        // format whose text order is the time order. A preset without either bound adds no check.
        const auto [start, end] = date_range_for_preset(preset.toString(), now);
        if (start || end) {
            const QString created = row.value(record::CREATED_AT).toString();
            checks.append((!start || created >= *start) && (!end || created < *end));
        }
    }
    if (set(rules.value(record::RULE_PINNED_ONLY)))
        checks.append(record::is_pinned(row));
    const QVariant min_size = rules.value(record::RULE_MIN_SIZE);
    // Both size limits are inclusive and count as two separate checks. With a minimum of 100 and a
    // maximum of 200, a row of 500 bytes gives true and false: it fails when all rules must hold
    // and passes when any may.
    if (set(min_size))
        checks.append(record::size_bytes(row) >= min_size.toLongLong());
    const QVariant max_size = rules.value(record::RULE_MAX_SIZE);
    if (set(max_size))
        checks.append(record::size_bytes(row) <= max_size.toLongLong());
    const QVariant snapshot = rules.value(record::RULE_HAS_SNAPSHOT);
    // set() is not used here because false is a real request: it asks for rows without a blob. An
    // empty blob then compares false with false and the check holds.
    if (snapshot.isValid() && !snapshot.isNull())
        checks.append(!row.value(record::CONTENT_BLOB).toByteArray().isEmpty() ==
                      snapshot.toBool());
    const QVariantList tag_ids = rules.value(record::TAG_IDS).toList();
    if (!tag_ids.isEmpty()) {
        const QString mode = rules.value(record::RULE_TAG_MODE).toString();
        // Counts how many of the listed ids the row carries; a row without tag data (null) stays
        // at 0. For the ids 3 and 5 and a row tagged 3 the count is 1, so "all" and "none" fail
        // and the default mode holds.
        qsizetype carried = 0;
        for (const QVariant& id : tag_ids) {
            if (tags && tags->ids.contains(id.toLongLong()))
                ++carried;
        }
        if (mode == u"all")
            checks.append(carried == tag_ids.size());
        else if (mode == u"none")
            checks.append(carried == 0);
        else
            checks.append(carried > 0);
    }
    return checks;
}

bool passes_rules(const Record& row, const QVariantMap& rules, bool match_any,
                  const OwnerTags* tags, const QDateTime& now) {
    const QList<bool> checks = rule_checks(row, rules, tags, now);
    // Needed for match_any, where contains(true) on an empty list would reject every row of a
    // collection without rules.
    if (checks.isEmpty())
        return true;
    return match_any ? checks.contains(true) : !checks.contains(false);
}

// Each condition of the query must hold, and the first one that fails ends the check. Unlike the
// rules there is no mode in which one match is enough.
bool favorite_matches_query(const Record& row, const SearchSpec& spec, const OwnerTags* tags,
                            const QDateTime& now) {
    const QString text = folded(row.value(record::CONTENT_TEXT));
    const QString source = folded(row.value(record::SOURCE_APP));
    const QString type = row.value(record::CONTENT_TYPE).toString();
    // Plain and negative terms search these four fields together, so one term may hit the title
    // and another the source. The line break keeps the end of one field and the start of the next
    // from reading as one word.
    const QString haystack = search_fold(QStringList{
        row.value(record::CONTENT_TEXT).toString(), row.value(record::SOURCE_APP).toString(),
        row.value(record::DISPLAY_TITLE).toString(), row.value(record::CATEGORY).toString()}
                                             .join(u'\n'));
    for (const QString& term : spec.text_terms) {
        if (!haystack.contains(search_fold(term)))
            return false;
    }
    // An empty type means no condition, both here and for the exclusion below.
    if (spec.content_type && !spec.content_type->isEmpty() && type != *spec.content_type)
        return false;
    if (spec.excluded_content_type && !spec.excluded_content_type->isEmpty() &&
        type == *spec.excluded_content_type)
        return false;
    if (spec.source_app && !source.contains(search_fold(*spec.source_app)))
        return false;
    // Every string contains the empty string, so without the emptiness test an empty exclusion
    // would reject every favorite.
    if (spec.excluded_source_app && !spec.excluded_source_app->isEmpty() &&
        source.contains(search_fold(*spec.excluded_source_app)))
        return false;
    if (spec.domain && (type != u"link" || !text.contains(search_fold(*spec.domain))))
        return false;
    const qint64 size = record::size_bytes(row);
    if ((spec.min_size && size < *spec.min_size) || (spec.max_size && size > *spec.max_size))
        return false;
    if (spec.pinned_only && !record::is_pinned(row))
        return false;
    // Exact phrases must occur in the content text; a hit in title, source or category is not
    // enough.
    for (const QString& phrase : spec.exact_phrases) {
        if (!text.contains(search_fold(phrase)))
            return false;
    }
    for (const QString& term : spec.negative_terms) {
        if (haystack.contains(search_fold(term)))
            return false;
    }
    if (spec.date_preset) {
        const auto [start, end] = date_range_for_preset(*spec.date_preset, now);
        const QString created = row.value(record::CREATED_AT).toString();
        if ((start && created < *start) || (end && created >= *end))
            return false;
    }
    // The wanted tag is folded before the lookup, so OwnerTags::names has to hold folded names. A
    // favorite without tag data fails any tag condition.
    if (spec.tag && (!tags || !tags->names.contains(search_fold(*spec.tag))))
        return false;
    return true;
}

// The pointer leads into the map and is valid only while the map lives unchanged; the callers keep
// the map in a const local around their loop. Rows without an entry give nullptr, which the checks
// accept.
const OwnerTags* tags_of(const QHash<qint64, OwnerTags>& map, const Record& row) {
    const auto it = map.constFind(row.value(record::ID).toLongLong());
    return it == map.cend() ? nullptr : &*it;
}

// Damaged rules read as no rules; the warning names the collection so the cause can be found.
QVariantMap read_rules(const QString& text, qint64 id, const QString& name) {
    try {
        const QVariant parsed = json::parse(text.toUtf8());
        // Valid JSON that is not an object, such as a list, ends in the same warning as text that
        // does not parse. An empty object is returned without one.
        if (parsed.typeId() == QMetaType::QVariantMap)
            return parsed.toMap();
    } catch (const JsonError&) {
    }
    qCWarning(lcDatabase, "Smart collection %lld (%s) has unreadable rules; reading them as empty.",
              id, qUtf8Printable(name));
    return {};
}

}  // namespace

qint64 Database::save_collection(const CollectionDraft& draft) {
    // All checks of the draft run before the transaction, so an invalid one throws without
    // touching the database.
    const QString name = checked_collection_name(draft.name);
    if (draft.scope != u"both" && draft.scope != u"history" && draft.scope != u"favorites")
        throw std::invalid_argument("Invalid collection scope.");
    if (draft.match_mode != u"all" && draft.match_mode != u"any")
        throw std::invalid_argument("Invalid collection match mode.");
    // A draft without rules is stored as an empty object, which read_rules later parses without a
    // warning.
    const QString rules = QString::fromUtf8(
        json::dump(draft.rules.value_or(QVariantMap()), json::Layout::CompactSorted));
    const QString query = draft.query_text.trimmed();
    const QVariant color = draft.color && !draft.color->trimmed().isEmpty()
                               ? QVariant(draft.color->trimmed())
                               : QVariant();
    const auto write = [&](SqliteConnection& c) {
        const QString now = now_utc();
        if (!draft.collection_id) {
            // The numbered parameters let ?7 fill both created_at and updated_at. A new collection
            // goes to the end: if the highest sort_order is 4 it gets 5, and in an empty table -1
            // + 1 gives 0.
            SqliteStatement s = c.prepare(
                "INSERT INTO smart_collections (name, color, scope, match_mode, rules_json, "
                "query_text, sort_order, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
                "(SELECT COALESCE(MAX(sort_order), -1) + 1 FROM smart_collections), ?7, ?7)");
            s.bind_all(name, color, draft.scope, draft.match_mode, rules, query, now);
            s.run();
            return c.last_insert_rowid();
        }
        // sort_order and created_at are left out, so an edited collection keeps its place and its
        // age.
        SqliteStatement s = c.prepare(
            "UPDATE smart_collections SET name = ?, color = ?, scope = ?, match_mode = ?, "
            "rules_json = ?, query_text = ?, updated_at = ? WHERE id = ?");
        s.bind_all(name, color, draft.scope, draft.match_mode, rules, query, now,
                   *draft.collection_id);
        s.run();
        // SQLite counts a matched row as changed even when the values stay the same, so 0 means
        // that the id does not exist.
        if (c.changes() == 0)
            throw RecordNotFound(QStringLiteral("Collection"), *draft.collection_id);
        return *draft.collection_id;
    };
    try {
        return transaction(write);
    } catch (const SqliteError& e) {
        // Only a broken uniqueness constraint is reported as a taken name; any other database
        // error goes on unchanged.
        if (e.code() == SQLITE_CONSTRAINT_UNIQUE)
            throw CollectionNameTakenError(e.code(), e.what());
        throw;
    }
}

QList<Record> Database::list_collections() {
    return read([](SqliteConnection& c) {
        SqliteStatement s = c.prepare(
            "SELECT id, name, color, scope, match_mode, query_text, sort_order, created_at, "
            "updated_at, rules_json FROM smart_collections "
            "ORDER BY sort_order ASC, name COLLATE NOCASE ASC");
        QList<Record> out;
        while (s.step()) {
            Record row = s.row();
            // take() removes the raw JSON from the row, which then carries just the parsed map
            // under record::RULES, where evaluate_collection looks for it.
            const QString rules_text = row.take(record::RULES_JSON).toString();
            row.insert(record::RULES, read_rules(rules_text, row.value(record::ID).toLongLong(),
                                                 row.value(record::NAME).toString()));
            out.append(row);
        }
        return out;
    });
}

// An unknown id returns false instead of throwing. The remaining sort_order values keep their gap:
// after deleting 1 from 0, 1, 2 the next new collection gets 3.
bool Database::delete_collection(qint64 collection_id) {
    return transaction([&](SqliteConnection& c) {
        SqliteStatement s = c.prepare("DELETE FROM smart_collections WHERE id = ?");
        s.bind_all(collection_id);
        s.run();
        return c.changes() > 0;
    });
}

QList<Record> Database::evaluate_collection(const Record& collection, int limit, std::optional<int> text_limit) {
    // The defaults apply when the key is absent. A scope other than the three known texts selects
    // neither source and gives an empty list.
    const QString scope = collection.value(record::SCOPE, QStringLiteral("history")).toString();
    const bool match_any =
        collection.value(record::MATCH_MODE, QStringLiteral("all")).toString() == u"any";
    const QVariantMap rules = collection.value(record::RULES).toMap();
    QString query = collection.value(record::QUERY_TEXT).toString().trimmed();
    // The text rule is only a fallback; the collection's own query replaces it and the two are not
    // combined.
    if (query.isEmpty())
        query = rules.value(record::RULE_TEXT).toString().trimmed();
    // A limit of 0 or less is treated as 1.
    const qsizetype wanted = std::max(1, limit);
    const bool with_favorites = scope == u"favorites" || scope == u"both";
    const bool with_history = scope == u"history" || scope == u"both";
    const SearchSpec spec = parse_search_query(query);
    const QDateTime now = clock_.now_utc().toLocalTime();
    // A row read with a cut text is read whole for a check that looks into its text.
    const bool rules_read_text = set(rules.value(record::RULE_DOMAIN));
    // This is a read of its own, so the row may have been deleted since it was listed; its text
    // then counts as empty.
    const auto with_whole_text = [this](const Record& row, const char* table) {
        const qint64 id = record::id(row).value_or(0);
        const QString text =
            read([&](SqliteConnection& c) { return stored_text(c, table, id).value_or(QString()); });
        return whole_text_row(row, text);
    };

    // Each read is its own snapshot; none of them holds up a writer.
    QList<Record> kept;
    if (with_favorites) {
        FavoriteFilter filter;
        filter.text_limit = text_limit;
        // No row limit is set, because query and rules are applied afterwards and a limit in SQL
        // could cut off favorites that match.
        const QList<Record> favorites = read([&](SqliteConnection& c) {
            return read_favorites(c, std::nullopt, FavoriteSort::Newest, filter);
        });
        const QHash<qint64, OwnerTags> tags = read([&](SqliteConnection& c) {
            return entity_tag_map(c, entity_tag_links(EntityKind::Favorite), record::ids_of(favorites));
        });
        for (const Record& listed : favorites) {
            if (kept.size() >= wanted)
                break;
            const OwnerTags* own = tags_of(tags, listed);
            // The query is matched here, against the whole text, which is then cut again.
            const bool whole = record::text_left_out(listed) && (!query.isEmpty() || rules_read_text);
            const Record favorite = whole ? with_whole_text(listed, "favorites") : listed;
            if (!query.isEmpty() && !favorite_matches_query(favorite, spec, own, now))
                continue;
            if (!passes_rules(favorite, rules, match_any, own, now))
                continue;
            // Dereferencing text_limit relies on text being left out only when a limit was given;
            // without one read_favorites selects the whole column.
            Record row = whole ? bounded_text_row(favorite, *text_limit, spec.text) : favorite;
            // Favorites and history rows are numbered by different tables, so equal ids can meet
            // in the result and this mark tells them apart.
            row.insert(record::COLLECTION_ENTITY, entity_kind_text(EntityKind::Favorite));
            kept.append(row);
        }
    }
    if (!with_history || kept.size() >= wanted)
        return kept;

    // An item kept as a favorite is not listed again as a history row.
    QSet<qint64> listed;
    // Only favorites that were kept hide their history row. If one with item_id 12 failed the
    // rules, row 12 can still be listed.
    if (scope == u"both") {
        for (const Record& favorite : kept) {
            const QVariant item_id = favorite.value(record::ITEM_ID);
            if (!item_id.isNull())
                listed.insert(item_id.toLongLong());
        }
    }
    SearchOptions options;
    // The page size stays between 50 and 200: 10 wanted rows read 50 at a time, 120 read 120, and
    // 500 read 200. Small requests get larger pages because the rules may reject many rows.
    options.limit = int(std::min<qsizetype>(200, std::max<qsizetype>(50, wanted)));
    options.text_limit = text_limit;
    options.text_around = spec.text;
    // When every rule must hold and one asks for tags, only tagged rows can match: the search
    // skips the others instead of reading each of them.
    const QVariantList rule_tags = rules.value(record::TAG_IDS).toList();
    // For the mode "all" this search is wider than the rule: with tags 3 and 5 a row tagged only 3
    // is still read, and passes_rules rejects it.
    if (!match_any && rules.value(record::RULE_TAG_MODE).toString() != u"none") {
        for (const QVariant& id : rule_tags)
            options.any_tag_ids.append(id.toLongLong());
    }
    while (kept.size() < wanted) {
        const QList<Record> page =
            read([&](SqliteConnection& c) { return search_history(c, spec, options, now); });
        // Must come before constLast() below, which needs a page that is not empty.
        if (page.isEmpty())
            break;
        const QHash<qint64, OwnerTags> tags = read([&](SqliteConnection& c) {
            return entity_tag_map(c, entity_tag_links(EntityKind::History), record::ids_of(page));
        });
        for (const Record& item : page) {
            if (kept.size() >= wanted)
                break;
            if (listed.contains(item.value(record::ID).toLongLong()))
                continue;
            const bool whole = rules_read_text && record::text_left_out(item);
            if (!passes_rules(whole ? with_whole_text(item, "clipboard_items") : item, rules, match_any,
                              tags_of(tags, item), now))
                continue;
            // The row is kept as the search returned it; the whole text served the check alone.
            Record row = item;
            row.insert(record::COLLECTION_ENTITY, entity_kind_text(EntityKind::History));
            kept.append(row);
        }
        const Record& last = page.constLast();
        // The cursor follows the last row read, not the last one kept, so rejected rows are not
        // read again.
        options.cursor = SearchOptions::Cursor{int(last.value(record::IS_PINNED).toLongLong()),
                                               last.value(record::CREATED_AT).toString(),
                                               last.value(record::ID).toLongLong()};
        // A page shorter than requested, such as 37 of 50, is the last one and saves a further
        // search.
        if (page.size() < *options.limit)
            break;
    }
    return kept;
}

}  // namespace quarlo
