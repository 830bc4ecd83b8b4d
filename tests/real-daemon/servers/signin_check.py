#!/usr/bin/env python3
"""Checks the sign-in server with Debian's openvpn as the client, before any Windows program talks to it.

Run by scripts/check-signin-server.sh inside the tier's network namespace, with the sign-in server and the
request watcher running. Each case starts a Linux client on a pseudo-terminal (where the daemon asks its
questions), answers its prompts and waits for the outcome. Prints one line per case; exits 1 when one fails.
"""
import os
import pty
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

DATA = os.environ["REAL_TIER_DATA"]
CONTROL = os.environ["REAL_TIER_CONTROL"]
PORT = os.environ["REAL_SIGNIN_PORT"]
PASSWORD = os.environ["REAL_TIER_PASSWORD"].encode()
CODE = os.environ["REAL_TIER_CODE"]
UTF8_USER = os.environ["REAL_TIER_UTF8_USER"]
UTF8_PASSWORD = os.environ["REAL_TIER_UTF8_PASSWORD"]
STATIC, DYNAMIC, BROWSER = b"static", b"dynamic", b"browser"

CONNECTED = "Initialization Sequence Completed"
REFUSED = "AUTH: Received control message: AUTH_FAILED"


class Client:
    """A Linux openvpn client on a pseudo-terminal; its whole output is kept in `text`."""

    def __init__(self, user, password, extra):
        """`user` and `password` are the bytes of the auth file."""
        self.folder = tempfile.mkdtemp(prefix="signin-check-")
        auth = os.path.join(self.folder, "auth")
        with open(auth, "wb") as file:
            file.write(user + b"\n" + password + b"\n")
        arguments = ["openvpn", "--client", "--dev", "null", "--proto", "udp", "--remote", "127.0.0.1", PORT,
                     "--nobind", "--connect-retry", "1", "--hand-window", "20", "--verb", "3",
                     "--pull-filter", "ignore", "ifconfig", "--pull-filter", "ignore", "route",
                     "--ca", os.path.join(DATA, "ca.crt"), "--auth-user-pass", auth, *extra]
        self.master, slave = pty.openpty()
        # A session of its own and no controlling terminal: the daemon asks on its standard streams.
        self.process = subprocess.Popen(arguments, stdin=slave, stdout=slave, stderr=slave, start_new_session=True)
        os.close(slave)
        self.text = ""
        self.read_to = 0

    def wait_for(self, pattern, seconds=30):
        """Waits for `pattern` after what earlier waits matched; returns its match or None."""
        deadline = time.monotonic() + seconds
        while True:
            found = re.compile(pattern).search(self.text, self.read_to)
            if found:
                self.read_to = found.end()
                return found
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.master], [], [], min(left, 0.2))
            if ready:
                try:
                    chunk = os.read(self.master, 4096)
                except OSError:
                    chunk = b""
                if not chunk and self.process.poll() is not None:
                    return None
                self.text += chunk.decode("utf-8", "replace")

    def seen_within(self, pattern, seconds):
        start = self.read_to
        found = self.wait_for(pattern, seconds)
        self.read_to = start
        return found is not None

    def answer(self, text):
        os.write(self.master, text.encode() + b"\n")

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.master is not None:
            os.close(self.master)
            self.master = None


def request(action, tag="check"):
    """Asks the tier's watcher, as the tier's browser does; True when it answered ok."""
    path = os.path.join(CONTROL, "request." + tag)
    with open(path + ".new", "w") as file:
        file.write(action + "\n")
    os.rename(path + ".new", path)
    done = os.path.join(CONTROL, "done." + tag)
    for _ in range(100):
        if os.path.exists(done):
            with open(done) as file:
                answer = file.read()
            os.remove(done)
            return answer == "ok\n"
        time.sleep(0.1)
    return False


def static_accepted(client):
    return client.wait_for(r"CHALLENGE: Enter your one-time code") and (client.answer(CODE) or True) \
        and client.wait_for(CONNECTED)


def static_wrong_code_refused(client):
    return client.wait_for(r"CHALLENGE: Enter your one-time code") and (client.answer("654321") or True) \
        and client.wait_for(REFUSED + r"\s") and not client.seen_within(CONNECTED, 3)


def dynamic_accepted(client):
    return client.wait_for(REFUSED + r",CRV1:R,E:[0-9a-f]+:ZHluYW1pYw==:Enter the code from your phone") \
        and client.wait_for(r"CHALLENGE: Enter the code from your phone") and (client.answer(CODE) or True) \
        and client.wait_for(CONNECTED)


