#!/usr/bin/env python3
"""Table generator: reads schema/*.tbl (format in schema/README.md) and writes, per table, the row
struct, the companion, the table description class and the column metadata, plus (with --database)
the registry class that the store database derives from.

Generated bodies are one-line calls into core/database/table_layer.h, which holds the rules.

Usage:
  gen_tables.py --out DIR --prefix core/database --namespace glimmerpad::db
                [--database] [--order FILE] [--sync-order FILE] [--list] FILE.tbl...
--list prints the files it would write (one per line) and writes nothing.
"""

import argparse
import os
import re
import sys

KINDS = {
    "integer": ("std::int64_t", "Integer", "0"),
    "text": ("std::string", "Text", None),
    "real": ("double", "Real", "0.0"),
    "boolean": ("bool", "Boolean", "false"),
    "datetime": ("DateTime", "DateTime", None),
    # An amount of money: stored as REAL dollars like `real`, read into whole cents (Money).
    "money": ("Money", "Money", None),
}

CPP_KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t
char16_t char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern false
float for friend goto if inline int long mutable namespace new noexcept not not_eq nullptr operator or
or_eq private protected public register reinterpret_cast requires return short signed sizeof static
static_assert static_cast struct switch template this thread_local throw true try typedef typeid typename
union unsigned using virtual void volatile wchar_t while xor xor_eq""".split())

# Members of the row, companion and table base classes that a field name must not hide.
ROW_RESERVED = {"tableInfo", "read", "toColumns", "toJson", "toString", "hashValue", "copyWith",
                "copyWithCompanion", "insert", "custom", "rowid", "Col"}
TABLE_RESERVED = {"tableInfo", "attachedDatabase", "actualTableName", "entityName", "aliasedName", "alias",
                  "columnList", "columnAt", "columnNamed", "primaryKey", "uniqueKeys", "createStatement",
                  "validateIntegrity", "hashValue", "deleteWhere", "countWhere", "map", "validate", "insert",
                  "insertOrIgnore", "insertOrReplace", "insertReturning", "update", "selectAll", "select",
                  "selectOne", "createAlias"}


class SchemaError(Exception):
    pass


class Column:
    def __init__(self, sql, field, kind, nullable, default, constraint, checks, where):
        if kind not in KINDS:
            raise SchemaError(f"{where}: unknown kind '{kind}'")
        self.sql, self.field, self.kind = sql, field, kind
        self.nullable, self.default, self.constraint = nullable, default, constraint
        self.min_len = self.max_len = 0
        if checks:
            m = re.fullmatch(r"length\s+(\d+)\s*-\s*(\d+)", checks)
            if not m:
                raise SchemaError(f"{where}: unknown check '{checks}'")
            self.min_len, self.max_len = int(m.group(1)), int(m.group(2))
        self.autoinc = "AUTOINCREMENT" in constraint.upper()
        self.sync_omit = False
        self.rowid_key = False

    @property
    def cpp(self):
        return KINDS[self.kind][0]

    @property
    def required(self):
        return not self.nullable and not self.default and not self.autoinc and not self.rowid_key

    @property
    def member(self):
        return self.field + "_" if self.field in CPP_KEYWORDS or self.field in ROW_RESERVED else self.field

    @property
    def getter(self):
        f = self.field
        return f + "Column" if f in CPP_KEYWORDS or f in TABLE_RESERVED else f

    @property
    def field_type(self):
        return f"std::optional<{self.cpp}>" if self.nullable else self.cpp


class Table:
    def __init__(self, sql, row, companion, where):
        self.sql, self.row, self.where = sql, row, where
        self.companion = None if companion == "none" else companion
        self.columns, self.primary_key, self.unique = [], [], []
        self.sync_key, self.sync_omit, self.options = "", [], set()
        self.registry, self.table_constraints = None, []

    @property
    def table_class(self):
        return camel_plural(self.sql) + "Table"

    @property
    def accessor(self):
        parts = self.sql.split("_")
        return parts[0] + "".join(p[:1].upper() + p[1:] for p in parts[1:])

    def validate(self):
        names = [c.sql for c in self.columns]
        if len(set(names)) != len(names):
            raise SchemaError(f"{self.where}: a column is declared twice")
        for c in self.primary_key + [c for k in self.unique for c in k]:
            if c not in names:
                raise SchemaError(f"{self.where}: unknown column '{c}' in a key")
        if self.sync_key and self.sync_key not in names:
            raise SchemaError(f"{self.where}: unknown sync key '{self.sync_key}'")
        for c in self.columns:
            c.sync_omit = c.sql in self.sync_omit
            # A key of one integer column is SQLite's row id: an insert need not carry it.
            c.rowid_key = self.primary_key == [c.sql] and c.kind == "integer"
        known = {"insert", "custom", "copy_with", "copy_with_companion", "rowid", "row_copy_with",
                 "companion_copy_with"}
        if self.options - known:
            raise SchemaError(f"{self.where}: unknown option(s) {sorted(self.options - known)}")
        if not self.companion and self.options & {"insert", "custom", "rowid", "companion_copy_with"}:
            raise SchemaError(f"{self.where}: option needs a companion")


def row_copy(t):
    return bool(t.companion) and bool(t.options & {"copy_with", "row_copy_with", "copy_with_companion"})


def comp_copy(t):
    return bool(t.companion) and bool(t.options & {"copy_with", "companion_copy_with"})


def camel_plural(sql):
    return "".join(p[:1].upper() + p[1:] for p in sql.split("_"))


def split_list(text):
    return [x.strip() for x in text.split(",") if x.strip()]


def parse(paths):
    tables = []
    for path in paths:
        current = None
        with open(path, encoding="utf-8") as f:
            for lineno, raw in enumerate(f, 1):
                where = f"{os.path.basename(path)}:{lineno}"
                line = raw.strip()
                if not line or line.startswith("#"):
                    continue
                head, _, rest = line.partition(" ")
                rest = rest.strip()
                if head == "table":
                    parts = [p.strip() for p in rest.split("|")]
                    if len(parts) != 3 or not parts[1].startswith("row ") or not parts[2].startswith("companion "):
                        raise SchemaError(f"{where}: expected 'table <name> | row <Row> | companion <Companion>'")
                    current = Table(parts[0], parts[1][4:].strip(), parts[2][10:].strip(), where)
                    tables.append(current)
                    continue
                if current is None:
                    raise SchemaError(f"{where}: '{head}' before any table")
                if head == "column":
                    parts = [p.strip() for p in rest.split("|")]
                    if len(parts) < 4 or len(parts) > 7:
                        raise SchemaError(f"{where}: a column line has 4 to 7 fields")
                    parts += [""] * (7 - len(parts))
                    sql, field, kind, null, default, constraint, checks = parts
                    if null not in ("null", "not null"):
                        raise SchemaError(f"{where}: nullability must be 'null' or 'not null'")
                    current.columns.append(Column(sql, field, kind, null == "null", default, constraint, checks, where))
                elif head == "primary_key":
                    current.primary_key = split_list(rest)
                elif head == "unique":
                    current.unique.append(split_list(rest))
                elif head == "sync":
                    current.sync_key = rest
                elif head == "sync_omit":
                    current.sync_omit += split_list(rest)
                elif head == "registry":
                    current.registry = int(rest)
                elif head == "table_constraint":
                    current.table_constraints.append(rest)
                elif head == "option":
                    current.options |= set(split_list(rest))
                else:
                    raise SchemaError(f"{where}: unknown line '{head}'")
    seen = set()
    for t in tables:
        if t.sql in seen:
            raise SchemaError(f"{t.where}: table '{t.sql}' declared twice")
        seen.add(t.sql)
        t.validate()
    return tables


def read_order(path):
    if not path or not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [l.strip() for l in f if l.strip() and not l.startswith("#")]


def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def ns_open(ns):
    return f"namespace {ns} {{\n"


def ns_close(ns):
    return f"}} // namespace {ns}\n"


def gen_header(t, prefix, ns):
    comp = t.companion
    o = ["// Generated by tools/gen_tables.py from the table descriptions under schema/. Do not edit.",
         "#pragma once", "", '#include "core/database/typed_table.h"', "", ns_open(ns)]
    o.append("using namespace ::glimmerpad::db;\n")
    if comp:
        o.append(f"struct {comp};\n")
    # Row
    o.append(f"struct {t.row} {{")
    for c in t.columns:
        init = "{}"
        o.append(f"    {c.field_type} {c.member}{init};")
    o.append("")
    o.append("    // Column indexes, for code that names a column of this table in a column map.")
    o.append("    struct Col {")
    for i, c in enumerate(t.columns):
        o.append(f"        static constexpr int {c.member} = {i};")
    o.append("    };")
    o.append("    static const TableInfo& tableInfo();")
    o.append(f"    static {t.row} read(const RowSource& source);")
    o.append("    ColumnMap toColumns() const;")
    o.append("    nlohmann::ordered_json toJson() const;")
    o.append("    std::string toString() const;")
    o.append("    std::size_t hashValue() const;")
    if row_copy(t):
        o.append(f"    // The row after an update: present values of the companion replace fields.")
        o.append(f"    {t.row} copyWithCompanion(const {comp}& changes) const;")
    if row_copy(t) and t.options & {"copy_with", "row_copy_with"}:
        o.append(f"    {t.row} copyWith(const {comp}& changes) const {{ return copyWithCompanion(changes); }}")
    o.append(f"    bool operator==(const {t.row}&) const = default;")
    o.append("};\n")
    # Companion
    if comp:
        o.append(f"struct {comp} {{")
        for c in t.columns:
            o.append(f"    Value<{c.cpp}> {c.member}{{}};")
        if "rowid" in t.options:
            o.append("    Value<std::int64_t> rowid{};")
        o.append("")
        o.append("    static const TableInfo& tableInfo();")
        if "insert" in t.options:
            req = [c for c in t.columns if c.required]
            params = ", ".join(f"{c.cpp} {c.member}" for c in req)
            o.append(f"    // The columns an insert must carry, present; every other value absent.")
            o.append(f"    static {comp} insert({params});")
        if "custom" in t.options:
            o.append("    static CustomValues custom() { return CustomValues(tableInfo()); }")
        if comp_copy(t):
            o.append(f"    {comp} copyWith(const {comp}& changes) const;")
        o.append("    ColumnMap toColumns() const;")
        o.append("    std::string toString() const;")
        o.append(f"    bool operator==(const {comp}&) const = default;")
        o.append("};\n")
    # Table description
    base = f"TypedTable<{t.row}, {comp}>" if comp else f"TypedTable<{t.row}, {t.row}>"
    o.append(f"class {t.table_class} : public {base} {{")
    o.append("public:")
    o.append(f"    explicit {t.table_class}(DatabaseHandle& db, std::string alias = {{}}) : TypedTable(db, std::move(alias)) {{}}")
    o.append(f"    {t.table_class} createAlias(std::string alias) const {{ return {t.table_class}(attachedDatabase(), std::move(alias)); }}")
    for i, c in enumerate(t.columns):
        o.append(f"    Column {c.getter}() const {{ return columnAt({i}); }}")
    o.append("};\n")
    o.append(ns_close(ns))
    return "\n".join(o)


def gen_source(t, prefix, ns):
    comp = t.companion
    n = t.sql
    o = [f"// ---- {n} ----", "", ns_open(ns), f"namespace {n}_meta {{", ""]
    o.append(f"constexpr ColumnInfo kColumns[] = {{")
    for c in t.columns:
        o.append(f"    {{{cstr(c.sql)}, {cstr(c.field)}, ColumnKind::{KINDS[c.kind][1]}, {str(c.nullable).lower()}, "
                 f"{cstr(c.default)}, {cstr(c.constraint)}, {c.min_len}, {c.max_len}, {str(c.autoinc).lower()}, "
                 f"{str(c.sync_omit).lower()}, {str(c.rowid_key).lower()}}},")
    o.append("};")
    if t.primary_key:
        o.append("constexpr std::string_view kPrimaryKey[] = {" + ", ".join(cstr(c) for c in t.primary_key) + "};")
    for i, k in enumerate(t.unique):
        o.append(f"constexpr std::string_view kUnique{i}[] = {{" + ", ".join(cstr(c) for c in k) + "};")
    if t.unique:
        o.append("const KeyInfo kUniqueKeys[] = {" + ", ".join(f"{{kUnique{i}}}" for i in range(len(t.unique))) + "};")
    if t.table_constraints:
        o.append("constexpr std::string_view kConstraints[] = {" + ", ".join(cstr(c) for c in t.table_constraints) + "};")
    pk = "kPrimaryKey" if t.primary_key else "{}"
    uk = "kUniqueKeys" if t.unique else "{}"
    o.append(f"const TableInfo kTable{{{cstr(n)}, {cstr(t.row)}, {cstr(comp or '')}, {cstr(t.table_class)}, "
             f"kColumns, {pk}, {uk}, {cstr(t.sync_key)}, {str('rowid' in t.options).lower()}, "
             f"{'kConstraints' if t.table_constraints else '{}'}}};")
    o.append("")
    o.append(f"}} // namespace {n}_meta")
    o.append("")
    # Row
    o.append(f"const TableInfo& {t.row}::tableInfo() {{ return {n}_meta::kTable; }}\n")
    o.append(f"{t.row} {t.row}::read(const RowSource& s) {{")
    o.append(f"    {t.row} r;")
    for i, c in enumerate(t.columns):
        fn = f"getOptional<{c.cpp}>" if c.nullable else f"get<{c.cpp}>"
        o.append(f"    r.{c.member} = s.{fn}({i});")
    o.append("    return r;\n}\n")
    o.append(f"ColumnMap {t.row}::toColumns() const {{")
    o.append("    ColumnMap m;")
    o.append(f"    m.reserve({len(t.columns)});")
    for i, c in enumerate(t.columns):
        o.append(f"    putColumn(m, {i}, {c.member});")
    o.append("    return m;\n}\n")
    o.append(f"nlohmann::ordered_json {t.row}::toJson() const {{")
    # Column names are distinct: members are appended, not looked up (see core/utils/json_members.h).
    o.append(f"    nlohmann::ordered_json j = ::glimmerpad::utils::orderedObject({len(t.columns)});")
    for c in t.columns:
        o.append(f"    ::glimmerpad::utils::appendMember(j, {cstr(c.field)}, jsonValue({c.member}));")
    o.append("    return j;\n}\n")
    o.append(f"std::string {t.row}::toString() const {{")
    o.append(f"    TextForm t({cstr(t.row)});")
    for c in t.columns:
        o.append(f"    t.field({cstr(c.field)}, {c.member});")
    o.append("    return t.str();\n}\n")
    o.append(f"std::size_t {t.row}::hashValue() const {{")
    o.append("    return hashAll(" + ", ".join(c.member for c in t.columns) + ");\n}\n")
    if row_copy(t):
        o.append(f"{t.row} {t.row}::copyWithCompanion(const {comp}& c) const {{")
        o.append(f"    {t.row} r = *this;")
        for c in t.columns:
            o.append(f"    applyValue(r.{c.member}, c.{c.member});")
        o.append("    return r;\n}\n")
    if comp:
        o.append(f"const TableInfo& {comp}::tableInfo() {{ return {n}_meta::kTable; }}\n")
        if "insert" in t.options:
            req = [c for c in t.columns if c.required]
            params = ", ".join(f"{c.cpp} {c.member}" for c in req)
            o.append(f"{comp} {comp}::insert({params}) {{")
            o.append(f"    {comp} c;")
            for c in req:
                o.append(f"    c.{c.member} = std::move({c.member});")
            o.append("    return c;\n}\n")
        if comp_copy(t):
            o.append(f"{comp} {comp}::copyWith(const {comp}& changes) const {{")
            o.append(f"    {comp} c = *this;")
            for c in t.columns:
                o.append(f"    applyValue(c.{c.member}, changes.{c.member});")
            if "rowid" in t.options:
                o.append("    applyValue(c.rowid, changes.rowid);")
            o.append("    return c;\n}\n")
        o.append(f"ColumnMap {comp}::toColumns() const {{")
        o.append("    ColumnMap m;")
        for i, c in enumerate(t.columns):
            o.append(f"    putColumn(m, {i}, {c.member});")
        if "rowid" in t.options:
            o.append(f"    putColumn(m, {len(t.columns)}, rowid);")
        o.append("    return m;\n}\n")
        o.append(f"std::string {comp}::toString() const {{")
        o.append(f"    TextForm t({cstr(comp)});")
        for c in t.columns:
            o.append(f"    t.field({cstr(c.field)}, {c.member});")
        if "rowid" in t.options:
            o.append('    t.field("rowid", rowid);')
        o.append("    return t.str();\n}\n")
    o.append(ns_close(ns))
    return "\n".join(o)


def gen_database(tables, synced, prefix, ns):
    h = ["// Generated by tools/gen_tables.py from the table descriptions under schema/. Do not edit.",
         "#pragma once", "", '#include "core/database/typed_table.h"', "", "#include <memory>", "",
         ns_open(ns)]
    for t in tables:
        h.append(f"class {t.table_class};")
    h.append("")
    h.append("// The registry of the store's tables, in registry order, with one accessor per table. Each")
    h.append("// description is made on first use and kept for the database's lifetime.")
    h.append("class GeneratedDatabase : public DatabaseHandle {")
    h.append("public:")
    h.append("    GeneratedDatabase();")
    h.append("    ~GeneratedDatabase() override;")
    h.append("    GeneratedDatabase(const GeneratedDatabase&) = delete;")
    h.append("    GeneratedDatabase& operator=(const GeneratedDatabase&) = delete;\n")
    for t in tables:
        h.append(f"    {t.table_class}& {t.accessor}();")
    h.append("")
    h.append("    // Every table, in registry order.")
    h.append("    std::vector<TableBase*> allTables();")
    h.append("    // The metadata of every table, in registry order.")
    h.append("    static std::span<const TableInfo* const> tableInfos();")
    h.append("    // The cloud-synced tables, in the order of the sync registry.")
    h.append("    static std::span<const TableInfo* const> syncedTableInfos();\n")
    h.append("private:")
    h.append("    struct Tables;")
    h.append("    std::unique_ptr<Tables> tables_;")
    h.append("};\n")
    h.append(ns_close(ns))

    c = ["// Generated by tools/gen_tables.py from the table descriptions under schema/. Do not edit.",
         f'#include "{prefix}/generated_database.h"', ""]
    for t in tables:
        c.append(f'#include "{prefix}/tables/{t.sql}_table.h"')
    c.append("")
    c.append(ns_open(ns))
    c.append("struct GeneratedDatabase::Tables {")
    for t in tables:
        c.append(f"    std::unique_ptr<{t.table_class}> {t.accessor};")
    c.append("};\n")
    c.append("GeneratedDatabase::GeneratedDatabase() : tables_(std::make_unique<Tables>()) {}")
    c.append("GeneratedDatabase::~GeneratedDatabase() = default;\n")
    for t in tables:
        c.append(f"{t.table_class}& GeneratedDatabase::{t.accessor}() {{")
        c.append(f"    if (!tables_->{t.accessor})")
        c.append(f"        tables_->{t.accessor} = std::make_unique<{t.table_class}>(*this);")
        c.append(f"    return *tables_->{t.accessor};")
        c.append("}\n")
    c.append("std::vector<TableBase*> GeneratedDatabase::allTables() {")
    c.append("    return {" + ", ".join(f"&{t.accessor}()" for t in tables) + "};")
    c.append("}\n")
    c.append("std::span<const TableInfo* const> GeneratedDatabase::tableInfos() {")
    c.append("    static const TableInfo* const infos[] = {" +
             ", ".join(f"&{t.row}::tableInfo()" for t in tables) + ("" if tables else "nullptr") + "};")
    c.append(f"    return std::span<const TableInfo* const>(infos, {len(tables)});")
    c.append("}\n")
    c.append("std::span<const TableInfo* const> GeneratedDatabase::syncedTableInfos() {")
    c.append("    static const TableInfo* const infos[] = {" +
             ", ".join(f"&{t.row}::tableInfo()" for t in synced) + ("" if synced else "nullptr") + "};")
    c.append(f"    return std::span<const TableInfo* const>(infos, {len(synced)});")
    c.append("}\n")
    c.append(ns_close(ns))
    return "\n".join(h), "\n".join(c)


def order_tables(tables, order):
    if tables and all(t.registry is not None for t in tables) and not getattr(order, "sync", False):
        by_number = sorted(tables, key=lambda t: t.registry)
        if [t.registry for t in by_number] != list(range(1, len(tables) + 1)):
            raise SchemaError("registry numbers must run from 1 without gaps or repeats")
        names = [t.sql for t in by_number]
        if order and names != order:
            raise SchemaError("the registry numbers disagree with the registry order list")
        return by_number
    if not order:
        return tables
    by_name = {t.sql: t for t in tables}
    ordered = [by_name[n] for n in order if n in by_name]
    ordered += [t for t in tables if t.sql not in set(order)]
    return ordered


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--namespace", required=True)
    ap.add_argument("--database", action="store_true")
    ap.add_argument("--order")
    ap.add_argument("--sync-order")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("files", nargs="*")
    a = ap.parse_args()
    try:
        tables = order_tables(parse(sorted(a.files)), read_order(a.order))
        if a.database and a.sync_order:
            listed = read_order(a.sync_order)
            declared = sorted(t.sql for t in tables if t.sync_key)
            if len(tables) == len(read_order(a.order)) and sorted(listed) != declared:
                raise SchemaError("the synced tables declared (sync lines) differ from the sync registry list")
    except SchemaError as e:
        print(f"gen_tables: {e}", file=sys.stderr)
        return 1
    outputs = []
    for t in tables:
        outputs.append((os.path.join(a.out, "tables", f"{t.sql}_table.h"), lambda t=t: gen_header(t, a.prefix, a.namespace)))
    # Bodies go into a few larger translation units: each one pays for the precompiled header once.
    group = 10
    for g in range(0, len(tables), group):
        chunk = tables[g:g + group]
        def body(chunk=chunk):
            head = ["// Generated by tools/gen_tables.py from the table descriptions under schema/. Do not edit."]
            head += [f'#include "{a.prefix}/tables/{t.sql}_table.h"' for t in chunk]
            head += ['#include "core/utils/json_members.h"']
            return "\n".join(head + [""] + [gen_source(t, a.prefix, a.namespace) for t in chunk])
        outputs.append((os.path.join(a.out, "tables", f"tables_{g // group + 1}.cpp"), body))
    if a.database:
        synced_all = [t for t in tables if t.sync_key]
        sync_order = read_order(a.sync_order)
        by_name = {t.sql: t for t in synced_all}
        synced = [by_name[n] for n in sync_order if n in by_name] + [t for t in synced_all if t.sql not in sync_order]
        h, c = gen_database(tables, synced, a.prefix, a.namespace)
        outputs.append((os.path.join(a.out, "generated_database.h"), lambda: h))
        outputs.append((os.path.join(a.out, "generated_database.cpp"), lambda: c))
    if a.list:
        print(";".join(p for p, _ in outputs))
        return 0
    for path, make in outputs:
        write(path, make())
    return 0


if __name__ == "__main__":
    sys.exit(main())
