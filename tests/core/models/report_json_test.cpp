/*
 * Checks the readers that turn report replies into row structures, in two groups. The first reads
 * small documents through single readers and looks at the values or at the path a failure names.
 * The second decodes a package liability reply twice, directly from its text and from a parsed
 * document, and demands the same output or the same error text from both. The bodies are assembled
 * from string helpers that append members, so one valid package can be turned into many faulty
 * ones.
 */
#include "core/models/report_json.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <string>

namespace glimmerpad::test {
namespace {

using models::JsonDocument;
using namespace glimmerpad::reports;

// A reader's result over the text of one JSON value.
template <class Read> auto readText(Read read, const std::string& text) {
    // The document lives only until this function returns, so the reader's result must hold its
    // own values and must not be a view into the document.
    const JsonDocument document(text);
    return read(document.root());
}

// Returns the path of the decode error, or "(read)" when nothing was thrown. The marker is needed
// because a failure at the root has an empty path, and the two must stay distinguishable.
std::string failurePath(const std::function<void()>& read) {
    try {
        read();
    } catch (const models::JsonDecodeError& e) {
        return e.path();
    }
    return "(read)";
}

TEST(ReportReaders, AttendanceEntryAndForfeitedDeposit) {
    const AttendanceEntry open = readText(readAttendanceEntry,
        R"({"clockedInAt": "2024-05-01T09:00:00", "clockedOutAt": null, "minutes": 95.0, "open": true})");
    // A QDateTime built without a time spec is local, so this expects the undesignated text to be
    // read as a wall time of the device.
    EXPECT_EQ(open.clockedInAt, QDateTime(QDate(2024, 5, 1), QTime(9, 0)).toMSecsSinceEpoch());
    EXPECT_FALSE(open.clockedOutAt);
    EXPECT_EQ(open.minutes, 95);
    EXPECT_TRUE(open.open);
    EXPECT_FALSE(open.adjusted);
    const AttendanceEntry closed = readText(readAttendanceEntry,
        R"({"clockedInAt": "2024-05-01T09:00:00", "clockedOutAt": "2024-05-01T10:30:00", "minutes": 90.7, "open": false, "adjusted": true})");
    EXPECT_EQ(closed.minutes, 90) << "the fraction is dropped";
    EXPECT_TRUE(closed.adjusted);
    // "adjusted" may be missing and then reads as false, as the first entry shows, but "open" is
    // required and its absence is reported by name.
    EXPECT_EQ(failurePath([] { readText(readAttendanceEntry, R"({"clockedInAt": "2024-05-01T09:00:00", "minutes": 1})"); }),
              "open");

    const ForfeitedDepositRow row = readText(readForfeitedDepositRow,
        R"({"createdAt": "2024-05-02T12:00:00", "kind": "forfeit", "amount": 12.5, "cloudBookingId": "bk-1", "customerName": null, "appointmentId": 7})");
    EXPECT_EQ(row.kind, "forfeit");
    EXPECT_EQ(row.amount.cents(), 1250);
    EXPECT_EQ(row.cloudBookingId, "bk-1");
    EXPECT_FALSE(row.customerName);
    // The amount is the text "12", and a text is not converted to money even when it holds a
    // number.
    EXPECT_EQ(failurePath([] {
                  readText(readForfeitedDepositRow,
                      R"({"createdAt": "2024-05-02T12:00:00", "kind": "surplus", "amount": "12", "cloudBookingId": "b"})");
              }),
              "amount");
}

TEST(ReportReaders, AFailingMemberIsNamedByItsPath) {
    auto paymentRows = [](models::JsonView list) { return readRows(list, readPaymentMethodRow); };
    EXPECT_TRUE(readText(paymentRows, "[]").empty());
    // Only the second row is faulty, so the path must carry index 1 and not merely name the list.
    const std::string rows = R"([{"method": "cash", "count": 1, "amount": 5, "fraction": 1},
                                      {"method": "card", "count": 1, "amount": "5", "fraction": 1}])";
    EXPECT_EQ(failurePath([&] { readText(paymentRows, rows); }), "[1].amount");
    EXPECT_EQ(failurePath([&] { readText(paymentRows, "{}"); }), "")
        << "an object where a list belongs fails";
    // The fault lies two lists deep, which shows that each level puts its own name and index in
    // front of the path it receives: lines[0] inside groups[0].
    const std::string detail = (R"({"staffId": 3, "staffName": "Ann", "totalCommission": 1, "totalTips": 0, "total": 1,
        "groups": [{"ticketId": 9, "saleDate": "2024-05-01T10:00:00", "tipShare": 0, "subtotal": 1,
                    "lines": [{"serviceName": "Cut", "price": 10, "ratio": 1, "commissionRate": "x", "commission": 1}]}]})");
    EXPECT_EQ(failurePath([&] { readText(readStaffEarningsDetail, detail); }), "groups[0].lines[0].commissionRate");
}


