#pragma once
// A wheel-safe spin box that takes only its range in single steps from the minimum. A typed
// number outside them is held to the nearest one when editing ends, and said so, rather than
// put back to the previous value: "50" in 100..100000 becomes 100, not the old 1000.

#include "ui/kit/no_wheel_spin_box.h"

#include <optional>

namespace quarlo {

class BoundedSpinBox : public NoWheelSpinBox {
    Q_OBJECT
public:
    explicit BoundedSpinBox(QWidget* parent = nullptr);

    /// The allowed value nearest to `number`; halfway between two steps goes up.
    int held_value(qint64 number) const;
    /// `value` as the field shows it, with prefix and suffix.
    QString shown_text(int value) const;

Q_SIGNALS:
    /// A typed number was replaced by `held`.
    void number_held(int held);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    /// The whole number the text stands for without prefix and suffix; nullopt when it is none.
    std::optional<qint64> typed_number(const QString& input) const;
};

}  // namespace quarlo
