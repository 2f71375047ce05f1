/*
 * Runs the settings dialog: it creates all page objects up front but builds a page's widgets only
 * when the page is shown, searched or rebuilt. A page's index ties everything together, being its
 * place in the page table, in the array of pages and in the widget stack, and the number used by
 * the sidebar groups. Clicks, section requests and search hits all go through show_page, which
 * builds, switches and restyles. Pages share one context holding the services, the task runner and
 * a rebuild callback, so that context is completed before the first page is made. Shutdown has to
 * run while the pages still exist, which the destructor sees to.
 */
#include "ui/settings/settings_window.h"

#include "core/store/store_routines.h"
#include "platform/autostart.h"
#include "platform/process_launcher.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/kit/styles.h"
#include "ui/settings/about_page.h"
#include "ui/settings/backup_page.h"
#include "ui/settings/file_clipboard_page.h"
#include "ui/settings/history_settings_page.h"
#include "ui/settings/hotkey_page.h"
#include "ui/settings/language_page.h"
#include "ui/settings/privacy_page.h"
#include "ui/settings/settings_styles.h"
#include "ui/settings/smart_cleanup_page.h"
#include "ui/settings/stack_page.h"
#include "ui/settings/storage_page.h"
#include "ui/settings/supporters_page.h"
#include "ui/settings/transfer_page.h"
#include "ui/settings/updates_page.h"
#include "ui/settings/vault_page.h"
#include "ui/settings/window_page.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSettings, "settings_window")

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

struct SettingsPageInfo {
    const char* id;
    const char* label;  ///< an English literal, or a translation key when `label_is_key`
    bool label_is_key;
    const char* group;
};

// The position is the page's index everywhere, so a new page has to go in at the same place here
// and in make_pages, with PAGE_COUNT and the numbers in SIDEBAR_GROUPS adjusted to match. The
// place in the sidebar comes from SIDEBAR_GROUPS: file_clipboard is number 11 here but stands
// under "Data".
const std::array<SettingsPageInfo, SettingsWindow::PAGE_COUNT> SETTINGS_PAGES{{
    {"languages", "Languages", false, "Basics"},
    {"hotkey", "Hotkey", false, "Basics"},
    {"window", "Window", false, "Basics"},
    {"stack", "settings.stack.title", true, "Basics"},
    {"history", "History", false, "Data"},
    {"smart_cleanup", "settings.smart_cleanup.title", true, "Data"},
    {"storage", "Storage", false, "Data"},
    {"backup", "Backup", false, "Data"},
    {"export", "Export", false, "Data"},
    {"vault", "Locked Notes", false, "Privacy & About"},
    {"privacy", "Privacy", false, "Privacy & About"},
    {"file_clipboard", "settings.file_clipboard.title", true, "Data"},
    {"about", "About", false, "Privacy & About"},
    {"updates", "Updates & Contact", false, "Quarlo"},
    {"supporters", "Supporters", false, "Quarlo"},
}};

struct SidebarGroup {
    const char* name;
    std::vector<int> pages;
};

// Each index from 0 to 14 appears exactly once. build_frame makes one button per entry, so a page
// left out would get no button and the search would pass over it, and a page listed twice would
// keep a pointer to its last button only.
const std::array<SidebarGroup, 4> SIDEBAR_GROUPS{{
    {"Basics", {0, 1, 2, 3}},
    {"Data", {4, 5, 6, 7, 8, 11}},
    {"Privacy & About", {9, 10, 12}},
    {"Quarlo", {13, 14}},
}};

constexpr int OUTLINE_MS = 1400;

QString page_label(int index) {
    const SettingsPageInfo& info = SETTINGS_PAGES[size_t(index)];
    return info.label_is_key ? i18n::get(QString::fromLatin1(info.label)) : i18n::literal(QString::fromLatin1(info.label));
}

// Folds case, turns each run of white space into one space and cuts the ends, so tabs or doubled
// spaces in the query make no difference. A query of blanks comes out empty, which the filter
// takes as no query.
QString collapse_query(const QString& text) {
    static const QRegularExpression runs(u"\\s+"_s);
    return fold_case(text).replace(runs, u" "_s).trimmed();
}

