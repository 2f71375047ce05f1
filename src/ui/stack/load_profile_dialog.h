#pragma once
// Asks whether a profile replaces the Stack's entries or is added after them.

#include <QDialog>
#include <QString>

namespace quarlo {

class LoadProfileDialog : public QDialog {
    Q_OBJECT

public:
    LoadProfileDialog(QWidget* parent, const QString& profile_name);

    /// "replace", "append", or empty when cancelled.
    const QString& mode() const { return mode_; }

private:
    QString mode_;
};

}  // namespace quarlo
