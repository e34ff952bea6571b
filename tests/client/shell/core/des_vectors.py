#!/usr/bin/env python3
"""Derives the cipher's test vectors without the C++ code.

The client's cipher is DES without the exchange of the halves after round 16.
This script computes standard DES from the FIPS 46-3 tables on lists of bits,
checks it against the published known answer, and gets the variant by undoing
the final exchange: variant(x) = IPinv(swap(IP(des(x)))). When openssl (with
its legacy provider) is present, every standard block is checked against it.

Usage: des_vectors.py  -> prints the vectors as C++ table rows.
"""
import shutil
import subprocess

IP = [58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
      62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
      57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
      61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7]
IP_INV = [IP.index(i) + 1 for i in range(1, 65)]
E = [32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
     16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1]
P = [16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
     2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25]
PC1 = [57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18, 10, 2, 59, 51, 43, 35, 27, 19, 11, 3,
       60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22, 14, 6, 61, 53, 45, 37,
       29, 21, 13, 5, 28, 20, 12, 4]
PC2 = [14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10, 23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
       41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32]
SHIFTS = [1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1]
S = [
    [[14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7], [0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8],
     [4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0], [15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13]],
    [[15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10], [3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5],
     [0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15], [13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9]],
    [[10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8], [13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1],
     [13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7], [1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12]],
    [[7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15], [13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9],
     [10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4], [3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14]],
    [[2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9], [14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6],
     [4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14], [11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3]],
    [[12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11], [10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8],
     [9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6], [4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13]],
    [[4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1], [13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6],
     [1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2], [6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12]],
    [[13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7], [1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2],
     [7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8], [2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11]],
]


def bits(data):
    return [(byte >> (7 - i)) & 1 for byte in data for i in range(8)]


def unbits(bs):
    return bytes(int(''.join(map(str, bs[i:i + 8])), 2) for i in range(0, len(bs), 8))


def perm(bs, table):
    return [bs[t - 1] for t in table]


def subkeys(key):
    cd = perm(bits(key), PC1)
    c, d = cd[:28], cd[28:]
    out = []
    for s in SHIFTS:
        c, d = c[s:] + c[:s], d[s:] + d[:s]
        out.append(perm(c + d, PC2))
    return out


def f(r, k):
    x = [a ^ b for a, b in zip(perm(r, E), k)]
    out = []
    for i in range(8):
        six = x[6 * i:6 * i + 6]
        v = S[i][six[0] * 2 + six[5]][int(''.join(map(str, six[1:5])), 2)]
        out += [(v >> (3 - j)) & 1 for j in range(4)]
    return perm(out, P)


def des_standard(key, block):
    b = perm(bits(block), IP)
    l, r = b[:32], b[32:]
    for k in subkeys(key):
        l, r = r, [a ^ c for a, c in zip(l, f(r, k))]
    return unbits(perm(r + l, IP_INV))


def variant_from_standard(out):
    b = perm(bits(out), IP)
    return unbits(perm(b[32:] + b[:32], IP_INV))


def openssl_des(key, block):
    if not shutil.which('openssl'):
        return None
    res = subprocess.run(['openssl', 'enc', '-des-ecb', '-nopad', '-K', key.hex(), '-provider', 'legacy',
                          '-provider', 'default'], input=block, capture_output=True)
    return res.stdout if res.returncode == 0 else None


def encrypt(key, text):
    data = text.encode('utf-8')
    if len(data) % 8:
        data += b'$' * (8 - len(data) % 8)
    out = ''
    for i in range(0, len(data), 8):
        std = des_standard(key, data[i:i + 8])
        ref = openssl_des(key, data[i:i + 8])
        assert ref is None or ref == std, 'standard DES disagrees with openssl'
        out += variant_from_standard(std).hex()
    return out


assert des_standard(bytes.fromhex('133457799BBCDFF1'), bytes.fromhex('0123456789ABCDEF')).hex() == '85e813540f0ab405'

CASES = [
    ('quivotsm', 'abcdefgh'),
    ('quivotsm', 'abc'),
    ('quivotsm', 'abcdefghijklmnop'),
    ('quivotsm', 'abcdefg$'),
    ('quivotsm', 'pass$word'),
    ('quivotsm', '12345678901'),
    ('quivotsm', '中文'),
    ('12345678', 'abcdefgh'),
]
for key, text in CASES:
    print('    {"%s", "%s", "%s"},' % (key, text, encrypt(key.encode(), text)))
