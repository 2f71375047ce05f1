#pragma once
// The question of a PIN change while some notes cannot be read: how many, and whether the new
// PIN keeps them as they are or deletes them. Cancel leaves the PIN as it is.

#include <QDialog>

#include <optional>

#include "core/notes/vault_manager.h"

namespace quarlo {

class DamagedNotesDialog : public QDialog {
    Q_OBJECT

public:
    DamagedNotesDialog(int count, QWidget* parent = nullptr);

    /// The answer; none when cancelled.
    std::optional<VaultManager::DamagedNotes> choice() const { return choice_; }

private:
    std::optional<VaultManager::DamagedNotes> choice_;
};

}  // namespace quarlo
