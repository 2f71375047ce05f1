#pragma once

#include "platform/keyboard_hold.h"

#include <QList>

namespace quarlo {

/// Records holds and where each release sent the keys (null: dropped).
class FakeKeyboardHold : public KeyboardHold {
public:
    bool hold() override {
        if (refuse)
            return false;
        ++holds;
        holding_ = true;
        return true;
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
};

}  // namespace quarlo
