// The device's pending refund payout records: what reads back, and that an unreadable one still
// blocks the ticket until it is settled.

#include "core/device/device_preferences.h"
#include "core/terminal/pending_refund_payout_store.h"

#include <gtest/gtest.h>

namespace glimmerpad::terminal {
namespace {

// Each row is planted as raw text under the ticket's key, so reading is checked without going
// through save(). A package or gift card refund needs an integer targetId, while a plain refund
// reads back without one. 3.0 is refused although its value is whole, because JSON parsing makes
// it a floating-point number.
TEST(PendingRefundPayoutStore, OnlyARecordOfThisVersionWithItsTargetReadsBack) {
    struct Case {
        const char* name;
        const char* text;
        // Expected answer of peek() alone; exists() has to be true for every row, the unreadable
        // ones included.
        bool readable;
    };
    const Case cases[] = {
        {"a ticket refund",
         R"({"v":1,"op":"refund","ticketId":12,"idempotencyKey":"K","amountCents":2500,"stage":"planned","body":{},"savedAt":"2026-12-18T08:00:00.000Z"})",
         true},
        {"a package refund with its package",
         R"({"v":1,"op":"package_refund","ticketId":12,"idempotencyKey":"K","amountCents":2500,"stage":"approved","body":{},"savedAt":"2026-12-18T08:00:00.000Z","targetId":3,"mon":"UR12T1"})",
         true},
        {"a package refund without its package",
         R"({"v":1,"op":"package_refund","ticketId":12,"idempotencyKey":"K","amountCents":2500,"stage":"planned","body":{},"savedAt":"2026-12-18T08:00:00.000Z"})",
         false},
        {"a target that is not an integer",
         R"({"v":1,"op":"gift_card_refund","ticketId":12,"idempotencyKey":"K","amountCents":2500,"stage":"planned","body":{},"savedAt":"2026-12-18T08:00:00.000Z","targetId":3.0})",
         false},
        {"another version",
         R"({"v":2,"op":"refund","ticketId":12,"idempotencyKey":"K","amountCents":2500,"stage":"planned","body":{},"savedAt":"2026-12-18T08:00:00.000Z"})",
         false},
        {"an op this device does not know",
         R"({"v":1,"op":"deposit_refund","ticketId":12,"idempotencyKey":"K","amountCents":2500,"stage":"planned","body":{},"savedAt":"2026-12-18T08:00:00.000Z"})",
         false},
        {"not JSON", "{", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device::InMemoryDevicePreferences prefs;
        PendingRefundPayoutStore store(prefs);
        // The text arrives after the store was built, so peek() and exists() must look in the
        // preferences and not in a copy made by the constructor.
        prefs.set("refund_payout_pending_12", c.text);
        EXPECT_EQ(store.peek(12).has_value(), c.readable);
        EXPECT_TRUE(store.exists(12)) << "readable or not, the ticket has a payout to settle";
    }
}

TEST(PendingRefundPayoutStore, ARecordReadsBackAsSavedAndEveryWriteMovesTheRevision) {
    device::InMemoryDevicePreferences prefs;
    PendingRefundPayoutStore store(prefs);
    int told = 0;
    // Counts the notifications next to revision(). One save and one clear must bring both to 2, so
    // the reads and the exists() call in between may not add to either.
    store.onChanged = [&] { ++told; };
    PendingRefundPayout r;
    r.op = "gift_card_refund";
    r.ticketId = 7;
    r.targetId = 44;
    r.idempotencyKey = "K7";
    r.amountCents = 1999;
    r.stage = "approved";
    r.body = nlohmann::ordered_json{{"refundPayout", {{"method", "credit_card"}}}};
    r.savedAt = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    r.mon = "UR7T1";
    r.lastRefusal = "refund_capacity_exceeded";
    store.save(r);
    const auto back = store.read(7);
    ASSERT_TRUE(back);
    // Comparing the JSON forms covers every field that gets written, the nested body and its key
    // order included.
    EXPECT_EQ(back->toJson(), r.toJson());
    // terminalIp was never set on r, so it has to come back empty, and its key must be missing
    // from the text, not written as null.
    EXPECT_FALSE(back->terminalIp);
    EXPECT_EQ(r.toJson().dump().find("terminalIp"), std::string::npos) << "unset keys are not written";
    store.clear(7);
    EXPECT_FALSE(store.exists(7));
    EXPECT_EQ(store.revision(), 2u);
    EXPECT_EQ(told, 2);
}

} // namespace
} // namespace glimmerpad::terminal
