#!/usr/bin/env python3
"""Checks that no two .cpp files of one unity area define the same file-local name.

A unity build (the ci preset) joins the .cpp files of one area into sources of up to
GLIMMERPAD_UNITY_BATCH files (cmake/GlimmerpadHelpers.cmake): an area is the first two folder levels
below src/, tests/ or bench/. Which files share a source depends on the order of their names, so a
new file can put two files that define the same local name into one source and break the build in
code nobody touched. This check holds whatever the batches: within an area, a name defined in an
anonymous namespace, a `static` or `const` variable or a `static` function at namespace scope, a
type or an alias defined at namespace scope is defined by one file only (per enclosing namespace).
Overloads count as one name. It reads the files only (comments, strings and preprocessor lines are
stripped by the coroutine check's scanner).

Usage: check_unity_names.py [--root DIR]...   (default: src, tests and bench beside tools/)
Exit status 1 and one line per clash when there is one."""
import argparse
import collections
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_coroutines import tokens  # noqa: E402

TYPE_WORDS = {"struct", "class", "union", "enum"}
SKIP_STARTS = {"static_assert", "extern", "friend", "template", "namespace", "typedef", "export", "module", "import"}
MACRO = re.compile(r"^[A-Z][A-Z0-9_]+$")


def area_of(root_name, rel_dir):
    m = re.match(r"^[^/]+(/[^/]+)?", rel_dir)
    return f"{root_name}/{m.group(0) if m else ''}"


def local_names(text):
    """(namespace path, name, alias target) of each file-local name the text defines at namespace
    scope; the target is empty for anything but an alias."""
    toks = tokens(text)
    out = set()
    scopes = []  # ("ns", name) | ("anon", "") | ("other", "")
    stmt = []
    i = 0
    n = len(toks)

    def at_namespace_scope():
        return all(kind in ("ns", "anon") for kind, _ in scopes)

    def ns_path():
        return "::".join(name if kind == "ns" else "(anonymous)" for kind, name in scopes)

    def in_anonymous():
        return any(kind == "anon" for kind, _ in scopes)

    def skip_balanced(j, opener, closer):
        depth = 0
        while j < n:
            t = toks[j]
            if t.kind == "op" and t.text == opener:
                depth += 1
            elif t.kind == "op" and t.text == closer:
                depth -= 1
                if depth == 0:
                    return j + 1
            j += 1
        return j

    def skip_braces(j):
        return skip_balanced(j, "{", "}")

    while i < n:
        t = toks[i]
        if not at_namespace_scope():
            if t.kind == "op" and t.text == "{":
                scopes.append(("other", ""))
            elif t.kind == "op" and t.text == "}":
                scopes.pop()
            i += 1
            continue
        if t.kind == "op" and t.text == "}":
            if scopes:
                scopes.pop()
            stmt = []
            i += 1
            continue
        if not stmt and t.kind == "id" and t.text == "namespace":
            j = i + 1
            names = []
            while j < n and (toks[j].kind == "id" or (toks[j].kind == "op" and toks[j].text == "::")):
                if toks[j].kind == "id" and toks[j].text != "inline":
                    names.append(toks[j].text)
                j += 1
            if j < n and toks[j].kind == "op" and toks[j].text == "{":
                if names:
                    for name in names:
                        scopes.append(("ns", name))
                    # A nested `namespace a::b {` closes with one brace: keep one scope entry.
                    if len(names) > 1:
                        merged = "::".join(names)
                        del scopes[-len(names):]
                        scopes.append(("ns", merged))
                else:
                    scopes.append(("anon", ""))
                i = j + 1
                continue
            # `namespace x = y;`
            while j < n and not (toks[j].kind == "op" and toks[j].text == ";"):
                j += 1
            i = j + 1
            continue
        if not stmt and t.kind == "id" and MACRO.match(t.text) and i + 1 < n and toks[i + 1].text == "(":
            # A macro at file scope (Q_LOGGING_CATEGORY(...), Q_DECLARE_METATYPE(...)).
            i = skip_balanced(i + 1, "(", ")")
            if i < n and toks[i].text == ";":
                i += 1
            continue
        if not stmt and t.kind == "op" and t.text == ";":
            i += 1
            continue
        if t.kind == "op" and t.text == "<" and stmt and stmt[-1].text in ("template",):
            i = skip_balanced(i, "<", ">")
            continue
        if t.kind == "op" and t.text in ("(", "["):
            closer = ")" if t.text == "(" else "]"
            end = skip_balanced(i, t.text, closer)
            stmt.append(t)
            stmt.extend([Marker(closer)])
            i = end
            continue
        if t.kind == "op" and t.text in ("{", ";", "="):
            name, kind = declared(stmt, t.text)
            local = name is not None and is_local(stmt, kind, in_anonymous())
            if local:
                target = ""
                if kind == "alias":
                    j = i + 1
                    parts = []
                    while j < n and not (toks[j].kind == "op" and toks[j].text == ";"):
                        parts.append(toks[j].text)
                        j += 1
                    target = " ".join(parts)
                out.add((ns_path(), name, target))
            if t.text == "=":
                # Skip the initialiser to the end of the declaration.
                j = i + 1
                while j < n and not (toks[j].kind == "op" and toks[j].text == ";"):
                    if toks[j].kind == "op" and toks[j].text in "([{":
                        j = skip_balanced(j, toks[j].text, {"(": ")", "[": "]", "{": "}"}[toks[j].text])
                        continue
                    j += 1
                i = j + 1
                stmt = []
                continue
            if t.text == "{":
                if kind in ("type",) or kind == "function" or (kind == "variable" and name is not None):
                    # A body, a class body or a braced initialiser: skipped whole.
                    end = skip_braces(i)
                    i = end
                    if kind in ("type", "variable") and i < n:
                        # `struct X {...} x;` / `T x{...};` end at the semicolon.
                        while i < n and not (toks[i].kind == "op" and toks[i].text == ";"):
                            if toks[i].kind == "op" and toks[i].text == "{":
                                i = skip_braces(i)
                                continue
                            i += 1
                        i += 1
                    stmt = []
                    continue
                # `extern "C" {` and the like.
                scopes.append(("ns", "")) if stmt and stmt[0].text == "extern" else scopes.append(("other", ""))
                stmt = []
                i += 1
                continue
            stmt = []
            i += 1
            continue
        stmt.append(t)
        i += 1
    return out


