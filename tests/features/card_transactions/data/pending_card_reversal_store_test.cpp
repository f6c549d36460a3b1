#include "core/device/device_preferences.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;
using Json = nlohmann::ordered_json;

namespace {

PendingPackageReversal packageRecord(std::optional<std::int64_t> ticketId) {
    PendingPackageReversal r;
    r.kind = "refund";
    r.idempotencyKey = "K-pkg";
    r.ticketId = ticketId;
    r.body = Json{{"amount", 30.0}, {"cardReversal", {{"merchantOrderNo", "RV8T1"}}}};
    r.savedAt = QDateTime(QDate(2026, 12, 18), QTime(9, 30), Qt::UTC);
    r.staffId = 4;
    return r;
}

} // namespace

TEST(PendingPackageReversal, ReadsBackAsWrittenAndRefusesOtherKinds) {
    const PendingPackageReversal r = packageRecord(8);
    EXPECT_EQ(r.toJson().dump(),
              R"({"v":1,"kind":"refund","idempotencyKey":"K-pkg","ticketId":8,"body":{"amount":30.0,"cardReversal":)"
              R"({"merchantOrderNo":"RV8T1"}},"savedAt":"2026-12-18T09:30:00.000Z","staffId":4})");
    EXPECT_EQ(PendingPackageReversal::fromJson(r.toJson()).toJson(), r.toJson());
    const PendingPackageReversal refused = r.withRefusal("package_used");
    Json expected = r.toJson();
    expected["lastRefusal"] = "package_used";
    EXPECT_EQ(refused.toJson(), expected) << "only the refusal changes";

    for (const char* text : {R"({"v":1,"kind":"exchange","idempotencyKey":"K","body":{},"savedAt":"2026-12-18T09:30:00Z"})",
                             R"({"v":2,"kind":"refund","idempotencyKey":"K","body":{},"savedAt":"2026-12-18T09:30:00Z"})"}) {
        SCOPED_TRACE(text);
        try {
            PendingPackageReversal::fromJson(Json::parse(text));
            FAIL() << "refused";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "unsupported pending package record");
        }
    }
}

// What tells a ticket's card reversals to wait: a payout record by its key alone, a package record
// only when it reads; every save and clear moves the one counter.
TEST(PendingCardReversalStores, APendingRecordBlocksItsTicketAndMovesTheCounter) {
    device::InMemoryDevicePreferences prefs;
    const PendingCardReversalStores stores = PendingCardReversalStores::over(prefs, nullptr);
    int heard = 0;
    const auto watch = stores.revision->onChanged([&] { ++heard; });

    stores.packageReversals->save(31, packageRecord(8));
    EXPECT_TRUE(stores.packageReversalPendingForTicket(8));
    EXPECT_FALSE(stores.packageReversalPendingForTicket(9));
    prefs.set("package_pending_reversal_32", R"({"v":1,"kind":"void","ticketId":9})");
    EXPECT_FALSE(stores.packageReversalPendingForTicket(9)) << "an unreadable record names no ticket";
    EXPECT_TRUE(stores.packageReversals->hasUnreadable(32));

    prefs.set("refund_payout_pending_9", "{");
    EXPECT_TRUE(stores.refundPayoutPendingForTicket(9)) << "an unreadable payout record still holds its ticket";
    stores.packageReversals->clear(31);
    EXPECT_FALSE(stores.packageReversalPendingForTicket(8));
    stores.refundPayouts->clear(9);
    EXPECT_FALSE(stores.refundPayoutPendingForTicket(9));
    EXPECT_EQ(stores.revision->value(), 3u);
    EXPECT_EQ(heard, 3);
}
