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
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import time

NAMESPACE = "http://trailmark.marbleglen.local/"
PASSWORD = "Gl3n-road-77"
EMAIL = "hero.one@marbleglen.cn"

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(port, proc, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if proc.poll() is not None:
            return False
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                return True
        except OSError:
            time.sleep(0.05)
    return False


def profile(data_dir):
    db = sqlite3.connect(os.path.join(data_dir, "profile.sqlite"))
    try:
        return {k: v for k, v in db.execute("SELECT key, value FROM kv")}
    finally:
        db.close()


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
    shutil.rmtree(work, ignore_errors=True)
    data, out = os.path.join(work, "data"), os.path.join(work, "out")
    os.makedirs(data)
    os.makedirs(out)
    port = free_port()
    service_log = os.path.join(work, "service.log")
    game_log = os.path.join(work, "game.log")
    with open(service_log, "wb") as log:
        srv = subprocess.Popen([service, "serve", "--listen", "127.0.0.1:%d" % port,
                                "--db", "sqlite:" + os.path.join(work, "trailmark.db"), "--hash-cost", "min"],
                               stdout=log, stderr=subprocess.STDOUT)
    try:
        if not wait_for(port, srv):
            print("the service did not start; see", service_log)
            return 1
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                   MARBLEGLEN_SERVICE_URL="http://127.0.0.1:%d/Service/TrailmarkService?wsdl" % port,
                   MARBLEGLEN_SERVICE_NS=NAMESPACE)
        with open(game_log, "wb") as log:
            rc = subprocess.call([game, "--headless", "--clock", "1700000000", "--script", script,
                                  "--data-dir", data, "--output", out], stdout=log, stderr=subprocess.STDOUT,
                                 env=env, timeout=600)
        check(rc == 0, "the game exited with %d" % rc)
    finally:
        srv.send_signal(signal.SIGTERM)
        try:
            srv.wait(timeout=20)
        except subprocess.TimeoutExpired:
            srv.kill()

    # Screenshots: every one the script names was written, and no two
    # consecutive screens are the same picture.
    with open(script, encoding="utf-8") as f:
        shots = re.findall(r"^screenshot (\S+)", f.read(), re.M)
    digests = []
    for shot in shots:
        path = os.path.join(out, shot)
        check(os.path.exists(path) and os.path.getsize(path) > 10000, "screenshot %s missing or empty" % shot)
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

    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
