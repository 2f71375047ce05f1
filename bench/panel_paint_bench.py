#!/usr/bin/env python3
"""How soon the panel shows what a key asked for, measured from outside in a private X session,
with 1 000 and with 100 000 history rows:

- the first alt+v after a start, pressed a second after the tray icon shows, to the panel
  mapped and to its first page painted, measured the same way for the second opening;
- alt+v to the panel painted with its first page: median and p95 of 20 openings (the first
  opening apart);
- End, pressed in the search field, to the last row of the whole history painted: median and
  p95 of 10 presses, each from a panel freshly opened at its top.

The same again with two long texts among the newest rows, a 14.9 MiB text of one line and a log
of 200 000 lines (14 MB): the panel must paint them as fast as short ones (10 000 rows are
measured with and without them), and the program must rest once the panel is closed (its CPU
use over 10 s, 10 s after the last Escape). With them, the detail drawer is opened on each
from the row's menu: Return on its Details entry to the drawer painted, median of 5.

With --favorites, the same two texts are favorites among 200 short ones: the first Ctrl+2 to
the Favorites tab painted, then a letter typed in its search and taken back again to its rows
painted, median and p95 of 10 each, and the resident memory after them and 10 s after the last
Escape.

"Painted" is read off the screen: the pixels of the panel's list are grabbed as fast as the X server hands
them over, and a press counts until the first grab that already shows what the screen settles
on (checked again 600 ms later, so a paint in two steps counts until its last step).

Usage: bench/panel_paint_bench.py       (builds the Release program in build-release)
       bench/panel_paint_bench.py --long-texts   (only 10 000 rows without and with them)
       bench/panel_paint_bench.py --favorites    (only the two texts as favorites)
QUARLO_BUILD_DIR picks another build folder; QUARLO_PROGRAM a ready executable.
Run on demand; it is not part of scripts/test.
"""

import ctypes
import hashlib
import json
import os
import sqlite3
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import startup_bench as sb  # noqa: E402

OPEN_RUNS = 20
END_RUNS = 10
DRAWER_RUNS = 5
TAB_RUNS = 10
SHORT_FAVORITES = 200
# The middle of the first row below the list's top, and the distance between rows, in the panel.
FIRST_ROW_Y = 175
ROW_STEP = 64
# The Details entry of a history row's menu: the third.
DETAILS_ENTRY = 3
SETTLE = 0.6
SEARCH_SETTLE = 3
# The list's area in the panel (header 52, search bar 82, the list's margin 8; bottom bar 18).
LIST_TOP = 142
LIST_BOTTOM = 26
ALL_PLANES = ctypes.c_ulong(-1)
Z_PIXMAP = 2


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
    ]


class Screen(sb.Display):
    """The start-up bench's display, with grabs of a screen area."""

    def __init__(self):
        super().__init__()
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

    def geometry(self, window):
        attrs = self.attributes(window)
        return (attrs.x, attrs.y, attrs.width, attrs.height) if attrs else None

    def grab(self, area):
        """A digest of the pixels of `area` (x, y, w, h) on the root window as shown now."""
        x, y, w, h = area
        self.x.XSync(self.dpy, 0)
        image = self.x.XGetImage(self.dpy, self.root, x, y, w, h, ALL_PLANES, Z_PIXMAP)
        if not image:
            return None
        try:
            size = image.contents.bytes_per_line * image.contents.height
            return hashlib.blake2b(ctypes.string_at(image.contents.data, size), digest_size=16).digest()
        finally:
            self.x.XDestroyImage(image)


def time_to_paint(screen, area, press, ready=lambda: True, timeout=10, settle=SETTLE):
    """Seconds from `press()` to the first grab of `area` that equals what it settles on (for
    `settle` seconds); None when it settles on what it showed before."""
    before = screen.grab(area) if ready() else None
    frames = []
    started = time.monotonic()
    press()
    deadline = started + timeout
    while time.monotonic() < deadline:
        if ready():
            frames.append((time.monotonic(), screen.grab(area)))
            if len(frames) > 1 and frames[-1][0] - frames[0][0] > settle and \
                    all(f[1] == frames[-1][1] for f in frames if f[0] > frames[-1][0] - settle):
                break
        else:
            time.sleep(0.0005)
    final = frames[-1][1]
    if final == before:
        return None
    first = next(t for t, digest in frames if digest == final and
                 all(d == final for t2, d in frames if t2 >= t))
    return first - started


def list_area(screen, panel):
    # The list's part of the panel: below the header and the search bar, whose text cursor
    # blinks, and above the bottom bar.
    x, y, w, h = screen.geometry(panel)
    return (x + 8, y + LIST_TOP, w - 16, h - LIST_TOP - LIST_BOTTOM)


