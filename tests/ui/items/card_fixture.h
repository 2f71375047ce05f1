/*
 * Turns whatever an item's actions do into one list of strings that a test can compare. A test
 * makes a record with history or favorite_of, passes it to history_actions or favorite_actions,
 * triggers something and reads events(). Signals and callbacks add to a shared log as they happen,
 * while the clipboard, desktop, toast and editor lines are read from the fakes when events() is
 * called, so the order between these groups is fixed and says nothing about time. The two menu
 * helpers stand apart and read a QMenu by its entry texts.
 */
#pragma once
// A history or favorite item's actions over a real temporary database, with every service it reaches
// recorded: the clipboard, the desktop, the toast of a stand-in panel, the signals and the
// callbacks, as lines of text in a fixed order.

#include "core/capture/payload_writer.h"
#include "core/capture/self_copy_guard.h"
#include "core/share/windows_share_service.h"
#include "core/store/history_rows.h"
#include "core/store/store_fixture.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_desktop_opener.h"
#include "toast_recorder.h"
#include "ui/items/favorite_item_actions.h"
#include "ui/items/history_item_actions.h"
#include "ui/items/image_editor_launcher.h"
#include "ui/items/item_services.h"

#include <QAction>
#include <QMenu>

#include <memory>

namespace quarlo::test {

/// What a menu shows: its entries' texts, "---" for a separator, ">" after a submenu and
/// " (off)" after a disabled entry.
inline QStringList menu_layout(const QMenu* menu) {
    QStringList out;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            out.append(QStringLiteral("---"));
            continue;
        }
        // Qt writes a literal ampersand in an action's text as "&&", so "Cut && Paste" is listed
        // as "Cut & Paste". A single "&", which marks a shortcut letter, is left in.
        QString line = QString(action->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
        // The submenu mark comes before the disabled mark, so a disabled submenu "Share" reads
        // "Share> (off)".
        if (action->menu())
            line += u'>';
        if (!action->isEnabled())
            line += QStringLiteral(" (off)");
        out.append(line);
    }
    return out;
}

/// The entry at the end of `path` (the texts of the entries leading to it); null when absent.
inline QAction* menu_entry(const QMenu* menu, const QStringList& path) {
    // An empty path never enters the loop and gives null.
    QAction* found = nullptr;
    for (const QString& step : path) {
        // The previous step matched an entry without a submenu, so the path cannot go any deeper.
        if (!menu)
            return nullptr;
        found = nullptr;
        for (QAction* action : menu->actions()) {
            // Same ampersand rule as menu_layout, so texts copied from its output match, without
            // the ">" and " (off)" marks. The first of several equal texts wins.
            if (QString(action->text()).replace(QStringLiteral("&&"), QStringLiteral("&")) == step) {
                found = action;
                break;
            }
        }
        if (!found)
            return nullptr;
        // Goes down one level. For the path {"Share", "Mail"} the first round finds "Share" and
        // the second searches its submenu; after the last step the value is not used.
        menu = found->menu();
    }
    return found;
}

class CardFixture {
public:
    CardFixture()
        : paths(store.env.path(QStringLiteral("paths"))),
          writer(clipboard, guard, paths),
          registry(paths),
          services(writer, clipboard, paths, store.settings, share, thumbnails, registry) {
        store.db().init_db();
        panel.resize(300, 200);
    }
    // The body runs before any member is destroyed, so the editors go and the services shut down
    // while the store, paths and registry still exist.
    ~CardFixture() {
        for (QWidget* editor : ImageEditorLauncher::open_editors())
            delete editor;
        services.shutdown();
    }

    // Reads the row back after inserting it, so the record carries its database id and the stored
    // values. The insert must succeed, as the result is dereferenced directly.
    Record history(const HistoryRow& row) { return *store.db().get_item(insert_row(store, row)); }
    // add_favorite yields the id of the new favorite and get_favorite loads it; both must succeed,
    // since both results are dereferenced.
    Record favorite_of(const Record& item) {
        return *store.db().get_favorite(*store.db().add_favorite(item));
    }

    // Makes a slot that logs the name, the entity kind and the record's id. Only the pointer to
    // the name is kept, so pass a string literal; the fixture must outlive the connection.
    std::function<void(const Record&, EntityKind)> record_line(const char* name) {
        return [this, name](const Record& r, EntityKind entity) {
            log.append(QStringLiteral("%1 %2 %3")
                           .arg(QLatin1String(name), entity_kind_text(entity))
                           .arg(r.value(record::ID).toLongLong()));
        };
    }

