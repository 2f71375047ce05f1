#pragma once
// The question before Reset Everything: what goes, what stays, and that it cannot be undone.

#include <QDialog>

namespace quarlo {

class ResetEverythingDialog : public QDialog {
    Q_OBJECT

public:
    explicit ResetEverythingDialog(QWidget* parent = nullptr);

    /// The body text, line by line, in the interface language.
    static QString body_text();
};

}  // namespace quarlo
