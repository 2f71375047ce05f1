#!/usr/bin/env python3
"""What a tray program costs while nobody uses it, measured from outside in one private X
session, ours beside CopyQ and beside an empty Qt 6 tray program (bench/tray_floor.cpp):

- CPU time of the whole process over windows of 60 s of idle, as ms per minute;
- wakeups: context switches of all its threads (/proc/PID/task/*/status) per minute;
- resident memory at the end of the idle windows;
and, for ours only, resident memory 30 s after the panel was opened and closed by the hotkey.
Ours and CopyQ run with an empty history and with 10 000 texts. All programs idle at the same
time, so each window sees the same load; figures are medians over the windows.

Usage: bench/idle_bench.py        (builds the Release program in build-release)
QUARLO_BUILD_DIR picks another build folder; QUARLO_PROGRAM a ready executable;
QUARLO_BASELINE_PROGRAM another build of ours measured beside it (before and after);
QUARLO_FLOOR_PROGRAM a ready floor (by default built as build/bench/tray_floor);
QUARLO_BENCH_IDLE_S the window (default 60), QUARLO_BENCH_WINDOWS their number (default 5).
Run on demand; it is not part of scripts/test.
"""

import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from startup_bench import (COPYQ_CLASS, ROOT, Display, Profile, load, program_in_session,  # noqa: E402
                           resident_mib, wait_until)

IDLE_S = float(os.environ.get("QUARLO_BENCH_IDLE_S", "60"))
WINDOWS = int(os.environ.get("QUARLO_BENCH_WINDOWS", "5"))
SETTLE_S = 20
AFTER_CLOSE_S = 30
ROWS = 10000
FLOOR_CLASS = b"tray_floor"


def thread_cpu(pid):
    """Seconds on a CPU by thread, from the scheduler's nanosecond counters: the clock ticks
    of /proc/PID/stat are too coarse for a minute of idle. A thread that ended is gone."""
    seconds = {}
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            nanoseconds = (task / "schedstat").read_text(encoding="utf-8").split()[0]
            seconds[task.name] = int(nanoseconds) / 1e9
        except (FileNotFoundError, ProcessLookupError):
            pass
    return seconds


def thread_switches(pid):
    """Context switches by thread: {(tid, name): count}. A thread that ended is gone."""
    counts = {}
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            name = (task / "comm").read_text(encoding="utf-8").strip()
            total = 0
            for line in (task / "status").read_text(encoding="utf-8").splitlines():
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
            counts[(task.name, name)] = total
        except (FileNotFoundError, ProcessLookupError):
            pass
    return counts


class Subject:
    def __init__(self, label, process, class_name):
        self.label = label
        self.process = process
        self.class_name = class_name
        self.cpu_ms, self.wakeups, self.rss = [], [], []
        self.by_thread = {}

    def begin(self):
        self.cpu0 = thread_cpu(self.process.pid)
        self.switches0 = thread_switches(self.process.pid)

    def end(self):
        pid = self.process.pid
        switches = thread_switches(pid)
        minute = 60 / IDLE_S
        cpu = sum(seconds - self.cpu0.get(tid, 0) for tid, seconds in thread_cpu(pid).items())
        self.cpu_ms.append(cpu * 1000 * minute)
        woke = 0
        for key, count in switches.items():
            delta = count - self.switches0.get(key, 0)
            woke += delta
            self.by_thread.setdefault(key[1], []).append(delta * minute)
        self.wakeups.append(woke * minute)
        self.rss.append(resident_mib(pid))


def start_ours(program, rows):
    profile = Profile(program)
    if rows:
        profile.fill(rows)
    profile.start()
    profile.wait_running()
    return profile


