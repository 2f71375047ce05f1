#!/usr/bin/env python3
"""Owners that keep the clipboard, measured on the real program from outside in a private X
session, with a Tk program (tests/support/x11/tk_clipboard_owner.py) as the owner:

- CPU time of the whole program over 60 s of idle, (a) while nobody owns the clipboard and
  (b) while a Tk program keeps a 1 MiB text on it, as a share of one core (the Tk program's
  own share beside it);
- copy to stored row for the copies a Tk program makes after its first one, which come with no
  notice from the X server: from Tk's change of its content (time.monotonic() in the Tk
  program) until the row is committed in our database; median and p95 over 20 copies made
  2.37 s apart, so they fall at every point of the program's probing.

Usage: bench/kept_owner_bench.py        (builds the Release program in build-release)
QUARLO_BUILD_DIR picks another build folder; QUARLO_PROGRAM a ready executable;
QUARLO_BENCH_IDLE_S the idle span (default 60). Needs python3-tk.
Run on demand; it is not part of scripts/test.
"""

import os
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from startup_bench import Profile, ROOT, load, program_in_session, wait_until  # noqa: E402

TK_OWNER = ROOT / "tests" / "support" / "x11" / "tk_clipboard_owner.py"
IDLE_S = float(os.environ.get("QUARLO_BENCH_IDLE_S", "60"))
COPIES = 20
COPY_PAUSE_S = 2.37
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat", encoding="utf-8") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def idle_share(pids, seconds):
    """Each process's CPU over `seconds` as a share of one core, in percent."""
    before = [cpu_seconds(pid) for pid in pids]
    time.sleep(seconds)
    return [(cpu_seconds(pid) - b) / seconds * 100 for pid, b in zip(pids, before)]


def start_tk(*args):
    return subprocess.Popen([sys.executable, str(TK_OWNER), *args], stdout=subprocess.PIPE,
                            text=True)


def copied_at(tk):
    """The next copy the Tk program reports: (index, its monotonic time)."""
    words = tk.stdout.readline().split()
    if len(words) != 3 or words[0] != "copied":
        sys.exit(f"kept_owner_bench: the Tk owner said {words}")
    return int(words[1]), float(words[2])


def bench_idle(program):
    profile = Profile(program)
    profile.start()
    profile.wait_running()
    time.sleep(5)
    (share,) = idle_share([profile.process.pid], IDLE_S)
    print(f"idle {IDLE_S:.0f} s, nobody owns the clipboard: {share:.2f}% of one core "
          f"(load {load()})", flush=True)

    with tempfile.NamedTemporaryFile("w", suffix=".txt", encoding="utf-8") as big:
        line = "A long copied text, line after line, kept by a Tk program that owns the clipboard.\n"
        big.write((line * (1024 * 1024 // len(line) + 1))[:1024 * 1024])
        big.flush()
        tk = start_tk("--hold", str(IDLE_S + 30), "@" + big.name)
        copied_at(tk)
        db = sqlite3.connect(f"file:{profile.db}?mode=ro", uri=True)
        if not wait_until(lambda: db.execute("SELECT COUNT(*) FROM clipboard_items WHERE "
                                             "size_bytes >= 1048576").fetchone()[0] > 0, 20):
            sys.exit("kept_owner_bench: the 1 MiB text was not stored")
        db.close()
        time.sleep(5)
        ours, tk_share = idle_share([profile.process.pid, tk.pid], IDLE_S)
        print(f"idle {IDLE_S:.0f} s, a Tk program keeps a 1 MiB text: {ours:.2f}% of one core "
              f"(the Tk program {tk_share:.2f}%) (load {load()})", flush=True)
        tk.kill()
        tk.wait()
    profile.stop()


def bench_later_copies(program):
    profile = Profile(program)
    profile.start()
    profile.wait_running()
    time.sleep(2)
    texts = [f"tk copy {i} of the kept clipboard" for i in range(COPIES + 1)]
    tk = start_tk("--every", str(COPY_PAUSE_S), "--hold", "2", *texts)
    db = sqlite3.connect(f"file:{profile.db}?mode=ro", uri=True)
    latencies = []
    for _ in texts:
        index, at = copied_at(tk)

        def stored():
            row = db.execute("SELECT content_text FROM clipboard_items ORDER BY id DESC "
                             "LIMIT 1").fetchone()
            return row is not None and row[0] == texts[index]

        if not wait_until(stored, 10, 0.001):
            sys.exit(f"kept_owner_bench: copy {index} was not stored")
        if index > 0:
            latencies.append(time.monotonic() - at)
    tk.wait(30)
    db.close()
    profile.stop()
    latencies.sort()
    p95 = latencies[min(len(latencies) - 1, int(0.95 * (len(latencies) - 1) + 0.5))]
    print(f"Tk program's later copies, copy to stored row: median "
          f"{statistics.median(latencies) * 1000:.0f} ms, p95 {p95 * 1000:.0f} ms, max "
          f"{latencies[-1] * 1000:.0f} ms over {len(latencies)} copies (load {load()})", flush=True)


def main():
    program = program_in_session(__file__)
    bench_idle(program)
    bench_later_copies(program)


if __name__ == "__main__":
    main()
