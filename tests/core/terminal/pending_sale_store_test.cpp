/*
 * Pins down the records a device keeps of card operations that may not have finished: one marker
 * for the operation in flight, a list of parked sales, and one marker for a batch close. Tests
 * write through the stores and check the exact text in the preferences, or plant text and check
 * what the stores read. The parked list mixes open entries, cleared ones kept as history, and
 * entries that can't be read, and each method may touch only its own sort. Unreadable data never
 * throws: it reads as none, stays in place, and is reported as a warning.
 */
#include "core/terminal/pending_sale_store.h"

#include "core/device/device_preferences.h"
#include "core/observability/obs_test_logger.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace glimmerpad::terminal {
namespace {

using Json = nlohmann::ordered_json;

// A moment in March 2025 in the machine's own time zone. The stores write times without an offset,
// so expected texts hold in any zone. Avoid hours that a clock change skips, such as 02:30 on 9
// March in much of the United States.
QDateTime localAt(int day, int hour, int minute = 0) {
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute), Qt::LocalTime);
}

// The store reads and writes prefs, so prefs has to be declared first. Tests use both sides: the
// store's methods, and the text beneath them.
struct Stores {
    device::InMemoryDevicePreferences prefs;
    PendingSaleStore store{prefs};

    // The placeholder keeps a missing key apart from a key that holds some text.
    std::string raw(const char* key) const { return prefs.get(key).value_or("<absent>"); }
    // The whole stored array, cleared and unreadable entries included, whereas parkedMons() shows
    // what the store still counts as open. A missing key gives a null value, not an empty array.
    Json list() const {
        auto text = prefs.get(kUnrecordedSalesKey);
        return text ? Json::parse(*text) : Json();
    }
    void setList(const Json& list) { prefs.set(kUnrecordedSalesKey, list.dump()); }
    std::vector<std::string> parkedMons() const {
        std::vector<std::string> out;
        for (const auto& s : store.parked()) {
            out.push_back(s.mon);
        }
        return out;
    }
};

PendingSale sale(std::string mon, std::int64_t ticketId, std::int64_t cents = 1000, bool egift = false) {
    PendingSale s;
    s.mon = std::move(mon);
    s.ticketId = ticketId;
    s.amountCents = cents;
    s.egift = egift;
    return s;
}

// A history entry as clearing leaves it: the sale's own keys followed by clearedBy and clearedAt.
// The day is added to 10, so 1 gives 2025-03-11; values from 0 to 21 keep it a valid two-digit
// date in March.
Json cleared(std::string mon, int day) {
    return Json{{"mon", std::move(mon)}, {"ticketId", 1},  {"amountCents", 100}, {"kind", "sale"},
                {"clearedBy", 9},        {"clearedAt", "2025-03-" + std::to_string(10 + day) + "T09:00:00.000"}};
}

// ---- the marker ----

