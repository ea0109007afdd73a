#!/usr/bin/env python3
"""Stops the headless game right after each durable write of each player
action and checks that action's rule on what the next start finds.

For every action of ACTIONS: a setup walk from a fresh data folder (the first
road to the world map, then the values an earlier play would have left) is
kept as the action's snapshot. The action's walk runs once on a copy with
MARBLEGLEN_TRACE_WRITES=1 to count its durable writes N (a synced profile
commit, a record file's synced temp contents, the rename that puts it in
place). Then for every k in 1..N the walk runs on a fresh copy with
MARBLEGLEN_STOP_AFTER_WRITE=k, the game is started again on the data (a short
walk to the title, so that whatever the start does with an interrupted write
runs), and the action's rule is checked with readers that share no code with
the game (sqlite3, plistlib, json). Every boundary of every action; none is
sampled.

Most rules are "both or neither": the values the action touches are either all
as in the snapshot or all as after the whole walk (a few actions have a
legitimate state in between, named as a checkpoint of the walk). Some actions
need a trailmark-service: it runs on a free loopback port with accounts made
through its own operations.

usage: write_boundaries.py GAME SERVICE RESOURCES WORK [--jobs N] [--only NAME ...]
Prints one line per broken rule naming the action and k, then the first
failing boundary of each action with its write, and a closing
'N passed, N failed' line; exits 1 on any failure.
"""
import argparse
import os
import plistlib
import re
import shutil
import struct
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

# The helpers beside this file are imported from the source tree, which a test
# run leaves as it found it: no bytecode caches.
sys.dont_write_bytecode = True
from player_data import (BOOL, INT, H, W, Service, State, copy_data, game_env, original_records, pet, record_text,
                         run_game, set_item_amounts, set_pets, signed_in, write_profile)

SIGKILL_STATUS = -9
# Profile values never printed: only whether they are set. (A session token
# is also new at every sign-in, so its text would show as a change anyway.)
SECRET_KEYS = ("userToken",)
TITLE = ["wait 5.5"]
# The title's play button; a player who has been through the first road goes
# straight to the world map.
TO_MAP = ["wait 5.5", "tap 330 313", "wait 3"]
RELAUNCH = ["wait 6", "quit"]
# 确定 on the question asked before an evolution or a logout.
CONFIRM = "tap 185 396"
FIRST_PRESS = ["wait 6", "tap 330 313", "wait 2", "quit"]

# The first road of a guest: login screen, hero look, intro comic, the
# tutorial battle (lost), the map tutorial.
FIRST_ROAD = ["wait 5.5", "tap 330 313", "wait 1", "tap 320 518", "wait 0.8", "tap 150 393", "tap 295 103",
              "wait 14", "tap 320 990", "wait 1", "tap 320 990", "wait 1", "tap 320 990", "wait 240",
              "tap 110 328", "wait 1.5", "tap 320 700", "wait 0.5", "tap 320 700", "wait 0.5", "quit"]

PACK_ITEMS = {2: 3, 5: 1}  # the daily pack the service offers: item -> amount
ACCOUNT_VALUES = {"MYDIAMOND": 88888, "MYZOBEAN": 7, "PETNUM": 1, "MYEXP": 33, "HEROLV": 1, "MYSCORE": 0,
                  "DOUBLECOIN": 5, "MYKILL": 0, "DOUBLEEXP": 6, "LOTTERYNUM": 4}
RESET_VALUES = {"MYDIAMOND": 0, "MYZOBEAN": 0, "PETNUM": 0, "MYEXP": 0, "HEROLV": 0, "MYSCORE": 0, "MYKILL": 0,
                "DOUBLECOIN": 0, "DOUBLEEXP": 0, "LOTTERYNUM": 0, "SKILL1": 6, "SKILL2": 5, "SKILL3": 4,
                "PETTYPE": 0, "oldUser": 0, "firstHero": 0}
