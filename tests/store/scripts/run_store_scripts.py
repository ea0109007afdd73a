#!/usr/bin/env python3
"""Plays the store's online and crash paths with the game program on the
headless host, against a real trailmark-service on a loopback port:

1. A daily pack set up with the service's admin commands is claimed from the
   gift window that follows the launch-time bulletin; the item file gains the
   prizes, the service records the claim, and the next launch is offered
   nothing. Then the shop from the map's counter sells and refuses.
2. A lucky-wheel spin is cut off by killing the game after the draw and
   before the tap; the next start shows the prize card and the tap gives the
   pet, while the ticket stays spent exactly once.

Every check reads the profile database and the record files the game left."""
import argparse
import json
import os
import plistlib
import shutil
import signal
import socket
import sqlite3
import struct
import subprocess
import sys
import time
import urllib.request

NS = "http://trailmark.marbleglen.local/"
PATH = "/Service/TrailmarkService?wsdl"
W, H = 640, 1136
failures = []


def check(ok, what):
    print(("ok      " if ok else "FAILED  ") + what)
    if not ok:
        failures.append(what)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def soap(port, method, body):
    envelope = ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope '
                'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
                'xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
                'xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>    '
                f'<{method} xmlns="{NS}">{body}   </{method}>  </soap:Body></soap:Envelope>')
    req = urllib.request.Request(f"http://127.0.0.1:{port}{PATH}", data=envelope.encode(),
                                 headers={"Content-Type": "text/xml; charset=utf-8", "SOAPAction": NS + method})
    with urllib.request.urlopen(req, timeout=10) as r:
        text = r.read().decode()
    start, end = text.find("{"), text.rfind("}")
    return json.loads(text[start:end + 1]) if start >= 0 and end > start else None


