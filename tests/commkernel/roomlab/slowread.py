#!/usr/bin/env python3
"""slowread.py SERVICE PORT SECONDS CONNECTIONS: connections without an account, each from its own address
203.0.113.(10+i), pipeline requests the service refuses (a friend list of nobody) as fast as their sockets
take them, and read 4 KB a second each, so that their TCP stacks keep acknowledging. Bounded in time; prints
what it did."""
import os, socket, sys, time, struct, select
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from frames import frame
svc, port, secs, count = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
req = frame(struct.pack(">I", 10001) + struct.pack(">I5i", 15102, 1, 1, 7, 0, 0))
batch = req * 512
conns = []
for i in range(count):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.bind(("203.0.113.%d" % (10 + i), 0))
    s.settimeout(2)
    try:
        s.connect((svc, port))
    except OSError:
        s.close(); continue
    s.setblocking(False)
    conns.append([s, 0, 0, True])  # socket, sent, read, open
end = time.time() + secs
last_read = 0
while time.time() < end:
    for c in conns:
        if not c[3]:
            continue
        try:
            off = c[1] % len(batch)
            c[1] += c[0].send(batch[off:])
        except BlockingIOError:
            pass
        except OSError:
            c[3] = False
    if time.time() - last_read >= 1.0:
        last_read = time.time()
        for c in conns:
            if not c[3]:
                continue
            try:
                d = c[0].recv(4096)
                if not d:
                    c[3] = False
                c[2] += len(d)
            except BlockingIOError:
                pass
            except OSError:
                c[3] = False
    time.sleep(0.05)
print("slowread: %d connections, %d still open, %.1f MB sent, %.1f MB read" % (
    len(conns), sum(1 for c in conns if c[3]), sum(c[1] for c in conns) / 1e6, sum(c[2] for c in conns) / 1e6), flush=True)
