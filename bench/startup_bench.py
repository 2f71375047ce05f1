#!/usr/bin/env python3
"""Start-up figures of the real program, measured from outside in a private X session.

- start to tray icon docked, with 10 000 and with 100 000 history rows: median and p95 of 15
  starts with the start-up check forced (last_clean_shutdown false), and of 15 clean starts;
- the same for CopyQ (when installed) in the same session, with 10 000 texts, the most one of
  its tabs holds, and its resident memory 5 s after a start;
- the database's quick_check by itself (sqlite3's own timer), median of 5, and the full-text
  index's integrity check that every opening runs;
- hotkey press to panel mapped: median of 20 (the first open, which builds the native window,
  apart);
- resident memory 5 s after a start, with 10 000 and with 100 000 rows;
- the tray's Help, pressed once the help window has been built ahead of its use, to the window
  mapped: the first opening and the one after it.

Usage: bench/startup_bench.py            (builds the Release program in build-release)
QUARLO_BUILD_DIR picks another build folder; QUARLO_PROGRAM a ready executable.
Run on demand; it is not part of scripts/test.
"""

import ctypes
import ctypes.util
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CLASS_NAME = b"quarlo-clipboard"
IS_VIEWABLE = 2
START_RUNS = 15
CHECK_RUNS = 5
HOTKEY_RUNS = 20
# The help window's first size on a large screen.
HELP_SIZE = (900, 720)


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
        ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
        ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
        ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
        ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


class XClassHint(ctypes.Structure):
    # Raw pointers: Xlib allocated them and XFree must get them back unchanged.
    _fields_ = [("res_name", ctypes.c_void_p), ("res_class", ctypes.c_void_p)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class Display:
    """Just enough Xlib to find our windows and press keys, without a process per poll."""

    def __init__(self):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 4
        self.x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        self.x.XGetClassHint.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                                 ctypes.c_int, ctypes.c_int] + [ctypes.c_void_p] * 3
        # Windows come and go between two requests: ignore BadWindow instead of exiting.
        self.on_error = ERROR_HANDLER(lambda display, event: 0)
        self.x.XSetErrorHandler(self.on_error)
        self.dpy = self.x.XOpenDisplay(None)
        if not self.dpy:
            sys.exit("startup_bench: cannot open the X display")
        self.root = self.x.XDefaultRootWindow(self.dpy)

    def children(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        kids, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(kids), ctypes.byref(count)):
            return []
        found = [kids[i] for i in range(count.value)]
        if kids:
            self.x.XFree(kids)
        return found

    def attributes(self, window):
        attrs = XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.dpy, window, ctypes.byref(attrs)):
            return None
        return attrs

    def ours(self, window, class_name=CLASS_NAME):
        hint = XClassHint()
        if not self.x.XGetClassHint(self.dpy, window, ctypes.byref(hint)):
            return False
        name = ctypes.string_at(hint.res_name) if hint.res_name else None
        for text in (hint.res_name, hint.res_class):
            if text:
                self.x.XFree(text)
        return name == class_name

    def windows(self, class_name=CLASS_NAME):
        """(window, parent, attributes) of every window of ours, to any depth."""
        found, stack = [], [(self.root, 0)]
        while stack:
            window, parent = stack.pop()
            for child in self.children(window):
                stack.append((child, window))
            if window != self.root and self.ours(window, class_name):
                attrs = self.attributes(window)
                if attrs:
                    found.append((window, parent, attrs))
        return found

    def tray_icon_docked(self, class_name=CLASS_NAME):
        return any(parent != self.root and a.map_state == IS_VIEWABLE and a.width <= 64
                   for _, parent, a in self.windows(class_name))

    def panel(self):
        for window, parent, a in self.windows():
            if (parent == self.root and a.map_state == IS_VIEWABLE and not a.override_redirect
                    and a.width > 100):
                return window
        return None

    def tray_icon(self):
        for window, parent, a in self.windows():
            if parent != self.root and a.map_state == IS_VIEWABLE and a.width <= 64:
                return window, a
        return None

    def menu_open(self):
        return any(a.map_state == IS_VIEWABLE and a.override_redirect and a.height > 100
                   for _, _, a in self.windows())

    def sized_window(self, width, height):
        """A mapped managed window of ours of that size (the window manager's frame holds it)."""
        for window, _, a in self.windows():
            if (a.map_state == IS_VIEWABLE and not a.override_redirect and a.width == width
                    and a.height == height):
                return window
        return None

    def click_centre(self, window, attrs, button):
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.x.XTranslateCoordinates(self.dpy, window, self.root, attrs.width // 2,
                                     attrs.height // 2, ctypes.byref(x), ctypes.byref(y),
                                     ctypes.byref(child))
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x.value, y.value, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, button, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, button, 0, 0)
        self.x.XFlush(self.dpy)

    def mapped(self, window):
        attrs = self.attributes(window)
        return bool(attrs) and attrs.map_state == IS_VIEWABLE

    def press(self, *keys):
        codes = [self.x.XKeysymToKeycode(self.dpy, self.x.XStringToKeysym(k)) for k in keys]
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x.XFlush(self.dpy)


