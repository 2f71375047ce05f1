#pragma once
// The modal editor for the text of one history item or favorite; the card stores what it
// gives back.

#include <QDialog>

#include <optional>

class QPlainTextEdit;

namespace quarlo {

class TextEditorDialog : public QDialog {
    Q_OBJECT
public:
    static inline const QString GEOMETRY_KEY = QStringLiteral("TextEditorDialog");

    explicit TextEditorDialog(const QString& text, QWidget* parent = nullptr);

    /// The editor's whole text, untrimmed.
    QString text() const;
    QPlainTextEdit* editor() const { return editor_; }

    /// Runs the dialog over `text`; the edited text when accepted.
    static std::optional<QString> edit(const QString& text, QWidget* parent);

private:
    QPlainTextEdit* editor_;
};

}  // namespace quarlo
