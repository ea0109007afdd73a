#!/usr/bin/env python3
"""Kills the headless game with SIGKILL at random moments while a player acts
on the store and squad screens (the shop, the VIP and gift cards, the gift
packs, the lucky wheel, the squad screen's panels) and while they log out,
then starts the game again and checks the same rules as the write-boundary
test (write_boundaries.py), whose actions, snapshots and rules these trials
use.

Each action's walk is timed once: the moments its durable writes reach the
log make the window the kills are drawn from, so that they land among the
writes and inside them (in an SQLite commit, a half-written temporary file),
not only between two of them as the write-boundary test stops the game.

usage: screen_crash_trials.py GAME SERVICE RESOURCES WORK [--trials N] [--budget SECONDS] [--seed S]
Prints one line per broken rule and a closing 'N passed, N failed' line.
"""
import os
import random
import shutil
import signal
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

# The helpers beside this file are imported from the source tree, which a test
# run leaves as it found it: no bytecode caches.
sys.dont_write_bytecode = True
from player_data import Service, State, copy_data
from write_boundaries import ACTIONS, Run, arguments, offer

SCREENS = ("shop:", "VIP card", "gift card", "gift pack", "lucky wheel", "hero level-up", "pet level-up",
           "evolution", "item use", "renaming", "deploying", "logout")
# After the last write, so that kills after the action are drawn too.
MARGIN = 0.002


def timed_writes(run, ctx):
    """Plays the whole walk once more and takes the moments (seconds from the
    start) at which its durable writes are logged."""
    action = ctx.action
    data = os.path.join(ctx.dir, "timed")
    copy_data(ctx.snapshot_dir, data)
    bctx = run.context_for(ctx, data)
    script = data + ".txt"
    with open(script, "w", encoding="utf-8") as f:
        f.write("\n".join(action.walk(bctx)) + "\n")
    started = time.monotonic()
    game = subprocess.Popen(command(run, action, data, script), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            env=run.env(action, {"MARBLEGLEN_TRACE_WRITES": "1"}))
    moments = [time.monotonic() - started for line in game.stdout if b"durable write" in line]
    game.wait()
    return moments


def command(run, action, data, script):
    return [run.game, "--headless", "--clock", "1700000000", "--script", script, "--data-dir", data, "--output",
            os.path.dirname(data), *action.args]


def trial(run, ctx, window, number, rng_seed):
    rng = random.Random(rng_seed)
    action = ctx.action
    data = os.path.join(ctx.dir, f"trial{number:03d}")
    copy_data(ctx.snapshot_dir, data)
    bctx = run.context_for(ctx, data)
    script = data + ".txt"
    with open(script, "w", encoding="utf-8") as f:
        f.write("\n".join(action.walk(bctx)) + "\n")
    # Most kills are timed from the action's first durable write, since the
    # start of the program varies from run to run far more than the writes
    # lie apart; a tenth come from the start, before that write.
    first, span = window
    from_start = rng.random() < 0.1
    wait = rng.uniform(0, first) if from_start else rng.uniform(0, span + MARGIN)
    with open(data + ".log", "wb") as log:
        game = subprocess.Popen(command(run, action, data, script), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                env=run.env(action, {"MARBLEGLEN_TRACE_WRITES": "1"}))
        kill = threading.Timer(wait, lambda: game.poll() is None and game.send_signal(signal.SIGKILL))
        if from_start:
            kill.start()
        logged = 0
        for line in game.stdout:
            log.write(line)
            logged += b"durable write" in line
            if not from_start and b"durable write" in line and not kill.is_alive() and not kill.finished.is_set():
                kill.start()
        code = game.wait()
        kill.cancel()
    killed = State(data)
    problems = killed.problems[:]
    again = run.relaunch(action, bctx, data, data + "-relaunch.log")
    if again != 0:
        problems.append(f"the next start ended with {again}")
    state = State(data)
    problems += state.problems + action.rule(bctx, state)
    # The kill fell among the action's writes: some were made, not all (None:
    # an action of one write has no inside).
    landed = 0 < logged < len(ctx.writes) if len(ctx.writes) > 1 else None
    if not problems:
        shutil.rmtree(data, ignore_errors=True)
    return number, action.name, ("" if from_start else "the first write + ") + f"{wait:.4f} s", code, landed, \
        problems


def main():
    parser = arguments()
    parser.add_argument("--trials", type=int, default=120)
    parser.add_argument("--budget", type=float, default=150, help="seconds for all trials")
    parser.add_argument("--seed", type=int, default=20270104)
    args = parser.parse_args()
    args.keep = False
    run = Run(args)
    shutil.rmtree(run.work, ignore_errors=True)
    os.makedirs(run.work)
    rng = random.Random(args.seed)
    started = time.monotonic()
    actions = [a for a in ACTIONS if a.name.startswith(SCREENS)]
    with Service(args.service, os.path.join(run.work, "service")) as service:
        offer(service)
        run.service = service
        bases = run.bases()
        contexts = [run.prepare(a, bases, i) for i, a in enumerate(actions)]
        windows = {}
        for ctx in contexts:
            moments = timed_writes(run, ctx) or [0.0]
            windows[id(ctx)] = (moments[0], moments[-1] - moments[0])
        deadline = started + args.budget
        plan = [(contexts[n % len(contexts)], n, rng.randrange(1 << 30)) for n in range(args.trials)]
        rng.shuffle(plan)

        def one(job):
            ctx, number, seed = job
            if time.monotonic() > deadline:
                return None
            return trial(run, ctx, windows[id(ctx)], number, seed)

        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            results = [r for r in pool.map(one, plan) if r is not None]

    failures, passed, failed, landed, stopped = [], 0, 0, 0, 0
    # Kills of actions that write more than once, which can fall among the writes.
    among = sum(1 for r in results if r[4] is not None)
    per_action = {}
    for number, name, wait, code, inside, problems in sorted(results):
        stopped += code == -signal.SIGKILL
        landed += bool(inside)
        kills, broken = per_action.get(name, (0, 0))
        per_action[name] = (kills + 1, broken + bool(problems))
        if problems:
            failed += 1
            for p in problems:
                failures.append(f"{name}, trial {number} (killed at {wait}): {p}")
                print(failures[-1])
        else:
            passed += 1
    print("by action (kills, broken):")
    for name, (kills, broken) in per_action.items():
        print(f"  {name}: {kills}, {broken}")
    print(f"{len(results)} trials in {time.monotonic() - started:.0f} s: {stopped} killed, "
          f"{landed} of {among} among the action's writes (some made, not all)")
    if len(results) < args.trials:
        failed += 1
        print(f"only {len(results)} of {args.trials} trials fitted in {args.budget} s")
    if stopped < len(results) // 2 or landed < among // 4:
        failed += 1
        print("too few kills fell among the writes for the trials to prove anything")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
