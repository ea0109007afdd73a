#!/usr/bin/env python3
"""The browser build in headless Chromium, served by a real trailmark-service at
/play/: the title (its screenshot against the headless host's of the same
script), a new player's first road (registration, sign-in, the tutorial
battle to its result, the world map), and a reload that keeps the saved data.
The page runs with the frame clock, so the game's own automation scripts play
as they do on the headless host.

usage: browser_walk.py SERVICE GAME WEB_DIR SCRIPT WORK"""

import base64
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402

SEED = 1767225600  # the clock the game seeds its random numbers from, in both hosts
TITLE_SCRIPT = "wait 5.5\nscreenshot title.png\n"
# The module is ready and the game has started (no script playing).
STARTED = "typeof Module !== 'undefined' && Module.marbleglenReady === true && Module._marbleglen_state() === 2"


def read_png(data):
    """8-bit RGB or RGBA, not interlaced: the screenshots both hosts write."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG layout"
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    pixels = [tuple(row[x * channels:x * channels + 3]) for row in rows for x in range(width)]
    return width, height, pixels


def difference(a, b):
    """The share of pixels whose colour differs by more than 48 in a channel."""
    (wa, ha, pa), (wb, hb, pb) = a, b
    assert (wa, ha) == (wb, hb), f"sizes differ: {wa}x{ha} and {wb}x{hb}"
    differing = sum(1 for p, q in zip(pa, pb) if max(abs(p[0] - q[0]), abs(p[1] - q[1]), abs(p[2] - q[2])) > 48)
    return differing / len(pa)


class Service:
    def __init__(self, binary, web_dir, work):
        self.log_path = os.path.join(work, "service.log")
        port_file = os.path.join(work, "service.port")
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen([binary, "serve", "--listen", "127.0.0.1:0", "--port-file", port_file, "--db",
                                      "sqlite:" + os.path.join(work, "trailmark.db"), "--hash-cost", "min",
                                      "--web", web_dir], stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 20
        while True:
            if os.path.exists(port_file):
                with open(port_file) as f:
                    text = f.read().strip()
                if text.isdigit():
                    self.port = int(text)
                    return
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("trailmark-service did not start; see " + self.log_path)
            time.sleep(0.05)

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        self.log.close()


def page_file(browser, path):
    text = browser.evaluate(f"(() => {{ try {{ const d = FS.readFile('{path}'); let s = '';"
                            " for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));"
                            " return btoa(s); } catch (e) { return null; } })()")
    return base64.b64decode(text) if text else None


def play(browser, script, timeout):
    ok = browser.evaluate(f"Module._marbleglen_play_script && Module.ccall('marbleglen_play_script', 'number', ['string'], [{json.dumps(script)}])")
    if not ok:
        raise AssertionError("the page refused the script: " + str(browser.evaluate("Module.UTF8ToString(Module._marbleglen_script_error())")))
    if not browser.wait_for("Module._marbleglen_state() === 2", timeout=timeout, poll=0.25):
        raise AssertionError(f"the script did not finish within {timeout} s")
    error = browser.evaluate("Module.UTF8ToString(Module._marbleglen_script_error())")
    if error:
        raise AssertionError("the script failed: " + error)


def types_in(dump):
    found = set()

    def walk(node):
        if isinstance(node, dict):
            if "type" in node:
                found.add(node["type"])
            for child in node.get("children", []):
                walk(child)
    walk(dump)
    return found


def main():
    service_bin, game_bin, web_dir, road_script, work = sys.argv[1:6]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = []

    def check(what, ok, detail=""):
        print(("ok: " if ok else "FAILED: ") + what + ("" if ok else "\n  " + detail), flush=True)
        if not ok:
            failures.append(what)

    # The headless host's title, for the screenshot comparison.
    with open(os.path.join(work, "title.txt"), "w") as f:
        f.write(TITLE_SCRIPT + "quit\n")
    subprocess.run([game_bin, "--headless", "--script", os.path.join(work, "title.txt"), "--output", work,
                    "--data-dir", os.path.join(work, "headless-data"), "--clock", str(SEED)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=dict(os.environ, MARBLEGLEN_SERVICE_URL="http://127.0.0.1:1/Service/TrailmarkService?wsdl"))
    with open(os.path.join(work, "title.png"), "rb") as f:
        headless_title = read_png(f.read())

    service = Service(service_bin, web_dir, work)
    browser = devtools.Browser()
    try:
        url = f"http://127.0.0.1:{service.port}/play/?clock=frames&seed={SEED}"
        start = time.monotonic()
        browser.open(url)
        started = browser.wait_for(STARTED, timeout=120)
        check("the page started the game", started, "\n".join(browser.console()[-20:]))
        if not started:
            return 1
        print(f"page load to the game's first frame: {time.monotonic() - start:.2f} s", flush=True)

        play(browser, TITLE_SCRIPT + "dump title.json\n", 120)
        title = json.loads(page_file(browser, "/out/title.json") or b"{}")
        check("the title is on screen", "MenuGameScene" in types_in(title), str(types_in(title)))
        shot = page_file(browser, "/out/title.png")
        share = difference(read_png(shot), headless_title) if shot else 1.0
        print(f"title: {share:.4f} of the pixels differ from the headless host's", flush=True)
        check("the page's title looks like the headless host's", share < 0.05, f"{share:.3f} of the pixels differ")

        with open(road_script) as f:
            road = "".join(line for line in f if line.strip() != "quit" and not line.startswith("#"))
        # The title is already up: the road's first wait only lets it settle.
        play(browser, road, 600)
        result = json.loads(page_file(browser, "/out/09_result.json") or b"{}")
        check("the tutorial battle reached its result", "LostLayer" in types_in(result) or "WinLayer" in types_in(result),
              str(sorted(types_in(result))))
        world = json.loads(page_file(browser, "/out/10_map.json") or b"{}")
        check("the signed-in player reached the world map", "LevelScene" in types_in(world), str(sorted(types_in(world))))
        saves = browser.evaluate("Module._marbleglen_saves()")
        check("the player's data was written to IndexedDB", saves and saves > 0, f"{saves} write-backs")

        # A reload: the saved data is read back, and play goes straight to the map.
        browser.wait_for("Module._marbleglen_saves() > 0", timeout=10)
        browser.call("Page.reload")
        time.sleep(0.5)
        started = browser.wait_for(STARTED, timeout=120)
        check("the reloaded page started the game", started)
        if started:
            play(browser, "wait 5.5\ntap 330 313\nwait 2\ndump reloaded.json\n", 120)
            reloaded = json.loads(page_file(browser, "/out/reloaded.json") or b"{}")
            check("after a reload, play goes to the world map (the sign-in was kept)",
                  "LevelScene" in types_in(reloaded), str(sorted(types_in(reloaded))))
    finally:
        browser.close()
        service.stop()
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
