// Every text the panel, the settings window and the tray menu show in each language but
// English comes from that language's locale file: the panel over a store with items of every
// kind (each tab, the drawers, the header and its menu, the rows' context menus, select mode)
// and over an empty store (the empty states), every settings page, and the tray menu running
// and paused. A text may also be one of the scene's own data, a number, or a name listed here
// as the same in every language. Each fault names the language, the widget and the text.

#include "core/capture/capture_pause.h"
#include "core/stack/clipboard_stack.h"
#include "core/store/collection_draft.h"
#include "core/store/database.h"
#include "history_rows.h"
#include "locale_texts.h"
#include "settings_fixture.h"
#include "shown_texts.h"
#include "store_fixture.h"
#include "support/panel_world.h"
#include "support/png_bytes.h"
#include "support/shot_languages.h"
#include "tray_test_support.h"
#include "ui/items/item_detail_drawer.h"
#include "ui/items/virtual_item_list.h"
#include "ui/kit/qt_i18n.h"
#include "ui/panel/collections_panel.h"
#include "ui/panel/favorites_panel.h"
#include "ui/panel/history_list_area.h"
#include "ui/panel/history_multi_select.h"
#include "ui/panel/history_search_bar.h"
#include "ui/panel/panel_header.h"
#include "ui/panel/panel_toast.h"
#include "ui/panel/panel_workers.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "ui/panel/tags_panel.h"
#include "ui/stack/stack_drawer.h"
#include "ui/stack/stack_profile_card.h"
#include "ui/stack/stack_profiles_page.h"
#include "ui/tray/quarlo_clipboard_tray.h"
#include "utils/constants.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QtTest>

#include <functional>
#include "support/test_suite.h"

namespace test_shown_texts {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 HOUR = 3600;

// What the scenes store: made-up words, so that no English text of the program could pass
// for one of them.
const QString TEXT_ITEM = u"lorem ipsum dolor sit amet"_s;
const QString LINK_ITEM = u"https://example.org/zq/lorem"_s;
const QString FILE_ITEM = u"/home/zq/lorem-ipsum.pdf"_s;
const QString OLD_ITEM = u"consectetur adipiscing elit"_s;
const QString BROWSER = u"Firefox"_s;
const QString FILE_MANAGER = u"Thunar"_s;
const QStringList TAGS = {u"zeta"_s, u"omikron"_s};
const QString CATEGORY = u"kappa"_s;
const QString COLLECTION = u"sigma"_s;
const QString PROFILE = u"delta"_s;
const QStringList SCENE_DATA = {TEXT_ITEM, LINK_ITEM, FILE_ITEM, u"lorem-ipsum.pdf"_s, OLD_ITEM, BROWSER,
                                FILE_MANAGER, TAGS[0], TAGS[1], CATEGORY, COLLECTION, PROFILE};
// The capture's word for a copy whose program it could not tell, as it stores it.
const QString UNKNOWN_SOURCE = u"Unknown"_s;

QString ago(qint64 seconds) {
    return utc_time_text(QDateTime::currentDateTimeUtc().addSecs(-seconds));
}

void add_language_rows() {
    QTest::addColumn<QString>("language");
    for (const LanguageInfo& info : i18n::available_languages()) {
        if (info.code != u"en"_s)
            QTest::newRow(qPrintable(info.code)) << info.code;
    }
}

// The texts every language shows alike, each with why.
void allow_names(LocaleTexts& locale) {
    locale.allow(u"Quarlo Clipboard"_s, u"the product's name"_s);
    locale.allow(u"Quarlo"_s, u"the product's name"_s);
    locale.allow(u"v"_s + QString::fromLatin1(APP_VERSION), u"the product's version"_s);
    locale.allow(QString::fromLatin1(SOCIAL_X_HANDLE), u"the maker's address on X"_s);
    locale.allow_matching(u"\\S+@\\S+\\.[a-z]+"_s, u"an e-mail address"_s);
    locale.allow_matching(u"(https://)?[a-z0-9.-]+\\.[a-z]{2,}(/\\S*)?"_s, u"a web address"_s);
    // Hotkeys are shown as the settings store them ("alt+v"), with the keys' own names.
    locale.allow_matching(u"(?i)((ctrl|alt|shift|win|space|[a-z0-9]|f\\d+|left|right|up|down)\\s*\\+\\s*)+"
                          u"(ctrl|alt|shift|win|space|[a-z0-9]|f\\d+|left|right|up|down)"_s,
                          u"a key combination"_s);
    locale.allow_matching(u"/\\S+"_s, u"a path, as the files' own names"_s);
    locale.allow(u"A-Z"_s, u"the sign of the alphabetical order among the favorites' sorts"_s);
    locale.allow(u"KeePassXC, Bitwarden, 1Password, gnome-terminal"_s,
                 u"names of programs, the example of the ignored applications' field"_s);
    locale.allow(u"ghp_[A-Za-z0-9]{20,}, -----BEGIN"_s, u"patterns, the example of the custom patterns' field"_s);
    // The language list names each language in its own words and in English.
    for (const LanguageInfo& info : i18n::available_languages()) {
        locale.allow(info.native_name, u"a language's own name"_s);
        locale.allow(info.name, u"a language's English name under its own"_s);
    }
    for (const QString& data : SCENE_DATA)
        locale.allow(data, u"the scene's own data"_s);
}

// The faults of one scene: every shown text the language's locale file does not give, each
// also logged, since they can be many.
QStringList untranslated(const QString& language, const ShownTexts& shown) {
    LocaleTexts locale(language);
    allow_names(locale);
    locale.allow_times_of(QLocale(language));
    static const LocaleTexts english(u"en"_s);
    QStringList faults;
    for (const ShownText& text : shown.texts()) {
        if (locale.covers(text.text))
            continue;
        const QString key = english.key_of(text.text);
        const QString source = key.isEmpty() ? u"in no locale file"_s : u"the English text of '%1'"_s.arg(key);
        faults << u"%1: %2 shows \"%3\" (%4)"_s.arg(language, text.where, visible_text(text.text), source);
    }
    faults.removeDuplicates();
    for (const QString& fault : std::as_const(faults))
        qWarning().noquote() << fault;
    return faults;
}

// The message of a failed check: how many, and the first.
QByteArray summary(const QStringList& faults) {
    return u"%1 shown texts are not of the language (listed above), the first: %2"_s
        .arg(faults.size())
        .arg(faults.value(0))
        .toUtf8();
}

// Reads the menu that `open` runs, at once or once a read of the store is done, chooses the
// entry of the key `choose` when given, then closes it; a fault when none opens.
void read_popup(ShownTexts& shown, const QString& where, const std::function<void()>& open,
                const QString& choose = {}) {
    bool seen = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        seen = true;
        watch.stop();
        shown.add_menu(menu, where);
        if (QAction* entry = choose.isEmpty() ? nullptr : action_for(menu, choose))
            entry->trigger();
        menu->close();
    });
    watch.start();
    open();
    QTRY_VERIFY2(seen, qPrintable(u"no menu opened for %1"_s.arg(where)));
}

}  // namespace