class Marker:
    """Stands for a skipped bracketed part of a declaration."""
    kind = "op"

    def __init__(self, text):
        self.text = text


def declared(stmt, ender):
    """(name, kind) of what a namespace-scope declaration ending at ender defines, or (None, None)."""
    if not stmt:
        return None, None
    words = [t.text for t in stmt]
    first = words[0]
    if first in SKIP_STARTS and first != "template":
        return None, None
    body = list(stmt)
    if first == "template":
        body = body[1:]
        words = words[1:]
        if not body:
            return None, None
    if words and words[0] == "using":
        if ender == "=" and len(body) >= 2 and body[1].kind == "id":
            return body[1].text, "alias"
        return None, None
    for k, w in enumerate(words):
        if w in TYPE_WORDS:
            rest = [t for t in body[k + 1:] if t.kind == "id" and t.text not in ("class", "struct", "final")]
            if ender == "{" and rest and not any(isinstance(t, Marker) or t.text == "(" for t in body[k + 1:]):
                # `class X : public Y {`: the name is the first word after the keyword.
                after = body[k + 1:]
                if after and after[0].kind == "id" and after[0].text in ("class", "struct"):
                    after = after[1:]
                if after and after[0].kind == "id":
                    return after[0].text, "type"
            if ender == ";":
                return None, None  # a forward declaration
            break
    if "operator" in words:
        return None, None
    # A function: the word before the first parenthesis, unqualified.
    for k, t in enumerate(body):
        if t.kind == "op" and t.text == "(":
            if k == 0 or body[k - 1].kind != "id":
                return None, None
            if k >= 2 and body[k - 2].text in ("::", "~"):
                return None, None  # a member defined out of its class
            if ender == "{":
                return body[k - 1].text, "function"
            if ender == ";":
                return None, None  # a declaration only (or `T x(args);`, rare at file scope)
            if ender == "=":
                return None, None
    # A variable: the last word before the ender (or before a subscript).
    names = [t for t in body if t.kind == "id"]
    if not names:
        return None, None
    last = body[-1]
    if isinstance(last, Marker) and last.text == "]":
        idx = len(body) - 2
        while idx >= 0 and not (body[idx].kind == "id"):
            idx -= 1
        last = body[idx] if idx >= 0 else None
    if last is None or last.kind != "id":
        return None, None
    if len(names) < 2 and ender != "{":
        return None, None  # no type before the name
    return last.text, "variable"


def is_local(stmt, kind, anonymous):
    words = {t.text for t in stmt}
    if kind in ("type", "alias"):
        return True
    if anonymous:
        return True
    if "static" in words:
        return True
    if kind == "variable" and ("constexpr" in words or "const" in words) and not ({"extern", "inline"} & words):
        return True
    return False


def clashes(roots):
    by_area = collections.defaultdict(lambda: collections.defaultdict(set))
    for root in roots:
        root_name = os.path.basename(os.path.normpath(root))
        for dirpath, dirs, files in os.walk(root):
            dirs.sort()
            rel_dir = os.path.relpath(dirpath, root)
            rel_dir = "" if rel_dir == "." else rel_dir
            for name in sorted(files):
                if not name.endswith(".cpp"):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                rel = os.path.join(root_name, rel_dir, name)
                area = area_of(root_name, rel_dir)
                for ns, local, target in local_names(text):
                    by_area[area][(ns, local)].add((rel, target))
    out = []
    for area in sorted(by_area):
        for (ns, name), defs in sorted(by_area[area].items()):
            files = {rel for rel, _ in defs}
            # An alias may be declared again for the same type.
            if len(files) > 1 and len({target for _, target in defs}) > 1 or (
                    len(files) > 1 and all(target == "" for _, target in defs)):
                where = f"{ns}::{name}" if ns else name
                out.append(f"{area}: {where} is defined in " + ", ".join(sorted(files)))
    return out


def main(argv):
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", action="append")
    args = parser.parse_args(argv)
    roots = args.root or [os.path.join(here, d) for d in ("src", "tests", "bench") if os.path.isdir(os.path.join(here, d))]
    found = clashes(roots)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
