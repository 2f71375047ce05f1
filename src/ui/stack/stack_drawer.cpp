/*
 * Builds the drawer's header, tabs and Stack page and keeps that page in step with the
 * ClipboardStack. Buttons, shortcuts and rows call the Stack, whose changed signal comes back
 * through on_stack_changed(): the counts and the badge follow at once, while the rows wait for a
 * timer that ends in rebuild(). rebuild() replaces the whole row container, then sets the buttons
 * from the Stack's state and lets the Profiles page follow. Previews that arrive late reach their
 * rows through on_preview_ready(). Dialogs run nested event loops, so code that continues after
 * one first checks that the drawer still exists.
 */
#include "ui/stack/stack_drawer.h"

#include "core/stack/clipboard_stack.h"
#include "core/stack/stack_names.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/stack/stack_preview_cache.h"
#include "ui/stack/stack_profiles_page.h"
#include "ui/stack/stack_texts.h"
#include "utils/bidi_text.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// Used for both the fixed size of a tool button and its style sheet, so the two cannot drift
// apart.
constexpr int STACK_TOOL_BUTTON_SIZE = 32;

QString label_style(QLatin1StringView colour, int pixels, int weight) {
    return u"QLabel { background: transparent; color: "_s % colour % u"; font-size: "_s %
           QString::number(pixels) % u"px; font-weight: "_s % QString::number(weight) % u"; }"_s;
}

// The selector is the object name given to badge_ in build_stack_page(); renaming one without the
// other leaves the badge unstyled.
QString badge_style(bool active) {
    return u"QLabel#stackHotkeyBadge { color: "_s % (active ? TEXT : TEXT_DIM) %
           u"; background: "_s % (active ? ACCENT_DIM : BG_CARD) % u"; border: 1px solid "_s %
           (active ? ACCENT : BORDER) %
           u"; border-radius: 6px; padding: 2px 7px; font-size: 10px; "_s % styles::weight_rule(600) % u" }"_s;
}

// Adds a checked look to the plain icon button. It matters for the lock and completed-visibility
// buttons, the two that are made checkable.
QString stack_tool_button_style() {
    return styles::btn_icon(STACK_TOOL_BUTTON_SIZE) %
           u"QPushButton:checked { background: "_s % ACCENT_DIM % u"; border: 1px solid "_s %
           ACCENT % u"; border-radius: 7px; }\n"
           u"QPushButton:checked:pressed { background: "_s % ACCENT % u"; color: white; }\n"_s;
}

// `key` is a translation key and `name` the object name. The minimum height of 34 is a default
// that a caller may lower afterwards, as build_header() does for the tabs.
QPushButton* drawer_button(const QString& key, const QString& name, const QString& style,
                           QWidget* parent) {
    auto* button = new QPushButton(i18n::get(key), parent);
    button->setObjectName(name);
    button->setStyleSheet(style);
    button->setMinimumHeight(34);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// The order matters: the header and both pages must exist before the signals are connected and
// before set_hotkey(), set_page() and rebuild() run, because those write to the labels, tabs and
// scroll area without null checks.
StackDrawer::StackDrawer(ClipboardStack& stack, ConfigManager& settings, QWidget* parent,
                         const QString& hotkey, bool hotkey_enabled)
    : QFrame(parent),
      stack_(stack),
      settings_(settings),
      previews_(new StackPreviewCache(this)),
      look_(StackRow::make_look()) {
    setObjectName(u"stackDrawer"_s);
    setFixedWidth(WIDTH);
    setAcceptDrops(true);
    // No style sheet here: it would reach every row, and rows are many.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    build_header(layout);

    pages_ = new QStackedWidget(this);
    // The Stack page must be added first: set_page() and showing_profiles() rely on it having
    // index 0 and the Profiles page index 1.
    pages_->addWidget(build_stack_page());
    profiles_ = new StackProfilesPage(stack_, settings_, pages_);
    pages_->addWidget(profiles_);
    layout->addWidget(pages_, 1);
    connect(profiles_, &StackProfilesPage::locked_message_requested, this,
            &StackDrawer::show_locked_message);
    connect(profiles_, &StackProfilesPage::profile_loaded, this, &StackDrawer::show_stack_page);

    refresh_timer_.setSingleShot(true);
    connect(&refresh_timer_, &QTimer::timeout, this, &StackDrawer::on_refresh_timer);
    turn_timer_.setSingleShot(true);
    // A zero interval fires once control is back in the event loop, so several changes made in one
    // turn end in a single rebuild.
    turn_timer_.setInterval(0);
    connect(&turn_timer_, &QTimer::timeout, this, &StackDrawer::rebuild);
    connect(previews_, &StackPreviewCache::ready, this, &StackDrawer::on_preview_ready);
    connect(&stack_, &ClipboardStack::changed, this, &StackDrawer::on_stack_changed);
    connect(&stack_, &ClipboardStack::command_rejected, this, &StackDrawer::show_locked_message);

    stack_.set_show_completed(
        setting_bool(settings_, keys::STACK_SHOW_COMPLETED, defaults::STACK_SHOW_COMPLETED));
    set_hotkey(hotkey, hotkey_enabled);
    install_shortcuts();
    set_page(false);
    rebuild();
    // An explicit hide() keeps the drawer closed when its parent is shown later; without it the
    // drawer would appear together with the parent.
    hide();
}

StackDrawer::~StackDrawer() = default;

// Fills the background by hand because the drawer has no style sheet, then draws a one-pixel line
// down the left edge, where the drawer meets the panel beneath.
void StackDrawer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(BG));
    painter.fillRect(QRect(0, 0, 1, height()), QColor(BORDER));
}

