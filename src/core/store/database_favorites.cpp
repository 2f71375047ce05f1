// Favorites: copies of items filed under categories, their listing, edits and use counts.

#include "core/store/bounded_texts.h"
#include "core/store/char_signature.h"
#include "core/store/database.h"
#include "core/store/entity_tag_links.h"
#include "core/store/favorite_rows.h"
#include "core/store/store_routines.h"
#include "core/store/stored_hash.h"
#include "core/store/tag_writes.h"
#include "utils/duplicate_normalizer.h"

#include <QSet>

#include <algorithm>

namespace quarlo {
namespace {


// is_pinned shows the linked history row's flag; 0 once that row is gone.
const QByteArray FAVORITE_COLUMNS =
    "f.id, f.item_id, f.category, f.display_title, f.added_at, f.content_type, f.content_text, "
    "f.content_blob, f.source_app, f.created_at, f.size_bytes, f.color, f.use_count, "
    "f.last_used_at, COALESCE(c.is_pinned, 0) AS is_pinned";
// The left join keeps favorites whose history row is gone or never existed. The aliases f and c
// are also used by FAVORITE_COLUMNS, by the conditions and by order_for, so these pieces have to
// change together.
const QByteArray FAVORITE_FROM =
    " FROM favorites f LEFT JOIN clipboard_items c ON c.id = f.item_id";

// Each order ends with the unique id, so favorites with equal values keep a fixed order. Without
// it, pages read with LIMIT and OFFSET could repeat or skip rows.
QByteArray order_for(FavoriteSort sort) {
    switch (sort) {
    case FavoriteSort::Newest:
        return " ORDER BY f.added_at DESC, f.id DESC";
    case FavoriteSort::Oldest:
        return " ORDER BY f.added_at ASC, f.id ASC";
    case FavoriteSort::LastUsed:
        // IS NULL gives 0 for a used favorite and 1 for one never used, so the unused ones come
        // last.
        return " ORDER BY f.last_used_at IS NULL, f.last_used_at DESC, f.added_at DESC, f.id DESC";
    case FavoriteSort::MostUsed:
        return " ORDER BY f.use_count DESC, f.last_used_at IS NULL, f.last_used_at DESC, "
               "f.added_at DESC, f.id DESC";
    // lower() folds ASCII letters only, which is the intended title order.
    case FavoriteSort::Title:
        return " ORDER BY lower(COALESCE(f.display_title, f.content_text, '')) ASC, "
               "f.added_at DESC, f.id DESC";
    // Leaves the switch for the return below it, which thereby also covers a value outside the
    // enum.
    case FavoriteSort::Category:
        break;
    }
    // BINARY on UTF-8 is code-point order.
    return " ORDER BY f.category ASC, f.added_at DESC, f.id DESC";
}

// Trimmed; blank as null.
std::optional<QString> trimmed_or_null(const std::optional<QString>& value) {
    if (!value)
        return std::nullopt;
    const QString t = value->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional(t);
}

// Binds the values by position, starting at 1 as SQLite does, so the list must follow the order of
// the question marks. True means that a row was matched, even if its values stayed the same. It
// opens no transaction; the callers run it inside theirs.
bool update_one(SqliteConnection& c, const QByteArray& sql, const QVariantList& values) {
    SqliteStatement s = c.prepare(sql);
    int index = 1;
    for (const QVariant& v : values)
        s.bind(index++, v);
    s.run();
    return c.changes() > 0;
}

// A missing or null value becomes nullopt, while an empty text stays an empty text.
std::optional<QString> record_text(const Record& r, const QString& key) {
    const QVariant v = r.value(key);
    return v.isNull() ? std::nullopt : std::optional(v.toString());
}

// The way back from an optional to SQL: nullopt becomes an invalid QVariant, which is meant to be
// stored as NULL.
QVariant or_null(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

// A favorite without a type is text.
QString favorite_type(const Record& item) {
    const QString type = item.value(record::CONTENT_TYPE).toString();
    return type.isEmpty() ? QStringLiteral("text") : type;
}

// The favorite of `item` already filed under `category`: the one of its history row, or for
// an item without a row (typed by hand, imported) the one with the same type, text, bytes
// and source.
std::optional<qint64> filed_favorite(SqliteConnection& c, const Record& item,
                                     const QString& category) {
    QVariant existing;
    if (const std::optional<qint64> item_id = record::id(item)) {
        // For an item with a history row just that row and the category decide. A favorite whose
        // text was edited since is still found.
        existing = c.scalar(
            "SELECT id FROM favorites WHERE item_id = ? AND category = ? "
            "LIMIT 1",
            *item_id, category);
    } else {
        // A missing value equals the empty text or bytes.
        existing = c.scalar(
            "SELECT id FROM favorites WHERE item_id IS NULL AND category = ? "
            "AND content_type = ? AND COALESCE(content_text, '') = ? "
            "AND COALESCE(content_blob, X'') = ? AND COALESCE(source_app, '') = ? LIMIT 1",
            category, favorite_type(item), record::content_text(item).value_or(QString()),
            record::content_blob(item).value_or(QByteArray("")),
            record::source_app(item).value_or(QString()));
    }
    // Relies on scalar() giving an invalid variant when no row matches.
    return existing.isValid() ? std::optional(existing.toLongLong()) : std::nullopt;
}

// Does not look for an existing favorite itself, so callers ask filed_favorite first, in the same
// transaction. Use count and last use start at 0 and NULL, and a blank title or color is stored as
// NULL.
qint64 insert_favorite(SqliteConnection& c, const Record& item, const QString& category,
                       const std::optional<QString>& title, const std::optional<QString>& color,
                       const QString& now) {
    // An item without a creation time takes the filing time, so its created_at and added_at are
    // equal.
    const QVariant created = item.value(record::CREATED_AT);
    SqliteStatement s = c.prepare(
        "INSERT INTO favorites (item_id, category, display_title, added_at, content_type, "
        "content_text, content_blob, source_app, created_at, size_bytes, color, use_count, "
        "last_used_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, NULL)");
    s.bind_all(record::id(item), category, or_null(trimmed_or_null(title)), now,
               favorite_type(item), record::content_text(item), record::content_blob(item),
               record::source_app(item), created.isNull() ? QVariant(now) : created,
               record::size_bytes(item), or_null(trimmed_or_null(color)));
    s.run();
    // Has to be read directly after the insert on the same connection, as a later insert would
    // replace it.
    return c.last_insert_rowid();
}

}  // namespace

QList<Record> read_favorites(SqliteConnection& c, const std::optional<QString>& category,
                             FavoriteSort sort, const FavoriteFilter& filter) {
    // Conditions and values must grow in step, because the values are bound by position in the
    // order of the question marks in the finished statement.
    QByteArrayList where;
    QVariantList values;
    // An empty category means all categories, the same as none given.
    if (category && !category->isEmpty()) {
        where.append("f.category = ?");
        values.append(*category);
    }
    // EXISTS tests for the tag without joining the link table, so a favorite cannot appear more
    // than once in the result.
    if (filter.tag_id) {
        where.append(
            "EXISTS (SELECT 1 FROM favorite_tags t WHERE t.favorite_id = f.id "
            "AND t.tag_id = ?)");
        values.append(*filter.tag_id);
    }
    // The query is folded here and the columns by CASEFOLD inside the statement, so both foldings
    // have to agree for a match. A blank query adds no condition.
    const QString folded = search_fold(filter.query.trimmed());
    if (!folded.isEmpty()) {
        // instr() takes every character literally, unlike LIKE.
        where.append(
            "(instr(CASEFOLD(COALESCE(f.display_title, '')), ?) > 0 "
            "OR instr(CASEFOLD(COALESCE(f.content_text, '')), ?) > 0 "
            "OR instr(CASEFOLD(COALESCE(f.source_app, '')), ?) > 0 "
            "OR instr(CASEFOLD(f.category), ?) > 0 "
            "OR (f.content_type = 'image' AND COALESCE(f.display_title, '') = '' "
            "AND instr('[image]', ?) > 0))");
        // One value for each of the five question marks above; another searched column needs
        // another round. The last one finds images without a title by a placeholder: "ima" occurs
        // in '[image]' at position 2, so such a favorite matches.
        for (int i = 0; i < 5; ++i)
            values.append(folded);
    }
    QByteArray columns = FAVORITE_COLUMNS;
    // The replacement depends on the exact spelling "f.content_text, " in FAVORITE_COLUMNS. If
    // that changed, replace() would find nothing and the whole text would be read. The comma goes
    // with it, so the new columns must bring their own.
    if (filter.text_limit)
        columns.replace("f.content_text, ", bounded_text_columns("f.content_text", *filter.text_limit));
    QByteArray sql = "SELECT " + columns + FAVORITE_FROM;
    if (!where.isEmpty())
        sql += " WHERE " + where.join(" AND ");
    sql += order_for(sort);
    // A limit below 1 becomes 1 and a negative offset 0; an offset without a limit has no effect.
    // These two values come last, as LIMIT stands at the end of the statement.
    if (filter.limit) {
        sql += " LIMIT ? OFFSET ?";
        values << std::max(1, *filter.limit) << std::max(0, filter.offset);
    }
    SqliteStatement s = c.prepare(sql);
    int index = 1;
    for (const QVariant& v : values)
        s.bind(index++, v);
    QList<Record> out;
    while (s.step())
        out.append(s.row());
    // The texts are completed on the same connection, so this belongs inside the read the caller
    // has opened.
    if (filter.text_limit)
        return with_bounded_texts(c, std::move(out), "favorites", *filter.text_limit, filter.text_around);
    return out;
}

// Returns nullopt and changes nothing when the item is already filed under this category; under
// another category it becomes a further favorite. Search and insert share one transaction, so no
// other write can come between them. The color is taken from the item and the title stays empty.
std::optional<qint64> Database::add_favorite(const Record& item, const QString& category) {
    return transaction([&](SqliteConnection& c) -> std::optional<qint64> {
        if (filed_favorite(c, item, category))
            return std::nullopt;
        return insert_favorite(c, item, category, std::nullopt, record_text(item, record::COLOR),
                               now_utc());
    });
}

// Unlike add_favorite, this updates a favorite that is already filed and returns its id with true;
// a new one comes back with false. Only the parts the draft provides are changed, so a blank
// title, a blank color or an empty tag list leaves the old ones alone.
FavoriteCreation Database::create_favorite(const FavoriteDraft& draft) {
    const std::optional<QString> title = trimmed_or_null(draft.title);
    const std::optional<QString> color = trimmed_or_null(draft.color);
    const EntityTagLinks links = entity_tag_links(EntityKind::Favorite);
    return transaction([&](SqliteConnection& c) {
        const QString now = now_utc();
        if (const std::optional<qint64> found = filed_favorite(c, draft.item, draft.category)) {
            if (title)
                update_one(c, "UPDATE favorites SET display_title = ? WHERE id = ?",
                           {*title, *found});
            if (color)
                update_one(c, "UPDATE favorites SET color = ? WHERE id = ?", {*color, *found});
            if (!draft.tag_ids.isEmpty()) {
                QList<qint64> tags = draft.tag_ids;
                // replace_entity_tags is given the complete new set, so the tags the favorite
                // already has must be added or they would be lost. With tag 2 present and 5 in the
                // draft, the list handed over is 5, 2. A favorite without tags yields an empty set
                // here.
                const QSet<qint64> own = entity_tag_map(c, links, {*found}).value(*found).ids;
                tags.append(QList<qint64>(own.cbegin(), own.cend()));
                replace_entity_tags(c, links, *found, tags, now);
            }
            return FavoriteCreation{*found, true};
        }
        const qint64 id = insert_favorite(c, draft.item, draft.category, title, color, now);
        replace_entity_tags(c, links, id, draft.tag_ids, now);
        return FavoriteCreation{id, false};
    });
}

// Connects favorites that have no history row to rows of the given list with the same type and
// text, and returns how many were connected. An empty list ends before a transaction is opened.
int Database::link_favorites_to_rows(const QList<qint64>& item_ids) {
    if (item_ids.isEmpty())
        return 0;
    const QSet<qint64> rows(item_ids.cbegin(), item_ids.cend());
    return transaction([&](SqliteConnection& c) {
        // Each unlinked favorite is looked up on the history's hash index: the favorites are
        // few and have no index of their texts, the imported rows can be many.
        QList<std::pair<qint64, qint64>> links;
        SqliteStatement unlinked = c.prepare(
            "SELECT id, content_type, content_text FROM favorites "
            "WHERE item_id IS NULL AND content_text IS NOT NULL");
        // The plus sign keeps SQLite from using an index on content_type, which leaves the choice
        // to the hash. The hash condition takes parameters 2 and 3, so the text is number 4.
        // Comparing the text as well makes sure that an equal hash alone does not link two
        // different contents.
        SqliteStatement row = c.prepare("SELECT id FROM clipboard_items WHERE +content_type = ?1 AND " +
                                        hash_matches_or_null("content_hash", 2) +
                                        " AND content_text = ?4 LIMIT 1");
        while (unlinked.step()) {
            const QString text = unlinked.column_text(2);
            const std::optional<QString> digest = content_digest(text, std::nullopt);
            // SQLite refuses new values on a statement that has been stepped and not reset, so the
            // reset comes before the binding.
            row.reset();
            row.bind_all(unlinked.column_text(1), stored_hash(digest), digest, text);
            // A matching row counts only if it is one of the given ids; otherwise the favorite
            // stays unlinked.
            if (row.step() && rows.contains(row.column_int(0)))
                links.append({unlinked.column_int(0), row.column_int(0)});
        }
        // The updates wait until the loop has ended, because they change item_id, the very column
        // the running SELECT on favorites filters by.
        SqliteStatement link = c.prepare("UPDATE favorites SET item_id = ? WHERE id = ?");
        for (const auto& [favorite, item] : std::as_const(links)) {
            link.reset();
            link.bind_all(item, favorite);
            link.run();
        }
        return int(links.size());
    });
}

// Returns false when no favorite has this id.
bool Database::remove_favorite(qint64 favorite_id) {
    return transaction([&](SqliteConnection& c) {
        return update_one(c, "DELETE FROM favorites WHERE id = ?", {favorite_id});
    });
}

// The query itself lives in read_favorites, which takes a connection, so that evaluate_collection
// can run it inside a read of its own.
QList<Record> Database::get_favorites(const std::optional<QString>& category, FavoriteSort sort,
                                      const FavoriteFilter& filter) {
    return read(
        [&](SqliteConnection& c) { return read_favorites(c, category, sort, filter); });
}

// Uses the same columns as the list but always reads the whole text, as no text limit applies
// here.
std::optional<Record> Database::get_favorite(qint64 favorite_id) {
    return read([&](SqliteConnection& c) -> std::optional<Record> {
        SqliteStatement s =
            c.prepare("SELECT " + FAVORITE_COLUMNS + FAVORITE_FROM + " WHERE f.id = ?");
        s.bind_all(favorite_id);
        return s.step() ? std::optional(s.row()) : std::nullopt;
    });
}

// Categories exist only through their favorites, so one whose last favorite has left is absent
// instead of being listed with 0.
QList<std::pair<QString, qint64>> Database::favorite_category_counts() {
    return read([](SqliteConnection& c) {
        SqliteStatement s = c.prepare(
            "SELECT category, COUNT(*) FROM favorites GROUP BY category ORDER BY category");
        QList<std::pair<QString, qint64>> out;
        while (s.step())
            out.append({s.column_text(0), s.column_int(1)});
        return out;
    });
}

QStringList Database::get_favorite_categories() {
    return read([](SqliteConnection& c) {
        SqliteStatement s = c.prepare("SELECT DISTINCT category FROM favorites ORDER BY category");
        QStringList out;
        while (s.step())
            out.append(s.column_text(0));
        return out;
    });
}

// Finds just the favorites linked to the history row. Copies without an item_id do not match, even
// if their text is the same.
QStringList Database::favorite_categories_of_item(qint64 item_id) {
    return read([&](SqliteConnection& c) {
        SqliteStatement s =
            c.prepare("SELECT DISTINCT category FROM favorites WHERE item_id = ? ORDER BY category");
        s.bind_all(item_id);
        QStringList out;
        while (s.step())
            out.append(s.column_text(0));
        return out;
    });
}

// Changes the favorite and its linked history row in one transaction, so both get the new text or
// neither does. An unknown id returns false before anything is written.
bool Database::update_favorite_text(qint64 favorite_id, const QString& new_text) {
    // The size is counted in UTF-8 bytes, not in characters: "né" has 2 characters and 3 bytes.
    const qint64 size = new_text.toUtf8().size();
    return transaction([&](SqliteConnection& c) {
        SqliteStatement find = c.prepare("SELECT item_id FROM favorites WHERE id = ?");
        find.bind_all(favorite_id);
        if (!find.step())
            return false;
        const QVariant item_id = find.column(0);
        update_one(c, "UPDATE favorites SET content_text = ?, size_bytes = ? WHERE id = ?",
                   {new_text, size, favorite_id});
        // A favorite without a history row has NULL here, read as an invalid variant, and is
        // finished after its own update.
        if (item_id.isValid()) {
            // Both hashes have to change with the text. link_favorites_to_rows looks rows up by
            // content_hash, so an old hash would keep this row from being found by its new text.
            const std::optional<QString> digest = content_digest(new_text, std::nullopt);
            update_one(
                c,
                "UPDATE clipboard_items SET content_text = ?, normalized_hash = ?, "
                "content_hash = ?, size_bytes = ?, updated_at = ? WHERE id = ?",
                {new_text, stored_hash(std::optional(normalized_hash(new_text))),
                 stored_hash(digest), size, now_utc(), item_id});
            // Comes after the update and in the same transaction, so it works on the row with its
            // new text.
            sign_pending_row(c, item_id.toLongLong());
        }
        return true;
    });
}

// A missing or blank title is written as NULL and so clears the old one, whereas create_favorite
// leaves the old title in place.
bool Database::update_favorite_title(qint64 favorite_id, const std::optional<QString>& title) {
    return transaction([&](SqliteConnection& c) {
        return update_one(c, "UPDATE favorites SET display_title = ? WHERE id = ?",
                          {or_null(trimmed_or_null(title)), favorite_id});
    });
}

// The category is stored as given, without the trimming that titles and colors receive.
bool Database::update_favorite_category(qint64 favorite_id, const QString& category) {
    return transaction([&](SqliteConnection& c) {
        return update_one(c, "UPDATE favorites SET category = ? WHERE id = ?",
                          {category, favorite_id});
    });
}

// As with the title, a blank color removes the stored one.
bool Database::update_favorite_color(qint64 favorite_id, const std::optional<QString>& color) {
    return transaction([&](SqliteConnection& c) {
        return update_one(c, "UPDATE favorites SET color = ? WHERE id = ?",
                          {or_null(trimmed_or_null(color)), favorite_id});
    });
}

// The count is raised inside the statement, so it needs no read beforehand. COALESCE is needed
// because NULL + 1 would stay NULL. Both columns feed the orders LastUsed and MostUsed.
bool Database::mark_favorite_used(qint64 favorite_id) {
    return transaction([&](SqliteConnection& c) {
        return update_one(c,
                          "UPDATE favorites SET use_count = COALESCE(use_count, 0) + 1, "
                          "last_used_at = ? WHERE id = ?",
                          {now_utc(), favorite_id});
    });
}

// Puts back values that insert_favorite sets to the current time, 0 and NULL. The two times treat
// a missing value differently: without added_at the stored time stays, without last_used_at the
// favorite becomes one never used. A negative use count is stored as 0.
bool Database::update_imported_favorite_metadata(qint64 favorite_id,
                                                 const std::optional<QString>& added_at,
                                                 qint64 use_count,
                                                 const std::optional<QString>& last_used_at) {
    return transaction([&](SqliteConnection& c) {
        return update_one(c,
                          "UPDATE favorites SET added_at = COALESCE(?, added_at), use_count = ?, "
                          "last_used_at = ? WHERE id = ?",
                          {or_null(added_at), std::max<qint64>(0, use_count), or_null(last_used_at),
                           favorite_id});
    });
}

// Returns the number of favorites moved. If new_name is already in use, the two categories become
// one, since a category is no more than the text in its rows.
qint64 Database::rename_favorite_category(const QString& old_name, const QString& new_name) {
    return transaction([&](SqliteConnection& c) {
        update_one(c, "UPDATE favorites SET category = ? WHERE category = ?", {new_name, old_name});
        // Reads the count of the update just made; another statement in between would replace it.
        return c.changes();
    });
}

// Removes the category but keeps its favorites, which move to the default category. For the
// default category itself nothing changes, yet its favorites are counted in the result.
qint64 Database::delete_favorite_category(const QString& category) {
    return transaction([&](SqliteConnection& c) {
        update_one(c, "UPDATE favorites SET category = ? WHERE category = ?", {record::DEFAULT_CATEGORY, category});
        return c.changes();
    });
}

}  // namespace quarlo
