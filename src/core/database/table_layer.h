#pragma once

// The generic half of the typed table layer. tools/gen_tables.py writes, per table, a row struct,
// a companion and a table class whose bodies are one-line calls into this header; every rule that is
// the same for all tables (column and table definitions, validation and its messages, conversions
// of stored values, text and JSON forms) lives here and in table_layer.cpp, over the column metadata.

#include "core/database/invalid_data_exception.h"
#include "core/utils/money.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class QDateTime;
struct sqlite3_stmt;
struct sqlite3_value;

namespace glimmerpad::db {

// An instant, as milliseconds since the Unix epoch. A date-time column stores its whole seconds
// (the part below a second is dropped, toward zero); text forms show it in local time.
class DateTime {
public:
    constexpr DateTime() = default;
    static constexpr DateTime fromMsSinceEpoch(std::int64_t ms) { return DateTime(ms); }
    static constexpr DateTime fromSecsSinceEpoch(std::int64_t s) { return DateTime(s * 1000); }
    static DateTime fromQDateTime(const QDateTime& dt);
    static DateTime now();

    constexpr std::int64_t msSinceEpoch() const { return ms_; }
    // What a date-time column holds for this instant.
    constexpr std::int64_t storedSeconds() const { return ms_ / 1000; }
    QDateTime toLocalTime() const;
    // Local date and time with milliseconds: 2024-05-01 14:03:09.000.
    std::string toString() const;

    constexpr auto operator<=>(const DateTime&) const = default;

private:
    constexpr explicit DateTime(std::int64_t ms) : ms_(ms) {}
    std::int64_t ms_ = 0;
};

// A value handed to SQLite or read from it.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// The rows a statement acts on: a fixed SQL condition with `?` placeholders and the values bound to
// them in order, or every row, said explicitly with Where::all(). Values always travel as bound
// parameters, never inside the text. An empty condition is refused: it would match every row.
class Where {
public:
    explicit Where(std::string condition, std::vector<SqlValue> binds = {});
    static Where all() { return Where(); }

    bool matchesAll() const { return condition_.empty(); }
    const std::string& condition() const { return condition_; }
    const std::vector<SqlValue>& binds() const { return binds_; }
    // Rows that both select; all() leaves the other as it is.
    Where operator&&(const Where& other) const;
    // " WHERE (condition)", or nothing for every row.
    std::string clause() const;

private:
    Where() = default;
    std::string condition_;
    std::vector<SqlValue> binds_;
};

// One slot of a companion: absent (not written), present null (writes NULL) or present with a value.
template <class T>
class Value {
public:
    Value() = default;
    Value(std::nullopt_t) : state_(State::Null) {}
    Value(std::optional<T> v) : state_(v ? State::Present : State::Null), value_(v ? std::move(*v) : T{}) {}
    // A flag takes only a bool (a text or a pointer would silently read as true).
    template <class U>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, Value> &&
                 (!std::is_same_v<T, bool> || std::is_same_v<std::remove_cvref_t<U>, bool>) &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>)
    Value(U&& v) : state_(State::Present), value_(std::forward<U>(v)) {}

    static Value absent() { return {}; }
    static Value null() { return Value(std::nullopt); }

    bool present() const { return state_ != State::Absent; }
    bool isNull() const { return state_ == State::Null; }
    bool hasValue() const { return state_ == State::Present; }
    const T& value() const {
        if (state_ != State::Present)
            throw std::logic_error("Value holds no value");
        return value_;
    }
    std::optional<T> optional() const { return hasValue() ? std::optional<T>(value_) : std::nullopt; }

    bool operator==(const Value&) const = default;

private:
    enum class State : std::uint8_t { Absent, Null, Present };
    State state_ = State::Absent;
    T value_{};
};

// Money is stored as REAL dollars, as a Real column is; its field holds whole cents.
enum class ColumnKind : std::uint8_t { Integer, Text, Real, Boolean, DateTime, Money };

struct ColumnInfo {
    std::string_view sqlName;
    std::string_view fieldName;
    ColumnKind kind;
    bool nullable;
    std::string_view defaultSql;  // as written after DEFAULT; empty when the column has none
    std::string_view constraint;  // appended to the definition; empty when none
    int minLength = 0;            // text bounds checked before a write; 0 = none
    int maxLength = 0;
    bool autoIncrement = false;
    bool syncOmit = false;        // left out of the cloud payload
    bool rowidKey = false;        // the table's key of one integer column: SQLite's row id

    bool hasDefault() const { return !defaultSql.empty(); }
    // An insert must carry it: NOT NULL, no default, not a key that SQLite assigns.
    bool requiredOnInsert() const { return !nullable && !hasDefault() && !autoIncrement && !rowidKey; }
};

struct KeyInfo {
    std::span<const std::string_view> columns;
};

