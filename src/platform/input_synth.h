#pragma once
// Synthetic key strokes, as if typed on the keyboard, and the state of the real keys.

#include <QList>
#include <Qt>

#include <memory>

namespace quarlo {

class InputSynth {
public:
    struct Stroke {
        Qt::Key key;
        bool press;

        friend bool operator==(const Stroke&, const Stroke&) = default;
    };

    virtual ~InputSynth() = default;
    /// Whether the key is held down right now (either of them, for Ctrl, Shift and Alt).
    virtual bool is_key_down(Qt::Key key) = 0;
    /// Those of `keys` that are held down right now, in the order given, read at one moment.
    virtual QList<Qt::Key> keys_down(const QList<Qt::Key>& keys) = 0;
    /// Sends the strokes in order to whatever window has the keyboard focus; returns how
    /// many were inserted. A press of a key released earlier in the same list presses the
    /// very key that was held, so the user's left or right modifier comes back down.
    virtual int send_keys(const QList<Stroke>& strokes) = 0;
};

/// Key strokes on the display the application runs on; without a supported display no key
/// is down and nothing is inserted.
std::unique_ptr<InputSynth> create_input_synth();

}  // namespace quarlo
