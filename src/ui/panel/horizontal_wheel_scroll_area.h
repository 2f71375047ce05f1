#pragma once
// The scroll area of the panel's chip strips: one row of chips that scrolls sideways with
// the mouse wheel.

#include <QScrollArea>

namespace quarlo {

class HorizontalWheelScrollArea : public QScrollArea {
    Q_OBJECT

public:
    /// No scroll bars, no frame, transparent; the content widget is not resized by the area.
    explicit HorizontalWheelScrollArea(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace quarlo
