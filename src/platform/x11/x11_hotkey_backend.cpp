/*
 * Turns a hotkey's virtual key and modifiers into the key code and modifier mask of the current
 * keyboard mapping, grabs that pair on the root window, and runs the stored callback when the
 * grabbed key goes down. Registration reads the mapping afresh and keeps the resulting codes in
 * grabs_, so later ungrabbing and event matching work on the stored values and not on a new
 * lookup. Key events come in through Qt's native event filter, where keys_ tells a first press
 * from auto-repeat. Neither table has a lock, so registration and the filter have to run on the
 * same thread.
 */
#include "platform/x11/x11_hotkey_backend.h"

#include "platform/x11/x11_display.h"
#include "platform/x11/xcb_reply.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

#include <X11/keysym.h>

namespace quarlo {
namespace {

// The core protocol's error code for a grab that another client already holds.
constexpr quint8 BAD_ACCESS = 10;
// Modifier bits of the core protocol; the pointer buttons above them never take part.
constexpr quint16 CORE_MODIFIER_BITS = 0xff;

// Letters map to the lower-case symbols, which sit in the unshifted column of a mapping: 67 gives
// XK_a + 2, that is XK_c. The result 0 stands for a key with no translation, and register_hotkey
// turns it into a failure.
quint32 keysym_of(quint32 virtual_key) {
    if (virtual_key >= 65 && virtual_key <= 90)
        return XK_a + (virtual_key - 65);
    if (virtual_key >= 48 && virtual_key <= 57)
        return XK_0 + (virtual_key - 48);
    if (virtual_key >= 112 && virtual_key <= 135)
        return XK_F1 + (virtual_key - 112);
    switch (virtual_key) {
    case 8: return XK_BackSpace;
    case 9: return XK_Tab;
    case 13: return XK_Return;
    case 19: return XK_Pause;
    case 20: return XK_Caps_Lock;
    case 27: return XK_Escape;
    case 32: return XK_space;
    case 33: return XK_Prior;
    case 34: return XK_Next;
    case 35: return XK_End;
    case 36: return XK_Home;
    case 37: return XK_Left;
    case 38: return XK_Up;
    case 39: return XK_Right;
    case 40: return XK_Down;
    case 44: return XK_Print;
    case 45: return XK_Insert;
    case 46: return XK_Delete;
    default: return 0;
    }
}

// The keyboard as the server maps it right now: key codes to key symbols, and which
// modifier bit each modifier key sets.
class Keymap {
public:
    // Takes a snapshot with two round trips to the server. If a reply fails, its table stays empty
    // and the lookups fall through to 0 or to the caller's fallback.
    explicit Keymap(xcb_connection_t* connection) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        first_ = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, first_, quint8(count)), nullptr));
        if (mapping) {
            per_keycode_ = mapping->keysyms_per_keycode;
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
            keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
        }
        XcbReply<xcb_get_modifier_mapping_reply_t> modifiers(xcb_get_modifier_mapping_reply(
            connection, xcb_get_modifier_mapping(connection), nullptr));
        if (modifiers) {
            per_modifier_ = modifiers->keycodes_per_modifier;
            const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
            // The reply is eight rows, one per modifier bit from Shift to Mod5, each with
            // per_modifier_ key codes.
            modifier_keycodes_.assign(codes, codes + 8 * per_modifier_);
        }
    }

    /// 0 when no key produces the symbol.
    quint8 keycode(quint32 keysym) const {
        // Goes column by column, so a key that gives the symbol unshifted wins over one that needs
        // Shift or another level, whatever their key codes. The table has per_keycode_ entries per
        // key: with 7 entries and a first code of 8, index 210 lies in column 0 of row 30 and
        // gives key code 38.
        for (int column = 0; column < per_keycode_; ++column) {
            for (size_t i = size_t(column); i < keysyms_.size(); i += size_t(per_keycode_)) {
                if (keysyms_[i] == keysym)
                    return quint8(first_ + i / size_t(per_keycode_));
            }
        }
        return 0;
    }

    /// The modifier bit the key sets; `fallback` when none does.
    quint16 modifier_mask(quint32 keysym, quint16 fallback) const {
        const quint8 code = keycode(keysym);
        // Code 0 marks both a missing key and an unused slot in the table, so it must not be
        // searched for. The row number is the bit number: with 4 codes per modifier, index 13 is
        // in row 3 and gives 1 << 3, which is Mod1.
        for (size_t i = 0; code != 0 && i < modifier_keycodes_.size(); ++i) {
            if (modifier_keycodes_[i] == code)
                return quint16(1u << (i / size_t(per_modifier_)));
        }
        return fallback;
    }

