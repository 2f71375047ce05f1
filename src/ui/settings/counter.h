#pragma once
// The Backup page's counter: "−", the value, "+". Changing it stores nothing; its owner reads
// the value when it applies the schedule.

#include <QWidget>

class QLabel;
class QPushButton;

namespace quarlo {

class Counter : public QWidget {
    Q_OBJECT

public:
    /// Starts at `value` held to minimum..maximum.
    Counter(int minimum, int maximum, int value, QWidget* parent = nullptr);

    int value() const { return value_; }
    QPushButton* minus_button() const { return minus_; }
    QPushButton* plus_button() const { return plus_; }

private:
    void step(int delta);

    int minimum_;
    int maximum_;
    int value_;
    QLabel* label_;
    QPushButton* minus_;
    QPushButton* plus_;
};

}  // namespace quarlo
