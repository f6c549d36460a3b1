#!/usr/bin/env python3
"""Writes shots into two scratch folders and checks what compare_shots.py says of them: the same
pixels stored with other row filters and compression are the same, one changed pixel is told with
its count, and a shot on one side only is listed."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "compare_shots.py")
WIDTH, HEIGHT, BPP = 7, 5, 3


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def filtered(kind, line, prev):
    out = bytearray()
    for i, x in enumerate(line):
        a = line[i - BPP] if i >= BPP else 0
        b = prev[i]
        c = prev[i - BPP] if i >= BPP else 0
        predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][kind]
        out.append((x - predictor) & 0xFF)
    return bytes([kind]) + bytes(out)


def png(pixels, filters, level):
    """An RGB PNG of the pixel rows, each row stored with its filter of `filters`."""
    raw, prev = b"", bytes(WIDTH * BPP)
    for y, row in enumerate(pixels):
        raw += filtered(filters[y % len(filters)], row, prev)
        prev = row

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, level))
            + chunk(b"IEND", b""))


def main():
    pixels = [bytes((x * 37 + y * 11 + c * 89) % 256 for x in range(WIDTH) for c in range(BPP))
              for y in range(HEIGHT)]
    changed = [bytearray(r) for r in pixels]
    changed[3][4 * BPP + 1] ^= 0x40
    changed = [bytes(r) for r in changed]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        before, after = os.path.join(tmp, "before"), os.path.join(tmp, "after")
        os.makedirs(before)
        os.makedirs(after)
        shots = {
            "same.png": (png(pixels, [0], 6), png(pixels, [1, 2, 3, 4], 9)),
            "changed.png": (png(pixels, [4], 6), png(changed, [4], 6)),
        }
        for name, (a, b) in shots.items():
            with open(os.path.join(before, name), "wb") as f:
                f.write(a)
            with open(os.path.join(after, name), "wb") as f:
                f.write(b)
        with open(os.path.join(before, "gone.png"), "wb") as f:
            f.write(png(pixels, [0], 6))
        result = subprocess.run([sys.executable, CHECK, before, after], capture_output=True, text=True)
        lines = result.stdout.splitlines()
        expected = [f"only in {before}: gone.png", f"differs: changed.png: 1 of {WIDTH * HEIGHT} pixels differ",
                    "1 of 3 shots the same, 2 difference(s)"]
        if lines != expected or result.returncode != 1:
            failures.append(f"told {lines} (exit {result.returncode}), expected {expected} (exit 1)")
        same = subprocess.run([sys.executable, CHECK, before, before], capture_output=True, text=True)
        if same.returncode != 0:
            failures.append(f"a folder against itself differs:\n{same.stdout}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