// A widget's own searchable texts, folded.
QString widget_search_texts(const QWidget* widget) {
    QStringList texts;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        texts << label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        texts << button->text();
    else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        texts << edit->text() << edit->placeholderText();
    else if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        texts << spin->text();
    else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        // All choices count, not just the current one, so a search finds an option that is not
        // selected.
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    }
    texts << widget->toolTip();
    // Drops empty entries before joining, so that a widget without any text yields an empty
    // string, which the filter skips.
    texts.removeAll(QString());
    return fold_case(texts.join(u' '));
}

// Lists the descendants depth first, each parent before its own children and without `root`
// itself. The filter outlines the first match in this order, so an outer widget wins over one
// inside it. Layouts are children too but hold no widgets as QObject children, so passing them
// over loses nothing.
void collect_widgets(QWidget* root, QList<QWidget*>& out) {
    for (QObject* child : root->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child)) {
            out.append(widget);
            collect_widgets(widget, out);
        }
    }
}

}  // namespace

SettingsWindow::SettingsWindow(Callbacks callbacks, Services services, QWidget* parent)
    : QDialog(parent), task_runner_(this), context_{this, std::move(callbacks), std::move(services), &task_runner_, {}} {
    setProperty("geometryKey", u"SettingsWindow"_s);
    // The pages get a reference to the context, and their load() runs inside make_pages, so the
    // missing services and the rebuild callback are filled in first.
    Services& filled = context_.services;
    if (!filled.settings)
        filled.settings = &cfg();
    if (!filled.autostart) {
        own_autostart_ = create_autostart();
        filled.autostart = own_autostart_.get();
    }
    if (!filled.launcher)
        filled.launcher = &process_launcher();
    context_.rebuild = [this](const SettingsPage& page) { rebuild_page(page); };
    make_pages();

    outline_timer_.setSingleShot(true);
    connect(&outline_timer_, &QTimer::timeout, this, &SettingsWindow::clear_outline);

    setWindowTitle(i18n::literal(u"Settings"_s));
    if (QFile::exists(paths::icon_window()))
        setWindowIcon(QIcon(paths::icon_window()));

    // Stays at 800 x 680 when there is no primary screen. Otherwise it is the available area less
    // a margin, but at least 480 x 420. An area of 1024 x 600 gives 992 x 552: the window opens at
    // 800 x 552 with a minimum of 720 x 552.
    QSize largest(800, 680);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        largest = QSize(std::max(480, area.width() - 32), std::max(420, area.height() - 48));
    }
    setMinimumSize(std::min(720, largest.width()), std::min(560, largest.height()));
    resize(std::min(800, largest.width()), std::min(680, largest.height()));

    setStyleSheet(u"QDialog { background: "_s % BG % u"; color: "_s % TEXT % u"; "_s % styles::family_rule() %
                  u" }\n"
                  u"QLabel { background: transparent; }\n"_s % settings_ui::slider_style(isRightToLeft()));
    // The frame comes first, since show_page needs the stack and the page layouts, and
    // apply_responsive_layout the sidebar. The resize above does no harm before that: Qt holds
    // back the resize event of a hidden widget until it is shown.
    build_frame();
    show_page(0);
    apply_responsive_layout();
}

// Runs before any member is destroyed, so the page pointers used by the shutdown are still valid.
// After an earlier shutdown_tasks it does nothing more.
SettingsWindow::~SettingsWindow() {
    shutdown_tasks();
}

