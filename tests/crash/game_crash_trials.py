#!/usr/bin/env python3
"""Kills the headless game with SIGKILL at random moments while it plays battle
after battle (random taps win, lose, capture and walk the result screens, each of
which writes the profile and the record files), and after every kill checks the
player's data with readers that share no code with the game:

- every record file parses (plistlib), and each record value is JSON (a file
  whose text waits in the profile's redo journal is read from there);
- the pets are numbered contiguously 0 .. PETNUM;
- the profile database passes PRAGMA integrity_check (sqlite3);
- the next start of the game works: it is the next trial, and a last start
  that quits on its own must exit 0 with the data still sound.

usage: game_crash_trials.py GAME_BINARY WORK_DIR [--trials N] [--budget SECONDS] [--seed S]
Prints one line per failure and a closing 'N passed, N failed' line.
"""
import argparse
import json
import os
import plistlib
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import time

DESIGN_W, DESIGN_H = 640, 1136


def tap_script(rng, seconds):
    """Random play: mostly the board, sometimes anywhere (buttons, result screens)."""
    lines = []
    t = 0.0
    while t < seconds:
        if rng.random() < 0.7:
            x, y = rng.randint(20, 620), rng.randint(40, 640)
            lines += [f"tap {x} {y}", f"tap {x} {y}"]
        else:
            lines.append(f"tap {rng.randint(0, DESIGN_W)} {rng.randint(0, DESIGN_H)}")
        wait = rng.choice((0.1, 0.2, 0.4, 0.8))
        lines.append(f"wait {wait}")
        t += wait
    return "\n".join(lines) + "\n"


def profile_values(db):
    """The integrity check, the profile's values and the record files' texts
    in the redo journal (the next start puts them in place before anything
    reads the files, so they are the files' texts)."""
    con = sqlite3.connect(f"file:{db}?mode=ro", uri=True)
    try:
        integrity = con.execute("PRAGMA integrity_check").fetchone()[0]
        rows = dict(con.execute("SELECT key, value FROM kv").fetchall())
        journal = {}
        if con.execute("SELECT 1 FROM sqlite_master WHERE name = 'pending_files'").fetchone():
            journal = dict(con.execute("SELECT name, contents FROM pending_files").fetchall())
    finally:
        con.close()
    return integrity, rows, journal


def check_data(data):
    """The problems found in a data folder; empty when it is sound."""
    problems = []
    db = os.path.join(data, "profile.sqlite")
    rows = {}
    journal = {}
    if os.path.exists(db):
        try:
            integrity, rows, journal = profile_values(db)
            if integrity != "ok":
                problems.append(f"profile integrity_check: {integrity}")
        except sqlite3.Error as error:
            problems.append(f"profile unreadable: {error}")
    records = {}
    for name in ("petdata.xml", "itemdata.xml"):
        path = os.path.join(data, name)
        if name not in journal and not os.path.exists(path):
            continue
        try:
            if name in journal:
                records[name] = plistlib.loads(bytes(journal[name]))
            else:
                with open(path, "rb") as f:
                    records[name] = plistlib.load(f)
        except Exception as error:  # plistlib raises several kinds for a broken file
            problems.append(f"{name} does not parse: {error}")
            continue
        for key, value in records[name].items():
            try:
                json.loads(value)
            except (TypeError, ValueError):
                problems.append(f"{name} {key} is not JSON")
    if "petdata.xml" in records and "PETNUM" in rows:
        last = int(rows["PETNUM"])
        missing = [n for n in range(last + 1) if f"pet{n}" not in records["petdata.xml"]]
        if missing:
            problems.append(f"PETNUM {last} but pets {missing} are missing")
    return problems, rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("game")
    parser.add_argument("work")
    parser.add_argument("--trials", type=int, default=100)
    parser.add_argument("--budget", type=float, default=240, help="seconds for all trials")
    parser.add_argument("--seed", type=int, default=20261225)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    shutil.rmtree(args.work, ignore_errors=True)
    data = os.path.join(args.work, "data")
    os.makedirs(data)
    script = os.path.join(args.work, "play.txt")
    with open(script, "w") as f:
        f.write(tap_script(rng, 20000))  # hours of play: longer than any kill waits
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    env.setdefault("MARBLEGLEN_SERVICE_URL", "http://127.0.0.1:1/Service/TrailmarkService?wsdl")

    failures = []
    passed = 0
    changes = 0
    previous = None
    deadline = time.monotonic() + args.budget
    trials = 0
    failed_before = 0
    while trials < args.trials and time.monotonic() < deadline:
        trials += 1
        area = 1 + trials % 3
        log_path = os.path.join(args.work, "trial.log")
        log = open(log_path, "wb")
        game = subprocess.Popen([args.game, "--headless", "--clock", str(1700000000 + trials * 7919),
                                 "--start", "battle", "--area", str(area), "--script", script, "--data-dir", data],
                                stdout=log, stderr=subprocess.STDOUT, env=env)
        time.sleep(rng.uniform(0.1, 0.9))
        failed_before = len(failures)
        if game.poll() is not None:
            failures.append(f"trial {trials}: the game ended by itself with {game.returncode}")
        game.send_signal(signal.SIGKILL)
        game.wait()
        log.close()
        problems, rows = check_data(data)
        if problems:
            failures += [f"trial {trials}: {p}" for p in problems]
        if problems or len(failures) > failed_before:
            kept = os.path.join(args.work, f"failed-trial-{trials}.log")
            shutil.copy(log_path, kept)
            with open(kept, "rb") as f:
                tail = f.read()[-1500:].decode("utf-8", "replace")
            print(f"trial {trials} (clock {1700000000 + trials * 7919}, area {area}); the game's last output:\n{tail}")
        else:
            passed += 1
        failed_before = len(failures)
        if previous is not None and rows != previous:
            changes += 1
        previous = rows

    # The last start runs on its own to the end and quits.
    with open(os.path.join(args.work, "quit.txt"), "w") as f:
        f.write("wait 3\nquit\n")
    last = subprocess.run([args.game, "--headless", "--start", "battle", "--script",
                           os.path.join(args.work, "quit.txt"), "--data-dir", data],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, timeout=120)
    problems, _ = check_data(data)
    if last.returncode != 0 or problems:
        failures.append(f"the start after the last kill: exit {last.returncode}, {problems}")
    else:
        passed += 1

    for failure in failures:
        print(failure)
    print(f"{trials} kills; the profile changed between {changes} pairs of consecutive kills")
    if trials < args.trials:
        failures.append(f"only {trials} of {args.trials} trials fitted in {args.budget} s")
        print(failures[-1])
    if changes < trials // 4:
        failures.append("the game wrote too rarely for the kills to land on writes")
        print(failures[-1])
    print(f"{passed} passed, {len(failures)} failed")
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