TEST(PendingSaleMarker, MarkWritesTheRecordStampedWithTheRememberedStoreId) {
    Stores s;
    // The id is kept in the preferences under its own key, and mark() copies it into the record.
    // The caller of mark() does not pass it.
    s.store.rememberStoreId("store-7");
    s.store.mark(2500, kPendingKindReversal, "RV12T1700000000000", "192.168.1.40", 12, true, "S12T1699999999999",
                 "000123", ReversalType::voidTxn);
    // The exact text fixes the key names and their order. Fields that are unset or false, here
    // unconfirmed and reportedAt, are left out.
    EXPECT_EQ(s.raw(kPendingSaleKey),
              R"({"mon":"RV12T1700000000000","ticketId":12,"amountCents":2500,"kind":"reversal",)"
              R"("origMon":"S12T1699999999999","origTransNo":"000123","reversalType":"voidTxn",)"
              R"("terminalIp":"192.168.1.40","egift":true,"storeId":"store-7"})");

    // A store built elsewhere on the same preferences (an entry point's, without a logger) sees it.
    PendingSaleStore other(s.prefs);
    auto marker = other.read();
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->mon, "RV12T1700000000000");
    EXPECT_EQ(marker->reversalType, ReversalType::voidTxn);
    EXPECT_EQ(marker->origMon, "S12T1699999999999");
    EXPECT_FALSE(marker->unconfirmed);
    EXPECT_EQ(marker->storeId, "store-7");

    // Forgetting the store id: the next marker carries none, and replaces the earlier one.
    s.store.rememberStoreId(std::string());
    EXPECT_EQ(s.raw(kStoreIdKey), "<absent>");
    s.store.mark(800, kPendingKindSale, "S5T1", std::nullopt, 5);
    // Nothing of the earlier reversal is left: mark() writes a whole new record and does not merge
    // it into the old one.
    EXPECT_EQ(s.raw(kPendingSaleKey), R"({"mon":"S5T1","ticketId":5,"amountCents":800,"kind":"sale"})");

    s.store.clear();
    EXPECT_EQ(s.raw(kPendingSaleKey), "<absent>");
    EXPECT_FALSE(s.store.read());
}

// The rows draw the line between tolerated and refused text. An optional field that is missing or
// null reads as unset, and kind falls back to "sale". A flag or reportedAt of the wrong type is
// ignored, but a wrong type in mon, ticketId, amountCents, kind or storeId makes the whole marker
// unreadable. 12.0 is refused as a ticket id because it is not a JSON integer.
TEST(PendingSaleMarker, ReadsTolerantFieldsAndRefusesWrongShapes) {
    struct Case {
        const char* name;
        std::string text;
        bool readable;
        // Does nothing by default, so rows without a check of their own can still be called.
        std::function<void(const PendingSale&)> check = [](const PendingSale&) {};
    };
    const Case cases[] = {
        {"kind missing reads as a sale", R"({"mon":"A","ticketId":1,"amountCents":5})", true,
         [](const PendingSale& p) { EXPECT_EQ(p.kind, "sale"); }},
        {"kind null reads as a sale", R"({"mon":"A","ticketId":1,"amountCents":5,"kind":null})", true,
         [](const PendingSale& p) { EXPECT_EQ(p.kind, "sale"); }},
        {"unknown reversal type reads as none",
         R"({"mon":"A","ticketId":1,"amountCents":5,"kind":"reversal","reversalType":"VOID"})", true,
         [](const PendingSale& p) { EXPECT_FALSE(p.reversalType); }},
        {"flags are true only for JSON true", R"({"mon":"A","ticketId":1,"amountCents":5,"unconfirmed":"true","egift":1})",
         true,
         [](const PendingSale& p) {
             EXPECT_FALSE(p.unconfirmed);
             EXPECT_FALSE(p.egift);
         }},
        {"reportedAt of another kind or unparsable reads as none",
         R"({"mon":"A","ticketId":1,"amountCents":5,"reportedAt":"yesterday"})", true,
         [](const PendingSale& p) { EXPECT_FALSE(p.reportedAt); }},
        {"reportedAt as ISO text", R"({"mon":"A","ticketId":1,"amountCents":5,"reportedAt":"2025-03-05T10:30:00.000"})",
         true, [](const PendingSale& p) { EXPECT_EQ(p.reportedAt, localAt(5, 10, 30)); }},
        {"optional texts may be null", R"({"mon":"A","ticketId":1,"amountCents":5,"storeId":null,"terminalIp":null})",
         true,
         [](const PendingSale& p) {
             EXPECT_FALSE(p.storeId);
             EXPECT_FALSE(p.terminalIp);
         }},
        {"ticket id with a fraction part", R"({"mon":"A","ticketId":12.0,"amountCents":5})", false},
        {"amount as text", R"({"mon":"A","ticketId":1,"amountCents":"5"})", false},
        {"mon missing", R"({"ticketId":1,"amountCents":5})", false},
        {"mon a number", R"({"mon":7,"ticketId":1,"amountCents":5})", false},
        {"kind a number", R"({"mon":"A","ticketId":1,"amountCents":5,"kind":1})", false},
        {"store id a number", R"({"mon":"A","ticketId":1,"amountCents":5,"storeId":3})", false},
        {"not an object", R"(["A",1,5])", false},
        {"not JSON", "{mon:", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stores s;
        s.prefs.set(kPendingSaleKey, c.text);
        auto marker = s.store.read();
        // ASSERT leaves the whole test at the first mismatch, so the rows after it don't run.
        ASSERT_EQ(marker.has_value(), c.readable);
        if (marker) {
            c.check(*marker);
        } else {
            EXPECT_EQ(s.raw(kPendingSaleKey), c.text) << "an unreadable marker stays until marked or cleared";
        }
    }
    Stores empty;
    empty.prefs.set(kPendingSaleKey, "");
    EXPECT_FALSE(empty.store.read());
}

TEST(PendingSaleMarker, UnreadableMarkerIsReportedAsAWarning) {
    test::ObsTestLogger log;
    device::InMemoryDevicePreferences prefs;
    PendingSaleStore store(prefs, log.logger);
    prefs.set(kPendingSaleKey, R"({"mon":"A","ticketId":12.0,"amountCents":5})");

    EXPECT_FALSE(store.read());
    auto events = log.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value("type", ""), "card_terminal_failure");
    EXPECT_EQ(events[0].value("severity", ""), "warning");
    // The text joins a fixed prefix with the decoder's own reason. The field named is the one that
    // holds 12.0.
    EXPECT_EQ(events[0].value("message", ""), "PendingSaleStore.read failed, treating as none: ticketId must be an integer");
    EXPECT_EQ(events[0]["context"].value("kind", ""), "JsonDecodeError");

    store.mark(5, kPendingKindSale, "B", std::nullopt, 3);
    EXPECT_EQ(store.read()->mon, "B") << "the next mark replaces the unreadable text";
}