// Some pages work with others: Stack needs Hotkey, Export needs History, and Smart Cleanup and
// File Clipboard need Storage. Those are made first and their addresses kept, because the local
// unique_ptrs are already empty when a later entry of the list is evaluated. Moving a unique_ptr
// does not move the page, so these pointers and references stay good.
void SettingsWindow::make_pages() {
    auto hotkey = std::make_unique<HotkeyPage>(context_);
    auto history = std::make_unique<HistorySettingsPage>(context_);
    auto storage = std::make_unique<StoragePage>(context_);
    auto vault = std::make_unique<VaultPage>(context_);
    auto privacy = std::make_unique<PrivacyPage>(context_);
    auto supporters = std::make_unique<SupportersPage>(context_);
    hotkey_page_ = hotkey.get();
    history_page_ = history.get();
    vault_page_ = vault.get();
    privacy_page_ = privacy.get();
    supporters_page_ = supporters.get();
    StoragePage& stats = *storage;
    // In the order of the page table.
    std::unique_ptr<SettingsPage> made[PAGE_COUNT] = {
        std::make_unique<LanguagePage>(context_),
        std::move(hotkey),
        std::make_unique<WindowPage>(context_),
        std::make_unique<StackPage>(context_, *hotkey_page_),
        std::move(history),
        std::make_unique<SmartCleanupPage>(context_, stats),
        std::move(storage),
        std::make_unique<BackupPage>(context_),
        std::make_unique<TransferPage>(context_, *history_page_),
        std::move(vault),
        std::move(privacy),
        std::make_unique<FileClipboardPage>(context_, stats),
        std::make_unique<AboutPage>(context_),
        std::make_unique<UpdatesPage>(context_),
        std::move(supporters),
    };
    for (int index = 0; index < PAGE_COUNT; ++index) {
        // Every page is loaded here, whether or not it is ever opened; its build() comes later. A
        // page enters pages_ only after its load(), so rebuild_page cannot find it during that
        // call.
        made[index]->load();
        pages_[size_t(index)].page = std::move(made[index]);
    }
}

bool SettingsWindow::capturing() const {
    return hotkey_page_->capturing();
}

void SettingsWindow::set_clearing(bool running) {
    privacy_page_->set_clearing(running);
}

VaultWindow* SettingsWindow::vault_window() const {
    return vault_page_->vault_window();
}

void SettingsWindow::build_frame() {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    sidebar_ = new QWidget;
    sidebar_->setObjectName(u"settingsSidebar"_s);
    sidebar_->setStyleSheet(u"QWidget#settingsSidebar { background: "_s % BG_CARD % u"; }"_s);
    auto* side = new QVBoxLayout(sidebar_);
    side->setContentsMargins(8, 12, 8, 16);
    side->setSpacing(2);
    search_ = new QLineEdit;
    search_->setObjectName(u"settingsSearch"_s);
    search_->setClearButtonEnabled(true);
    search_->setStyleSheet(styles::line_edit_style(true));
    qt_i18n::set_placeholder_text(search_, i18n::get(u"settings.search_placeholder"_s));
    connect(search_, &QLineEdit::textChanged, this, &SettingsWindow::filter_settings_navigation);
    side->addWidget(search_);
    side->addSpacing(8);

    for (const SidebarGroup& group : SIDEBAR_GROUPS) {
        const QString name = QString::fromLatin1(group.name);
        // The stretch before the last group pushes it to the bottom of the sidebar when there is
        // height to spare.
        if (name == u"Quarlo"_s)
            side->addStretch(1);
        const std::vector<int>& offered = group.pages;
        auto* caption = new QLabel(i18n::literal(name).toUpper());
        caption->setFixedHeight(22);
        caption->setStyleSheet(u"color: "_s % TEXT_DIM % u"; font-size: 9px; font-weight: 700; padding-left: 6px;"_s);
        side->addWidget(caption);
        group_captions_.append({caption, QList<int>(offered.begin(), offered.end())});
        for (int index : offered) {
            const SettingsPageInfo& info = SETTINGS_PAGES[size_t(index)];
            const QString label = page_label(index);
            // A single ampersand in a button's text marks a shortcut letter and is not drawn;
            // doubled, it shows as one, as "Updates & Contact" needs.
            auto* button = new QPushButton(QString(label).replace(u"&"_s, u"&&"_s));
            button->setObjectName(u"settingsNav_"_s + QString::fromLatin1(info.id));
            button->setFixedHeight(30);
            button->setCursor(Qt::PointingHandCursor);
            // A narrow sidebar may cut a long label.
            button->setToolTip(label);
            const QString english = info.label_is_key ? label : QString::fromLatin1(info.label);
            // Holds the group and the page name in the interface language and in English, so
            // either finds the page, and a group's name finds all its pages. A label that is a
            // translation key has no English text in the table, so its translation stands in
            // twice.
            button->setProperty("searchText", fold_case(QStringList{i18n::literal(name), label, name, english}.join(u' ')));
            connect(button, &QPushButton::clicked, this, [this, index] { show_page(index); });
            side->addWidget(button);
            pages_[size_t(index)].button = button;
        }
        side->addSpacing(6);
    }
    // Taken once all buttons are in. The scroll area resizes its content, and without this floor
    // it would squeeze the column in a low window instead of scrolling it.
    sidebar_->setMinimumHeight(side->sizeHint().height());

    sidebar_scroll_ = new QScrollArea;
    sidebar_scroll_->setObjectName(u"settingsSidebarScroll"_s);
    sidebar_scroll_->setWidget(sidebar_);
    sidebar_scroll_->setWidgetResizable(true);
    sidebar_scroll_->setFrameShape(QFrame::NoFrame);
    sidebar_scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebar_scroll_->setStyleSheet(u"QScrollArea { background: "_s % BG_CARD % u"; border: none; }\n"_s %
                                   styles::scrollbar_style());
    outer->addWidget(sidebar_scroll_);

    auto* line = new QFrame;
    line->setFixedWidth(1);
    line->setStyleSheet(u"background: "_s % BORDER % u"; border: none;"_s);
    outer->addWidget(line);

    stack_ = new QStackedWidget;
    stack_->setObjectName(u"settingsPages"_s);
    stack_->setStyleSheet(u"QStackedWidget#settingsPages { background: "_s % BG % u"; }"_s);
    for (int index = 0; index < PAGE_COUNT; ++index) {
        Page& page = pages_[size_t(index)];
        page.scroll = new QScrollArea;
        page.scroll->setObjectName(u"settingsPage_"_s + QString::fromLatin1(SETTINGS_PAGES[size_t(index)].id));
        page.scroll->setWidgetResizable(true);
        page.scroll->setFrameShape(QFrame::NoFrame);
        page.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        page.scroll->setStyleSheet(u"QScrollArea { background: "_s % BG % u"; border: none; }\n"_s %
                                   styles::scrollbar_style());
        page.content = new QWidget;
        page.content->setObjectName(u"settingsPageContent"_s);
        page.content->setStyleSheet(u"QWidget#settingsPageContent { background: "_s % BG % u"; }"_s);
        page.layout = new QVBoxLayout(page.content);
        page.layout->setContentsMargins(20, 20, 20, 20);
        page.layout->setSpacing(0);
        // This stretch stays the last item for good: cards go in above it, and rebuild_page
        // removes everything but it.
        page.layout->addStretch(1);
        page.scroll->setWidget(page.content);
        stack_->addWidget(page.scroll);
    }
    outer->addWidget(stack_, 1);
}

