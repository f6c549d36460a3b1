/*
 * Checks the rules that read members out of JSON by running one set of inputs through two sources,
 * the parsed JsonDocument view and the Json tree, and comparing results as plain strings. Failures
 * are caught and turned into strings as well, so a value and a JsonDecodeError can stand in the
 * same table column. Later tests cover which texts parse at all, repeated members, lists and
 * nested objects, and how long documents live beside one another and beside their thread's
 * parsers. The last test reads wall times under several process time zones and compares them with
 * what Qt makes of the same date and time.
 */
#include "core/models/json_read.h"
#include "core/models/reply_date_time.h"
#include "scoped_time_zone.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace glimmerpad;
using namespace glimmerpad::models;

namespace {

// What a rule made of member "v": its value as text, or the failure's path and problem.
template <class Object>
using ReadJsonRule = std::function<std::string(const Object&)>;

// Turns a rule's result into text that also tells its kind, so that a right number of the wrong
// type cannot pass. Money gets a "c" after its cents, and a date-time ends in "U" when its spec is
// UTC and in "L" otherwise: "2025-03-05T10:00:00.250L" was read as a local time.
template <class T>
std::string shown(const std::optional<T>& v) {
    if (!v)
        return "none";
    // The branches are chosen at compile time because each calls members that only its own type
    // has. Types not named here fall through to std::to_string, which prints a double with six
    // decimals, hence "150.000000" for 1.5e2.
    if constexpr (std::is_same_v<T, QString>)
        return "'" + v->toStdString() + "'";
    else if constexpr (std::is_same_v<T, Money>)
        return std::to_string(v->cents()) + "c";
    else if constexpr (std::is_same_v<T, QDateTime>)
        return (v->timeSpec() == Qt::UTC ? v->toString(Qt::ISODateWithMs).toStdString() + "U"
                                         : v->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() + "L");
    else if constexpr (std::is_same_v<T, QStringList>)
        return v->join('|').toStdString();
    else
        return std::to_string(*v);
}

// Runs the rule of that name on member "v". Being a template, the same body serves the view and
// the tree, so each rule needs an overload for both. A decode error comes back as "fails", path
// and problem, while any other exception escapes and fails the test.
template <class Object>
std::string readWith(const char* rule, const Object& o) {
    namespace j = json;
    try {
        const std::string r = rule;
        if (r == "integer")
            return shown(std::optional(j::integer(o, "v")));
        if (r == "optInteger")
            return shown(j::optInteger(o, "v"));
        if (r == "whole")
            return shown(std::optional(j::whole(o, "v")));
        if (r == "optWhole")
            return shown(j::optWhole(o, "v"));
        if (r == "decimal")
            return shown(std::optional(j::decimal(o, "v")));
        if (r == "money")
            return shown(std::optional(j::money(o, "v")));
        if (r == "optMoney")
            return shown(j::optMoney(o, "v"));
        if (r == "text")
            return shown(std::optional(j::text(o, "v")));
        if (r == "optText")
            return shown(j::optText(o, "v"));
        // These two return a plain bool and differ in strictness. For flag, whatever is not the
        // literal true reads as false, even 1 or "true"; boolean also takes null as false but
        // refuses 1.
        if (r == "flag")
            return j::flag(o, "v") ? "true" : "false";
        if (r == "boolean")
            return j::boolean(o, "v") ? "true" : "false";
        if (r == "dateTime")
            return shown(std::optional(j::dateTime(o, "v")));
        if (r == "optDateTime")
            return shown(j::optDateTime(o, "v"));
        if (r == "instantMs")
            return shown(j::optInstantMs(o, "v"));
        if (r == "textList")
            return shown(j::optTextList(o, "v"));
        // The check rules return no value, so "ok" stands for having come back without throwing.
        if (r == "checkText") {
            j::checkText(o, "v");
            return "ok";
        }
        if (r == "checkOptNumber") {
            j::checkOptNumber(o, "v");
            return "ok";
        }
        // A misspelt rule name in the table gives this text, which matches no expected value, so
        // the case fails instead of being skipped.
        return "no such rule";
    } catch (const JsonDecodeError& e) {
        return "fails " + e.path() + " " + e.problem();
    }
}

} // namespace

