#pragma once
// The Backup page: the backup folder and schedule, and a backup on request, which runs on
// the task runner.

#include "ui/settings/settings_page.h"

#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;

namespace quarlo {

class BoundedSpinBox;

class BackupPage : public SettingsPage {
    Q_OBJECT

public:
    using SettingsPage::SettingsPage;

    void load() override;
    QWidget* build() override;
    QVariantMap defaults() const override;
    void reset() override;

private:
    void pick_backup_folder();
    void apply_backup_settings();
    void backup_now(QPushButton* button);

    QString backup_dir_path_;
    QPointer<QLabel> backup_dir_lbl_;
    QPointer<BoundedSpinBox> backup_hours_input_;
    QPointer<BoundedSpinBox> backup_keep_input_;
};

}  // namespace quarlo