void SettingsWindow::apply_responsive_layout() {
    // The constructor's minimum width is 720 unless the screen offers less than 752, so the narrow
    // form appears only where less than 732 is available. An available width of 720, for example,
    // allows a window of 688 and with it the 148 px sidebar.
    const bool narrow = width() < 700;
    const int sidebar_width = narrow ? 148 : 184;
    sidebar_->setFixedWidth(sidebar_width);
    sidebar_scroll_->setFixedWidth(sidebar_width + 5);
    const int margin = narrow ? 12 : 20;
    for (Page& page : pages_)
        page.layout->setContentsMargins(margin, margin, margin, margin);
}

void SettingsWindow::resizeEvent(QResizeEvent* event) {
    apply_responsive_layout();
    QDialog::resizeEvent(event);
}

int SettingsWindow::section_index(const QString& section) {
    // Only the argument is folded, so the ids in the table must be in folded form already. "
    // HotKey " gives 1, an empty text -1.
    const QString id = fold_case(section.trimmed());
    for (int index = 0; index < PAGE_COUNT; ++index) {
        if (id == QLatin1String(SETTINGS_PAGES[size_t(index)].id))
            return index;
    }
    return -1;
}

void SettingsWindow::show_section(const QString& section) {
    const int index = section_index(section);
    show_page(std::max(index, 0));
}

int SettingsWindow::current_section() const {
    return stack_->currentIndex();
}

bool SettingsWindow::section_built(int index) const {
    return index >= 0 && index < PAGE_COUNT && pages_[size_t(index)].built;
}

QWidget* SettingsWindow::section_page(int index) const {
    return index >= 0 && index < PAGE_COUNT ? pages_[size_t(index)].content : nullptr;
}

