#pragma once
// The Clipboard Stack page: the paste-next hotkey and the three command hotkeys, applied all
// together or not at all.

#include "ui/settings/settings_page.h"

namespace quarlo {

class HotkeyPage;

class StackPage : public SettingsPage {
    Q_OBJECT

public:
    /// `panel_hotkey` holds the open-panel hotkey, which no stack hotkey may take.
    StackPage(SettingsPageContext& context, const HotkeyPage& panel_hotkey)
        : SettingsPage(context), panel_hotkey_(panel_hotkey) {}

    QWidget* build() override;
    QVariantMap defaults() const override;
    /// Registers the default hotkeys first; a refused one keeps its stored values.
    void reset() override;

private:
    const HotkeyPage& panel_hotkey_;
};

}  // namespace quarlo
