/*
 * Turns JSON members into typed values, in two parallel families: one over the JSON tree and one
 * over a parsed `JsonView`. A named reader looks its member up, treating null as missing, then
 * hands the value to a checker for that kind, which converts it or throws through `fail`. The
 * optional readers return none for an absent member but still throw on a wrong kind. Date-time
 * texts of both families go through one parser, `parseIsoFields`, whose three callers differ in
 * the form of their result. A rule changed in one family has to be changed in the other too.
 */
#include "core/models/json_read.h"
#include "core/models/reply_date_time.h"

#include "core/utils/local_times.h"
#include "core/utils/local_wall_time.h"

#include <QTimeZone>

#include <cmath>

namespace glimmerpad::models {

// The base class is built first, so the message copies both strings before they are moved into the
// members. Path "price" with problem "must be a number" reads "price must be a number".
JsonDecodeError::JsonDecodeError(std::string path, std::string problem)
    : std::runtime_error(path.empty() ? problem : path + " " + problem), path_(std::move(path)),
      problem_(std::move(problem)) {}

// Errors gain their full path from the inside out, one call for each enclosing level that catches
// and rethrows.
JsonDecodeError JsonDecodeError::within(const std::string& outer) const {
    // An empty path means the enclosing value itself is at fault, so its name stands alone; this
    // also keeps `front()` below off an empty string.
    if (path_.empty()) {
        return {outer, problem_};
    }
    // An index joins directly and a name takes a dot: "[2]" within "services" gives "services[2]",
    // and "price" within that gives "services[2].price".
    return {outer + (path_.front() == '[' ? "" : ".") + path_, problem_};
}

namespace {

// A read position over text it does not own, so the text must outlive the cursor. A failed
// `digits` or `eat` leaves the position where it was.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;

    bool done() const { return i >= s.size(); }
    // The NUL returned at the end matches none of the characters the parser asks for, so `eat`
    // needs no bounds check of its own.
    char peek() const { return done() ? '\0' : s[i]; }

    // Exactly n ASCII digits.
    bool digits(int n, int& out) {
        // Checked up front so that the loop can index without looking at the end again.
        if (i + static_cast<std::size_t>(n) > s.size()) {
            return false;
        }
        int v = 0;
        for (int k = 0; k < n; ++k) {
            const char c = s[i + static_cast<std::size_t>(k)];
            if (c < '0' || c > '9') {
                return false;
            }
            v = v * 10 + (c - '0');
        }
        // Position and result change only once all n digits are accepted.
        i += static_cast<std::size_t>(n);
        out = v;
        return true;
    }

    bool eat(char c) {
        if (peek() == c) {
            ++i;
            return true;
        }
        return false;
    }
};

} // namespace