def start_copyq(rows):
    program = shutil.which("copyq")
    if not program:
        return None
    profile = Profile(program)
    process = subprocess.Popen([program], env=profile.env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    if rows:
        time.sleep(3)
        script = (f"config('maxitems', {rows}); var texts = []; for (var i = 1; i <= {rows}; ++i) "
                  "texts.push('Clip number ' + i + ' copied from a document, some words to "
                  "index ' + Math.random().toString(16).slice(2) + "
                  "Math.random().toString(16).slice(2)); add.apply(this, texts); size()")
        subprocess.run([program, "eval", script], env=profile.env, capture_output=True,
                       check=True, timeout=300)
    profile.process = process
    profile.stop_command = [program, "exit"]
    return profile


def floor_program():
    program = os.environ.get("QUARLO_FLOOR_PROGRAM")
    if program:
        return program
    build = ROOT / "build"
    subprocess.run(["cmake", "--build", str(build), "--target", "tray_floor"], check=True,
                   stdout=subprocess.DEVNULL)
    return str(build / "bench" / "tray_floor")


def stop(profile):
    command = getattr(profile, "stop_command", None)
    if command:
        subprocess.run(command, env=profile.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        profile.process.wait(30)
    else:
        profile.process.terminate()
        profile.process.wait(30)


def median(values):
    return statistics.median(values) if values else float("nan")


def bench_idle(programs):
    """Every subject idles at once; each window is measured on all of them."""
    subjects, profiles = [], []
    for label, program in programs:
        for rows in (0, ROWS):
            profile = start_ours(program, rows)
            profiles.append(profile)
            subjects.append(Subject(f"{label}, {'empty' if not rows else f'{rows} texts'}",
                                    profile.process, None))
    for rows in (0, ROWS):
        profile = start_copyq(rows)
        if profile is None:
            print("CopyQ is not installed: no figures beside ours", flush=True)
            break
        profiles.append(profile)
        subjects.append(Subject(f"CopyQ, {'empty' if not rows else f'{rows} texts'}",
                                profile.process, COPYQ_CLASS))
    floor = Profile(floor_program())
    floor.start()
    profiles.append(floor)
    subjects.append(Subject("floor (empty Qt 6 tray program)", floor.process, FLOOR_CLASS))
    time.sleep(SETTLE_S)
    for window in range(WINDOWS):
        for subject in subjects:
            subject.begin()
        time.sleep(IDLE_S)
        for subject in subjects:
            subject.end()
        print(f"window {window + 1} of {WINDOWS} done (load {load()})", flush=True)
    print(f"\nidle, medians of {WINDOWS} windows of {IDLE_S:.0f} s, all programs idling at once:")
    print(f"{'program':<40} {'CPU ms/min':>11} {'wakeups/min':>12} {'RSS MiB':>8}")
    for subject in subjects:
        print(f"{subject.label:<40} {median(subject.cpu_ms):>11.1f} "
              f"{median(subject.wakeups):>12.1f} {median(subject.rss):>8.1f}")
    for subject in subjects:
        if subject.class_name is None:
            busy = sorted(((median(v), name) for name, v in subject.by_thread.items()
                           if median(v) > 0), reverse=True)
            print(f"  {subject.label}, wakeups/min by thread: "
                  + ", ".join(f"{name} {count:.0f}" for count, name in busy))
    for profile in profiles:
        stop(profile)


def bench_after_panel(display, programs):
    """Resident memory 30 s after one open and close of the panel, one program at a time
    (the hotkey belongs to one program only)."""
    print(f"\nours, resident memory before the first open and {AFTER_CLOSE_S} s after the "
          "panel closed:")
    for label, program in programs:
        for rows in (0, ROWS):
            profile = start_ours(program, rows)
            time.sleep(SETTLE_S)
            before = resident_mib(profile.process.pid)
            display.press(b"Alt_L", b"v")
            if not wait_until(lambda: display.panel() is not None, 10):
                sys.exit("idle_bench: the hotkey did not open the panel")
            panel = display.panel()
            time.sleep(1)
            display.press(b"Alt_L", b"v")
            wait_until(lambda: not display.mapped(panel), 5)
            opened = resident_mib(profile.process.pid)
            time.sleep(AFTER_CLOSE_S)
            after = resident_mib(profile.process.pid)
            print(f"{label}, {'empty' if not rows else f'{rows} texts'}: before the first open "
                  f"{before:.1f} MiB, on closing {opened:.1f} MiB, {AFTER_CLOSE_S} s later "
                  f"{after:.1f} MiB (load {load()})", flush=True)
            stop(profile)


def main():
    program = program_in_session(__file__)
    programs = [("ours", program)]
    baseline = os.environ.get("QUARLO_BASELINE_PROGRAM")
    if baseline:
        programs.insert(0, ("ours before", baseline))
    bench_idle(programs)
    bench_after_panel(Display(), programs)


if __name__ == "__main__":
    main()
