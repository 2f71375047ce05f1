#!/usr/bin/env python3
"""Copies far above the 15 MiB item limit, measured on the real program from outside in a
private X session: for texts of 20, 40 and 60 MiB copied with xclip, the time from xclip
offering the copy (its own reading of the file left out) until capture refuses it ("Clipboard
item too large" in the log), and the program's peak resident memory (VmHWM) against its
resident memory just before the copy. Each size runs in a fresh program, 3 times; the
medians are printed.

Usage: bench/large_copy_bench.py        (builds the Release program in build-release)
QUARLO_BUILD_DIR picks another build folder; QUARLO_PROGRAM a ready executable.
Run on demand; it is not part of scripts/test.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from startup_bench import ROOT, Profile, wait_until  # noqa: E402

SIZES_MIB = (20, 40, 60)
RUNS = 3
REFUSED = b"Clipboard item too large"


def status_kib(pid, field):
    with open(f"/proc/{pid}/status", encoding="utf-8") as status:
        return int(next(line.split()[1] for line in status if line.startswith(field + ":")))


def one_copy(program, text_file):
    # What the start notes must be small: the previous run's large copy is still offered.
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=b"small", check=True)
    profile = Profile(program)
    profile.start()
    profile.wait_running()
    time.sleep(1.0)
    before = status_kib(profile.process.pid, "VmRSS")
    subprocess.run(["xclip", "-selection", "clipboard", "-i", str(text_file)], check=True)
    started = time.monotonic()
    if not wait_until(lambda: REFUSED in profile.log.read_bytes(), 120, 0.005):
        sys.exit("large_copy_bench: the copy was not refused")
    took = time.monotonic() - started
    peak = status_kib(profile.process.pid, "VmHWM")
    profile.stop()
    return took, before, peak


def main():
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
                   [str(ROOT / "scripts" / "xvfb-session"), sys.executable, __file__], env)

    program = os.environ["QUARLO_PROGRAM"]
    with tempfile.TemporaryDirectory(prefix="quarlo-large-copy-") as folder:
        for mib in SIZES_MIB:
            text_file = Path(folder) / f"{mib}.txt"
            line = b"A long copied text, line after line, far above what history keeps.\n"
            with open(text_file, "wb") as out:
                out.write((line * (mib * 1024 * 1024 // len(line) + 1))[:mib * 1024 * 1024])
            runs = [one_copy(program, text_file) for _ in range(RUNS)]
            took = statistics.median(r[0] for r in runs)
            before = statistics.median(r[1] for r in runs) / 1024
            peak = statistics.median(r[2] for r in runs) / 1024
            print(f"{mib} MiB text: refused after {took * 1000:.0f} ms (median of {RUNS}); "
                  f"peak resident {peak:.1f} MiB, {peak - before:+.1f} MiB over the "
                  f"{before:.1f} MiB before the copy", flush=True)


if __name__ == "__main__":
    main()