FIRST_RUN_KEYS = ["firstinit", "SKILL1", "SKILL2", "SKILL3", "MYDIAMOND", "MYZOBEAN", "PETNUM", "MYEXP", "HEROLV",
                  "MYSCORE", "MYKILL", "DOUBLECOIN", "DOUBLEEXP", "LOTTERYNUM", "oldUser", "first", "firstf",
                  "PETTYPE"]
SQUAD_PETS = [pet("小火", 1, 1), pet("小水", 2, 1, hp=1300, ap=72, mp=66, picture=1),
              pet("小草", 1, 1, hp=1250, ap=71, mp=64, picture=2)]


def png_size(resources, name):
    with open(os.path.join(resources, name), "rb") as f:
        return struct.unpack(">II", f.read(24)[16:24])


# --- Rules ----------------------------------------------------------------------------------
# A rule gets the context (snapshot, the states of the checkpoints and of the
# whole walk, the resources) and the state found after the kill and the
# start; it returns the broken rules as texts.

def view(state, keys=(), records=()):
    """What an action touches: profile values and whole records ("file:key")
    or whole record files ("file")."""
    seen = {k: state.kv.get(k) for k in keys}
    for r in records:
        name, _, key = r.partition(":")
        recs = state.records(name)
        seen[r] = None if recs is None else (recs.get(key) if key else recs)
    return seen


def both_or_neither(keys=(), records=()):
    def rule(ctx, state):
        found = view(state, keys, records)
        allowed = [view(s, keys, records) for s in ctx.legal]
        if found in allowed:
            return []
        moved = [k for k in found if any(a[k] != allowed[0][k] for a in allowed)] or list(found)
        groups = {}
        for k in moved:
            end, shown = label(found[k], k, ctx)
            groups.setdefault(end, []).append(shown)
        return ["half done: " + "; ".join(f"{end}: {', '.join(names)}" for end, names in sorted(groups.items()))]
    return rule


def label(value, key, ctx):
    """Which end of the action a value is at (as before: the snapshot, as
    after: the whole walk, or neither), and the value's name, with the value
    itself when it is a number or a text."""
    end = "as before" if value == ctx.before_view(key) else "as after" if value == ctx.after_view(key) else "neither"
    return end, (key if isinstance(value, dict) else f"{key}={value!r}")


def all_of(*rules):
    def rule(ctx, state):
        return [p for r in rules for p in r(ctx, state)]
    return rule


def lottery_rule(ctx, state):
    """Tickets spent = prizes collected + prizes pending; LOTTERYNUM = ticket count."""
    before = ctx.snapshot
    spent = before.item_amount(1) - state.item_amount(1)
    collected = state.int("PETNUM") - before.int("PETNUM")  # every cell the service weighs gives a pet
    pending = 1 if state.int("WHEELPENDING") > 0 else 0
    problems = []
    if spent != collected + pending:
        problems.append(f"{spent} tickets spent, {collected} prizes collected, {pending} pending")
    if state.int("LOTTERYNUM") != state.item_amount(1):
        problems.append(f"LOTTERYNUM {state.int('LOTTERYNUM')} but {state.item_amount(1)} tickets")
    return problems


def gift_pack_rule(ctx, state):
    """The pack's items were added exactly once over the launches, and the
    service knows of the claim."""
    problems = []
    for item, amount in PACK_ITEMS.items():
        gained = state.item_amount(item) - ctx.snapshot.item_amount(item)
        if gained != amount:
            problems.append(f"item {item} gained {gained}, the pack gives {amount} once")
    if ctx.service.daily_offer(ctx.account[0], ctx.account[1]) is not None:
        problems.append("the service still offers the pack after the next launch")
    return problems


def deployed_pet_rule(ctx, state):
    """The deployed pet is the one the player chose: the same pet whether or not
    the evolution happened (the chosen pet's name)."""
    chosen = ctx.snapshot.pets[f"pet{ctx.snapshot.int('PETTYPE')}"]["name"]
    deployed = state.pets.get(f"pet{state.int('PETTYPE')}", {}).get("name")
    return [] if deployed == chosen else [f"pet {state.int('PETTYPE')} ({deployed}) deployed, not {chosen}"]


