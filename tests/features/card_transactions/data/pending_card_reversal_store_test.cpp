/*
 * Checks how pending card refunds are kept as JSON text in the device preferences, one key per
 * kind and id. The tests put raw text into in-memory preferences, go through the store to read,
 * list, save and clear it, then look at the raw text or the reported events again. One table of
 * stored texts feeds all three tests: the first walks through it, the others take single rows by
 * index as a valid starting point. The last test joins the refund store with the payout store over
 * the same preferences and follows the revision they share.
 */
#include "core/device/device_preferences.h"
#include "core/observability/obs_test_logger.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;
using Json = nlohmann::ordered_json;

namespace {

// Records as the package, certificate and gift card refunds have written them, each under its key.
struct StoredRecord {
    const char* name;
    CardRefundKind kind;
    std::int64_t id;
    const char* key;
    const char* text;
};

// The texts are compared byte for byte with what the store writes, so key order and number form
// count: 30.0 and 30 must each come back as they stand here. Rows 0 and 2 are also used by index
// in the tests below, so a new row belongs at the end, and the expected change count of 4 grows
// with it.
const StoredRecord kStoredRecords[] = {
    {"package", CardRefundKind::package, 31, "package_pending_reversal_31",
     R"({"v":1,"kind":"refund","idempotencyKey":"K-pkg","ticketId":8,"body":{"amount":30.0,"cardReversal":)"
     R"({"merchantOrderNo":"RV8T1","amount":30.0}},"savedAt":"2026-12-18T09:30:00.000Z","staffId":4,)"
     R"("lastRefusal":"package_used"})"},
    {"package void without a ticket", CardRefundKind::package, 32, "package_pending_reversal_32",
     R"({"v":1,"kind":"void","idempotencyKey":"K-void","body":{"cardReversal":{"merchantOrderNo":"RV9"}},)"
     R"("savedAt":"2026-12-18T09:31:00.000Z"})"},
    {"certificate", CardRefundKind::certificate, 57, "certificate_pending_refund_57",
     R"({"v":1,"voucherId":57,"ticketId":900,"idempotencyKey":"k-1","body":{"cardReversal":)"
     R"({"merchantOrderNo":"M-77","amount":30}},"savedAt":"2026-03-05T14:05:00.000Z","staffId":3,"cashAmount":5.0,)"
     R"("lastRefusal":"no_open_session"})"},
    {"gift card", CardRefundKind::giftCard, 7, "gift_card_pending_refund_7",
     R"({"idempotencyKey":"k-1","cardReversal":{"merchantOrderNo":"M-78","amount":30},"purchaseAmount":50.0,)"
     R"("savedAt":"2026-03-05T10:15:00.000Z","staffId":3,"lastRefusal":"card_used","cardCodeHash":"ab12",)"
     R"("cashAmount":20.0})"},
};

} // namespace

