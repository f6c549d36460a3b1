#!/usr/bin/env python3
"""Plants each coroutine form check_coroutines.py refuses in a file of its own and checks that it is
refused on its line, and that the idioms the tree uses instead (a lambda that only forwards to a
coroutine, a capture-less coroutine lambda given `this` and a liveness token, a co_await as a
statement or an initialiser) pass."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_coroutines.py")

HEAD = "QCoro::Task<int> f() {\n"
TAIL = "    co_return 0;\n}\n"

# (what is planted, the body line, the refusal it must draw)
REFUSED = [
    ("a lambda inside a co_await", "    co_await run([] { return 1; });",
     "a lambda inside a co_await expression"),
    ("a conditional inside a co_await", "    co_await send(full ? Body(a) : Body());",
     "a conditional inside a co_await expression"),
    ("a braced list inside a co_await", "    co_await send(Request{1, path});",
     "a braced list inside a co_await expression"),
    ("a bare braced list inside a co_await", "    const auto r = co_await client->post(\"/x\", {{\"id\", id}});",
     "a braced list inside a co_await expression"),
    ("a braced list of literals in a coroutine", "    const QStringList keys{\"a\", \"b\"};",
     "a braced list of literals in a coroutine"),
    ("a braced list of literals given to a call", "    log(\"obs\", ordered_json{{\"note\", \"dropped\"}});",
     "a braced list of literals in a coroutine"),
    ("a co_await inside ?:", "    const int v = ready ? co_await a() : 0;",
     "a co_await inside a longer expression"),
    ("a co_await as the condition of ?:", "    const int v = co_await a() ? 1 : 2;",
     "a co_await inside a longer expression"),
    ("a co_await in a comparison", "    if (co_await a() == 2) {}",
     "a co_await inside a longer expression"),
    ("a co_await negated", "    if (!co_await ok()) {}",
     "a co_await inside a longer expression"),
    ("a co_await as a call's argument", "    use(co_await a());",
     "a co_await inside a longer expression"),
    ("a co_await in parentheses read further", "    const bool on = (co_await settings()).enabled;",
     "a co_await inside a longer expression"),
    ("a co_await inside co_return's expression", "    co_return 1 + co_await a();",
     "a co_await inside a longer expression"),
]

# A lambda whose own body is a coroutine and captures.
CAPTURING = [
    ("a coroutine lambda capturing by value",
     "auto l = [session](int id) -> QCoro::Task<> { co_await session->read(id); };\n"),
    ("a coroutine lambda capturing this",
     "auto l = [this]() -> QCoro::Task<> { co_await reload(); };\n"),
    ("a coroutine lambda capturing everything",
     "auto l = [=]() -> QCoro::Task<int> { co_return id; };\n"),
    ("a capturing lambda holding a co_await beside a nested lambda",
     "auto l = [&a]() -> QCoro::Task<> { auto g = [] { return 1; }; co_await a.run(g); };\n"),
]

ALLOWED = """\
QCoro::Task<bool> open(Deps deps, std::int64_t id);
QCoro::Task<> later(Self* self, QPointer<Self> alive);

void wire(Deps deps, Ports& ports) {
    // A lambda that only forwards to a coroutine holds no co_await, whatever it returns.
    ports.open = [deps](std::int64_t id) { return open(deps, id); };
    ports.openTyped = [deps](std::int64_t id) -> QCoro::Task<bool> { return open(deps, id); };
    // A lambda that captures and holds a capture-less coroutine lambda in its body.
    ports.reload = [deps]() {
        return [](Deps d) -> QCoro::Task<> { co_await d.read(); }(deps);
    };
    const QStringList keys{"a", "b"};
}

QCoro::Task<> Self::run() {
    // `this` and a liveness token passed as arguments.
    [](Self* self, QPointer<Self> alive) -> QCoro::Task<> {
        co_await self->read();
        if (!alive)
            co_return;
    }(this, this);
    co_await read();
    // A conditional built in a statement of its own.
    const Body body = full ? Body(a) : Body();
    co_await send(body);
    auto reading = repository->fetch(id, Filter::all());
    const Reply reply = co_await std::move(reading);
    value = co_await read();
    if (const auto found = co_await locate(id))
        use(*found);
    switch (co_await pick()) {
    default:
        break;
    }
    for (const auto& p : co_await std::move(reading))
        use(p);
    while (co_await more())
        step();
    co_await templ<int>(id).get();
    // co_await inside a comment: "co_await a() ? 1 : 2" and a string "[x]() { co_await y; }".
    const QString text = QStringLiteral("co_await ? : {1, 2}");
    static_cast<void>(text);
    co_return;
}
"""


def run(tree):
    return subprocess.run([sys.executable, CHECK, "--src", tree], capture_output=True, text=True)


def plant(tree, name, text):
    path = os.path.join(tree, "features", "planted", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        tree = os.path.join(tmp, "src")
        plant(tree, "allowed.cpp", ALLOWED)
        result = run(tree)
        if result.returncode != 0 or result.stdout:
            failures.append("the allowed forms were refused:\n" + result.stdout + result.stderr)
        for i, (what, line, refusal) in enumerate(REFUSED):
            name = f"refused_{i}.cpp"
            path = plant(tree, name, HEAD + line + "\n" + TAIL)
            result = run(tree)
            expected = f"src/features/planted/{name}:2: {refusal}"
            if result.returncode != 1 or expected not in result.stdout.splitlines():
                failures.append(f"{what}: expected \"{expected}\", got:\n{result.stdout}{result.stderr}")
            os.remove(path)
        for i, (what, text) in enumerate(CAPTURING):
            name = f"capturing_{i}.cpp"
            path = plant(tree, name, "void g() {\n" + text + "}\n")
            result = run(tree)
            prefix = f"src/features/planted/{name}:2: a coroutine lambda that captures ["
            if result.returncode != 1 or not any(l.startswith(prefix) for l in result.stdout.splitlines()):
                failures.append(f"{what}: expected \"{prefix}...\", got:\n{result.stdout}{result.stderr}")
            os.remove(path)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
