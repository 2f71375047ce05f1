#pragma once
// Notes when a watched widget first paints while a condition holds: the end of a measurement
// that starts at `arm`. Install it as the event filter of the widget (a list's viewport).

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

namespace quarlo::test {

class PaintWatch : public QObject {
public:
    void arm(std::function<bool()> shows) {
        shows_ = std::move(shows);
        clock_.start();
        painted_ns_ = -1;
    }
    bool painted() const { return painted_ns_ >= 0; }
    double seconds() const { return double(painted_ns_) / 1e9; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && painted_ns_ < 0 && shows_ && shows_())
            painted_ns_ = clock_.nsecsElapsed();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> shows_;
    QElapsedTimer clock_;
    qint64 painted_ns_ = -1;
};

}  // namespace quarlo::test
