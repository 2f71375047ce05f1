#pragma once
// The decimal counterpart of NoWheelSpinBox.

#include <QDoubleSpinBox>

namespace quarlo {

class NoWheelDoubleSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit NoWheelDoubleSpinBox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace quarlo
