#pragma once
// The one window of a start whose database failed its check: restore the newest valid
// backup, start with an empty database, or exit. It appears before anything else exists.

#include <QDialog>
#include <QString>

namespace quarlo {

class DatabaseRecoveryDialog : public QDialog {
    Q_OBJECT

public:
    /// `backup` is the newest valid backup; without one (empty) no restore is offered.
    explicit DatabaseRecoveryDialog(const QString& recovery_folder, const QString& backup = {});

    /// "restore", "fresh" or "exit"; closing the window any other way leaves "exit".
    const QString& choice() const { return choice_; }

private:
    void choose(const QString& choice);

    QString choice_ = QStringLiteral("exit");
};

/// Shows the dialog modally and returns its choice.
QString choose_database_recovery(const QString& recovery_folder, const QString& backup = {});

}  // namespace quarlo