// Creates the two tab buttons that set_page() restyles, so it has to run before the first
// set_page().
void StackDrawer::build_header(QVBoxLayout* layout) {
    auto* header = new QHBoxLayout();
    auto* title = new QLabel(i18n::get(u"stack.title"_s), this);
    title->setObjectName(u"stackTitle"_s);
    title->setStyleSheet(label_style(TEXT, 16, 700));
    header->addWidget(title, 1);
    auto* close = new QPushButton(this);
    close->setObjectName(u"stackClose"_s);
    close->setFixedSize(28, 28);
    close->setIcon(ui_icon(u"close"_s));
    close->setStyleSheet(styles::btn_icon(28));
    close->setCursor(Qt::PointingHandCursor);
    close->setToolTip(i18n::get(u"common.close"_s));
    close->setAccessibleName(i18n::get(u"common.close"_s));
    // Closing only hides the drawer. It stays connected to the Stack and goes on rebuilding, so it
    // is up to date when shown again.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    header->addWidget(close);
    layout->addLayout(header);

    auto* tabs = new QHBoxLayout();
    tabs->setSpacing(6);
    stack_tab_ = drawer_button(u"stack.tab_stack"_s, u"stackTabStack"_s, styles::btn_primary(), this);
    profiles_tab_ =
        drawer_button(u"stack.tab_profiles"_s, u"stackTabProfiles"_s, styles::btn_ghost(), this);
    // A click flips a checkable button by itself, so clicking the current tab would uncheck it.
    // Both click handlers end in set_page(), which sets the two checks again from the page shown.
    for (QPushButton* tab : {stack_tab_, profiles_tab_}) {
        tab->setCheckable(true);
        tab->setMinimumHeight(30);
        tabs->addWidget(tab, 1);
    }
    connect(stack_tab_, &QPushButton::clicked, this, &StackDrawer::show_stack_page);
    connect(profiles_tab_, &QPushButton::clicked, this, &StackDrawer::show_profiles_page);
    layout->addLayout(tabs);
}

// The button has no text, so the tip also serves as its accessible name. It starts as a child of
// the drawer and moves to the page once its row layout is added to the page's layout.
QPushButton* StackDrawer::tool_button(const QString& name, const QString& icon,
                                      const QString& tip_key) {
    auto* button = new QPushButton(this);
    button->setObjectName(name);
    button->setFixedSize(STACK_TOOL_BUTTON_SIZE, STACK_TOOL_BUTTON_SIZE);
    button->setIcon(ui_icon(icon, QString(TEXT_DIM)));
    button->setIconSize(QSize(18, 18));
    button->setStyleSheet(stack_tool_button_style());
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(i18n::get(tip_key));
    button->setAccessibleName(i18n::get(tip_key));
    return button;
}

