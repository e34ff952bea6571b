#!/usr/bin/env python3
"""Signs in to the local service as an account of its own and changes that
account's presence (2 and 3 in turn) or sends its own profile as fast as
asked, for a while, so that everybody who watches it is told each time; then
leaves a last state (presence 4 and a profile of 77 bytes) and stays a moment
so that it can reach the watchers.

    notice_flood.py SERVICE_ADDR LOGIN PASSWORD RATE SECONDS [presence|profile|both]

RATE is changes per second. Reads whatever the service sends it. Prints one
line of what it did; exit 0, 1 when the sign-in fails, 2 on bad arguments.
"""
import socket
import struct
import sys
import threading
import time

MAGIC = 750910
SERVICE_PORT = 18987
RELAY_PORT = 18998
FRAME_LOGIC_MESSAGE = 10001
FRAME_SESSION_TOKEN = 10002
FRAME_RELAY_REGISTER = 10020
FRAME_RELAY_REGISTERED = 10021
FRAME_RELAY_PRESENCE = 10026
FRAME_RELAY_PROFILE = 10027
LAST_PRESENCE = 4
LAST_PROFILE = 77
BATCH_MS = 10


def frame(kind, payload):
    """An application frame as a stand-alone connection sends it."""
    n = len(payload)
    header = struct.pack(">7I", MAGIC, n, n + MAGIC, n + MAGIC - 80, 2, 1, 0)
    header += struct.pack(">12I", *([0xFFFFFFFF] * 12))
    return header + struct.pack(">II", n + 4, kind) + payload


def read_frames(sock, buffer):
    """Reads what has come; the application frames (kind, payload)."""
    data = sock.recv(65536)
    if not data:
        raise ConnectionError("closed")
    buffer += data
    frames = []
    while len(buffer) >= 80:
        (length,) = struct.unpack_from(">I", buffer, 76)
        if len(buffer) < 80 + length:
            break
        (kind,) = struct.unpack_from(">I", buffer, 16)
        if kind == 2 and length >= 4:
            (app,) = struct.unpack_from(">I", buffer, 80)
            frames.append((app, bytes(buffer[84:80 + length])))
        del buffer[:80 + length]
    return frames


def wait_for(sock, kind, seconds=10):
    buffer = bytearray()
    sock.settimeout(seconds)
    deadline = time.time() + seconds
    while time.time() < deadline:
        for k, payload in read_frames(sock, buffer):
            if k == kind:
                return payload
    return None


def c_string(text, limit):
    return text.encode()[:limit - 1] + b"\0"


def main():
    if len(sys.argv) not in (6, 7):
        print(__doc__, file=sys.stderr)
        return 2
    service, login, password = sys.argv[1], sys.argv[2], sys.argv[3]
    rate, seconds = int(sys.argv[4]), float(sys.argv[5])
    what = sys.argv[6] if len(sys.argv) == 7 else "presence"
    if rate <= 0 or what not in ("presence", "profile", "both"):
        print(__doc__, file=sys.stderr)
        return 2
    channel = socket.create_connection((service, SERVICE_PORT), timeout=10)
    channel.sendall(frame(FRAME_LOGIC_MESSAGE, struct.pack(">I", 15100) + c_string(login, 161)
                          + c_string(password, 161)))
    token = wait_for(channel, FRAME_SESSION_TOKEN)
    if not token:
        print("flood: the sign-in of %s failed" % login, flush=True)
        return 1
    relay = socket.create_connection((service, RELAY_PORT), timeout=10)
    relay.sendall(frame(FRAME_RELAY_REGISTER, token))
    registered = wait_for(relay, FRAME_RELAY_REGISTERED)
    if registered is None or struct.unpack(">i", registered[:4])[0] != 0:
        print("flood: the relay registration of %s failed" % login, flush=True)
        return 1
    relay.sendall(frame(FRAME_RELAY_PRESENCE, struct.pack(">I", 3)))
    stop = threading.Event()

    def drain():
        buffer = bytearray()
        while not stop.is_set():
            try:
                read_frames(relay, buffer)
            except (OSError, ConnectionError):
                return

    relay.settimeout(None)
    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    time.sleep(1)
    sent = 0
    start = time.time()
    while time.time() - start < seconds:
        due = int((time.time() - start) * rate) - sent
        batch = bytearray()
        for i in range(sent, sent + max(due, 0)):
            if what in ("presence", "both"):
                batch += frame(FRAME_RELAY_PRESENCE, struct.pack(">I", 2 + i % 2))
            if what in ("profile", "both"):
                batch += frame(FRAME_RELAY_PROFILE, bytes([97 + i % 26]) * (100 + i % 900))
        sent += max(due, 0)
        if batch:
            relay.sendall(batch)
        time.sleep(BATCH_MS / 1000)
    took = time.time() - start
    relay.sendall(frame(FRAME_RELAY_PROFILE, b"z" * LAST_PROFILE)
                  + frame(FRAME_RELAY_PRESENCE, struct.pack(">I", LAST_PRESENCE)))
    print("flood: %d %s changes in %.1f s (%.0f/s); last presence %d, last profile %d bytes"
          % (sent, what, took, sent / took, LAST_PRESENCE, LAST_PROFILE), flush=True)
    time.sleep(3)
    stop.set()
    relay.close()
    channel.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
