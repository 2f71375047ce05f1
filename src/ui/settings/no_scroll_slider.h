#pragma once
// A horizontal slider that leaves the mouse wheel to the page, which scrolls.

#include <QSlider>

namespace quarlo {

class NoScrollSlider : public QSlider {
    Q_OBJECT

public:
    explicit NoScrollSlider(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace quarlo