// Creates the widgets that update_status(), apply_enabling() and rebuild() write to. The rows are
// left to rebuild(); the scroll area starts without a widget.
QWidget* StackDrawer::build_stack_page() {
    auto* page = new QWidget(this);
    page->setObjectName(u"stackPage"_s);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    status_ = new QLabel(page);
    status_->setObjectName(u"stackStatus"_s);
    status_->setStyleSheet(label_style(TEXT, 12, 600));
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    layout->addWidget(status_);

    auto* info = new QHBoxLayout();
    profile_line_ = new QLabel(page);
    profile_line_->setObjectName(u"stackProfileLine"_s);
    profile_line_->setStyleSheet(label_style(TEXT_DIM, 10, 400));
    // A profile name is free text; as plain text, a name such as "<b>x</b>" is shown literally
    // instead of being read as markup.
    profile_line_->setTextFormat(Qt::PlainText);
    // Ignoring the width hint lets a long profile name be cut off instead of demanding more room
    // than the fixed-width drawer has and squeezing the badge.
    profile_line_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    info->addWidget(profile_line_, 1);
    badge_ = new QLabel(page);
    badge_->setObjectName(u"stackHotkeyBadge"_s);
    badge_->setTextFormat(Qt::PlainText);
    info->addWidget(badge_, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addLayout(info);

    auto* tools = new QHBoxLayout();
    tools->setSpacing(6);
    lock_button_ = tool_button(u"stackLock"_s, u"unlock"_s, u"stack.lock"_s);
    lock_button_->setCheckable(true);
    completed_button_ = tool_button(u"stackCompletedVisibility"_s, u"eye"_s, u"stack.hide_completed"_s);
    completed_button_->setCheckable(true);
    undo_button_ = tool_button(u"stackUndo"_s, u"undo"_s, u"stack.undo"_s);
    save_button_ = tool_button(u"stackSaveProfile"_s, u"save"_s, u"stack.save_profile"_s);
    for (QPushButton* button : {lock_button_, completed_button_, undo_button_, save_button_})
        tools->addWidget(button);
    tools->addStretch();
    layout->addLayout(tools);
    connect(lock_button_, &QPushButton::clicked, this, &StackDrawer::toggle_lock);
    connect(completed_button_, &QPushButton::clicked, this, &StackDrawer::toggle_completed);
    connect(undo_button_, &QPushButton::clicked, this, [this] { stack_.undo_last_command(); });
    // profiles_ is still null while this page is being built. The lambda captures the drawer and
    // reads the pointer on the click, when the constructor has long set it.
    connect(save_button_, &QPushButton::clicked, this,
            [this] { profiles_->save_stack_as_profile(); });

    scroll_ = new QScrollArea(page);
    scroll_->setObjectName(u"stackList"_s);
    // The row container takes the viewport's width, which fits with the horizontal scroll bar
    // being switched off.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The rows paint themselves; only the scroll bar takes a style sheet.
    scroll_->verticalScrollBar()->setStyleSheet(styles::scrollbar_style());
    scroll_->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll_, 1);

    auto* primary = new QHBoxLayout();
    primary->setSpacing(6);
    previous_ = drawer_button(u"stack.previous"_s, u"stackPrevious"_s, styles::btn_ghost(), page);
    next_ = drawer_button(u"stack.next"_s, u"stackNext"_s, styles::btn_primary(), page);
    skip_ = drawer_button(u"stack.skip"_s, u"stackSkip"_s, styles::btn_ghost(), page);
    for (QPushButton* button : {previous_, next_, skip_})
        primary->addWidget(button, 1);
    layout->addLayout(primary);
    connect(previous_, &QPushButton::clicked, this, [this] { stack_.previous(); });
    connect(next_, &QPushButton::clicked, this, [this] { stack_.prepare_next(); });
    connect(skip_, &QPushButton::clicked, this, [this] { stack_.skip_current(); });

    auto* control = new QHBoxLayout();
    control->setSpacing(6);
    restart_ = drawer_button(u"stack.restart"_s, u"stackRestart"_s, styles::btn_ghost(), page);
    clear_ = drawer_button(u"common.clear"_s, u"stackClear"_s, styles::btn_danger(), page);
    control->addWidget(restart_, 1);
    control->addWidget(clear_, 1);
    layout->addLayout(control);
    connect(restart_, &QPushButton::clicked, this, [this] { stack_.restart(); });
    connect(clear_, &QPushButton::clicked, this, &StackDrawer::confirm_clear);
    return page;
}