def png_size(resources, name):
    with open(os.path.join(resources, name), "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def profile(data, key):
    db = sqlite3.connect(os.path.join(data, "profile.sqlite"), timeout=5)
    try:
        row = db.execute("SELECT value FROM kv WHERE key = ?", (key,)).fetchone()
        return None if row is None else row[0]
    finally:
        db.close()


def write_profile(data, values):
    db = sqlite3.connect(os.path.join(data, "profile.sqlite"))
    db.execute("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)")
    for key, (kind, value) in values.items():
        db.execute("INSERT OR REPLACE INTO kv (key, type, value) VALUES (?, ?, ?)", (key, kind, value))
    db.commit()
    db.close()


def record(path, key):
    with open(path, "rb") as f:
        records = plistlib.load(f)
    if key not in records:
        return None
    return json.loads(records[key])[0]


def set_item_amount(path, n, amount):
    with open(path, "rb") as f:
        records = plistlib.load(f)
    item = json.loads(records[f"item{n}"])
    item[0]["amount"] = amount
    records[f"item{n}"] = json.dumps(item, separators=(",", ":"), sort_keys=True) + "\n"
    with open(path, "wb") as f:
        plistlib.dump(records, f)


def nodes(dump_file):
    with open(dump_file, encoding="utf-8") as f:
        stack = [json.load(f)]
    while stack:
        n = stack.pop()
        yield n
        stack.extend(n["children"])


class Game:
    def __init__(self, args, env):
        self.args, self.env = args, env

    def command(self, data, out, script, extra=()):
        return [self.args.game, "--headless", "--clock", "1700000200", "--resources", self.args.resources,
                "--data-dir", data, "--output", out, "--script", script, *extra]

    def run(self, data, out, script, extra=()):
        os.makedirs(out, exist_ok=True)
        with open(os.path.join(out, "game.log"), "ab") as log:
            code = subprocess.run(self.command(data, out, script, extra), env=self.env, stdout=log,
                                  stderr=subprocess.STDOUT, timeout=120).returncode
        check(code == 0, f"{os.path.basename(script)} ran to its end")

    def start(self, data, out, script, extra=()):
        os.makedirs(out, exist_ok=True)
        log = open(os.path.join(out, "game.log"), "ab")
        return subprocess.Popen(self.command(data, out, script, extra), env=self.env, stdout=log,
                                stderr=subprocess.STDOUT)


def write_script(path, lines):
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def gift_pack(args, game, port, work):
    data, out = os.path.join(work, "gift", "data"), os.path.join(work, "gift", "out")
    os.makedirs(data)
    admin = [args.service, "admin", "--db", "sqlite:" + os.path.join(work, "trailmark.db")]
    subprocess.run(admin + ["pack", "set", "daily", "giftday", "2:3", "5:1"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(admin + ["bulletin", "add", "今日礼包已上架"], check=True, stdout=subprocess.DEVNULL)
    check(soap(port, "Register", "<email>gift@example.com</email><password>pw-gift-1</password>")["status"] == 1,
          "the player's account is registered")
    login = soap(port, "login", "<email>gift@example.com</email><password>pw-gift-1</password>")
    uid, token = str(login["userID"]), login["token"]
    # Signed in as the login screen leaves it; the map's own tutorial seen.
    write_profile(data, {"userID": (4, uid), "userToken": (4, token), "userAccount": (4, "gift@example.com"),
                         "first_denglu": (2, 1), "Newbie_guide_7": (2, 1)})

    pw, ph = png_size(args.resources, "libaodi.png")
    rw, rh = png_size(args.resources, "jieshu/rank_di.png")
    panel = (W / 2 - pw / 2, H / 2 - ph / 2)                # the gift window's panel
    claim = (panel[0] + 110, panel[1] + H / 2 + 160)         # the daily pack's claim button
    pack = (panel[0] - 20 + W / 2 - rw / 2, panel[1] - 15 + H / 2 - rh / 2)  # the pack screen's panel
    take = (pack[0] + W / 2 - 20, pack[1] + 70)              # its claim button
    script = os.path.join(work, "gift", "gift_pack.txt")
    write_script(script, [
        "# The title, its play button, the map with the service's answers and",
        "# the launch-time bulletin over it; Back closes the bulletin, which hands",
        "# over to the gift window; the daily pack and its claim button.",
        "wait 5.5", "tap 330 313", "wait 3", "dump 01_map.json",
        "key back", "wait 1", "dump 02_gift_window.json", "screenshot 02_gift_window.png",
        f"tap {claim[0]:.0f} {claim[1]:.0f}", "wait 1", "dump 03_daily_pack.json", "screenshot 03_daily_pack.png",
        f"tap {take[0]:.0f} {take[1]:.0f}", "wait 2", "dump 04_claimed.json", "quit"])
    resources_items = os.path.join(args.resources, "itemdata.xml")
    before2, before5 = record(resources_items, "item2")["amount"], record(resources_items, "item5")["amount"]
    game.run(data, out, script)

    glow = [n for n in nodes(os.path.join(out, "01_map.json")) if n.get("texture") == "jieshu/baosfaguang.png"]
    check(glow and glow[0]["visible"], "the map's gift button glows: the daily pack is on offer")
    check(any(n["type"] == "GonggaoLayer" for n in nodes(os.path.join(out, "01_map.json"))),
          "the launch-time bulletin opened over the map")
    window = [n for n in nodes(os.path.join(out, "02_gift_window.json")) if n["type"] == "LibaoLayer"]
    check(window and window[0]["z"] == 9999, "closing the bulletin opened the gift window")
    check(any(n["type"] == "LibaoPack" for n in nodes(os.path.join(out, "03_daily_pack.json"))),
          "the daily pack's screen opened")
    items = os.path.join(data, "itemdata.xml")
    check(record(items, "item2")["amount"] == before2 + 3, "item 2 gained the pack's 3")
    check(record(items, "item5")["amount"] == before5 + 1, "item 5 gained the pack's 1")
    greyed = [n for n in nodes(os.path.join(out, "04_claimed.json")) if n.get("texture") == "libao_lingqu_d.png"]
    check(len(greyed) == 3, "after the claim every claim button is greyed out")
    glow = [n for n in nodes(os.path.join(out, "04_claimed.json")) if n.get("texture") == "jieshu/baosfaguang.png"]
    check(glow and not glow[0]["visible"], "the last pack claimed puts the glow out")
    with open(os.path.join(work, "service.log"), encoding="utf-8", errors="replace") as f:
        claims = sum("ReceivePrizes" in line for line in f)
    check(claims == 1, f"the service heard of the claim once (log lines: {claims})")
    offer = soap(port, "GetBulletin", f"<id>{uid}</id><type>3</type><token>{token}</token>")
    check(offer is None, "the service no longer offers the claimed pack")

    # The next launch: nothing on offer, nothing added. With 3 ZoBeans the
    # shop from the map's diamond counter sells the 3000 pack and then refuses
    # the 1000 pack to the empty purse.
    write_profile(data, {"MYZOBEAN": (1, 3)})
    diamonds = profile(data, "MYDIAMOND")
    again = os.path.join(work, "gift", "again.txt")
    write_script(again, ["wait 5.5", "tap 330 313", "wait 3", "key back", "wait 1", "dump 05_next_launch.json",
                         "key back", "wait 1", f"tap 135 {H - 33}", "wait 0.5", "tap 322 755", "wait 0.3", "tap 126 755", "wait 0.3",
                         "dump 06_shop.json", "tap 585 994", "wait 0.5", "dump 07_shop_closed.json", "quit"])
    game.run(data, out, again)
    check(profile(data, "MYZOBEAN") == 0 and profile(data, "MYDIAMOND") == diamonds + 3000,
          "the shop sold the 3000 pack for 3 ZoBeans")
    check(any(n.get("text") == "佐豆不足，请购买!" for n in nodes(os.path.join(out, "06_shop.json"))),
          "the 1000 pack was refused with the toast")
    check(not any(n["type"] == "ShopLayer" for n in nodes(os.path.join(out, "07_shop_closed.json"))),
          "the close button closed the shop")
    dump = os.path.join(out, "05_next_launch.json")
    glow = [n for n in nodes(dump) if n.get("texture") == "jieshu/baosfaguang.png"]
    check(glow and not glow[0]["visible"], "the next launch is offered no pack")
    greyed = [n for n in nodes(dump) if n.get("texture") == "libao_lingqu_d.png"]
    check(len(greyed) == 3, "the next launch's gift window has nothing to claim")
    check(record(items, "item2")["amount"] == before2 + 3, "the next launch adds nothing")


def wheel_crash(args, game, work):
    data, out = os.path.join(work, "wheel", "data"), os.path.join(work, "wheel", "out")
    os.makedirs(data)
    admin = [args.service, "admin", "--db", "sqlite:" + os.path.join(work, "trailmark.db")]
    subprocess.run(admin + ["weights", "set", "0", "0", "0", "0", "0", "0", "0", "1"], check=True,
                   stdout=subprocess.DEVNULL)
    # A first start prepares the installation; then the player holds two tickets.
    first = os.path.join(work, "wheel", "prepare.txt")
    write_script(first, ["wait 1", "quit"])
    game.run(data, out, first, ["--start", "wheel"])
    items, pets = os.path.join(data, "itemdata.xml"), os.path.join(data, "petdata.xml")
    set_item_amount(items, 1, 2)
    pets_before = profile(data, "PETNUM") or 0

    bw, bh = png_size(args.resources, "Background.png")
    start = (W / 2 - bw / 2 + (bw + 10) // 2, H / 2 - bh / 2 + 788)
    spin = os.path.join(work, "wheel", "spin.txt")
    write_script(spin, ["# The weights arrive, the start button, and then the game is killed.",
                        "wait 2", f"tap {start[0]:.0f} {start[1]:.0f}", "wait 4", "dump 06_drawn.json",
                        # Idle waits run fast on the headless host (100,000 s in
                        # about 0.3 s): this one outlasts any machine's kill.
                        "wait 100000000"])
    proc = game.start(data, out, spin, ["--start", "wheel"])
    deadline = time.time() + 60
    while time.time() < deadline and not os.path.exists(os.path.join(out, "06_drawn.json")):
        time.sleep(0.05)
    time.sleep(0.2)
    proc.send_signal(signal.SIGKILL)
    proc.wait()
    check(proc.returncode == -signal.SIGKILL, "the game was killed between the spin and the tap")
    check(profile(data, "WHEELPENDING") == 8, "the drawn cell (7) waits in the profile")
    check(record(items, "item1")["amount"] == 1 and profile(data, "LOTTERYNUM") == 1, "one ticket was spent")
    check((profile(data, "PETNUM") or 0) == pets_before, "no pet was given yet")

    collect = os.path.join(work, "wheel", "collect.txt")
    write_script(collect, ["wait 1", "dump 07_restored.json", "screenshot 07_restored.png", "tap 320 150", "wait 1",
                           "dump 08_collected.json", "quit"])
    game.run(data, out, collect, ["--start", "wheel"])
    card = [n for n in nodes(os.path.join(out, "07_restored.json")) if n["tag"] == 9202]
    check(card and card[0]["visible"] and card[0]["y"] == 150, "the next start shows the prize card, landed")
    check(profile(data, "PETNUM") == pets_before + 1, "the tap gave the pet")
    check(record(pets, f"pet{pets_before + 1}") is not None, "the new pet's record is in the pet file")
    check(profile(data, "WHEELPENDING") == 0, "nothing waits any more")
    check(record(items, "item1")["amount"] == 1 and profile(data, "LOTTERYNUM") == 1,
          "the ticket was spent once, not again")


def main():
    parser = argparse.ArgumentParser()
    for name in ("game", "service", "resources", "scripts", "work"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    args.resources = os.path.abspath(args.resources)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    port = free_port()
    with open(os.path.join(work, "service.log"), "wb") as log:
        service = subprocess.Popen([args.service, "serve", "--listen", f"127.0.0.1:{port}", "--db",
                                    "sqlite:" + os.path.join(work, "trailmark.db"), "--hash-cost", "min"],
                                   stdout=log, stderr=subprocess.STDOUT)
    try:
        deadline = time.time() + 20
        while time.time() < deadline:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=0.5).close()
                break
            except OSError:
                time.sleep(0.1)
        env = dict(os.environ, MARBLEGLEN_SERVICE_URL=f"http://127.0.0.1:{port}{PATH}", MARBLEGLEN_SERVICE_NS=NS,
                   SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        game = Game(args, env)
        gift_pack(args, game, port, work)
        wheel_crash(args, game, work)
    finally:
        service.terminate()
        try:
            service.wait(timeout=10)
        except subprocess.TimeoutExpired:
            service.kill()
    print(f"{len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