QScrollArea* SettingsWindow::section_scroll_area(int index) const {
    return index >= 0 && index < PAGE_COUNT ? pages_[size_t(index)].scroll : nullptr;
}

QPushButton* SettingsWindow::navigation_button(int index) const {
    return index >= 0 && index < PAGE_COUNT ? pages_[size_t(index)].button : nullptr;
}

// Builds before switching, so the page's shown() finds its widgets in place, and restyles last
// because the button styles follow the stack's current index. shown() runs on every call, also
// when the page is already in front. An index out of range changes nothing.
void SettingsWindow::show_page(int index) {
    if (index < 0 || index >= PAGE_COUNT)
        return;
    ensure_section_built(index);
    stack_->setCurrentIndex(index);
    pages_[size_t(index)].page->shown();
    restyle_navigation();
}

void SettingsWindow::restyle_navigation() {
    for (int index = 0; index < PAGE_COUNT; ++index) {
        if (QPushButton* button = pages_[size_t(index)].button)
            button->setStyleSheet(settings_ui::nav_button_style(index == stack_->currentIndex()));
    }
}

// Fills the page's layout above the stretch: card at 0 and, for a page with defaults, a 12 px gap
// at 1 and the reset button at 2. Once `built` is set, further calls return at once, so callers
// need not check.
void SettingsWindow::ensure_section_built(int index) {
    if (index < 0 || index >= PAGE_COUNT || pages_[size_t(index)].built)
        return;
    Page& page = pages_[size_t(index)];
    QWidget* card = page.page->build();
    qt_i18n::translate_labels(card);
    page.layout->insertWidget(0, card);
    if (!page.page->defaults().isEmpty()) {
        QPushButton* reset = settings_ui::push_button(i18n::literal(u"Reset to Default"_s), styles::btn_ghost(), 30,
                                                      u"settingsResetButton"_s);
        // A plain pointer is enough here: a rebuild replaces the widgets but never the page
        // object, which lives as long as the window.
        SettingsPage* shown = page.page.get();
        connect(reset, &QPushButton::clicked, this, [shown] {
            if (shown->confirm_reset())
                shown->reset();
        });
        page.layout->insertSpacing(1, 12);
        page.layout->insertWidget(2, reset);
    }
    page.built = true;
}

// Resets without asking, unlike the button on the page, which calls confirm_reset first. It works
// on a page not built yet, too.
void SettingsWindow::reset_section(int index) {
    if (index >= 0 && index < PAGE_COUNT && !pages_[size_t(index)].page->defaults().isEmpty())
        pages_[size_t(index)].page->reset();
}

