#include "ui/kit/bounded_spin_box.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

BoundedSpinBox::BoundedSpinBox(QWidget* parent) : NoWheelSpinBox(parent) {}

int BoundedSpinBox::held_value(qint64 number) const {
    const qint64 low = minimum();
    const qint64 step = std::max(1, singleStep());
    const qint64 top = low + (qint64(maximum()) - low) / step * step;
    if (number <= low)
        return int(low);
    if (number >= top)
        return int(top);
    return int(low + (number - low + step / 2) / step * step);
}

QString BoundedSpinBox::shown_text(int value) const {
    return prefix() + textFromValue(value) + suffix();
}

std::optional<qint64> BoundedSpinBox::typed_number(const QString& input) const {
    QString text = input;
    if (!prefix().isEmpty() && text.startsWith(prefix()))
        text.remove(0, prefix().size());
    if (!suffix().isEmpty() && text.endsWith(suffix()))
        text.chop(suffix().size());
    text = text.trimmed().remove(locale().groupSeparator());
    static const QRegularExpression whole(u"^[+-]?[0-9]+$"_s);
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    // Too many digits for a whole number are still beyond either end of the range.
    const double number = text.toDouble();
    constexpr double limit = double(std::numeric_limits<int>::max()) * 4;
    return qint64(std::clamp(number, -limit, limit));
}

QValidator::State BoundedSpinBox::validate(QString& input, int& pos) const {
    const QValidator::State state = NoWheelSpinBox::validate(input, pos);
    const std::optional<qint64> number = typed_number(input);
    if (!number || held_value(*number) == *number)
        return state;
    // A value set from outside stays as it is; anything typed may be finished first and is
    // held when editing ends.
    if (state == QValidator::Acceptable && *number == value())
        return state;
    return QValidator::Intermediate;
}

void BoundedSpinBox::fixup(QString& input) const {
    const std::optional<qint64> number = typed_number(input);
    if (!number) {
        NoWheelSpinBox::fixup(input);
        return;
    }
    const int held = held_value(*number);
    input = shown_text(held);
    // Qt asks for the correction through this const function, the one place that sees it.
    if (held != *number)
        Q_EMIT const_cast<BoundedSpinBox*>(this)->number_held(held);
}

}  // namespace quarlo
