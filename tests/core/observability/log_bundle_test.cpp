/*
 * Checks the way from raw log text, one JSON record per line, to readable lines and on to a gzip
 * bundle with its start and end times. Breadcrumbs carry their time in t, events in occurredAt,
 * and both kinds may stand in one log. Bundles are built asynchronously, so the tests wait for
 * each one, unpack it with gunzip and compare the text. Large inputs repeat the small checks where
 * the work is split into parts.
 */
#include "gunzip.h"
#include "core/observability/log_bundle.h"

#include "wait.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

using namespace glimmerpad;
using namespace glimmerpad::obs;

namespace {

using glimmerpad::test::gunzip;


// 2024-03-05 07:08:09.045 on this machine's clock.
const std::int64_t kStamp = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 45)).toMSecsSinceEpoch();
// The same moment as kStamp, as the formatter should print it. Both are in local time, so the pair
// agrees in whatever time zone the test runs.
const std::string kTime = "2024-03-05 07:08:09.045";

// ordered_json keeps keys as written, so the first case below really feeds reason before count,
// and the sorted output is not an accident of the input.
std::string line(const nlohmann::ordered_json& j) { return j.dump(); }

} // namespace

// An event takes its level from its severity, with INFO for an unknown one; a breadcrumb is INFO
// unless its kind is debug. Text comes first, then scalar values as key=value; lists, objects and
// nulls are left out.
TEST(ReadableLog, OneLinePerReadableRecord) {
    struct Case { const char* name; std::string input; std::string expected; };
    // The row with fatal and error events also ends its lines with "\r\n" and "\r", so both must
    // split records like "\n". Among the unreadable lines are a time given as a string, a
    // fractional time, no time at all, and a record whose kind and text are both empty.
    const Case cases[] = {
        {"warning event: words folded, scalar context sorted, nested left out",
         line({{"eventId", "e1"}, {"type", "sync_failure"}, {"severity", "warning"}, {"occurredAt", kStamp},
               {"message", "  cloud \t  down  "},
               {"context", {{"reason", "time out"}, {"count", 3}, {"detail", {{"x", 1}}}}}}),
         kTime + " [WARN] cloud down | count=3 | reason=time out\n"},
        {"breadcrumb with text shows only its text",
         line({{"t", kStamp}, {"kind", "tap"}, {"text", "Tapped \"Save\""}, {"data", {{"screen", "Checkout"}}}}),
         kTime + " [INFO] Tapped \"Save\"\n"},
        {"a verbose LAN breadcrumb shows its masked request body after its text",
         line({{"t", kStamp}, {"kind", "api"}, {"text", "POST /api/staff/auth \u2192 200"},
               {"data", {{"m", "POST"}, {"status", 200}, {"body", "{\"pin\":\"***\",  \"staffId\":3}"}}}}),
         kTime + " [INFO] POST /api/staff/auth \u2192 200 | body={\"pin\":\"***\", \"staffId\":3}\n"},
        {"breadcrumb without text shows its kind and scalar data",
         line({{"t", kStamp}, {"kind", "api"}, {"data", {{"status", 200}, {"method", "GET"}, {"ok", true}, {"ms", 1.5},
                                                         {"list", {1, 2}}, {"none", nullptr}}}}),
         kTime + " [INFO] api | method=GET | ms=1.5 | ok=true | status=200\n"},
        {"Unicode white space folded like ASCII's, other letters and signs kept",
         line({{"t", kStamp}, {"kind", "nav"}, {"text", "\u3000 caf\u00e9\u00a0\u2028 \u2192\u2003ok\u205f\u0085"}}),
         kTime + " [INFO] caf\u00e9 \u2192 ok\n"},
        {"debug breadcrumb", line({{"t", kStamp}, {"kind", "debug"}, {"text", "x"}}), kTime + " [DEBUG] x\n"},
        {"event of unknown severity, empty message falls back to the type",
         line({{"type", "boot"}, {"severity", "notice"}, {"occurredAt", kStamp}, {"message", "   "}}),
         kTime + " [INFO] boot\n"},
        {"fatal and error events",
         line({{"type", "a"}, {"severity", "fatal"}, {"occurredAt", kStamp}, {"message", "m1"}}) + "\r\n" +
             line({{"type", "b"}, {"severity", "error"}, {"occurredAt", kStamp}, {"message", "m2"}}) + "\r" +
             line({{"t", kStamp}, {"kind", "nav"}, {"text", "m3"}}),
         kTime + " [FATAL] m1\n" + kTime + " [ERROR] m2\n" + kTime + " [INFO] m3\n"},
        {"unreadable lines are left out",
         std::string("not json\n[1,2]\n{\"t\":\"12\",\"kind\":\"x\"}\n{\"occurredAt\":1.5,\"type\":\"x\"}\n") +
             "{\"kind\":\"x\",\"text\":\"no time\"}\n" + line({{"t", kStamp}, {"kind", ""}, {"text", ""}}) + "\n\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatReadableLog(c.input), c.expected);
    }
}

// A log of megabytes is formatted in parts side by side; the parts meet at line ends, so the text
// is the same as line by line.
TEST(ReadableLog, ALargeLogReadsTheSameAsLineByLine) {
    std::string text;
    std::string expected;
    // Each line is 7 ms after the one before and has its own number, so a line lost, doubled or
    // moved where two parts meet changes the result.
    for (int i = 0; text.size() < 3u * 1024 * 1024; ++i) {
        const std::string one = line({{"t", kStamp + i * 7}, {"kind", "nav"}, {"text", "step " + std::to_string(i)}});
        // The three line endings take turns, so a border between parts can fall on any of them.
        const char* end = i % 3 == 0 ? "\r\n" : (i % 3 == 1 ? "\n" : "\r");
        text += one + end;
        // Each record is formatted alone here, which gives the right text only because no record
        // depends on its neighbours.
        expected += formatReadableLog(one);
    }
    EXPECT_EQ(formatReadableLog(text), expected);
}

TEST(ReadableLog, TimesAreZeroFilledLocalTime) {
    // The year 987 has three digits and the time 7 ms has one, so both need filling: "0987" and
    // ".007".
    const std::int64_t early = QDateTime(QDate(987, 1, 2), QTime(0, 0, 0, 7)).toMSecsSinceEpoch();
    EXPECT_EQ(formatReadableLog(line({{"t", early}, {"kind", "k"}})), "0987-01-02 00:00:00.007 [INFO] k\n");
}

// The start is the time of the first line, or the given 500 when it has none; the end is the time
// of the last line, or nothing. Only the outer lines count: in the last case 2000 stands between
// two junk lines and is not used.
TEST(LogBundleWindow, FirstAndLastLineTimes) {
    // The two records name their time differently, t and occurredAt, and both must be read.
    const std::string a = line({{"t", 1000}, {"kind", "a"}});
    const std::string b = line({{"eventId", "e"}, {"type", "x"}, {"severity", "error"}, {"occurredAt", 2000}});
    struct Case { const char* name; std::string text; std::int64_t from; std::optional<std::int64_t> to; };
    const Case cases[] = {
        {"blank text", " \n \n", 500, std::nullopt},
        {"two timed lines", a + "\n" + b + "\n", 1000, 2000},
        {"one line", a, 1000, 1000},
        {"untimed first and last lines", "junk\n" + b + "\njunk\n", 500, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto w = logBundleWindow(c.text, 500);
        EXPECT_EQ(w.fromTs, c.from);
        EXPECT_EQ(w.toTs, c.to);
    }
}

// The end is inclusive: with the limit at kStamp + 10, the record at + 10 stays and the one at +
// 11 goes.
TEST(LogBundle, EndTimeKeepsEarlierAndUntimedLines) {
    const std::string inRange = line({{"t", kStamp}, {"kind", "nav"}, {"text", "kept"}});
    const std::string atEnd = line({{"t", kStamp + 10}, {"kind", "nav"}, {"text", "at end"}});
    const std::string after = line({{"t", kStamp + 11}, {"kind", "nav"}, {"text", "after"}});
    const std::string text = inRange + "\n" + atEnd + "\n" + after + "\n";

    auto bundle = test::waitFor(logBundleFromRingText(text, kStamp - 5, kStamp + 10));
    // A bundle may be missing, so this must stop the test before the lines below dereference it.
    ASSERT_TRUE(bundle);
    EXPECT_EQ(gunzip(bundle->gzipBytes.toStdString()), kTime + " [INFO] kept\n2024-03-05 07:08:09.055 [INFO] at end\n");
    // The requested start was 5 ms earlier; the bundle reports the time of its first line instead.
    EXPECT_EQ(bundle->fromTs, kStamp);
    EXPECT_EQ(bundle->toTs, kStamp + 10);

    // A last line without a time stays, so the bundle admits it does not know its end.
    auto withTorn = test::waitFor(logBundleFromRingText(text + "{\"torn", kStamp - 5, kStamp + 10));
    ASSERT_TRUE(withTorn);
    EXPECT_EQ(withTorn->toTs, std::nullopt);

    // With no end given nothing is dropped, so the window reaches the last record at + 11.
    auto open = test::waitFor(logBundleFromRingText(text, kStamp - 5, std::nullopt));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->toTs, kStamp + 11);
}

// An empty log still gives a bundle, not a refusal. Its start is the requested 1234, as there is
// no line to take one from.
TEST(LogBundle, EmptyRingGivesAnEmptyGzipStream) {
    auto bundle = test::waitFor(logBundleFromRingText("", 1234, std::nullopt));
    ASSERT_TRUE(bundle);
    // A gzip stream has a header of at least 10 bytes and a trailer of 8, so even an empty one
    // cannot be shorter than 18.
    ASSERT_GE(bundle->gzipBytes.size(), 18);
    // 0x1f 0x8b are the two bytes that open every gzip stream.
    EXPECT_EQ(static_cast<unsigned char>(bundle->gzipBytes[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(bundle->gzipBytes[1]), 0x8b);
    EXPECT_EQ(gunzip(bundle->gzipBytes.toStdString()), "");
    EXPECT_EQ(bundle->fromTs, 1234);
    EXPECT_EQ(bundle->toTs, std::nullopt);
}

TEST(LogBundle, OversizedBundleIsNotBuilt) {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += line({{"t", kStamp + i}, {"kind", "k"}, {"text", "line " + std::to_string(i * 7919)}}) + "\n";
    // The first build measures the compressed size; the limit is then set one byte below it and
    // exactly at it. This works only if the same text packs to the same size each time.
    auto whole = test::waitFor(logBundleFromRingText(text, kStamp, std::nullopt));
    ASSERT_TRUE(whole);
    const auto size = static_cast<std::size_t>(whole->gzipBytes.size());
    // Past the limit there is no bundle at all, not a shortened one.
    EXPECT_EQ(test::waitFor(logBundleFromRingText(text, kStamp, std::nullopt, size - 1)), std::nullopt);
    EXPECT_TRUE(test::waitFor(logBundleFromRingText(text, kStamp, std::nullopt, size)));
}

// A log of megabytes is formatted and compressed in parts side by side: still one gzip stream
// (its checksum and length over the whole text) holding the same text, and refused past the limit.
TEST(LogBundle, ALargeLogIsOneGzipStreamOfItsReadableText) {
    std::string text;
    // Declared outside the loop because the count gives the last time later: the records run from
    // kStamp to kStamp + lines - 1.
    int lines = 0;
    for (; text.size() < 5u * 1024 * 1024; ++lines)
        text += line({{"t", kStamp + lines}, {"kind", "api"}, {"text", "GET /api/tickets " + std::to_string(lines * 7919)}}) +
                (lines % 2 ? "\n" : "\r\n");
    auto bundle = test::waitFor(logBundleFromRingText(text, kStamp, std::nullopt));
    ASSERT_TRUE(bundle);
    // gunzip stops at the end of the first stream, so parts packed as separate streams would give
    // only the first part's text and fail here. zlib also checks the checksum and length in the
    // trailer.
    EXPECT_EQ(gunzip(bundle->gzipBytes.toStdString()), formatReadableLog(text));
    EXPECT_EQ(bundle->fromTs, kStamp);
    EXPECT_EQ(bundle->toTs, kStamp + lines - 1);
    // The limit must be just as exact when the log is compressed in parts.
    const auto size = static_cast<std::size_t>(bundle->gzipBytes.size());
    EXPECT_EQ(test::waitFor(logBundleFromRingText(text, kStamp, std::nullopt, size - 1)), std::nullopt);
    EXPECT_TRUE(test::waitFor(logBundleFromRingText(text, kStamp, std::nullopt, size)));
}

TEST(Gzip, RoundTripsLargeInput) {
    std::string data;
    // The product is unsigned and wraps modulo 2^32, which is well defined and scatters the
    // numbers: 1 gives 2654435761 and 2 gives 1013904226.
    for (int i = 0; i < 200000; ++i)
        data += std::to_string(i * 2654435761u) + ",";
    auto packed = gzipCompress(data, 6, kMaxLogBundleBytes);
    ASSERT_TRUE(packed);
    EXPECT_LT(static_cast<std::size_t>(packed->size()), data.size());
    EXPECT_EQ(gunzip(packed->toStdString()), data);
}
