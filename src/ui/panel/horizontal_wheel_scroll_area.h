#pragma once
// The scroll area of the panel's chip strips: one row of chips that scrolls sideways with
// the mouse wheel.

#include <QScrollArea>

class QBoxLayout;

namespace quarlo {

class HorizontalWheelScrollArea : public QScrollArea {
    Q_OBJECT

public:
    /// No scroll bars, no frame, transparent; the content widget is not resized by the area.
    explicit HorizontalWheelScrollArea(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

/// Gives a strip's content widget the fixed size its chips need: the layout's side margins, each
/// widget's preferred width (at least 1) and the spacing between them, at least the area's
/// viewport width, `height` high.
void fit_horizontal_content(QScrollArea* scroll, QWidget* content, QBoxLayout* layout, int height);

}  // namespace quarlo