// Every rule over the parsed view gives what it gives over a tree: the same value, or the same
// failure naming the same member.
TEST(JsonReadingRules, TheViewReadsAsTheTreeDoes) {
    // Many rows sit on a boundary. 9223372036854775808 is one more than a signed 64-bit integer
    // holds but still fits an unsigned one, so integer calls it out of range; 18446744073709551616
    // is 2^64, fits neither and counts as a decimal, so it "must be an integer". whole cuts
    // towards zero (12.9 gives 12, -12.9 gives -12), and money rounds a half cent away from zero
    // (49.995 gives 5000c, -0.005 gives -1c).
    const struct {
        const char* rule;
        const char* value; // member "v" of the object read, or nothing for a missing one
        const char* expected;
    } cases[] = {
        {"integer", "12", "12"},
        {"integer", "-9223372036854775808", "-9223372036854775808"},
        {"integer", "12.0", "fails v must be an integer"},
        {"integer", "9223372036854775808", "fails v is out of range"},
        {"integer", "18446744073709551616", "fails v must be an integer"},
        {"integer", "\"12\"", "fails v must be an integer"},
        {"integer", nullptr, "fails v is required"},
        {"integer", "null", "fails v is required"},
        {"optInteger", "null", "none"},
        {"optInteger", "-0", "0"},
        {"whole", "12.9", "12"},
        {"whole", "-12.9", "-12"},
        {"whole", "18446744073709551615", "fails v is out of range"},
        {"whole", "1e300", "fails v is out of range"},
        {"whole", "true", "fails v must be a number"},
        {"optWhole", nullptr, "none"},
        {"decimal", "1.5e2", "150.000000"},
        {"decimal", "18446744073709551616", "18446744073709551616.000000"},
        {"money", "49.995", "5000c"},
        {"money", "-0.005", "-1c"},
        {"money", "12", "1200c"},
        {"money", "1e300", "fails v is not an amount of money"},
        {"money", "\"4.50\"", "fails v must be a number"},
        {"optMoney", "null", "none"},
        {"text", "\"caf\\u00e9 \\ud83d\\ude00\"", "'caf\xc3\xa9 \xf0\x9f\x98\x80'"},
        {"text", "\"\"", "''"},
        {"text", "5", "fails v must be a text"},
        {"optText", "null", "none"},
        {"flag", "true", "true"},
        {"flag", "1", "false"},
        {"flag", "\"true\"", "false"},
        {"flag", nullptr, "false"},
        {"boolean", "false", "false"},
        {"boolean", "null", "false"},
        {"boolean", "1", "fails v must be a boolean"},
        {"dateTime", "\"2025-03-05T10:00:00Z\"", "2025-03-05T10:00:00.000ZU"},
        {"dateTime", "\"2025-03-05T10:00:00.25\"", "2025-03-05T10:00:00.250L"},
        {"dateTime", "\"2025-02-30\"", "fails v is not an ISO 8601 date-time"},
        {"dateTime", "1741168800000", "fails v must be a date-time text"},
        {"optDateTime", "null", "none"},
        {"instantMs", "\"1970-01-01T00:00:01Z\"", "1000"},
        {"instantMs", "\"soon\"", "fails v is not an ISO 8601 date-time"},
        {"textList", "[\"a\",\"b\"]", "a|b"},
        {"textList", "[\"a\",1]", "fails v must hold only texts"},
        {"textList", "\"a\"", "fails v must be a list"},
        {"checkText", "3", "fails v must be a text"},
        {"checkOptNumber", "\"3\"", "fails v must be a number"},
        {"checkOptNumber", "null", "ok"},
    };
    for (const auto& c : cases) {
        // A null value leaves "v" out altogether, which is a different case from the text "null".
        // The member "w" is there so that "v" is not the first one and the object is not empty
        // when "v" is missing.
        const std::string text = c.value ? std::string(R"({"w":1,"v":)") + c.value + "}" : R"({"w":1})";
        SCOPED_TRACE(std::string(c.rule) + " of " + text);
        const JsonDocument document(text);
        const std::string viewed = readWith(c.rule, document.root());
        EXPECT_EQ(viewed, c.expected);
        // The tree is held against the view's result rather than the expected text, so a
        // disagreement between the two sources shows up separately from a wrong expectation.
        EXPECT_EQ(readWith(c.rule, Json::parse(text)), viewed);
    }
}