def signed_out_rule(ctx, state):
    """A signed-out device holds nothing of the old account; a signed-in one
    still holds all of it."""
    problems = []
    if state.kv.get("userID", "") == "":
        kept = [f"{key} {state.kv.get(key)!r}" for key, value in RESET_VALUES.items() if state.int(key, -1) != value]
        if state.kv.get("userToken", "") != "":
            kept.append("the session token")
        for name, original in (("petdata.xml", "petdataOriginal.xml"), ("itemdata.xml", "itemdataOriginal.xml")):
            if state.records(name) != original_records(ctx.resources, original):
                kept.append(f"{name} (not the original)")
        if kept:
            problems.append("signed out, but the old account's " + ", ".join(kept) + " kept")
    else:
        keys = list(RESET_VALUES) + ["userToken"]
        files = ("petdata.xml", "itemdata.xml")
        found, before = view(state, keys, files), view(ctx.snapshot, keys, files)
        changed = [k for k in found if found[k] != before[k]]
        if changed:
            problems.append("still signed in, but the account's " + ", ".join(changed) + " changed")
    return problems


# --- Walks ----------------------------------------------------------------------------------

def wheel_start(ctx):
    bw, bh = png_size(ctx.resources, "Background.png")
    return W / 2 - bw / 2 + (bw + 10) // 2, H / 2 - bh / 2 + 788


def gift_pack_taps(ctx):
    pw, ph = png_size(ctx.resources, "libaodi.png")
    rw, rh = png_size(ctx.resources, "jieshu/rank_di.png")
    panel = (W / 2 - pw / 2, H / 2 - ph / 2)
    pack = (panel[0] - 20 + W / 2 - rw / 2, panel[1] - 15 + H / 2 - rh / 2)
    return ["tap 560 946", "wait 1", f"tap {panel[0] + 110:.0f} {panel[1] + H / 2 + 160:.0f}", "wait 1",
            f"tap {pack[0] + W / 2 - 20:.0f} {pack[1] + 70:.0f}", "wait 2"]


def repository_walk(path, cut_after=None):
    """A walk of the repository without its screenshots and dumps (each would
    be a durable write of its own); with cut_after, it ends (quits) after the
    first line that starts with it and the wait that follows."""
    lines = []
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", path), encoding="utf-8") as f:
        source = [line.strip() for line in f]
    for line in source:
        if not line or line.startswith(("#", "screenshot", "dump")):
            continue
        lines.append(line)
        if cut_after and lines[-2:-1] and lines[-2].startswith(cut_after) and line.startswith("wait"):
            return lines + ["quit"]
    return lines


# The tutorial battle of a fresh installation, won by clears all over the
# board: the card draw (the card at the left is opened), then the score
# screen with its rewards.
BATTLE_WIN = "scripts/screenshots/battle_win.txt"
BATTLE_CLOCK = ("--start", "battle", "--clock", "1700000003")

SQUAD = ["tap 90 70", "wait 1.5"]          # the map's hero button opens the squad screen
PETS_TAB, EVOLVE_TAB, ITEMS_TAB = ["tap 245 1008", "wait 0.5"], ["tap 380 1008", "wait 0.5"], ["tap 515 1008",
                                                                                               "wait 0.5"]


# --- Snapshots --------------------------------------------------------------------------------

def squad_fixture(data, ctx, deployed=0):
    set_pets(data, SQUAD_PETS)
    write_profile(data, {"HEROLV": (INT, 1), "MYDIAMOND": (INT, 20000), "PETTYPE": (INT, deployed)})


def battle_fixture(data, ctx):
    """A player past the battle tutorial whose encounter search is set to capture."""
    write_profile(data, {f"Newbie_guide_{i}": (BOOL, 1) for i in range(1, 8)})
    write_profile(data, {"ISCATCH": (BOOL, 1), "STARTNUM": (INT, 1)})


