/*
 * Turns table metadata into SQL text, checks the values of a write, converts the cells of a SQLite
 * result row into typed fields, and renders values as text and hashes. Column order in TableInfo
 * ties these together: the same index names a column in the metadata, in a column map and in a
 * read. On the write side a map sorted by that index passes through validateColumns, whose report
 * can be put into an InvalidDataException. On the read side a RowSource turns the index into a
 * statement position, fetches the cell once and passes it with its stored type to a converter,
 * which throws ReadError when the value does not fit. A RowSource keeps plain pointers to the
 * statement and the metadata, so both must outlive it, and it reads whichever row the statement
 * currently stands on.
 */
#include "core/database/table_layer.h"

#include <QDateTime>
#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <functional>

namespace glimmerpad::db {

// ---- DateTime ----

DateTime DateTime::fromQDateTime(const QDateTime& dt) { return DateTime(dt.toMSecsSinceEpoch()); }
DateTime DateTime::now() { return DateTime(QDateTime::currentMSecsSinceEpoch()); }
QDateTime DateTime::toLocalTime() const { return QDateTime::fromMSecsSinceEpoch(ms_, Qt::LocalTime); }
std::string DateTime::toString() const {
    return toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
}

// ---- TableInfo ----

static int findColumn(const TableInfo& t, std::string_view name, std::string_view ColumnInfo::*by) {
    // The member pointer picks the name to compare, so one scan serves both SQL names and field
    // names. The comparison is exact, including case.
    for (std::size_t i = 0; i < t.columns.size(); ++i)
        if (t.columns[i].*by == name)
            return static_cast<int>(i);
    return -1;
}

static int requireColumn(const TableInfo& t, std::string_view name, std::string_view ColumnInfo::*by) {
    const int i = findColumn(t, name, by);
    if (i < 0)
        throw std::logic_error("table " + std::string(t.sqlName) + " has no column " + std::string(name));
    return i;
}

int TableInfo::columnIndex(std::string_view name) const {
    return requireColumn(*this, name, &ColumnInfo::sqlName);
}
int TableInfo::fieldIndex(std::string_view name) const {
    return requireColumn(*this, name, &ColumnInfo::fieldName);
}
bool TableInfo::hasColumn(std::string_view name) const {
    return findColumn(*this, name, &ColumnInfo::sqlName) >= 0;
}

// The views point into the table metadata and are valid as long as its text is. A table with
// neither a declared key nor an autoincrement column gives an empty list, which rowLabel handles
// as a case of its own.
std::vector<std::string_view> TableInfo::keyColumns() const {
    if (!primaryKey.empty())
        return {primaryKey.begin(), primaryKey.end()};
    std::vector<std::string_view> keys;
    for (const auto& c : columns)
        if (c.autoIncrement)
            keys.push_back(c.sqlName);
    return keys;
}

// ---- schema text ----

std::string quoteIdentifier(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 2);
    out += '"';
    // Each embedded quote is doubled, as SQL requires inside a quoted identifier: a"b becomes
    // "a""b". A pass copies up to and including the next quote, adds the second one and goes on
    // behind it; the pass that finds no further quote copies the rest and ends the loop.
    for (std::size_t at = 0;;) {
        const std::size_t quote = name.find('"', at);
        if (quote == std::string_view::npos) {
            out.append(name.substr(at));
            break;
        }
        out.append(name.substr(at, quote + 1 - at));
        out += '"';
        at = quote + 1;
    }
    out += '"';
    return out;
}

// An apostrophe is doubled so that it does not end the literal: it's becomes 'it''s'.
std::string quoteText(std::string_view text) {
    std::string out = "'";
    for (char ch : text) {
        if (ch == '\'')
            out += '\'';
        out += ch;
    }
    return out + '\'';
}

// Integer, Boolean and DateTime share the default branch. A kind added to ColumnKind is declared
// INTEGER too unless it gets a case here.
static std::string_view sqlType(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::Text:
        return "TEXT";
    case ColumnKind::Real:
    case ColumnKind::Money:
        return "REAL";
    default:
        return "INTEGER";
    }
}

