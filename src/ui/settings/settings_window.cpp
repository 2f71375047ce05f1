#include "ui/settings/settings_window.h"

#include "core/store/store_routines.h"
#include "core/support/startup_sync.h"
#include "platform/app_paths.h"
#include "platform/process_launcher.h"
#include "platform/x11/desktop_autostart.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/kit/styles.h"
#include "ui/notes/vault_window.h"
#include "ui/settings/about_page.h"
#include "ui/settings/language_page.h"
#include "ui/settings/settings_styles.h"
#include "ui/settings/supporters_page.h"
#include "ui/settings/toggle.h"
#include "ui/settings/updates_page.h"
#include "utils/config_manager.h"
#include "utils/constants.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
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
#include <QScrollBar>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>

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

const std::array<SidebarGroup, 4> SIDEBAR_GROUPS{{
    {"Basics", {0, 1, 2, 3}},
    {"Data", {4, 5, 6, 7, 8, 11}},
    {"Privacy & About", {9, 10, 12}},
    {"Quarlo", {13, 14}},
}};

constexpr int PRIVACY_PAGE = 10;
constexpr int OUTLINE_MS = 1400;

QString page_label(int index) {
    const SettingsPageInfo& info = SETTINGS_PAGES[size_t(index)];
    return info.label_is_key ? i18n::get(QString::fromLatin1(info.label)) : i18n::literal(QString::fromLatin1(info.label));
}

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
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    }
    texts << widget->toolTip();
    texts.removeAll(QString());
    return fold_case(texts.join(u' '));
}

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
    : QDialog(parent),
      task_runner_(this),
      context_{this, std::move(callbacks), std::move(services), &task_runner_, {}},
      callbacks_(context_.callbacks),
      services_(context_.services),
      settings_(services_.settings ? *services_.settings : cfg()) {
    setProperty("geometryKey", u"SettingsWindow"_s);
    services_.settings = &settings_;
    if (!services_.autostart) {
        own_autostart_ = std::make_unique<DesktopAutostart>(app_paths().autostart_dir());
        services_.autostart = own_autostart_.get();
    }
    if (!services_.launcher)
        services_.launcher = &process_launcher();
    context_.rebuild = [this](const SettingsPage& page) { rebuild_page(page); };
    auto supporters = std::make_unique<SupportersPage>(context_);
    supporters_page_ = supporters.get();
    pages_[0].page = std::make_unique<LanguagePage>(context_);
    pages_[12].page = std::make_unique<AboutPage>(context_);
    pages_[13].page = std::make_unique<UpdatesPage>(context_);
    pages_[14].page = std::move(supporters);
    for (Page& page : pages_) {
        if (page.page)
            page.page->load();
    }

    hotkey_ = setting_text(settings_, keys::HOTKEY, QString::fromLatin1(defaults::HOTKEY)).trimmed().toLower();
    const std::optional<double> hours = variant_to_number(settings_.get(keys::AUTO_DELETE_HOURS, AUTO_DELETE_HOURS));
    age_hours_ = hours ? int(std::clamp(std::trunc(*hours), 1.0, double(HISTORY_MAX_HOURS))) : AUTO_DELETE_HOURS;
    auto_delete_ = setting_bool(settings_, keys::AUTO_DELETE, AUTO_DELETE_ENABLED);
    open_at_cursor_ = setting_bool(settings_, keys::OPEN_AT_CURSOR, defaults::OPEN_AT_CURSOR);
    close_after_copy_ = setting_bool(settings_, keys::CLOSE_AFTER_COPY, defaults::CLOSE_AFTER_COPY);
    promote_copied_to_top_ = setting_bool(settings_, keys::PROMOTE_COPIED_TO_TOP, defaults::PROMOTE_COPIED_TO_TOP);
    always_on_top_ = setting_bool(settings_, keys::ALWAYS_ON_TOP, defaults::ALWAYS_ON_TOP);
    close_on_outside_click_ = setting_bool(settings_, keys::CLOSE_ON_OUTSIDE_CLICK, defaults::CLOSE_ON_OUTSIDE_CLICK);
    startup_enabled_ = StartupSync(*services_.autostart, settings_).get_startup_enabled(paths::is_frozen());
    backup_dir_path_ = setting_text(settings_, keys::BACKUP_DIR, QString());

    pending_hours_ = age_hours_;
    pending_enabled_ = auto_delete_;
    history_apply_timer_.setSingleShot(true);
    connect(&history_apply_timer_, &QTimer::timeout, this, &SettingsWindow::apply_pending_cleanup_settings);
    outline_timer_.setSingleShot(true);
    connect(&outline_timer_, &QTimer::timeout, this, &SettingsWindow::clear_outline);

    setWindowTitle(i18n::literal(u"Settings"_s));
    if (QFile::exists(paths::icon_window()))
        setWindowIcon(QIcon(paths::icon_window()));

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
    build_frame();
    show_page(0);
    apply_responsive_layout();
}