class TestShownTexts : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PanelWorld> world_;

    Database& db() { return world_->store.db(); }
    QuarloClipboardWindow& panel() const { return world_->panel(); }

    void make_panel() {
        world_->build_panel();
        panel().show_window();
        panel().resize(900, 660);
        QCoreApplication::processEvents();
    }

    // Items of every kind from known, unknown and unnamed programs, tagged, pinned, filed as
    // favorites, gathered by a collection, in the Stack and in a saved profile.
    QList<Record> fill_store() {
        const QList<qint64> ids = insert_rows(
            world_->store,
            {{.text = TEXT_ITEM, .source = UNKNOWN_SOURCE, .created_at = ago(120), .pinned = 1},
             {.type = u"link"_s, .text = LINK_ITEM, .source = BROWSER, .created_at = ago(900)},
             {.type = u"image"_s, .source = QString(), .created_at = ago(2 * HOUR), .size = 2400,
              .blob = pngOf(QSize(32, 20), QColor(60, 170, 230))},
             {.type = u"filepath"_s, .text = FILE_ITEM, .source = FILE_MANAGER, .created_at = ago(26 * HOUR)},
             {.text = OLD_ITEM, .source = BROWSER, .created_at = ago(9 * 24 * HOUR)}});
        tag_item(world_->store, ids[0], TAGS[0]);
        tag_item(world_->store, ids[3], TAGS[1]);
        QList<Record> rows = db().get_items_by_ids(ids, true);
        db().add_favorite(rows[0], u"Work"_s);
        db().add_favorite(rows[1], CATEGORY);
        CollectionDraft collection;
        collection.name = COLLECTION;
        collection.query_text = u"lorem"_s;
        db().save_collection(collection);
        db().create_stack_profile(PROFILE, {rows[0], rows[1]});
        world_->stack.add(rows[0]);
        world_->stack.add(rows[1]);
        return rows;
    }

    // A tab's reads run on the store's worker, slow under the sanitizers on a loaded machine.
    static constexpr int TAB_READ_TIMEOUT_MS = 20000;

    void settle_tab(PanelTab tab) {
        panel().switch_tab(tab);
        if (tab == PanelTab::Favorites) {
            FavoritesPanel& favorites = *panel().favorites_panel();
            QTRY_VERIFY_WITH_TIMEOUT(favorites.page_context() &&
                                         favorites.page_context()->generation == favorites.generation(),
                                     TAB_READ_TIMEOUT_MS);
        } else if (tab == PanelTab::Tags) {
            TagsPanel& tags = *world_->tags_panel();
            QTRY_VERIFY_WITH_TIMEOUT(tags.shown_generation() == tags.generation(), TAB_READ_TIMEOUT_MS);
        } else if (tab == PanelTab::Collections) {
            CollectionsPanel& collections = *world_->collections_panel();
            QTRY_VERIFY_WITH_TIMEOUT(!collections.evaluation_running() && !collections.evaluation_pending(),
                                     TAB_READ_TIMEOUT_MS);
        }
        QCoreApplication::processEvents();
    }

    // The history, its groupings, the rows' menus, select mode, the drawers and the tabs.
    void read_filled_panel(ShownTexts& shown, const QList<Record>& rows) {
        panel().render_history_page(db().advanced_search_items(QString(), {}), QString());
        shown.add_tree(&panel());
        for (const Record& row : rows) {
            const QString type = record::text_or_empty(row.value(record::CONTENT_TYPE));
            read_popup(shown, u"context menu of a %1 row"_s.arg(type), [&] {
                panel().virtual_context_menu(row, EntityKind::History, panel().mapToGlobal(QPoint(200, 200)));
            });
        }
        // A file row's snapshot info comes as a notice.
        read_popup(
            shown, u"context menu of a file row"_s,
            [&] { panel().virtual_context_menu(rows[3], EntityKind::History, panel().mapToGlobal(QPoint(200, 200))); },
            u"item_card.actions.show_snapshot_info"_s);
        QVERIFY(panel().toast()->isVisible());
        shown.add_tree(panel().toast());
        world_->store.settings.set(keys::HISTORY_GROUP_MODE, u"date"_s);
        panel().apply_appearance_settings();
        shown.add_tree(panel().history_area());

        world_->multi_select()->set_select_mode(true);
        QCoreApplication::processEvents();
        shown.add_tree(&panel());
        read_popup(shown, u"select mode's menu of tags"_s, [&] { world_->multi_select()->show_select_by_tag_menu(); });
        world_->multi_select()->exit_select_mode();

        for (const Record& row : rows) {
            panel().show_item_details(row);
            shown.add_tree(world_->detail_drawer());
        }
        panel().toggle_stack_drawer();
        StackDrawer& drawer = *panel().stack_drawer();
        shown.add_tree(&drawer);
        drawer.show_profiles_page();
        QCoreApplication::processEvents();
        shown.add_tree(&drawer);
        auto* profiles = drawer.findChild<StackProfilesPage*>();
        QVERIFY(profiles && !profiles->cards().isEmpty());
        read_popup(shown, u"menu of a Stack profile"_s, [&] { profiles->cards().first()->menu_button()->click(); });
        panel().toggle_stack_drawer();

        settle_tab(PanelTab::Favorites);
        shown.add_tree(&panel());
        const QList<Record> favorites = db().get_favorites();
        read_popup(shown, u"context menu of a favorite"_s, [&] {
            panel().virtual_context_menu(favorites.first(), EntityKind::Favorite, panel().mapToGlobal(QPoint(200, 200)));
        });
        read_popup(shown, u"Stack menu of the Favorites tab"_s, [&] { panel().favorites_panel()->stack_button()->click(); });
        settle_tab(PanelTab::Tags);
        shown.add_tree(&panel());
        settle_tab(PanelTab::Collections);
        CollectionsPanel& collections = *world_->collections_panel();
        if (!collections.chips().isEmpty()) {
            collections.chips().first()->click();
            QTRY_VERIFY_WITH_TIMEOUT(!collections.evaluation_running() && !collections.evaluation_pending(),
                                     TAB_READ_TIMEOUT_MS);
        }
        shown.add_tree(&panel());
        read_popup(shown, u"Stack menu of the Collections tab"_s, [&] { collections.stack_button()->click(); });
    }

    void read_empty_panel(ShownTexts& shown) {
        panel().render_history_page({}, QString());
        shown.add_tree(&panel());
        panel().search_bar()->search_field()->setText(u"zq"_s);
        panel().render_history_page({}, u"zq"_s);
        shown.add_tree(panel().history_area());
        panel().search_bar()->search_field()->clear();
        panel().toggle_stack_drawer();
        shown.add_tree(panel().stack_drawer());
        panel().stack_drawer()->show_profiles_page();
        QCoreApplication::processEvents();
        shown.add_tree(panel().stack_drawer());
        panel().toggle_stack_drawer();
        for (const PanelTab tab : {PanelTab::Favorites, PanelTab::Tags, PanelTab::Collections}) {
            settle_tab(tab);
            shown.add_tree(&panel());
        }
    }

