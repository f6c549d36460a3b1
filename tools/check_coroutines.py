#!/usr/bin/env python3
"""Checks the coroutine rules of the C++ sources (GCC 12 and QCoro 0.8 get these wrong, and clang
cannot parse all of the tree, so this is a small scanner: it strips comments, strings and
preprocessor lines, matches brackets and reads what is left as tokens).

Refused:
- a lambda or a braced list ({...}, T{...}) inside a co_await expression;
- a conditional (?:) inside a co_await expression: GCC 12 destroys a class temporary that one of its
  branches makes twice there (`co_await send(full ? Body(a) : Body())`); build the value first;
- a braced list of literals ({"a", "b"}, QStringList{"a"}, {1, 2}) anywhere in a coroutine's own body;
- a co_await that is not a whole statement, a named variable's initialiser (`auto x = co_await f();`,
  `x = co_await f();`), a co_return operand or the whole condition of an if, a switch, a while or a
  range-for: never inside ?: or a longer expression (`!co_await f()`, `co_await f() || g`, `h(co_await f())`);
- a lambda whose own body (not a nested lambda's) holds co_await, co_return or co_yield and captures
  anything: a capture read after the first suspension is gone once the lambda object is. Forward to a
  free coroutine that takes its inputs by value, or pass `this` and a liveness token as arguments
  (`[](Self* self, QPointer<Self> alive) -> Task<> {...}(this, this)`).
A lambda that only forwards to a coroutine and holds no co_await is not refused, whatever it returns.

The sites written before these rules that are still to be converted are listed in
tools/coroutine_rules_pending.txt, one line per fault ("path: what"): a fault beyond that list is
refused, and so is a listed one that is gone (take its line out, so the list only shrinks).

Usage: check_coroutines.py --src DIR [--src DIR]... [--pending FILE]
Exit status 1 and one line per fault when there is one."""
import argparse
import collections
import os
import re
import sys

CO_WORDS = {"co_await", "co_return", "co_yield"}
# Words after which a `[` opens a lambda rather than a subscript.
EXPR_WORDS = {"return", "co_return", "co_yield", "co_await", "throw", "else", "do", "case"}
BLOCK_WORDS = {"else", "do", "try"}
LITERAL_WORDS = {"true", "false", "nullptr"}
HEADER_WORDS = {"if", "switch", "while", "for"}
SPECIFIERS = {"mutable", "constexpr", "consteval", "static", "noexcept"}

TOKEN = re.compile(
    r"""(?P<ws>\s+)
      | (?P<num>\.?\d(?:[\w.']|[eEpP][+-])*)
      | (?P<id>[A-Za-z_]\w*)
      | (?P<op>::|->\*?|\.\.\.|&&|\|\||==|!=|<=|>=|\+\+|--|[-+*/%&|^!=]=|<<=|>>=|[][(){}<>;,?:.~!+\-*/%&|^=#])
    """, re.VERBOSE)


class Tok:
    __slots__ = ("kind", "text", "line", "pos", "end")

    def __init__(self, kind, text, line, pos=0, end=0):
        self.kind, self.text, self.line, self.pos, self.end = kind, text, line, pos, end


