#!/usr/bin/env python3
"""Stands in for the updater program: notes in "updater.log" beside itself
that it was started, holds the window-bus endpoint "OxuUpdate" and notes
"quit" when a WM_QUIT message arrives there, then ends."""
import hashlib
import os
import socket
import struct
import sys
import time

WM_QUIT = 0x12
MAGIC = 0x4F58574E
RECORD = struct.Struct(">IIQq")
LIFETIME_S = 180

here = os.path.dirname(os.path.abspath(sys.argv[0]))
log_path = os.path.join(here, "updater.log")


def note(text):
    with open(log_path, "a") as log:
        log.write(text + "\n")


def runtime_dir():
    env = os.environ.get("OXU_RUNTIME_DIR")
    if env:
        return env
    xdg = os.environ.get("XDG_RUNTIME_DIR")
    if xdg:
        return os.path.join(xdg, "oxu")
    return os.path.join(os.environ.get("TMPDIR") or "/tmp", "oxu-%d" % os.getuid())


def main():
    note("started %d" % os.getpid())
    path = os.path.join(runtime_dir(), "win-" + hashlib.sha1(b"OxuUpdate").hexdigest())
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(4)
    server.settimeout(1.0)
    deadline = time.monotonic() + LIFETIME_S
    try:
        while time.monotonic() < deadline:
            try:
                conn, _ = server.accept()
            except socket.timeout:
                continue
            with conn:
                conn.settimeout(2.0)
                data = b""
                try:
                    while len(data) < RECORD.size:
                        chunk = conn.recv(RECORD.size - len(data))
                        if not chunk:
                            break
                        data += chunk
                except socket.timeout:
                    continue
            if len(data) < RECORD.size:
                continue  # a probe that only looked for the window
            magic, msg, _wparam, _lparam = RECORD.unpack(data)
            if magic == MAGIC and msg == WM_QUIT:
                note("quit %d" % os.getpid())
                return
    finally:
        server.close()
        try:
            os.unlink(path)
        except FileNotFoundError:
            pass


if __name__ == "__main__":
    main()
