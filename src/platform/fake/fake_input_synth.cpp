/*
 * Logs the strokes sent and applies each to the set of held keys, which the key queries read.
 */
#include "platform/fake/fake_input_synth.h"

namespace quarlo {

void FakeInputSynth::hold(Qt::Key key, bool down) {
    if (down)
        down_.insert(key);
    else
        down_.remove(key);
}

QList<Qt::Key> FakeInputSynth::keys_down(const QList<Qt::Key>& keys) {
    QList<Qt::Key> held;
    for (const Qt::Key key : keys) {
        if (down_.contains(key))
            held.append(key);
    }
    return held;
}

int FakeInputSynth::send_keys(const QList<Stroke>& strokes) {
    // With a limit of 2, a batch of 4 strokes records the first two and returns 2; the rest leave
    // no trace.
    const qsizetype count = limit_ ? std::min<qsizetype>(*limit_, strokes.size()) : strokes.size();
    for (qsizetype i = 0; i < count; ++i) {
        sent_.append(strokes[i]);
        hold(strokes[i].key, strokes[i].press);
    }
    if (after_send_)
        after_send_();
    return int(count);
}

}  // namespace quarlo
