#!/usr/bin/env python3
"""Where the mouth-to-ear time of one call goes, from a voice trace.

  voicestages.py TRACE TALKER_PID LISTENER_PID [BURSTS]
  voicestages.py ear TRACE LISTENER_PID SAMPLE

TRACE holds the lines that the clients and the service append when
OXU_VOICE_TRACE is set (monotonic ns, realtime ns, pid, stage, stream id,
timestamp). A packet is followed from the talker's capture to the listener's
speaker by its stream id and timestamp; every stage's share is the median
over the packets that passed all stages. BURSTS, when given, is a file of
realtime seconds at which the bench wrote a tone into the talker's FIFO:
the wait until the capture thread read it is the first stage.

With "ear", prints when (realtime seconds) the listener's speaker sounded
the given sample of its file: the speaker's trace tells when each block
went in, and a block sounds from then on at 16 kHz.
"""
import statistics
import sys

SENDER = ["captured", "encoded", "queued", "sent"]
RELAY = ["relayed"]
RECEIVER = ["arrived", "delivered", "buffered", "played", "written"]
LABELS = {
    "captured": "capture thread: first frame read -> packet of 2 frames encoded",
    "encoded": "sound manager and logic layer -> core's voice queue",
    "queued": "core's voice queue -> drained into the kernel session",
    "sent": "kernel, loopback TCP, service receives and relays",
    "relayed": "service relays -> kernel, loopback TCP -> listener's core",
    "arrived": "core -> GUI thread delivery",
    "delivered": "logic layer, audio module manager -> jitter buffer",
    "buffered": "jitter buffer: put -> first frame played out",
    "played": "playback thread: frame taken -> handed to the speaker",
}


def ear(path, listener, sample):
    best = None
    with open(path) as f:
        for raw in f:
            parts = raw.split()
            if len(parts) == 6 and parts[2] == listener and parts[3] == "sink" and int(parts[5]) <= sample:
                if best is None or int(parts[5]) >= best[0]:
                    best = (int(parts[5]), int(parts[1]) / 1e9)
    if best is None:
        return 1
    print("%.6f" % (best[1] + (sample - best[0]) / 16000.0))
    return 0


def main():
    if sys.argv[1] == "ear":
        return ear(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    path, talker, listener = sys.argv[1], sys.argv[2], sys.argv[3]
    bursts = []
    if len(sys.argv) > 4:
        with open(sys.argv[4]) as f:
            bursts = [float(x) for x in f.read().split()]
    times = {}
    fifo = []
    streams = set()
    lines = []
    with open(path) as f:
        for raw in f:
            parts = raw.split()
            if len(parts) != 6:
                continue
            mono, real, pid, stage, stream, ts = parts
            lines.append((int(mono), int(real), pid, stage, stream, ts))
            if pid == talker and stage == "encoded":
                streams.add(stream)
            if pid == talker and stage == "fifo":
                fifo.append(int(real) / 1e9)
    relays = {}
    for mono, real, pid, stage, stream, ts in lines:
        if stream not in streams:
            continue
        key = (stream, ts)
        if stage in RELAY:
            # The service relays every call of the run, and the same account
            # restarts its timestamps with each: paired with "sent" below.
            relays.setdefault(key, []).append(mono)
            continue
        who = talker if stage in SENDER else listener if stage in RECEIVER else None
        if who is None or pid != who:
            continue
        times.setdefault(key, {}).setdefault(stage, mono)
    for key, t in times.items():
        later = [m for m in relays.get(key, []) if "sent" in t and m >= t["sent"]]
        if later:
            t["relayed"] = min(later)
    order = SENDER + RELAY + RECEIVER
    full = [t for t in times.values() if all(s in t for s in order)]
    if not full:
        print("no packet passed every stage")
        return 1
    rows = []
    for a, b in zip(order, order[1:]):
        d = [(t[b] - t[a]) / 1e6 for t in full]
        rows.append((LABELS[a], statistics.median(d), statistics.mean(d), sorted(d)[int(0.9 * (len(d) - 1))]))
    waits = []
    for t0 in bursts:
        later = [x for x in fifo if x >= t0 - 0.001]
        if later and later[0] - t0 < 1.0:
            waits.append((later[0] - t0) * 1000)
    print("%-64s %8s %8s %8s" % ("stage (%d packets)" % len(full), "median", "mean", "p90"))
    if waits:
        print("%-64s %8.1f %8.1f %8.1f" % ("tone written into the FIFO -> read by the capture thread",
                                          statistics.median(waits), statistics.mean(waits), max(waits)))
    for label, med, mean, p90 in rows:
        print("%-64s %8.1f %8.1f %8.1f" % (label, med, mean, p90))
    total = [(t["written"] - t["captured"]) / 1e6 for t in full]
    print("%-64s %8.1f %8.1f %8.1f" % ("first frame read -> handed to the speaker", statistics.median(total),
                                      statistics.mean(total), sorted(total)[int(0.9 * (len(total) - 1))]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
