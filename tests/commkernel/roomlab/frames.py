"""Kernel frames as the service's listening ports read them: an 80-byte header, then the body."""
import struct
MAGIC = 750910
MAX_BODY = 65535 - 80

def frame(body, cls=2):
    n = len(body)
    header = struct.pack(">7I", MAGIC, n, n + MAGIC, n + MAGIC - 80, cls, 1, 0)
    header += struct.pack(">12I", *([0xFFFFFFFF] * 12)) + struct.pack(">I", n)
    return header + body
