#pragma once
// A compact number box with "+" and "-" buttons for the settings pages.

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;

namespace quarlo {

class NumberStepper : public QFrame {
    Q_OBJECT

public:
    /// Shows `value` held to the range. Each click calls `on_change` with the new value, also
    /// when the range kept it unchanged; building calls nothing.
    NumberStepper(int value, int minimum, int maximum, std::function<void(int)> on_change,
                  QWidget* parent = nullptr);

    int value() const { return value_; }
    QPushButton* plus_button() const { return plus_; }
    QPushButton* minus_button() const { return minus_; }

private:
    void step(int delta);

    int value_;
    int minimum_;
    int maximum_;
    std::function<void(int)> on_change_;
    QLabel* label_;
    QPushButton* plus_;
    QPushButton* minus_;
};

}  // namespace quarlo
