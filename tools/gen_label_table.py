#!/usr/bin/env python3
"""Label table generator: collects the program's own interface texts in English and Traditional
Chinese and writes the table that turns a label seen on screen into its English form.

Sources: the Qt Linguist catalogues (translations/glimmerpad_en.ts and glimmerpad_zh_Hant.ts, by
message) and the inline trilingual texts of the sources: calls of tr3(en, hant, hans) and t3(...)
whose first two arguments are literals (adjacent or "+"-joined literals, optionally inside
QStringLiteral(...)), and brace lists of three literals whose second holds a non-ASCII character
(the tables of texts written in C++). Simplified Chinese texts are not keys.

Each key has its runs of white space collapsed to one space and is trimmed; every English text maps
to itself, every Traditional Chinese text to the English text of the same message (an English key
wins over a Chinese one, the first message over later ones). A text of digits alone is never a key,
so a digit key of a keypad has no English form.

The output is a C++ source with an open-addressed table (a hash of the UTF-8 bytes taken eight at
a time, linear probing, a power-of-two size at least twice the number of keys) of string literals.

Usage: gen_label_table.py --out FILE --root SRC_DIR --en EN.ts --hant HANT.ts
"""

import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET

WS = re.compile(r"\s+", re.UNICODE)


def normalise(text):
    return WS.sub(" ", text).strip()


def ts_messages(path):
    out = []
    root = ET.parse(path).getroot()
    for message in root.iter("message"):
        source = message.findtext("source") or ""
        comment = message.findtext("comment") or ""
        translation = message.findtext("translation") or ""
        out.append((comment or source, source, translation))
    return out


ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", '"': '"', "'": "'", "0": "\0", "?": "?"}


def read_literal(text, i):
    """Reads the literal starting at text[i] (a quote); gives (value, index after it)."""
    quote = text[i]
    i += 1
    out = []
    while i < len(text):
        c = text[i]
        if c == "\\":
            n = text[i + 1]
            if n in ESCAPES:
                out.append(ESCAPES[n])
                i += 2
            elif n == "u":
                out.append(chr(int(text[i + 2:i + 6], 16)))
                i += 6
            elif n == "x":
                m = re.match(r"[0-9a-fA-F]+", text[i + 2:])
                out.append(chr(int(m.group(0), 16)))
                i += 2 + len(m.group(0))
            elif n == "\n":
                i += 2
            else:
                out.append(n)
                i += 2
        elif c == quote:
            return "".join(out), i + 1
        elif c == "\n" and quote != "`":
            return None, i
        else:
            out.append(c)
            i += 1
    return None, i


SKIP = re.compile(r"(\s+|//[^\n]*|/\*.*?\*/)", re.S)
WRAPPER = re.compile(r"(QStringLiteral|QString::fromUtf8|QLatin1String|QStringView|u8|u)\s*\(?")


def skip_space(text, i):
    while True:
        m = SKIP.match(text, i)
        if not m or m.end() == i:
            return i
        i = m.end()


def read_literal_arg(text, i):
    """Reads one argument made only of literals; gives (value or None, index at its end)."""
    parts = []
    closers = 0
    while True:
        i = skip_space(text, i)
        m = WRAPPER.match(text, i)
        if m and not text.startswith(('"', "'"), i):
            word = m.group(1)
            j = m.end()
            if m.group(0).endswith("("):
                closers += 1
            elif word not in ("u8", "u"):
                return None, i
            i = skip_space(text, j)
        if i < len(text) and text[i] in "\"'":
            value, i = read_literal(text, i)
            if value is None:
                return None, i
            parts.append(value)
        else:
            return None, i
        i = skip_space(text, i)
        while closers and i < len(text) and text[i] == ")":
            closers -= 1
            i = skip_space(text, i + 1)
        if i < len(text) and text[i] == "+":
            i += 1
            continue
        if i < len(text) and text[i] in "\"'":
            continue   # adjacent C literals
        if closers:
            return None, i
        return "".join(parts), i


CALL = re.compile(r"\b(?:tr3|t3)\s*\(")
BRACE = re.compile(r"\{")


