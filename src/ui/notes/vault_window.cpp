/*
 * Runs a dialog that shows one view at a time, each built afresh and swapped in by
 * replace_content. Work that derives a key is handed to the vault manager with a callback, and the
 * callback looks at closing_ before it touches the view. User input restarts the auto-lock timer
 * while the notes are unlocked. The lock button, that timer and done() lock through lock_here,
 * whose flag lets on_vault_locked tell the window's own locks from foreign ones, which close the
 * window. Prompts let events run while they are open, so the code after them first checks that the
 * window still exists.
 */
#include "ui/notes/vault_window.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <climits>

#include "core/notes/vault_manager.h"
#include "platform/window_chrome.h"
#include "ui/kit/dialogs.h"
#include "ui/notes/damaged_notes_dialog.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/kit/styles.h"
#include "ui/kit/window_geometry.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

Q_LOGGING_CATEGORY(lcVaultWindow, "vault_window")

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// The base rules come first, because of two equally specific rules in a Qt style sheet the later
// one wins. The object names used here must match those the views set on their labels, otherwise
// the labels lose their size and colour.
QString vault_window_style() {
    const QString family = styles::family_rule();
    return styles::window_base_style() % u"QLineEdit { background: "_s %
           BG_CARD % u"; color: "_s % TEXT % u"; border: 1px solid "_s % BORDER %
           u"; border-radius: 6px; padding: 4px 8px; font-size: 12px; "_s % family %
           u" selection-background-color: "_s % ACCENT %
           u"; }\n"
           u"QLineEdit:focus { border-color: "_s %
           ACCENT %
           u"; }\n"
           u"QLabel#quarloVaultTitle { font-size: 14px; font-weight: 700; color: "_s %
           TEXT %
           u"; }\n"
           u"QLabel#quarloVaultDescription { font-size: 11px; color: "_s %
           TEXT_DIM %
           u"; }\n"
           u"QLabel#quarloVaultError, QLabel#quarloVaultAddError { font-size: 11px; color: "_s %
           RED %
           u"; }\n"
           u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: "
           u"none; }\n"
           u"QScrollBar:vertical { background: "_s %
           BG_CARD %
           u"; width: 5px; margin: 0; border: none; }\n"
           u"QScrollBar::handle:vertical { background: "_s %
           ACCENT_DIM %
           u"; min-height: 20px; border-radius: 2px; }\n"
           u"QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }\n"
           u"QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; "
           u"}\n"_s;
}

// The largest size a view may take: the primary screen's available area less a margin.
QSize vault_largest_view() {
    // Without a screen a fixed size stands in. An available area of 1920 by 1040 gives 1888 by
    // 992, while one of 480 by 400 is held at the floor of 480 by 400 instead of shrinking to 448
    // by 352.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {680, 720};
    const QRect area = screen->availableGeometry();
    return {std::max(480, area.width() - 32), std::max(400, area.height() - 48)};
}

// 300 when absent, 0 when empty; a negative value means no countdown.
int vault_auto_lock_seconds(const ConfigManager& settings) {
    const QVariant value = settings.get(keys::VAULT_AUTO_LOCK_SECONDS);
    if (!value.isValid() || value.isNull())
        return defaults::VAULT_AUTO_LOCK_SECONDS;
    // Text made of blanks alone counts as empty too, so it turns the countdown off and does not
    // fall back to the default.
    if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
        return 0;
    // The upper limit of 2147483 seconds keeps the later multiplication by 1000 within an int:
    // 2147483000 is just below 2147483647.
    return variant_to_int(value, defaults::VAULT_AUTO_LOCK_SECONDS, -1, INT_MAX / 1000);
}

}  // namespace

