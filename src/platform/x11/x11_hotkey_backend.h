/*
 * Declares the hotkey backend together with its two tables: grabs_ keeps what was grabbed for each
 * id, and keys_ keeps whether a key is down. Registration fills the first, the event filter reads
 * it and updates the second.
 */
#pragma once

#include "platform/hotkey_backend.h"

#include <QAbstractNativeEventFilter>
#include <QHash>

struct xcb_connection_t;

namespace quarlo {

/// Passive key grabs on the root window over Qt's own connection; presses reach the
/// interface thread through a native event filter.
class X11HotkeyBackend : public HotkeyBackend, public QAbstractNativeEventFilter {
public:
    X11HotkeyBackend();
    ~X11HotkeyBackend() override;
    X11HotkeyBackend(const X11HotkeyBackend&) = delete;
    X11HotkeyBackend& operator=(const X11HotkeyBackend&) = delete;

    Registration register_hotkey(int id, const ParsedHotkey& hotkey,
                                 std::function<void()> on_press) override;
    void unregister_hotkey(int id) override;
    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

private:
    struct Grab {
        quint8 keycode = 0;
        quint16 modifiers = 0;
        // Lock masks the server granted; ungrabbing must repeat each one.
        QList<quint16> lock_variants;
        std::function<void()> on_press;
    };
    struct KeyState {
        bool held = false;
        bool released = false;
        // Server time, meaningful only while released is true.
        quint32 released_at = 0;
    };

    void ungrab(quint8 keycode, quint16 modifiers, const QList<quint16>& lock_variants);

    // Borrowed from Qt, never closed here; null without an X11 display.
    xcb_connection_t* connection_ = nullptr;
    quint32 root_ = 0;
    QHash<int, Grab> grabs_;
    // By key code, as auto-repeat belongs to the key and not to an id.
    QHash<quint8, KeyState> keys_;
};

}  // namespace quarlo
