#pragma once
// Gives back what a hidden tray program need not hold, a while after the start and after each
// closing of the panel, once nobody works in one of the program's windows.

#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;

namespace quarlo {

class IdlePageRelease final : public QObject {
    Q_OBJECT

public:
    using Release = std::function<void()>;
    /// After the start: the panel's and the help window's builds ahead of use are done.
    static constexpr int DELAY_MS = 10000;

    /// Watches `panel` for its closings; `release` gives the memory back.
    IdlePageRelease(QWidget& panel, Release release, int delay_ms = DELAY_MS,
                    QObject* parent = nullptr);

    /// Arms the release that follows the start.
    void start();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void release_when_idle();

    QWidget& panel_;
    Release release_;
    QTimer timer_;
};

}  // namespace quarlo
