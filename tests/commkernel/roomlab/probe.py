#!/usr/bin/env python3
"""probe.py SERVICE PORT PROBES: each probe uploads one 64 KB frame in 4 KB steps every 125 ms, standing
still for 1 s halfway; it is lost when the service closes the connection before the frame is done and
1 s after. Prints lost/probes."""
import os, socket, sys, time, struct
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from frames import frame, MAX_BODY
svc, port, probes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
f = frame(struct.pack(">I", 10001) + bytes([0x75]) * (MAX_BODY - 4))
def closed(s):
    try:
        d = s.recv(4096, socket.MSG_DONTWAIT)
        return d == b""
    except BlockingIOError:
        return False
    except OSError:
        return True
lost = 0
for p in range(probes):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.settimeout(5)
    s.connect((svc, port))
    s.settimeout(None)
    ok = True
    stood = False
    t0 = time.time()
    for at in range(0, len(f), 4096):
        try:
            s.sendall(f[at:at + 4096])
        except OSError:
            ok = False; break
        time.sleep(0.125)
        if not stood and at >= len(f) // 2:
            stood = True; time.sleep(1.0)
        if closed(s):
            ok = False; break
    if ok:
        time.sleep(1.0)
        ok = not closed(s)
    if not ok:
        lost += 1
        print("probe %d lost after %.1f s" % (p, time.time() - t0), flush=True)
    s.close()
print("probes: %d lost of %d" % (lost, probes), flush=True)
