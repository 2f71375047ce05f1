#pragma once
// A label that acts like a link: a left press runs its action. Used for the contact rows of
// the help window.

#include <QLabel>

#include <functional>

namespace quarlo {

class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    /// Shows `text` as plain text in the accent colour and monospace; `tooltip` may be empty.
    ClickableLabel(const QString& text, std::function<void()> on_click, const QString& tooltip = {},
                   QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> on_click_;
};

}  // namespace quarlo