// Every record the three refunds wrote reads back from its own key and is written again to the
// letter: a device that updates keeps its records.
TEST(PendingCardRefundStore, ReadsTheRecordsOfEachKindAsWrittenAndWritesThemTheSame) {
    device::InMemoryDevicePreferences prefs;
    for (const StoredRecord& stored : kStoredRecords)
        prefs.set(stored.key, stored.text);
    int changes = 0;
    PendingCardRefundStore store(prefs, nullptr, [&changes] { ++changes; });
    for (const StoredRecord& stored : kStoredRecords) {
        SCOPED_TRACE(stored.name);
        const std::optional<PendingCardRefund> record = store.read(stored.kind, stored.id);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->kind, stored.kind);
        EXPECT_EQ(record->id, stored.id);
        EXPECT_EQ(record->toJson().dump(), stored.text);
        // Takes the seeded text away first, so the comparison after save can match only what save
        // itself wrote.
        prefs.removeChecked(stored.key);
        store.save(*record);
        EXPECT_EQ(prefs.get(stored.key), std::optional<std::string>(stored.text));
    }
    // One change for each of the four saves; the reads and the removals made directly on prefs
    // leave the count alone.
    EXPECT_EQ(changes, 4);

    const PendingCardRefund package = *store.read(CardRefundKind::package, 31);
    EXPECT_EQ(package.operation, "refund");
    EXPECT_EQ(package.ticketId, 8);
    EXPECT_EQ(package.reference(), QStringLiteral("RV8T1"));
    // The 30.0 in the body's cardReversal is in whole currency units, so the Money value is 30.0 x
    // 100 = 3000 cents.
    EXPECT_EQ(package.cardAmount(), Money::fromCents(3000));
    EXPECT_EQ(package.savedAt, QDateTime(QDate(2026, 12, 18), QTime(9, 30), Qt::UTC));
    const PendingCardRefund certificate = *store.read(CardRefundKind::certificate, 57);
    EXPECT_EQ(certificate.ticketId, 900);
    EXPECT_EQ(certificate.cashAmount, Money::fromCents(500));
    EXPECT_EQ(certificate.lastRefusal, "no_open_session");
    const PendingCardRefund card = *store.read(CardRefundKind::giftCard, 7);
    // The gift card text keeps cardReversal at its top level, while the package text nests it in
    // body, where reference() had to find it above.
    EXPECT_EQ(card.cardReversal(), Json::parse(R"({"merchantOrderNo":"M-78","amount":30})"));
    EXPECT_EQ(card.purchaseAmount, Money::fromCents(5000));
    EXPECT_EQ(card.cardCodeHash, "ab12");
    EXPECT_EQ(card.ticketId, std::nullopt);

    // Record 32 has no ticketId and is listed all the same.
    EXPECT_EQ(store.storedIds(CardRefundKind::package), (std::vector<std::int64_t>{31, 32}));
    EXPECT_TRUE(store.pendingForTicket(CardRefundKind::certificate, 900));
    EXPECT_FALSE(store.pendingForTicket(CardRefundKind::package, 900)) << "each kind reads its own records";
    store.clear(CardRefundKind::giftCard, 7);
    EXPECT_FALSE(prefs.get("gift_card_pending_refund_7"));
    EXPECT_TRUE(store.peek(CardRefundKind::certificate, 57));
}

