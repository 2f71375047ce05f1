#!/usr/bin/env python3
"""A Tk program that copies texts as Tk programs do: it takes CLIPBOARD at its first copy and
keeps it, each later copy only changing what it serves, so the X server sends no notice.

Usage: tk_clipboard_owner.py [--every SECONDS] [--hold SECONDS] [--busy SECONDS] TEXT...
Copies each TEXT in turn, SECONDS apart (a TEXT beginning with "@" names a file whose content
is copied), prints "copied INDEX MONOTONIC" after each copy (MONOTONIC is time.monotonic(), the
clock of CLOCK_MONOTONIC), keeps serving the last text for --hold seconds, prints "done" and
exits. With --busy, it is busy for that long right after its first copy, as a program that
works before it returns to its event loop: every request of that time is answered late.
"""

import argparse
import sys
import time
import tkinter


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--every", type=float, default=1.0)
    parser.add_argument("--hold", type=float, default=0.0)
    parser.add_argument("--busy", type=float, default=0.0)
    parser.add_argument("texts", nargs="+")
    args = parser.parse_args()
    texts = []
    for text in args.texts:
        if text.startswith("@"):
            with open(text[1:], encoding="utf-8") as source:
                text = source.read()
        texts.append(text)

    root = tkinter.Tk()
    root.withdraw()

    def copy(index):
        root.clipboard_clear()
        root.clipboard_append(texts[index])
        # The first copy asks the server for the selection; the request must leave now.
        root.update_idletasks()
        print(f"copied {index} {time.monotonic():.6f}", flush=True)
        if index == 0 and args.busy > 0:
            time.sleep(args.busy)
        if index + 1 < len(texts):
            root.after(int(args.every * 1000), copy, index + 1)
        else:
            root.after(int(args.hold * 1000), finish)

    def finish():
        print("done", flush=True)
        root.destroy()

    root.after(0, copy, 0)
    root.mainloop()


if __name__ == "__main__":
    sys.exit(main())