VaultWindow::VaultWindow(VaultManager& vault, NoteClipboard& clipboard, ConfigManager& settings,
                         QWidget* parent)
    : QDialog(parent),
      vault_(vault),
      clipboard_(clipboard),
      settings_(settings),
      largest_view_(vault_largest_view()) {
    // Qt deletes the window after it closes, so it has to be created with new, and code that waits
    // on a prompt needs a QPointer to learn whether the window is still there.
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("geometryKey", u"VaultWindow"_s);
    setObjectName(u"quarloVaultWindow"_s);
    setWindowTitle(i18n::get(u"vault.window_title"_s));
    if (const QString icon = paths::icon_window(); QFile::exists(icon))
        setWindowIcon(QIcon(icon));
    setStyleSheet(vault_window_style());

    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(20, 18, 20, 18);
    outer_->setSpacing(10);

    auto_lock_timer_.setSingleShot(true);
    auto_lock_timer_.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5% early
    connect(&auto_lock_timer_, &QTimer::timeout, this, &VaultWindow::auto_lock);
    lockout_timer_.setInterval(1000);
    connect(&lockout_timer_, &QTimer::timeout, this, &VaultWindow::refresh_lockout_message);
    connect(&vault_, &VaultManager::locked, this, &VaultWindow::on_vault_locked);
    // The window also filters its own events, so a click on the margin beside the view counts as
    // activity too.
    installEventFilter(this);

    // A PIN whose pair only the store still holds is put back first, so the window asks
    // for it instead of offering to set a new one.
    vault_.sync_vault_metadata();
    // The PIN is asked about first, since without one there is nothing to unlock. A vault that is
    // already open skips the PIN question and goes straight to the notes.
    if (!vault_.has_pin())
        show_setup_view();
    else if (vault_.is_unlocked())
        show_items_view();
    else
        show_unlock_view();
}

// Covers a window destroyed without passing through done(), for example together with its parent.
// The disconnect must come before the lock: on_vault_locked would otherwise take it for a foreign
// lock and try to close a window that is already being destroyed.
VaultWindow::~VaultWindow() {
    disconnect(&vault_, nullptr, this, nullptr);
    if (!closing_ && vault_.is_unlocked())
        vault_.lock();
}

// closing_ is set before the lock, so on_vault_locked drops the notes and returns without building
// an unlock view. When the flag is already set, as after close_after_foreign_lock, the clean-up is
// skipped and the base call alone runs.
void VaultWindow::done(int result) {
    if (!closing_) {
        closing_ = true;
        auto_lock_timer_.stop();
        lockout_timer_.stop();
        // An unlock still being worked out must not leave the notes open behind a closed
        // window.
        if (vault_.is_unlocked() || working_ || unlocks_pending_ > 0)
            lock_here();
        // Dropped here as well, for a close that needed no lock and so brought no signal.
        notes_.clear();
        if (content_)
            content_->hide();
    }
    QDialog::done(result);
}

QPushButton* VaultWindow::make_button(const QString& label, QLatin1StringView background,
                                      QLatin1StringView text, QLatin1StringView border) {
    QPushButton* button = qt_i18n::make_button(label);
    button->setFixedHeight(28);
    button->setCursor(Qt::PointingHandCursor);
    // Enter in a line edit also reaches the dialog, which presses its default button. With
    // auto-default left on, Enter in the search field could press a button such as Lock.
    button->setAutoDefault(false);
    // An empty border colour, the default argument, becomes the rule "border: none".
    const QString border_rule = border.isEmpty() ? u"none"_s : QString(u"1px solid "_s % border);
    button->setStyleSheet(
        u"QPushButton { background: "_s % background % u"; color: "_s % text % u"; border: "_s %
        border_rule % u"; border-radius: 6px; "_s % styles::family_rule() % u" font-size: 11px; "_s %
        styles::weight_rule(600) % u" padding: 0px 12px; }\n"
        u"QPushButton:hover { background: "_s %
        ACCENT % u"; color: white; }\n"_s);
    return button;
}

QLabel* VaultWindow::make_title(const QString& text) {
    auto* title = new QLabel(text);
    title->setObjectName(u"quarloVaultTitle"_s);
    title->setTextFormat(Qt::PlainText);
    return title;
}

