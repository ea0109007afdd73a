#!/usr/bin/python3
"""scripts/cluster.sh as an operator runs it: PostgreSQL, two supervised
instances and HAProxy in a folder of their own. Checks that /metrics parses
with Prometheus's own text parser and moves with the calls, that a killed
instance comes back by itself, that players' calls are not held over 3 s
while one instance is stopped (SIGSTOP), that restart-instance and status
work, and that stop ends what it started and nothing else.

    deployment_test.py --build BUILD_DIR [--stall SECONDS] [--clients N]
                       [--proxy-config FILE] [--keep]

--proxy-config runs HAProxy with another configuration (its bind and server
lines replaced as cluster.sh does) to measure the stall of older settings;
the stall's figures are printed either way. Exit status 77: skipped.
"""
import argparse
import http.client
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

NS = "http://trailmark.marbleglen.local/"
SOURCE = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
CLUSTER = os.path.join(SOURCE, "scripts", "cluster.sh")


def skip(why):
    print("skipped: " + why)
    sys.exit(77)


def free_ports(count):
    # HAProxy and PostgreSQL cannot report a port the system picked, so the
    # settings file names ports that are free now.
    sockets, ports = [], []
    for _ in range(count):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        sockets.append(s)
        ports.append(s.getsockname()[1])
    for s in sockets:
        s.close()
    return ports


def port_free(port):
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False


def envelope(method, body):
    return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope '
            'xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>'
            f'<{method} xmlns="{NS}">{body}</{method}></soap:Body></soap:Envelope>').encode()


def el(name, value):
    return f"<{name}>{value}</{name}>"


def call(connection, method, body):
    connection.request("POST", "/Service/TrailmarkService", envelope(method, body),
                       {"Content-Type": "text/xml; charset=utf-8", "SOAPAction": NS + method})
    response = connection.getresponse()
    return response.status, response.read()


def result_json(answer):
    text = answer.decode("utf-8", "replace").replace("&quot;", '"')
    found = re.search(r"\{.*\}", text, re.S)
    return json.loads(found.group(0)) if found else {}


def get(port, path):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
    connection.request("GET", path)
    response = connection.getresponse()
    return response.status, response.read().decode()