// The autoIncrement flag adds nothing to this text, so the key clause of such a column has to come
// from its constraint. Default and constraint are inserted unquoted, as finished SQL.
std::string columnDefinition(const ColumnInfo& c) {
    std::string s = quoteIdentifier(c.sqlName);
    s += ' ';
    s += sqlType(c.kind);
    s += c.nullable ? " NULL" : " NOT NULL";
    if (c.hasDefault()) {
        s += " DEFAULT ";
        s += c.defaultSql;
    }
    if (!c.constraint.empty()) {
        s += ' ';
        s += c.constraint;
    }
    return s;
}

static std::string quotedList(std::span<const std::string_view> names) {
    std::string s;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i)
            s += ", ";
        s += quoteIdentifier(names[i]);
    }
    return s;
}

std::string createTableStatement(const TableInfo& t) {
    std::string s = "CREATE TABLE IF NOT EXISTS " + quoteIdentifier(t.sqlName) + " (";
    bool hasAutoIncrement = false;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        if (i)
            s += ", ";
        s += columnDefinition(t.columns[i]);
        hasAutoIncrement = hasAutoIncrement || t.columns[i].autoIncrement;
    }
    // SQLite accepts one primary key per table, and AUTOINCREMENT has to be declared on the column
    // itself. A table clause beside an autoincrement column would therefore be a second key and
    // make the statement fail.
    if (!t.primaryKey.empty() && !hasAutoIncrement)
        s += ", PRIMARY KEY (" + quotedList(t.primaryKey) + ")";
    for (const auto& key : t.uniqueKeys)
        s += ", UNIQUE (" + quotedList(key.columns) + ")";
    // Table constraints have to follow the last column definition in SQLite's grammar, so they are
    // added after the loop over the columns, behind the key clauses.
    for (auto constraint : t.tableConstraints) {
        s += ", ";
        s += constraint;
    }
    return s + ");";
}

// SQLite limits what can be added this way: a PRIMARY KEY or UNIQUE column is refused, and a NOT
// NULL column needs a default other than NULL.
std::string addColumnStatement(const TableInfo& t, const ColumnInfo& c) {
    return "ALTER TABLE " + quoteIdentifier(t.sqlName) + " ADD COLUMN " + columnDefinition(c) + ";";
}

// ---- values ----

SqlValue toSqlValue(std::int64_t v) { return v; }
SqlValue toSqlValue(const std::string& v) { return v; }
SqlValue toSqlValue(double v) { return v; }
// SQLite has no boolean storage type, so a flag travels as 1 or 0, which get<bool> turns back by
// comparing with zero.
SqlValue toSqlValue(bool v) { return std::int64_t(v ? 1 : 0); }
// Milliseconds are lost here: 1999 ms is stored as 1 and reads back as 1000 ms, so an instant with
// a fraction of a second does not equal itself after a round trip.
SqlValue toSqlValue(const DateTime& v) { return v.storedSeconds(); }
SqlValue toSqlValue(Money v) { return v.dollars(); }

// ---- Where ----

Where::Where(std::string condition, std::vector<SqlValue> binds)
    : condition_(std::move(condition)), binds_(std::move(binds)) {
    // Whitespace alone counts as empty as well. Where::all() uses the private default constructor
    // and so does not pass this check.
    if (condition_.find_first_not_of(" \t\r\n") == std::string::npos)
        throw std::invalid_argument("an empty WHERE condition would match every row: say Where::all()");
}

Where Where::operator&&(const Where& other) const {
    // The two early returns are needed for correctness, not just speed: joining an empty condition
    // would produce "()", which is not valid SQL.
    if (matchesAll())
        return other;
    if (other.matchesAll())
        return *this;
    Where both;
    // The parentheses keep an OR inside its own side: "a = ? OR b = ?" joined with "c = ?" gives
    // "(a = ? OR b = ?) AND (c = ?)". Without them AND would bind tighter and select other rows.
    both.condition_ = "(" + condition_ + ") AND (" + other.condition_ + ")";
    both.binds_ = binds_;
    // Placeholders are numbered by their place in the text, so the binds of the right side must
    // follow those of the left.
    both.binds_.insert(both.binds_.end(), other.binds_.begin(), other.binds_.end());
    return both;
}

// The leading space lets a caller append the clause directly to a statement.
std::string Where::clause() const {
    return matchesAll() ? std::string() : " WHERE (" + condition_ + ")";
}

