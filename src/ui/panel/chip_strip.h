#pragma once
// A tab's row of chips: the sideways-scrolling area with the content widget and the row the
// chips sit in.

#include "ui/panel/horizontal_wheel_scroll_area.h"

class QHBoxLayout;

namespace quarlo {

class ChipStrip : public HorizontalWheelScrollArea {
    Q_OBJECT

public:
    /// The row has no margins and 5 px between chips until its owner says otherwise.
    explicit ChipStrip(QWidget* parent = nullptr);

    QHBoxLayout* chips() const { return layout_; }
    /// Takes every chip out of the row. A chip may be the one whose click or drop is still
    /// being delivered: it is hidden now and goes once the event loop turns.
    void clear_chips();
    /// Sizes the content to the chips it holds, `height` high (`fit_horizontal_content`).
    void fit(int height);

private:
    QWidget* content_ = nullptr;
    QHBoxLayout* layout_ = nullptr;
};

}  // namespace quarlo