class Deployment:
    def __init__(self, build, folder):
        self.build, self.folder = build, folder
        # Instances take two ports in a row: both free, and apart from the others.
        for _ in range(50):
            self.front, self.postgres, self.first = free_ports(3)
            if {self.front, self.postgres} & {self.first, self.first + 1} or not port_free(self.first + 1):
                continue
            break
        else:
            skip("found no two free ports in a row")
        with open(os.path.join(folder, "cluster.conf"), "w") as f:
            f.write(f"front_port={self.front}\npostgres_port={self.postgres}\n"
                    f"first_instance_port={self.first}\ninstances=2\n")

    def run(self, *words, check=True):
        return subprocess.run([CLUSTER, "--dir", self.folder, "--build", self.build, *words], check=check,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)

    def instance_pid(self, n):
        out = self.run("status", check=False).stdout
        found = re.search(rf"^instance-{n}\s+RUNNING\s+pid (\d+)", out, re.M)
        return int(found.group(1)) if found else None

    def wait_healthy(self, port, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                if get(port, "/healthz")[0] == 200:
                    return True
            except OSError:
                pass
            time.sleep(0.1)
        return False


class Failures:
    def __init__(self):
        self.items = []

    def check(self, condition, what):
        if not condition:
            self.items.append(what)
            print("FAILED: " + what)


def sign_up(port, count):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    players = []
    for n in range(count):
        email = f"player{n}@example.com"
        call(connection, "Register", el("email", email) + el("password", "secret1"))
        _, answer = call(connection, "login", el("email", email) + el("password", "secret1"))
        signed = result_json(answer)
        players.append((str(signed["userID"]), signed["token"]))
    return players


def check_metrics(deployment, players, failures):
    from prometheus_client.parser import text_string_to_metric_families

    port = deployment.first

    def scrape():
        status, text = get(port, "/metrics")
        failures.check(status == 200, f"/metrics answered {status}")
        samples = {}
        for family in text_string_to_metric_families(text):
            for sample in family.samples:
                samples[(sample.name, tuple(sorted(sample.labels.items())))] = sample.value
        return samples

    def value(samples, name, **labels):
        return samples.get((name, tuple(sorted(labels.items()))), 0)

    before = scrape()
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    uid, token = players[0]
    for _ in range(5):
        call(connection, "GetUserInfo", el("id", uid) + el("token", token))
    for n in range(3):
        call(connection, "UpdateUserInfo", el("id", uid) + el("MYSCORE", 100 + n) + el("token", token))
    status, _ = call(connection, "GetUserInfo", el("id", uid) + el("token", "0" * 64))
    failures.check(status == 500, f"a wrong token answered {status}")
    after = scrape()
    moved = value(after, "trailmark_calls_total", operation="GetUserInfo", outcome="ok") - \
        value(before, "trailmark_calls_total", operation="GetUserInfo", outcome="ok")
    failures.check(moved == 5, f"GetUserInfo ok moved by {moved}, not 5")
    faults = value(after, "trailmark_calls_total", operation="GetUserInfo", outcome="fault") - \
        value(before, "trailmark_calls_total", operation="GetUserInfo", outcome="fault")
    failures.check(faults == 1, f"GetUserInfo faults moved by {faults}, not 1")
    histogram = value(after, "trailmark_call_seconds_count", operation="UpdateUserInfo") - \
        value(before, "trailmark_call_seconds_count", operation="UpdateUserInfo")
    failures.check(histogram == 3, f"UpdateUserInfo's latency count moved by {histogram}, not 3")
    infinite = value(after, "trailmark_call_seconds_bucket", operation="UpdateUserInfo", le="+Inf")
    failures.check(infinite == value(after, "trailmark_call_seconds_count", operation="UpdateUserInfo"),
                   "the +Inf bucket differs from the count")
    commits = value(after, "trailmark_commits_total") - value(before, "trailmark_commits_total")
    writes = value(after, "trailmark_committed_writes_total") - value(before, "trailmark_committed_writes_total")
    failures.check(1 <= commits <= 3 and writes == 3, f"3 uploads counted as {writes} in {commits} commits")
    failures.check(value(after, "trailmark_rank_index_players", board="myscore") >= 1,
                   "the rank index holds nobody")


def stall(deployment, players, seconds, clients, failures, goal):
    """Players call through HAProxy while instance 1 is stopped for
    `seconds`; prints how long calls were held and how many failed."""
    pid = deployment.instance_pid(1)
    failures.check(pid is not None, "instance 1 is not running")
    if pid is None:
        return
    stop = threading.Event()
    durations, failed = [], []
    lock = threading.Lock()

    def player(k):
        uid, token = players[k % len(players)]
        connection = None
        round_ = 0
        while not stop.is_set():
            round_ += 1
            method, body = [("GetUserInfo", ""), ("UpdateUserInfo", el("MYDIAMOND", round_)),
                            ("GetTop", el("type", "myscore"))][round_ % 3]
            start = time.monotonic()
            try:
                if connection is None:
                    connection = http.client.HTTPConnection("127.0.0.1", deployment.front, timeout=40)
                status, _ = call(connection, method, el("id", uid) + body + el("token", token))
            except (OSError, http.client.HTTPException):
                status = 0
                connection = None
            took = time.monotonic() - start
            with lock:
                durations.append(took)
                if status != 200:
                    failed.append((method, status, took))

    threads = [threading.Thread(target=player, args=(k,)) for k in range(clients)]
    for t in threads:
        t.start()
    time.sleep(1)
    os.kill(pid, signal.SIGSTOP)
    try:
        time.sleep(seconds)
    finally:
        os.kill(pid, signal.SIGCONT)
    time.sleep(2)
    stop.set()
    for t in threads:
        t.join()
    durations.sort()
    longest = durations[-1]
    print(f"stall: instance 1 stopped {seconds} s, {clients} clients, {len(durations)} calls: "
          f"median {durations[len(durations) // 2] * 1000:.1f} ms, "
          f"p99 {durations[int(len(durations) * 0.99)] * 1000:.1f} ms, longest {longest * 1000:.0f} ms, "
          f"over 3 s: {sum(1 for d in durations if d > 3)}, failed: {len(failed)} "
          f"({', '.join(sorted(set(f'{m} {s}' for m, s, _ in failed)))})")
    if goal:
        failures.check(longest <= 3.0, f"a call was held {longest:.2f} s with one instance stopped")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--stall", type=float, default=3)
    parser.add_argument("--clients", type=int, default=16)
    parser.add_argument("--proxy-config")
    parser.add_argument("--server-options", default="check", help="with --proxy-config: each server line's options")
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    for tool in ("supervisord", "haproxy", "curl"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed (scripts/install-deps.sh installs it)")
    try:
        import prometheus_client.parser  # noqa: F401
    except ImportError:
        skip("python3-prometheus-client is not installed (scripts/install-deps.sh installs it)")
    if not os.access(os.path.join(args.build, "bin", "trailmark-service"), os.X_OK):
        skip("no trailmark-service in " + args.build)

    folder = tempfile.mkdtemp(prefix="trailmark-deployment-")
    os.chmod(folder, 0o755)  # PostgreSQL runs as its own user under root
    deployment = Deployment(os.path.realpath(args.build), folder)
    failures = Failures()
    try:
        started = deployment.run("start", "--background", check=False)
        if started.returncode != 0:
            print(started.stdout)
            failures.check(False, "cluster.sh start failed")
            return 1
        if args.proxy_config:
            with open(args.proxy_config) as f:
                text = f.read()
            text = re.sub(r"^    server .*\n", "", text, flags=re.M)
            text = re.sub(r"bind 127\.0\.0\.1:\d+", f"bind 127.0.0.1:{deployment.front}", text)
            text += "".join(f"    server instance-{n} 127.0.0.1:{deployment.first + n - 1} {args.server_options}\n"
                            for n in (1, 2))
            with open(os.path.join(folder, "haproxy.cfg"), "w") as f:
                f.write(text)
            subprocess.run(["supervisorctl", "-c", os.path.join(folder, "supervisord.conf"), "restart", "haproxy"],
                           check=True, stdout=subprocess.DEVNULL)
            time.sleep(1)
        players = sign_up(deployment.front, args.clients)
        check_metrics(deployment, players, failures)

        # A killed instance is started again by the process manager.
        killed = deployment.instance_pid(2)
        os.kill(killed, signal.SIGKILL)
        time.sleep(0.3)
        failures.check(deployment.wait_healthy(deployment.first + 1, 10), "a killed instance did not come back")
        deadline = time.monotonic() + 5
        while deployment.instance_pid(2) in (None, killed) and time.monotonic() < deadline:
            time.sleep(0.1)
        failures.check(deployment.instance_pid(2) not in (None, killed), "the killed instance has no new process")

        stall(deployment, players, args.stall, args.clients, failures, goal=not args.proxy_config)

        restarted = deployment.run("restart-instance", "1", check=False)
        failures.check(restarted.returncode == 0, "restart-instance 1 failed: " + restarted.stdout)
        status = deployment.run("status", check=False)
        failures.check(status.returncode == 0 and status.stdout.count(": ok") == 2,
                       "status does not show two healthy instances: " + status.stdout)
        failures.check(deployment.run("start", "--background", check=False).returncode != 0,
                       "a second start from the same folder was not refused")
    finally:
        stopped = deployment.run("stop", check=False)
        failures.check(stopped.returncode == 0, "stop failed: " + stopped.stdout)
        failures.check(deployment.run("status", check=False).returncode == 3, "status after stop is not 3")
        # A pid file left behind naming a process this deployment does not own.
        bystander = subprocess.Popen(["sleep", "30"])
        with open(os.path.join(folder, "run", "supervisord.pid"), "w") as f:
            f.write(str(bystander.pid))
        deployment.run("stop", check=False)
        failures.check(bystander.poll() is None, "stop signalled a process it did not start")
        bystander.kill()
        bystander.wait()
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)
    if failures.items:
        print(f"{len(failures.items)} failures")
        return 1
    print("deployment: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
