/*
 * Reads which keys are down and plays key strokes through XTest, translating Qt keys to the key
 * codes of the current mapping. Each public call takes the mutex, then builds a fresh Keycodes
 * table and a fresh snapshot of the pressed keys, so a changed layout takes effect at the next
 * call. Sending also updates its snapshot as it goes, so later strokes of the same list see the
 * effect of earlier ones.
 */
#include "platform/x11/x11_input_synth.h"

#include "platform/x11/x11_display.h"
#include "platform/x11/x11_error_handler.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <bitset>

// Xlib's macros clash with Qt's names: its headers come last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace quarlo {
namespace {

using KeyBits = std::bitset<256>;

// The order matters: the left-hand or main key comes first and is the one send_keys uses by
// default. An empty list means the key has no translation.
QList<KeySym> keysyms_of(Qt::Key key) {
    switch (key) {
    case Qt::Key_Control: return {XK_Control_L, XK_Control_R};
    case Qt::Key_Shift: return {XK_Shift_L, XK_Shift_R};
    case Qt::Key_Alt: return {XK_Alt_L, XK_Alt_R};
    case Qt::Key_Meta: return {XK_Super_L, XK_Super_R};
    case Qt::Key_Space: return {XK_space};
    case Qt::Key_Backspace: return {XK_BackSpace};
    case Qt::Key_Tab: return {XK_Tab};
    case Qt::Key_Return: return {XK_Return, XK_KP_Enter};
    case Qt::Key_Pause: return {XK_Pause};
    case Qt::Key_CapsLock: return {XK_Caps_Lock};
    case Qt::Key_Escape: return {XK_Escape};
    case Qt::Key_PageUp: return {XK_Prior};
    case Qt::Key_PageDown: return {XK_Next};
    case Qt::Key_End: return {XK_End};
    case Qt::Key_Home: return {XK_Home};
    case Qt::Key_Left: return {XK_Left};
    case Qt::Key_Up: return {XK_Up};
    case Qt::Key_Right: return {XK_Right};
    case Qt::Key_Down: return {XK_Down};
    case Qt::Key_Print: return {XK_Print};
    case Qt::Key_Insert: return {XK_Insert};
    case Qt::Key_Delete: return {XK_Delete};
    default:
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return {KeySym(XK_a + (key - Qt::Key_A))};
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return {KeySym(XK_0 + (key - Qt::Key_0))};
        if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
            return {KeySym(XK_F1 + (key - Qt::Key_F1))};
        return {};
    }
}

// Every key code that produces one of the key's symbols, the usual one first.
class Keycodes {
public:
    // The table belongs to Xlib's allocator and is released with XFree, which is why copying is
    // disabled. If it cannot be read, syms_ is null and of() returns empty lists.
    explicit Keycodes(Display* display) {
        XDisplayKeycodes(display, &first_, &last_);
        syms_ = XGetKeyboardMapping(display, KeyCode(first_), last_ - first_ + 1, &per_);
    }
    ~Keycodes() {
        if (syms_)
            XFree(syms_);
    }
    Keycodes(const Keycodes&) = delete;
    Keycodes& operator=(const Keycodes&) = delete;

    QList<KeyCode> of(Qt::Key key) {
        if (const auto it = cache_.constFind(key); it != cache_.cend())
            return *it;
        QList<KeyCode> codes;
        for (const KeySym sym : keysyms_of(key)) {
            // Each key code owns per_ neighbouring entries: with a first code of 8 and 7 entries,
            // code 38 starts at index 210. A key that carries the symbol in several columns is
            // listed once.
            for (int code = first_; syms_ && code <= last_; ++code) {
                for (int column = 0; column < per_; ++column) {
                    if (syms_[(code - first_) * per_ + column] == sym &&
                        !codes.contains(KeyCode(code)))
                        codes.append(KeyCode(code));
                }
            }
        }
        cache_.insert(key, codes);
        return codes;
    }

private:
    int first_ = 0;
    int last_ = 0;
    int per_ = 0;
    KeySym* syms_ = nullptr;
    QHash<Qt::Key, QList<KeyCode>> cache_;
};

KeyBits pressed_keys(Display* display) {
    std::array<char, 32> map{};
    XQueryKeymap(display, map.data());
    KeyBits bits;
    // The server packs 256 keys into 32 bytes, lowest bit first: key code 38 is bit 6 of byte 4.
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = (map[i / 8] >> (i % 8)) & 1;
    return bits;
}

}  // namespace