def wheel_fixture(data, ctx):
    set_item_amounts(data, {1: 2})
    write_profile(data, {"LOTTERYNUM": (INT, 2)})


def gift_fixture(data, ctx):
    uid, token = ctx.service.account(f"gift{ctx.serial()}@crash.example")
    ctx.account = (uid, token)
    signed_in(data, uid, token, "gift@crash.example")


def logout_fixture(data, ctx):
    # An account of its own for every boundary: the walk's uploads move the
    # account's revision, and a trial that found it moved by another would
    # reload the account instead of logging out.
    uid, token = ctx.run.service.account(f"logout{ctx.serial()}@crash.example")
    signed_in(data, uid, token, "logout@crash.example")
    write_profile(data, {"MYDIAMOND": (INT, 7777), "MYZOBEAN": (INT, 3), "MYEXP": (INT, 40), "HEROLV": (INT, 1),
                         "DOUBLECOIN": (INT, 2), "DOUBLEEXP": (INT, 9), "LOTTERYNUM": (INT, 3),
                         "MYSCORE": (INT, 120), "SKILL2": (INT, 1), "PETTYPE": (INT, 1), "oldUser": (BOOL, 1),
                         "firstHero": (BOOL, 1)})
    set_pets(data, SQUAD_PETS)
    set_item_amounts(data, {2: 9, 20: 1})


def download_fixture(data, ctx):
    ctx.shared_account("download")
    write_profile(data, {"MYDIAMOND": (INT, 4321), "MYZOBEAN": (INT, 2)})


def login_taps(email):
    return ["tap 555 70", "wait 0.8", "tap 292 617", f'text "{email}"', "tap 292 557", 'text "crash-pass-1"',
            "tap 310 448", "wait 2"]


class Action:
    def __init__(self, name, walk, rule, fixture=None, base="map", args=(), service=False, checkpoints=(),
                 relaunch=None, per_boundary_fixture=False):
        self.name, self.walk, self.rule, self.fixture, self.base = name, walk, rule, fixture, base
        self.args, self.service, self.checkpoints = args, service, checkpoints
        self.relaunch = relaunch or (lambda ctx: RELAUNCH)
        # A fixture that makes service state of its own (an account that can
        # claim the pack once) runs again for every boundary.
        self.per_boundary_fixture = per_boundary_fixture


