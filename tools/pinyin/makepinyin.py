#!/usr/bin/env python3
"""Writes the contact search's pinyin table from the Unihan readings.

Every GB2312 hanzi gets its toneless readings: the common one (kMandarin)
first, then the others a dictionary lists (kXHC1983, or kHanyuPinyin when
that is missing). Output: one entry per syllable, in alphabetical order,
"syllable:'characters'," with the characters in GB2312 order, GBK-encoded,
CRLF line ends.

    python3 tools/pinyin/makepinyin.py client/contacts/resources/Pinyin.txt

Needs the Debian package unicode-data (/usr/share/unicode/Unihan_Readings.txt.bz2).
"""
import bz2
import sys
import unicodedata

READINGS = "/usr/share/unicode/Unihan_Readings.txt.bz2"


def toneless(reading):
    text = unicodedata.normalize("NFD", reading.lower())
    text = text.replace("u\u0308", "v")
    text = "".join(ch for ch in text if not unicodedata.combining(ch))
    return text if text.isascii() and text.isalpha() else None


def gb2312_hanzi():
    """The hanzi of GB2312 (rows 16 to 87) in code order."""
    for hi in range(0xB0, 0xF8):
        for lo in range(0xA1, 0xFF):
            try:
                yield bytes((hi, lo)).decode("gb2312")
            except UnicodeDecodeError:
                continue


def load_readings(path):
    fields = {}
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            code, key, value = line.rstrip("\n").split("\t", 2)
            if key not in ("kMandarin", "kXHC1983", "kHanyuPinyin"):
                continue
            ch = chr(int(code[2:], 16))
            fields.setdefault(ch, {})[key] = value
    return fields


def readings_of(entry):
    out = []
    for reading in entry.get("kMandarin", "").split():
        out.append(reading)
    other = entry.get("kXHC1983") or entry.get("kHanyuPinyin") or ""
    for item in other.split():
        _, _, values = item.partition(":")
        out.extend(v for v in values.split(",") if v)
    result = []
    for reading in out:
        syllable = toneless(reading)
        if syllable and syllable not in result:
            result.append(syllable)
    return result


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: makepinyin.py OUTPUT")
    fields = load_readings(READINGS)
    table = {}
    for ch in gb2312_hanzi():
        for syllable in readings_of(fields.get(ch, {})):
            table.setdefault(syllable, []).append(ch)
    lines = ["%s:'%s'," % (s, "".join(table[s])) for s in sorted(table)]
    data = ("\r\n".join(lines) + "\r\n").encode("gbk")
    with open(sys.argv[1], "wb") as f:
        f.write(data)
    chars = {c for s in table for c in table[s]}
    print("%d entries, %d characters, %d bytes" % (len(lines), len(chars), len(data)))


if __name__ == "__main__":
    main()