// Gives every optional field a value, so one forgotten in writing shows in the text and one
// forgotten in reading shows in the comparison. reportedAt is a whole number of milliseconds,
// which is as fine as the text can carry.
TEST(PendingSaleMarker, JsonRoundTripKeepsEveryField) {
    PendingSale p = sale("RP9T1", 9, 4200, true);
    p.kind = kPendingKindRefundPayout;
    p.origMon = "S9T0";
    p.origTransNo = "77";
    p.reversalType = ReversalType::refund;
    p.terminalIp = "";
    p.unconfirmed = true;
    p.storeId = "st";
    p.reportedAt = localAt(6, 8, 15);
    EXPECT_EQ(p.toJsonText(),
              R"({"mon":"RP9T1","ticketId":9,"amountCents":4200,"kind":"refund_payout","origMon":"S9T0",)"
              R"("origTransNo":"77","reversalType":"refund","terminalIp":"","unconfirmed":true,"egift":true,)"
              R"("storeId":"st","reportedAt":"2025-03-06T08:15:00.000"})");
    EXPECT_EQ(PendingSale::fromJsonText(p.toJsonText()), p);
}

// ---- the parked list ----

TEST(ParkedSales, ParkingReplacesTheOpenEntryAndKeepsItsStamps) {
    Stores s;
    Json older = Json::parse(R"({"mon":"S1","ticketId":1,"amountCents":500,"kind":"sale","storeId":"st-a",)"
                             R"("reportedAt":"2025-03-04T12:00:00.000"})");
    // The list starts as cleared S1, open S1, open S2. Parking S1 again takes out the open S1 and
    // appends the new one, which leaves cleared S1, S2, S1.
    s.setList(Json::array({cleared("S1", 1), older, sale("S2", 2).toJson()}));

    // No store id and no report time are set here, so both are taken over from the open entry
    // being replaced. The amount of 700 and the unconfirmed flag come from the new sale. Losing
    // reportedAt would make a sale that was already reported look unreported.
    PendingSale again = sale("S1", 1, 700);
    again.unconfirmed = true;
    s.store.park(again);

    const Json list = s.list();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], cleared("S1", 1)) << "a cleared entry of the same number is history and stays";
    EXPECT_EQ(list[1]["mon"], "S2");
    EXPECT_EQ(list[2].dump(), R"({"mon":"S1","ticketId":1,"amountCents":700,"kind":"sale","unconfirmed":true,)"
                              R"("storeId":"st-a","reportedAt":"2025-03-04T12:00:00.000"})");
    EXPECT_EQ(s.parkedMons(), (std::vector<std::string>{"S2", "S1"}));

    // The parked sale's own values win over the older entry's.
    PendingSale own = sale("S1", 1, 700);
    own.storeId = "st-b";
    own.reportedAt = localAt(7, 9);
    s.store.park(own);
    auto parked = s.store.parked();
    ASSERT_EQ(parked.size(), 2u);
    EXPECT_EQ(parked[1].storeId, "st-b");
    EXPECT_EQ(parked[1].reportedAt, localAt(7, 9));
}

