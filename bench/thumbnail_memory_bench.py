#!/usr/bin/env python3
"""Memory of image thumbnails in the real program, side by side with CopyQ, in one private X
session. Both get the same history: 1 000 screenshot-like PNGs of 1600 x 900, about 300 KiB
each.

- ours: resident memory 5 s after the start; 3 s after alt+v shows the panel on its first page
  of 200 image rows; 2 s after it hid again; then shown again and scrolled by the wheel through
  all 1 000 rows (the peak during the scroll, and at its end); and hidden once more;
- CopyQ (Debian's `copyq`, when installed): resident memory 5 s after its start with the same
  images in its history; 3 s after `copyq show` shows its list; after End in that list; 2 s
  after `copyq hide`.

Usage: bench/thumbnail_memory_bench.py    (builds the Release program in build-release)
QUARLO_BUILD_DIR picks another build folder; QUARLO_PROGRAM a ready executable;
QUARLO_BENCH_ROWS another number of images. Run on demand; it is not part of scripts/test.
"""

import os
import random
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from startup_bench import Display, Profile, load, program_in_session, wait_until  # noqa: E402

ROWS = int(os.environ.get("QUARLO_BENCH_ROWS", "1000"))
WIDTH, HEIGHT = 1600, 900
WHEEL_DOWN = 5
SETTLE_S = 3


def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


class Screenshots:
    """Distinct PNGs that compress like screenshots: bands of flat colour with short runs of
    noise, each band a few lines tall."""

    def __init__(self):
        rand = random.Random(1)
        self.lines = []
        for _ in range(64):
            base = bytes([rand.randrange(40, 90), rand.randrange(40, 90), rand.randrange(90, 160)])
            line = bytearray(base * WIDTH)
            for _ in range(rand.randrange(6, 16)):
                start, length = rand.randrange(WIDTH - 60), rand.randrange(10, 60)
                line[start * 3:(start + length) * 3] = rand.randbytes(length * 3)
            self.lines.append(b"\0" + bytes(line))

    def png(self, seed):
        rand = random.Random(seed)
        rows = []
        while len(rows) < HEIGHT:
            rows += [self.lines[rand.randrange(len(self.lines))]] * rand.randrange(1, 6)
        header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
                + png_chunk(b"IDAT", zlib.compress(b"".join(rows[:HEIGHT]), 6))
                + png_chunk(b"IEND", b""))


def status_mib(pid, field):
    with open(f"/proc/{pid}/status", encoding="utf-8") as status:
        return int(next(line.split()[1] for line in status if line.startswith(field + ":"))) / 1024


def reset_peak(pid):
    with open(f"/proc/{pid}/clear_refs", "w", encoding="ascii") as refs:
        refs.write("5")


def report(program, step, mib, base=None):
    rise = f" ({mib - base:+.1f} MiB)" if base is not None else ""
    print(f"{program:>6}: {step:<52} {mib:7.1f} MiB{rise}", flush=True)


