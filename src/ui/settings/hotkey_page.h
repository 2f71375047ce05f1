#pragma once
// The Hotkey page: the open-panel hotkey, captured from the keyboard and stored only once it
// is registered. While a capture runs, every key the settings window gets goes to it.

#include "ui/settings/settings_page.h"

#include <QPointer>
#include <QString>

class QKeyEvent;
class QLabel;
class QPushButton;

namespace quarlo {

class HotkeyPage : public SettingsPage {
    Q_OBJECT

public:
    using SettingsPage::SettingsPage;

    void load() override;
    QWidget* build() override;

    /// The open-panel hotkey as stored ("alt+v").
    const QString& hotkey() const { return hotkey_; }
    bool capturing() const { return capturing_; }
    /// A key the window got while capturing.
    void handle_capture_key(QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start_capture();
    void cancel_capture();
    void end_capture();
    void show_hotkey_registration_failure();
    void reset_hotkey();
    void show_idle_hotkey();

    QString hotkey_;
    bool capturing_ = false;
    QPointer<QLabel> hotkey_display_;
    QPointer<QPushButton> hotkey_button_;
    QPointer<QLabel> hotkey_status_;
};

}  // namespace quarlo
