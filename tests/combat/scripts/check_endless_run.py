#!/usr/bin/env python3
"""Checks the node dumps that endless_run.txt saves: the round banner at the
start, several enemies beaten, the revive prompt, and the endless score screen."""
import json
import sys

out = sys.argv[1]


def nodes(name):
    with open(f"{out}/{name}.json", encoding="utf-8") as f:
        root = json.load(f)
    stack = [root]
    while stack:
        n = stack.pop()
        yield n
        stack.extend(n["children"])


def round_label(name):
    labels = [n for n in nodes(name) if n.get("texture") == "jieshu/Round_2.png"]
    assert labels, f"{name}: no round label"
    return int(labels[0]["text"])


failures = []
def check(ok, what):
    if not ok:
        failures.append(what)

banner = [n for n in nodes("01_round_banner") if n.get("texture") == "jieshu/Round_1.png"]
check(banner and banner[0]["visible"] and banner[0]["opacity"] == 255, "round banner shown at the start")
check(round_label("01_round_banner") == 1, "the run starts in round 1")
check(round_label("02_after_sweeps") >= 3, "several enemies beaten during the sweeps")
check(any(n["type"] == "ZsbzLayer" and n["visible"] for n in nodes("03_revive_prompt")), "revive prompt open")
check(any(n["type"] == "WinLayerNext_wjms" and n["visible"] for n in nodes("06_endless_score")),
      "endless score screen open")
for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