def wait_until(check, timeout, step=0.002):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if check():
            return True
        time.sleep(step)
    return False


class Profile:
    """A private HOME, APPDATA and XDG folders holding one database."""

    def __init__(self, program):
        self.program = program
        self.folder = tempfile.TemporaryDirectory(prefix="quarlo-bench-")
        base = Path(self.folder.name)
        self.env = dict(os.environ)
        for name, relative in [("HOME", "home"), ("APPDATA", "roaming"), ("LOCALAPPDATA", "local"),
                               ("XDG_CONFIG_HOME", "home/.config"),
                               ("XDG_DATA_HOME", "home/.local/share"),
                               ("XDG_CACHE_HOME", "home/.cache"), ("TMPDIR", "tmp")]:
            (base / relative).mkdir(parents=True, exist_ok=True)
            self.env[name] = str(base / relative)
        # The help window's build ahead of use is logged at debug level.
        self.env["QT_LOGGING_RULES"] = "main.debug=true"
        self.app_dir = base / "roaming" / "Quarlo Clipboard"
        self.db = self.app_dir / "data" / "data.db"
        self.log = self.app_dir / "logs" / "quarlo_clipboard.log"
        self.process = None

    def start(self):
        self.process = subprocess.Popen([self.program], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def wait_running(self):
        if not wait_until(lambda: self.log.exists() and b" running" in self.log.read_bytes(),
                          30, 0.01):
            sys.exit("startup_bench: the program did not start")

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        code = self.process.wait(30)
        if code != 0:
            sys.exit(f"startup_bench: the program exited {code}")
        # The next start must find a log without this run's lines.
        self.log.unlink(missing_ok=True)

    def set_clean_shutdown(self, value):
        path = self.app_dir / "config.json"
        config = json.loads(path.read_text(encoding="utf-8")) if path.exists() else {}
        config["last_clean_shutdown"] = value
        path.write_text(json.dumps(config, indent=2), encoding="utf-8")

    def fill(self, rows):
        self.start()
        self.wait_running()
        self.stop()
        sql = f"""
            WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {rows})
            INSERT INTO clipboard_items (content_type, content_text, source_app, created_at,
                                         size_bytes, normalized_hash, content_hash)
            SELECT 'text', 'Clip number ' || i || ' copied from a document, some words to index '
                           || hex(randomblob(16)),
                   'bench', strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '-' || (i / 2) || ' seconds'),
                   80, randomblob(32), randomblob(32)
            FROM n;
        """
        subprocess.run(["sqlite3", str(self.db)], input=sql.encode(), check=True)
        # Rows written behind the program's back lack what its store fills in on its own
        # (their search signatures): one start does that work, so the measured starts don't.
        self.start()
        if not wait_until(lambda: self.log.exists()
                          and b"Substring index: older rows indexed" in self.log.read_bytes(), 300, 0.1):
            sys.exit("startup_bench: the store did not finish its upkeep of the inserted rows")
        self.stop()

    def time_to_tray(self, display):
        started = time.monotonic()
        self.start()
        if not wait_until(display.tray_icon_docked, 20):
            sys.exit("startup_bench: the tray icon did not appear")
        elapsed = time.monotonic() - started
        self.wait_running()
        # The icon of this run must be gone before the next one is looked for.
        self.stop()
        wait_until(lambda: not display.tray_icon_docked(), 10)
        return elapsed

    def sql_seconds(self, statement):
        """sqlite3's own timer for one statement, without the tool's start."""
        out = subprocess.run(["sqlite3", str(self.db)], input=f".timer on\n{statement}\n".encode(),
                             capture_output=True, check=True).stdout.decode()
        return float(re.search(r"Run Time: real ([0-9.]+)", out).group(1))


def ms(seconds):
    return f"{seconds * 1000:.1f} ms"


def p95(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(0.95 * (len(ordered) - 1))))]


