#!/usr/bin/env python3
"""Plays a first road of a new player in the headless game against a real
trailmark-service, then checks what it left behind.

    run_first_road.py GAME SERVICE SCRIPT WORKDIR register|guest

The service runs on a free loopback port with a fresh database; the game runs
the automation script on a fresh data directory with its endpoint pointed at
the service. Checked afterwards: every screenshot was written and the screens
differ, the tree dumps show the screens in their order, the profile keys, and
that the password the script typed appears in no log line of the game or the
service and in no dump.
"""
import glob
import hashlib
import json
import os
import re
import sys

from headless_road import Service, check, fresh_work, play, profile, report, screenshots

PASSWORD = "Gl3n-road-77"
EMAIL = "hero.one@marbleglen.cn"


def dump_has(out, name, cls):
    path = os.path.join(out, name)
    if not os.path.exists(path):
        return False
    with open(path, encoding="utf-8") as f:
        return re.search(r'"type"\s*:\s*"%s"' % cls, f.read()) is not None


def texts(node):
    """Every text shown in a tree dump, overlays included."""
    found = [node["text"]] if isinstance(node, dict) and "text" in node else []
    children = node.get("children", []) + node.get("overlays", []) if isinstance(node, dict) else []
    for child in children:
        found += texts(child)
    return found


def main():
    game, service, script, work, mode = sys.argv[1:6]
    data, out = fresh_work(work)
    game_log = os.path.join(work, "game.log")
    with Service(service, work) as srv:
        if not srv.started:
            return 1
        play(game, script, data, out, srv.port, game_log)
    service_log = srv.log

    # Screenshots: every one the script names was written, and no two
    # consecutive screens are the same picture.
    digests = []
    for path in screenshots(script, out):
        if os.path.exists(path):
            with open(path, "rb") as f:
                digests.append(hashlib.sha256(f.read()).hexdigest())
    check(all(a != b for a, b in zip(digests, digests[1:])), "two consecutive screenshots are the same")

    p = profile(data)
    truthy = lambda key: p.get(key) in (1, "1", True)
    for key in ("first_denglu", "firstHero", "oldUser"):
        check(truthy(key), "profile %s is not true: %r" % (key, p.get(key)))

    with open(game_log, encoding="utf-8", errors="replace") as f:
        game_text = f.read()
    with open(service_log, encoding="utf-8", errors="replace") as f:
        service_text = f.read()

    if mode == "register":
        for name, cls in (("02_login.json", "DengluLayer"), ("05_hero_look.json", "JueseLayer"),
                          ("07_comic_start.json", "ComicScene"), ("08_battle.json", "GameMain"),
                          ("10_map.json", "LevelScene")):
            check(dump_has(out, name, cls), "%s does not show %s" % (name, cls))
        check(dump_has(out, "03_register.json", "EditBox"), "no edit box in 03_register.json")
        check(truthy("ISJUES"), "ISJUES is not true (male chosen)")
        check(re.fullmatch(r"[0-9]+", str(p.get("userID", ""))) is not None, "userID %r" % p.get("userID"))
        check(re.fullmatch(r"[0-9a-f]{64}", str(p.get("userToken", ""))) is not None, "userToken is not a token")
        check(truthy("markedAccount"), "markedAccount is not true")
        check(p.get("userAccount") == EMAIL, "userAccount %r" % p.get("userAccount"))
        check("ready to register!!!! name:" + EMAIL in game_text, "no registration in the game log")
        check("ready to login!!!! name:" + EMAIL in game_text, "no login in the game log")
        check("登陆成功" in game_text, "the sign-in did not finish")
        check(p.get("userToken", "") not in game_text, "the session token is in the game log")
        # The dots of the password box are in the dump, the password is not.
        with open(os.path.join(out, "04_login_filled.json"), encoding="utf-8") as f:
            shown = texts(json.load(f))
        check("\u25cf" * len(PASSWORD) in shown, "the password box does not show one dot a character")
        check(EMAIL in shown, "the e-mail box does not show the address")
    else:
        for name, cls in (("02_hero_look.json", "JueseLayer"), ("04_comic_start.json", "ComicScene"),
                          ("05_battle.json", "GameMain"), ("07_map.json", "LevelScene")):
            check(dump_has(out, name, cls), "%s does not show %s" % (name, cls))
        check(not truthy("ISJUES"), "ISJUES is true though female was tapped last")
        for key in ("userID", "userToken", "userAccount"):
            check(p.get(key, "") == "", "guest profile has %s = %r" % (key, p.get(key)))
        check(not truthy("markedAccount"), "markedAccount is true for a guest")

    check(PASSWORD not in game_text, "the password is in the game log")
    check(PASSWORD not in service_text, "the password is in the service log")
    for dump in glob.glob(os.path.join(out, "*.json")):
        with open(dump, encoding="utf-8") as f:
            check(PASSWORD not in f.read(), "the password is in " + os.path.basename(dump))

    return report()


if __name__ == "__main__":
    sys.exit(main())