int CustomValues::indexOf(std::string_view fieldName) const {
    return table_->fieldIndex(fieldName);
}

// Keeps the map sorted by column index with one entry per column, which the single forward pass in
// validateColumns relies on. A second setting of a column replaces the first. With entries for
// columns 2 and 5, a new entry for 3 goes in before 5.
static void setEntry(ColumnMap& map, ColumnEntry entry) {
    for (auto& e : map)
        if (e.index == entry.index) {
            e = std::move(entry);
            return;
        }
    auto at = map.begin();
    while (at != map.end() && at->index < entry.index)
        ++at;
    map.insert(at, std::move(entry));
}

CustomValues& CustomValues::expression(std::string_view fieldName, std::string sql) {
    // Empty text is what marks an entry as a bound value, so an empty expression would be taken
    // for its nullptr value and write NULL.
    if (sql.empty())
        throw std::invalid_argument("an empty SQL expression");
    setEntry(map_, ColumnEntry{indexOf(fieldName), nullptr, std::move(sql)});
    return *this;
}

CustomValues& CustomValues::value(std::string_view fieldName, SqlValue v) {
    setEntry(map_, ColumnEntry{indexOf(fieldName), std::move(v), {}});
    return *this;
}

ColumnMap CustomValues::toColumns() const { return map_; }

std::string CustomValues::toString() const {
    TextForm t(table_->companionClass);
    for (const auto& e : map_) {
        std::string text;
        if (e.isExpression())
            text = e.expression;
        else if (std::holds_alternative<std::nullptr_t>(e.value))
            text = "null";
        else if (auto* i = std::get_if<std::int64_t>(&e.value))
            text = std::to_string(*i);
        else if (auto* d = std::get_if<double>(&e.value))
            text = formatReal(*d);
        else
            text = std::get<std::string>(e.value);
        // Entries come out in column order, whatever the order of the calls that set them, and
        // columns that were not set do not appear.
        t.raw(table_->columns[e.index].fieldName, text);
    }
    return t.str();
}

// ---- validation ----

ValidationReport validateColumns(const TableInfo& table, const ColumnMap& map, bool isInsert) {
    ValidationReport report;
    auto entry = map.begin();
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnInfo& c = table.columns[i];
        // One cursor moves forward through map and columns together, so the map must be in
        // ascending index order. With entries 5, 2 the cursor reaches 5 first and drops 2
        // unchecked, and an insert could then report column 2 as missing.
        while (entry != map.end() && entry->index < static_cast<int>(i))
            ++entry;
        const bool present = entry != map.end() && entry->index == static_cast<int>(i);
        if (!present) {
            // An update may leave out any column, since the stored value then stays; an insert may
            // do so only where the database can fill the gap.
            if (isInsert && c.requiredOnInsert())
                report.failures.push_back({c.fieldName, std::string(kRequiredMessage)});
            continue;
        }
        // The result of an expression is not known until SQLite runs it, so neither the null check
        // nor the length check can apply.
        if (entry->isExpression())
            continue;
        if (std::holds_alternative<std::nullptr_t>(entry->value)) {
            // A default does not help here: SQLite uses it for a column left out of the insert,
            // not for one given an explicit NULL.
            if (!c.nullable)
                report.failures.push_back({c.fieldName, std::string(kNotNullableMessage)});
            continue;
        }
        if (c.maxLength > 0) {
            if (const auto* text = std::get_if<std::string>(&entry->value)) {
                // Lengths count characters, not bytes.
                std::size_t length = 0;
                // In UTF-8 the continuation bytes have the form 10xxxxxx, so skipping them counts
                // code points: "é" is the bytes C3 A9 and counts as 1.
                for (unsigned char ch : *text)
                    if ((ch & 0xC0) != 0x80)
                        ++length;
                if (length < static_cast<std::size_t>(c.minLength))
                    report.failures.push_back(
                        {c.fieldName, "Must at least be " + std::to_string(c.minLength) + " characters long."});
                else if (length > static_cast<std::size_t>(c.maxLength))
                    report.failures.push_back(
                        {c.fieldName, "Must at most be " + std::to_string(c.maxLength) + " characters long."});
            }
        }
    }
    return report;
}

