// Whatever is typed into the search box or saved as a smart collection's query, run over a
// small history: the store's search, a collection over history and favorites, and the
// panel's own filter of a new row all answer without an error, and the search finds the same
// rows in one go, page by page from either end, and in either order.

#include "core/store/database.h"
#include "support/fuzz_world.h"
#include "ui/panel/local_history_filter.h"
#include "utils/search_syntax.h"

#include <algorithm>

namespace {

using namespace quarlo;

struct History {
    History() : world(fuzz::store_world()) {
        const QDateTime now = world.clock.now_utc();
        const auto add = [&](const QString& type, const QString& text, const QString& app,
                             qint64 hours_ago) {
            AddItemOptions o;
            o.content_text = text;
            o.source_app = app;
            const qint64 id = *world.db.add_item(type, text.toUtf8().size(), o);
            world.db.update_imported_item_metadata(
                id, now.addSecs(-hours_ago * 3600).toString(Qt::ISODate), hours_ago > 100);
            return id;
        };
        add(QStringLiteral("text"), QStringLiteral("Meeting notes: Straße 10, café at 10:30"),
            QStringLiteral("Editor"), 1);
        const qint64 link = add(QStringLiteral("link"), QStringLiteral("https://example.org/a?b=c"),
                                QStringLiteral("Browser"), 30);
        add(QStringLiteral("filepath"), QStringLiteral("/home/user/report.txt\n/home/user/Q&A?.md"),
            QStringLiteral("Files"), 200);
        add(QStringLiteral("text"), QStringLiteral("password=hunter2 İstanbul ÇAĞ 日本語 \"quoted\""),
            QString(), 900);
        world.db.set_entity_tags(EntityKind::History, link,
                                 {world.db.create_tag(QStringLiteral("work"))});
        world.db.add_favorite(*world.db.get_item(link), QStringLiteral("General"));
        rows = world.db.get_all_items();
    }
    fuzz::StoreWorld& world;
    QList<Record> rows;
};

// The ids of the rows the search pages through one row at a time, after (or, backwards,
// before) the row read last, in the order of the whole search; at most one more than `most`.
QList<qint64> paged_ids(Database& db, const QString& query, bool backwards, qsizetype most) {
    QList<qint64> ids;
    SearchOptions page;
    page.limit = 1;
    page.backwards = backwards;
    while (ids.size() <= most) {
        const QList<Record> found = db.advanced_search_items(query, page);
        if (found.isEmpty())
            break;
        const Record& row = found.last();
        const qint64 id = row.value(record::ID).toLongLong();
        if (backwards)
            ids.prepend(id);
        else
            ids.append(id);
        page.cursor = SearchOptions::Cursor{row.value(record::IS_PINNED).toInt(),
                                            row.value(record::CREATED_AT).toString(), id};
    }
    return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::prepare();
    static History history;
    const QString query = QString::fromUtf8(fuzz::input_bytes(data, size));
    Database& db = history.world.db;

    parse_search_query(query);
    // Page by page, one row a page from either end, the search gives what it gives in one
    // go, in the same order.
    QList<qint64> whole;
    for (const Record& row : db.advanced_search_items(query))
        whole.append(row.value(record::ID).toLongLong());
    if (paged_ids(db, query, false, whole.size()) != whole)
        fuzz::fail("the search pages through other rows than it finds at once");
    if (paged_ids(db, query, true, whole.size()) != whole)
        fuzz::fail("the search pages back through other rows than it finds at once");
    SearchOptions flat;
    flat.pin_first = false;
    flat.ids_only = true;
    QList<qint64> unordered;
    for (const Record& row : db.advanced_search_items(query, flat))
        unordered.append(row.value(record::ID).toLongLong());
    std::sort(unordered.begin(), unordered.end());
    std::sort(whole.begin(), whole.end());
    if (unordered != whole)
        fuzz::fail("the order of the search changes which rows it finds");
    db.evaluate_collection({{record::SCOPE, QStringLiteral("both")},
                            {record::MATCH_MODE, QStringLiteral("any")},
                            {record::QUERY_TEXT, query}});

    const QDateTime now = history.world.clock.now_utc().toLocalTime();
    for (const Record& row : history.rows) {
        matches_local_history_filter(row, query, QStringLiteral("all"), QStringLiteral("all"), now);
        matches_history_substring(row, query);
    }
    return 0;
}