X11InputSynth::X11InputSynth() {
    if (!x11_display_available())
        return;
    install_x11_error_handler();
    display_ = open_private_display();
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    // Stays false when the display could not be opened, so send_keys needs to test only this flag.
    has_xtest_ =
        display_ && XTestQueryExtension(display_, &event_base, &error_base, &major, &minor);
}

X11InputSynth::~X11InputSynth() {
    if (display_)
        XCloseDisplay(display_);
}

bool X11InputSynth::is_key_down(Qt::Key key) {
    std::lock_guard lock(mutex_);
    if (!display_)
        return false;
    Keycodes keycodes(display_);
    const KeyBits down = pressed_keys(display_);
    const QList<KeyCode> codes = keycodes.of(key);
    // Any of the codes will do, so the right Control counts as Control just like the left.
    return std::any_of(codes.cbegin(), codes.cend(), [&](KeyCode code) { return down[code]; });
}

QList<Qt::Key> X11InputSynth::keys_down(const QList<Qt::Key>& keys) {
    std::lock_guard lock(mutex_);
    QList<Qt::Key> held;
    if (!display_)
        return held;
    Keycodes keycodes(display_);
    // One snapshot serves the whole list, so the answers belong to the same moment; they keep the
    // order of the request.
    const KeyBits down = pressed_keys(display_);
    for (const Qt::Key key : keys) {
        const QList<KeyCode> codes = keycodes.of(key);
        if (std::any_of(codes.cbegin(), codes.cend(), [&](KeyCode code) { return down[code]; }))
            held.append(key);
    }
    return held;
}

// Returns the number of strokes played, not of key events: a stroke that lifts both Control keys
// counts once, and one without a key code is skipped and not counted.
int X11InputSynth::send_keys(const QList<Stroke>& strokes) {
    std::lock_guard lock(mutex_);
    if (!has_xtest_)
        return 0;
    Keycodes keycodes(display_);
    KeyBits down = pressed_keys(display_);
    // The key codes each release lifted, so that a later press puts the same physical keys back
    // down. If the user holds the right Control, releasing and pressing Control acts on the right
    // key both times.
    QHash<Qt::Key, QList<KeyCode>> released;
    int inserted = 0;
    for (const Stroke& stroke : strokes) {
        const QList<KeyCode> codes = keycodes.of(stroke.key);
        if (codes.isEmpty())
            continue;
        QList<KeyCode> chosen;
        if (stroke.press) {
            chosen = released.value(stroke.key, {codes.first()});
        } else {
            // Lifts every key that is really down, since one left held would keep the modifier
            // active. If none is down, the release still goes to the usual key.
            for (const KeyCode code : codes) {
                if (down[code])
                    chosen.append(code);
            }
            if (chosen.isEmpty())
                chosen.append(codes.first());
            released.insert(stroke.key, chosen);
        }
        for (const KeyCode code : std::as_const(chosen)) {
            XTestFakeKeyEvent(display_, code, stroke.press ? True : False, CurrentTime);
            // The snapshot is not read again, so it has to follow the events sent here for the
            // next release to choose the right keys.
            down[code] = stroke.press;
        }
        ++inserted;
    }
    // Sends the buffered events and waits until the server has processed them, before the caller
    // goes on.
    XSync(display_, False);
    return inserted;
}

}  // namespace quarlo