ACTIONS = [
    Action("shop: ZoBeans for diamonds",
           lambda ctx: TO_MAP + ["tap 560 1098", "wait 1", "tap 322 755", "wait 0.5", "quit"],
           both_or_neither(["MYZOBEAN", "MYDIAMOND"]),
           fixture=lambda data, ctx: write_profile(data, {"MYZOBEAN": (INT, 3)})),
    Action("VIP card",
           lambda ctx: TO_MAP + ["tap 20 1076", "wait 1", "tap 495 553", "wait 0.5", "quit"],
           both_or_neither(["MYZOBEAN", "DOUBLECOIN", "DOUBLEEXP"]),
           fixture=lambda data, ctx: write_profile(data, {"MYZOBEAN": (INT, 5)})),
    Action("gift card: capture cards",
           lambda ctx: TO_MAP + ["tap 560 946", "wait 1", "tap 492 542", "wait 0.5", "quit"],
           both_or_neither(["MYZOBEAN"], ["itemdata.xml:item20"]),
           fixture=lambda data, ctx: write_profile(data, {"MYZOBEAN": (INT, 12)})),
    Action("gift pack claim",
           lambda ctx: TO_MAP + gift_pack_taps(ctx) + ["quit"],
           gift_pack_rule, fixture=gift_fixture, service=True, per_boundary_fixture=True,
           # The next launch: the player opens the gift window and claims
           # whatever is on offer.
           relaunch=lambda ctx: TO_MAP + gift_pack_taps(ctx) + ["quit"]),
    Action("lucky wheel: spin and collect",
           lambda ctx: ["wait 2", "tap %.0f %.0f" % wheel_start(ctx), "wait 6", "tap 320 150", "wait 1", "quit"],
           lottery_rule, fixture=wheel_fixture, args=("--start", "wheel"), service=True),
    Action("hero level-up",
           lambda ctx: TO_MAP + SQUAD + ["tap 430 873", "wait 1.6", "quit"],
           both_or_neither(["MYDIAMOND", "HEROLV", "MYEXP"]),
           fixture=lambda data, ctx: write_profile(data, {"MYDIAMOND": (INT, 20000), "MYEXP": (INT, 50)})),
    Action("pet level-up",
           lambda ctx: TO_MAP + SQUAD + PETS_TAB + ["tap 425 763", "wait 1.8", "quit"],
           both_or_neither(["MYDIAMOND"], ["petdata.xml"]), fixture=squad_fixture),
    Action("evolution",
           lambda ctx: TO_MAP + SQUAD + EVOLVE_TAB + ["tap 332 602", "wait 0.4", "tap 332 453", "wait 0.4",
                                                       "tap 532 180", "wait 0.4", CONFIRM, "wait 0.5", "quit"],
           all_of(both_or_neither(["PETNUM", "PETTYPE"], ["petdata.xml"]), deployed_pet_rule),
           fixture=lambda data, ctx: squad_fixture(data, ctx, deployed=2)),
    Action("item use: pet attack potion",
           lambda ctx: TO_MAP + SQUAD + ITEMS_TAB + ["tap 244 584", "tap 532 758", "wait 0.5", "quit"],
           both_or_neither([], ["itemdata.xml:item2", "petdata.xml:pet0"]), fixture=squad_fixture),
    Action("item use: hero experience book",
           lambda ctx: TO_MAP + SQUAD + ITEMS_TAB + ["tap 244 180", "tap 532 758", "wait 0.5", "quit"],
           both_or_neither(["MYEXP", "HEROLV"], ["itemdata.xml:item14"]),
           fixture=lambda data, ctx: write_profile(data, {"MYEXP": (INT, 95)})),
    Action("renaming",
           lambda ctx: TO_MAP + SQUAD + PETS_TAB + ["tap 550 918", "wait 0.5", "tap 320 953", 'text "闪电"',
                                                     "tap 253 873", "wait 0.5", "quit"],
           both_or_neither([], ["petdata.xml"]), fixture=squad_fixture),
    Action("deploying",
           lambda ctx: TO_MAP + SQUAD + PETS_TAB + ["tap 332 247", "wait 0.3", "tap 332 247", "wait 0.3", "quit"],
           both_or_neither(["PETTYPE"], ["petdata.xml"]), fixture=squad_fixture),
    Action("battle rewards: card, diamonds, experience, double charges",
           lambda ctx: repository_walk(BATTLE_WIN),
           both_or_neither(["MYDIAMOND", "MYEXP", "DOUBLECOIN", "DOUBLEEXP", "MYSCORE"], ["itemdata.xml"]),
           fixture=lambda data, ctx: write_profile(data, {"DOUBLECOIN": (INT, 3), "DOUBLEEXP": (INT, 3)}),
           base="firstrun", args=BATTLE_CLOCK,
           # The card's prize is the player's once the card is open.
           checkpoints=[lambda ctx: repository_walk(BATTLE_WIN, cut_after="tap 150 673")]),
    Action("capture",
           lambda ctx: ["wait 3", "tap 316 791", "wait 6", "quit"],
           both_or_neither(["PETNUM"], ["petdata.xml", "itemdata.xml:item20"]),
           fixture=battle_fixture, base="firstrun", args=BATTLE_CLOCK),
    Action("in-battle hero skill bought with diamonds",
           lambda ctx: ["wait 3", "tap 401 731", "wait 1", "quit"],
           both_or_neither(["MYDIAMOND"], ["itemdata.xml:item26"]),
           fixture=lambda data, ctx: (battle_fixture(data, ctx), set_item_amounts(data, {26: 0})),
           base="firstrun", args=BATTLE_CLOCK),
    Action("in-battle shop",
           lambda ctx: ["wait 3", "tap 120 1106", "wait 1", "tap 322 755", "wait 0.5", "quit"],
           both_or_neither(["MYZOBEAN", "MYDIAMOND"]),
           fixture=lambda data, ctx: (battle_fixture(data, ctx), write_profile(data, {"MYZOBEAN": (INT, 3)})),
           base="firstrun", args=BATTLE_CLOCK),
    Action("account download after sign-in",
           lambda ctx: TO_MAP + login_taps("download@crash.example") + ["quit"],
           both_or_neither(["MYDIAMOND", "MYZOBEAN", "PETNUM", "MYEXP", "HEROLV", "DOUBLECOIN", "DOUBLEEXP",
                            "LOTTERYNUM"], ["petdata.xml", "itemdata.xml"]),
           fixture=download_fixture, service=True),
    Action("logout reset",
           lambda ctx: TO_MAP + ["tap 555 70", "wait 0.8", "tap 320 401", "wait 0.4", CONFIRM, "wait 2", "quit"],
           signed_out_rule, fixture=logout_fixture, service=True, per_boundary_fixture=True),
    Action("first-run copy",
           lambda ctx: FIRST_PRESS,
           both_or_neither(FIRST_RUN_KEYS, ["petdata.xml", "itemdata.xml", "petdataOriginal.xml",
                                            "itemdataOriginal.xml"]),
           base="fresh"),
]


