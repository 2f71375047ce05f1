#pragma once
// The File clipboard page: how large a copied file's snapshot may be, and removing them all.

#include "ui/settings/settings_page.h"

class QPushButton;

namespace quarlo {

class StoragePage;

class FileClipboardPage : public SettingsPage {
    Q_OBJECT

public:
    /// `storage` shows the store's statistics, which removing the snapshots changes.
    FileClipboardPage(SettingsPageContext& context, StoragePage& storage) : SettingsPage(context), storage_(storage) {}

    QWidget* build() override;
    QVariantMap defaults() const override;

private:
    void clear_file_snapshots(QPushButton* button);

    StoragePage& storage_;
};

}  // namespace quarlo