struct TableInfo {
    std::string_view sqlName;
    std::string_view rowClass;
    std::string_view companionClass;  // empty when the table has no companion
    std::string_view tableClass;
    std::span<const ColumnInfo> columns;
    std::span<const std::string_view> primaryKey;  // declared key; empty when an autoincrement column is the key
    std::span<const KeyInfo> uniqueKeys;
    std::string_view syncKey;  // empty for a table that stays on the device
    bool hasRowid = false;     // the companion carries `rowid` after the columns
    std::span<const std::string_view> tableConstraints;  // written after the key clauses

    bool synced() const { return !syncKey.empty(); }
    // Index of the column with this SQL name (of this field name). A name the table lacks is a fault
    // of the calling code: std::logic_error naming the table and the column, never an index of -1.
    // Code that knows its column at compile time uses the generated Row::Col constants instead.
    int columnIndex(std::string_view sqlName) const;
    int fieldIndex(std::string_view fieldName) const;
    const ColumnInfo& column(std::string_view sqlName) const { return columns[columnIndex(sqlName)]; }
    bool hasColumn(std::string_view sqlName) const;
    // The key columns: the declared key, else the autoincrement column.
    std::vector<std::string_view> keyColumns() const;
};

// ---- schema text ----

std::string quoteIdentifier(std::string_view name);
std::string quoteText(std::string_view text);
std::string columnDefinition(const ColumnInfo& column);
std::string createTableStatement(const TableInfo& table);
std::string addColumnStatement(const TableInfo& table, const ColumnInfo& column);

// ---- column maps: what a row or companion writes ----

struct ColumnEntry {
    int index;                // column index; columns.size() stands for `rowid`
    SqlValue value;           // a bound value ...
    std::string expression;   // ... or, when not empty, an SQL expression written as it is
    bool isExpression() const { return !expression.empty(); }
};
using ColumnMap = std::vector<ColumnEntry>;

SqlValue toSqlValue(std::int64_t v);
SqlValue toSqlValue(const std::string& v);
SqlValue toSqlValue(double v);
SqlValue toSqlValue(bool v);
SqlValue toSqlValue(const DateTime& v);
SqlValue toSqlValue(Money v); // its dollars

// A row: every NOT NULL column; a nullable column only when it holds a value.
template <class T>
void putColumn(ColumnMap& map, int index, const T& v) {
    map.push_back({index, toSqlValue(v), {}});
}
template <class T>
void putColumn(ColumnMap& map, int index, const std::optional<T>& v) {
    if (v)
        map.push_back({index, toSqlValue(*v), {}});
}
// A companion: every present value; a present null is written as NULL.
template <class T>
void putColumn(ColumnMap& map, int index, const Value<T>& v) {
    if (v.hasValue())
        map.push_back({index, toSqlValue(v.value()), {}});
    else if (v.isNull())
        map.push_back({index, nullptr, {}});
}

// A companion whose values are SQL expressions (`version + 1`), for writes that compute in SQL.
// Expressions pass validation untested.
class CustomValues {
public:
    explicit CustomValues(const TableInfo& table) : table_(&table) {}
    // Sets the column with this field name to an SQL expression.
    CustomValues& expression(std::string_view fieldName, std::string sql);
    // Sets it to a bound value.
    CustomValues& value(std::string_view fieldName, SqlValue v);
    const TableInfo& tableInfo() const { return *table_; }
    ColumnMap toColumns() const;
    std::string toString() const;

private:
    int indexOf(std::string_view fieldName) const;
    const TableInfo* table_;
    ColumnMap map_;
};

// ---- validation ----

inline constexpr std::string_view kRequiredMessage = "This value was required, but isn't present";
inline constexpr std::string_view kNotNullableMessage =
    "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.";

ValidationReport validateColumns(const TableInfo& table, const ColumnMap& map, bool isInsert);

// A stored value that cannot be read into its field: NULL or missing in a NOT NULL column, or a
// value that does not convert (text that is no decimal integer in an integer column).
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- reading ----

// One result row of a statement, read as a table's columns. Values are converted by kind: an integer
// column takes an integer as it is, a real cut toward zero, a text parsed as a decimal integer; a real
// column takes any number; a money column any number of dollars, rounded half away from zero to whole
// cents (a figure an older file or a peer wrote below a cent), and a figure that is not finite or does
// not fit in cents fails the read naming the table, the column and the row; a text column the text
// form of any value; a boolean reads 0 as false and every other number as true; a date-time column
// reads whole seconds.
class RowSource {
public:
    // Columns at positions 0..n-1 in column order (statements this layer builds).
    RowSource(sqlite3_stmt* stmt, const TableInfo& table);
    // Columns looked up by name among the statement's result columns, as "prefix.sql_name" when a
    // prefix is given (rows of a join), else as the SQL name.
    RowSource(sqlite3_stmt* stmt, const TableInfo& table, std::string_view prefix);