# --- Running ----------------------------------------------------------------------------------

class Context:
    """One action's snapshot and what its whole walk leaves."""

    def __init__(self, run, action):
        self.run, self.action, self.resources = run, action, run.resources
        self.service = run.service if action.service else None
        self.account = None
        self.legal = []

    def serial(self):
        return self.run.next_serial()

    def shared_account(self, name):
        return self.run.shared_account(name)

    def before_view(self, key):
        return view(self.snapshot, *split_key(key))[key]

    def after_view(self, key):
        return view(self.after, *split_key(key))[key]


def split_key(key):
    return ((), (key,)) if key.endswith(".xml") or ".xml:" in key else ((key,), ())


class Run:
    def __init__(self, args):
        self.args, self.game, self.resources = args, args.game, os.path.abspath(args.resources)
        self.work = os.path.abspath(args.work)
        self.service = None
        self.accounts = {}
        self.serial_count = 0
        self.serial_lock = threading.Lock()

    def next_serial(self):
        """A number no other boundary gets (they run on several threads)."""
        with self.serial_lock:
            self.serial_count += 1
            return self.serial_count

    def shared_account(self, name):
        if name not in self.accounts:
            uid, token = self.service.account(f"{name}@crash.example")
            self.accounts[name] = (uid, token)
            if name == "download":
                pets = self.account_file("petdata.xml", lambda r: r.update(
                    {"pet0": pet("云豹", 2, 2, hp=2600, ap=150, mp=140, picture=9),
                     "pet1": pet("雪狼", 3, 1, hp=1500, ap=80, mp=90, picture=4)}))
                items = self.account_file("itemdata.xml", lambda r: [r[k].update(amount=4) for k in r])
                self.service.upload(uid, token, ACCOUNT_VALUES, pets, items)
        return self.accounts[name]

    def account_file(self, name, change):
        records = original_records(self.resources, name)
        change(records)
        return plistlib.dumps({k: record_text(v) for k, v in records.items()}).decode()

    def env(self, action, extra=None):
        return game_env(self.service.port if action.service else None, extra)

    def play(self, action, data, lines, log, extra=None):
        return run_game(self.game, data, lines, log, self.env(action, extra), extra_args=action.args)

    def relaunch(self, action, ctx, data, log):
        """The next start, from the title whatever the action's own start was."""
        return run_game(self.game, data, action.relaunch(ctx), log, self.env(action))

    def bases(self):
        fresh = os.path.join(self.work, "base", "fresh")
        os.makedirs(fresh)
        road = os.path.join(self.work, "base", "map")
        os.makedirs(road)
        code = run_game(self.game, road, FIRST_ROAD, os.path.join(self.work, "base", "road.log"), game_env())
        if code != 0:
            raise RuntimeError(f"the first road ended with {code}")
        # A first press of the title's play button: the first-run set-up, then
        # the login screen.
        first = os.path.join(self.work, "base", "firstrun")
        os.makedirs(first)
        code = run_game(self.game, first, FIRST_PRESS, os.path.join(self.work, "base", "firstrun.log"), game_env())
        if code != 0:
            raise RuntimeError(f"the first press ended with {code}")
        return {"fresh": fresh, "map": road, "firstrun": first}

    def prepare(self, action, bases, index):
        """The snapshot, the count of writes, their trace and the legal states."""
        ctx = Context(self, action)
        ctx.dir = os.path.join(self.work, f"action{index:02d}")
        ctx.snapshot_dir = os.path.join(ctx.dir, "snapshot")
        copy_data(bases[action.base], ctx.snapshot_dir)
        if action.fixture:
            action.fixture(ctx.snapshot_dir, ctx)
        ctx.snapshot = State(ctx.snapshot_dir)
        ctx.legal.append(ctx.snapshot)
        whole = os.path.join(ctx.dir, "whole")
        copy_data(ctx.snapshot_dir, whole)
        log = os.path.join(ctx.dir, "whole.log")
        code = self.play(action, whole, action.walk(ctx), log, {"MARBLEGLEN_TRACE_WRITES": "1"})
        with open(log, encoding="utf-8", errors="replace") as f:
            ctx.writes = re.findall(r"durable write (\d+): (\S+) (\S+)", f.read())
        self.relaunch(action, ctx, whole, os.path.join(ctx.dir, "whole-relaunch.log"))
        ctx.after = State(whole)
        ctx.legal.append(ctx.after)
        for i, checkpoint in enumerate(action.checkpoints):
            part = os.path.join(ctx.dir, f"checkpoint{i}")
            copy_data(ctx.snapshot_dir, part)
            self.play(action, part, checkpoint(ctx), part + ".log")
            self.relaunch(action, ctx, part, part + "-relaunch.log")
            ctx.legal.append(State(part))
        ctx.whole_problems = [f"the whole walk ended with {code}"] if code != 0 else []
        ctx.whole_problems += action.rule(ctx, ctx.after) + ctx.after.problems
        if view(ctx.after, *self.touched(action)) == view(ctx.snapshot, *self.touched(action)) and \
                action.rule is not lottery_rule:
            ctx.whole_problems.append("the whole walk changed nothing the rule looks at: it missed the action")
        return ctx

    @staticmethod
    def touched(action):
        return (list(RESET_VALUES) + ["PETNUM", "WHEELPENDING"], ("petdata.xml", "itemdata.xml"))

    def context_for(self, ctx, data):
        """The context one run of the walk plays in, on its copy `data` of the
        snapshot: an account of its own where the action needs one (a gift
        pack can be claimed once per account)."""
        if not ctx.action.per_boundary_fixture:
            return ctx
        own = Context(self, ctx.action)
        own.__dict__.update({k: v for k, v in ctx.__dict__.items() if k != "account"})
        ctx.action.fixture(data, own)
        # What this boundary's walk starts from is its own fixture's state.
        own.snapshot = State(data)
        return own

    def boundary(self, ctx, k):
        """Stops the walk after write k, starts the game again, checks."""
        action = ctx.action
        data = os.path.join(ctx.dir, f"k{k:03d}")
        copy_data(ctx.snapshot_dir, data)
        bctx = self.context_for(ctx, data)
        log = os.path.join(data + ".log")
        code = self.play(action, data, action.walk(bctx), log, {"MARBLEGLEN_STOP_AFTER_WRITE": str(k)})
        killed = State(data)
        problems = []
        if code != SIGKILL_STATUS:
            problems.append(f"the game was not stopped at write {k} (exit {code})")
        again = self.relaunch(action, bctx, data, data + "-relaunch.log")
        if again != 0:
            problems.append(f"the next start ended with {again}")
        state = State(data)
        problems += state.problems + action.rule(bctx, state)
        if not problems and not self.args.keep:
            shutil.rmtree(data, ignore_errors=True)
        return k, problems, killed


