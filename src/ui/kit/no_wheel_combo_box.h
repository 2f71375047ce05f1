#pragma once
// A combo box for forms on scrolling pages: the wheel scrolls the page, never the selection.

#include <QComboBox>

namespace quarlo {

class NoWheelComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace quarlo
