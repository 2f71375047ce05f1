#pragma once

#include "platform/keyboard_hold.h"

#include <QList>

namespace quarlo {

/// Records holds and where each release sent the keys (null: dropped); `focus` stands for the
/// system giving a window the focus.
class FakeKeyboardHold : public KeyboardHold {
public:
    bool hold(std::function<void(QWindow*)> focused) override {
        if (refuse)
            return false;
        ++holds;
        holding_ = true;
        focused_ = std::move(focused);
        return true;
    }
    void focus(QWindow* window) {
        if (holding_ && focused_)
            focused_(window);
    }
    void release(QWindow* window) override {
        if (!holding_)
            return;
        holding_ = false;
        released_to.append(window);
    }
    bool holding() const override { return holding_; }

    bool refuse = false;
    int holds = 0;
    QList<QWindow*> released_to;

private:
    bool holding_ = false;
    std::function<void(QWindow*)> focused_;
};

}  // namespace quarlo
