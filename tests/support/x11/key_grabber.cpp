// Another X client that holds one key combination, as a program with the same global hotkey
// would: `key_grabber KEYSYM MODIFIERS` (MODIFIERS a sum of 4 Control, 8 Alt, 1 Shift), then
// "ready" on standard output; it holds the keys until it is killed.

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(argv[1]));
    const unsigned int modifiers = unsigned(std::atoi(argv[2]));
    // With and without NumLock and CapsLock, as a hotkey service grabs.
    for (unsigned int locks : {0u, unsigned(Mod2Mask), unsigned(LockMask), unsigned(Mod2Mask | LockMask)})
        XGrabKey(display, code, modifiers | locks, DefaultRootWindow(display), True, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        pause();
}