namespace {

// The fields of ISO 8601 date or date-time text; `offsetSeconds` only with a zone designator.
struct IsoFields {
    // Calendar and clock values exactly as written, not yet shifted by the offset.
    QDate date;
    QTime time;
    // None and zero differ: none means local time, zero means UTC.
    std::optional<int> offsetSeconds;
};

// Reads strictly left to right and gives none at the first thing that does not fit. The date is
// required; time, seconds, fraction and zone may each be left out, but a zone needs a time before
// it.
std::optional<IsoFields> parseIsoFields(std::string_view text) {
    Cursor c{text};
    int year = 0, month = 0, day = 0;
    if (!c.digits(4, year) || !c.eat('-') || !c.digits(2, month) || !c.eat('-') || !c.digits(2, day)) {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    // Digits alone do not make a date: 2025-02-30 has the right shape and is refused here.
    if (!date.isValid()) {
        return std::nullopt;
    }
    int hour = 0, minute = 0, second = 0, msec = 0;
    // A date alone stands for midnight, and with no offset the callers take it as local midnight.
    if (c.done()) {
        return IsoFields{date, QTime(0, 0), std::nullopt};
    }
    if (!(c.eat('T') || c.eat('t') || c.eat(' '))) {
        return std::nullopt;
    }
    if (!c.digits(2, hour) || !c.eat(':') || !c.digits(2, minute)) {
        return std::nullopt;
    }
    if (c.eat(':')) {
        if (!c.digits(2, second)) {
            return std::nullopt;
        }
        // A fraction is accepted only after seconds, with a point or a comma.
        if (c.eat('.') || c.eat(',')) {
            int scale = 100;
            int count = 0;
            // Each digit weighs a tenth of the one before, and after three the integer scale
            // reaches 0, so later digits are consumed without effect. ".1239" adds 100, 20, 3 and
            // 0, giving 123 ms: cut off, not rounded.
            while (!c.done() && c.peek() >= '0' && c.peek() <= '9') {
                msec += (c.peek() - '0') * scale;
                scale /= 10;
                ++c.i;
                ++count;
            }
            // A separator with no digit after it, as in "10:00:00.", is malformed.
            if (count == 0) {
                return std::nullopt;
            }
        }
    }
    // Two digits can reach 99, so the ranges are checked before `QTime` is built. An hour of 24
    // and a leap second of 60 are both refused.
    if (hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    const QTime time(hour, minute, second, msec);
    if (c.done()) {
        return IsoFields{date, time, std::nullopt};
    }
    int offsetSeconds = 0;
    if (c.eat('Z') || c.eat('z')) {
        offsetSeconds = 0;
    } else if (c.peek() == '+' || c.peek() == '-') {
        // The sign has to be taken before the cursor steps past it.
        const int sign = c.peek() == '-' ? -1 : 1;
        ++c.i;
        int oh = 0, om = 0;
        if (!c.digits(2, oh)) {
            return std::nullopt;
        }
        // Minutes may be missing, and the colon before them is optional, but a colon with nothing
        // after it fails.
        if (!c.done()) {
            c.eat(':');
            if (!c.digits(2, om)) {
                return std::nullopt;
            }
        }
        if (oh > 23 || om > 59) {
            return std::nullopt;
        }
        // East of UTC is positive: "-05:30" gives -(18000 + 1800) = -19800 seconds.
        offsetSeconds = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    // Anything left over, such as a second designator or a trailing space, refuses the whole text.
    if (!c.done()) {
        return std::nullopt;
    }
    return IsoFields{date, time, offsetSeconds};
}

} // namespace

// The offset is subtracted to reach UTC: "2025-03-05T10:00+08:00" is 10:00 less 28800 seconds, so
// 02:00 UTC.
std::optional<QDateTime> parseIsoDateTime(std::string_view text) {
    const auto f = parseIsoFields(text);
    if (!f) {
        return std::nullopt;
    }
    if (!f->offsetSeconds) {
        return QDateTime(f->date, f->time, Qt::LocalTime);
    }
    // The instant given with a designator, held in UTC.
    return QDateTime(f->date, f->time, Qt::UTC).addSecs(-*f->offsetSeconds);
}

// Reads as `parseIsoDateTime` does except for text without a designator, whose result is not a
// `Qt::LocalTime` value. Code that tests `timeSpec()` will see the difference.
std::optional<QDateTime> parseReplyDateTime(std::string_view text) {
    const auto f = parseIsoFields(text);
    if (!f) {
        return std::nullopt;
    }
    if (!f->offsetSeconds) {
        // A wall time here, held at the offset that instant has (never Qt::UTC; its date() and time()
        // the local ones): the zone's rules are read once, not once per value as a Qt::LocalTime value
        // would have them read.
        return utils::LocalTimes::recent().wallTime(f->date, f->time);
    }
    return QDateTime(f->date, f->time, Qt::UTC).addSecs(-*f->offsetSeconds);
}

std::optional<std::int64_t> parseIsoInstantMs(std::string_view text) {
    const auto f = parseIsoFields(text);
    if (!f) {
        return std::nullopt;
    }
    // Only this case needs the zone's rules; with a designator the instant is plain arithmetic.
    if (!f->offsetSeconds) {
        return utils::localWallTimeMs(f->date, f->time);
    }
    constexpr std::int64_t epochJulianDay = 2440588; // 1970-01-01
    // Whole days since the epoch, plus the time of day, less the offset. "1970-01-02T00:00+01:00"
    // gives 86,400,000 + 0 - 3,600,000 = 82,800,000.
    return (f->date.toJulianDay() - epochJulianDay) * 86'400'000 + f->time.msecsSinceStartOfDay() -
           std::int64_t(*f->offsetSeconds) * 1000;
}

// A value that is not `Qt::UTC` prints its own wall time with no designator, even when it is held
// at a fixed offset. `parseIsoDateTime` would read that text back as local time.
QString formatIsoDateTime(const QDateTime& t) {
    QString text = t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (t.timeSpec() == Qt::UTC) {
        text.append(QLatin1Char('Z'));
    }
    return text;
}

namespace json {

// Declared `[[noreturn]]`, which is why value-returning readers may end in a call to it.
void fail(const char* key, const char* problem) { throw JsonDecodeError(key, problem); }

void requireObject(const Json& value, const char* what) {
    if (!value.is_object()) {
        throw JsonDecodeError(what, "must be an object");
    }
}

namespace {

std::int64_t readInteger(const Json& v, const char* key) {
    if (v.is_number_integer()) {
        // The library counts unsigned values as integers too, and one above INT64_MAX would turn
        // negative in the conversion below, so 9223372036854775808 is refused.
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            fail(key, "is out of range");
        }
        return v.get<std::int64_t>();
    }
    fail(key, "must be an integer");
}

std::int64_t readWhole(const Json& v, const char* key) {
    // Integers skip the double path, since a double cannot hold every integer above 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    if (v.is_number_integer()) {
        return readInteger(v, key);
    }
    if (v.is_number_float()) {
        // Truncation comes before the range test, so 2.9 gives 2 and -2.9 gives -2. The test must
        // precede the cast, because casting a double that does not fit is undefined behaviour.
        const double d = std::trunc(v.get<double>());
        // 2^63 is the first value that does not fit.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) {
            fail(key, "is out of range");
        }
        return static_cast<std::int64_t>(d);
    }
    fail(key, "must be a number");
}

double readDecimal(const Json& v, const char* key) {
    if (!v.is_number()) {
        fail(key, "must be a number");
    }
    return v.get<double>();
}

Money readMoney(const Json& v, const char* key) {
    // `fromDollars` gives none for a figure it cannot hold as cents, which becomes a failure here
    // instead of a wrong amount.
    const auto cents = Money::fromDollars(readDecimal(v, key));
    if (!cents) {
        fail(key, "is not an amount of money");
    }
    return *cents;
}

QString readText(const Json& v, const char* key) {
    if (!v.is_string()) {
        fail(key, "must be a text");
    }
    // Borrowed by reference to avoid copying the string; passing the length keeps any NUL
    // character inside the text.
    const auto& s = v.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QDateTime readDateTime(const Json& v, const char* key) {
    if (!v.is_string()) {
        fail(key, "must be a date-time text");
    }
    auto parsed = parseIsoDateTime(v.get_ref<const std::string&>());
    if (!parsed) {
        fail(key, "is not an ISO 8601 date-time");
    }
    return *parsed;
}

std::int64_t readInstantMs(const Json& v, const char* key) {
    if (!v.is_string()) {
        fail(key, "must be a date-time text");
    }
    const auto parsed = parseIsoInstantMs(v.get_ref<const std::string&>());
    if (!parsed) {
        fail(key, "is not an ISO 8601 date-time");
    }
    return *parsed;
}

// Returns a reference into the caller's tree, valid only while that tree lives unchanged. A member
// present as null fails like a missing one.
const Json& required(const Json& object, const char* key) {
    const Json* v = member(object, key);
    if (v == nullptr) {
        fail(key, "is required");
    }
    return *v;
}

} // namespace

std::optional<std::int64_t> optInteger(const Json& object, const char* key) {
    const Json* v = member(object, key);
    return v ? std::optional(readInteger(*v, key)) : std::nullopt;
}
std::int64_t integer(const Json& object, const char* key) { return readInteger(required(object, key), key); }

std::optional<std::int64_t> optWhole(const Json& object, const char* key) {
    const Json* v = member(object, key);
    return v ? std::optional(readWhole(*v, key)) : std::nullopt;
}
std::int64_t whole(const Json& object, const char* key) { return readWhole(required(object, key), key); }

std::optional<double> optDecimal(const Json& object, const char* key) {
    const Json* v = member(object, key);
    return v ? std::optional(readDecimal(*v, key)) : std::nullopt;
}
double decimal(const Json& object, const char* key) { return readDecimal(required(object, key), key); }

std::optional<Money> optMoney(const Json& object, const char* key) {
    const Json* v = member(object, key);
    return v ? std::optional(readMoney(*v, key)) : std::nullopt;
}
Money money(const Json& object, const char* key) { return readMoney(required(object, key), key); }

std::optional<QString> optText(const Json& object, const char* key) {
    const Json* v = member(object, key);
    return v ? std::optional(readText(*v, key)) : std::nullopt;
}
QString text(const Json& object, const char* key) { return readText(required(object, key), key); }

// Looks the member up directly because every other outcome, null and wrong kinds included, simply
// means false.
bool flag(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Stricter than `flag`: absent is false, but a value such as "true" in quotes or 1 throws.
bool boolean(const Json& object, const char* key) {
    const Json* v = member(object, key);
    if (v == nullptr) {
        return false;
    }
    if (!v->is_boolean()) {
        fail(key, "must be a boolean");
    }
    return v->get<bool>();
}

std::optional<QDateTime> optDateTime(const Json& object, const char* key) {
    const Json* v = member(object, key);
    return v ? std::optional(readDateTime(*v, key)) : std::nullopt;
}
QDateTime dateTime(const Json& object, const char* key) { return readDateTime(required(object, key), key); }

std::optional<std::int64_t> optInstantMs(const Json& object, const char* key) {
    const Json* v = member(object, key);
    return v ? std::optional(readInstantMs(*v, key)) : std::nullopt;
}
std::int64_t instantMs(const Json& object, const char* key) { return readInstantMs(required(object, key), key); }

// An empty list gives an empty result, which differs from the none of an absent member.
std::optional<QStringList> optTextList(const Json& object, const char* key) {
    const Json* v = member(object, key);
    if (v == nullptr) {
        return std::nullopt;
    }
    if (!v->is_array()) {
        fail(key, "must be a list");
    }
    QStringList out;
    out.reserve(static_cast<qsizetype>(v->size()));
    for (const Json& element : *v) {
        // One bad element refuses the list, and the error names the list's key without the
        // element's index.
        if (!element.is_string()) {
            fail(key, "must hold only texts");
        }
        const auto& s = element.get_ref<const std::string&>();
        out.append(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
    }
    return out;
}

// The checks run the normal reader and drop its value, so they throw exactly what a read would.
void checkOptNumber(const Json& object, const char* key) { (void)optDecimal(object, key); }
void checkNumber(const Json& object, const char* key) { (void)decimal(object, key); }
// Tests the kind directly, which spares building a `QString` only to discard it.
void checkOptText(const Json& object, const char* key) {
    const Json* v = member(object, key);
    if (v != nullptr && !v->is_string()) {
        fail(key, "must be a text");
    }
}
void checkText(const Json& object, const char* key) {
    if (!required(object, key).is_string()) {
        fail(key, "must be a text");
    }
}
void checkOptInteger(const Json& object, const char* key) { (void)optInteger(object, key); }
void checkInteger(const Json& object, const char* key) { (void)integer(object, key); }
void checkDateTime(const Json& object, const char* key) { (void)dateTime(object, key); }

// The rules over a parsed view, member for member those above.

void requireObject(JsonView value, const char* what) {
    if (!value.isObject())
        throw JsonDecodeError(what, "must be an object");
}

// Decides by kind alone. The unsigned kind is refused without looking at its value, so an integer
// that fits must reach here tagged `integer`.
std::int64_t integerOf(JsonView v, const char* key) {
    switch (v.kind()) {
    case JsonView::Kind::integer: return v.asInt64();
    case JsonView::Kind::unsignedInteger: fail(key, "is out of range");
    default: fail(key, "must be an integer");
    }
}

std::int64_t wholeOf(JsonView v, const char* key) {
    switch (v.kind()) {
    case JsonView::Kind::integer:
    // Sent to `integerOf` so that an integer keeps its exact value and the unsigned kind gets the
    // same range error.
    case JsonView::Kind::unsignedInteger: return integerOf(v, key);
    case JsonView::Kind::decimal: {
        const double d = std::trunc(v.asDouble());
        // The upper bound is excluded and the lower included, because -2^63 fits in 64 bits and
        // 2^63 does not.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            fail(key, "is out of range");
        return static_cast<std::int64_t>(d);
    }
    default: fail(key, "must be a number");
    }
}

double decimalOf(JsonView v, const char* key) {
    if (!v.isNumber())
        fail(key, "must be a number");
    return v.asDouble();
}

Money moneyOf(JsonView v, const char* key) {
    const auto cents = Money::fromDollars(decimalOf(v, key));
    if (!cents)
        fail(key, "is not an amount of money");
    return *cents;
}

QString textOf(JsonView v, const char* key) {
    if (!v.isText())
        fail(key, "must be a text");
    return qtext(v);
}

// Uses `parseReplyDateTime` where the tree reader uses `parseIsoDateTime`, so text without a
// designator comes back at a fixed offset, not as `Qt::LocalTime`.
QDateTime dateTimeOf(JsonView v, const char* key) {
    if (!v.isText())
        fail(key, "must be a date-time text");
    auto parsed = parseReplyDateTime(v.asText());
    if (!parsed)
        fail(key, "is not an ISO 8601 date-time");
    return *parsed;
}

bool booleanOf(JsonView v, const char* key) {
    // `boolean` has already filtered null out through `member`; this test serves callers that pass
    // a list element or a value found another way.
    if (v.isNull())
        return false;
    if (!v.isBoolean())
        fail(key, "must be a boolean");
    return v.asBool();
}

namespace {

std::int64_t viewInstantMs(JsonView v, const char* key) {
    if (!v.isText())
        fail(key, "must be a date-time text");
    const auto parsed = parseIsoInstantMs(v.asText());
    if (!parsed)
        fail(key, "is not an ISO 8601 date-time");
    return *parsed;
}

// The view counterpart of `required`: it gives back a view by value, where the tree version gives
// a reference.
JsonView requiredView(JsonView object, const char* key) {
    const auto v = member(object, key);
    if (!v)
        fail(key, "is required");
    return *v;
}

} // namespace

std::optional<std::int64_t> optInteger(JsonView object, const char* key) {
    const auto v = member(object, key);
    return v ? std::optional(integerOf(*v, key)) : std::nullopt;
}
std::int64_t integer(JsonView object, const char* key) { return integerOf(requiredView(object, key), key); }

std::optional<std::int64_t> optWhole(JsonView object, const char* key) {
    const auto v = member(object, key);
    return v ? std::optional(wholeOf(*v, key)) : std::nullopt;
}
std::int64_t whole(JsonView object, const char* key) { return wholeOf(requiredView(object, key), key); }

std::optional<double> optDecimal(JsonView object, const char* key) {
    const auto v = member(object, key);
    return v ? std::optional(decimalOf(*v, key)) : std::nullopt;
}
double decimal(JsonView object, const char* key) { return decimalOf(requiredView(object, key), key); }

std::optional<Money> optMoney(JsonView object, const char* key) {
    const auto v = member(object, key);
    return v ? std::optional(moneyOf(*v, key)) : std::nullopt;
}
Money money(JsonView object, const char* key) { return moneyOf(requiredView(object, key), key); }

std::optional<QString> optText(JsonView object, const char* key) {
    const auto v = member(object, key);
    return v ? std::optional(textOf(*v, key)) : std::nullopt;
}
QString text(JsonView object, const char* key) { return textOf(requiredView(object, key), key); }

// Uses `find`, not `member`: null is no boolean, so it ends as false without a separate test.
bool flag(JsonView object, const char* key) {
    const auto v = object.find(key);
    return v && v->isBoolean() && v->asBool();
}

bool boolean(JsonView object, const char* key) {
    const auto v = member(object, key);
    return v ? booleanOf(*v, key) : false;
}

std::optional<QDateTime> optDateTime(JsonView object, const char* key) {
    const auto v = member(object, key);
    return v ? std::optional(dateTimeOf(*v, key)) : std::nullopt;
}
QDateTime dateTime(JsonView object, const char* key) { return dateTimeOf(requiredView(object, key), key); }

std::optional<std::int64_t> optInstantMs(JsonView object, const char* key) {
    const auto v = member(object, key);
    return v ? std::optional(viewInstantMs(*v, key)) : std::nullopt;
}
std::int64_t instantMs(JsonView object, const char* key) { return viewInstantMs(requiredView(object, key), key); }

// Follows the tree version: none when absent, and a single element that is not a text fails the
// whole list under its key.
std::optional<QStringList> optTextList(JsonView object, const char* key) {
    const auto v = member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->isList())
        fail(key, "must be a list");
    QStringList out;
    out.reserve(static_cast<qsizetype>(v->size()));
    for (const JsonView element : v->elements()) {
        if (!element.isText())
            fail(key, "must hold only texts");
        out.append(qtext(element));
    }
    return out;
}

void checkOptNumber(JsonView object, const char* key) { (void)optDecimal(object, key); }
void checkNumber(JsonView object, const char* key) { (void)decimal(object, key); }
void checkOptText(JsonView object, const char* key) {
    const auto v = member(object, key);
    if (v && !v->isText())
        fail(key, "must be a text");
}
void checkText(JsonView object, const char* key) {
    if (!requiredView(object, key).isText())
        fail(key, "must be a text");
}
void checkOptInteger(JsonView object, const char* key) { (void)optInteger(object, key); }
void checkInteger(JsonView object, const char* key) { (void)integer(object, key); }
// Parses the text in full, so an impossible date fails here as well as a value of the wrong kind.
void checkDateTime(JsonView object, const char* key) { (void)dateTime(object, key); }

} // namespace json
} // namespace glimmerpad::models
