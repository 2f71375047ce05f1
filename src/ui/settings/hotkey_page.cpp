/*
 * Shows the current hotkey and lets the user replace it by pressing a new combination. Starting a
 * capture puts an event filter on the whole application and grabs the keyboard; the filter passes
 * key presses to the capture handler until one yields a usable hotkey or the user cancels. A new
 * hotkey is first offered to a callback and is kept and stored if the callback accepts it. The
 * capturing flag, the filter and the grab have to be set and released together.
 */
#include "ui/settings/hotkey_page.h"

#include "platform/keyboard_layout.h"
#include "ui/kit/palette.h"
#include "ui/settings/captured_hotkey.h"
#include "ui/settings/settings_styles.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

void HotkeyPage::load() {
    // Kept trimmed and in lower case; the display turns it to upper case, so a stored " Alt+V " is
    // held as "alt+v" and shown as "ALT+V".
    hotkey_ = setting_text(settings_, keys::HOTKEY, QString::fromLatin1(defaults::HOTKEY)).trimmed().toLower();
}

QWidget* HotkeyPage::build() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, u"Hotkey"_s, 10);

    auto* row = new QHBoxLayout;
    hotkey_display_ = new QLabel;
    hotkey_display_->setObjectName(u"settingsHotkeyDisplay"_s);
    hotkey_display_->setAlignment(Qt::AlignCenter);
    hotkey_display_->setTextFormat(Qt::PlainText);
    row->addWidget(hotkey_display_, 1);
    hotkey_button_ = new QPushButton;
    hotkey_button_->setObjectName(u"settingsHotkeyChange"_s);
    hotkey_button_->setFixedHeight(32);
    hotkey_button_->setCursor(Qt::PointingHandCursor);
    hotkey_button_->setStyleSheet(settings_ui::btn_style(QString(ACCENT)));
    // One button serves as both Change and Cancel; the capturing flag decides which, so its text
    // has to be changed whenever the flag changes.
    connect(hotkey_button_, &QPushButton::clicked, this, [this] {
        if (capturing_)
            cancel_capture();
        else
            start_capture();
    });
    row->addWidget(hotkey_button_);
    layout->addLayout(row);

    layout->addWidget(settings_ui::text_label(
        i18n::literal(u"Click 'Change', then press your desired key combination."_s), QString(TEXT_DIM), 11));
    layout->addWidget(settings_ui::separator_line());
    layout->addWidget(settings_ui::text_label(i18n::literal(u"The default hotkey is  Alt+V."_s), QString(TEXT), 12));
    auto* reset = new QPushButton(i18n::literal(u"Reset to Default  (Alt+V)"_s));
    reset->setObjectName(u"settingsHotkeyReset"_s);
    reset->setFixedHeight(32);
    reset->setCursor(Qt::PointingHandCursor);
    reset->setStyleSheet(settings_ui::btn_style(QString(ACCENT)));
    connect(reset, &QPushButton::clicked, this, &HotkeyPage::reset_hotkey);
    auto* reset_row = new QHBoxLayout;
    reset_row->addWidget(reset);
    reset_row->addStretch(1);
    layout->addLayout(reset_row);
    hotkey_status_ = settings_ui::text_label(QString(), QString(RED), 11);
    hotkey_status_->setObjectName(u"settingsHotkeyStatus"_s);
    layout->addWidget(hotkey_status_);

    // The flag belongs to the page and not to its widgets, so building again during a capture must
    // show the capture state on the new label and button.
    if (capturing_) {
        hotkey_display_->setText(i18n::literal(u"Press keys…"_s));
        hotkey_display_->setStyleSheet(settings_ui::hotkey_lbl_style(true));
        hotkey_button_->setText(i18n::literal(u"Cancel"_s));
    } else {
        show_idle_hotkey();
    }
    return card;
}

