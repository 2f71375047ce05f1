#!/usr/bin/env python3
"""Plays another clipboard manager, or asks who manages the clipboard, over Tk.

Usage: clipboard_manager_probe.py hold   owns CLIPBOARD_MANAGER, prints "held", keeps it
                                          until its standard input closes, then exits
       clipboard_manager_probe.py ask    prints the targets the owner of CLIPBOARD_MANAGER
                                          offers, space-separated, or "none"
"""

import sys
import tkinter


def main():
    root = tkinter.Tk()
    root.withdraw()
    if sys.argv[1:] == ["hold"]:
        root.selection_handle(lambda offset, length: "", selection="CLIPBOARD_MANAGER")
        root.selection_own(selection="CLIPBOARD_MANAGER")
        root.update_idletasks()
        print("held", flush=True)
        root.tk.createfilehandler(sys.stdin, tkinter.READABLE, lambda *_: root.destroy())
        root.mainloop()
        return 0
    if sys.argv[1:] == ["ask"]:
        try:
            targets = root.selection_get(selection="CLIPBOARD_MANAGER", type="TARGETS")
        except tkinter.TclError:
            targets = "none"
        print(targets if isinstance(targets, str) else " ".join(targets), flush=True)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