// The package liability as the device reads it from the reply's text, beside the reader of a document
// already parsed.
std::string documentRead(const std::string& body) {
    // A text that does not parse gives no exception here, so the words the direct decoder uses for
    // it are spelled out by hand. The object check comes before the reader with an empty path, so
    // a list or a number at the root fails as "must be an object" with nothing in front.
    try {
        const auto parsed = JsonDocument::tryParse(body);
        if (!parsed)
            return "is no JSON";
        models::json::requireObject(parsed->root(), "");
        return toJson(readPackageLiabilitySummary(parsed->root())).dump();
    } catch (const models::JsonDecodeError& e) {
        return e.what();
    }
}
// Both helpers dump the decoded summary back to JSON, so comparing two strings covers every member
// that toJson writes.
std::string streamRead(const std::string& body) {
    try {
        return toJson(decodePackageLiabilitySummary(body)).dump();
    } catch (const models::JsonDecodeError& e) {
        return e.what();
    }
}

// One valid package with extra written just before the closing brace. An extra member that is
// already named above therefore overrides it, because the later of two equal names wins: adding
// "cardId": "x" turns the good id 4 into a wrong kind. Extra text has to begin with a comma.
std::string package(const std::string& extra = {}) {
    return R"({"cardId": 4, "customerId": 9, "customerName": "Mia", "packageName": "10 Gel", "type": "sessions",
               "remainingSessions": 3, "totalSessions": 10, "remainingValue": null, "faceValue": null,
               "paidAmount": 200, "expiresAt": "2026-09-30T00:00:00.000", "purchasedAt": "2026-01-02T10:15:00.000",
               "outstanding": 60, "expired": false)" +
           extra + "}";
}
// Wraps the packages into a whole reply with its two required totals. The texts in rows and
// expired are pasted in as they are, so a caller with several packages supplies the commas between
// them.
std::string liability(const std::string& rows, const std::string& expired, const std::string& rest = {}) {
    return R"({"rows": [)" + rows + R"(], "expiredRows": [)" + expired +
           R"(], "totalOutstanding": 60, "expiredOutstanding": 0)" + rest + "}";
}

