// Presses one key combination, e.g. "alt+v" or "ctrl+alt+space", through the compositor's
// virtual-keyboard protocol with the compositor's usual default keymap (us, evdev): the keys
// reach the focused window, Wayland or Xwayland, as a real keyboard's do.
#define _GNU_SOURCE
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

// Both stay NULL until global_added() binds them, which main() checks after its first roundtrip.
static struct wl_seat* seat;
static struct zwp_virtual_keyboard_manager_v1* manager;

static void global_added(void* data, struct wl_registry* registry, uint32_t name,
                         const char* interface, uint32_t version) {
    (void)data;
    (void)version;
    if (strcmp(interface, wl_seat_interface.name) == 0)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
}

// Nothing to do in so short a run, but libwayland aborts on an event whose listener entry is NULL.
static void global_removed(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

struct named_key {
    const char* name;
    unsigned code;
    unsigned mod_mask;  // depressed-modifier bit in the default keymap, 0 for a plain key
};

// Codes are evdev codes, as Wayland key events carry them, without the offset of 8 that XKB
// keycodes have. The masks are the bits of Control, Mod1 and Mod4: 4, 8 and 64.
static const struct named_key KEYS[] = {
    {"ctrl", KEY_LEFTCTRL, 1u << 2},
    {"alt", KEY_LEFTALT, 1u << 3},
    {"super", KEY_LEFTMETA, 1u << 6},
    {"space", KEY_SPACE, 0},
    {"escape", KEY_ESC, 0},
    {"return", KEY_ENTER, 0},
    {"down", KEY_DOWN, 0},
    {"v", KEY_V, 0},
};

// The match is exact and case-sensitive: "Ctrl" is unknown.
static const struct named_key* find_key(const char* name) {
    for (size_t i = 0; i < sizeof KEYS / sizeof KEYS[0]; ++i) {
        if (strcmp(KEYS[i].name, name) == 0)
            return &KEYS[i];
    }
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s KEY[+KEY...]\n", argv[0]);
        return 2;
    }
    const struct named_key* keys[8];
    int count = 0;
    char* spec = strdup(argv[1]);
    // strtok() writes into its string, hence the copy, and skips empty parts: "alt++v" gives two
    // keys. The bound on count keeps the writes inside the array.
    for (char* part = strtok(spec, "+"); part && count < 8; part = strtok(NULL, "+")) {
        keys[count] = find_key(part);
        if (!keys[count]) {
            fprintf(stderr, "unknown key: %s\n", part);
            return 2;
        }
        ++count;
    }

    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    // The globals are announced during this roundtrip; before it, seat and manager are still NULL.
    wl_display_roundtrip(display);
    if (!seat || !manager) {
        fprintf(stderr, "the compositor offers no virtual keyboard\n");
        return 1;
    }

    struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    struct xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    struct xkb_keymap* keymap =
        xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    // The terminating zero is part of what is sent: the protocol's XKB text format is a
    // null-terminated string.
    size_t size = strlen(text) + 1;
    int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != (ssize_t)size)
        return 1;

    struct zwp_virtual_keyboard_v1* keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
    // Has to come before any key: the protocol makes a key without a keymap an error. The
    // compositor reads the text through the descriptor, so the size goes with it.
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
    wl_display_roundtrip(display);
    usleep(100 * 1000);

    // Timestamps only need to rise: "alt+v" uses 1 and 2 for the presses, 3 and 4 for the
    // releases.
    unsigned mods = 0;
    unsigned time = 1;
    // Keys go down in the order given, so modifiers must be named first: in "alt+v" the mask is 8
    // before v is pressed, while "v+alt" would press a plain v.
    for (int i = 0; i < count; ++i) {
        zwp_virtual_keyboard_v1_key(keyboard, time++, keys[i]->code, WL_KEYBOARD_KEY_STATE_PRESSED);
        if (keys[i]->mod_mask) {
            mods |= keys[i]->mod_mask;
            // The modifier state is a request of its own beside the key. The zeros are the latched
            // and locked modifiers and the layout group.
            zwp_virtual_keyboard_v1_modifiers(keyboard, mods, 0, 0, 0);
        }
        wl_display_roundtrip(display);
        usleep(20 * 1000);
    }
    // Released in reverse, so the plain key comes up while its modifiers are still held. For
    // "ctrl+alt+space" the mask stays 12 through space, then falls to 4 and 0.
    for (int i = count - 1; i >= 0; --i) {
        zwp_virtual_keyboard_v1_key(keyboard, time++, keys[i]->code,
                                    WL_KEYBOARD_KEY_STATE_RELEASED);
        if (keys[i]->mod_mask) {
            mods &= ~keys[i]->mod_mask;
            zwp_virtual_keyboard_v1_modifiers(keyboard, mods, 0, 0, 0);
        }
        wl_display_roundtrip(display);
        usleep(20 * 1000);
    }
    zwp_virtual_keyboard_v1_destroy(keyboard);
    // Makes sure the compositor has handled the requests above before the connection closes.
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