// What the text of a reply must be, as every reader has taken it.
TEST(JsonReadingRules, TextThatIsNoJsonValueIsRefused) {
    // The text is a std::string because some rows hold raw bytes that are not valid UTF-8. A byte
    // order mark is accepted only as the very first bytes: the same mark after one space is
    // refused. A number too large for a double is refused, while an integer too large for 64 bits
    // still reads.
    const struct {
        const char* name;
        std::string text;
        bool reads;
    } cases[] = {
        {"empty", "", false},
        {"white space only", " \r\n\t", false},
        {"trailing text", R"({"a":1} x)", false},
        {"a second value", R"({"a":1} {})", false},
        {"trailing white space", "{\"a\":1}\n  ", true},
        {"a byte order mark", "\xEF\xBB\xBF{\"a\":1}", true},
        {"a byte order mark after white space", " \xEF\xBB\xBF{\"a\":1}", false},
        {"invalid UTF-8", "{\"a\":\"\xff\"}", false},
        {"a truncated sequence", "{\"a\":\"\xc3\"}", false},
        {"a lone high surrogate", R"({"a":"\ud800"})", false},
        {"a lone low surrogate", R"({"a":"\udc00"})", false},
        {"a high surrogate before a letter", R"({"a":"\ud800\u0041"})", false},
        {"a trailing comma", R"([1,])", false},
        {"a number beyond a double", R"([1e400])", false},
        {"an integer beyond 64 bits", R"([18446744073709551616, -9223372036854775809])", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JsonDocument::tryParse(c.text).has_value(), c.reads);
        // With exceptions turned off, a failed parse returns a discarded value, so this line
        // compares acceptance alone. Both parsers must draw the line at the same place.
        EXPECT_EQ(!Json::parse(c.text, nullptr, false).is_discarded(), c.reads) << "as a tree reads it";
        if (!c.reads) {
            try {
                // The second argument names the text in the error. Each refused text must report
                // that name as its path, and one common problem, whatever the actual fault in it
                // was.
                const JsonDocument refused(c.text, "journal");
                ADD_FAILURE() << "read";
            } catch (const JsonDecodeError& e) {
                EXPECT_EQ(e.path(), "journal");
                EXPECT_EQ(e.problem(), "is not JSON");
            }
        }
    }

    // Integers beyond 64 bits are the decimal numbers a tree makes of them, and text keeps its digits.
    const JsonDocument big(R"([18446744073709551616, -9223372036854775809, "18446744073709551616x", 7])");
    const JsonView list = big.root();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_TRUE(list.at(0)->isDecimal());
    // 18446744073709551616 is 2^64 and a double holds it exactly. The next value,
    // -9223372036854775809, is not representable, so the literal on the left and the parsed number
    // must round to the same double.
    EXPECT_EQ(list.at(0)->asDouble(), 18446744073709551616.0);
    EXPECT_EQ(list.at(1)->asDouble(), -9223372036854775809.0);
    EXPECT_EQ(list.at(2)->asText(), "18446744073709551616x");
    EXPECT_EQ(list.at(3)->asInt64(), 7);
    EXPECT_EQ(list.toJson(), Json::parse(R"([18446744073709551616, -9223372036854775809, "18446744073709551616x", 7])"));
}

// A member given twice counts as its last value, where it is looked up, listed or turned into a tree.
TEST(JsonReadingRules, AMemberGivenTwiceCountsAsItsLast) {
    // The second "tags" replaces a null with a list. A lookup that stopped at the first one would
    // read no list at all, and one that skipped nulls would not be caught by "id" alone.
    const std::string text = R"({"id":1,"name":"first","id":2,"tags":null,"tags":["x"]})";
    const JsonDocument document(text);
    const JsonView o = document.root();
    EXPECT_EQ(json::integer(o, "id"), 2);
    EXPECT_EQ(json::optTextList(o, "tags"), QStringList{"x"});
    EXPECT_EQ(o.toJson(), Json::parse(text));
    EXPECT_EQ(o.toJson().dump(), R"({"id":2,"name":"first","tags":["x"]})");
    // size counts members as they are written, repeats included: five here, though the tree made
    // from the same object has three. It is therefore no count of distinct names.
    EXPECT_EQ(o.size(), 5u);
    std::string names;
    // Iteration likewise visits each written member in order, so both "id" and both "tags" keys
    // appear.
    for (const JsonView::Member m : o.members())
        names += std::string(m.key) + " ";
    EXPECT_EQ(names, "id name id tags tags ");
}

