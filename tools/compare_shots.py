#!/usr/bin/env python3
"""Compares two folders of screen-test shots (GLIMMERPAD_SHOTS=dir): lists the shots only one side
has and the shots whose pixels differ. Files with the same bytes are the same; otherwise both PNGs are
decoded (standard library only: zlib and the PNG row filters) and compared pixel by pixel as RGBA.

Usage: compare_shots.py BEFORE AFTER
Exit status 0 when both folders hold the same shots with the same pixels, 1 otherwise."""
import os
import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}   # colour type -> samples per pixel


class PngError(Exception):
    pass


def _chunks(data):
    if not data.startswith(PNG_SIGNATURE):
        raise PngError("not a PNG file")
    pos = len(PNG_SIGNATURE)
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            raise PngError("truncated chunk")
        yield kind, body
        pos += 12 + length
        if kind == b"IEND":
            return
    raise PngError("no IEND chunk")


def _unfilter(raw, height, bpp, stride):
    """The rows of the image, each without its filter byte."""
    rows, prev, pos = [], bytes(stride), 0
    for _ in range(height):
        if pos + 1 + stride > len(raw):
            raise PngError("image data too short")
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            line = bytearray((a + b) & 0xFF for a, b in zip(line, prev))
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else (b if pb <= pc else c))) & 0xFF
        elif kind != 0:
            raise PngError(f"unknown row filter {kind}")
        line = bytes(line)
        rows.append(line)
        prev = line
    return rows


class Png:
    """A decoded non-interlaced PNG of 8 or 16 bits per sample: its header and its unfiltered rows."""

    def __init__(self, data):
        self.header, self.palette, self.alpha, idat = None, None, None, []
        for kind, body in _chunks(data):
            if kind == b"IHDR":
                self.header = struct.unpack(">IIBBBBB", body)
            elif kind == b"PLTE":
                self.palette = body
            elif kind == b"tRNS":
                self.alpha = body
            elif kind == b"IDAT":
                idat.append(body)
        if self.header is None:
            raise PngError("no IHDR chunk")
        self.width, self.height, self.depth, self.colour, _, _, interlace = self.header
        if interlace:
            raise PngError("interlaced PNGs are not read")
        if self.colour not in CHANNELS or self.depth not in (8, 16):
            raise PngError(f"colour type {self.colour} at {self.depth} bits is not read")
        if self.colour == 3 and self.palette is None:
            raise PngError("palette image without PLTE")
        self.bpp = CHANNELS[self.colour] * self.depth // 8
        self.raw = zlib.decompress(b"".join(idat))
        self._rows = None

    def rows(self):
        if self._rows is None:
            self._rows = _unfilter(self.raw, self.height, self.bpp, self.width * self.bpp)
        return self._rows

    def same_format(self, other):
        return (self.header == other.header and self.palette == other.palette and self.alpha == other.alpha)

    def rgba_row(self, y):
        """One row as RGBA, 8 bits a sample (the high byte of a 16-bit sample)."""
        row, step = self.rows()[y], self.depth // 8
        samples = row[::step] if step > 1 else row
        if self.colour == 6:
            return bytes(samples)
        out = bytearray()
        n = CHANNELS[self.colour]
        for x in range(self.width):
            px = samples[x * n:(x + 1) * n]
            if self.colour == 3:
                i = px[0]
                a = self.alpha[i] if self.alpha is not None and i < len(self.alpha) else 255
                out += self.palette[3 * i:3 * i + 3] + bytes([a])
            elif self.colour == 0:
                out += bytes([px[0], px[0], px[0], 255])
            elif self.colour == 4:
                out += bytes([px[0], px[0], px[0], px[1]])
            else:
                out += px + b"\xff"
        return bytes(out)


def pixel_difference(a_path, b_path):
    """None when the two PNGs show the same pixels, else a short description of the difference."""
    with open(a_path, "rb") as f:
        a_data = f.read()
    with open(b_path, "rb") as f:
        b_data = f.read()
    if a_data == b_data:
        return None
    try:
        a, b = Png(a_data), Png(b_data)
        if (a.width, a.height) != (b.width, b.height):
            return f"size {a.width}x{a.height} -> {b.width}x{b.height}"
        if a.same_format(b) and a.raw == b.raw:
            return None   # the same filtered rows, compressed otherwise
        changed = 0
        for y in range(a.height):
            if a.same_format(b) and a.rows()[y] == b.rows()[y]:
                continue
            ra, rb = a.rgba_row(y), b.rgba_row(y)
            if ra != rb:
                changed += sum(1 for x in range(0, len(ra), 4) if ra[x:x + 4] != rb[x:x + 4])
    except (PngError, zlib.error, struct.error) as e:
        return f"bytes differ and the files cannot be compared by pixel ({e})"
    if changed == 0:
        return None
    return f"{changed} of {a.width * a.height} pixels differ"


def shots(folder):
    return {name for name in os.listdir(folder) if name.lower().endswith(".png")}


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    before_dir, after_dir = argv[1], argv[2]
    for d in (before_dir, after_dir):
        if not os.path.isdir(d):
            print(f"{d}: not a folder", file=sys.stderr)
            return 2
    before, after = shots(before_dir), shots(after_dir)
    faults = []
    for name in sorted(before - after):
        faults.append(f"only in {before_dir}: {name}")
    for name in sorted(after - before):
        faults.append(f"only in {after_dir}: {name}")
    same = 0
    for name in sorted(before & after):
        diff = pixel_difference(os.path.join(before_dir, name), os.path.join(after_dir, name))
        if diff is None:
            same += 1
        else:
            faults.append(f"differs: {name}: {diff}")
    for f in faults:
        print(f)
    print(f"{same} of {len(before | after)} shots the same, {len(faults)} difference(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