    template <class T>
    T get(int column) const;
    template <class T>
    std::optional<T> getOptional(int column) const;

private:
    int position(int column) const;
    // The cell at a position (null for a column the statement lacks). Each read takes it once and asks
    // its type and value of it: every column call into SQLite finds the cell again, and a list reads
    // millions of columns.
    sqlite3_value* cell(int position) const;
    static int storedType(sqlite3_value* cell); // SQLITE_NULL for no cell
    [[noreturn]] void failNull(int column) const;
    std::int64_t readInteger(int column, sqlite3_value* cell, int type) const;
    double readReal(int column, sqlite3_value* cell, int type) const;
    Money readMoney(int column, sqlite3_value* cell, int type) const;
    // "id 7" (or "key (a=1, b=x)"): the row's key as the statement read it, for a read error.
    std::string rowLabel() const;
    static std::string readText(sqlite3_value* cell, int type);

    sqlite3_stmt* stmt_;
    const TableInfo* table_;
    std::vector<int> positions_;  // empty: identity
};

template <> std::int64_t RowSource::get<std::int64_t>(int) const;
template <> std::string RowSource::get<std::string>(int) const;
template <> double RowSource::get<double>(int) const;
template <> bool RowSource::get<bool>(int) const;
template <> DateTime RowSource::get<DateTime>(int) const;
template <> Money RowSource::get<Money>(int) const;
template <> std::optional<std::int64_t> RowSource::getOptional<std::int64_t>(int) const;
template <> std::optional<std::string> RowSource::getOptional<std::string>(int) const;
template <> std::optional<double> RowSource::getOptional<double>(int) const;
template <> std::optional<bool> RowSource::getOptional<bool>(int) const;
template <> std::optional<DateTime> RowSource::getOptional<DateTime>(int) const;
template <> std::optional<Money> RowSource::getOptional<Money>(int) const;

// A money column's value as a statement of its own read it (a sum, a join): dollars in whole cents,
// rounded as a money column reads. NULL (and a text, which no money column holds) is none; a figure
// no amount can be throws MoneyRangeError.
std::optional<Money> moneyOf(const SqlValue& value);
// The same, NULL or no row at all being zero.
Money moneyOrZero(const std::optional<SqlValue>& value);

// ---- text forms ----

// Shortest text that reads back as the same double, with ".0" on whole numbers: 0.4, 100.0.
std::string formatReal(double v);

// Builds `Ticket(id: 7, status: open, notes: null)` and `TicketsCompanion(id: Value.absent(), ...)`.
class TextForm {
public:
    explicit TextForm(std::string_view className);
    TextForm& field(std::string_view name, std::int64_t v);
    TextForm& field(std::string_view name, const std::string& v);
    TextForm& field(std::string_view name, double v);
    TextForm& field(std::string_view name, bool v);
    TextForm& field(std::string_view name, const DateTime& v);
    TextForm& field(std::string_view name, Money v); // as dollars
    template <class T>
    TextForm& field(std::string_view name, const std::optional<T>& v) {
        if (v)
            return field(name, *v);
        return raw(name, "null");
    }
    template <class T>
    TextForm& field(std::string_view name, const Value<T>& v) {
        if (!v.present())
            return raw(name, "Value.absent()");
        if (v.isNull())
            return raw(name, "Value(null)");
        TextForm inner{""};
        inner.field("", v.value());
        return raw(name, "Value(" + inner.lastValue_ + ")");
    }
    TextForm& raw(std::string_view name, std::string_view text);
    std::string str() const { return text_ + ")"; }

private:
    std::string text_;
    std::string lastValue_;
    bool first_ = true;
};

// ---- JSON forms ----

inline nlohmann::ordered_json jsonValue(std::int64_t v) { return v; }
inline nlohmann::ordered_json jsonValue(const std::string& v) { return v; }
inline nlohmann::ordered_json jsonValue(double v) { return v; }
inline nlohmann::ordered_json jsonValue(bool v) { return v; }
inline nlohmann::ordered_json jsonValue(const DateTime& v) { return v.msSinceEpoch(); }
inline nlohmann::ordered_json jsonValue(Money v) { return v.dollars(); }
template <class T>
nlohmann::ordered_json jsonValue(const std::optional<T>& v) {
    return v ? jsonValue(*v) : nlohmann::ordered_json(nullptr);
}

// ---- hashing ----

std::size_t hashOne(std::int64_t v);
std::size_t hashOne(const std::string& v);
std::size_t hashOne(double v);
std::size_t hashOne(bool v);
std::size_t hashOne(const DateTime& v);
std::size_t hashOne(Money v);
template <class T>
std::size_t hashOne(const std::optional<T>& v) {
    return v ? hashOne(*v) : 0x9e3779b9u;
}
template <class... T>
std::size_t hashAll(const T&... v) {
    std::size_t h = 17;
    ((h = h * 31 + hashOne(v)), ...);
    return h;
}

// Copies present companion values over row fields (copyWithCompanion).
template <class T>
void applyValue(T& field, const Value<T>& v) {
    if (v.hasValue())
        field = v.value();
}
template <class T>
void applyValue(std::optional<T>& field, const Value<T>& v) {
    if (v.hasValue())
        field = v.value();
    else if (v.isNull())
        field.reset();
}
template <class T>
void applyValue(Value<T>& slot, const Value<T>& v) {
    if (v.present())
        slot = v;
}

} // namespace glimmerpad::db