private Q_SLOTS:
    void initTestCase() {
        use_language(u"en"_s);
        qt_i18n::install();
    }

    void cleanup() {
        world_.reset();
    }

    void panelShowsItsLanguageOnly_data() {
        add_language_rows();
    }
    void panelShowsItsLanguageOnly() {
        QFETCH(QString, language);
        use_language(language);
        ShownTexts shown(system_clock());
        for (const bool filled : {true, false}) {
            world_ = std::make_unique<PanelWorld>();
            world_->store.settings.update({{keys::FIRST_RUN, true}, {keys::HISTORY_GROUP_MODE, u"source"_s}});
            pause_clipboard(world_->store.settings, system_clock(), 45, u"45m"_s);
            const QList<Record> rows = filled ? fill_store() : QList<Record>();
            make_panel();
            if (filled)
                read_filled_panel(shown, rows);
            else
                read_empty_panel(shown);
            if (QTest::currentTestFailed())
                return;
        }
        // The group of copies from an unknown program is among what was read.
        const bool unknown_group = std::any_of(shown.texts().cbegin(), shown.texts().cend(), [](const ShownText& t) {
            return t.where.endsWith(u"section caption"_s) && t.text.startsWith(i18n::get(u"common.unknown"_s));
        });
        const QStringList faults = untranslated(language, shown);
        QVERIFY2(faults.isEmpty(), summary(faults).constData());
        QVERIFY2(unknown_group, "no group of copies from an unknown program was shown");
    }

    void settingsWindowShowsItsLanguageOnly_data() {
        add_language_rows();
    }
    void settingsWindowShowsItsLanguageOnly() {
        QFETCH(QString, language);
        use_language(language);
        SettingsFixture fixture;
        Database db(fixture.env.path(u"data/data.db"_s), fixture.settings, system_clock());
        db.init_db();
        AddItemOptions text;
        text.content_text = TEXT_ITEM;
        text.source_app = BROWSER;
        db.add_item(u"text"_s, TEXT_ITEM.size(), text);
        SettingsServices services = fixture.services();
        services.db = &db;
        auto window = std::make_unique<SettingsWindow>(fixture.callbacks(), services);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        ShownTexts shown(system_clock());
        const QStringList loading{i18n::get(u"common.loading"_s), i18n::get(u"supporters.loading"_s)};
        for (int page = 0; page < SettingsWindow::PAGE_COUNT; ++page) {
            window->navigation_button(page)->click();
            QWidget* content = window->section_page(page);
            // Pages that read the store or a file fill in once that is done.
            QTRY_VERIFY(std::none_of(loading.cbegin(), loading.cend(), [&](const QString& wait) {
                const QList<QLabel*> labels = content->findChildren<QLabel*>();
                return std::any_of(labels.cbegin(), labels.cend(), [&](const QLabel* l) {
                    return l->isVisibleTo(content) && l->text() == wait;
                });
            }));
            if (const auto* stats = content->findChild<QLabel*>(u"settingsStorageStats"_s))
                QTRY_VERIFY(!stats->text().isEmpty());
            shown.add_tree(window.get());
        }
        const QStringList faults = untranslated(language, shown);
        QVERIFY2(faults.isEmpty(), summary(faults).constData());
    }

    void trayMenuShowsItsLanguageOnly_data() {
        add_language_rows();
    }
    void trayMenuShowsItsLanguageOnly() {
        QFETCH(QString, language);
        use_language(language);
        TestEnvironment env;
        ConfigManager settings(env.path(u"config.json"_s), env.path(u"defaults.json"_s));
        QuarloClipboardTray tray(QuarloClipboardTray::Callbacks{}, settings, system_clock());
        auto* icon = tray.findChild<QSystemTrayIcon*>();
        QVERIFY(icon && icon->contextMenu());
        ShownTexts shown(system_clock());
        for (const bool paused : {false, true}) {
            if (paused)
                pause_clipboard(settings, system_clock(), 15, u"15m"_s);
            Q_EMIT icon->contextMenu()->aboutToShow();
            const QString state = paused ? u"tray menu, paused"_s : u"tray menu"_s;
            shown.add_menu(icon->contextMenu(), state);
            shown.add(state + u": icon tooltip"_s, icon->toolTip());
        }
        const QStringList faults = untranslated(language, shown);
        QVERIFY2(faults.isEmpty(), summary(faults).constData());
    }
};

}  // namespace test_shown_texts

QUARLO_TEST_MAIN(test_shown_texts::TestShownTexts)
#include "test_shown_texts.moc"