def dynamic_wrong_code_then_right(client):
    # The wrong code is refused with no new challenge; the retry sends the password again and gets a new one.
    return client.wait_for(r"CHALLENGE: Enter the code from your phone") and (client.answer("000000") or True) \
        and client.wait_for(REFUSED + r"\s") \
        and client.wait_for(REFUSED + r",CRV1:") \
        and client.wait_for(r"CHALLENGE: Enter the code from your phone") and (client.answer(CODE) or True) \
        and client.wait_for(CONNECTED)


def dynamic_state_answered_once(client):
    # The right code for a challenge that was already answered: refused.
    found = client.wait_for(REFUSED + r",CRV1:R,E:([0-9a-f]+):")
    if not found:
        return False
    client.wait_for(r"CHALLENGE: Enter the code from your phone")
    client.answer(CODE)
    client.wait_for(CONNECTED)
    client.stop()
    replay = Client(b"dynamic", ("CRV1::%s::%s" % (found.group(1), CODE)).encode(), [])
    try:
        return replay.wait_for(REFUSED + r"\s") is not None and not replay.seen_within(CONNECTED, 3)
    finally:
        replay.stop()


def open_page(url, session):
    """Signs in as the user would: with the tier's browser in a Wine prefix when there is one (the page
    opened through ShellExecute, "wine start"), else with the request that browser would make."""
    if not os.environ.get("WINEPREFIX"):
        return request("approve " + session)
    subprocess.run(["wine", "start", url], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    record = os.path.join(CONTROL, "browser.record")
    for _ in range(100):
        if os.path.exists(record):
            with open(record, "rb") as file:
                if file.read() == url.encode() + b"\r\n":
                    print("    the tier's browser recorded it")
                    return True
        time.sleep(0.1)
    return False


def browser_pending_then_approved(client):
    found = client.wait_for(r"Info command was pushed by server \('OPEN_URL:(http://127\.0\.0\.1:\d+/approve"
                            r"\?session=([0-9a-f]+))'\)")
    if not found or client.seen_within(CONNECTED, 5):
        return False
    print("    url: " + found.group(1))
    return open_page(found.group(1), found.group(2)) and client.wait_for(CONNECTED, 60) is not None


def browser_without_announcement_refused(client):
    return client.wait_for(REFUSED + r",Authentication failed, required pending auth method 'openurl' not supported") \
        and not client.seen_within(CONNECTED, 3)


def utf8_accepted(client):
    return client.wait_for(CONNECTED)


def refused(client):
    return client.wait_for(REFUSED) and not client.seen_within(CONNECTED, 3)


CASES = [
    ("static: password and code accepted", STATIC, PASSWORD,
     ["--static-challenge", "Enter your one-time code", "1"], static_accepted),
    ("static: wrong code refused", STATIC, PASSWORD,
     ["--static-challenge", "Enter your one-time code", "1"], static_wrong_code_refused),
    ("dynamic: challenge, then the code accepted", DYNAMIC, PASSWORD,
     ["--auth-retry", "interact"], dynamic_accepted),
    ("dynamic: wrong code refused, a new challenge, then right", DYNAMIC, PASSWORD,
     ["--auth-retry", "interact"], dynamic_wrong_code_then_right),
    ("dynamic: an answered challenge is not taken again", DYNAMIC, PASSWORD,
     ["--auth-retry", "interact"], dynamic_state_answered_once),
    ("browser: pending, OPEN_URL pushed, connected once approved", BROWSER, PASSWORD,
     ["--setenv", "IV_SSO", "openurl"], browser_pending_then_approved),
    ("browser: refused to a client that does not announce openurl", BROWSER, PASSWORD, [],
     browser_without_announcement_refused),
    ("utf-8: user name and password accepted", UTF8_USER.encode(), UTF8_PASSWORD.encode(), [], utf8_accepted),
    # What a code page would send instead.
    ("utf-8: the password as code page 1252 bytes refused", UTF8_USER.encode(), UTF8_PASSWORD.encode("cp1252"), [],
     refused),
]


def main():
    failed = 0
    for name, user, password, extra, check in CASES:
        client = Client(user, password, extra)
        try:
            ok = bool(check(client))
        finally:
            client.stop()
        print(("ok     " if ok else "FAILED ") + name)
        if not ok:
            failed += 1
            print(client.text[-3000:])
    print("all cases as intended" if not failed else "%d of %d cases not as intended" % (failed, len(CASES)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