SettingsWindow::~SettingsWindow() {
    shutdown_tasks();
}

VaultWindow* SettingsWindow::vault_window() const {
    return vault_window_;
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
            auto* button = new QPushButton(QString(label).replace(u"&"_s, u"&&"_s));
            button->setObjectName(u"settingsNav_"_s + QString::fromLatin1(info.id));
            button->setFixedHeight(30);
            button->setCursor(Qt::PointingHandCursor);
            // A narrow sidebar may cut a long label.
            button->setToolTip(label);
            const QString english = info.label_is_key ? label : QString::fromLatin1(info.label);
            button->setProperty("searchText", fold_case(QStringList{i18n::literal(name), label, name, english}.join(u' ')));
            connect(button, &QPushButton::clicked, this, [this, index] { show_page(index); });
            side->addWidget(button);
            pages_[size_t(index)].button = button;
        }
        side->addSpacing(6);
    }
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
        page.layout->addStretch(1);
        page.scroll->setWidget(page.content);
        stack_->addWidget(page.scroll);
    }
    outer->addWidget(stack_, 1);
}

void SettingsWindow::apply_responsive_layout() {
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

void SettingsWindow::show_page(int index) {
    if (index < 0 || index >= PAGE_COUNT)
        return;
    ensure_section_built(index);
    stack_->setCurrentIndex(index);
    if (index == PRIVACY_PAGE)
        refresh_privacy_stats_label();
    restyle_navigation();
}

void SettingsWindow::restyle_navigation() {
    for (int index = 0; index < PAGE_COUNT; ++index) {
        if (QPushButton* button = pages_[size_t(index)].button)
            button->setStyleSheet(settings_ui::nav_button_style(index == stack_->currentIndex()));
    }
}

QWidget* SettingsWindow::build_section(int index) {
    if (SettingsPage* page = pages_[size_t(index)].page.get())
        return page->build();
    switch (index) {
    case 1: return section_hotkey();
    case 2: return section_window();
    case 3: return section_clipboard_stack();
    case 4: return section_history();
    case 5: return section_smart_cleanup();
    case 6: return section_storage();
    case 7: return section_backup();
    case 8: return section_export();
    case 9: return section_vault();
    case 10: return section_privacy();
    case 11: return section_file_clipboard();
    default: return nullptr;
    }
}

void SettingsWindow::ensure_section_built(int index) {
    if (index < 0 || index >= PAGE_COUNT || pages_[size_t(index)].built)
        return;
    Page& page = pages_[size_t(index)];
    QWidget* card = build_section(index);
    if (!card)
        return;
    qt_i18n::translate_labels(card);
    page.layout->insertWidget(0, card);
    if (!section_defaults(index).isEmpty()) {
        auto* reset = new QPushButton(i18n::literal(u"Reset to Default"_s));
        reset->setObjectName(u"settingsResetButton"_s);
        reset->setFixedHeight(30);
        reset->setCursor(Qt::PointingHandCursor);
        reset->setStyleSheet(styles::btn_ghost());
        if (index == 4)
            connect(reset, &QPushButton::clicked, this, &SettingsWindow::confirm_history_reset);
        else
            connect(reset, &QPushButton::clicked, this, [this, index] { reset_section(index); });
        page.layout->insertSpacing(1, 12);
        page.layout->insertWidget(2, reset);
    }
    page.built = true;
}

QVariantMap SettingsWindow::section_defaults(int index) {
    switch (index) {
    case 2:
        return {{keys::OPEN_AT_CURSOR, false},     {keys::CLOSE_AFTER_COPY, true},
                {keys::PROMOTE_COPIED_TO_TOP, false}, {keys::ALWAYS_ON_TOP, true},
                {keys::CLOSE_ON_OUTSIDE_CLICK, false}, {keys::STARTUP_ENABLED, true},
                {keys::UI_DENSITY, u"balanced"_s},  {keys::HISTORY_GROUP_MODE, u"none"_s}};
    case 3:
        return {{keys::STACK_HOTKEY_ENABLED, true},
                {keys::STACK_HOTKEY, QString::fromLatin1(DEFAULT_STACK_HOTKEY)},
                {keys::STACK_RESTART_HOTKEY_ENABLED, true},
                {keys::STACK_RESTART_HOTKEY, u"ctrl+alt+r"_s},
                {keys::STACK_PREVIOUS_HOTKEY_ENABLED, false},
                {keys::STACK_PREVIOUS_HOTKEY, u"ctrl+alt+left"_s},
                {keys::STACK_SKIP_HOTKEY_ENABLED, false},
                {keys::STACK_SKIP_HOTKEY, u"ctrl+alt+right"_s},
                {keys::STACK_SHOW_COMPLETED, true}};
    case 4:
        return {{keys::AUTO_DELETE, true}, {keys::AUTO_DELETE_HOURS, 24}, {keys::HISTORY_MAX_ITEMS, 1000}};
    case 5:
        return {{keys::SMART_SKIP_SIMILAR_TEXT, false},     {keys::SMART_IGNORE_WHITESPACE, false},
                {keys::SMART_IGNORE_URL_TRACKING, false},   {keys::SMART_IGNORE_URL_TRAILING_SLASH, false},
                {keys::SMART_MIN_TEXT_LENGTH, 0},           {keys::SMART_SKIP_WHITESPACE_ONLY, false},
                {keys::SMART_SKIP_PUNCTUATION_ONLY, false}, {keys::SMART_SKIP_SINGLE_CHAR, false},
                {keys::SMART_SKIP_SHORT_NUMBERS, false}};
    case 6:
        return {{keys::STORAGE_QUOTA_ENABLED, false}, {keys::STORAGE_QUOTA_MB, 1024}};
    case 7:
        return {{keys::BACKUP_DIR, QString()}, {keys::BACKUP_HOURS, 24}, {keys::BACKUP_KEEP, 7}};
    case 9:
        return {{keys::VAULT_AUTO_LOCK_SECONDS, 300},
                {keys::VAULT_CLEAR_CLIPBOARD_ENABLED, false},
                {keys::VAULT_CLEAR_CLIPBOARD_SECONDS, 30},
                {keys::LOCK_VAULT_ON_WINDOWS_LOCK, true},
                {keys::CLEAR_CLIPBOARD_ON_WINDOWS_LOCK, false}};
    case 10:
        return {{keys::PRIVACY_EXCLUDED_APPS, QVariantList()},
                {keys::PRIVACY_ENABLED_PATTERNS, QVariantList()},
                {keys::PRIVACY_CUSTOM_PATTERNS, QVariantList()},
                {keys::PRIVACY_SKIP_PRIVATE_WINDOWS, false}};
    case 11:
        return {{keys::FILE_SNAPSHOT_LIMIT_MB, 70}};
    default:
        return {};
    }
}

void SettingsWindow::reset_section(int index) {
    QVariantMap values = section_defaults(index);
    if (values.isEmpty())
        return;
    bool refused = false;
    if (index == 3) {
        if (callbacks_.on_stack_hotkey_changed &&
            !callbacks_.on_stack_hotkey_changed(QString::fromLatin1(DEFAULT_STACK_HOTKEY), true)) {
            msg_info(i18n::get(u"settings.stack.title"_s), i18n::get(u"settings.stack.registration_failed"_s));
            return;
        }
        struct CommandReset {
            QString command;
            QString enabled_key;
            QString hotkey_key;
        };
        const CommandReset commands[] = {
            {u"restart"_s, keys::STACK_RESTART_HOTKEY_ENABLED, keys::STACK_RESTART_HOTKEY},
            {u"previous"_s, keys::STACK_PREVIOUS_HOTKEY_ENABLED, keys::STACK_PREVIOUS_HOTKEY},
            {u"skip"_s, keys::STACK_SKIP_HOTKEY_ENABLED, keys::STACK_SKIP_HOTKEY},
        };
        for (const CommandReset& command : commands) {
            const bool enabled = values.value(command.enabled_key).toBool();
            const QString hotkey = values.value(command.hotkey_key).toString();
            // A hotkey the system refused is never stored: its settings keep the old values.
            if (callbacks_.on_stack_command_hotkey_changed &&
                !callbacks_.on_stack_command_hotkey_changed(command.command, hotkey, enabled)) {
                values.remove(command.enabled_key);
                values.remove(command.hotkey_key);
                refused = true;
            }
        }
    } else if (index == 2) {
        if (!StartupSync(*services_.autostart, settings_).set_startup_enabled(true))
            values.remove(keys::STARTUP_ENABLED);
        open_at_cursor_ = false;
        close_after_copy_ = true;
        promote_copied_to_top_ = false;
        always_on_top_ = true;
        close_on_outside_click_ = false;
        if (settings_.all().contains(keys::STARTUP_ENABLED))
            startup_enabled_ = setting_bool(settings_, keys::STARTUP_ENABLED, true);
        values.remove(keys::STARTUP_ENABLED);
    } else if (index == 7) {
        backup_dir_path_.clear();
    } else if (index == 4) {
        auto_delete_ = true;
        age_hours_ = 24;
        pending_hours_ = 24;
        pending_enabled_ = true;
        history_apply_timer_.stop();
    }
    if (!values.isEmpty())
        settings_.update(values);
    if (index == 2) {
        if (callbacks_.on_open_at_cursor_changed)
            callbacks_.on_open_at_cursor_changed(false);
        if (callbacks_.on_close_after_copy_changed)
            callbacks_.on_close_after_copy_changed(true);
        if (callbacks_.on_promote_copied_to_top_changed)
            callbacks_.on_promote_copied_to_top_changed(false);
        if (callbacks_.on_always_on_top_changed)
            callbacks_.on_always_on_top_changed(true);
        if (callbacks_.on_close_on_outside_changed)
            callbacks_.on_close_on_outside_changed(false);
        if (callbacks_.on_panel_appearance_changed)
            callbacks_.on_panel_appearance_changed();
    } else if (index == 4 && callbacks_.on_cleanup_interval_changed) {
        callbacks_.on_cleanup_interval_changed(24, true);
    }

    clear_page(index);
    if (refused)
        msg_info(i18n::get(u"settings.stack.title"_s), i18n::get(u"settings.stack.registration_failed"_s));
}

void SettingsWindow::rebuild_page(const SettingsPage& page) {
    for (int index = 0; index < PAGE_COUNT; ++index) {
        if (pages_[size_t(index)].page.get() == &page)
            clear_page(index);
    }
}

void SettingsWindow::clear_page(int index) {
    Page& page = pages_[size_t(index)];
    while (page.layout->count() > 1) {
        QLayoutItem* item = page.layout->takeAt(0);
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    page.built = false;
    QTimer::singleShot(0, this, [this, index] {
        ensure_section_built(index);
    });
}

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
        const bool scan = !query.isEmpty() && (!page.page || page.page->search_may_build() || search_text.contains(query));
        if (scan) {
            ensure_section_built(index);
            QList<QWidget*> widgets;
            collect_widgets(page.content, widgets);
            for (QWidget* widget : std::as_const(widgets)) {
                const QString own = widget_search_texts(widget);
                if (own.isEmpty())
                    continue;
                search_text += u' ' + own;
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
    QPointer<QWidget> target = first_match;
    QTimer::singleShot(0, this, [this, target, first] {
        if (!target)
            return;
        pages_[size_t(first)].scroll->ensureWidgetVisible(target, 20, 20);
        outline_match(target);
    });
}

void SettingsWindow::outline_match(QWidget* widget) {
    if (outlined_ != widget) {
        clear_outline();
        outlined_ = widget;
        outlined_style_ = widget->styleSheet();
    }
    const QString border = u"border: 1px solid "_s % ACCENT % u';';
    widget->setStyleSheet(outlined_style_.contains(u'{') ? QString(outlined_style_ % u"\n* { "_s % border % u" }"_s)
                                                          : QString(outlined_style_ % u"; "_s % border));
    outline_timer_.start(OUTLINE_MS);
}

void SettingsWindow::clear_outline() {
    outline_timer_.stop();
    if (outlined_)
        outlined_->setStyleSheet(outlined_style_);
    outlined_ = nullptr;
    outlined_style_.clear();
}

Toggle* SettingsWindow::toggle_row(QBoxLayout* layout, const QString& label, const QString& key, bool fallback) {
    auto* row = new QHBoxLayout;
    QLabel* text = settings_ui::text_label(label, QString(TEXT), 12);
    row->addWidget(text, 1);
    auto* toggle = new Toggle(setting_bool(settings_, key, fallback));
    connect(toggle, &Toggle::toggled, this, [this, key](bool on) { settings_.set(key, on); });
    row->addWidget(toggle);
    layout->addLayout(row);
    return toggle;
}

void SettingsWindow::notify_data_changed() {
    if (callbacks_.on_data_changed)
        callbacks_.on_data_changed();
}

void SettingsWindow::msg_info(const QString& title, const QString& text) {
    dialogs::message(this, title, text);
}

bool SettingsWindow::msg_confirm(const QString& title, const QString& text, bool danger) {
    return dialogs::confirm(this, title, text, u"common.yes"_s, u"common.no"_s, danger);
}

bool SettingsWindow::submit_guarded(BackgroundTaskRunner::Job job, BackgroundTaskRunner::OnFinished on_finished,
                                    BackgroundTaskRunner::OnFailed on_failed, QAbstractButton* button) {
    return context_.submit_guarded(std::move(job), std::move(on_finished), std::move(on_failed), button);
}

void SettingsWindow::shutdown_tasks() {
    if (tasks_shut_down_)
        return;
    tasks_shut_down_ = true;
    // Quitting within the delay must not leave the next start with the old, shorter limit.
    if (history_apply_timer_.isActive()) {
        history_apply_timer_.stop();
        settings_.update({{keys::AUTO_DELETE_HOURS, pending_hours_}, {keys::AUTO_DELETE, pending_enabled_}});
    }
    task_runner_.shutdown();
    supporters_page_->shutdown();
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (capturing_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            // Neither shortcuts, the focus chain nor the default button see the keys.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                handle_capture_key(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
    if (capturing_) {
        handle_capture_key(event);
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

void SettingsWindow::hideEvent(QHideEvent* event) {
    // The keyboard is the desktop's again whenever the window is not on screen.
    if (capturing_)
        releaseKeyboard();
    QDialog::hideEvent(event);
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (capturing_)
        grabKeyboard();
}

}  // namespace quarlo
