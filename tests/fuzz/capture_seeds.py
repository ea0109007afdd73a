#!/usr/bin/env python3
"""Writes the seed corpora of the service harnesses from a real trailmark-service.

Starts the service on a free loopback port with a fresh database, plays the calls
the game makes (register, login, uploads, gift packs, bulletin, wheel, top lists)
and keeps each request envelope (seeds of service_envelope_fuzz) and each answer
body (seeds of soap_answer_fuzz).

usage: capture_seeds.py SERVICE_BINARY OUT_DIR
"""
import os
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

NS = "http://trailmark.marbleglen.local/"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def envelope(method, body):
    return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
            'xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
            'xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>    '
            f'<{method} xmlns="{NS}">{body}   </{method}></soap:Body></soap:Envelope>')


def el(name, value):
    return f"<{name}>{value}</{name}>"


def main():
    binary, out = sys.argv[1], sys.argv[2]
    os.makedirs(os.path.join(out, "envelopes"), exist_ok=True)
    os.makedirs(os.path.join(out, "answers"), exist_ok=True)
    work = tempfile.mkdtemp(prefix="trailmark-seeds-")
    db = os.path.join(work, "seeds.db")
    admin = [binary, "admin", "--db", "sqlite:" + db]
    port = free_port()
    service = subprocess.Popen([binary, "serve", "--listen", f"127.0.0.1:{port}", "--db", "sqlite:" + db,
                                "--hash-cost", "min", "--allow-unverified-oauth", "--quiet"])
    try:
        url = f"http://127.0.0.1:{port}/Service/TrailmarkService"
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
                break
            except OSError:
                time.sleep(0.05)
        subprocess.run(admin + ["bulletin", "add", "欢迎来到游戏 <b>&amp;</b>"], check=True, capture_output=True)
        subprocess.run(admin + ["pack", "set", "daily", "d1", "2:3", "20:1", "21:2"], check=True, capture_output=True)
        subprocess.run(admin + ["weights", "set", "10", "20", "30", "5", "5", "10", "10", "10"], check=True,
                       capture_output=True)
        count = 0

        def call(method, body):
            nonlocal count
            text = envelope(method, body)
            request = urllib.request.Request(url, data=text.encode(), method="POST", headers={
                "Content-Type": "text/xml; charset=utf-8", "SOAPAction": NS + method})
            try:
                with urllib.request.urlopen(request, timeout=10) as answer:
                    data = answer.read()
            except urllib.error.HTTPError as error:
                data = error.read()
            count += 1
            with open(os.path.join(out, "envelopes", f"{count:02d}-{method}.xml"), "w") as f:
                f.write(text)
            with open(os.path.join(out, "answers", f"{count:02d}-{method}.xml"), "wb") as f:
                f.write(data)
            return data.decode()

        call("Register", el("email", "seed@example.com") + el("password", "secret1"))
        answer = call("login", el("email", "seed@example.com") + el("password", "secret1"))
        cut = answer[answer.index("{"):answer.rindex("}") + 1].replace("&quot;", '"')
        fields = dict(part.split(":", 1) for part in cut.strip("{}").replace('"', "").split(","))
        uid, token = fields["userID"], fields["token"]
        signed = el("id", uid)
        tok = el("token", token)
        call("UpdateUserInfo", signed + el("MYDIAMOND", 120) + el("MYSCORE", 3456) + el("HEROLV", 3) + tok)
        pets = urllib.parse.quote(open(os.path.join(os.path.dirname(binary), "..", "resources", "petdata.xml")).read())
        call("UpdatePetData", signed + el("patdata", pets) + tok)
        call("GetAllPetData", signed + tok)
        call("GetUserInfo", signed + tok)
        call("GetBackpack", signed + tok)
        for kind in (1, 2, 3, 4):
            call("GetBulletin", signed + el("type", kind) + tok)
        call("GetDraw", "")
        call("SetNickname", signed + el("nickname", "石头王") + tok)
        call("GetTop", signed + el("type", "myscore") + tok)
        call("GetTop", el("id", "") + el("type", "mykill"))
        call("OauthLogin", el("getfrom", "wechat") + el("key", "seed-key") + el("username", "") + el("avatar", ""))
        call("login", el("email", "seed@example.com") + el("password", "wrong"))
        print(f"{count} calls captured into {out}")
    finally:
        service.terminate()
        service.wait(timeout=10)


if __name__ == "__main__":
    main()
