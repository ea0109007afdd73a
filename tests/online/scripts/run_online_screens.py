#!/usr/bin/env python3
"""Plays the online screens in the headless game against a real
trailmark-service seeded like a live one, then checks what they left behind.

    run_online_screens.py GAME SERVICE SCRIPT WORKDIR

The service runs on a free loopback port with a fresh database, seeded with
60 ranked players (registered, named and given a best score and kills through
the service's own operations) and a bulletin of five entries (through its
admin commands). The game runs the automation script on a fresh data
directory pointed at the service. Checked afterwards: the screenshots, the
tree dumps of each step, the player's profile and what the service stored.
"""
import json
import os
import re
import subprocess
import sys
import time
import urllib.request
import xml.etree.ElementTree as ET

from headless_road import NAMESPACE, Service, check, failures, fresh_work, play, profile, report, screenshots

PLAYERS = 60
PASSWORD = "seed-pass-1"
ME = 10  # player11: 11th by score and by kills
BULLETIN = ["新版本上线：无尽模式开放", "周末双倍经验", "每日礼包已更新", "排行榜每周结算", "感谢各位玩家的支持"]
NEW_NAME = "新名字Eleven"


def call(port, method, body):
    envelope = ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope '
                'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
                'xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>    <%s xmlns="%s">%s   </%s>'
                '  </soap:Body></soap:Envelope>') % (method, NAMESPACE, body, method)
    request = urllib.request.Request("http://127.0.0.1:%d/Service/TrailmarkService?wsdl" % port,
                                     data=envelope.encode("utf-8"),
                                     headers={"Content-Type": "text/xml; charset=utf-8",
                                              "SOAPAction": NAMESPACE + method})
    with urllib.request.urlopen(request, timeout=20) as answer:
        return answer.read().decode("utf-8")


def json_of(answer):
    return json.loads(answer[answer.index("{"):answer.rindex("}") + 1])


def seed(port, service, db):
    for i in range(PLAYERS):
        email = "player%02d@seed.cn" % (i + 1)
        call(port, "Register", "<email>%s</email><password>%s</password>" % (email, PASSWORD))
        login = json_of(call(port, "login", "<email>%s</email><password>%s</password>" % (email, PASSWORD)))
        ident = "<id>%d</id>" % login["userID"]
        token = "<token>%s</token>" % login["token"]
        call(port, "SetNickname", ident + "<nickname>player%02d</nickname>" % (i + 1) + token)
        call(port, "UpdateUserInfo", ident + "<MYSCORE>%d</MYSCORE><MYKILL>%d</MYKILL>" % (10000 - 100 * i, 500 - 5 * i)
             + token)
    admin = [service, "admin", "--db", "sqlite:" + db, "bulletin"]
    for line in subprocess.check_output(admin + ["list"], text=True).splitlines():
        subprocess.check_call(admin + ["remove", line.split("\t")[0]], stdout=subprocess.DEVNULL)
    for text in BULLETIN:
        subprocess.check_call(admin + ["add", text], stdout=subprocess.DEVNULL)


def load(out, name):
    path = os.path.join(out, name)
    if not os.path.exists(path):
        failures.append("%s was not written" % name)
        return {}
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def nodes(node, visible_only=True):
    """Every node of a dump, depth first (hidden subtrees left out when asked)."""
    if not isinstance(node, dict) or (visible_only and node.get("visible") is False):
        return []
    found = [node]
    for child in node.get("children", []):
        found += nodes(child, visible_only)
    return found


def shown_texts(dump):
    return [n["text"] for n in nodes(dump) if "text" in n]


def has_type(dump, cls):
    return any(n.get("type") == cls for n in nodes(dump, False))


