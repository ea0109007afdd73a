"""What the crash tests of the game share: reading a data folder with readers
that share no code with the game (sqlite3, plistlib, json), seeding a data
folder the way a player's earlier play would have left it, running the
headless game, and a trailmark-service on a free loopback port with accounts
made through its own operations."""
import http.client
import json
import os
import plistlib
import shutil
import signal
import sqlite3
import subprocess
import time
import urllib.parse

NS = "http://trailmark.marbleglen.local/"
SERVICE_PATH = "/Service/TrailmarkService?wsdl"
W, H = 640, 1136
RECORD_FILES = ("petdata.xml", "itemdata.xml")
# Profile value types as the store keeps them.
INT, BOOL, FLOAT, STRING = 1, 2, 3, 4


# --- Reading a data folder ---------------------------------------------------------------

class State:
    """A data folder as a player would find it: the profile's values, the pet
    and item records (first object of each record's JSON array) and the raw
    bytes of every record file, and the problems met while reading.

    A record file's text saved in the profile's redo journal (pending_files)
    and not yet put in place is the file's text: the next start puts it there
    before anything reads the file."""

    def __init__(self, data):
        self.kv, self.pets, self.items, self.raw, self.problems = {}, {}, {}, {}, []
        journal = {}
        db = os.path.join(data, "profile.sqlite")
        if os.path.exists(db):
            try:
                con = sqlite3.connect(f"file:{db}?mode=ro", uri=True, timeout=10)
                try:
                    integrity = con.execute("PRAGMA integrity_check").fetchone()[0]
                    if integrity != "ok":
                        self.problems.append(f"profile integrity_check: {integrity}")
                    self.kv = dict(con.execute("SELECT key, value FROM kv").fetchall())
                    if con.execute("SELECT 1 FROM sqlite_master WHERE name = 'pending_files'").fetchone():
                        journal = dict(con.execute("SELECT name, contents FROM pending_files").fetchall())
                finally:
                    con.close()
            except sqlite3.Error as error:
                self.problems.append(f"profile unreadable: {error}")
        for name in RECORD_FILES + ("petdataOriginal.xml", "itemdataOriginal.xml"):
            path = os.path.join(data, name)
            if name in journal:
                self.raw[name] = bytes(journal[name])
            elif os.path.exists(path):
                with open(path, "rb") as f:
                    self.raw[name] = f.read()
        for name, into in (("petdata.xml", self.pets), ("itemdata.xml", self.items)):
            if name not in self.raw:
                continue
            try:
                records = plistlib.loads(self.raw[name])
            except Exception as error:  # plistlib raises several kinds for a broken file
                self.problems.append(f"{name} does not parse: {error}")
                continue
            for key, value in records.items():
                try:
                    into[key] = json.loads(value)[0]
                except (TypeError, ValueError, IndexError, KeyError):
                    self.problems.append(f"{name} {key} is not a JSON record")
        if "petdata.xml" in self.raw and not any("petdata.xml" in p for p in self.problems):
            last = self.int("PETNUM")
            missing = [n for n in range(last + 1) if f"pet{n}" not in self.pets]
            extra = sorted(k for k in self.pets if not (k[3:].isdigit() and int(k[3:]) <= last))
            if missing:
                self.problems.append(f"PETNUM {last} but pets {missing} are missing")
            if extra:
                self.problems.append(f"PETNUM {last} but records {extra} are kept beyond it")

    def int(self, key, default=0):
        value = self.kv.get(key, default)
        try:
            return int(value)
        except (TypeError, ValueError):
            return default

    def item_amount(self, n):
        return int(self.items.get(f"item{n}", {}).get("amount", 0))

    def records(self, name):
        """A record file's records as parsed (None when the file is missing)."""
        if name not in self.raw:
            return None
        return self.pets if name == "petdata.xml" else self.items


def original_records(resources, name):
    with open(os.path.join(resources, name), "rb") as f:
        return {k: json.loads(v)[0] for k, v in plistlib.load(f).items()}


# --- Seeding a data folder ------------------------------------------------------------------

def write_profile(data, values):
    """values: key -> (type, value), written as the store keeps them."""
    db = sqlite3.connect(os.path.join(data, "profile.sqlite"))
    db.execute("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)")
    for key, (kind, value) in values.items():
        db.execute("INSERT OR REPLACE INTO kv (key, type, value) VALUES (?, ?, ?)", (key, kind, value))
    db.commit()
    db.close()


def record_text(record):
    """A record value as the game writes it: a one-object array, compact, its
    members in byte order of their names, ending with a newline."""
    return json.dumps([record], separators=(",", ":"), sort_keys=True, ensure_ascii=False) + "\n"


def edit_records(data, name, change):
    """Loads a record file, lets change(dict of key -> record) edit it, writes it back."""
    path = os.path.join(data, name)
    with open(path, "rb") as f:
        records = {k: json.loads(v)[0] for k, v in plistlib.load(f).items()}
    change(records)
    with open(path, "wb") as f:
        plistlib.dump({k: record_text(v) for k, v in records.items()}, f)


def pet(name, grade, level, hp=1200, ap=70, mp=65, exp=0, picture=0):
    return {"ap": ap, "exp": exp, "hp": hp, "level": level, "mp": mp, "name": name, "picture": picture,
            "skills1": 1, "skills2": 3 if grade > 1 else 0, "skills3": 5 if grade > 2 else 0, "type": grade}


def set_pets(data, pets):
    """The player's pets become `pets`, numbered 0.., and PETNUM says so."""
    def change(records):
        records.clear()
        records.update({f"pet{i}": p for i, p in enumerate(pets)})
    edit_records(data, "petdata.xml", change)
    write_profile(data, {"PETNUM": (INT, len(pets) - 1)})


