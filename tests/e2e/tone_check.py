#!/usr/bin/env python3
"""Which tones a 16-bit mono WAV holds in a stretch of time.

    tone_check.py FILE START_S LENGTH_S FREQ...

prints "rms=R f1=S1 f2=S2 ..." where each S is the share of the stretch's
energy at that frequency (a pure tone gives about 1, two equal tones about
0.5 each) and R the stretch's RMS level in sample units. A stretch past the
end of the file is measured as far as it goes.
"""
import math
import struct
import sys
import wave


def share(samples, rate, freq, energy):
    # Goertzel: the power of one DFT bin at freq, against the total energy.
    coeff = 2.0 * math.cos(2.0 * math.pi * freq / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + coeff * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - coeff * s1 * s2
    return 2.0 * power / (len(samples) * energy) if energy > 0 else 0.0


def main():
    path, start, length = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    freqs = [float(f) for f in sys.argv[4:]]
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1:
            sys.exit("tone_check: 16-bit mono WAV expected")
        rate = w.getframerate()
        w.setpos(min(w.getnframes(), int(start * rate)))
        raw = w.readframes(int(length * rate))
    samples = struct.unpack("<%dh" % (len(raw) // 2), raw)
    if not samples:
        print("rms=0 " + " ".join("f%d=0" % (i + 1) for i in range(len(freqs))))
        return
    energy = sum(x * x for x in samples)
    rms = math.sqrt(energy / len(samples))
    parts = ["rms=%.0f" % rms]
    for i, f in enumerate(freqs):
        parts.append("f%d=%.2f" % (i + 1, share(samples, rate, f, energy)))
    print(" ".join(parts))


if __name__ == "__main__":
    main()