// The filter sits on the application and therefore sees events for every object, so it takes keys
// just for widgets in this page's window. Accepting ShortcutOverride makes Qt deliver the key as
// an ordinary KeyPress instead of triggering a shortcut, and that KeyPress is what the handler
// receives.
bool HotkeyPage::eventFilter(QObject* watched, QEvent* event) {
    if (capturing_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == window()) {
            // Neither shortcuts, the focus chain nor the default button see the keys.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                handle_capture_key(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    return SettingsPage::eventFilter(watched, event);
}

// Uses hotkey_ as it stands, so after a cancelled or refused capture the previous hotkey
// reappears.
void HotkeyPage::show_idle_hotkey() {
    if (hotkey_display_) {
        hotkey_display_->setText(hotkey_.toUpper());
        hotkey_display_->setStyleSheet(settings_ui::hotkey_lbl_style(false));
    }
    if (hotkey_button_)
        hotkey_button_->setText(i18n::literal(u"Change"_s));
}

void HotkeyPage::start_capture() {
    capturing_ = true;
    if (hotkey_display_) {
        hotkey_display_->setText(i18n::literal(u"Press keys…"_s));
        hotkey_display_->setStyleSheet(settings_ui::hotkey_lbl_style(true));
    }
    if (hotkey_button_)
        hotkey_button_->setText(i18n::literal(u"Cancel"_s));
    qApp->installEventFilter(this);
    // Focus moves from the button to the window itself.
    window()->setFocus(Qt::OtherFocusReason);
    // Space, Tab, Enter and the program's own hotkeys must reach the capture, not the focused
    // button, the focus chain, the default button or the system-wide grabs.
    if (window()->isVisible())
        window()->grabKeyboard();
}

// Undoes start_capture(): flag, filter, grab, then texts. It leaves hotkey_ and the settings
// alone, which is why cancelling needs nothing more.
void HotkeyPage::end_capture() {
    capturing_ = false;
    qApp->removeEventFilter(this);
    window()->releaseKeyboard();
    show_idle_hotkey();
}

void HotkeyPage::cancel_capture() {
    end_capture();
}

void HotkeyPage::handle_capture_key(QKeyEvent* event) {
    // Returning here, or below when no text results, leaves the capture running, so the user can
    // keep pressing keys until a combination is usable.
    if (is_capture_ignored_key(event->key()))
        return;
    // Passes both the key Qt reports, which depends on the modifiers held, and a key looked up
    // from the native scan code.
    const std::optional<QString> text =
        captured_hotkey_text(event->key(), event->modifiers(), unshifted_key(event->nativeScanCode()));
    if (!text)
        return;
    // The grab ends before the hotkey is registered: a grabbed keyboard refuses every grab.
    capturing_ = false;
    qApp->removeEventFilter(this);
    window()->releaseKeyboard();
    // An empty callback counts as acceptance. On refusal neither hotkey_ nor the settings have
    // changed yet, so the old hotkey stays in both.
    if (callbacks_.on_hotkey_changed && !callbacks_.on_hotkey_changed(*text)) {
        show_hotkey_registration_failure();
        return;
    }
    hotkey_ = *text;
    show_idle_hotkey();
    settings_.update({{keys::HOTKEY, hotkey_}});
    // Removes the message left by an earlier refused attempt.
    if (hotkey_status_)
        hotkey_status_->clear();
}

void HotkeyPage::show_hotkey_registration_failure() {
    // A failure after a captured key arrives with the capture already ended, but one from the
    // reset button can arrive during a capture, which then has to be closed.
    if (capturing_)
        end_capture();
    show_idle_hotkey();
    if (hotkey_status_)
        hotkey_status_->setText(i18n::get(u"settings.hotkey.registration_failed"_s));
}

void HotkeyPage::reset_hotkey() {
    const QString fallback = QString::fromLatin1(defaults::HOTKEY);
    // The default goes through the same callback as a captured hotkey and is stored just when
    // accepted; otherwise the current hotkey remains.
    if (callbacks_.on_hotkey_changed && !callbacks_.on_hotkey_changed(fallback)) {
        show_hotkey_registration_failure();
        return;
    }
    if (capturing_)
        end_capture();
    hotkey_ = fallback;
    show_idle_hotkey();
    settings_.update({{keys::HOTKEY, hotkey_}});
    if (hotkey_status_)
        hotkey_status_->clear();
}

}  // namespace quarlo