// A list of objects read element by element: null and blank are empty, and a failure names its place.
namespace {
// An element type whose fromJson takes a view. The name falls back to an empty text when it is
// missing or null, so only a bad id or a name of the wrong kind makes an element fail.
struct NamedThing {
    std::int64_t id = 0;
    QString name;
    static NamedThing fromJson(JsonView o) { return {json::integer(o, "id"), json::optText(o, "name").value_or("")}; }
};
// Its fromJson takes a Json tree instead, so the same decodeList call must also serve element
// types that read from trees.
struct TreeThing {
    std::int64_t id = 0;
    static TreeThing fromJson(const Json& o) { return {json::integer(o, "id")}; }
};

// Flattens the list into "id:name " for each element, so one string can state count, order and
// content: ids 1 and 2 with only the first named give "1:a 2: ".
std::string listRead(const std::string& body) {
    try {
        const auto things = json::decodeList<NamedThing>(body, "things");
        std::string out;
        for (const auto& t : things)
            out += std::to_string(t.id) + ":" + t.name.toStdString() + " ";
        return out;
    } catch (const JsonDecodeError& e) {
        return "fails " + e.path() + " " + e.problem();
    }
}

// Prints an empty name after each id, the form listRead gives an unnamed thing, so that both can
// share one expected text.
std::string treeListRead(const std::string& body) {
    try {
        const auto things = json::decodeList<TreeThing>(body, "things");
        std::string out;
        for (const auto& t : things)
            out += std::to_string(t.id) + ": ";
        return out;
    } catch (const JsonDecodeError& e) {
        return "fails " + e.path() + " " + e.problem();
    }
}
} // namespace

TEST(JsonReadingRules, ListsOfObjects) {
    // An empty body, a blank one and null all give an empty list. A body that is broken off, "[1",
    // fails with the same words as one that holds an object, and a failure inside the list carries
    // the zero-based index, so a second element with id 1.5 is "things[1].id".
    const struct {
        std::string body;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"  \n", ""},
        {"null", ""},
        {"[]", ""},
        {R"([{"id":1,"name":"a"},{"id":2}])", "1:a 2: "},
        {R"({"id":1})", "fails things must be a list"},
        {"[1", "fails things must be a list"},
        {R"([{"id":1},3])", "fails things[1] must be an object"},
        {R"([{"id":1},{"id":1.5}])", "fails things[1].id must be an integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(listRead(c.body), c.expected);
        // TreeThing does not read names, so cases that contain one would print differently and are
        // left to the view.
        if (c.body.find("name") == std::string::npos) {
            EXPECT_EQ(treeListRead(c.body), c.expected) << "as a tree reads it";
        }
    }

    // Here the lists and objects are members of a larger document. The first element is valid,
    // which shows that the index in the path is the failing element's own.
    const JsonDocument nested(R"({"things":[{"id":1},{"id":"2"}],"one":{"id":4},"bad":{"x":1}})");
    try {
        (void)json::list<NamedThing>(nested.root(), "things");
        ADD_FAILURE() << "read";
    } catch (const JsonDecodeError& e) {
        EXPECT_EQ(e.path(), "things[1].id");
    }
    // A missing member gives no object, but a member that is present must decode fully: "bad" has
    // no id, so it throws with the path "bad.id" rather than counting as absent.
    EXPECT_EQ(json::optObject<NamedThing>(nested.root(), "one")->id, 4);
    EXPECT_FALSE(json::optObject<NamedThing>(nested.root(), "none").has_value());
    try {
        (void)json::optObject<NamedThing>(nested.root(), "bad");
        ADD_FAILURE() << "read";
    } catch (const JsonDecodeError& e) {
        EXPECT_EQ(e.path(), "bad.id");
        EXPECT_EQ(e.problem(), "is required");
    }
    // With the last argument true, a missing list is an error instead of an empty result.
    EXPECT_THROW((void)json::list<NamedThing>(nested.root(), "missing", true), JsonDecodeError);
}

// Documents read inside one another each keep their own values.
TEST(JsonReadingRules, DocumentsReadInsideOneAnotherStayApart) {
    const JsonDocument outer(R"({"inner":"{\"n\":2}","n":1})");
    {
        // The inner document is parsed from a text held by the outer one while the outer is still
        // in use, so two documents must be alive on one thread without sharing state.
        const JsonDocument inner(outer.root().find("inner")->asText());
        EXPECT_EQ(json::integer(inner.root(), "n"), 2);
        EXPECT_EQ(json::integer(outer.root(), "n"), 1);
    }
    // Made after the inner document is gone, so whatever that one gave back may be taken up again;
    // the outer must still read 1 afterwards.
    const JsonDocument after(R"({"n":3})");
    EXPECT_EQ(json::integer(outer.root(), "n"), 1);
    EXPECT_EQ(json::integer(after.root(), "n"), 3);

    // The brackets balance, so this is valid JSON that only the depth limit of 64 refuses: 2000
    // levels are too many, three are fine. The error then names the nesting instead of saying the
    // text is not JSON.
    std::string deep(2000, '[');
    deep += std::string(2000, ']');
    EXPECT_FALSE(JsonDocument::tryParse(deep, 64).has_value());
    EXPECT_TRUE(JsonDocument::tryParse("[[[]]]", 64).has_value());
    try {
        const JsonDocument refused(deep, "body", 64);
        ADD_FAILURE() << "read";
    } catch (const JsonDecodeError& e) {
        EXPECT_EQ(e.problem(), "is nested too deeply");
    }
}