def spread(values):
    return f"{ms(statistics.median(values))} (p95 {ms(p95(values))})"


def resident_mib(pid):
    with open(f"/proc/{pid}/status", encoding="utf-8") as status:
        return int(next(line.split()[1] for line in status if line.startswith("VmRSS:"))) / 1024


def bench_start(display, program, rows):
    profile = Profile(program)
    profile.fill(rows)
    checked, clean = [], []
    for _ in range(CHECK_RUNS):
        profile.set_clean_shutdown(False)
        checked.append(profile.time_to_tray(display))
    for _ in range(START_RUNS):
        clean.append(profile.time_to_tray(display))
    quick = [profile.sql_seconds("PRAGMA quick_check;") for _ in range(CHECK_RUNS)]
    # Run by a worker once the program is up, forced check or not.
    fts = [profile.sql_seconds("INSERT INTO clips_fts (clips_fts, rank) VALUES "
                               "('integrity-check', 1);") for _ in range(CHECK_RUNS)]
    size = profile.db.stat().st_size / (1 << 20)
    print(f"{rows:>7} rows ({size:.1f} MiB): start to tray icon, clean start {spread(clean)} "
          f"of {START_RUNS}, check forced {spread(checked)} of {CHECK_RUNS}; quick_check alone "
          f"{ms(statistics.median(quick))}, full-text integrity check alone "
          f"{ms(statistics.median(fts))} (load {load()})", flush=True)
    return profile


COPYQ_CLASS = b"copyq"