// What does not read is listed, never read, and reported under its kind's own reason; a
// certificate's record that names another voucher does not read either.
TEST(PendingCardRefundStore, ARecordThatDoesNotReadIsListedAndReportedUnderItsKind) {
    struct Case {
        const char* name;
        CardRefundKind kind;
        std::int64_t id;
        const char* key;
        // A string rather than a pointer, because one case builds its text at run time.
        std::string text;
        const char* reason;
        // Name of the context field in which the report carries the id; it differs by kind.
        const char* idKey;
    };
    // The two voucher cases start from a text that the test above shows to be readable under id
    // 57, so the changed number type or the other id in the key is the one reason left for
    // refusing it.
    const Case cases[] = {
        {"another package kind", CardRefundKind::package, 3, "package_pending_reversal_3",
         R"({"v":1,"kind":"exchange","idempotencyKey":"K","body":{},"savedAt":"2026-12-18T09:30:00Z"})",
         "pending_package_reversal_unreadable", "customerPackageId"},
        {"a later package version", CardRefundKind::package, 4, "package_pending_reversal_4",
         R"({"v":2,"kind":"refund","idempotencyKey":"K","body":{},"savedAt":"2026-12-18T09:30:00Z"})",
         "pending_package_reversal_unreadable", "customerPackageId"},
        {"a voucher id that is no integer", CardRefundKind::certificate, 57, "certificate_pending_refund_57",
         [] {
             Json floating = Json::parse(kStoredRecords[2].text);
             // 57.0 equals 57 in value but is dumped with its fraction, so it parses back as a
             // floating number and not as an integer.
             floating["voucherId"] = 57.0;
             return floating.dump();
         }(),
         "pending_certificate_refund_unreadable",
         "voucherId"},
        {"another voucher's record", CardRefundKind::certificate, 58, "certificate_pending_refund_58", kStoredRecords[2].text,
         "pending_certificate_refund_unreadable", "voucherId"},
        {"a gift card record without its purchase", CardRefundKind::giftCard, 9, "gift_card_pending_refund_9",
         R"({"idempotencyKey":"k","cardReversal":{},"savedAt":"2026-03-05T10:15:00.000Z"})", "pending_refund_unreadable",
         "giftCardId"},
        {"no JSON", CardRefundKind::giftCard, 10, "gift_card_pending_refund_10", "not json", "pending_refund_unreadable",
         "giftCardId"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Logger and preferences are new in each round, because the checks below count events and
        // ids of the current case alone.
        test::ObsTestLogger obs;
        device::InMemoryDevicePreferences prefs;
        PendingCardRefundStore store(prefs, obs.logger);
        prefs.set(c.key, c.text);
        const std::size_t before = obs.events().size();
        EXPECT_FALSE(store.peek(c.kind, c.id));
        EXPECT_TRUE(store.hasUnreadable(c.kind, c.id));
        EXPECT_EQ(obs.events().size(), before) << "peek and hasUnreadable never report";
        EXPECT_FALSE(store.read(c.kind, c.id));
        // Stops the test if nothing was reported, since back() below needs an event to exist.
        ASSERT_EQ(obs.events().size(), before + 1);
        EXPECT_EQ(obs.events().back()["context"]["reason"], c.reason);
        EXPECT_EQ(obs.events().back()["context"][c.idKey], c.id);
        const std::vector<std::int64_t> ids = store.storedIds(c.kind);
        EXPECT_NE(std::find(ids.begin(), ids.end(), c.id), ids.end());
        // Ticket 900 is named in the two voucher texts, yet a record that does not read must not
        // count for it.
        EXPECT_FALSE(store.pendingForTicket(c.kind, 900));
        // Has the gift card prefix but x1 in place of an id. It matters in the two gift card
        // rounds, where the list must still hold just the case's own id.
        prefs.set("gift_card_pending_refund_x1", "{}");
        EXPECT_EQ(store.storedIds(c.kind).size(), 1u) << "a key without an id is no record";
    }
}

// What tells a ticket's card reversals to wait: a payout record by its key alone, a package record
// only when it reads; every save and clear moves the one counter.
TEST(PendingCardReversalStores, APendingRecordBlocksItsTicketAndMovesTheCounter) {
    device::InMemoryDevicePreferences prefs;
    const PendingCardReversalStores stores = PendingCardReversalStores::over(prefs, nullptr);
    int heard = 0;
    const auto watch = stores.revision->onChanged([&] { ++heard; });

    // The package text carries no id of its own, so the id has to be set before save, which builds
    // the key from it.
    PendingCardRefund record = PendingCardRefund::fromJson(CardRefundKind::package, Json::parse(kStoredRecords[0].text));
    record.id = 31;
    stores.cardRefunds->save(record);
    EXPECT_TRUE(stores.packageReversalPendingForTicket(8));
    EXPECT_FALSE(stores.packageReversalPendingForTicket(9));
    // Written straight to prefs, past the store, so the counter does not move. The text names
    // ticket 9 but has no idempotencyKey, body or savedAt.
    prefs.set("package_pending_reversal_32", R"({"v":1,"kind":"void","ticketId":9})");
    EXPECT_FALSE(stores.packageReversalPendingForTicket(9)) << "an unreadable record names no ticket";
    EXPECT_TRUE(stores.cardRefunds->hasUnreadable(CardRefundKind::package, 32));

    prefs.set("refund_payout_pending_9", "{");
    EXPECT_TRUE(stores.refundPayoutPendingForTicket(9)) << "an unreadable payout record still holds its ticket";
    stores.cardRefunds->clear(CardRefundKind::package, 31);
    EXPECT_FALSE(stores.packageReversalPendingForTicket(8));
    stores.refundPayouts->clear(9);
    EXPECT_FALSE(stores.refundPayoutPendingForTicket(9));
    // Saving 31, clearing 31 and clearing payout 9 make three: both stores raise the same
    // revision, and the two direct prefs.set calls add nothing.
    EXPECT_EQ(stores.revision->value(), 3u);
    EXPECT_EQ(heard, 3);
}
