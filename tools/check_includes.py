#!/usr/bin/env python3
"""Checks the include graph of src/: no include from a lower layer into a higher one, no cycle
between components (see folder_of), and no two features that include each other, whatever their
layers. All QML files are one module, so a QML file names another folder's type without an import:
each such use counts as an include of that type's file, under the same rules. No feature includes
another feature's view-model header: a feature reaches another through its module's published ports.
The composition root includes no feature's data header: it lists modules, which publish what it reads.
It reads #include lines and QML type names only and builds nothing, so it runs in about a second.

Usage: check_includes.py [--src DIR] [--graph]
Exit status 1 and one line per fault when the graph breaks a rule."""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include\s+"([^"]+)"', re.M)

# A file in a folder whose path starts with the key may not include from a folder that starts with any
# of the listed prefixes. Longer keys are checked as well as shorter ones.
FORBIDDEN = {
    "core/": ["shared/ui/", "shared/l10n/", "shared/platform/", "app/", "features/", "host/"],
    # The container and the shell's interfaces sit below the features: a feature's module stands on them.
    "shared/boot/": ["features/", "app/", "host/"],
    # The kit holds generic parts only: a part of one feature lives in that feature.
    "shared/ui/": ["features/", "app/", "host/"],
    "shared/l10n/": ["shared/ui/", "app/", "host/"],
    "shared/platform/": ["shared/ui/", "app/", "host/"],
    "app/": ["host/"],
}
# The server areas of the primary: one folder each under core/, with its rules, store operations and
# routes. An area stands on the transport (core/network/http, core/network/server) and on the lower
# modules of core, never on the device side, and the transport reaches an area only through the one
# handler registry. Lower modules (pricing, utils, cloud, database, ...) include no area.
AREAS = ["admin", "appointments", "bells", "catalogue", "checkout", "cloud_bridges", "cloud_link", "customers", "deposits", "egift", "online_booking", "packages",
         "reports", "reversals", "sales", "settings", "staff", "stored_value", "tickets", "till"]
AREA_PREFIXES = [f"core/{a}/" for a in AREAS]
# The lower area: ticket rows, totals, the ticket JSON, the open session... that every other area stands
# on. It includes no other area, so any area may include it without a cycle.
LOWER_AREA = "core/sales/"
AREA_FORBIDDEN = ["core/network/client/", "core/network/lan/", "core/network/providers/", "shared/ui/",
                  "shared/l10n/", "shared/platform/", "features/", "app/", "host/"]
# The registry is the one transport file that includes areas. It is a component of its own: it
# builds every area's routes, and nothing includes it (its header declares the one function).
REGISTRY = "core/network/server/handler_registry.cpp"
TRANSPORT = ["core/network/http/", "core/network/server/"]

# Repository and data objects of a feature belong to the engine library: no UI types.
FEATURE_DATA = re.compile(r"^features/[^/]+/data/")
FEATURE_DATA_FORBIDDEN = ["shared/ui/", "shared/l10n/", "shared/platform/", "app/", "host/"]
# A screen's data reaches the store only through the primary's API: no layer of a feature includes
# the store database (a pure decoder both sides need lives in core/models).
FEATURES = re.compile(r"^features/")
FEATURES_FORBIDDEN = ["core/database/"]
# The application holds the shell, the router, the scaffold, the theme and the composition root: a
# feature's screens are made by that feature's module, so no file of app/ names a feature's view-model.
APP = "app/"
# The stand-in cloud is a program of its own beside the store's: it stands on the request types and the
# router and on the small helpers only, and nothing of the program includes it.
STANDIN = "standin_cloud/"
STANDIN_ALLOWED = ["core/network/http/", "core/utils/", STANDIN,
                   # the report dashboard's own TLS listener and its certificate
                   "core/network/server/https_listener.h", "core/network/crypto/crypto.h"]
# The composition root holds the module list and the start order: what it reads of a feature, that
# feature's module publishes.
ROOT = "app/boot/composition_root.cpp"
FEATURE_VIEW_MODEL = re.compile(r"^features/[^/]+/presentation/(?:.*/)?[^/]*_view_model\.h$")

