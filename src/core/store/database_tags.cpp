// The tag catalogue and the links that attach tags to history items and favorites.

#include "core/store/database.h"
#include "core/store/entity_tag_links.h"
#include "core/store/sql_placeholders.h"
#include "core/store/store_routines.h"
#include "core/store/tag_limit_error.h"
#include "core/store/tag_name_length_error.h"
#include "core/store/tag_name_taken_error.h"
#include "core/store/tag_writes.h"

#include <QHash>
#include <QSet>

#include <stdexcept>

namespace quarlo {
namespace {

// Applies to one history item or one favorite. Both replace_entity_tags and check_room enforce it;
// the tables are not asked to.
constexpr int MAX_TAGS_PER_OWNER = 20;
constexpr int MAX_TAG_NAME_LENGTH = 32;
// Owners bound per statement, to stay clear of SQLite's limit on bound parameters; tag ids are
// bound on top of these.
constexpr qsizetype OWNER_CHUNK = 400;

// Starts with a blank because it is appended directly to SQL text, and expects the tags table
// under the alias t.
const QByteArray TAG_ORDER = " ORDER BY t.sort_order ASC, t.name COLLATE NOCASE ASC";

// Every run of whitespace one blank, ends trimmed.
QString clean_tag_name(const QString& name) {
    return name.simplified();
}

// Drops repeated ids and keeps the order in which they first appear.
QList<qint64> distinct(const QList<qint64>& ids) {
    QList<qint64> out;
    QSet<qint64> seen;
    for (const qint64 id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    return out;
}

// `first` is an SQLite parameter index and so starts at 1, unlike the column index in tag_ref.
void bind_list(SqliteStatement& s, int first, const QList<qint64>& ids) {
    for (qsizetype i = 0; i < ids.size(); ++i)
        s.bind(first + int(i), ids.at(i));
}

// Expects id, name and color in three neighbouring columns starting at `first`, which is 1 when
// the owner id comes before them.
Record tag_ref(const SqliteStatement& s, int first) {
    return {{record::ID, s.column(first)},
            {record::NAME, s.column(first + 1)},
            {record::COLOR, s.column(first + 2)}};
}

// The owner's tag count plus the given tags it lacks must stay within the limit.
void check_room(SqliteConnection& c, const EntityTagLinks& links, const QList<qint64>& owners,
                const QList<qint64>& tags) {
    // An owner without tags has no row in the count below: it would take all of them.
    if (tags.size() > MAX_TAGS_PER_OWNER)
        throw TagLimitError();
    const QByteArray tag_in = "(" + sql_placeholders(tags.size()) + ")";
    // `tag_id IN (...)` is 1 or 0 for each link, so the SUM is the number of given tags the owner
    // already has.
    SqliteStatement s =
        c.prepare("SELECT " + links.owner_column + ", COUNT(*), SUM(tag_id IN " + tag_in +
                  ") FROM " + links.table + " WHERE " + links.owner_column + " IN (" +
                  sql_placeholders(owners.size()) + ") GROUP BY " + links.owner_column);
    // Tags are bound first because their placeholders stand in the SELECT list, ahead of the
    // owners in the WHERE clause.
    bind_list(s, 1, tags);
    bind_list(s, int(tags.size()) + 1, owners);
    while (s.step()) {
        // An owner with 18 tags is given 3. If it has one of them already, 2 are lacking and 20
        // fits; if it has none, 21 throws. This needs `tags` free of duplicates, or lacking would
        // come out too high.
        const qint64 lacking = tags.size() - s.column_int(2);
        if (s.column_int(1) + lacking > MAX_TAGS_PER_OWNER)
            throw TagLimitError();
    }
}

}  // namespace

// Maps the kind of owner to its link table and owner column. Both are spliced into SQL text, since
// identifiers cannot be bound as parameters, and so they must remain fixed literals.
EntityTagLinks entity_tag_links(EntityKind entity) {
    switch (entity) {
    case EntityKind::History:
        return {"clipboard_item_tags", "item_id"};
    case EntityKind::Favorite:
        break;
    }
    return {"favorite_tags", "favorite_id"};
}

// Collects tag ids and folded names per owner on the caller's connection. Owners without tags are
// absent from the result, so look them up with a default.
QHash<qint64, OwnerTags> entity_tag_map(SqliteConnection& c, const EntityTagLinks& links,
                                        const QList<qint64>& owner_ids) {
    QHash<qint64, OwnerTags> out;
    const QList<qint64> owners = distinct(owner_ids);
    // One query for each MAX_BOUND_IDS owners. As the ids are distinct, an owner falls into a
    // single chunk.
    for (qsizetype start = 0; start < owners.size(); start += Database::MAX_BOUND_IDS) {
        const QList<qint64> chunk = owners.mid(start, Database::MAX_BOUND_IDS);
        SqliteStatement s =
            c.prepare("SELECT l." + links.owner_column + ", t.id, t.name FROM " + links.table +
                      " l JOIN tags t ON t.id = l.tag_id WHERE l." + links.owner_column + " IN (" +
                      sql_placeholders(chunk.size()) + ")");
        bind_list(s, 1, chunk);
        while (s.step()) {
            OwnerTags& tags = out[s.column_int(0)];
            tags.ids.insert(s.column_int(1));
            // Stored folded, so a caller comparing against these names has to fold its own text
            // with search_fold too.
            tags.names.insert(search_fold(s.column_text(2)));
        }
    }
    return out;
}

// Returns the name to store and to look up; find_or_create_tag relies on having been given this
// cleaned form.
QString checked_tag_name(const QString& name) {
    const QString cleaned = clean_tag_name(name);
    // Code points, so an emoji outside the BMP counts once.
    const qsizetype length = cleaned.toUcs4().size();
    if (length < 1 || length > MAX_TAG_NAME_LENGTH)
        throw TagNameLengthError();
    return cleaned;
}

// No color and a blank one both become an invalid QVariant, so "no color" has a single stored
// form.
QVariant tag_color_value(const std::optional<QString>& color) {
    if (!color || color->trimmed().isEmpty())
        return {};
    return color->trimmed();
}

qint64 find_or_create_tag(SqliteConnection& c, const QString& cleaned, const QVariant& color,
                          const QString& now) {
    // The column's NOCASE collation makes the look-up ignore ASCII letter case only.
    const QVariant existing = c.scalar("SELECT id FROM tags WHERE name = ?", cleaned);
    // An existing tag is returned as it is: its spelling and color stay, and the `color` argument
    // is not used.
    if (existing.isValid())
        return existing.toLongLong();
    // COALESCE makes an empty table count as -1, so the first tag gets sort_order 0; after a
    // highest value of 4 the next gets 5.
    SqliteStatement s = c.prepare(
        "INSERT INTO tags (name, color, sort_order, created_at) "
        "VALUES (?, ?, (SELECT COALESCE(MAX(sort_order), -1) + 1 FROM tags), ?)");
    s.bind_all(cleaned, color, now);
    s.run();
    return c.last_insert_rowid();
}

void replace_entity_tags(SqliteConnection& c, const EntityTagLinks& links, qint64 owner_id,
                         const QList<qint64>& tag_ids, const QString& now) {
    const QList<qint64> tags = distinct(tag_ids);
    // Checked before the delete, so an owner given too many tags keeps the ones it had.
    if (tags.size() > MAX_TAGS_PER_OWNER)
        throw TagLimitError();
    SqliteStatement clear =
        c.prepare("DELETE FROM " + links.table + " WHERE " + links.owner_column + " = ?");
    clear.bind_all(owner_id);
    clear.run();
    // A plain INSERT is enough because the old links are gone and distinct() removed repeated
    // tags. An empty list ends here with the owner untagged. Links that were kept also get `now`
    // as their creation time.
    SqliteStatement add = c.prepare("INSERT INTO " + links.table + " (" + links.owner_column +
                                    ", tag_id, created_at) VALUES (?, ?, ?)");
    for (const qint64 tag : tags) {
        add.bind_all(owner_id, tag, now);
        add.run();
        add.reset();
    }
}

// Creating a tag that exists is not an error: the id of the existing one comes back, so callers
// cannot tell the two cases apart.
qint64 Database::create_tag(const QString& name, const std::optional<QString>& color) {
    const QString cleaned = checked_tag_name(name);
    return transaction([&](SqliteConnection& c) {
        return find_or_create_tag(c, cleaned, tag_color_value(color), now_utc());
    });
}

QList<Record> Database::list_tags() {
    return read([](SqliteConnection& c) {
        // Each count has its own subquery. Joining both link tables at once would multiply them: 3
        // history links and 2 favorite links would count as 6.
        SqliteStatement s = c.prepare(
            "SELECT t.id, t.name, t.color, t.sort_order, t.created_at, "
            "(SELECT COUNT(*) FROM clipboard_item_tags l WHERE l.tag_id = t.id) AS history_count, "
            "(SELECT COUNT(*) FROM favorite_tags l WHERE l.tag_id = t.id) AS favorite_count "
            "FROM tags t" +
            TAG_ORDER);
        QList<Record> out;
        while (s.step())
            out.append(s.row());
        return out;
    });
}

// Returns the id under which the tag lives on: tag_id after a rename, the other tag's id after a
// merge. Callers holding the old id must switch to the returned one.
qint64 Database::rename_tag(qint64 tag_id, const QString& new_name, bool merge) {
    const QString cleaned = checked_tag_name(new_name);
    return transaction([&](SqliteConnection& c) {
        // A missing source is refused before anything else: a merge of nothing into the
        // target would otherwise report success.
        if (!c.scalar("SELECT 1 FROM tags WHERE id = ?", tag_id).isValid())
            throw RecordNotFound(QStringLiteral("Tag"), tag_id);
        const QVariant other = c.scalar("SELECT id FROM tags WHERE name = ?", cleaned);
        // Finding the tag itself is not a conflict. Renaming "work" to "Work" matches its own row
        // under NOCASE and goes on to the plain update below.
        if (other.isValid() && other.toLongLong() != tag_id) {
            if (!merge)
                throw TagNameTakenError();
            const qint64 target = other.toLongLong();
            for (const EntityKind entity : {EntityKind::History, EntityKind::Favorite}) {
                const EntityTagLinks links = entity_tag_links(entity);
                // An owner that has both tags already has its link to the target, and OR IGNORE
                // skips the second one. Moved links keep their creation time. No limit check is
                // needed: an owner swaps one tag for another, so its count cannot grow.
                SqliteStatement give =
                    c.prepare("INSERT OR IGNORE INTO " + links.table + " (" + links.owner_column +
                              ", tag_id, created_at) SELECT " + links.owner_column +
                              ", ?, created_at FROM " + links.table + " WHERE tag_id = ?");
                give.bind_all(target, tag_id);
                give.run();
                // Needed after the copy, since the old links stay in place and would point at a
                // tag that is about to be removed.
                SqliteStatement drop =
                    c.prepare("DELETE FROM " + links.table + " WHERE tag_id = ?");
                drop.bind_all(tag_id);
                drop.run();
            }
            SqliteStatement remove = c.prepare("DELETE FROM tags WHERE id = ?");
            remove.bind_all(tag_id);
            remove.run();
            // The target keeps its own spelling and color; the requested name served just to find
            // it.
            return target;
        }
        SqliteStatement s = c.prepare("UPDATE tags SET name = ? WHERE id = ?");
        s.bind_all(cleaned, tag_id);
        s.run();
        return tag_id;
    });
}

bool Database::update_tag_color(qint64 tag_id, const std::optional<QString>& color) {
    return transaction([&](SqliteConnection& c) {
        SqliteStatement s = c.prepare("UPDATE tags SET color = ? WHERE id = ?");
        s.bind_all(tag_color_value(color), tag_id);
        s.run();
        // SQLite counts matched rows even when the value stays the same, so false means that the
        // tag does not exist.
        return c.changes() > 0;
    });
}

bool Database::delete_tag(qint64 tag_id) {
    return transaction([&](SqliteConnection& c) {
        SqliteStatement s = c.prepare("DELETE FROM tags WHERE id = ?");
        s.bind_all(tag_id);
        s.run();
        return c.changes() > 0;
    });
}

// Replaces the owner's whole set of tags; to add or remove some of them, use
// apply_entity_tags_bulk.
void Database::set_entity_tags(EntityKind entity, qint64 owner_id,
                               const QList<qint64>& tag_ids) {
    const EntityTagLinks links = entity_tag_links(entity);
    transaction(
        [&](SqliteConnection& c) { replace_entity_tags(c, links, owner_id, tag_ids, now_utc()); });
}

// Adds or removes the given tags on many owners in one transaction. The result counts links that
// changed, not owners.
qint64 Database::apply_entity_tags_bulk(EntityKind entity, const QList<qint64>& owner_ids,
                                        const QList<qint64>& tag_ids, const QString& mode) {
    if (mode != u"add" && mode != u"remove")
        throw std::invalid_argument("Bulk tag mode must be add or remove.");
    const EntityTagLinks links = entity_tag_links(entity);
    const QList<qint64> owners = distinct(owner_ids);
    const QList<qint64> tags = distinct(tag_ids);
    // Nothing to do, and the statements below would otherwise be built around empty lists. An
    // invalid mode has already thrown by then.
    if (owners.isEmpty() || tags.isEmpty())
        return 0;
    return transaction([&](SqliteConnection& c) {
        qint64 count = 0;
        for (qsizetype start = 0; start < owners.size(); start += OWNER_CHUNK) {
            const QList<qint64> chunk = owners.mid(start, OWNER_CHUNK);
            if (mode == u"remove") {
                SqliteStatement s =
                    c.prepare("DELETE FROM " + links.table + " WHERE " + links.owner_column +
                              " IN (" + sql_placeholders(chunk.size()) + ") AND tag_id IN (" +
                              sql_placeholders(tags.size()) + ")");
                bind_list(s, 1, chunk);
                bind_list(s, int(chunk.size()) + 1, tags);
                s.run();
                count += c.changes();
                continue;
            }
            // Runs before the chunk's inserts, so the counts it reads do not include them. An
            // owner over the limit in a later chunk throws out of the callback after earlier
            // chunks were written, and undoing those is up to transaction().
            check_room(c, links, chunk, tags);
            const QString now = now_utc();
            SqliteStatement add =
                c.prepare("INSERT OR IGNORE INTO " + links.table + " (" + links.owner_column +
                          ", tag_id, created_at) VALUES (?, ?, ?)");
            for (const qint64 owner : chunk) {
                for (const qint64 tag : tags) {
                    add.bind_all(owner, tag, now);
                    add.run();
                    add.reset();
                    // An ignored insert changes 0 rows. Two owners given three tags, with one link
                    // already present, add 5.
                    count += c.changes();
                }
            }
        }
        return count;
    });
}

QList<Record> Database::get_entity_tags(EntityKind entity, qint64 owner_id) {
    const EntityTagLinks links = entity_tag_links(entity);
    return read([&](SqliteConnection& c) {
        SqliteStatement s = c.prepare("SELECT t.id, t.name, t.color FROM " + links.table +
                                      " l JOIN tags t ON t.id = l.tag_id WHERE l." +
                                      links.owner_column + " = ?" + TAG_ORDER);
        s.bind_all(owner_id);
        QList<Record> out;
        while (s.step())
            out.append(tag_ref(s, 0));
        return out;
    });
}

// Unlike entity_tag_map, this returns a key for every requested owner. The QMap is ordered by
// owner id, not by the order of the request.
QMap<qint64, QList<Record>> Database::get_entity_tags_bulk(EntityKind entity,
                                                           const QList<qint64>& owner_ids) {
    const EntityTagLinks links = entity_tag_links(entity);
    const QList<qint64> owners = distinct(owner_ids);
    return read([&](SqliteConnection& c) {
        QMap<qint64, QList<Record>> out;
        // Filled in advance because the join returns no rows for owners without tags; they keep an
        // empty list.
        for (const qint64 owner : owners)
            out.insert(owner, {});
        for (qsizetype start = 0; start < owners.size(); start += OWNER_CHUNK) {
            const QList<qint64> chunk = owners.mid(start, OWNER_CHUNK);
            SqliteStatement s = c.prepare(
                "SELECT l." + links.owner_column + ", t.id, t.name, t.color FROM " + links.table +
                " l JOIN tags t ON t.id = l.tag_id WHERE l." + links.owner_column + " IN (" +
                sql_placeholders(chunk.size()) + ")" + TAG_ORDER);
            bind_list(s, 1, chunk);
            // Rows of different owners come mixed, sorted by tag. Appending in that order leaves
            // each owner's own list in TAG_ORDER.
            while (s.step())
                out[s.column_int(0)].append(tag_ref(s, 1));
        }
        return out;
    });
}

// Ids come highest first. A tag without links and an unknown tag both give an empty list.
QList<qint64> Database::get_entity_ids_for_tag(EntityKind entity, qint64 tag_id) {
    const EntityTagLinks links = entity_tag_links(entity);
    return read([&](SqliteConnection& c) {
        SqliteStatement s = c.prepare("SELECT " + links.owner_column + " FROM " + links.table +
                                      " WHERE tag_id = ? ORDER BY " + links.owner_column + " DESC");
        s.bind_all(tag_id);
        QList<qint64> out;
        while (s.step())
            out.append(s.column_int(0));
        return out;
    });
}

}  // namespace quarlo
