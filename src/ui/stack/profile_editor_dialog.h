#pragma once
// The editor of a Stack profile's name, description, colour, load mode, paste delay and
// lock-on-load flag; for a new profile also whether file snapshots are stored. Save keeps the
// dialog open, with the focus on the first field that fails, until the name and colour hold.

#include "core/store/record_keys.h"
#include "ui/stack/profile_editor_values.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace quarlo {

class NoWheelComboBox;
class NoWheelSpinBox;

class ProfileEditorDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int MAX_PASTE_DELAY_MS = 5000;

    /// Filled from `profile` when given (editing), else empty for a new profile; a non-zero
    /// `estimated_bytes` is shown as the size the profile will take.
    ProfileEditorDialog(QWidget* parent, const std::optional<Record>& profile,
                        qint64 estimated_bytes = 0);

    ProfileEditorValues values() const;
    /// Checks the fields and accepts when they hold.
    void try_save();

private:
    QLineEdit* name_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QLineEdit* color_ = nullptr;
    NoWheelComboBox* load_mode_ = nullptr;
    NoWheelSpinBox* delay_ = nullptr;
    QCheckBox* lock_ = nullptr;
    QCheckBox* embed_ = nullptr;
};

}  // namespace quarlo