def tokens(text):
    """The tokens of C++ text: comments and preprocessor lines dropped, each string or character
    literal one token of its kind."""
    out = []
    i, n, line = 0, len(text), 1
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            at_line_start = True
            i += 1
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if at_line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    line += 1
                    i += 1
                i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
            continue
        m = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 40])
        if m:
            close = ")" + m.group(1) + '"'
            end = text.find(close, i + m.end())
            end = n if end < 0 else end + len(close)
            out.append(Tok("str", '""', line, i, end))
            line += text.count("\n", i, end)
            i = end
            continue
        m = re.match(r"(?:u8|u|U|L)?(['\"])", text[i:i + 3])
        if m and (c in "'\"" or not (i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_"))):
            quote = m.group(1)
            j = i + m.end()
            while j < n and text[j] != quote:
                if text[j] == "\\":
                    j += 1
                elif text[j] == "\n":
                    break
                j += 1
            start = i
            i = j + 1
            # A user-defined literal suffix (u"x"_s) belongs to the literal.
            while i < n and (text[i].isalnum() or text[i] == "_"):
                i += 1
            out.append(Tok("str" if quote == '"' else "chr", quote * 2, line, start, i))
            continue
        m = TOKEN.match(text, i)
        if not m:
            out.append(Tok("op", c, line, i, i + 1))
            i += 1
            continue
        kind = m.lastgroup
        out.append(Tok(kind, m.group(kind), line, i, m.end()))
        i = m.end()
    return out


def matches(toks):
    """For each opening bracket its closing one (and back); angle brackets are not matched here."""
    match = {}
    stack = []
    pairs = {")": "(", "]": "[", "}": "{"}
    for i, t in enumerate(toks):
        if t.kind != "op":
            continue
        if t.text in "([{":
            stack.append(i)
        elif t.text in pairs:
            while stack and toks[stack[-1]].text != pairs[t.text]:
                stack.pop()
            if stack:
                j = stack.pop()
                match[j] = i
                match[i] = j
    return match


def skip_angles(toks, i):
    """From a `<`, the index after its `>` when what lies between reads as template arguments, else None."""
    depth = 0
    j = i
    while j < len(toks):
        t = toks[j]
        if t.kind == "op":
            if t.text == "<":
                depth += 1
            elif t.text == ">":
                depth -= 1
                if depth == 0:
                    return j + 1
            elif t.text in (";", "{", "}", "&&", "||", "?", "="):
                return None
            elif t.text in "([":
                return None
        j += 1
    return None


class Source:
    def __init__(self, path, text):
        self.path = path
        self.toks = tokens(text)
        self.match = matches(self.toks)
        self.lambdas = self._lambdas()
        # Index of each lambda's body opening brace -> the lambda.
        self.lambda_body = {lam["open"]: lam for lam in self.lambdas}

    def op(self, i, text):
        return 0 <= i < len(self.toks) and self.toks[i].kind == "op" and self.toks[i].text == text

    def _lambdas(self):
        toks, found = self.toks, []
        for i, t in enumerate(toks):
            if t.kind != "op" or t.text != "[" or i not in self.match:
                continue
            if self.op(i + 1, "[") or self.op(i - 1, "["):
                continue  # an attribute
            if i > 0:
                p = toks[i - 1]
                if p.kind in ("num", "str", "chr") or (p.kind == "id" and p.text not in EXPR_WORDS):
                    continue
                if p.kind == "op" and p.text in (")", "]"):
                    continue
            close = self.match[i]
            j = close + 1
            if self.op(j, "<"):
                j = skip_angles(toks, j)
                if j is None:
                    continue
            if self.op(j, "("):
                j = self.match.get(j, j) + 1
            elif not self.op(j, "{"):
                continue
            # Specifiers, attributes and a trailing return type up to the body.
            while j < len(toks) and not self.op(j, "{"):
                tj = toks[j]
                if tj.kind == "op" and tj.text in (";", "}", ")", "]", ",", "="):
                    break
                if tj.kind == "op" and tj.text in "([" and j in self.match:
                    j = self.match[j]
                j += 1
            if not self.op(j, "{") or j not in self.match:
                continue
            found.append({"start": i, "captures": toks[i + 1:close], "open": j, "close": self.match[j],
                          "line": t.line})
        return found

    def own_ranges(self, open_i, close_i):
        """The token indexes of a body without the lambdas nested in it."""
        i = open_i + 1
        while i < close_i:
            lam = self._lambda_starting(i)
            if lam is not None:
                i = lam["close"] + 1
                continue
            yield i
            i += 1

    def _lambda_starting(self, i):
        if not hasattr(self, "_starts"):
            self._starts = {lam["start"]: lam for lam in self.lambdas}
        return self._starts.get(i)

    def function_body_of(self, i):
        """The opening brace of the innermost function or lambda body holding token i, or None."""
        stack = []
        for j in range(i - 1, -1, -1):
            t = self.toks[j]
            if t.kind == "op" and t.text == "{" and self.match.get(j, len(self.toks)) > i:
                if j in self.lambda_body or self._is_function_body(j):
                    return j
        return None

    def _is_function_body(self, j):
        toks = self.toks
        k = j - 1
        while k >= 0 and toks[k].kind == "id" and toks[k].text in ("const", "noexcept", "override", "final"):
            k -= 1
        if self.op(k, ")") and k in self.match:
            before = self.match[k] - 1
            return not (before >= 0 and toks[before].kind == "id" and toks[before].text in HEADER_WORDS | {"catch"})
        # A trailing return type: `auto f(...) -> QCoro::Task<T> {`.
        while k >= 0 and (toks[k].kind == "id" or (toks[k].kind == "op" and toks[k].text in ("::", "<", ">", ",", "*", "&"))):
            k -= 1
        return self.op(k, "->")

    def is_braced_list(self, j):
        """Whether the brace at j opens a braced list rather than a block or a body."""
        if j in self.lambda_body:
            return False
        p = self.toks[j - 1] if j > 0 else None
        if p is None:
            return False
        if p.kind == "op":
            if p.text in ("=", "(", ",", "[", ">", "?", "return"):
                return True
            if p.text == "{":
                return self.is_braced_list(j - 1)
            if p.text == ":":
                return False
            return False
        if p.kind == "id":
            if p.text in BLOCK_WORDS or p.text in ("namespace", "struct", "class", "union", "enum"):
                return False
            if p.text in ("return", "co_return", "co_yield", "co_await"):
                return True
            # `struct X {`, `class X : public Y {`, `enum class E {` are no lists.
            k = j - 1
            while k >= 0 and (self.toks[k].kind == "id" or self.op(k, "::") or self.op(k, ",") or self.op(k, ":")):
                if self.toks[k].kind == "id" and self.toks[k].text in ("struct", "class", "union", "enum", "namespace"):
                    return False
                k -= 1
            return True
        return False

    def literal_list(self, j):
        """Whether the braced list at j holds literals only (and at least one)."""
        close = self.match.get(j)
        if close is None:
            return False
        seen = False
        k = j + 1
        while k < close:
            t = self.toks[k]
            if t.kind in ("num", "str", "chr") or (t.kind == "id" and t.text in LITERAL_WORDS):
                seen = True
            elif t.kind == "op" and t.text in (",", "-", "+"):
                pass
            elif t.kind == "op" and t.text == "{":
                if not self.literal_list(k):
                    return False
                seen = True
                k = self.match[k]
            else:
                return False
            k += 1
        return seen

    def operand_end(self, i):
        """The index after the operand of the co_await at i (a unary, then a postfix expression)."""
        toks, j = self.toks, i + 1
        while j < len(toks) and toks[j].kind == "op" and toks[j].text in ("*", "&", "!", "-", "~", "+"):
            j += 1
        if j >= len(toks):
            return j
        if self.op(j, "::"):
            j += 1
        if self.op(j, "(") or self.op(j, "{"):
            j = self.match.get(j, j) + 1
        elif self.op(j, "["):  # a lambda called in place
            lam = self._lambda_starting(j)
            j = (lam["close"] if lam else self.match.get(j, j)) + 1
        elif j < len(toks):
            j += 1
        while j < len(toks):
            t = toks[j]
            if t.kind != "op":
                break
            if t.text in ("::", ".", "->") and j + 1 < len(toks) and toks[j + 1].kind == "id":
                j += 2
                if self.op(j, "<"):
                    after = skip_angles(toks, j)
                    if after is not None and (self.op(after, "(") or self.op(after, "::") or self.op(after, "{")):
                        j = after
            elif t.text == "<":
                after = skip_angles(toks, j)
                if after is not None and (self.op(after, "(") or self.op(after, "::") or self.op(after, "{")):
                    j = after
                else:
                    break
            elif t.text in "([{" and j in self.match:
                j = self.match[j] + 1
            elif t.text in ("++", "--"):
                j += 1
            else:
                break
        return j

    def await_context_fault(self, i):
        toks = self.toks
        end = self.operand_end(i)
        after = toks[end] if end < len(toks) else None
        p = toks[i - 1] if i > 0 else None
        if p is None or after is None:
            return None
        ptext = p.text
        if after.kind == "op" and after.text == ";":
            if p.kind == "op" and ptext in (";", "{", "}", ")", "="):
                if ptext == ")" and i - 1 in self.match:
                    # `(void)co_await x;` is a whole statement too.
                    return None
                return None
            if p.kind == "id" and ptext in ("co_return", "else", "do"):
                return None
            if p.kind == "op" and ptext == ":" and not self._in_conditional(i):
                return None  # after a label
            return "a co_await inside a longer expression"
        if after.kind == "op" and after.text == ")" and end in self.match:
            opener = self.match[end]
            head = toks[opener - 1] if opener > 0 else None
            if head is not None and head.kind == "id" and head.text in HEADER_WORDS:
                if opener == i - 1:
                    return None  # the whole condition
                if p.kind == "op" and ptext == "=" and head.text in ("if", "switch", "while"):
                    return None  # `if (auto x = co_await f())`
                if p.kind == "op" and ptext == ":" and head.text == "for" and not self._in_conditional(i):
                    return None  # the range of a range-for
                if p.kind == "op" and ptext == ";" and head.text in ("if", "switch"):
                    return None  # `if (auto x = ...; co_await f())`
        return "a co_await inside a longer expression"

    def _in_conditional(self, i):
        """Whether a `?` at the same depth precedes token i in its statement."""
        depth = 0
        for k in range(i - 1, -1, -1):
            t = self.toks[k]
            if t.kind != "op":
                continue
            if t.text in ")]}":
                depth += 1
            elif t.text in "([{":
                if depth == 0:
                    return False
                depth -= 1
            elif depth == 0 and t.text == ";":
                return False
            elif depth == 0 and t.text == "?":
                return True
        return False

    def faults(self):
        out = []
        toks = self.toks
        for lam in self.lambdas:
            own = [toks[k].text for k in self.own_ranges(lam["open"], lam["close"]) if toks[k].kind == "id"]
            if CO_WORDS & set(own) and lam["captures"]:
                caps = " ".join(t.text for t in lam["captures"])
                out.append((lam["line"], f"a coroutine lambda that captures [{caps}]"))
        coroutine_bodies = set()
        for i, t in enumerate(toks):
            if t.kind != "id" or t.text not in CO_WORDS:
                continue
            body = self.function_body_of(i)
            if body is not None:
                coroutine_bodies.add(body)
            if t.text != "co_await" or (i > 0 and toks[i - 1].text == "operator"):
                continue
            end = self.operand_end(i)
            for k in range(i + 1, end):
                if self.op(k, "?"):
                    out.append((t.line, "a conditional inside a co_await expression"))
                    break
                if self.op(k, "{") or self._lambda_starting(k) is not None:
                    what = "a lambda" if self._lambda_starting(k) is not None or k in self.lambda_body else "a braced list"
                    out.append((t.line, f"{what} inside a co_await expression"))
                    break
            fault = self.await_context_fault(i)
            if fault:
                out.append((t.line, fault))
        for body in sorted(coroutine_bodies):
            for k in self.own_ranges(body, self.match[body]):
                if self.op(k, "{") and self.is_braced_list(k) and self.literal_list(k):
                    out.append((toks[k].line, "a braced list of literals in a coroutine"))
        return sorted(set(out))


def sources(roots):
    for src in roots:
        for root, dirs, files in os.walk(src):
            dirs.sort()
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(root, name), src


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", action="append", required=True)
    parser.add_argument("--pending")
    args = parser.parse_args(argv)
    pending = collections.Counter()
    if args.pending:
        with open(args.pending, encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if line and not line.startswith("#"):
                    pending[line] += 1
    found = []
    for path, root in sources(args.src):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if not any(w in text for w in CO_WORDS):
            continue
        rel = os.path.relpath(path, os.path.dirname(os.path.abspath(root)))
        for line, what in Source(path, text).faults():
            found.append((rel, line, re.sub(r" \[.*\]$", "", what), what))
    seen = collections.Counter(f"{rel}: {kind}" for rel, _, kind, _ in found)
    faults = 0
    for rel, line, kind, what in found:
        key = f"{rel}: {kind}"
        if seen[key] > pending[key]:
            print(f"{rel}:{line}: {what}")
            faults += 1
    for key, count in sorted(pending.items()):
        if seen[key] < count:
            print(f"{key}: listed as pending {count - seen[key]} more time(s) than found; take the line out")
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