def bench_ours(display, program, images):
    profile = Profile(program)
    profile.start()
    profile.wait_running()
    profile.stop()
    with sqlite3.connect(profile.db) as db:
        for i, png in enumerate(images):
            db.execute("INSERT INTO clipboard_items (content_type, content_blob, source_app, "
                       "created_at, size_bytes, content_hash) VALUES ('image', ?, 'bench', "
                       "strftime('%Y-%m-%dT%H:%M:%SZ', 'now', ?), ?, ?)",
                       (png, f"-{i} seconds", len(png), f"{i:064x}"))
    profile.start()
    profile.wait_running()
    pid = profile.process.pid
    time.sleep(5)
    idle = status_mib(pid, "VmRSS")
    report("ours", f"idle, {len(images)} images in history", idle)

    display.press(b"Alt_L", b"v")
    if not wait_until(lambda: display.panel() is not None, 10):
        sys.exit("thumbnail_memory_bench: the hotkey did not open the panel")
    panel = display.panel()
    time.sleep(SETTLE_S)
    report("ours", "panel shown on its first page of 200 rows", status_mib(pid, "VmRSS"), idle)
    display.press(b"Escape")
    if not wait_until(lambda: not display.mapped(panel), 5):
        sys.exit("thumbnail_memory_bench: Escape did not hide the panel")
    time.sleep(2)
    report("ours", "panel hidden again", status_mib(pid, "VmRSS"), idle)

    display.press(b"Alt_L", b"v")
    wait_until(lambda: display.mapped(panel), 5)
    time.sleep(1)
    reset_peak(pid)
    attrs = display.attributes(panel)
    # 104 px a notch against rows about 70 px tall: enough notches to pass every row.
    for _ in range(len(images) * 70 // 104 + 100):
        display.click_centre(panel, attrs, WHEEL_DOWN)
        time.sleep(0.012)
    time.sleep(SETTLE_S)
    report("ours", f"after the wheel scrolled through {len(images)} rows",
           status_mib(pid, "VmRSS"), idle)
    report("ours", "peak during that scroll", status_mib(pid, "VmHWM"), idle)
    display.press(b"Escape")
    wait_until(lambda: not display.mapped(panel), 5)
    time.sleep(2)
    report("ours", "panel hidden after the scroll", status_mib(pid, "VmRSS"), idle)
    profile.stop()


class CopyQ:
    """CopyQ's server with a private home, driven through its command line."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory(prefix="copyq-bench-")
        home = Path(self.folder.name)
        self.env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                        XDG_DATA_HOME=str(home / ".local/share"),
                        XDG_CACHE_HOME=str(home / ".cache"))
        self.server = None

    def command(self, *args, data=None):
        return subprocess.run(["copyq", *args], env=self.env, input=data, capture_output=True,
                              timeout=60)

    def start(self):
        self.server = subprocess.Popen(["copyq"], env=self.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        if not wait_until(lambda: self.command("count").returncode == 0, 30, 0.1):
            sys.exit("thumbnail_memory_bench: CopyQ's server did not start")

    def stop(self):
        self.command("exit")
        try:
            self.server.wait(30)
        except subprocess.TimeoutExpired:
            self.server.send_signal(signal.SIGTERM)
            self.server.wait(30)


def bench_copyq(display, images):
    copyq = CopyQ()
    copyq.start()
    copyq.command("config", "maxitems", str(len(images)))
    for png in reversed(images):
        if copyq.command("write", "image/png", "-", data=png).returncode != 0:
            sys.exit("thumbnail_memory_bench: CopyQ took no image")
    copyq.stop()
    copyq.start()
    pid = copyq.server.pid
    time.sleep(5)
    idle = status_mib(pid, "VmRSS")
    report("CopyQ", f"idle, {copyq.command('count').stdout.decode().strip()} images in history",
           idle)
    copyq.command("show")
    time.sleep(SETTLE_S)
    report("CopyQ", "list shown", status_mib(pid, "VmRSS"), idle)
    reset_peak(pid)
    display.press(b"End")
    time.sleep(SETTLE_S)
    report("CopyQ", "after End in the list", status_mib(pid, "VmRSS"), idle)
    report("CopyQ", "peak on the way", status_mib(pid, "VmHWM"), idle)
    copyq.command("hide")
    time.sleep(2)
    report("CopyQ", "list hidden again", status_mib(pid, "VmRSS"), idle)
    copyq.stop()


def main():
    program = program_in_session(__file__)
    display = Display()
    made = Screenshots()
    images = [made.png(seed) for seed in range(ROWS)]
    print(f"{len(images)} images of {WIDTH} x {HEIGHT}, "
          f"{sum(map(len, images)) / len(images) / 1024:.0f} KiB each on average "
          f"(load {load()})", flush=True)
    bench_ours(display, program, images)
    if shutil.which("copyq"):
        bench_copyq(display, images)
    else:
        print("CopyQ is not installed (apt-get install copyq): left out", flush=True)
    print(f"load {load()}", flush=True)


if __name__ == "__main__":
    main()
