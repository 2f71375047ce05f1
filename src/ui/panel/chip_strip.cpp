#include "ui/panel/chip_strip.h"

#include <QHBoxLayout>

namespace quarlo {

ChipStrip::ChipStrip(QWidget* parent) : HorizontalWheelScrollArea(parent) {
    content_ = new QWidget(this);
    content_->setAttribute(Qt::WA_TranslucentBackground);
    layout_ = new QHBoxLayout(content_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(5);
    setWidget(content_);
    // The area fills the widget it is given; the chips sit on the row's background.
    content_->setAutoFillBackground(false);
}

void ChipStrip::clear_chips() {
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void ChipStrip::fit(int height) {
    fit_horizontal_content(this, content_, layout_, height);
}

}  // namespace quarlo
