#pragma once
// The settings pages' on/off switch: a checkable button reading "ON" or "OFF". Its owner
// connects toggled(bool).

#include <QPushButton>

namespace quarlo {

class Toggle : public QPushButton {
    Q_OBJECT

public:
    explicit Toggle(bool checked = false, QWidget* parent = nullptr);
    /// Puts the switch in `checked` without emitting toggled.
    void set_checked_silently(bool checked);

private:
    void restyle(bool checked);
};

}  // namespace quarlo