// The list holds 51 cleared and 3 open entries, 54 in all. Keeping 50 cleared ones drops C0 alone,
// so 53 remain.
TEST(ParkedSales, EveryWriteKeepsTheNewestFiftyClearedEntriesAndAllOpenOnes) {
    Stores s;
    Json list = Json::array();
    for (int i = 0; i < 51; ++i) {
        // The remainder keeps the days between 10 and 18 March, so each date stays valid through
        // all 51 entries.
        list.push_back(cleared("C" + std::to_string(i), i % 9));
        // Puts open entries right after C0, C25 and C50, so the trim has to count cleared entries
        // and not positions in the list.
        if (i == 0 || i == 25 || i == 50) {
            list.push_back(sale("O" + std::to_string(i), i).toJson());
        }
    }
    s.setList(list);

    // No entry has this number, so nothing is removed, but the list is written back and trimmed on
    // the way.
    s.store.unpark("no-such-number");

    const Json after = s.list();
    ASSERT_EQ(after.size(), 53u);
    EXPECT_EQ(after[0]["mon"], "O0") << "open entries are never trimmed";
    EXPECT_EQ(after[1]["mon"], "C1") << "the oldest cleared entry goes";
    EXPECT_EQ(after.back()["mon"], "O50");
    EXPECT_EQ(s.parkedMons(), (std::vector<std::string>{"O0", "O25", "O50"}));
}

// Contrasts the two ways out of the open list: clearParked() keeps the entry and adds who cleared
// it and when, while unpark() removes it altogether.
TEST(ParkedSales, ClearingAndUnparking) {
    Stores s;
    s.store.park(sale("S1", 1));
    s.store.clearParked("S1", localAt(5, 17, 45), 42);
    EXPECT_TRUE(s.store.parked().empty());
    EXPECT_EQ(s.list().dump(), R"([{"mon":"S1","ticketId":1,"amountCents":1000,"kind":"sale",)"
                               R"("clearedBy":42,"clearedAt":"2025-03-05T17:45:00.000"}])")
        << "a cleared entry is kept as history in its place";

    // S1 was cleared before, and its history entry does not stop the number from being parked
    // again. The list now holds a cleared S1, an open S1 and an open S2.
    s.store.park(sale("S1", 1, 300));
    s.store.park(sale("S2", 2));
    s.store.unpark("S1");
    EXPECT_EQ(s.parkedMons(), std::vector<std::string>{"S2"});
    EXPECT_EQ(s.list().size(), 2u) << "unpark leaves the cleared S1 in place";

    Stores single;
    single.store.park(sale("S3", 3));
    single.store.unpark("S3");
    EXPECT_EQ(single.raw(kUnrecordedSalesKey), "<absent>") << "an empty list is an absent key";
}