def bench_copyq(display, rows):
    """CopyQ's start to its tray icon and its idle memory, over `rows` texts like ours."""
    program = shutil.which("copyq")
    if not program:
        print("CopyQ is not installed: no figures beside ours", flush=True)
        return
    profile = Profile(program)
    env = profile.env

    def start():
        return subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def stop(process):
        subprocess.run([program, "exit"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        process.wait(30)
        wait_until(lambda: not display.tray_icon_docked(COPYQ_CLASS), 10)

    process = start()
    if not wait_until(lambda: display.tray_icon_docked(COPYQ_CLASS), 20):
        sys.exit("startup_bench: CopyQ's tray icon did not appear")
    script = (f"config('maxitems', {rows}); var texts = []; for (var i = 1; i <= {rows}; ++i) "
              "texts.push('Clip number ' + i + ' copied from a document, some words to index ' "
              "+ Math.random().toString(16).slice(2) + Math.random().toString(16).slice(2)); "
              "add.apply(this, texts); size()")
    held = subprocess.run([program, "eval", script], env=env, capture_output=True, check=True,
                          timeout=300).stdout.decode().strip()
    stop(process)
    times = []
    for _ in range(START_RUNS):
        started = time.monotonic()
        process = start()
        if not wait_until(lambda: display.tray_icon_docked(COPYQ_CLASS), 20):
            sys.exit("startup_bench: CopyQ's tray icon did not appear")
        times.append(time.monotonic() - started)
        stop(process)
    process = start()
    wait_until(lambda: display.tray_icon_docked(COPYQ_CLASS), 20)
    time.sleep(5)
    rss = resident_mib(process.pid)
    stop(process)
    print(f"CopyQ, {held} texts: start to tray icon {spread(times)} of {START_RUNS}; idle resident "
          f"memory 5 s after start {rss:.1f} MiB (load {load()})", flush=True)


def load():
    return " ".join(f"{value:.2f}" for value in os.getloadavg())


def open_help_from_tray(display):
    """Seconds from the tray menu's Help pressed to the help window mapped."""
    icon = display.tray_icon()
    if not icon:
        sys.exit("startup_bench: no tray icon")
    display.click_centre(*icon, 3)
    if not wait_until(display.menu_open, 5):
        sys.exit("startup_bench: the tray menu did not open")
    time.sleep(0.3)  # the menu takes the keyboard once it is up
    # From the bottom: Exit, Donate, Follow on X, Help.
    for _ in range(4):
        display.press(b"Up")
    started = time.monotonic()
    display.press(b"Return")
    if not wait_until(lambda: display.sized_window(*HELP_SIZE) is not None, 10, 0.001):
        sys.exit("startup_bench: the help window did not open")
    elapsed = time.monotonic() - started
    window = display.sized_window(*HELP_SIZE)
    time.sleep(0.3)
    display.press(b"Escape")
    wait_until(lambda: not display.mapped(window), 5)
    return elapsed


def bench_idle_and_help(display, profile, rows):
    profile.start()
    profile.wait_running()
    time.sleep(5)
    print(f"{rows:>7} rows: idle resident memory 5 s after start "
          f"{resident_mib(profile.process.pid):.1f} MiB (load {load()})", flush=True)
    if b"Help window prewarmed." not in profile.log.read_bytes():
        sys.exit("startup_bench: the help window was not built ahead of its use")
    first = open_help_from_tray(display)
    second = open_help_from_tray(display)
    print(f"{rows:>7} rows: tray Help to help window mapped, first opening after the pre-build "
          f"{ms(first)}, second {ms(second)} (load {load()})", flush=True)
    profile.stop()


def bench_hotkey(display, profile):
    profile.start()
    profile.wait_running()
    time.sleep(5)

    started = time.monotonic()
    display.press(b"Alt_L", b"v")
    if not wait_until(lambda: display.panel() is not None, 10, 0.001):
        sys.exit("startup_bench: the hotkey did not open the panel")
    first = time.monotonic() - started
    panel = display.panel()
    display.press(b"Alt_L", b"v")
    wait_until(lambda: not display.mapped(panel), 5)

    times = []
    for _ in range(HOTKEY_RUNS):
        time.sleep(0.3)
        started = time.monotonic()
        display.press(b"Alt_L", b"v")
        if not wait_until(lambda: display.mapped(panel), 5, 0.0005):
            sys.exit("startup_bench: the panel did not map")
        times.append(time.monotonic() - started)
        time.sleep(0.2)
        display.press(b"Alt_L", b"v")
        wait_until(lambda: not display.mapped(panel), 5)
    print(f"hotkey press to panel mapped: median {ms(statistics.median(times))} of {HOTKEY_RUNS} "
          f"(min {ms(min(times))}, max {ms(max(times))}); first open {ms(first)} (load {load()})",
          flush=True)
    profile.stop()


def program_in_session(script):
    """The program to measure, inside a private X session: outside one, builds the Release
    program when QUARLO_PROGRAM does not name one and runs `script` again inside a session."""
    if "QUARLO_BENCH_INSIDE" not in os.environ:
        program = os.environ.get("QUARLO_PROGRAM")
        if not program:
            build = ROOT / os.environ.get("QUARLO_BUILD_DIR", "build-release")
            subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
                            "-DCMAKE_BUILD_TYPE=Release", "-DQUARLO_BUILD_TESTS=OFF",
                            "-DQUARLO_BUILD_BENCH=OFF"], check=True, stdout=subprocess.DEVNULL)
            subprocess.run(["cmake", "--build", str(build), "--target", "quarlo-clipboard"],
                           check=True)
            program = str(build / "src" / "quarlo-clipboard")
        env = dict(os.environ, QUARLO_BENCH_INSIDE="1", QUARLO_PROGRAM=program)
        os.execvpe(str(ROOT / "scripts" / "xvfb-session"),
                   [str(ROOT / "scripts" / "xvfb-session"), sys.executable, script, *sys.argv[1:]], env)
    return os.environ["QUARLO_PROGRAM"]


def main():
    program = program_in_session(__file__)
    display = Display()
    bench_copyq(display, 10000)
    profile = bench_start(display, program, 10000)
    bench_idle_and_help(display, profile, 10000)
    profile = bench_start(display, program, 100000)
    bench_idle_and_help(display, profile, 100000)
    bench_hotkey(display, profile)


if __name__ == "__main__":
    main()