def triples_in(text):
    out = []
    for m in CALL.finditer(text):
        en, i = read_literal_arg(text, m.end())
        if en is None or i >= len(text) or text[i] != ",":
            continue
        hant, i = read_literal_arg(text, i + 1)
        if hant is None or i >= len(text) or text[i] != ",":
            continue
        out.append((en, hant))
    for m in BRACE.finditer(text):
        i = m.end()
        values = []
        for n in range(3):
            value, i = read_literal_arg(text, i)
            if value is None:
                break
            values.append(value)
            if n < 2:
                if i >= len(text) or text[i] != ",":
                    break
                i += 1
        if len(values) == 3 and i < len(text) and text[i] == "}" and any(ord(c) > 127 for c in values[1]):
            out.append((values[0], values[1]))
    return out


def source_files(root):
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            if name.endswith((".qml", ".cpp", ".h", ".js")):
                yield os.path.join(folder, name)


def build_table(en_ts, hant_ts, root):
    pairs = []
    english = {key: src for key, src, _ in ts_messages(en_ts)}
    for key, source, translation in ts_messages(hant_ts):
        pairs.append((english.get(key, source), translation))
    for path in source_files(root):
        with open(path, encoding="utf-8") as f:
            pairs.extend(triples_in(f.read()))

    table = {}
    english_keys = []
    for en, _ in pairs:
        en = normalise(en)
        if en and not en.isdigit() and en not in table:
            table[en] = en
            english_keys.append(en)
    for en, hant in pairs:
        en, hant = normalise(en), normalise(hant)
        if en and hant and not en.isdigit() and not hant.isdigit() and hant not in table:
            table[hant] = en
    # Some screens show a category in capitals.
    if "Spa" in table and "SPA" not in table:
        table["SPA"] = "Spa"
    return table


M64 = 0xFFFFFFFFFFFFFFFF


def key_hash(data):
    """Eight bytes at a time (little-endian, the last chunk padded with zeros), as label_table.cpp."""
    h = (0x9E3779B97F4A7C15 ^ len(data)) & M64
    for i in range(0, len(data), 8):
        chunk = int.from_bytes(data[i:i + 8].ljust(8, b"\0"), "little")
        h = ((h ^ chunk) * 0xBF58476D1CE4E5B9) & M64
        h ^= h >> 31
    return h


def c_literal(text):
    out = ['"']
    for b in text.encode("utf-8"):
        c = chr(b)
        if c in '"\\':
            out.append("\\" + c)
        elif 32 <= b < 127 and c != "?":
            out.append(c)
        else:
            out.append("\\%03o" % b)
    out.append('"')
    return "".join(out)


def write_source(table, out_path):
    keys = sorted(table)
    index = {k: n for n, k in enumerate(keys)}
    size = 1
    while size < 2 * len(keys):
        size *= 2
    slots = [-1] * size
    for k in keys:
        h = key_hash(k.encode("utf-8")) & (size - 1)
        while slots[h] != -1:
            h = (h + 1) & (size - 1)
        slots[h] = index[k]
    lines = [
        "// Generated by tools/gen_label_table.py from the catalogues and the inline texts: do not edit.",
        '#include "core/observability/capture/label_table.h"',
        "",
        "namespace glimmerpad::obs::labels {",
        "",
        "const LabelEntry kEntries[] = {",
    ]
    for k in keys:
        kb = k.encode("utf-8")
        lines.append("    {%s, %d, %d}," % (c_literal(k), len(kb), index[table[k]]))
    lines += [
        "};",
        "const int kEntryCount = %d;" % len(keys),
        "",
        "const std::int32_t kSlots[] = {",
    ]
    for n in range(0, size, 16):
        lines.append("    " + ", ".join(str(s) for s in slots[n:n + 16]) + ",")
    lines += [
        "};",
        "const std::uint32_t kSlotMask = %d;" % (size - 1),
        "",
        "} // namespace glimmerpad::obs::labels",
        "",
    ]
    text = "\n".join(lines)
    if os.path.exists(out_path):
        with open(out_path, encoding="utf-8") as f:
            if f.read() == text:
                return
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--en", required=True)
    parser.add_argument("--hant", required=True)
    parser.add_argument("--print", action="store_true", help="print the keys and their English forms instead")
    args = parser.parse_args()
    table = build_table(args.en, args.hant, args.root)
    if args.print:
        for k in sorted(table):
            print("%s\t%s" % (k, table[k]))
        return 0
    write_source(table, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
