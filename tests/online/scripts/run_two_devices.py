#!/usr/bin/env python3
"""Two devices (two data folders) take turns on one account against a real
trailmark-service, each visit played by the headless game:

    run_two_devices.py GAME SERVICE SCRIPT_DIR WORKDIR

Visits, alternating: device A, device B, device A, device B. Each logs in to
the account from the settings panel, plays a battle to its result, returns to
the map (which uploads the account) and logs out (which uploads and resets);
the last visit stays signed in. A device's first visit starts as a guest's
first road; later ones start from the title straight onto the map.

The account starts new, with no diamonds (a guest's device reads 5000 until
it writes its own); before each later visit a third device adds a little to
it through the service, as one more phone of the player would. Checked: every visit's download
brought the device exactly what the service held (so each device goes on
from the other's progress); the visit's uploads changed nothing of the
account (its battle is lost, which gives nothing: so neither the guest's
values nor stale ones were uploaded over it); after each logout the device
holds nothing of the account; and at the end the signed-in device holds
exactly what the service holds.
"""
import json
import os
import re
import sys

from run_first_road import dump_has, texts
from headless_road import Service, check, fresh_work, play, profile, report
from run_online_screens import call as soap_call, json_of

EMAIL = "two.devices@walk.cn"
PASSWORD = "walk-pass-2"
# GetUserInfo field -> profile key.
FIELDS = {"MYDIAMOND": "MYDIAMOND", "ZOBEAN": "MYZOBEAN", "PETNUM": "PETNUM", "MYEXP": "MYEXP",
          "HEROLV": "HEROLV", "DOUBLECOIN": "DOUBLECOIN", "DOUBLEEXP": "DOUBLEEXP", "LOTTERYNUM": "LOTTERYNUM"}
STAY = "# stay signed in"


def call(port, method, body):
    """The JSON object of the service's answer to one call."""
    return json_of(soap_call(port, method, body))


def signed_in(port):
    login = call(port, "login", "<email>%s</email><password>%s</password>" % (EMAIL, PASSWORD))
    return "<id>%d</id>" % login["userID"], "<token>%s</token>" % login["token"]


def account(port):
    """The account's values as the service holds them."""
    ident, token = signed_in(port)
    info = call(port, "GetUserInfo", ident + token)
    return {field: int(info[field]) for field in FIELDS}


def third_device(port, values):
    """Another device's upload of these values (GetUserInfo field -> value)."""
    ident, token = signed_in(port)
    body = "".join("<%s>%d</%s>" % (FIELDS[f], v, FIELDS[f]) for f, v in values.items())
    answer = call(port, "UpdateUserInfo", ident + body + token)
    check(answer.get("status") == 1, "the third device's upload was refused: %r" % answer)


def downloaded(log_text):
    """The values of the visit's account download, as the game logged them."""
    start = log_text.rfind("onGetUserInfoCallback")
    found = {}
    for field in FIELDS:
        m = re.compile(r"^%s:(-?\d+)$" % field, re.M).search(log_text, start if start >= 0 else 0)
        if m:
            found[field] = int(m.group(1))
    return found


def visit_script(script_dir, work, name, first, last):
    with open(os.path.join(script_dir, "two_devices_first.txt" if first else "two_devices_again.txt"),
              encoding="utf-8") as f:
        text = f.read()
    with open(os.path.join(script_dir, "two_devices_visit.txt"), encoding="utf-8") as f:
        body = f.read()
    if last:
        body = body[:body.index(STAY)] + "quit\n"
    path = os.path.join(work, name + ".txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text + body)
    return path


def main():
    game, service, script_dir, work = sys.argv[1:5]
    fresh_work(work)
    visits = [("A", True), ("B", True), ("A", False), ("B", False)]
    with Service(service, work) as srv:
        if not srv.started:
            return 1
        registered = call(srv.port, "Register", "<email>%s</email><password>%s</password>" % (EMAIL, PASSWORD))
        check(registered.get("status") == 1, "the walk's account could not be registered: %r" % registered)
        for n, (device, first) in enumerate(visits):
            if n > 0:
                held = account(srv.port)
                third_device(srv.port, {"MYDIAMOND": held["MYDIAMOND"] + 100, "ZOBEAN": held["ZOBEAN"] + 1})
            name = "visit%d_%s" % (n + 1, device)
            last = n == len(visits) - 1
            data = os.path.join(work, "device_" + device)
            out = os.path.join(work, name)
            os.makedirs(data, exist_ok=True)
            os.makedirs(out, exist_ok=True)
            held = account(srv.port)
            log = os.path.join(work, name + ".log")
            play(game, visit_script(script_dir, work, name, first, last), data, out, srv.port, log)
            with open(log, encoding="utf-8", errors="replace") as f:
                log_text = f.read()
            check("登陆成功" in log_text, "%s: the login did not finish" % name)
            for dump, cls in (("01_map.json", "LevelScene"), ("03_battle.json", "GameMain"),
                              ("05_map_again.json", "LevelScene")):
                check(dump_has(out, dump, cls), "%s: %s does not show %s" % (name, dump, cls))
            with open(os.path.join(out, "02_signed_in.json"), encoding="utf-8") as f:
                check(EMAIL in texts(json.load(f)), "%s: the account page does not show the account" % name)
            got = downloaded(log_text)
            check(got == held, "%s: the device downloaded %r, the account held %r" % (name, got, held))
            after = account(srv.port)
            check(after == held, "%s: the visit changed the account from %r to %r" % (name, held, after))
            p = profile(data)
            if last:
                check(str(p.get("userID", "")) != "", "%s: not signed in at the end" % name)
                mine = {field: int(p.get(key, 0)) for field, key in FIELDS.items()}
                check(mine == after, "%s: the device holds %r, the account %r" % (name, mine, after))
            else:
                check(str(p.get("userID", "x")) == "", "%s: still signed in after the logout" % name)
                for key in FIELDS.values():
                    check(int(p.get(key, 0)) == 0, "%s: %s = %r kept after the logout" % (name, key, p.get(key)))
            print("%s: downloaded %r, the account then held %r" % (name, got, after))
    return report()


if __name__ == "__main__":
    sys.exit(main())
