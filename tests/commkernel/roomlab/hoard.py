#!/usr/bin/env python3
"""hoard.py SERVICE PORT SECONDS FIRST_ADDR_INDEX ADDRESSES PER_ADDRESS: keeps 64 KB frames short of their
end from ADDRESSES addresses 203.0.113.(FIRST..), PER_ADDRESS connections each; every 0.5 s all frames are
ended and sent afresh in one burst, then connections that were closed come back. Bounded in time."""
import os, socket, sys, time, select
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from frames import frame, MAX_BODY
svc, port, secs, first, addrs, per = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
f = frame(bytes(MAX_BODY))
half = f[:-10]
refresh = f[-10:] + half
def conn(src):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.settimeout(2)
    try:
        s.bind((src, 0)); s.connect((svc, port)); s.sendall(half); s.setblocking(False); return s
    except OSError:
        s.close(); return None
slots = []
for i in range(per):
    for a in range(addrs):
        src = "203.0.113.%d" % (first + a)
        slots.append([src, conn(src)])
end = time.time() + secs
rounds = closed_total = 0
while time.time() < end:
    t0 = time.time()
    closed = []
    for sl in slots:
        s = sl[1]
        if s is None:
            closed.append(sl); continue
        r, _, _ = select.select([s], [], [], 0)
        if r:
            try:
                d = s.recv(65536)
            except OSError:
                d = b""
            if not d:
                s.close(); sl[1] = None; closed.append(sl); continue
        try:
            s.send(refresh)  # non-blocking: what does not fit is simply not sent
        except OSError:
            s.close(); sl[1] = None; closed.append(sl)
    time.sleep(0.03)
    for sl in closed:
        closed_total += 1
        sl[1] = conn(sl[0])
    rounds += 1
    time.sleep(max(0, 0.5 - (time.time() - t0)))
print("hoard: %d connections, %d rounds, %d closed and reopened" % (len(slots), rounds, closed_total), flush=True)