# A QML file's text without its comments and string literals, so that a name in a text or a note is no use.
QML_NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|`(?:\\.|[^`\\])*`', re.S)
QML_NAME = re.compile(r"\b[A-Z][A-Za-z0-9_]*\b")
# A C++ class a header registers as a QML type, under its own name or the one it is given.
CPP_CLASS = re.compile(r"^\s*class\s+(?:[A-Z_]+_EXPORT\s+)?([A-Za-z_]\w*)\b[^;]*?\{", re.M)
CPP_QML_NAME = re.compile(r"\bQML_(?:NAMED_ELEMENT\s*\(\s*(\w+)\s*\)|ELEMENT\b)")


def component_of(path):
    """The component of one file: its folder's (folder_of), except the registry's source file."""
    if path == REGISTRY:
        return "core/network/server/registry/"
    return folder_of(path)


def folder_of(path):
    """The component a file belongs to: core/<area>, core/network/<role>, features/<feature>/<layer>,
    shared/<area>, app or host. Deeper folders belong to their component: a cycle inside one (the
    database and its upgrade steps, a server and its handlers) is that component's own business."""
    parts = os.path.dirname(path).split("/")
    if parts[:2] == ["core", "network"] or parts[0] == "features":
        depth = 3
    elif parts[0] in ("core", "shared"):
        depth = 2
    else:
        depth = 1
    return "/".join(parts[:depth]) + "/"


def blank_noise(text):
    """The text with comments and string literals blanked out, line breaks kept so lines still count."""
    return QML_NOISE.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def scan_qml(src, edges):
    """Adds to edges one edge per QML type (a QML file, or a C++ class a header registers) named in a
    QML file of another folder: the use of the type is an include of its file."""
    types = {}   # type name -> its file
    texts = {}
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if name.endswith(".h"):
                rel = os.path.relpath(os.path.join(root, name), src).replace(os.sep, "/")
                with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                    header = f.read()
                classes = list(CPP_CLASS.finditer(header))
                for i, c in enumerate(classes):
                    body = header[c.end():classes[i + 1].start() if i + 1 < len(classes) else len(header)]
                    m = CPP_QML_NAME.search(body)
                    if m:
                        types.setdefault(m.group(1) or c.group(1), rel)
            elif name.endswith(".qml"):
                rel = os.path.relpath(os.path.join(root, name), src).replace(os.sep, "/")
                types.setdefault(name[:-4], rel)
                with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                    texts[rel] = f.read()
    for rel in sorted(texts):
        text = blank_noise(texts[rel])
        here = folder_of(rel)
        for m in QML_NAME.finditer(text):
            defined = types.get(m.group(0))
            if defined is None or folder_of(defined) == here or not defined.startswith("features/"):
                continue   # the types of app/ and shared/ are everyone's: only a feature's own are checked
            line = text.count("\n", 0, m.start()) + 1
            edges.setdefault((component_of(rel), folder_of(defined)), (rel, line, f"{defined} (QML type {m.group(0)})"))


def scan(src):
    """The folder graph, the files that include another feature's view-model, those of app/ that
    include any feature's view-model (the root's feature data includes among them)."""
    edges = {}   # (from_folder, to_folder) -> first (file, line, include)
    app_view_models = []   # (file, line, include)
    foreign_view_models = []   # (file, line, include)
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".hpp")):
                continue
            full = os.path.join(root, name)
            rel = os.path.relpath(full, src).replace(os.sep, "/")
            with open(full, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for m in INCLUDE.finditer(text):
                target = m.group(1)
                if not os.path.exists(os.path.join(src, target)):
                    continue   # generated headers and includes relative to the file
                line = text.count("\n", 0, m.start()) + 1
                key = (component_of(rel), folder_of(target))
                edges.setdefault(key, (rel, line, target))
                if rel.startswith(APP) and (FEATURE_VIEW_MODEL.match(target)
                                            or (rel == ROOT and FEATURE_DATA.match(target))):
                    app_view_models.append((rel, line, target))
                elif (FEATURE_VIEW_MODEL.match(target) and rel.startswith("features/")
                      and feature_of(folder_of(rel)) != feature_of(folder_of(target))):
                    foreign_view_models.append((rel, line, target))
    scan_qml(src, edges)
    return edges, app_view_models, foreign_view_models


def app_view_model_faults(includes):
    return [f"{file}:{line}: layer: the composition root lists modules and may not include the feature's data "
            f"header {target} (the feature's module publishes what the root reads)"
            if FEATURE_DATA.match(target) else
            f"{file}:{line}: layer: app/ may not name the feature's view-model {target} "
            "(the feature's module makes its screens)" for file, line, target in includes]


def foreign_view_model_faults(includes):
    return [f"{file}:{line}: layer: a feature may not include another feature's view-model {target} "
            "(read a port that feature's module publishes)" for file, line, target in includes]


def layer_faults(edges):
    faults = []
    for (src_dir, dst_dir), (file, line, target) in sorted(edges.items()):
        rules = [bad for key, bad in FORBIDDEN.items() if src_dir.startswith(key)]
        if FEATURE_DATA.match(src_dir):
            rules.append(FEATURE_DATA_FORBIDDEN)
        if FEATURES.match(src_dir):
            rules.append(FEATURES_FORBIDDEN)
        if src_dir in AREA_PREFIXES:
            rules.append(AREA_FORBIDDEN)
            if src_dir == LOWER_AREA and dst_dir in AREA_PREFIXES and dst_dir != LOWER_AREA:
                faults.append(f"{file}:{line}: layer: {LOWER_AREA} is the lower area and may not include the area "
                              f"file {target}")
        elif dst_dir in AREA_PREFIXES and src_dir.startswith("core/") and src_dir != "core/network/server/registry/":
            # Only areas include areas (without cycles), and the transport only through the registry.
            faults.append(f"{file}:{line}: layer: {src_dir} may not include the area file {target}"
                          + (" (the transport reaches areas only through the handler registry)"
                             if any(src_dir.startswith(t) for t in TRANSPORT) else ""))
        if src_dir.startswith(STANDIN) and not any(dst_dir.startswith(p) or target == p for p in STANDIN_ALLOWED):
            faults.append(f"{file}:{line}: layer: the stand-in cloud may include only core/network/http, "
                          f"core/utils and the TLS listener with its certificate, not {target}")
        if dst_dir.startswith(STANDIN) and not src_dir.startswith(STANDIN):
            faults.append(f"{file}:{line}: layer: {src_dir} may not include the stand-in cloud's {target}")
        for bad in rules:
            for prefix in bad:
                if dst_dir.startswith(prefix):
                    faults.append(f"{file}:{line}: layer: {src_dir} may not include {target}")
                    break
    return faults


def shortest_cycle(graph, members, start):
    """The shortest path from start back to itself inside one strongly connected component."""
    prev, queue = {start: None}, [start]
    for node in queue:
        for nxt in sorted(graph[node]):
            if nxt not in members:
                continue
            if nxt == start:
                path = [node]
                while prev[path[-1]] is not None:
                    path.append(prev[path[-1]])
                return list(reversed(path)) + [start]   # path runs from node back to start
            if nxt not in prev:
                prev[nxt] = node
                queue.append(nxt)
    return [start, start]


def feature_of(folder):
    """features/<feature>/ of a folder of a feature, else None."""
    parts = folder.split("/")
    return "/".join(parts[:2]) + "/" if parts[0] == "features" and len(parts) > 2 else None


def feature_edges(edges):
    """The edges between features, each with the first include that makes it."""
    out = {}
    for (a, b), where in sorted(edges.items()):
        fa, fb = feature_of(a), feature_of(b)
        if fa and fb and fa != fb:
            out.setdefault((fa, fb), where)
    return out


def cycle_faults(edges, what="components"):
    graph = {}
    for (a, b) in edges:
        if a != b:
            graph.setdefault(a, set()).add(b)
            graph.setdefault(b, set())
    # Tarjan's strongly connected components, iteratively.
    index, low, on_stack, stack, comps = {}, {}, set(), [], []
    counter = [0]
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter[0]; counter[0] += 1
        stack.append(start); on_stack.add(start)
        while work:
            node, it = work[-1]
            nxt = next(it, None)
            if nxt is None:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    comp = []
                    while True:
                        w = stack.pop(); on_stack.discard(w); comp.append(w)
                        if w == node:
                            break
                    if len(comp) > 1:
                        comps.append(sorted(comp))
            elif nxt not in index:
                index[nxt] = low[nxt] = counter[0]; counter[0] += 1
                stack.append(nxt); on_stack.add(nxt)
                work.append((nxt, iter(sorted(graph[nxt]))))
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
    faults = []
    for comp in comps:
        members = set(comp)
        cycle = shortest_cycle(graph, members, comp[0])
        detail = [f"    {a} -> {b} ({edges[(a, b)][0]}:{edges[(a, b)][1]})" for a, b in zip(cycle, cycle[1:])]
        faults.append(f"cycle between {what}: " + " -> ".join(cycle) + "\n" + "\n".join(detail))
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", default=os.path.join(os.path.dirname(__file__), "..", "src"))
    parser.add_argument("--graph", action="store_true", help="print the folder graph")
    args = parser.parse_args()
    edges, app_view_models, foreign_view_models = scan(os.path.normpath(args.src))
    if args.graph:
        for (a, b) in sorted(edges):
            if a != b:
                print(f"{a} -> {b}")
    # Two features may include each other through different layers (one's data, the other's
    # screens) without a cycle between components: only the graph of features shows that.
    faults = (layer_faults(edges) + app_view_model_faults(app_view_models)
              + foreign_view_model_faults(foreign_view_models) + cycle_faults(edges)
              + cycle_faults(feature_edges(edges), "features"))
    for f in faults:
        print(f)
    if faults:
        print(f"include check: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