def describe(ctx, k, killed_states):
    """What write k was: the trace line, and for a commit the profile keys it changed."""
    number, what, target = ctx.writes[k - 1]
    text = f"{what} {os.path.basename(target)}"
    if what == "commit":
        now = killed_states.get(k)
        prev = killed_states.get(k - 1, ctx.snapshot) if k > 1 else ctx.snapshot
        if now is not None and prev is not None:
            shown = lambda s, key: bool(s.kv.get(key)) if key in SECRET_KEYS else s.kv.get(key)
            changed = sorted(key for key in set(now.kv) | set(prev.kv) if shown(now, key) != shown(prev, key))
            text += " (" + (", ".join(f"{key}={shown(now, key)!r}" for key in changed) or "no key changed") + ")"
    return text


def offer(service):
    """What the service offers in these tests: every cell the wheel can stop on
    gives a pet, and a daily pack of two prizes is on offer."""
    service.admin("weights", "set", "0", "1", "0", "1", "0", "1", "0", "1")
    service.admin("pack", "set", "daily", "crashday", *[f"{i}:{a}" for i, a in PACK_ITEMS.items()])


def arguments():
    """The programs, the resources and the work folder; the number of games at once."""
    parser = argparse.ArgumentParser()
    for name in ("game", "service", "resources", "work"):
        parser.add_argument(name)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    return parser


