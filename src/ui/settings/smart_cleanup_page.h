#pragma once
// The Smart cleanup page: the quality filters capture applies and one-off clean-up rules,
// which run on the task runner.

#include "ui/settings/settings_page.h"

class QPushButton;

namespace quarlo {

class StoragePage;

class SmartCleanupPage : public SettingsPage {
    Q_OBJECT

public:
    /// `storage` shows the store's statistics, which a rule changes.
    SmartCleanupPage(SettingsPageContext& context, StoragePage& storage) : SettingsPage(context), storage_(storage) {}

    QWidget* build() override;
    QVariantMap defaults() const override;

private:
    void run_cleanup_rule(QPushButton* button, const QString& label, const QString& content_type, int days);

    StoragePage& storage_;
};

}  // namespace quarlo