// Binds the keys to the same Stack calls as the buttons; Delete has no button and acts on the row
// pressed last.
void StackDrawer::install_shortcuts() {
    const auto bind = [this](const QKeySequence& keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        // The keys work only while the focus is in the drawer or one of its children, so Ctrl+Z or
        // Delete elsewhere in the window keeps its own meaning.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { stack_.restart(); });
    bind(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { stack_.previous(); });
    bind(QKeySequence(Qt::ALT | Qt::Key_Right), [this] { stack_.skip_current(); });
    bind(QKeySequence(Qt::Key_Delete), [this] { remove_selected(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { stack_.undo_last_command(); });
}

// The one place that switches pages, so the page index, the checked tab and the tab styles stay in
// agreement. The profile cards are refreshed on opening because rebuild() skips them while the
// Stack page is shown.
void StackDrawer::set_page(bool profiles) {
    pages_->setCurrentIndex(profiles ? 1 : 0);
    stack_tab_->setChecked(!profiles);
    profiles_tab_->setChecked(profiles);
    stack_tab_->setStyleSheet(profiles ? styles::btn_ghost() : styles::btn_primary());
    profiles_tab_->setStyleSheet(profiles ? styles::btn_primary() : styles::btn_ghost());
    if (profiles)
        profiles_->refresh_profiles();
}

void StackDrawer::show_stack_page() {
    set_page(false);
}

void StackDrawer::show_profiles_page() {
    set_page(true);
}

bool StackDrawer::showing_profiles() const {
    return pages_->currentIndex() == 1;
}

void StackDrawer::set_hotkey(const QString& hotkey, bool enabled) {
    // A hotkey of nothing but white space counts as empty and gives the default; other text is
    // kept as passed, without trimming.
    hotkey_ = hotkey.trimmed().isEmpty() ? QString::fromLatin1(defaults::STACK_HOTKEY) : hotkey;
    hotkey_enabled_ = enabled;
    update_badge();
}

void StackDrawer::refresh() {
    rebuild();
}

void StackDrawer::refresh_profiles() {
    profiles_->refresh_profiles();
}

void StackDrawer::shutdown_tasks() {
    profiles_->shutdown_tasks();
}

std::optional<qint64> StackDrawer::create_profile_from_items(const QList<Record>& items,
                                                             const QString& suggested_name) {
    return profiles_->create_profile_from_items(items, suggested_name);
}

// With finished entries hidden the positions have gaps: if entry 0 of three is completed, the
// result is 1, 2. They come from the rows of the last rebuild, so a change still waiting for its
// rebuild is not reflected.
QList<qsizetype> StackDrawer::shown_positions() const {
    QList<qsizetype> positions;
    for (const StackRow* row : rows_)
        positions.append(row->index());
    return positions;
}

// ---- Following the Stack ----

void StackDrawer::on_stack_changed() {
    // The counts and the badge are cheap and follow every change; the rows wait.
    update_status();
    if (stack_.direct_paste_busy()) {
        // start() on a running timer begins the wait anew, so each change during a paste pushes
        // the check back by the full step.
        refresh_timer_.start(BUSY_RETRY_MS);
        return;
    }
    schedule_rebuild();
}

// Polls until the paste is over, as the timer is single-shot and must be started again each time.
// If a paste ends 200 ms after the last change, the checks at 90 and 180 ms wait again and the one
// at 270 ms rebuilds.
void StackDrawer::on_refresh_timer() {
    if (stack_.direct_paste_busy())
        refresh_timer_.start(BUSY_RETRY_MS);
    else
        rebuild();
}

void StackDrawer::schedule_rebuild() {
    if (!turn_timer_.isActive())
        turn_timer_.start();
}

// The row pointers are dropped first because the rows die with their container. takeWidget() hands
// over ownership and gives null on the first rebuild. deleteLater() postpones the deletion, so a
// row whose handler is still running is not destroyed under it.
void StackDrawer::clear_rows() {
    rows_.clear();
    if (QWidget* old = scroll_->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
}

// The stretches above and below centre the message vertically. The label's parent is the layout's
// widget, the new container, so the message goes away with it in the next clear_rows().
void StackDrawer::show_list_message(QVBoxLayout* layout, const QString& text) {
    auto* message = new QLabel(text, layout->parentWidget());
    message->setObjectName(u"stackListMessage"_s);
    message->setStyleSheet(label_style(TEXT_DIM, 12, 400));
    message->setTextFormat(Qt::PlainText);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    layout->addStretch(1);
    layout->addWidget(message);
    layout->addStretch(1);
}

void StackDrawer::rebuild() {
    // The row a drag started on must outlive the drag.
    if (drag_running_) {
        // start_drag() picks this flag up when the drag ends and schedules the rebuild that was
        // put off here.
        rebuild_after_drag_ = true;
        return;
    }
    // This rebuild covers whatever either timer was waiting for; left running, they would cause a
    // second one with nothing new to show.
    turn_timer_.stop();
    refresh_timer_.stop();
    ++rebuild_count_;
    // The new rows take the place of the old ones, so the list keeps its scroll position.
    const int scrolled = scroll_->verticalScrollBar()->value();
    clear_rows();

    const QList<Record> entries = stack_.entries();
    const bool show_all = stack_.show_completed();
    const bool locked = stack_.locked();
    // Needed here too, since the constructor and refresh() arrive without passing through
    // on_stack_changed().
    update_status();

    // The rows are built in a container the scroll area does not show yet, so adding each
    // one lays out nothing.
    auto* container = new QWidget();
    container->setObjectName(u"stackRows"_s);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(6);
    StackRow* active_row = nullptr;
    // The inset lies on both sides, so it is taken off twice in each direction: an inset of 3
    // would make the box 6 pixels narrower and 6 lower than IMAGE_PREVIEW.
    const QSize box = StackRow::IMAGE_PREVIEW -
                      QSize(2 * StackRow::PREVIEW_INSET, 2 * StackRow::PREVIEW_INSET);
    // `position` counts hidden entries as well, so each row carries its true place in the Stack.
    // Removing, selecting and dragging depend on that; numbering only the shown rows would hit the
    // wrong entry.
    for (qsizetype position = 0; position < entries.size(); ++position) {
        const Record& entry = entries.at(position);
        const QString state = stack_view::entry_state(entry);
        if (!show_all && (state == stack::STATE_COMPLETED || state == stack::STATE_SKIPPED))
            continue;
        // Stays empty for entries that are not images, for images without bytes, and when the
        // cache has no pixmap to give yet; on_preview_ready() fills in the last kind.
        std::optional<QPixmap> preview;
        const bool image = stack_view::entry_type(entry) == u"image"_s;
        const QByteArray bytes = image ? entry.value(record::CONTENT_BLOB).toByteArray() : QByteArray();
        if (!bytes.isEmpty())
            preview = previews_->request(stack_view::preview_cache_key(entry), bytes, box);
        auto* row = new StackRow(entry, position, locked, look_, preview, container);
        // The selection is kept as a Stack position and not as a row pointer, so it cannot dangle
        // when the rows are replaced.
        connect(row, &StackRow::pressed, this, [this](qsizetype at) { selected_ = at; });
        connect(row, &StackRow::remove_requested, this,
                [this](qsizetype at) { stack_.remove(at); });
        connect(row, &StackRow::drag_requested, this, &StackDrawer::start_drag);
        layout->addWidget(row);
        rows_.append(row);
        if (state == stack::STATE_ACTIVE)
            active_row = row;
    }
    if (entries.isEmpty())
        show_list_message(layout, i18n::get(u"stack.empty"_s) % u'\n' % i18n::get(u"stack.empty_hint"_s));
    else if (rows_.isEmpty())
        show_list_message(layout, i18n::get(u"stack.completed_hidden"_s));
    else
        layout->addStretch(1);
    // Lays the rows out now, so that the container has its real height when the scroll area takes
    // it. The scroll bar cuts setValue() to its range, and a range worked out too early would lose
    // the old position.
    layout->activate();
    scroll_->setWidget(container);
    // The scroll area fills its widget; the drawer's own background shows through instead.
    container->setAutoFillBackground(false);
    scroll_->verticalScrollBar()->setValue(scrolled);

    apply_enabling();
    // With finished entries hidden the list follows the active row; with all entries shown the
    // position restored above is left alone.
    if (!show_all && active_row) {
        // The scrolling waits one turn for the new geometry. Another rebuild may delete the row
        // before then, hence the guarded pointer.
        const QPointer<StackRow> target(active_row);
        QTimer::singleShot(0, this, [this, target] {
            if (target)
                scroll_->ensureWidgetVisible(target, 0, 12);
        });
    }
    // The cards are rebuilt only while they can be seen; otherwise it is enough to update the
    // page's actions, as set_page() refreshes the cards on opening.
    if (showing_profiles())
        profiles_->refresh_profiles();
    else
        profiles_->update_actions();
}

// Derives every button state from the Stack, never from the button itself. With three entries, one
// completed and one skipped, remaining is 1 and done is 2, so next, skip, previous and restart are
// all enabled; clear also needs the Stack unlocked.
void StackDrawer::apply_enabling() {
    const int remaining = stack_.remaining();
    const int done = stack_.completed_count() + stack_.skipped_count();
    const bool has_entries = remaining + done > 0;
    const bool locked = stack_.locked();
    next_->setEnabled(remaining > 0);
    skip_->setEnabled(remaining > 0);
    previous_->setEnabled(done > 0);
    restart_->setEnabled(has_entries && done > 0);
    clear_->setEnabled(has_entries && !locked);
    undo_button_->setEnabled(stack_.can_undo());
    save_button_->setEnabled(has_entries);
    lock_button_->setEnabled(has_entries);

    const QString dim(TEXT_DIM);
    const QString accent(ACCENT);
    // setChecked() does not emit clicked, the signal toggle_lock() and toggle_completed() are
    // connected to, so setting the state here does not trigger them.
    lock_button_->setChecked(locked);
    lock_button_->setIcon(ui_icon(locked ? u"lock"_s : u"unlock"_s, locked ? accent : dim));
    // The icon shows the present state while the tip names what a click will do: a locked Stack
    // has the closed lock and the tip for unlocking. The eye button below works the same way.
    const QString lock_tip = i18n::get(locked ? u"stack.unlock"_s : u"stack.lock"_s);
    lock_button_->setToolTip(lock_tip);
    lock_button_->setAccessibleName(lock_tip);
    // The button is checked when finished entries are hidden, the reverse of the Stack's
    // show_completed().
    const bool hidden = !stack_.show_completed();
    completed_button_->setChecked(hidden);
    completed_button_->setIcon(ui_icon(hidden ? u"eye_off"_s : u"eye"_s, hidden ? accent : dim));
    const QString eye_tip =
        i18n::get(hidden ? u"stack.show_completed"_s : u"stack.hide_completed"_s);
    completed_button_->setToolTip(eye_tip);
    completed_button_->setAccessibleName(eye_tip);
}

// The total is the sum of the three counts, so the numbers in the line add up: 2 remaining, 2
// completed and 1 skipped give 5.
void StackDrawer::update_status() {
    const int remaining = stack_.remaining();
    const int completed = stack_.completed_count();
    const int skipped = stack_.skipped_count();
    const int total = remaining + completed + skipped;
    // The total picks the plural form; the other counts are worded to fit any number.
    status_->setText(i18n::get(u"stack.status_detailed"_s,
                               {{u"count"_s, total},
                                {u"total"_s, total},
                                {u"completed"_s, completed},
                                {u"skipped"_s, skipped},
                                {u"remaining"_s, remaining}}));
    const QString profile = stack_.active_profile_name();
    profile_line_->setText(profile.isEmpty()
                               ? QString()
                               : i18n::get(u"stack.active_profile"_s, {{u"name"_s, profile}}));
    profile_line_->setVisible(!profile.isEmpty());
    update_badge();
}

// The badge tells what the paste-next hotkey does now: paste the next entry, nothing because
// every entry is done or the Stack is empty, or nothing because it is off.
void StackDrawer::update_badge() {
    // A hotkey that is off takes precedence over an empty or finished Stack in the text chosen
    // below.
    const bool active = hotkey_enabled_ && stack_.remaining() > 0;
    QString text;
    if (active)
        text = i18n::get(u"stack.shortcut"_s, {{u"hotkey"_s, ltr_run(stack_view::format_hotkey(hotkey_))}});
    else if (!hotkey_enabled_)
        text = i18n::get(u"stack.shortcut_disabled"_s);
    else
        text = i18n::get(stack_.completed() ? u"stack.shortcut_done"_s : u"stack.shortcut_empty"_s);
    badge_->setText(text);
    badge_->setToolTip(text);
    // Restyling is the costly part, and every hotkey paste passes here.
    if (!badge_styled_ || badge_->property("active").toBool() != active) {
        // The property remembers the state last styled. Before the first call it is unset and
        // reads as false, the same as inactive, so badge_styled_ is needed to make an inactive
        // badge get its first style.
        badge_->setProperty("active", active);
        badge_->setStyleSheet(badge_style(active));
        badge_styled_ = true;
    }
}

// Matches by key instead of remembering the row that asked, since that row may have been replaced
// by a rebuild in the meantime. The loop does not stop at the first match, because several rows
// can show the same image.
void StackDrawer::on_preview_ready(const QString& key) {
    const std::optional<QPixmap> pixmap = previews_->find(key);
    if (!pixmap)
        return;
    for (StackRow* row : std::as_const(rows_)) {
        if (row->preview_key() == key)
            row->set_preview(*pixmap);
    }
}

// ---- Actions ----

void StackDrawer::toggle_lock() {
    stack_.set_locked(!stack_.locked());
    // The click has already flipped the button's check, so it is set again at once from what the
    // Stack now reports, without waiting for a rebuild.
    apply_enabling();
}

void StackDrawer::toggle_completed() {
    const bool show = !stack_.show_completed();
    stack_.set_show_completed(show);
    // Saved under the key the constructor reads, so the choice is restored the next time a drawer
    // is built.
    settings_.set(keys::STACK_SHOW_COMPLETED, show);
    apply_enabling();
}

// Does nothing without a selection and keeps the selection when the Stack refuses. After a removal
// the position belongs to the next entry: with 1 removed, the old 2 becomes 1, and without the
// reset a second Delete would take it too.
void StackDrawer::remove_selected() {
    if (selected_ && stack_.remove(*selected_))
        selected_.reset();
}

// The lock is checked before asking, so the user does not confirm something that would then be
// refused.
void StackDrawer::confirm_clear() {
    if (stack_.locked()) {
        show_locked_message();
        return;
    }
    // The drawer can be destroyed while the confirmation is open. `alive` is tested after the
    // dialog returns and before stack_ is reached through the drawer.
    const QPointer<StackDrawer> alive(this);
    if (dialogs::confirm(this, i18n::get(u"stack.clear_title"_s), i18n::get(u"stack.clear_confirm"_s),
                         u"common.clear"_s, u"common.cancel"_s, true) &&
        alive)
        stack_.clear();
}

void StackDrawer::show_locked_message() {
    // Never inside the Stack operation that was refused: a modal loop there would run queued
    // hotkey pastes within it. One message at a time.
    if (locked_message_queued_)
        return;
    // Stays set until the message is closed, so three refusals in a row show one message; those
    // arriving while it is open are dropped.
    locked_message_queued_ = true;
    QTimer::singleShot(0, this, [this] {
        const QPointer<StackDrawer> alive(this);
        dialogs::message(this, i18n::get(u"stack.locked_title"_s),
                         i18n::get(u"stack.locked_message"_s));
        if (alive)
            locked_message_queued_ = false;
    });
}

}  // namespace quarlo
