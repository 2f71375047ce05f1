#pragma once

#include "platform/input_synth.h"

#include <mutex>

struct _XDisplay;

namespace quarlo {

/// Key strokes through the XTest extension over a display connection of its own.
class X11InputSynth : public InputSynth {
public:
    X11InputSynth();
    ~X11InputSynth() override;
    X11InputSynth(const X11InputSynth&) = delete;
    X11InputSynth& operator=(const X11InputSynth&) = delete;

    bool is_key_down(Qt::Key key) override;
    QList<Qt::Key> keys_down(const QList<Qt::Key>& keys) override;
    int send_keys(const QList<Stroke>& strokes) override;

private:
    std::mutex mutex_;
    _XDisplay* display_ = nullptr;
    bool has_xtest_ = false;
};

}  // namespace quarlo
