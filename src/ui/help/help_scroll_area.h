#pragma once
// The help window's scroll area: wheel notches glide instead of jumping, and notches given
// while a glide runs add up to one longer glide; a touchpad's pixel scrolling applies at once.

#include <QScrollArea>

#include <optional>

class QPropertyAnimation;

namespace quarlo {

class HelpScrollArea : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int SINGLE_STEP = 34;
    static constexpr int PAGE_STEP = 480;
    static constexpr int PIXELS_PER_NOTCH = 130;
    static constexpr int GLIDE_MS = 185;

    explicit HelpScrollArea(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // QScrollArea sets the page step to the viewport's height whenever it lays out.
    void keep_steps();

    QPropertyAnimation* glide_;
    std::optional<int> target_;
};

}  // namespace quarlo