    // With with_db false the actions get no database, although the item itself still comes from
    // the store.
    std::unique_ptr<HistoryItemActions> history_actions(Record& item, bool with_db = true) {
        auto card = std::make_unique<HistoryItemActions>(
            services, item, &panel, [this](const QString& text) { log.append(QStringLiteral("copy ") + text); },
            [this] { log.append(QStringLiteral("edited")); }, with_db ? &store.db() : nullptr);
        // The inner lambda copies the fixture pointer and the name, so it stays valid after this
        // function returns. A click on item 7 logs "clicked 7".
        const auto id_line = [this](const char* name) {
            return [this, name](qint64 id) { log.append(QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(id)); };
        };
        QObject::connect(card.get(), &HistoryItemActions::clicked, id_line("clicked"));
        QObject::connect(card.get(), &HistoryItemActions::pin_toggled, id_line("pin_toggled"));
        QObject::connect(card.get(), &HistoryItemActions::delete_requested, id_line("delete_requested"));
        QObject::connect(card.get(), &HistoryItemActions::stack_requested, record_line("stack_requested"));
        QObject::connect(card.get(), &HistoryItemActions::details_requested, record_line("details_requested"));
        return card;
    }

    // The counterpart for favorites. The database goes before the two callbacks here, while
    // HistoryItemActions takes it last.
    std::unique_ptr<FavoriteItemActions> favorite_actions(Record& favorite, bool with_db = true) {
        auto card = std::make_unique<FavoriteItemActions>(
            services, favorite, &panel, with_db ? &store.db() : nullptr,
            [this](const QString& text) { log.append(QStringLiteral("copy ") + text); },
            [this] { log.append(QStringLiteral("edited")); });
        QObject::connect(card.get(), &FavoriteItemActions::removed,
                         [this](qint64 id) { log.append(QStringLiteral("removed %1").arg(id)); });
        QObject::connect(card.get(), &FavoriteItemActions::stack_requested, record_line("stack_requested"));
        QObject::connect(card.get(), &FavoriteItemActions::details_requested, record_line("details_requested"));
        return card;
    }

    /// Everything recorded so far: the clipboard (when written), the signals and callbacks in
    /// order, then the desktop's calls, the toasts and the image editors open; line feeds
    /// written as \n.
    QStringList events() const {
        QStringList out;
        // An untouched clipboard adds no line, so a test that expects no copy need not mention it.
        if (clipboard.writes() > 0)
            out.append(clipboard_line());
        out += log;
        for (const QUrl& url : desktop.opened) {
            // A local PNG is logged without its path, so the expected text does not depend on the
            // file's name or folder. Other addresses are written in full.
            const bool temp_png = url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".png"));
            out.append(temp_png ? QStringLiteral("open image file") : QStringLiteral("open ") + url.toString());
        }
        for (const QString& path : desktop.shown_in_folder)
            out.append(QStringLiteral("folder ") + path);
        for (const ToastRecorder::Shown& toast : panel.shown)
            out.append(QStringLiteral("toast %1 %2").arg(toast.message).arg(toast.duration_ms));
        for (QWidget* editor : ImageEditorLauncher::open_editors()) {
            // An editor that is open but hidden is not counted here; the destructor still deletes
            // it.
            if (editor->isVisible())
                out.append(QStringLiteral("editor"));
        }
        for (QString& line : out)
            line.replace(u'\n', QStringLiteral("\\n"));
        return out;
    }

    /// What the clipboard holds and the guard label it was written under ("unguarded").
    QString clipboard_line() const {
        const FakeClipboard::Content content = clipboard.content();
        QString what;
        // One copy may carry several formats, so the order decides: files win over an image, and
        // an image over text. Plain text "hello" written without a guard gives "clipboard 'hello'
        // unguarded".
        if (content.contains(QStringLiteral("text/uri-list")))
            what = QStringLiteral("files");
        else if (content.contains(QStringLiteral("image/png")))
            what = QStringLiteral("image");
        else
            what = QStringLiteral("'%1'").arg(QString::fromUtf8(content.value(QStringLiteral("text/plain"))));
        QString reason = QStringLiteral("unguarded");
        // Each match replaces the one before, so the last logged reason is used. The 7 is the
        // length of "reason=": a line ending in "reason=edit" gives "via edit".
        for (const QString& line : guard_log.lines()) {
            const qsizetype at = line.indexOf(QStringLiteral("reason="));
            if (at >= 0)
                reason = QStringLiteral("via ") + line.mid(at + 7);
        }
        return QStringLiteral("clipboard %1 %2").arg(what, reason);
    }

    // C++ initialises members in this order, whatever the constructor's list says, and destroys
    // them in reverse. Each one stands after those it is built from: paths needs store, writer
    // needs clipboard, guard and paths, and services needs nearly all of the above. Keep that when
    // adding a member.
    StoreFixture store;
    FakeAppPaths paths;
    FakeClipboard clipboard;
    SelfCopyGuard guard;
    PayloadWriter writer;
    WindowsShareService share;
    ThumbnailCache thumbnails;
    TempPngRegistry registry;
    ItemServices services;
    // Not passed to services; it records the opened addresses and folders that events() reports.
    FakeDesktopOpener desktop;
    ToastRecorder panel;
    QStringList log;
    // Collects the "clipboard_guard" log lines, from which clipboard_line takes the reason.
    LogCapture guard_log{"clipboard_guard"};

};

}  // namespace quarlo::test