// `changed` must be one of the objects in pages_, since the search for it has no other end. The
// page is built again even if it was never opened.
void SettingsWindow::rebuild_page(const SettingsPage& changed) {
    int index = 0;
    while (pages_[size_t(index)].page.get() != &changed)
        ++index;
    Page& page = pages_[size_t(index)];
    while (page.layout->count() > 1) {
        QLayoutItem* item = page.layout->takeAt(0);
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    page.built = false;
    // If the page is shown or searched before the timer fires, it is built then and the timer
    // finds nothing to do. Several rebuilds in one turn of the event loop likewise end in a single
    // build.
    QTimer::singleShot(0, this, [this, index] {
        ensure_section_built(index);
    });
}

// Runs on each edit of the search box. An empty query brings all buttons back and leaves the
// current page alone; a query without a match hides every button and also stays on the page.
// Otherwise the first hit is opened, in index order and not in sidebar order: with hits on 9 and
// 11, page 9 opens although 11 stands higher in the sidebar.
void SettingsWindow::filter_settings_navigation(const QString& text) {
    const QString query = collapse_query(text);
    int first = -1;
    QWidget* first_match = nullptr;
    for (int index = 0; index < PAGE_COUNT; ++index) {
        Page& page = pages_[size_t(index)];
        if (!page.button)
            continue;
        QString search_text = page.button->property("searchText").toString();
        QWidget* match = nullptr;
        // A page whose search_may_build() is false is looked into only when its button's text
        // already matches. Until then its contents do not count, even if it has been built.
        const bool scan = !query.isEmpty() && (page.page->search_may_build() || search_text.contains(query));
        if (scan) {
            ensure_section_built(index);
            QList<QWidget*> widgets;
            collect_widgets(page.content, widgets);
            for (QWidget* widget : std::as_const(widgets)) {
                const QString own = widget_search_texts(widget);
                if (own.isEmpty())
                    continue;
                search_text += u' ' + own;
                // The page's text as a whole can match where no single widget does, for instance
                // by its name or across two neighbouring labels. The page is then listed and
                // opened, but nothing is outlined.
                if (!match && own.contains(query))
                    match = widget;
            }
        }
        const bool shown = query.isEmpty() || search_text.contains(query);
        page.button->setVisible(shown);
        if (shown && first < 0) {
            first = index;
            first_match = match;
        }
    }
    // A group whose buttons are all hidden hides its caption too.
    for (const auto& [caption, indices] : std::as_const(group_captions_))
        caption->setVisible(std::any_of(indices.begin(), indices.end(),
                                        [this](int i) { return !pages_[size_t(i)].button->isHidden(); }));
    if (query.isEmpty() || first < 0)
        return;
    show_page(first);
    if (!first_match)
        return;
    // The event loop gets a turn first, so that a page built just now can be laid out before
    // scrolling to the widget. A rebuild may delete the widget in the meantime, which the QPointer
    // shows as null.
    QPointer<QWidget> target = first_match;
    QTimer::singleShot(0, this, [this, target, first] {
        if (!target)
            return;
        pages_[size_t(first)].scroll->ensureWidgetVisible(target, 20, 20);
        outline_match(target);
    });
}

void SettingsWindow::outline_match(QWidget* widget) {
    // The sheet is saved only when the target changes. Otherwise a second hit on the same widget
    // would store the outlined sheet as the original, and the border would never go away.
    if (outlined_ != widget) {
        clear_outline();
        outlined_ = widget;
        outlined_style_ = widget->styleSheet();
    }
    const QString border = u"border: 1px solid "_s % ACCENT % u';';
    // A sheet with selectors needs the border as a rule of its own, while a bare list such as
    // "color: red" takes it as one more declaration: "color: red; border: ...". QString() gives
    // both branches one type, as the `%` expressions differ.
    widget->setStyleSheet(outlined_style_.contains(u'{') ? QString(outlined_style_ % u"\n* { "_s % border % u" }"_s)
                                                          : QString(outlined_style_ % u"; "_s % border));
    outline_timer_.start(OUTLINE_MS);
}

// Called by the timer and before another widget is outlined. If the widget has been deleted,
// outlined_ is null by itself and only the saved sheet is dropped.
void SettingsWindow::clear_outline() {
    outline_timer_.stop();
    if (outlined_)
        outlined_->setStyleSheet(outlined_style_);
    outlined_ = nullptr;
    outlined_style_.clear();
}

bool SettingsWindow::submit_guarded(BackgroundTaskRunner::Job job, BackgroundTaskRunner::OnFinished on_finished,
                                    BackgroundTaskRunner::OnFailed on_failed, QAbstractButton* button) {
    return context_.submit_guarded(std::move(job), std::move(on_finished), std::move(on_failed), button);
}

void SettingsWindow::shutdown_tasks() {
    if (tasks_shut_down_)
        return;
    // Set before the work starts, so a call made during the shutdown returns at once. The history
    // page goes first, while the task runner still runs.
    tasks_shut_down_ = true;
    history_page_->shutdown();
    task_runner_.shutdown();
    supporters_page_->shutdown();
}

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
    // During a capture every key goes to the Hotkey page, Escape included, which QDialog would
    // otherwise take as a wish to close.
    if (hotkey_page_->capturing()) {
        hotkey_page_->handle_capture_key(event);
        return;
    }
    // Enter gets here from a field that has applied itself (a text, a number, a choice): the
    // dialog would click its default button, the first page's, for it. A focused button
    // takes Enter itself and never passes it on.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Hiding does not end the capture, it only lets go of the keyboard; showEvent takes it back if the
// capture is still running. The two must stay a pair.
void SettingsWindow::hideEvent(QHideEvent* event) {
    // The keyboard is the desktop's again whenever the window is not on screen.
    if (hotkey_page_->capturing())
        releaseKeyboard();
    QDialog::hideEvent(event);
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (hotkey_page_->capturing())
        grabKeyboard();
}

}  // namespace quarlo
