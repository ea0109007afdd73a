#!/usr/bin/env python3
"""Walks the game from the title through the map and a battle to its result and
back to the map, signed in, once against each hostile mode of hostile_service
and once against a quiet one (sound answers without data) for comparison.

Each hostile walk must end normally with the same screens, leave the record
files and the profile exactly as the quiet walk leaves them, and keep a small
log. Prints one line of figures per walk."""

import argparse
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import time

MODES = ["deep-json", "deep-xml", "deep-record", "huge", "trickle", "garbage"]
DEADLINE_MS = 2000          # the game's deadline per call in these walks
LOG_LIMIT = 64 * 1024       # bytes of log a whole walk may write
LINE_LIMIT = 1024           # bytes of the longest log line
SCREENS = ["08_result", "09_map_again"]


def seed_profile(data_dir):
    """A signed-in player: the map entry then sends all eight calls."""
    db = sqlite3.connect(os.path.join(data_dir, "profile.sqlite"))
    db.execute("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)")
    db.executemany("INSERT INTO kv (key, type, value) VALUES (?, 4, ?)", [("userID", "42"), ("userToken", "t0ken")])
    db.commit()
    db.close()


def profile_rows(data_dir):
    db = sqlite3.connect(os.path.join(data_dir, "profile.sqlite"))
    rows = db.execute("SELECT key, type, value FROM kv ORDER BY key").fetchall()
    db.close()
    return rows


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def walk(args, mode):
    root = os.path.join(args.work, mode)
    shutil.rmtree(root, ignore_errors=True)
    data, out = os.path.join(root, "data"), os.path.join(root, "out")
    os.makedirs(data)
    os.makedirs(out)
    seed_profile(data)
    port_file = os.path.join(root, "port")
    service = subprocess.Popen([args.service, mode, port_file], stdout=subprocess.PIPE, text=True)
    try:
        for _ in range(200):
            if os.path.exists(port_file):
                break
            time.sleep(0.05)
        else:
            raise SystemExit(f"{mode}: the service did not start")
        port = open(port_file).read().strip()
        env = dict(os.environ)
        env["MARBLEGLEN_SERVICE_URL"] = f"http://127.0.0.1:{port}/Service/TrailmarkService?wsdl"
        env["MARBLEGLEN_SERVICE_DEADLINE_MS"] = str(DEADLINE_MS)
        env.setdefault("SDL_VIDEODRIVER", "dummy")
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        log_path = os.path.join(root, "game.log")
        started = time.monotonic()
        with open(log_path, "wb") as log:
            game = subprocess.run([args.game, "--headless", "--clock", "1700000000", "--script", args.script,
                                   "--data-dir", data, "--output", out],
                                  env=env, stdout=log, stderr=subprocess.STDOUT, timeout=300)
        seconds = time.monotonic() - started
    finally:
        service.send_signal(signal.SIGTERM)
        served = service.communicate(timeout=30)[0].strip()
    log = read_bytes(log_path)
    return {
        "mode": mode,
        "status": game.returncode,
        "seconds": seconds,
        "log_bytes": len(log),
        "longest_line": max((len(line) for line in log.split(b"\n")), default=0),
        "served": served,
        "files": {name: read_bytes(os.path.join(data, name)) for name in ("petdata.xml", "itemdata.xml")},
        "profile": profile_rows(data),
        "screens": {name: os.path.getsize(os.path.join(out, name + ".png")) if os.path.exists(os.path.join(out, name + ".png")) else 0
                    for name in SCREENS},
        "result_dump": read_bytes(os.path.join(out, "08_result.json")) if os.path.exists(os.path.join(out, "08_result.json")) else b"",
        "map_dump": read_bytes(os.path.join(out, "09_map_again.json")) if os.path.exists(os.path.join(out, "09_map_again.json")) else b"",
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--service", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--modes", nargs="*", default=MODES)
    args = parser.parse_args()

    quiet = walk(args, "quiet")
    failures = []
    for run in [quiet] + [walk(args, m) for m in args.modes]:
        print(f"{run['mode']}: exit {run['status']}, {run['seconds']:.1f} s, log {run['log_bytes']} bytes "
              f"(longest line {run['longest_line']}); {run['served']}")
        problems = []
        if run["status"] != 0:
            problems.append(f"the walk ended with status {run['status']}")
        if any(size == 0 for size in run["screens"].values()):
            problems.append(f"screens missing: {run['screens']}")
        if b'"LostLayer"' not in run["result_dump"]:
            problems.append("the result screen was not reached")
        if b'"LevelScene"' not in run["map_dump"]:
            problems.append("the map was not reached again")
        if run["log_bytes"] > LOG_LIMIT:
            problems.append(f"log of {run['log_bytes']} bytes")
        if run["longest_line"] > LINE_LIMIT:
            problems.append(f"a log line of {run['longest_line']} bytes")
        if run["files"] != quiet["files"]:
            problems.append("the record files differ from the quiet walk's")
        if run["profile"] != quiet["profile"]:
            problems.append("the profile differs from the quiet walk's")
        failures += [f"{run['mode']}: {p}" for p in problems]
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