TEST(PackageLiabilityStream, ReadsWhatTheDocumentReads) {
    // Combines what a direct decoder could get wrong: repeated members, unknown members with
    // nested content that must be skipped whole, and an unknown "extra" that itself holds a
    // "rows". The first package expires and the second does not, which would show a value left
    // over from one package to the next.
    const std::string body = liability(
        package(R"(, "customerName": "Ana", "note": {"deep": [1, {"x": 2}]}, "remainingSessions": 3.9)") + ", " +
            package(R"(, "type": "value", "remainingValue": 12.5, "expiresAt": null)"),
        package(R"(, "expired": true, "tags": ["a", "b"])"),
        R"(, "unusedVoucherCount": 2, "unusedVoucherOutstanding": 50, "extra": {"rows": [1]})");
    const PackageLiabilitySummary s = decodePackageLiabilitySummary(body);
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.rows[0].customerName, "Ana") << "a member named twice keeps the later value";
    EXPECT_EQ(s.rows[0].remainingSessions, 3) << "a whole number drops its fraction";
    EXPECT_EQ(s.rows[0].expiresAt, QDateTime(QDate(2026, 9, 30), QTime(0, 0)).toMSecsSinceEpoch());
    EXPECT_EQ(s.rows[1].remainingValue->cents(), 1250);
    EXPECT_FALSE(s.rows[1].expiresAt) << "a null member of one package does not leak from the one before";
    EXPECT_EQ(s.rows[1].customerName, "Mia");
    ASSERT_EQ(s.expiredRows.size(), 1u);
    EXPECT_TRUE(s.expiredRows[0].expired);
    EXPECT_EQ(s.unusedVoucherCount, 2);
    EXPECT_EQ(streamRead(body), documentRead(body));

    // The first "rows" holds a package with a faulty cardId, yet nothing fails, because the second
    // list replaces it. An error found in a list must therefore wait until it is certain that no
    // later list of that name follows.
    const std::string named = R"({"rows": [)" + package(R"(, "cardId": "x")") + R"(], "rows": [)" + package() +
                              R"(], "expiredRows": [], "totalOutstanding": 0, "expiredOutstanding": 0})";
    EXPECT_EQ(streamRead(named), documentRead(named)) << "a list named twice is the later one";
    EXPECT_EQ(decodePackageLiabilitySummary(named).rows.size(), 1u);
    const std::string none = liability("", "");
    EXPECT_EQ(streamRead(none), documentRead(none));
}

// Which fault is reported depends on a fixed order and not on where it stands in the text. When
// both lists are faulty, the one in "rows" wins; when a package is faulty and the totals are
// missing too, the package is named. Text that is no JSON outranks both, so a body cut off after a
// complete package reports only that.
TEST(PackageLiabilityStream, FailsWhereTheDocumentFailsInTheSameWords) {
    const struct {
        const char* name;
        std::string body;
        const char* failure;
    } cases[] = {
        {"cut short", R"({"rows": [)" + package(), "is no JSON"},
        {"text after the object", liability("", "") + " x", "is no JSON"},
        {"a list", "[]", "must be an object"},
        {"a number", "5", "must be an object"},
        {"no rows", R"({"expiredRows": [], "totalOutstanding": 0, "expiredOutstanding": 0})", "rows is required"},
        {"rows null", R"({"rows": null, "expiredRows": [], "totalOutstanding": 0, "expiredOutstanding": 0})",
         "rows is required"},
        {"rows an object", R"({"rows": {}, "expiredRows": [], "totalOutstanding": 0, "expiredOutstanding": 0})",
         "rows must be a list"},
        {"a package that is a number", liability(package() + ", 7", ""), "rows[1] must be an object"},
        {"a package that is a list", liability("[" + package() + "]", ""), "rows[0] must be an object"},
        {"a wrong kind", liability("", package(R"(, "cardId": "x")")), "expiredRows[0].cardId must be a number"},
        {"a bad date", liability(package(R"(, "purchasedAt": "soon")"), ""),
         "rows[0].purchasedAt is not an ISO 8601 date-time"},
        {"an object for a text", liability(package(R"(, "customerName": {"first": "Mia"})"), ""),
         "rows[0].customerName must be a text"},
        {"a required member null", liability(package(R"(, "outstanding": null)"), ""), "rows[0].outstanding is required"},
        {"the rows before the expired ones",
         liability(package(R"(, "type": 1)"), package(R"(, "cardId": "x")")), "rows[0].type must be a text"},
        {"the lists before the totals",
         R"({"rows": [], "expiredRows": [)" + package(R"(, "cardId": "x")") + "]}",
         "expiredRows[0].cardId must be a number"},
        {"no total", R"({"rows": [], "expiredRows": [], "expiredOutstanding": 0})", "totalOutstanding is required"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each side is compared with the written text rather than with the other, so a change that
        // altered both alike would still be noticed.
        EXPECT_EQ(streamRead(c.body), c.failure);
        EXPECT_EQ(documentRead(c.body), c.failure);
    }
}

} // namespace
} // namespace glimmerpad::test
