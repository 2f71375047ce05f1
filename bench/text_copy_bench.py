#!/usr/bin/env python3
"""Copy to stored row for a small text and a 1 MiB text, on the real program and on CopyQ
side by side, each in a private X session of its own: from xclip's exit (its child then owns
the copy) until the new row is committed in our database, or until CopyQ's list has one more
item (what CopyQ shows; it writes its file later). Every copy is a new text. Both programs
run on the same two cores (taskset), one after the other; the load is printed beside each.
Then a burst: ten 1 MiB copies, each waited for, and at once 50 small copies 18 ms apart,
each made by an xclip of its own (so each owner is gone once the next one copies): how many
of the 50 each program kept.

Usage: bench/text_copy_bench.py        (builds the Release program in build-release)
QUARLO_BUILD_DIR picks another build folder; QUARLO_PROGRAM a ready executable;
QUARLO_BENCH_CORES the cores (default "0,1"); QUARLO_BENCH_RUNS the copies of each size
(default 20). CopyQ is measured when the `copyq` command exists (Debian's package).
Run on demand; it is not part of scripts/test.
"""

import json
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from startup_bench import Profile, ROOT, load, program_in_session, wait_until  # noqa: E402

CORES = os.environ.get("QUARLO_BENCH_CORES", "0,1")
RUNS = int(os.environ.get("QUARLO_BENCH_RUNS", "20"))
LINE = "A long copied text, line after line, with words to index and a number "
SIZES = (("small text", 40), ("1 MiB text", 1024 * 1024))
BURST_COPIES = 50
BURST_GAP = 0.018
BURST_AFTER = 10
BURST_PREFIX = "burst copy "


def text_of(index, size):
    text = f"copy {index} "
    parts = [text]
    while len(text) < size:
        piece = f"{LINE}{len(text)}\n"
        parts.append(piece)
        text += piece
    return "".join(parts)[:size].encode()


def copy(data):
    """Seconds on the monotonic clock when xclip has exited: its child owns the copy."""
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=data, check=True)
    return time.monotonic()


def burst():
    """Starts BURST_COPIES xclips BURST_GAP apart on the monotonic clock, without waiting for
    any, and reaps them once all have started."""
    started = time.monotonic()
    owners = []
    for index in range(BURST_COPIES):
        delay = started + index * BURST_GAP - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-i"],
                                 stdin=subprocess.PIPE)
        owner.stdin.write(f"{BURST_PREFIX}{index}".encode())
        owner.stdin.close()
        owners.append(owner)
    for owner in owners:
        owner.wait(30)


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p * (len(ordered) - 1) + 0.5))]


