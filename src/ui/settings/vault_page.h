#pragma once
// The Locked Notes page: how notes lock and clear the clipboard, and the Locked Notes window.

#include "ui/settings/settings_page.h"

#include <QPointer>

namespace quarlo {

class VaultWindow;

class VaultPage : public SettingsPage {
    Q_OBJECT

public:
    using SettingsPage::SettingsPage;

    QWidget* build() override;
    QVariantMap defaults() const override;

    /// The Locked Notes window while the page has it open, else null.
    VaultWindow* vault_window() const;

private:
    void open_vault();

    QPointer<VaultWindow> vault_window_;
};

}  // namespace quarlo
