#!/usr/bin/env python3
"""Checks that the Simplified Chinese texts use mainland words: the last text of every `tr3(`
and `Loc.tr3(` call (the Simplified one) may not hold a word of the Taiwan region where the
mainland says it otherwise (设定 for 设置, 资讯 for 信息, 装置 for 设备 …; the list is WORDS below).
The Traditional texts are left alone: there those words are the right ones.

It reads the files only. Usage: check_simplified_words.py [--src DIR] [--fix]
--fix writes the mainland word in place of each one found (review the change before committing).
Exit status 1, one line per fault, when there is one."""
import argparse
import os
import re
import sys

# Taiwan-region word (in simplified characters) -> the mainland word.
WORDS = {
    "设定": "设置", "资讯": "信息", "印表机": "打印机", "汇出": "导出", "汇入": "导入",
    "伺服器": "服务器", "网路": "网络", "连线": "连接", "预设": "默认", "讯息": "消息",
    "选单": "菜单", "档案": "文件", "软体": "软件", "硬体": "硬件", "登出": "退出登录",
    "登入": "登录", "列印": "打印", "萤幕": "屏幕", "帐号": "账号", "支援": "支持",
    "应用程式": "应用程序", "介面": "界面", "装置": "设备", "透过": "通过", "联络": "联系",
    "回馈": "反馈", "变数": "变量", "连结": "链接", "自订": "自定义", "行事历": "日历",
    "储存": "保存",
}
EXTENSIONS = (".qml", ".js", ".cpp", ".h")
LITERAL = re.compile(r'"(?:[^"\\\n]|\\.)*"')
CALL = re.compile(r"\btr3\s*\(")


def arguments(text, open_paren):
    """The top-level arguments of the call whose '(' is at open_paren, as (start, end) spans."""
    depth, i, start, spans, quoted = 0, open_paren, open_paren + 1, [], False
    while i < len(text):
        c = text[i]
        if quoted:
            if c == "\\":
                i += 2
                continue
            if c == '"':
                quoted = False
        elif c == '"':
            quoted = True
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                spans.append((start, i))
                return spans
        elif c == "," and depth == 1:
            spans.append((start, i))
            start = i + 1
        i += 1
    return []


def simplified_spans(text):
    """Spans of the Simplified (last) argument of every tr3 call with at least three."""
    for m in CALL.finditer(text):
        spans = arguments(text, m.end() - 1)
        if len(spans) >= 3:
            yield spans[-1]


def check_file(path, fix):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    faults, edits = [], []
    for start, end in simplified_spans(text):
        arg = text[start:end]
        for lit in LITERAL.finditer(arg):
            words = [w for w in WORDS if w in lit.group(0)]
            if not words:
                continue
            line = text.count("\n", 0, start + lit.start()) + 1
            for w in words:
                faults.append(f"{path}:{line}: Simplified text uses the Taiwan word {w}; the mainland word is {WORDS[w]}")
            fixed = lit.group(0)
            for w in sorted(WORDS, key=len, reverse=True):
                fixed = fixed.replace(w, WORDS[w])
            edits.append((start + lit.start(), start + lit.end(), fixed))
    if fix and edits:
        for s, e, new in sorted(edits, reverse=True):
            text = text[:s] + new + text[e:]
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    return faults


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", default=os.path.join(here, "..", "src"))
    parser.add_argument("--fix", action="store_true")
    args = parser.parse_args()
    faults = []
    for root, _, files in os.walk(args.src):
        for name in sorted(files):
            if name.endswith(EXTENSIONS):
                faults += check_file(os.path.join(root, name), args.fix)
    for fault in faults:
        print(fault)
    return 1 if faults and not args.fix else 0


if __name__ == "__main__":
    sys.exit(main())