// A document may outlive the parsers its thread keeps: one held by an object made before them goes
// after them when the thread ends, and takes its parser with it.
TEST(JsonReadingRules, ADocumentMayOutliveItsThreadsParsers) {
    std::int64_t seen = 0;
    std::thread([&seen] {
        // Thread-local objects are destroyed in the reverse order of their construction. The empty
        // holder is constructed before the first parse on this thread, so it is destroyed after
        // anything thread-local that the parse creates. Filling it at its declaration would lose
        // that order.
        thread_local std::optional<JsonDocument> holder;
        holder.emplace(R"({"n":5})");
        seen = json::integer(holder->root(), "n");
    }).join();
    // join has returned by now, so the thread's destructors have run and reading seen is free of a
    // race.
    EXPECT_EQ(seen, 5);
}

namespace glimmerpad::models {
namespace {

// A wall time without a designator in a reply is read in this device's zone: the instant, date and
// time a QDateTime in local time gives it, around each zone's changes of offset too, never taken as
// UTC, and written back as it was read.
TEST(JsonReadingRules, ALocalTimeIsTheInstantAndWallTimeOfTheZone) {
    // The dates are chosen for these zones: in 2026 New York changes its clocks on 8 March and 1
    // November, London on 29 March and 25 October, Lord Howe on 5 April and 4 October, and 1 July
    // is an ordinary day. Lord Howe moves by only half an hour, which the quarter-hour steps below
    // still hit. UTC and Taipei have no change on these days.
    for (const char* zone : {"UTC", "America/New_York", "Europe/London", "Australia/Lord_Howe", "Asia/Taipei"}) {
        test::ScopedTimeZone inZone(zone);
        for (const QDate day : {QDate(2026, 3, 8), QDate(2026, 3, 29), QDate(2026, 4, 5), QDate(2026, 10, 4),
                                QDate(2026, 10, 25), QDate(2026, 11, 1), QDate(2026, 7, 1)}) {
            for (int minute = 0; minute < 24 * 60; minute += 15) {
                const QTime time(minute / 60, minute % 60, 7, 250);
                // The text is formatted through a UTC value because UTC has no gaps. A local
                // QDateTime inside a gap could print a different hour from the one meant.
                const QString text = QDateTime(day, time, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
                SCOPED_TRACE(std::string(zone) + " " + text.toStdString());
                const auto read = parseReplyDateTime(text.toStdString());
                ASSERT_TRUE(read);
                const QDateTime qt(day, time, Qt::LocalTime);
                EXPECT_EQ(parseIsoDateTime(text.toStdString()), qt) << "a local time, as the primary reads it";
                // In the zone "UTC" the instants would match even if the text were wrongly taken
                // as UTC, so the spec is checked on its own.
                EXPECT_NE(read->timeSpec(), Qt::UTC);
                EXPECT_EQ(read->toMSecsSinceEpoch(), qt.toMSecsSinceEpoch());
                // A time that the clocks skip does not survive the trip through its instant:
                // 02:15:07.250 on 8 March in New York comes back as another hour. For those only
                // the instant is compared above, since the written time does not exist on that
                // day.
                if (QDateTime::fromMSecsSinceEpoch(qt.toMSecsSinceEpoch(), Qt::LocalTime).time() == time) {
                    // Outside a gap: the same time, with the date and time as written.
                    EXPECT_EQ(*read, qt);
                    EXPECT_EQ(read->date(), day);
                    EXPECT_EQ(read->time(), time);
                    EXPECT_EQ(formatIsoDateTime(*read), text);
                }
            }
        }
        // A value read after the zone changed is read in the new zone.
        const auto noon = parseReplyDateTime("2026-07-01T12:00:00");
        ASSERT_TRUE(noon);
        EXPECT_EQ(noon->toMSecsSinceEpoch(), QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch());
    }
}

} // namespace
} // namespace glimmerpad::models