TEST(ParkedSales, UnreadableEntriesAreListedAndClearedInPlace) {
    Stores s;
    const std::string oddObject = R"({"mon":"U-odd","ticketId":"x","amountCents":1})";
    // Valid JSON, but its ticketId is text, so it can't be read as a sale. The bare number 5
    // beside it is not even an object.
    s.setList(Json::array({sale("S1", 1).toJson(), 5, Json::parse(oddObject), sale("S2", 2).toJson()}));

    EXPECT_EQ(s.parkedMons(), (std::vector<std::string>{"S1", "S2"}));
    // An unreadable entry has no dependable number, so its compact JSON text serves as its
    // identity. That same text is what clearUnreadableParked() takes.
    EXPECT_EQ(s.store.unreadableParked(), (std::vector<std::string>{"5", oddObject}));

    // Both calls rewrite the list. The entries they don't understand have to come through with
    // their contents unchanged, or evidence of a charge would be lost.
    s.store.unpark("S1");
    s.store.clearUnreadableParked("5", localAt(8, 11), 7);
    const Json list = s.list();
    ASSERT_EQ(list.size(), 3u);
    // The original value is wrapped under "unreadable" next to the clearing stamps. With S1 gone,
    // it is now the first entry.
    EXPECT_EQ(list[0].dump(), R"({"unreadable":5,"clearedBy":7,"clearedAt":"2025-03-08T11:00:00.000"})");
    EXPECT_EQ(list[1].dump(), oddObject) << "every other entry is kept unchanged";
    EXPECT_EQ(s.store.unreadableParked(), std::vector<std::string>{oddObject});
    EXPECT_EQ(s.parkedMons(), std::vector<std::string>{"S2"});
}

// Three reads through two stores give one event, so what was already reported is remembered beyond
// a single store object. It goes by the text itself: a test that expects a report needs a text no
// earlier test in the same run has used, hence the distinct numbers R-once and R-list.
TEST(ParkedSales, UnreadableDataIsReportedOncePerRunAcrossStores) {
    test::ObsTestLogger log;
    device::InMemoryDevicePreferences prefs;
    PendingSaleStore store(prefs, log.logger);
    prefs.set(kUnrecordedSalesKey, R"([{"mon":"R-once","ticketId":1.5,"amountCents":1}])");

    EXPECT_TRUE(store.parked().empty());
    log.advance(120000);   // past the logger's own repeat window
    EXPECT_TRUE(store.parked().empty());
    PendingSaleStore second(prefs, log.logger);
    EXPECT_TRUE(second.parked().empty());

    auto events = log.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value("type", ""), "card_terminal_failure");
    EXPECT_EQ(events[0].value("severity", ""), "warning");
    EXPECT_EQ(events[0].value("message", ""), "PendingSaleStore.parked entry unreadable: ticketId must be an integer");
    EXPECT_EQ(events[0]["context"].value("kind", ""), "JsonDecodeError");

    // A list text that is not a JSON array is a distinct text and is reported once too.
    prefs.set(kUnrecordedSalesKey, R"({"mon":"R-list"})");
    EXPECT_TRUE(store.parked().empty());
    log.advance(120000);
    EXPECT_TRUE(store.parked().empty());
    // One event for the bad entry and one for the bad list; the repeated read adds none.
    EXPECT_EQ(log.events().size(), 2u);
}

