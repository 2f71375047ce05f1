#pragma once
// The modal notice that a newer version exists, offering to open the page where it is
// obtained, to be reminded later, or to skip that version.

#include "core/updates/update_check_result.h"

#include <QDialog>
#include <QString>

namespace quarlo {

class UpdateDialog : public QDialog {
    Q_OBJECT

public:
    explicit UpdateDialog(const UpdateCheckResult& result, QWidget* parent = nullptr);

    /// "update", "skip", or "later" (also after Escape or the close button).
    QString choice = QStringLiteral("later");
};

/// Shows the dialog modally over `parent` and returns its choice.
QString prompt_update(QWidget* parent, const UpdateCheckResult& result);

}  // namespace quarlo