def first_open(screen, press):
    """The panel, and seconds from `press()` to it mapped and to its list painted as it settles."""
    started = time.monotonic()
    press()
    if not sb.wait_until(lambda: screen.panel() is not None, 10, 0.0005):
        sys.exit("panel_paint_bench: the hotkey did not open the panel")
    mapped = time.monotonic() - started
    panel = screen.panel()
    area = list_area(screen, panel)
    frames = []
    while not frames or frames[-1][0] - frames[0][0] < 2 * SETTLE:
        frames.append((time.monotonic(), screen.grab(area)))
    final = frames[-1][1]
    painted = next(t for t, digest in frames if all(d == final for t2, d in frames if t2 >= t))
    return panel, mapped, painted - started


def p95(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(0.95 * (len(ordered) - 1))))]


def figures(name, values, rows):
    if None in values:
        print(f"{rows:>7} rows: {name}: the list did not change ({values.count(None)} of "
              f"{len(values)})", flush=True)
        return
    print(f"{rows:>7} rows: {name}: median {sb.ms(statistics.median(values))}, "
          f"p95 {sb.ms(p95(values))} of {len(values)} (min {sb.ms(min(values))}, "
          f"max {sb.ms(max(values))}; load {sb.load()})", flush=True)


def one_line_text():
    words = []
    size = 0
    i = 0
    while size < int(14.9 * 1024 * 1024):
        word = f"word{i} "
        words.append(word)
        size += len(word)
        i += 1
    return "".join(words)


def log_text():
    return "".join(f"2026-12-18 02:{i // 6000 % 60:02d}:{i // 100 % 60:02d} INFO worker[{i % 7}] step {i} of "
                   f"the nightly job done\n" for i in range(200000))


def add_long_texts(profile):
    with sqlite3.connect(profile.db) as db:
        for text in (one_line_text(), log_text()):
            db.execute("INSERT INTO clipboard_items (content_type, content_text, source_app, created_at, "
                       "size_bytes, normalized_hash, content_hash) VALUES ('text', ?, 'bench', "
                       "strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), ?, randomblob(32), randomblob(32))",
                       (text, len(text.encode())))
    index_new_rows(profile)


def add_long_favorites(profile):
    texts = [f"Favorite {i}, a short note kept for later" for i in range(SHORT_FAVORITES)]
    with sqlite3.connect(profile.db) as db:
        for text in texts + [one_line_text(), log_text()]:
            db.execute("INSERT INTO favorites (category, added_at, content_type, content_text, source_app, "
                       "created_at, size_bytes) VALUES ('General', strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), "
                       "'text', ?, 'bench', strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), ?)",
                       (text, len(text.encode())))
    index_new_rows(profile)


def index_new_rows(profile):
    # The start after the insert indexes the new rows, so the measured run doesn't.
    profile.start()
    profile.wait_running()
    time.sleep(20)
    profile.stop()


def drawer_open(screen, panel, row):
    """Seconds from Return on the Details entry of the menu of `row` (0 the first) to the
    drawer painted, the panel opened afresh before and closed after."""
    screen.press(b"Alt_L", b"v")
    sb.wait_until(lambda: screen.mapped(panel), 5)
    time.sleep(SETTLE)
    x, y, _, _ = screen.geometry(panel)
    screen.xtst.XTestFakeMotionEvent(screen.dpy, -1, x + 150, y + FIRST_ROW_Y + row * ROW_STEP, 0)
    screen.xtst.XTestFakeButtonEvent(screen.dpy, 3, 1, 0)
    screen.xtst.XTestFakeButtonEvent(screen.dpy, 3, 0, 0)
    screen.x.XFlush(screen.dpy)
    if not sb.wait_until(screen.menu_open, 5):
        sys.exit("panel_paint_bench: the row's menu did not open")
    # A menu takes keys once it has the keyboard grab.
    time.sleep(0.5)
    for _ in range(DETAILS_ENTRY):
        screen.press(b"Down")
        time.sleep(0.1)
    seconds = time_to_paint(screen, list_area(screen, panel), lambda: screen.press(b"Return"))
    screen.press(b"Escape")
    time.sleep(0.3)
    if screen.mapped(panel):
        screen.press(b"Alt_L", b"v")
    sb.wait_until(lambda: not screen.mapped(panel), 5)
    return seconds


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat", encoding="utf-8") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def start_for_panel(screen, profile):
    path = profile.app_dir / "config.json"
    config = json.loads(path.read_text(encoding="utf-8")) if path.exists() else {}
    config.update({"history_max_items": 100000, "auto_delete": False, "first_run": False,
                   "close_on_outside_click": False})
    path.write_text(json.dumps(config, indent=2), encoding="utf-8")
    profile.start()
    if not sb.wait_until(screen.tray_icon_docked, 30):
        sys.exit("panel_paint_bench: the tray icon did not appear")
    time.sleep(1)


