#!/usr/bin/env python3
"""Kills trailmark-service with SIGKILL at random moments while clients upload,
restarts it on the same database, and checks that every write the service had
answered is still there: each client raises its account's diamond counter one
step per call, so after the restart the stored counter must be at least the
last value that was answered with status 1.

usage: service_crash_trials.py SERVICE_BINARY WORK_DIR [--trials N] [--clients N] [--seed S]
Prints one line per lost write and a closing 'N passed, N failed' line.
"""
import argparse
import http.client
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

NS = "http://trailmark.marbleglen.local/"


def envelope(method, body):
    return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope '
            'xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>'
            f'<{method} xmlns="{NS}">{body}</{method}></soap:Body></soap:Envelope>').encode()


def el(name, value):
    return f"<{name}>{value}</{name}>"


def result_json(answer):
    text = answer.decode("utf-8", "replace").replace("&quot;", '"')
    found = re.search(r"\{.*\}", text, re.S)
    return json.loads(found.group(0)) if found else {}


class Service:
    """The service on a port the system picks (--listen 127.0.0.1:0), which
    it writes to a port file once it listens: nothing can take the port
    between choosing and binding it. Each start may get another port."""

    def __init__(self, binary, db, log):
        self.port_file = db + ".port"
        self.args = [binary, "serve", "--listen", "127.0.0.1:0", "--port-file", self.port_file,
                     "--db", "sqlite:" + db, "--hash-cost", "min", "--quiet"]
        self.port = None
        self.log = log
        self.process = None

    def start(self):
        if os.path.exists(self.port_file):
            os.remove(self.port_file)
        self.process = subprocess.Popen(self.args, stdout=self.log, stderr=self.log)
        for _ in range(400):
            if os.path.exists(self.port_file):
                with open(self.port_file) as f:
                    self.port = int(f.read())
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.025)
        raise RuntimeError("the service did not start listening")

    def kill(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()


def call(connection, method, body):
    connection.request("POST", "/Service/TrailmarkService", envelope(method, body),
                       {"Content-Type": "text/xml; charset=utf-8", "SOAPAction": NS + method})
    response = connection.getresponse()
    return response.status, response.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("service")
    parser.add_argument("work")
    parser.add_argument("--trials", type=int, default=20)
    parser.add_argument("--clients", type=int, default=16)
    parser.add_argument("--seed", type=int, default=20261225)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    db = os.path.join(args.work, "service.db")
    with open(os.path.join(args.work, "service.log"), "w") as log:
        service = Service(args.service, db, log)
        service.start()
        accounts = []
        connection = http.client.HTTPConnection("127.0.0.1", service.port, timeout=10)
        for n in range(args.clients):
            email = f"crash{n}@example.com"
            call(connection, "Register", el("email", email) + el("password", "secret1"))
            _, answer = call(connection, "login", el("email", email) + el("password", "secret1"))
            signed = result_json(answer)
            accounts.append((str(signed["userID"]), signed["token"]))
        connection.close()

        answered = [0] * args.clients  # last diamond value answered with status 1, per client
        failures = []
        total_answered = 0
        for trial in range(1, args.trials + 1):
            stop = threading.Event()
            counts = [0] * args.clients

            def client(k):
                uid, token = accounts[k]
                value = answered[k]
                conn = http.client.HTTPConnection("127.0.0.1", service.port, timeout=5)
                while not stop.is_set():
                    value += 1
                    try:
                        status, answer = call(conn, "UpdateUserInfo",
                                              el("id", uid) + el("MYDIAMOND", value) + el("token", token))
                    except (OSError, http.client.HTTPException):
                        return  # the service went away mid-call: that write was not answered
                    if status == 200 and result_json(answer).get("status") == 1:
                        answered[k] = value
                        counts[k] += 1

            threads = [threading.Thread(target=client, args=(k,)) for k in range(args.clients)]
            for t in threads:
                t.start()
            time.sleep(rng.uniform(0.3, 1.2))
            service.kill()
            stop.set()
            for t in threads:
                t.join()
            total_answered += sum(counts)
            service.start()
            conn = http.client.HTTPConnection("127.0.0.1", service.port, timeout=10)
            for k, (uid, token) in enumerate(accounts):
                _, answer = call(conn, "GetUserInfo", el("id", uid) + el("token", token))
                stored = int(result_json(answer).get("MYDIAMOND", -1))
                if stored < answered[k]:
                    failures.append(f"trial {trial}: account {uid} answered {answered[k]}, stored {stored}")
                answered[k] = max(answered[k], stored)
            conn.close()
        service.kill()
    for failure in failures[:20]:
        print(failure)
    print(f"{args.trials} kills of the service, {total_answered} answered writes checked after restarts")
    if total_answered == 0:
        failures.append("no write was answered: the trials checked nothing")
    print(f"{args.trials - len({f.split(':')[0] for f in failures})} passed, {len(failures)} failed")
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