// The field names come from the report, one bullet line per failure, so a column with several
// failures would be listed several times.
static std::string refusalMessage(const std::string& textForm, const ValidationReport& report) {
    std::string m = "Sorry, " + textForm + " cannot be used for that because: \n";
    for (const auto& f : report.failures) {
        m += "\u2022 ";
        m += f.fieldName;
        m += ": " + f.message + "\n";
    }
    return m;
}

InvalidDataException::InvalidDataException(const std::string& textForm, const ValidationReport& report)
    : std::runtime_error(refusalMessage(textForm, report)), report_(report) {}

// ---- reading ----

RowSource::RowSource(sqlite3_stmt* stmt, const TableInfo& table) : stmt_(stmt), table_(&table) {}

// The name lookup runs once here, so that later reads need just an index into positions_. If two
// result columns carry the same name, the first is used; the comparison is case-sensitive.
RowSource::RowSource(sqlite3_stmt* stmt, const TableInfo& table, std::string_view prefix)
    : stmt_(stmt), table_(&table) {
    const int count = sqlite3_column_count(stmt);
    // -1 marks a column the statement does not return. Such a column reads like NULL: getOptional
    // gives nothing, get throws ReadError.
    positions_.assign(table.columns.size(), -1);
    std::string key;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        key.clear();
        if (!prefix.empty()) {
            key.append(prefix);
            key += '.';
        }
        key.append(table.columns[i].sqlName);
        for (int p = 0; p < count; ++p) {
            const char* name = sqlite3_column_name(stmt, p);
            // SQLite may return a null name when it runs out of memory, and comparing a string
            // with a null pointer is undefined.
            if (name && key == name) {
                positions_[i] = p;
                break;
            }
        }
    }
}

// An empty positions_ means that the statement returns the columns in table order, so the index is
// already the position.
int RowSource::position(int column) const { return positions_.empty() ? column : positions_[column]; }

// The cell belongs to the statement and is valid until the next step, reset or finalize, so it
// must not be kept beyond the current row.
sqlite3_value* RowSource::cell(int p) const { return p < 0 ? nullptr : sqlite3_column_value(stmt_, p); }

int RowSource::storedType(sqlite3_value* cell) { return cell ? sqlite3_value_type(cell) : SQLITE_NULL; }

void RowSource::failNull(int column) const {
    const auto& c = table_->columns[column];
    throw ReadError("Cannot read " + std::string(table_->sqlName) + "." + std::string(c.sqlName) +
                    ": the column is NOT NULL but the row holds no value");
}

std::int64_t RowSource::readInteger(int column, sqlite3_value* v, int type) const {
    switch (type) {
    case SQLITE_INTEGER:
        return sqlite3_value_int64(v);
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        // Casting a double outside the 64-bit range is undefined, so the bound lies just below
        // 2^63, about 9.223e18. NaN and infinities are turned away too, and the break leads to the
        // ReadError at the end. Within range 2.9 gives 2 and -2.9 gives -2.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            break;
        return static_cast<std::int64_t>(std::trunc(d));
    }
    case SQLITE_TEXT: {
        // The text is requested before its size, because that call may convert the value, and the
        // size then refers to the converted text.
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int size = sqlite3_value_bytes(v);
        std::int64_t v = 0;
        const char* begin = text;
        // std::from_chars does not accept a leading plus sign, so it is stepped over.
        if (size > 0 && *begin == '+')
            ++begin;
        auto [end, ec] = std::from_chars(begin, text + size, v);
        // The whole text has to be consumed: "42" reads as 42, while "12abc", "1.5", " 7" and an
        // empty text end in the ReadError, as does a number too large for 64 bits.
        if (ec == std::errc() && end == text + size && begin != end)
            return v;
        break;
    }
    default:
        break;
    }
    const auto& c = table_->columns[column];
    throw ReadError("Cannot read " + std::string(table_->sqlName) + "." + std::string(c.sqlName) +
                    ": the stored value is not an integer");
}