private:
    quint8 first_ = 0;
    int per_keycode_ = 0;
    int per_modifier_ = 0;
    std::vector<xcb_keysym_t> keysyms_;
    std::vector<xcb_keycode_t> modifier_keycodes_;
};

}  // namespace

// Without an X11 display connection_ stays null: register_hotkey then reports failure and grabs_
// stays empty, so the other methods find nothing to do.
X11HotkeyBackend::X11HotkeyBackend() {
    if (!x11_display_available())
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    connection_ = x11->connection();
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotkeyBackend::~X11HotkeyBackend() {
    // Qt's connection ends with the application, and our grabs with it.
    if (!connection_ || !QCoreApplication::instance())
        return;
    // The connection is Qt's and outlives this object, so the grabs have to be given back one by
    // one while the application still exists.
    for (const Grab& grab : std::as_const(grabs_))
        ungrab(grab.keycode, grab.modifiers, grab.lock_variants);
    xcb_flush(connection_);
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Takes the same variants the grab was made with, since the server treats each modifier mask as a
// grab of its own. The requests are only queued; the caller flushes.
void X11HotkeyBackend::ungrab(quint8 keycode, quint16 modifiers,
                              const QList<quint16>& lock_variants) {
    for (const quint16 variant : lock_variants)
        xcb_ungrab_key(connection_, keycode, root_, quint16(modifiers | variant));
}

HotkeyBackend::Registration X11HotkeyBackend::register_hotkey(int id, const ParsedHotkey& hotkey,
                                                              std::function<void()> on_press) {
    if (!connection_)
        return {false, QStringLiteral("global hotkeys need an X11 display")};
    // Registering an id again replaces its hotkey. The old one goes first, so it cannot collide
    // with the new one in the duplicate check below, and it stays gone if a later step fails.
    unregister_hotkey(id);

    const Keymap keymap(connection_);
    const quint32 keysym = keysym_of(hotkey.virtual_key);
    const quint8 keycode = keysym ? keymap.keycode(keysym) : 0;
    if (keycode == 0)
        return {false, QStringLiteral("no key of this keyboard produces key code %1")
                           .arg(hotkey.virtual_key)};
    quint16 modifiers = 0;
    if (hotkey.modifiers & MODIFIER_SHIFT)
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (hotkey.modifiers & MODIFIER_CONTROL)
        modifiers |= XCB_MOD_MASK_CONTROL;
    // Alt and Win have no fixed bit in the protocol, so theirs is looked up in the modifier map;
    // Mod1 and Mod4 are the usual places when the map gives no answer.
    if (hotkey.modifiers & MODIFIER_ALT)
        modifiers |= keymap.modifier_mask(XK_Alt_L, XCB_MOD_MASK_1);
    if (hotkey.modifiers & MODIFIER_WIN)
        modifiers |= keymap.modifier_mask(XK_Super_L, XCB_MOD_MASK_4);

    for (auto it = grabs_.cbegin(); it != grabs_.cend(); ++it) {
        // Our own second grab would silently replace the first one.
        if (it->keycode == keycode && it->modifiers == modifiers)
            return {false, QStringLiteral("the combination is already registered under id %1")
                               .arg(it.key())};
    }

    // The grab must hold whatever the state of NumLock and CapsLock.
    const quint16 num_lock = keymap.modifier_mask(XK_Num_Lock, 0);
    QList<quint16> variants;
    // A grab matches one exact modifier state, so each lock combination needs its own. With
    // NumLock on bit 16 the variants are 0, 2, 16 and 18; with no NumLock bit the list shrinks to
    // 0 and 2. A variant that shares a bit with the hotkey's own modifiers is left out.
    for (const quint16 variant : {quint16(0), quint16(XCB_MOD_MASK_LOCK), num_lock,
                                  quint16(XCB_MOD_MASK_LOCK | num_lock)}) {
        if (!variants.contains(variant) && !(modifiers & variant))
            variants.append(variant);
    }
    // All requests go out before the first check, which spares a wait for the server after each
    // one.
    QList<xcb_void_cookie_t> cookies;
    for (const quint16 variant : std::as_const(variants))
        cookies.append(xcb_grab_key_checked(connection_, 0, root_, quint16(modifiers | variant),
                                            keycode, XCB_GRAB_MODE_ASYNC,
                                            XCB_GRAB_MODE_ASYNC));
    QList<quint16> taken;
    int error = 0;
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        XcbReply<xcb_generic_error_t> failure(xcb_request_check(connection_, cookies[i]));
        if (failure)
            error = failure->error_code;
        else
            taken.append(variants[i]);
    }
    // All variants or none: when one is refused, those already granted are released, so a failed
    // hotkey does not keep working in some lock states.
    if (error != 0) {
        ungrab(keycode, modifiers, taken);
        xcb_flush(connection_);
        if (error == BAD_ACCESS)
            return {false, QStringLiteral("BadAccess: another program holds the combination")};
        return {false, QStringLiteral("X error %1").arg(error)};
    }
    // A held state left from earlier would make the first press of the new hotkey look like
    // auto-repeat.
    keys_.remove(keycode);
    grabs_.insert(id, Grab{keycode, modifiers, variants, std::move(on_press)});
    return {true, QString()};
}

void X11HotkeyBackend::unregister_hotkey(int id) {
    const auto it = grabs_.constFind(id);
    if (it == grabs_.cend())
        return;
    // Everything that reads through the iterator comes before the erase that ends it.
    ungrab(it->keycode, it->modifiers, it->lock_variants);
    xcb_flush(connection_);
    keys_.remove(it->keycode);
    grabs_.erase(it);
}

// Returning true takes the event away from Qt, false lets it go on.
bool X11HotkeyBackend::nativeEventFilter(const QByteArray& event_type, void* message, qintptr*) {
    if (event_type != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client; without the mask these would not match
    // any type.
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    // Compares the key code alone, because by the time the key comes up the modifiers may already
    // have been let go.
    const bool ours = std::any_of(grabs_.cbegin(), grabs_.cend(),
                                  [&](const Grab& grab) { return grab.keycode == key->detail; });
    if (!ours)
        return false;
    if (key->event != root_) {
        // A grab of the whole keyboard that took over the hotkey's own and ended before the key
        // came up: its release reaches the window with the focus, one of ours. The key is up.
        if (type == XCB_KEY_RELEASE)
            keys_[key->detail] = KeyState{false, true, key->time};
        return false;
    }

    KeyState& state = keys_[key->detail];
    if (type == XCB_KEY_RELEASE) {
        state = KeyState{false, true, key->time};
        return true;
    }
    // Auto-repeat sends either presses without releases or a release and a press with the
    // same time stamp; both mean the key never came up.
    const bool repeat = state.held || (state.released && state.released_at == key->time);
    // Stored before the repeat check returns, so the next press of a long run is recognised too.
    // The reference is not used after the callback, which may remove the entry.
    state = KeyState{true, false, 0};
    if (repeat)
        return true;

    const quint16 modifiers = key->state & CORE_MODIFIER_BITS;
    std::function<void()> on_press;
    // The state must equal one grabbed mask exactly: for Control with NumLock on bit 16, 4 | 16
    // matches state 20, while an added Shift gives 21 and matches nothing.
    for (const Grab& grab : std::as_const(grabs_)) {
        if (grab.keycode == key->detail &&
            std::any_of(grab.lock_variants.cbegin(), grab.lock_variants.cend(),
                        [&](quint16 variant) { return (grab.modifiers | variant) == modifiers; })) {
            on_press = grab.on_press;
            break;
        }
    }
    // A copy: the callback may unregister its own hotkey.
    if (on_press)
        on_press();
    return true;
}

}  // namespace quarlo