def main():
    game, service, script, work = sys.argv[1:5]
    data, out = fresh_work(work)
    game_log = os.path.join(work, "game.log")
    with Service(service, work) as srv:
        if not srv.started:
            return 1
        seed(srv.port, service, srv.db)
        play(game, script, data, out, srv.port, game_log)
        time.sleep(1.1)  # the service shares leaderboard rows between callers for up to a second
        top = "".join(ET.fromstring(call(srv.port, "GetTop", "<id></id><type>myscore</type>")).itertext())

    screenshots(script, out)

    # The launch-time bulletin: once, the five entries in order, over the map.
    d = load(out, "01_map_bulletin.json")
    check(has_type(d, "GonggaoLayer"), "no bulletin board after the first road")
    texts = shown_texts(d)
    check(all(t in texts for t in BULLETIN), "the bulletin does not show its five entries: %r" % texts)
    check(not has_type(load(out, "02_map.json"), "GonggaoLayer"), "the bulletin did not close")

    # The boards: 50 of the 60 players, medals on the first three, the player's own row.
    d = load(out, "03_board_normal.json")
    check(has_type(d, "RanklevelLayer"), "the leaderboard did not open")
    texts = shown_texts(d)
    check("player01" in texts and "10000" in texts, "the normal board's first row is missing")
    check("排名: 11" in texts, "the own rank is not shown: %r" % texts)
    check("最高分数：9000" in texts, "the own best score is not shown")
    check(sum(1 for n in nodes(d) if str(n.get("texture", "")).startswith("jieshu/rank_medal_")) == 3,
          "three medals are not shown")
    texts = shown_texts(load(out, "04_board_endless.json"))
    check("最高杀敌：450" in texts and "500" in texts, "the endless board is not shown: %r" % texts)
    texts = shown_texts(load(out, "06_renamed.json"))
    check(NEW_NAME[:10] in texts, "the new nickname is not shown")
    row = re.search(r"<row><rank>11</rank>.*?</row>", top)
    check("<name>%s</name>" % NEW_NAME[:10] in top,
          "the service did not store the new nickname: %s" % (row.group(0) if row else top[:200]))

    # The settings panel and logout.
    check(has_type(load(out, "07_settings_off.json"), "InstallLayer_one"), "the settings panel did not open")
    d = load(out, "08_logged_out.json")
    check(not has_type(d, "GonggaoLayer"), "a bulletin showed again")
    check("player11@seed.cn" not in shown_texts(d), "the account page is still shown after logout")
    d = load(out, "09_logged_in_again.json")
    check("player11@seed.cn" in shown_texts(d), "the account page does not show the account after the login")
    check("昵称  :  " + NEW_NAME in shown_texts(d), "the account page does not show the new nickname")
    d = load(out, "10_map.json")
    check(has_type(d, "LevelScene") and not has_type(d, "InstallLayer_one"), "the settings panel did not close")

    with open(game_log, encoding="utf-8", errors="replace") as f:
        game_text = f.read()
    p = profile(data)
    for key in ("isSound", "INSTALLBG", "isSound_e", "INSTALLEFFECT"):
        check(p.get(key) in (0, "0", False), "profile %s is %r, not false" % (key, p.get(key)))
    check(float(p.get("INSTALLVALUE", 1)) == 0.0, "INSTALLVALUE is %r" % p.get("INSTALLVALUE"))
    check(str(p.get("userID", "")) == "11", "not signed in again: userID %r" % p.get("userID"))
    check([str(p.get(k)) for k in ("SKILL1", "SKILL2", "SKILL3")] == ["6", "5", "4"], "skills not reset")
    # The seeded account holds no diamonds: the first login made the device
    # hold none (not the first-run 5000), the logout uploaded none, and the
    # second login brought none back.
    check(str(p.get("MYDIAMOND")) == "0", "MYDIAMOND is %r after logging in again" % p.get("MYDIAMOND"))
    check("ready to login!!!! name:player11@seed.cn" in game_text, "no login from the panel in the game log")
    check("clearAccountData" in game_text, "no reset in the game log")
    check(PASSWORD not in game_text, "the password is in the game log")

    return report()


if __name__ == "__main__":
    sys.exit(main())