// Parking has to write a proper array over text that can't be parsed. The old text is kept as a
// JSON string at the front of the new list, because it may describe sales that nobody has settled.
TEST(ParkedSales, AWriteOverAnUnreadableListKeepsItsTextAsAnEntry) {
    Stores s;
    s.prefs.set(kUnrecordedSalesKey, "not json at all");
    EXPECT_TRUE(s.store.parked().empty());

    s.store.park(sale("S1", 1));
    EXPECT_EQ(s.parkedMons(), std::vector<std::string>{"S1"});
    // The quotes belong to the identity: the entry is a JSON string, and its JSON text includes
    // them. The clearing call below has to pass them too.
    EXPECT_EQ(s.store.unreadableParked(), std::vector<std::string>{R"("not json at all")"});
    s.store.clearUnreadableParked(R"("not json at all")", localAt(9, 10), 3);
    EXPECT_TRUE(s.store.unreadableParked().empty());
    EXPECT_EQ(s.list()[0]["unreadable"], "not json at all");
}

// A cleared and an open entry share the number S1, and only the open one may be stamped. The
// return value tells whether an open entry was found.
TEST(ParkedSales, MarkReportedStampsOpenEntriesOnly) {
    Stores s;
    s.setList(Json::array({cleared("S1", 1), sale("S1", 1).toJson(), sale("S2", 2).toJson()}));
    const std::string before = s.raw(kUnrecordedSalesKey);

    EXPECT_FALSE(s.store.markParkedReported("S9", localAt(5, 12)));
    EXPECT_EQ(s.raw(kUnrecordedSalesKey), before) << "an unknown number changes nothing";

    EXPECT_TRUE(s.store.markParkedReported("S1", localAt(5, 12)));
    // A later report replaces the earlier stamp, so 6 March 13:00 is kept and not 5 March 12:00.
    EXPECT_TRUE(s.store.markParkedReported("S1", localAt(6, 13)));
    const Json list = s.list();
    EXPECT_FALSE(list[0].contains("reportedAt")) << "history is not stamped";
    EXPECT_EQ(list[1]["reportedAt"], "2025-03-06T13:00:00.000");
    auto parked = s.store.parked();
    ASSERT_EQ(parked.size(), 2u);
    EXPECT_EQ(parked[0].reportedAt, localAt(6, 13));
    EXPECT_FALSE(parked[1].reportedAt);
}

// ---- lookups over both ----

TEST(PendingSaleLookups, SaleRecordOfAndEgiftSale) {
    // For ticket 10 the older sale P1 is the e-gift one, and it has to win over the newer plain
    // P2. Ticket 11 has no e-gift sale, so the newest, P4, is taken. Its marker is a reversal,
    // which is not a sale record and must be passed over.
    Stores s;
    s.store.park(sale("P1", 10, 100, true));
    s.store.park(sale("P2", 10, 200));
    s.store.park(sale("P3", 11, 300));
    s.store.park(sale("P4", 11, 400));
    s.store.mark(900, kPendingKindReversal, "RV11", std::nullopt, 11);

    struct Case { const char* name; std::int64_t ticket; std::optional<std::string> mon; };
    const Case cases[] = {
        {"newest e-gift sale over a newer plain one", 10, "P1"},
        {"newest parked when none is e-gift; a reversal marker does not count", 11, "P4"},
        {"nothing for the ticket", 12, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = s.store.saleRecordOf(c.ticket);
        // Compares two optionals, so a ticket without any record passes only if none is expected.
        EXPECT_EQ(record ? std::optional(record->mon) : std::nullopt, c.mon);
    }

    // There is a single marker, so this sale replaces the reversal. An in-flight sale of the
    // ticket now ranks above the parked e-gift sale P1.
    s.store.mark(900, kPendingKindSale, "M10", "10.0.0.5", 10, true);
    EXPECT_EQ(s.store.saleRecordOf(10)->mon, "M10") << "the in-flight sale of the ticket comes first";

    // M10 is known from the marker and P1 from the parked list, so both places have to be
    // searched.
    EXPECT_TRUE(s.store.isEgiftSale("M10"));
    EXPECT_TRUE(s.store.isEgiftSale("P1"));
    EXPECT_FALSE(s.store.isEgiftSale("P2"));
    s.store.clearParked("P1", localAt(5, 9), 1);
    EXPECT_FALSE(s.store.isEgiftSale("P1")) << "a cleared entry is no longer a parked sale";
}

// ---- the batch close marker ----

TEST(PendingBatchClose, MarkReadAndClear) {
    device::InMemoryDevicePreferences prefs;
    PendingBatchCloseStore store(prefs);
    store.mark("B1741170000000", localAt(5, 21, 30), "");
    EXPECT_EQ(prefs.get(kPendingBatchCloseKey),
              R"({"cutoffAt":"2025-03-05T21:30:00.000","batchNo":"B1741170000000","terminalIp":""})");
    auto close = store.read();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->batchNo, "B1741170000000");
    EXPECT_EQ(close->terminalIp, "");
    // The marker keeps the cutoff as text; cutoffTime() turns it back into the local time it was
    // made from.
    EXPECT_EQ(close->cutoffTime(), localAt(5, 21, 30));

    store.mark(std::nullopt, localAt(6, 8), std::nullopt);
    // Missing values are written as null here, unlike in the sale marker, where their keys are
    // left out.
    EXPECT_EQ(prefs.get(kPendingBatchCloseKey), R"({"cutoffAt":"2025-03-06T08:00:00.000","batchNo":null,"terminalIp":null})");
    EXPECT_EQ(store.read(), (PendingBatchClose{"2025-03-06T08:00:00.000", std::nullopt, std::nullopt}));

    store.clear();
    EXPECT_FALSE(prefs.get(kPendingBatchCloseKey));
    EXPECT_FALSE(store.read());
}