def main():
    parser = arguments()
    parser.add_argument("--only", nargs="*", help="actions whose name contains one of these words")
    parser.add_argument("--keep", action="store_true", help="keep the data of boundaries that passed")
    args = parser.parse_args()
    run = Run(args)
    shutil.rmtree(run.work, ignore_errors=True)
    os.makedirs(run.work)
    started = time.monotonic()
    actions = [a for a in ACTIONS if not args.only or any(w in a.name for w in args.only)]
    failures, failed, passed, summary = [], 0, 0, []
    with Service(args.service, os.path.join(run.work, "service")) as service:
        offer(service)
        run.service = service
        bases = run.bases()
        contexts = [run.prepare(a, bases, i) for i, a in enumerate(actions)]
        jobs = [(ctx, k) for ctx in contexts for k in range(1, len(ctx.writes) + 1)]
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            results = list(pool.map(lambda job: (job[0], run.boundary(*job)), jobs))
    by_action = {id(ctx): {} for ctx in contexts}
    killed = {id(ctx): {} for ctx in contexts}
    for ctx, (k, problems, state) in results:
        by_action[id(ctx)][k] = problems
        killed[id(ctx)][k] = state
    for ctx in contexts:
        name = ctx.action.name
        for p in ctx.whole_problems:
            failures.append(f"{name}, whole walk: {p}")
            print(failures[-1])
        failed += 1 if ctx.whole_problems else 0
        first = None
        for k in sorted(by_action[id(ctx)]):
            problems = by_action[id(ctx)][k]
            if problems:
                first = first or k
                failed += 1
                for p in problems:
                    failures.append(f"{name}, k={k}: {p}")
                    print(f"{failures[-1]}  [write {k}: {describe(ctx, k, killed[id(ctx)])}]")
            else:
                passed += 1
        n = len(ctx.writes)
        if first:
            bad = sum(1 for p in by_action[id(ctx)].values() if p)
            summary.append(f"  {name}: {n} writes, {bad} broken; first at k={first}: "
                           f"{describe(ctx, first, killed[id(ctx)])}")
        else:
            summary.append(f"  {name}: {n} writes, every boundary holds")
    print("by action:")
    print("\n".join(summary))
    print(f"{len(results)} boundaries in {time.monotonic() - started:.0f} s")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