// The name set here is a default that a view may replace. The notes view does so for its add row,
// and the style sheet covers both names.
QLabel* VaultWindow::make_error_label() {
    auto* label = new QLabel();
    label->setObjectName(u"quarloVaultError"_s);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLineEdit* VaultWindow::make_field(const QString& placeholder, bool masked) {
    auto* field = new QLineEdit();
    qt_i18n::set_placeholder_text(field, placeholder);
    if (masked)
        field->setEchoMode(QLineEdit::Password);
    return field;
}

// The labels come from QPointer members that turn null with their view, so a message that arrives
// too late is dropped. An empty text clears the line.
void VaultWindow::show_error(QLabel* label, const QString& text) {
    if (label)
        label->setText(text);
}

// The minimum is set at each change of view, the size itself only until the window's geometry
// counts as initialised, so a size already in place is kept unless the new minimum forces it
// larger. On a large screen the notes view starts at 680 by 720 with a minimum of 620 by 620. On
// an area of 640 by 480, the safe size is 608 by 432 and caps both.
void VaultWindow::resize_for_view(bool expanded) {
    const QRect area = available_geometry_for(this);
    const int safe_width = std::max(320, area.width() - 32);
    const int safe_height = std::max(280, area.height() - 48);
    setMinimumSize(std::min({620, largest_view_.width(), safe_width}),
                   std::min({expanded ? 620 : 300, largest_view_.height(), safe_height}));
    if (!window_geometry_initialized(this))
        resize(std::min({680, largest_view_.width(), safe_width}),
               std::min({expanded ? 720 : 320, largest_view_.height(), safe_height}));
}

// The request waits for the show event because windowHandle() is null until the native window
// exists, which is not yet so in the constructor.
void VaultWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Where the system offers it, the window stays out of screenshots; X11 does not.
    if (!window_chrome().exclude_from_capture(windowHandle()))
        qCDebug(lcVaultWindow, "Screen capture exclusion is not available here.");
}

