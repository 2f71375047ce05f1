#pragma once
// A spin box in the kit's style whose value the wheel never changes; the page scrolls instead.

#include <QSpinBox>

namespace quarlo {

class NoWheelSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit NoWheelSpinBox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace quarlo