// Each text breaks the format in one way: cutoffAt missing or a number, batchNo a number,
// terminalIp a boolean, an array in place of the object, and text that breaks off.
TEST(PendingBatchClose, UnreadableMarkerReadsAsNoneAndIsReported) {
    const char* texts[] = {
        R"({"batchNo":"B1","terminalIp":null})",
        R"({"cutoffAt":5,"batchNo":"B1","terminalIp":null})",
        R"({"cutoffAt":"2025-03-05T10:00:00","batchNo":12,"terminalIp":null})",
        R"({"cutoffAt":"2025-03-05T10:00:00","batchNo":null,"terminalIp":false})",
        R"(["2025-03-05T10:00:00"])",
        "{",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // A new log for each text, so the count of one event belongs to that text alone.
        test::ObsTestLogger log;
        device::InMemoryDevicePreferences prefs;
        PendingBatchCloseStore store(prefs, log.logger);
        prefs.set(kPendingBatchCloseKey, text);
        EXPECT_FALSE(store.read());
        auto events = log.events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].value("type", ""), "card_terminal_failure");
        EXPECT_EQ(events[0].value("severity", ""), "warning");
        // Only the start of the message is compared, since the reason after it differs from text
        // to text. rfind with position 0 returns 0 exactly when the message begins with this
        // prefix.
        EXPECT_EQ(events[0].value("message", "").rfind("PendingBatchCloseStore.read failed, treating as none: ", 0), 0u);
        EXPECT_FALSE(events[0]["context"].value("kind", "").empty());
    }
}

// The stores are built without a logger, so they must work with a null one. Reading through
// separately built stores shows that the providers wrote to the preferences they were given.
TEST(PendingStoreProviders, BuildStoresOverTheGivenPreferences) {
    device::InMemoryDevicePreferences prefs;
    auto sales = pendingSaleStoreProvider(prefs, nullptr);
    auto closes = pendingBatchCloseStoreProvider(prefs, nullptr);
    sales->mark(1, kPendingKindSale, "S1", std::nullopt, 1);
    closes->mark(std::nullopt, localAt(5, 1), std::nullopt);
    EXPECT_EQ(PendingSaleStore(prefs).read()->mon, "S1");
    EXPECT_TRUE(PendingBatchCloseStore(prefs).read());
}

} // namespace
} // namespace glimmerpad::terminal