// Takes a view that its builder has already filled, with the control members pointing at the new
// widgets. The old view is deleted later and not at once, because the swap may run inside a signal
// of one of its own buttons, such as Lock.
void VaultWindow::replace_content(QWidget* view, View kind) {
    // A builder that wants the lockout countdown must therefore start it after this call.
    lockout_timer_.stop();
    if (content_) {
        outer_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    // The cards are children of the old view and go with it, so dropping the pointers is enough.
    cards_.clear();
    content_ = view;
    view_ = kind;
    outer_->addWidget(view);
    view->show();  // a widget added to a shown window would only appear on the next turn
    // Comes after the view is complete, since the filter reaches just the widgets that exist at
    // this moment.
    watch_activity(view);
}

// findChildren searches the whole subtree, so one call covers nested widgets too. Widgets added
// later need a call of their own, as the cards get in reload_items. A repeated call does no harm,
// because Qt moves a filter that is already installed instead of adding it twice.
void VaultWindow::watch_activity(QWidget* root) {
    root->installEventFilter(this);
    for (QWidget* child : root->findChildren<QWidget*>())
        child->installEventFilter(this);
}

// Watches without swallowing: the event goes on to the base class in each case. Pointer movement
// does not count as activity. A press that travels up through several watched parents restarts the
// timer several times, which has the same effect as once.
bool VaultWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
            if (vault_.is_unlocked() && !closing_)
                reset_auto_lock_timer();
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

void VaultWindow::show_setup_view() {
    auto* view = new QWidget();
    view->setObjectName(u"quarloVaultSetupView"_s);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(make_title(i18n::get(u"vault.set_pin_title"_s)));
    auto* description = new QLabel(i18n::get(u"vault.set_pin_desc"_s));
    description->setObjectName(u"quarloVaultDescription"_s);
    description->setTextFormat(Qt::PlainText);
    description->setWordWrap(true);
    layout->addWidget(description);

    pin_field_ = make_field(u"PIN / passphrase"_s, true);
    pin_field_->setObjectName(u"quarloVaultPin"_s);
    pin_confirm_ = make_field(u"Confirm PIN"_s, true);
    pin_confirm_->setObjectName(u"quarloVaultPinConfirm"_s);
    layout->addWidget(pin_field_);
    layout->addWidget(pin_confirm_);
    error_label_ = make_error_label();
    layout->addWidget(error_label_);
    QPushButton* action = make_button(i18n::get(u"vault.set_pin_action"_s), ACCENT);
    action->setObjectName(u"quarloVaultSetPin"_s);
    auto* row = new QHBoxLayout();
    row->addWidget(action);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();

    connect(action, &QPushButton::clicked, this, &VaultWindow::do_setup);
    connect(pin_confirm_, &QLineEdit::returnPressed, this, &VaultWindow::do_setup);
    // Enter in the first field moves on to the second, and Enter there submits.
    connect(pin_field_, &QLineEdit::returnPressed, pin_confirm_, qOverload<>(&QWidget::setFocus));
    replace_content(view, View::Setup);
    resize_for_view(false);
    // Focus comes last, once the field is part of the window.
    pin_field_->setFocus();
}

// Checks the input here and leaves the key work to the manager. The PIN is compared and passed on
// as typed, without trimming, so blanks at its ends count.
void VaultWindow::do_setup() {
    if (!pin_field_ || !pin_confirm_)
        return;
    const QString pin = pin_field_->text();
    if (pin.isEmpty()) {
        show_error(error_label_, i18n::get(u"vault.errors.pin_empty"_s));
        return;
    }
    if (pin != pin_confirm_->text()) {
        show_error(error_label_, i18n::get(u"vault.errors.pin_mismatch"_s));
        return;
    }
    // The view is disabled until the callback runs, so a second click cannot start another set-up
    // meanwhile.
    set_working(true);
    vault_.setup_pin_later(pin, this, [this](const QString& error) {
        set_working(false);
        if (closing_)
            return;
        if (!error.isEmpty()) {
            show_error(error_label_, error);
            return;
        }
        // The state is asked for again and not assumed: if the notes are locked by the time the
        // answer comes, the user is led to the unlock view.
        if (vault_.is_unlocked())
            show_items_view();
        else
            show_unlock_view();
    });
}

void VaultWindow::show_unlock_view() {
    auto* view = new QWidget();
    view->setObjectName(u"quarloVaultUnlockView"_s);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(make_title(i18n::get(u"vault.enter_pin"_s)));
    unlock_field_ = make_field(u"PIN / passphrase"_s, true);
    unlock_field_->setObjectName(u"quarloVaultUnlockField"_s);
    layout->addWidget(unlock_field_);
    error_label_ = make_error_label();
    layout->addWidget(error_label_);
    QPushButton* action = make_button(i18n::get(u"vault.unlock_action"_s), ACCENT);
    action->setObjectName(u"quarloVaultUnlock"_s);
    auto* row = new QHBoxLayout();
    row->addWidget(action);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();

    connect(action, &QPushButton::clicked, this, &VaultWindow::do_unlock);
    connect(unlock_field_, &QLineEdit::returnPressed, this, &VaultWindow::do_unlock);
    replace_content(view, View::Unlock);
    resize_for_view(false);
    unlock_field_->setFocus();
    // A lockout that runs on from an earlier opening shows at once.
    if (vault_.lockout_remaining() > 0) {
        refresh_lockout_message();
        // Started at this point because replace_content above has stopped the timer.
        lockout_timer_.start();
    }
}

// Tries may overlap here, unlike in do_setup: the view stays enabled, and unlocks_pending_ counts
// the answers still due.
void VaultWindow::do_unlock() {
    if (!unlock_field_)
        return;
    // During a lockout the try is not passed to the manager. The typed PIN is discarded and the
    // remaining seconds are shown.
    if (const int seconds = vault_.lockout_remaining(); seconds > 0) {
        show_error(error_label_,
                   i18n::get(u"vault.errors.try_again_in"_s, {{u"seconds"_s, seconds}}));
        unlock_field_->clear();
        lockout_timer_.start();
        return;
    }
    // The field is emptied and stays open while the key is worked out: what is typed
    // meanwhile is the next try, and the engine answers the tries in the order they came.
    const QString pin = unlock_field_->text();
    unlock_field_->clear();
    // The busy pointer spans the whole run of tries: two quick ones take the count from 0 to 2,
    // and it ends when the second answer brings it back to 0.
    if (unlocks_pending_++ == 0)
        setCursor(Qt::BusyCursor);
    vault_.unlock_later(pin, this, [this](bool unlocked, const QString& error) {
        if (--unlocks_pending_ == 0)
            unsetCursor();
        // Once a successful try has replaced the view and Qt has deleted the old field, the
        // answers to later tries find no field and are dropped.
        if (!closing_ && unlock_field_)
            after_unlock(unlocked, error);
    });
}

// The order of the checks matters. An error text says that the try could not be judged, so it is
// shown without a count of remaining attempts. What is left after the success case is a wrong PIN.
void VaultWindow::after_unlock(bool unlocked, const QString& error) {
    if (!error.isEmpty()) {
        show_error(error_label_, error);
        return;
    }
    if (unlocked) {
        show_items_view();
        return;
    }
    unlock_field_->setFocus();
    // The wrong try just answered may have started a lockout, so this is asked again before a
    // count is shown. With a lockout, the timer then keeps the seconds current.
    if (const int seconds = vault_.lockout_remaining(); seconds > 0) {
        show_error(error_label_,
                   i18n::get(u"vault.errors.locked_for"_s, {{u"seconds"_s, seconds}}));
        lockout_timer_.start();
    } else {
        show_error(error_label_, i18n::get(u"vault.errors.incorrect_pin"_s,
                                           {{u"count"_s, vault_.unlock_attempts_remaining()}}));
    }
}

void VaultWindow::refresh_lockout_message() {
    // The label now belongs to another view, so the countdown must not write to it.
    if (view_ != View::Unlock) {
        lockout_timer_.stop();
        return;
    }
    if (const int seconds = vault_.lockout_remaining(); seconds > 0) {
        show_error(error_label_,
                   i18n::get(u"vault.errors.try_again_in"_s, {{u"seconds"_s, seconds}}));
        return;
    }
    // The lockout is over: the message goes and the ticking ends, leaving the field ready for a
    // new try.
    show_error(error_label_, QString());
    lockout_timer_.stop();
}

// A `locked` signal sent during the call runs on_vault_locked at once, while the flag is still up.
// Over a queued connection it would arrive after the flag is down and close the window as a
// foreign lock does.
void VaultWindow::lock_here() {
    locking_here_ = true;
    vault_.lock();
    locking_here_ = false;
}

void VaultWindow::do_lock() {
    lock_here();
    auto_lock_timer_.stop();
    // If the lock was signalled from the notes view, on_vault_locked has already put up the unlock
    // view, and this check keeps it from being built twice.
    if (view_ != View::Unlock)
        show_unlock_view();
}

// The setting is read at each restart, so a changed value takes effect with the next input.
void VaultWindow::reset_auto_lock_timer() {
    const int seconds = vault_auto_lock_seconds(settings_);
    // 0 ("immediately") and -1 ("until close") both lock when the window closes.
    if (seconds <= 0 || !vault_.is_unlocked()) {
        auto_lock_timer_.stop();
        return;
    }
    // Starting a running timer begins its span anew: a setting of 300 locks 300000 ms after the
    // last input.
    auto_lock_timer_.start(seconds * 1000);
}

void VaultWindow::auto_lock() {
    if (vault_.is_unlocked())
        do_lock();
}

// The notes are dropped before any branch, so they go whether the window stays, closes or is
// closing already. Only then does locking_here_ decide between closing the window and going back
// to the PIN.
void VaultWindow::on_vault_locked() {
    auto_lock_timer_.stop();
    notes_.clear();
    if (closing_)
        return;
    if (!locking_here_) {
        close_after_foreign_lock();
        return;
    }
    if (view_ == View::Notes)
        show_unlock_view();
}

// done() skips its clean-up once closing_ is set, so the timer and the view are dealt with here.
// The auto-lock timer was already stopped by on_vault_locked.
void VaultWindow::close_after_foreign_lock() {
    // Set before the dialogs are rejected: code waiting behind a prompt resumes when the prompt
    // ends and must see that it has to stop.
    closing_ = true;
    lockout_timer_.stop();
    if (content_)
        content_->hide();
    // A question still open over the window goes with it.
    for (QDialog* dialog : findChildren<QDialog*>()) {
        if (dialog->isVisible())
            dialog->reject();
    }
    close();
}

void VaultWindow::do_change_pin() {
    const QString title = i18n::get(u"vault.change_pin_action"_s);
    // The prompts are the user at work: no auto-lock underneath them.
    auto_lock_timer_.stop();
    // The window can be closed and deleted while a prompt is open. The checks below test this
    // pointer before closing_, because reading a member of a deleted window would be invalid.
    const QPointer<VaultWindow> alive(this);
    const auto [current, current_given] =
        dialogs::prompt_text(this, title, i18n::get(u"vault.current_pin"_s), {}, {}, true);
    if (!alive || closing_)
        return;
    if (!current_given || current.isEmpty()) {
        // A cancelled prompt changes nothing, but the countdown stopped above has to run again.
        reset_auto_lock_timer();
        return;
    }
    set_working(true);
    // An unlock try serves as the check of the current PIN, so a typing slip shows before a new
    // PIN is asked for. The callback keeps its own copy of the PIN, as change_pin_after_check
    // passes it on to the change itself.
    vault_.unlock_later(current, this, [this, current](bool unlocked, const QString& error) {
        set_working(false);
        if (!closing_)
            change_pin_after_check(current, unlocked, error);
    });
}

// Gathers what the change needs, one question after another, and starts it only when the answers
// are complete. Leaving at an earlier question therefore changes neither the PIN nor the notes.
void VaultWindow::change_pin_after_check(const QString& current, bool unlocked,
                                         const QString& error) {
    const QString title = i18n::get(u"vault.change_pin_action"_s);
    const QPointer<VaultWindow> alive(this);
    const auto ended = [&] { return !alive || closing_; };
    if (!error.isEmpty()) {
        dialogs::message(this, title, error);
        return;
    }
    if (!unlocked) {
        dialogs::message(this, title, i18n::get(u"vault.errors.current_pin_incorrect"_s));
        // The message box lets events run too, so the window may be gone by now.
        if (!ended())
            reset_auto_lock_timer();
        return;
    }
    // Notes that do not open cannot move to the new PIN: the user says what becomes of them.
    const auto damaged = std::count_if(notes_.cbegin(), notes_.cend(),
                                       [](const LockedNote& note) { return note.damaged; });
    // Stands when no note is damaged, in which case the question is not asked.
    VaultManager::DamagedNotes choice = VaultManager::DamagedNotes::Keep;
    if (damaged > 0) {
        DamagedNotesDialog question(int(damaged), this);
        question.exec();
        if (ended())
            return;
        // No answer means cancel, which ends the whole change and is not taken as Keep.
        if (!question.choice()) {
            reset_auto_lock_timer();
            return;
        }
        choice = *question.choice();
    }
    const auto [next, next_given] =
        dialogs::prompt_text(this, title, i18n::get(u"vault.new_pin"_s), {}, {}, true);
    if (ended())
        return;
    // An empty new PIN is treated like a cancelled prompt, without a message.
    if (!next_given || next.isEmpty()) {
        reset_auto_lock_timer();
        return;
    }
    const auto [again, again_given] =
        dialogs::prompt_text(this, title, i18n::get(u"vault.confirm_new_pin"_s), {}, {}, true);
    if (ended())
        return;
    if (!again_given || again != next) {
        dialogs::message(this, title, i18n::get(u"vault.errors.pin_mismatch"_s));
        if (!ended())
            reset_auto_lock_timer();
        return;
    }
    set_working(true);
    vault_.change_pin_later(current, next, choice, this,
                            [this, title](bool changed, const QString& failure) {
        set_working(false);
        if (closing_)
            return;
        // A failure text takes precedence. With no text and no change, the manager has refused the
        // current PIN after all, although the earlier check accepted it.
        const QString outcome = !failure.isEmpty() ? failure
                                : changed           ? i18n::get(u"vault.pin_changed"_s)
                                                    : i18n::get(u"vault.errors.current_pin_incorrect"_s);
        // A fresh guard, because this callback runs after the function and its `alive` have ended.
        const QPointer<VaultWindow> still(this);
        dialogs::message(this, title, outcome);
        if (!still || closing_)
            return;
        // Deleted damaged notes leave the list, and the notes open under the new key.
        reload_items();
        reset_auto_lock_timer();
    });
}

// Calls come in pairs, true before the work and false as the first step of its callback. done()
// reads working_ to decide whether it must lock even though the notes are not open yet.
void VaultWindow::set_working(bool working) {
    working_ = working;
    if (working) {
        // Noted before the view is disabled, since disabling a widget takes the focus away from
        // it.
        focus_before_work_ = focusWidget();
        setCursor(Qt::WaitCursor);
    } else {
        unsetCursor();
    }
    // Nothing of the view takes input while the engine works it out.
    if (content_)
        content_->setEnabled(!working);
    // Runs after the view is enabled again, because a disabled widget does not accept focus. The
    // pointer is null if the widget was deleted meanwhile.
    if (!working && focus_before_work_ && focus_before_work_->isEnabled())
        focus_before_work_->setFocus();
}

}  // namespace quarlo
