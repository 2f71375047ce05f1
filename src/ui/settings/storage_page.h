#pragma once
// The Storage page: where the database lives and what it holds, compacting it, the size
// quota with a preview of what it would remove, and moving the database elsewhere. Reading
// or rewriting the store in bulk runs on the task runner.

#include "ui/settings/settings_page.h"

#include <QPointer>

class QLabel;
class QPushButton;

namespace quarlo {

class Database;
struct DeletionSummary;

class StoragePage : public SettingsPage {
    Q_OBJECT

public:
    using SettingsPage::SettingsPage;

    QWidget* build() override;
    QVariantMap defaults() const override;

    /// Fills the statistics line anew when the page shows it; only the newest read fills it.
    void refresh_storage_stats_label();
    /// After a removal that freed bytes: compacts, rebuilding the file from the threshold on.
    static void compact_after_removal(Database& db, const DeletionSummary& summary);

private:
    void optimize_storage(QPushButton* button);
    void preview_quota_cleanup(QPushButton* button);
    void change_db_path();
    void reset_db_path();
    void open_data_folder(const QString& path);
    void show_pending_db_path(const QString& pending);

    QPointer<QLabel> storage_current_path_label_;
    QPointer<QLabel> storage_pending_title_;
    QPointer<QLabel> storage_pending_path_label_;
    QPointer<QLabel> storage_stats_label_;
    int storage_stats_generation_ = 0;
};

}  // namespace quarlo
