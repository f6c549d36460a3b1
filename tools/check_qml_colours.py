#!/usr/bin/env python3
"""Checks that no QML file outside the theme (src/app/theme), the kit (src/shared/ui) and the dialog
gallery (src/app/gallery, whose samples hold colours as the primary sends them) holds a colour
literal: every colour of a screen comes from the theme, so both variants and every screen change
together. It reads the files only, so it runs in well under a second.

Flagged: a "#rgb", "#rrggbb" or "#aarrggbb" text; a colour made by Qt.rgba, Qt.rgb, Qt.hsla, Qt.hsva,
Qt.lighter, Qt.darker or Qt.tint; a colour name ("white", "transparent") given to a property or
canvas style whose name says colour. A colour of the theme at another opacity is Theme.withAlpha.

Usage: check_qml_colours.py [--src DIR]
Exit status 1 and one line per literal when there is one."""
import argparse
import os
import re
import sys

ALLOWED = ("app/theme/", "app/gallery/", "shared/ui/")
HEX = re.compile(r'"#[0-9A-Fa-f]{3,8}"')
MADE = re.compile(r"\bQt\.(rgba|rgb|hsla|hsva|lighter|darker|tint)\s*\(")
NAMED = re.compile(r"\b(\w*[Cc]olor|strokeStyle|fillStyle)\s*[:=]")
WORD = re.compile(r'"([A-Za-z]+)"')
# The colour names QML understands (the SVG names).
COLOUR_NAMES = set("""aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue blueviolet brown burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan darkblue darkcyan darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange darkorchid darkred darksalmon darkseagreen darkslateblue darkslategray darkslategrey darkturquoise darkviolet deeppink deepskyblue dimgray dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro ghostwhite gold goldenrod gray green greenyellow grey honeydew hotpink indianred indigo ivory khaki lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan lightgoldenrodyellow lightgray lightgreen lightgrey lightpink lightsalmon lightseagreen lightskyblue lightslategray lightslategrey lightsteelblue lightyellow lime limegreen linen magenta maroon mediumaquamarine mediumblue mediumorchid mediumpurple mediumseagreen mediumslateblue mediumspringgreen mediumturquoise mediumvioletred midnightblue mintcream mistyrose moccasin navajowhite navy oldlace olive olivedrab orange orangered orchid palegoldenrod palegreen paleturquoise palevioletred papayawhip peachpuff peru pink plum powderblue purple red rosybrown royalblue saddlebrown salmon sandybrown seagreen seashell sienna silver skyblue slateblue slategray slategrey snow springgreen steelblue tan teal thistle tomato transparent turquoise violet wheat white whitesmoke yellow yellowgreen""".split())


def faults(src):
    out = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(".qml"):
                continue
            full = os.path.join(root, name)
            rel = os.path.relpath(full, src).replace(os.sep, "/")
            if rel.startswith(ALLOWED):
                continue
            with open(full, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    code = line.split("//", 1)[0]
                    for m in list(HEX.finditer(code)) + list(MADE.finditer(code)):
                        out.append(f"{rel}:{number}: colour literal {m.group(0)}")
                    for m in NAMED.finditer(code):
                        for word in WORD.finditer(code, m.end()):
                            if word.group(1).lower() in COLOUR_NAMES:
                                out.append(f"{rel}:{number}: colour name \"{word.group(1)}\" for {m.group(1)}")
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", default=os.path.join(os.path.dirname(__file__), "..", "src"))
    args = parser.parse_args()
    found = faults(os.path.normpath(args.src))
    for f in found:
        print(f)
    if found:
        print(f"colour check: {len(found)} literal(s) outside the theme and the kit", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