def set_item_amounts(data, amounts):
    def change(records):
        for n, amount in amounts.items():
            records[f"item{n}"]["amount"] = amount
    edit_records(data, "itemdata.xml", change)


# --- Running the game -----------------------------------------------------------------------

def game_env(port=None, extra=None):
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", MARBLEGLEN_SERVICE_NS=NS)
    # Without a service the calls fail at once on a port nothing listens on.
    env["MARBLEGLEN_SERVICE_URL"] = f"http://127.0.0.1:{port or 1}{SERVICE_PATH}"
    for key in ("MARBLEGLEN_STOP_AFTER_WRITE", "MARBLEGLEN_TRACE_WRITES"):
        env.pop(key, None)
    env.update(extra or {})
    return env


def run_game(game, data, lines, log_path, env, clock=1700000000, extra_args=(), timeout=300):
    """Plays a script (a list of lines) on the headless host; the exit status
    (negative: the signal that ended it)."""
    script = log_path + ".txt"
    with open(script, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    with open(log_path, "ab") as log:
        return subprocess.run([game, "--headless", "--clock", str(clock), "--script", script, "--data-dir", data,
                               "--output", os.path.dirname(log_path), *extra_args],
                              stdout=log, stderr=subprocess.STDOUT, env=env, timeout=timeout).returncode


def copy_data(source, target):
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(source, target)


# --- The service ----------------------------------------------------------------------------

class Service:
    """trailmark-service on a loopback port the system picks (written to a
    port file once it listens) with its own database in `work`, while the
    with-block runs."""

    def __init__(self, binary, work):
        self.binary, self.work = binary, work
        self.db = os.path.join(work, "trailmark.db")
        self.port_file = os.path.join(work, "service.port")
        self.port = None

    def admin(self, *words):
        return subprocess.run([self.binary, "admin", "--db", "sqlite:" + self.db, *words], check=True,
                              stdout=subprocess.PIPE, text=True).stdout

    def __enter__(self):
        os.makedirs(self.work, exist_ok=True)
        self.log = open(os.path.join(self.work, "service.log"), "wb")
        if os.path.exists(self.port_file):
            os.remove(self.port_file)
        self.proc = subprocess.Popen([self.binary, "serve", "--listen", "127.0.0.1:0", "--port-file",
                                      self.port_file, "--db", "sqlite:" + self.db, "--hash-cost", "min"],
                                     stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 20
        while not os.path.exists(self.port_file):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("trailmark-service did not start; see " + self.log.name)
            time.sleep(0.05)
        with open(self.port_file) as f:
            self.port = int(f.read())
        # No launch-time bulletin: it would stand over the map the walks play on.
        for line in self.admin("bulletin", "list").splitlines():
            if line.strip():
                self.admin("bulletin", "remove", line.split("\t")[0])
        return self

    def __exit__(self, *exc):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()
        return False

    def call(self, method, fields, source=None):
        body = "".join(f"<{k}>{v}</{k}>" for k, v in fields)
        envelope = ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope '
                    'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
                    'xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
                    'xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>'
                    f'<{method} xmlns="{NS}">{body}</{method}></soap:Body></soap:Envelope>')
        # From a loopback address of its own when asked: the service budgets
        # new accounts per client address.
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=20,
                                                source_address=(source, 0) if source else None)
        try:
            connection.request("POST", SERVICE_PATH, body=envelope.encode(),
                               headers={"Content-Type": "text/xml; charset=utf-8", "SOAPAction": NS + method})
            text = connection.getresponse().read().decode()
        finally:
            connection.close()
        start, end = text.find("{"), text.rfind("}")
        return json.loads(text[start:end + 1]) if start >= 0 and end > start else None

    def admitted(self, method, fields, source=None):
        """A call the service may refuse for a moment while many new players
        hash at once from one address (retryAfter): asked again until it is
        taken, for at most a minute."""
        deadline = time.monotonic() + 60
        while True:
            answer = self.call(method, fields, source) or {}
            wait = answer.get("retryAfter", 0)
            if not wait or time.monotonic() > deadline:
                return answer
            time.sleep(min(float(wait), 1.0))

    def account(self, email, password="crash-pass-1"):
        """Registers an account and signs in; (userID as text, token). Each
        account comes from the next of 250 loopback addresses, so that long
        runs stay within the service's budget of new accounts per address."""
        self.accounts = getattr(self, "accounts", 0) + 1
        source = f"127.0.1.{self.accounts % 250 + 1}"
        self.admitted("Register", [("email", email), ("password", password)], source)
        login = self.admitted("login", [("email", email), ("password", password)], source)
        if "userID" not in login:
            raise RuntimeError(f"no sign-in for {email}: {login}")
        return str(login["userID"]), login["token"]

    def upload(self, uid, token, values, pets_text=None, items_text=None):
        self.call("UpdateUserInfo", [("id", uid)] + [(k, str(v)) for k, v in values.items()] + [("token", token)])
        if pets_text is not None:
            self.call("UpdatePetData", [("id", uid), ("patdata", urllib.parse.quote(pets_text)), ("token", token)])
        if items_text is not None:
            self.call("UpdateBackpack", [("id", uid), ("deviceid", "crash"),
                                         ("itemdata", urllib.parse.quote(items_text)), ("token", token)])

    def daily_offer(self, uid, token):
        return self.call("GetBulletin", [("id", uid), ("type", "3"), ("token", token)])


def signed_in(data, uid, token, email):
    """The profile of a player signed in to the account, as the login screen leaves it."""
    write_profile(data, {"userID": (STRING, uid), "userToken": (STRING, token), "userAccount": (STRING, email)})
