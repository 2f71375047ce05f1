#pragma once
// The Export page: the history and the favorites written to files and merged back. The work
// runs on the task runner with its button disabled; each job's own message is shown when it
// ends.

#include "core/store/data_transfer.h"
#include "ui/settings/settings_page.h"

#include <optional>

class QPushButton;

namespace quarlo {

class HistorySettingsPage;

class TransferPage : public SettingsPage {
    Q_OBJECT

public:
    /// `history` holds the age clean-up an import of old rows may have to turn off.
    TransferPage(SettingsPageContext& context, HistorySettingsPage& history) : SettingsPage(context), history_(history) {}

    QWidget* build() override;

private:
    void do_export(QPushButton* button, const QString& fmt);
    void do_import(QPushButton* button, const QString& fmt);
    void export_favorites(QPushButton* button);
    void import_favorites(QPushButton* button);
    /// When the history limit or the age clean-up would take rows of the import: raise the
    /// limit (or turn the clean-up off) and import all (an empty fit), import what fits, or
    /// nothing (nullopt).
    std::optional<std::optional<HistoryImportFit>> ask_import_room(const QString& title,
                                                                   const HistoryImportPreview& preview);
    /// Stores the file's records; the clean-up's hold ends with it.
    void run_import(QPushButton* button, const QString& path, bool csv, const std::optional<HistoryImportFit>& fit);
    void hold_cleanup(bool hold);

    HistorySettingsPage& history_;
};

}  // namespace quarlo