// Unlike readInteger, this does not parse text: a cell stored as the text "1.5" is an error here.
double RowSource::readReal(int column, sqlite3_value* v, int type) const {
    switch (type) {
    case SQLITE_INTEGER:
        return static_cast<double>(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    default:
        break;
    }
    const auto& c = table_->columns[column];
    throw ReadError("Cannot read " + std::string(table_->sqlName) + "." + std::string(c.sqlName) +
                    ": the stored value is not a number");
}

Money RowSource::readMoney(int column, sqlite3_value* v, int type) const {
    const double dollars = readReal(column, v, type);
    // A figure that cannot be held in cents comes back empty instead of throwing, so that the
    // error below can name the column and the row.
    if (const auto money = Money::fromDollars(dollars))
        return *money;
    const auto& c = table_->columns[column];
    throw ReadError("Cannot read " + std::string(table_->sqlName) + "." + std::string(c.sqlName) + " of " + rowLabel() +
                    ": the stored amount " + formatReal(dollars) + " is not a whole number of cents in range");
}

// Reads the key from the same statement row that failed. A key column that is NULL or not part of
// the result shows as "?", so building the message does not fail on it: "row id 7" for a single
// key, "row (a=1, b=?)" for two.
std::string RowSource::rowLabel() const {
    std::string label;
    const auto keys = table_->keyColumns();
    for (const std::string_view key : keys) {
        const int index = table_->columnIndex(key);
        sqlite3_value* const v = cell(position(index));
        const int type = storedType(v);
        std::string text = type == SQLITE_NULL ? std::string("?") : readText(v, type);
        label += label.empty() ? "" : ", ";
        label += keys.size() == 1 ? text : std::string(key) + "=" + text;
    }
    if (keys.empty())
        return "a row";
    return keys.size() == 1 ? "row " + std::string(keys.front()) + " " + label : "row (" + label + ")";
}

std::string RowSource::readText(sqlite3_value* v, int type) {
    // Reals go through formatReal rather than SQLite's own conversion, so a number read as text
    // looks the same as in the text forms.
    if (type == SQLITE_FLOAT)
        return formatReal(sqlite3_value_double(v));
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    // Passing the length keeps text behind an embedded zero byte, where a plain C string would
    // end.
    return std::string(text, static_cast<std::size_t>(sqlite3_value_bytes(v)));
}

// The get and getOptional versions that fetch a cell share one pattern: take it once, settle NULL,
// then convert. NULL has to be handled first, because the converters assume a value; readText
// would build a string from a null pointer.
template <>
std::int64_t RowSource::get<std::int64_t>(int column) const {
    sqlite3_value* const v = cell(position(column));
    const int type = storedType(v);
    if (type == SQLITE_NULL)
        failNull(column);
    return readInteger(column, v, type);
}
template <>
std::string RowSource::get<std::string>(int column) const {
    sqlite3_value* const v = cell(position(column));
    const int type = storedType(v);
    if (type == SQLITE_NULL)
        failNull(column);
    return readText(v, type);
}
template <>
double RowSource::get<double>(int column) const {
    sqlite3_value* const v = cell(position(column));
    const int type = storedType(v);
    if (type == SQLITE_NULL)
        failNull(column);
    return readReal(column, v, type);
}
template <>
bool RowSource::get<bool>(int column) const {
    return get<std::int64_t>(column) != 0;
}
// Goes through the integer read, so its conversions and its errors apply to times as well: a
// stored 10 becomes the instant 10000 ms.
template <>
DateTime RowSource::get<DateTime>(int column) const {
    return DateTime::fromSecsSinceEpoch(get<std::int64_t>(column));
}

template <>
Money RowSource::get<Money>(int column) const {
    sqlite3_value* const v = cell(position(column));
    const int type = storedType(v);
    if (type == SQLITE_NULL)
        failNull(column);
    return readMoney(column, v, type);
}

template <>
std::optional<std::int64_t> RowSource::getOptional<std::int64_t>(int column) const {
    sqlite3_value* const v = cell(position(column));
    const int type = storedType(v);
    if (type == SQLITE_NULL)
        return std::nullopt;
    return readInteger(column, v, type);
}
template <>
std::optional<std::string> RowSource::getOptional<std::string>(int column) const {
    sqlite3_value* const v = cell(position(column));
    const int type = storedType(v);
    if (type == SQLITE_NULL)
        return std::nullopt;
    return readText(v, type);
}
template <>
std::optional<double> RowSource::getOptional<double>(int column) const {
    sqlite3_value* const v = cell(position(column));
    const int type = storedType(v);
    if (type == SQLITE_NULL)
        return std::nullopt;
    return readReal(column, v, type);
}
template <>
std::optional<Money> RowSource::getOptional<Money>(int column) const {
    sqlite3_value* const v = cell(position(column));
    const int type = storedType(v);
    if (type == SQLITE_NULL)
        return std::nullopt;
    return readMoney(column, v, type);
}
// Keeps three states apart: NULL gives nothing, 0 gives false and any other number gives true.
template <>
std::optional<bool> RowSource::getOptional<bool>(int column) const {
    auto v = getOptional<std::int64_t>(column);
    return v ? std::optional<bool>(*v != 0) : std::nullopt;
}
template <>
std::optional<DateTime> RowSource::getOptional<DateTime>(int column) const {
    auto v = getOptional<std::int64_t>(column);
    return v ? std::optional<DateTime>(DateTime::fromSecsSinceEpoch(*v)) : std::nullopt;
}

std::optional<Money> moneyOf(const SqlValue& value) {
    if (const auto* d = std::get_if<double>(&value))
        return Money::fromDollarsChecked(*d);
    // SQLite types each result value by itself, so a sum over integers or a literal 0 arrives as
    // an integer even where dollars are meant.
    if (const auto* n = std::get_if<std::int64_t>(&value))
        return Money::fromDollarsChecked(static_cast<double>(*n));
    return std::nullopt;
}

Money moneyOrZero(const std::optional<SqlValue>& value) {
    // The outer test covers a query without a row, value_or covers NULL and text. An amount out of
    // range still throws from moneyOf and does not become zero.
    return value ? moneyOf(*value).value_or(Money()) : Money();
}

// ---- text forms ----

std::string formatReal(double v) {
    // NaN and infinities are handled first, since their to_chars text could otherwise get ".0"
    // appended.
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // Without a precision to_chars writes the shortest text that reads back as the same double,
    // whatever the locale; 64 bytes are ample for that.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, end);
    // 100 is written as "100" and becomes "100.0", while "0.4" and "1e+30" stay as they are, since
    // ".0" behind an exponent would not be a number.
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

TextForm::TextForm(std::string_view className) : text_(std::string(className) + "(") {}

// The typed field overloads end here, so separators are handled in one place. The closing
// parenthesis is added by str(), which leaves the form open for more fields.
TextForm& TextForm::raw(std::string_view name, std::string_view text) {
    if (!first_)
        text_ += ", ";
    first_ = false;
    text_.append(name);
    text_ += ": ";
    text_.append(text);
    // The Value overload of field reads this back from an inner form to wrap it: 7 is first
    // written there as "7", then appears in the outer form as "Value(7)".
    lastValue_.assign(text);
    return *this;
}

TextForm& TextForm::field(std::string_view name, std::int64_t v) { return raw(name, std::to_string(v)); }
TextForm& TextForm::field(std::string_view name, const std::string& v) { return raw(name, v); }
TextForm& TextForm::field(std::string_view name, double v) { return raw(name, formatReal(v)); }
TextForm& TextForm::field(std::string_view name, bool v) { return raw(name, v ? "true" : "false"); }
TextForm& TextForm::field(std::string_view name, const DateTime& v) { return raw(name, v.toString()); }
TextForm& TextForm::field(std::string_view name, Money v) { return raw(name, formatReal(v.dollars())); }

// ---- hashing ----

std::size_t hashOne(std::int64_t v) { return std::hash<std::int64_t>()(v); }
std::size_t hashOne(const std::string& v) { return std::hash<std::string>()(v); }
// 0.0 and -0.0 compare equal but differ in their bits, so both are hashed as 0.0; equal rows must
// have equal hashes.
std::size_t hashOne(double v) { return std::hash<double>()(v == 0.0 ? 0.0 : v); }
std::size_t hashOne(bool v) { return v ? 1231 : 1237; }
// Hashes the full milliseconds because DateTime compares by them, not by the stored seconds.
std::size_t hashOne(const DateTime& v) { return std::hash<std::int64_t>()(v.msSinceEpoch()); }
std::size_t hashOne(Money v) { return std::hash<std::int64_t>()(v.cents()); }

} // namespace glimmerpad::db
