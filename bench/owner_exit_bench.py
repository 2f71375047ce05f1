#!/usr/bin/env python3
"""The take-over of an exited owner's text, measured on the real program from outside in a
private X session: a Tk program (tests/support/x11/tk_clipboard_owner.py) copies a text, the
program stores it, the Tk program exits; timed from the moment it starts to close its windows
(its "done", which comes before its process ends) until the program owns the clipboard again,
with that text (checked with `xclip -o` once the Tk process has ended). Median and p95 over 20
exits.

Usage: bench/owner_exit_bench.py        (builds the Release program in build-release)
QUARLO_BUILD_DIR picks another build folder; QUARLO_PROGRAM a ready executable. Needs
python3-tk and xclip. Run on demand; it is not part of scripts/test.
"""

import ctypes
import sqlite3
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from startup_bench import Display, Profile, ROOT, load, p95, program_in_session, wait_until  # noqa: E402

TK_OWNER = ROOT / "tests" / "support" / "x11" / "tk_clipboard_owner.py"
EXITS = 20


class ClipboardOwner:
    """Who owns CLIPBOARD, asked over one connection, without a process per poll."""

    def __init__(self):
        self.display = Display()
        x = self.display.x
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetSelectionOwner.restype = ctypes.c_ulong
        x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.clipboard = x.XInternAtom(self.display.dpy, b"CLIPBOARD", 0)

    def now(self):
        return self.display.x.XGetSelectionOwner(self.display.dpy, self.clipboard)


def pasted():
    result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                            timeout=10)
    return result.stdout if result.returncode == 0 else None


def main():
    program = program_in_session(__file__)
    owner = ClipboardOwner()
    profile = Profile(program)
    profile.start()
    profile.wait_running()
    time.sleep(2)
    db = sqlite3.connect(f"file:{profile.db}?mode=ro", uri=True)
    takeovers = []
    for index in range(EXITS):
        text = f"text {index} of a Tk program that exits"
        tk = subprocess.Popen([sys.executable, str(TK_OWNER), "--hold", "1.5", text],
                              stdout=subprocess.PIPE, text=True)
        if not tk.stdout.readline().startswith("copied"):
            sys.exit("owner_exit_bench: the Tk owner did not copy")

        def stored():
            row = db.execute("SELECT content_text FROM clipboard_items ORDER BY id DESC "
                             "LIMIT 1").fetchone()
            return row is not None and row[0] == text

        if not wait_until(stored, 10, 0.005):
            sys.exit(f"owner_exit_bench: copy {index} was not stored")
        # The server may hear of the exit a moment after the process has ended.
        tk_window = owner.now()
        # Tk says "done" right before it destroys its windows, the clipboard's owner among
        # them; the interpreter's own exit comes after that.
        if tk.stdout.readline().strip() != "done":
            sys.exit("owner_exit_bench: the Tk owner did not end")
        exited = time.monotonic()

        def taken_over():
            return owner.now() not in (0, tk_window)

        if not wait_until(taken_over, 5, 0.0005):
            sys.exit(f"owner_exit_bench: exit {index}: nobody took the clipboard over")
        takeovers.append(time.monotonic() - exited)
        tk.wait(10)
        if pasted() != text.encode():
            sys.exit(f"owner_exit_bench: exit {index}: the clipboard holds {pasted()!r}")
    db.close()
    count = db_rows(profile)
    profile.stop()
    print(f"exited owner's text pasteable again: median {statistics.median(takeovers) * 1000:.1f} ms, "
          f"p95 {p95(takeovers) * 1000:.1f} ms, max {max(takeovers) * 1000:.1f} ms over "
          f"{len(takeovers)} exits; {count} rows for {EXITS} copies (load {load()})", flush=True)


def db_rows(profile):
    db = sqlite3.connect(f"file:{profile.db}?mode=ro", uri=True)
    try:
        return db.execute("SELECT COUNT(*) FROM clipboard_items").fetchone()[0]
    finally:
        db.close()


if __name__ == "__main__":
    main()
