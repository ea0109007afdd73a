"""What the scripts that play the headless game against a real
trailmark-service share: a fresh work folder, the service on a free loopback
port with a fresh database, the game pointed at it, and the bookkeeping of the
checks made afterwards.
"""
import os
import re
import shutil
import signal
import socket
import sqlite3
import subprocess
import time

NAMESPACE = "http://trailmark.marbleglen.local/"

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def report():
    """Prints the failures; the exit status of the script."""
    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


def fresh_work(work):
    """Empties the work folder; its data and out folders."""
    shutil.rmtree(work, ignore_errors=True)
    data, out = os.path.join(work, "data"), os.path.join(work, "out")
    os.makedirs(data)
    os.makedirs(out)
    return data, out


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


class Service:
    """trailmark-service serving work/trailmark.db on a free loopback port while
    the with-block runs, its output in work/service.log; `started` tells
    whether it came up."""

    def __init__(self, binary, work):
        self.binary = binary
        self.port = free_port()
        self.db = os.path.join(work, "trailmark.db")
        self.log = os.path.join(work, "service.log")
        self.started = False

    def __enter__(self):
        with open(self.log, "wb") as log:
            self.proc = subprocess.Popen([self.binary, "serve", "--listen", "127.0.0.1:%d" % self.port,
                                          "--db", "sqlite:" + self.db, "--hash-cost", "min"],
                                         stdout=log, stderr=subprocess.STDOUT)
        self.started = wait_for(self.port, self.proc)
        if not self.started:
            print("the service did not start; see", self.log)
        return self

    def __exit__(self, *exc):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        return False


def play(game, script, data, out, port, log_path):
    """Runs the automation script in the headless game pointed at the service
    on `port`; a failure when the game does not exit 0."""
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
               MARBLEGLEN_SERVICE_URL="http://127.0.0.1:%d/Service/TrailmarkService?wsdl" % port,
               MARBLEGLEN_SERVICE_NS=NAMESPACE)
    with open(log_path, "wb") as log:
        rc = subprocess.call([game, "--headless", "--clock", "1700000000", "--script", script,
                              "--data-dir", data, "--output", out], stdout=log, stderr=subprocess.STDOUT,
                             env=env, timeout=600)
    check(rc == 0, "the game exited with %d" % rc)


def screenshots(script, out):
    """The paths of the screenshots the script names, each checked to be written
    and not empty."""
    with open(script, encoding="utf-8") as f:
        shots = re.findall(r"^screenshot (\S+)", f.read(), re.M)
    paths = []
    for shot in shots:
        path = os.path.join(out, shot)
        check(os.path.exists(path) and os.path.getsize(path) > 10000, "screenshot %s missing or empty" % shot)
        paths.append(path)
    return paths


def profile(data_dir):
    db = sqlite3.connect(os.path.join(data_dir, "profile.sqlite"))
    try:
        return {k: v for k, v in db.execute("SELECT key, value FROM kv")}
    finally:
        db.close()
