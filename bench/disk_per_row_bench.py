#!/usr/bin/env python3
"""Disk per row: 10 000 texts of 50 to 500 characters stored as capture stores them (each
through the store's add_item with its source application and near-duplicate hash), the
database file's size after a checkpoint and VACUUM and its bytes per table and index (dbstat);
beside it CopyQ holding the same texts, added with `copyq add`, the size of its data folder
after it exits. Run on demand; it is not part of scripts/test.

Usage: bench/disk_per_row_bench.py   (QUARLO_BUILD_DIR: the build folder with bench/, default
build-bench, where scripts/bench builds it). CopyQ is measured when the `copyq` command exists
(Debian's package).
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
ROWS = 10000
CHUNK = 500


def ours(texts_file):
    bench = ROOT / os.environ.get("QUARLO_BUILD_DIR", "build-bench") / "bench" / "bench_search"
    out = subprocess.run([str(bench), f"--benchmark_filter=BM_DiskPerTable/{ROWS}",
                          "--benchmark_format=json"],
                         env=dict(os.environ, QUARLO_BENCH_TEXTS_OUT=texts_file,
                                  QT_QPA_PLATFORM="offscreen"),
                         capture_output=True, text=True, check=True).stdout
    run = json.loads(out)["benchmarks"][0]
    skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads",
            "iterations", "real_time", "cpu_time", "time_unit", "family_index",
            "per_family_instance_index"}
    return {k: v for k, v in run.items() if k not in skip}


def folder_bytes(folder):
    return sum(p.stat().st_size for p in Path(folder).rglob("*") if p.is_file())


def copyq(texts):
    """Inside an X session of its own: CopyQ's data folder once it holds `texts`."""
    home = tempfile.mkdtemp(prefix="quarlo-copyq-disk-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config",
               XDG_DATA_HOME=f"{home}/.local/share", XDG_CACHE_HOME=f"{home}/.cache")
    server = subprocess.Popen(["copyq"], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)

    def copyq_call(*args):
        return subprocess.run(["copyq", *args], env=env, capture_output=True, text=True)

    for _ in range(300):
        if copyq_call("size").returncode == 0:
            break
        time.sleep(0.1)
    else:
        sys.exit("disk_per_row_bench: CopyQ did not start")
    copyq_call("config", "maxitems", str(ROWS))
    for start in range(0, len(texts), CHUNK):
        copyq_call("add", "--", *texts[start:start + CHUNK])
    held = int(copyq_call("size").stdout)
    copyq_call("exit")
    server.wait(60)
    data = Path(home) / ".local" / "share"
    size = folder_bytes(data) + folder_bytes(Path(home) / ".config" / "copyq")
    shutil.rmtree(home, ignore_errors=True)
    return {"items": held, "bytes": size}


def main():
    if os.environ.get("QUARLO_BENCH_PEER") == "copyq":
        texts = [json.loads(line) for line in open(os.environ["QUARLO_BENCH_TEXTS"], encoding="utf-8")]
        print(json.dumps(copyq(texts)))
        return
    with tempfile.TemporaryDirectory() as folder:
        texts_file = str(Path(folder) / "texts.jsonl")
        counters = ours(texts_file)
        texts_bytes = sum(len(json.loads(line).encode()) for line in open(texts_file, encoding="utf-8"))
        print(f"texts: {ROWS}, {texts_bytes / 1048576:.2f} MiB of UTF-8")
        print(f"ours:  database file {counters['file_KiB'] / 1024:.2f} MiB")
        for name, kib in sorted(counters.items(), key=lambda item: -item[1]):
            if name != "file_KiB" and kib > 4:
                print(f"         {name:32} {kib:8.0f} KiB")
        if shutil.which("copyq"):
            out = subprocess.run([str(ROOT / "scripts" / "xvfb-session"), sys.executable, __file__],
                                 env=dict(os.environ, QUARLO_BENCH_PEER="copyq",
                                          QUARLO_BENCH_TEXTS=texts_file),
                                 capture_output=True, text=True, check=True).stdout
            peer = json.loads(out.strip().splitlines()[-1])
            print(f"CopyQ: {peer['items']} items, data {peer['bytes'] / 1048576:.2f} MiB; "
                  f"ours / CopyQ = {counters['file_KiB'] * 1024 / peer['bytes']:.2f}")


if __name__ == "__main__":
    main()