def ours(program):
    profile = Profile(program)
    profile.process = subprocess.Popen(["taskset", "-c", CORES, program], env=profile.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    profile.wait_running()
    time.sleep(1.5)
    db = sqlite3.connect(f"file:{profile.db}?mode=ro", uri=True)
    results = {}
    for name, size in SIZES:
        times = []
        for run in range(RUNS):
            before = db.execute("SELECT COALESCE(MAX(id), 0) FROM clipboard_items").fetchone()[0]
            data = text_of(f"{name} {run}", size)
            exited = copy(data)
            if not wait_until(lambda: db.execute("SELECT COALESCE(MAX(id), 0) FROM "
                                                 "clipboard_items").fetchone()[0] > before,
                              20, 0.001):
                sys.exit(f"text_copy_bench: {name} {run} was not stored")
            times.append(time.monotonic() - exited)
            time.sleep(0.3)
        results[name] = times

    def stored_rows():
        return db.execute("SELECT COUNT(*) FROM clipboard_items WHERE content_text LIKE ?",
                          (BURST_PREFIX + "%",)).fetchone()[0]

    for run in range(BURST_AFTER):
        before = db.execute("SELECT COALESCE(MAX(id), 0) FROM clipboard_items").fetchone()[0]
        copy(text_of(f"before the burst {run}", 1024 * 1024))
        wait_until(lambda: db.execute("SELECT COALESCE(MAX(id), 0) FROM "
                                      "clipboard_items").fetchone()[0] > before, 20, 0.001)
    burst()
    wait_until(lambda: stored_rows() >= BURST_COPIES, 10, 0.05)
    results["burst"] = stored_rows()
    db.close()
    profile.stop()
    return results


def copyq():
    home = tempfile.mkdtemp(prefix="quarlo-copyq-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config",
               XDG_DATA_HOME=f"{home}/.local/share", XDG_CACHE_HOME=f"{home}/.cache")
    server = subprocess.Popen(["taskset", "-c", CORES, "copyq"], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def size():
        out = subprocess.run(["copyq", "size"], env=env, capture_output=True)
        return int(out.stdout) if out.returncode == 0 and out.stdout.strip() else None

    if not wait_until(lambda: size() is not None, 30, 0.1):
        sys.exit("text_copy_bench: CopyQ did not start")
    time.sleep(1.5)
    results = {}
    for name, length in SIZES:
        times = []
        for run in range(RUNS):
            before = size()
            # Waits inside CopyQ, asking its list's size every millisecond, and prints the wall
            # time the new item appeared; started ahead, so its own start is not measured.
            probe = subprocess.Popen(
                ["copyq", "eval", f"while (size() == {before}) sleep(1); print(Date.now())"],
                env=env, stdout=subprocess.PIPE)
            time.sleep(0.5)
            data = text_of(f"{name} {run}", length)
            subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=data, check=True)
            exited = time.time()
            out, _ = probe.communicate(timeout=30)
            times.append(int(out) / 1000 - exited)
            time.sleep(0.3)
        results[name] = times

    def kept():
        script = ("var n = 0; for (var i = 0; i < size(); ++i) "
                  f"if (str(read(i)).indexOf('{BURST_PREFIX}') == 0) ++n; print(n)")
        out = subprocess.run(["copyq", "eval", script], env=env, capture_output=True)
        return int(out.stdout) if out.returncode == 0 and out.stdout.strip() else 0

    for run in range(BURST_AFTER):
        before = size()
        subprocess.run(["xclip", "-selection", "clipboard", "-i"],
                       input=text_of(f"before the burst {run}", 1024 * 1024), check=True)
        wait_until(lambda: size() != before, 20, 0.01)
    burst()
    wait_until(lambda: kept() >= BURST_COPIES, 10, 0.2)
    results["burst"] = kept()
    subprocess.run(["copyq", "exit"], env=env, capture_output=True)
    server.wait(30)
    shutil.rmtree(home, ignore_errors=True)
    return results


def report(who, results, loads):
    for name, times in results.items():
        if name == "burst":
            print(f"{who:6} burst of {BURST_COPIES} copies {BURST_GAP * 1000:.0f} ms apart after "
                  f"{BURST_AFTER} copies of 1 MiB: {times} of {BURST_COPIES} kept (load {loads})",
                  flush=True)
            continue
        print(f"{who:6} {name}: copy to stored row median {statistics.median(times) * 1000:.1f} ms, "
              f"p95 {percentile(times, 0.95) * 1000:.1f} ms over {len(times)} copies "
              f"(load {loads})", flush=True)


def main():
    if os.environ.get("QUARLO_BENCH_PEER") == "copyq":
        print(json.dumps({"results": copyq(), "load": load()}))
        return
    program = program_in_session(__file__)
    report("ours", ours(program), load())
    if shutil.which("copyq"):
        # CopyQ in an X session of its own, as ours had.
        out = subprocess.run([str(ROOT / "scripts" / "xvfb-session"), sys.executable, __file__],
                             env=dict(os.environ, QUARLO_BENCH_PEER="copyq"),
                             capture_output=True, check=True, text=True).stdout
        peer = json.loads(out.strip().splitlines()[-1])
        report("CopyQ", peer["results"], peer["load"])


if __name__ == "__main__":
    main()