def resting(profile, label):
    """Prints the CPU use over 10 s, 10 s after the last Escape, and the resident memory."""
    time.sleep(10)
    before = cpu_seconds(profile.process.pid)
    time.sleep(10)
    print(f"{label:>7} rows: CPU 10 s after the last Escape: "
          f"{100 * (cpu_seconds(profile.process.pid) - before) / 10:.1f} % of a core over 10 s, "
          f"resident {sb.resident_mib(profile.process.pid):.0f} MiB", flush=True)


def bench_rows(screen, program, rows, long_texts=False):
    profile = sb.Profile(program)
    profile.fill(rows)
    if long_texts:
        add_long_texts(profile)
        rows_label = f"{rows} + 2 long"
    else:
        rows_label = rows
    start_for_panel(screen, profile)

    def toggle():
        screen.press(b"Alt_L", b"v")

    panel, mapped, painted = first_open(screen, toggle)
    print(f"{rows_label:>7} rows: first alt+v after the start to the panel mapped {sb.ms(mapped)}, "
          f"to its first page painted {sb.ms(painted)} (load {sb.load()})", flush=True)
    time.sleep(1)
    area = list_area(screen, panel)
    toggle()
    sb.wait_until(lambda: not screen.mapped(panel), 5)
    time.sleep(1)
    _, mapped, painted = first_open(screen, toggle)
    print(f"{rows:>7} rows: the second alt+v, measured the same way, to the panel mapped "
          f"{sb.ms(mapped)}, to its first page painted {sb.ms(painted)} (load {sb.load()})", flush=True)
    toggle()
    sb.wait_until(lambda: not screen.mapped(panel), 5)

    opens = []
    for _ in range(OPEN_RUNS):
        time.sleep(0.3)
        opens.append(time_to_paint(screen, area, toggle, lambda: screen.mapped(panel)))
        toggle()
        sb.wait_until(lambda: not screen.mapped(panel), 5)
    figures("alt+v to the panel painted with its first page", opens, rows_label)

    ends = []
    for _ in range(END_RUNS):
        time.sleep(0.3)
        toggle()
        sb.wait_until(lambda: screen.mapped(panel), 5)
        time.sleep(SETTLE)
        ends.append(time_to_paint(screen, area, lambda: screen.press(b"End")))
        toggle()
        sb.wait_until(lambda: not screen.mapped(panel), 5)
    figures("End to the last row painted", ends, rows_label)
    if long_texts:
        # The log is the newer of the two. They take turns, so each opening shows another text
        # whether or not the drawer stayed open.
        opens = {0: [], 1: []}
        for _ in range(DRAWER_RUNS):
            for row, times in opens.items():
                time.sleep(0.3)
                times.append(drawer_open(screen, panel, row))
        for row, name in ((0, "the log of 200 000 lines"), (1, "the text of one line")):
            figures(f"Details of {name} to the drawer painted", opens[row], rows_label)
    resting(profile, rows_label)
    profile.stop()


def bench_favorites(screen, program):
    profile = sb.Profile(program)
    profile.fill(1000)
    add_long_favorites(profile)
    label = f"{SHORT_FAVORITES} + 2 long favorite"
    start_for_panel(screen, profile)
    screen.press(b"Alt_L", b"v")
    if not sb.wait_until(lambda: screen.panel() is not None and screen.mapped(screen.panel()), 10):
        sys.exit("panel_paint_bench: the hotkey did not open the panel")
    panel = screen.panel()
    area = list_area(screen, panel)
    time.sleep(SETTLE)
    first = time_to_paint(screen, area, lambda: screen.press(b"Control_L", b"2"))
    print(f"{label:>7} rows: the first Ctrl+2 to the Favorites tab painted {sb.ms(first)} "
          f"(load {sb.load()})", flush=True)
    # Only the long texts hold a "w": each press changes the rows shown, through a query. The
    # search looks through the whole texts in the store, which takes longer than SETTLE.
    narrow = []
    widen = []
    for _ in range(TAB_RUNS):
        time.sleep(0.3)
        narrow.append(time_to_paint(screen, area, lambda: screen.press(b"w"), settle=SEARCH_SETTLE))
        time.sleep(0.3)
        widen.append(time_to_paint(screen, area, lambda: screen.press(b"BackSpace")))
    figures("\"w\" in the Favorites search to its rows painted", narrow, label)
    figures("Backspace to all favorites painted", widen, label)
    print(f"{label:>7} rows: resident with the Favorites tab shown "
          f"{sb.resident_mib(profile.process.pid):.0f} MiB", flush=True)
    screen.press(b"Escape")
    sb.wait_until(lambda: not screen.mapped(panel), 5)
    resting(profile, label)
    profile.stop()


def main():
    program = sb.program_in_session(__file__)
    screen = Screen()
    if "--favorites" in sys.argv:
        bench_favorites(screen, program)
        return
    if "--long-texts" not in sys.argv:
        for rows in (1000, 100000):
            bench_rows(screen, program, rows)
    bench_rows(screen, program, 10000)
    bench_rows(screen, program, 10000, long_texts=True)


if __name__ == "__main__":
    main()
