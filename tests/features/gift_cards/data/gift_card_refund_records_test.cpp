/*
 * Covers the record kept on the device while a gift card refund is unfinished. The first test
 * fixes its amounts and its stored JSON, the next ones how the store lists, reads, reports and
 * clears it, and then whether a set of card codes has a refund pending. That last question is
 * answered from the local records when they match, and otherwise by looking up the card of an
 * unreadable record through the repository. The rig joins store, preferences, log and transport,
 * so a test can check all of them after one call.
 */
#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"
#include "core/observability/obs_test_logger.h"
#include "features/gift_cards/data/gift_card_refund_records.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::gift_cards {
namespace {

using OJson = nlohmann::ordered_json;
using card_transactions::CardRefundKind;

// Gives a purchase of 50 with 30 of it on the card. A null code leaves the hash unset, and such a
// record matches whatever code it is asked about.
PendingCardRefund pendingRefund(const char* code, std::int64_t id = 7) {
    PendingCardRefund r;
    r.kind = CardRefundKind::giftCard;
    r.id = id;
    r.idempotencyKey = "k-1";
    r.body["cardReversal"] = OJson{{"merchantOrderNo", "M-77"}, {"amount", 30}};
    r.purchaseAmount = Money::fromCents(5000);
    // Built as local time, while the stored form is UTC with milliseconds.
    r.savedAt = QDateTime(QDate(2026, 3, 5), QTime(10, 15));
    if (code)
        r.cardCodeHash = giftCardCodeHash(QString::fromLatin1(code));
    return r;
}

TEST(GiftCardRefundRecord, ItsFiguresAndItsStoredForm) {
    PendingCardRefund r = pendingRefund("GC-1");
    EXPECT_EQ(giftCardRefundCardAmount(r), Money::fromCents(3000));
    EXPECT_EQ(giftCardRefundCashBack(r), Money::fromCents(2000)) << "purchase 50, card 30";
    // A cash amount on the record replaces the computed difference, so the result is 12.50 and not
    // 50 - 30 = 20.
    r.cashAmount = Money::fromCents(1250);
    EXPECT_EQ(giftCardRefundCashBack(r), Money::fromCents(1250)) << "the cash leg whatever the card took";
    EXPECT_EQ(r.reference(), QStringLiteral("M-77"));

    PendingCardRefund bare = pendingRefund(nullptr);
    bare.body = OJson::object();
    // With no cardReversal in the body the whole purchase counts as paid by card, which leaves
    // nothing to give back in cash.
    EXPECT_EQ(giftCardRefundCardAmount(bare), bare.purchaseAmount);
    EXPECT_EQ(giftCardRefundCashBack(bare), Money());
    EXPECT_EQ(bare.reference(), QString());
    EXPECT_TRUE(isGiftCardRefundFor(bare, QStringLiteral("anything"))) << "no code stored";

    const PendingCardRefund refused = r.withRefusal("card_already_refunded");
    const OJson stored = refused.toJson();
    std::vector<std::string> keys;
    // An ordered_json iterates in insertion order, so the comparison fixes the order of the keys
    // as well as their names. Neither the kind nor the id is among them, and the kind is passed in
    // again on reading.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"idempotencyKey", "cardReversal", "purchaseAmount", "savedAt", "lastRefusal",
                                              "cardCodeHash", "cashAmount"}));
    EXPECT_EQ(stored["cardCodeHash"], giftCardCodeHash(QStringLiteral("GC-1")));
    EXPECT_EQ(stored["savedAt"], QDateTime(QDate(2026, 3, 5), QTime(10, 15)).toUTC().toString(Qt::ISODateWithMs).toStdString());
    const PendingCardRefund back = PendingCardRefund::fromJson(CardRefundKind::giftCard, stored);
    // QDateTime compares instants, so the times match even if one is held as local time and the
    // other as UTC.
    EXPECT_EQ(back.savedAt, r.savedAt);
    EXPECT_EQ(back.lastRefusal, "card_already_refunded");
    EXPECT_TRUE(isGiftCardRefundFor(back, QStringLiteral("GC-1")));
    EXPECT_FALSE(isGiftCardRefundFor(back, QStringLiteral("GC-2")));

    // An older record keeps the plain code: it matches that code and no other.
    OJson older = stored;
    // The hash is removed first so that the plain code alone decides the match.
    older.erase("cardCodeHash");
    older["cardCode"] = "GC-OLD";
    EXPECT_TRUE(isGiftCardRefundFor(PendingCardRefund::fromJson(CardRefundKind::giftCard, older), QStringLiteral("GC-OLD")));
    EXPECT_FALSE(isGiftCardRefundFor(PendingCardRefund::fromJson(CardRefundKind::giftCard, older), QStringLiteral("GC-1")));
    OJson badTime = stored;
    badTime["savedAt"] = "yesterday";
    EXPECT_THROW(PendingCardRefund::fromJson(CardRefundKind::giftCard, badTime), std::invalid_argument);
}

// Answers GET /api/gift-cards/by-id/<id> from its table, a 404 for others, or fails.
class ByIdTransport : public network::HttpTransport {
public:
    // The path is noted before the timeout is thrown, so requests that get no answer are recorded
    // too.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        paths.push_back(request.path);
        if (timesOut)
            throw network::ApiError(network::ApiErrorKind::receiveTimeout, request, std::nullopt, "no answer");
        const auto found = cards.find(request.path);
        if (found == cards.end())
            co_return network::ApiReply{404, {}, R"({"error":"not_found"})", {}};
        co_return network::ApiReply{200, {}, found->second, {}};
    }
    std::map<std::string, std::string> cards;
    std::vector<std::string> paths;
    bool timesOut = false;
};

// The store is built from the preferences and the logger, so they are declared before it. Its
// callback captures this, so a rig must not be copied or moved.
struct PendingRig {
    test::ObsTestLogger obs;
    device::InMemoryDevicePreferences prefs;
    int changes = 0;
    std::shared_ptr<PendingCardRefundStore> store =
        std::make_shared<PendingCardRefundStore>(prefs, obs.logger, [this] { ++changes; });
    std::shared_ptr<ByIdTransport> transport = std::make_shared<ByIdTransport>();
    std::shared_ptr<network::ApiClient> client = std::make_shared<network::ApiClient>(transport);
    std::shared_ptr<GiftCardAdminRepository> repo = std::make_shared<GiftCardAdminRepository>([c = client] { return c; });

    // Takes the codes joined by newlines, the same form that giftCardCodesKey builds for a ticket.
    bool pendingFor(const char* codes) { return test::waitFor(giftCardRefundPendingForCodes(store, repo, QString::fromLatin1(codes))); }
    std::vector<std::string> reasons() {
        std::vector<std::string> out;
        // An event without a reason adds an empty string, so the list still has one entry per
        // event.
        for (const OJson& e : obs.events())
            out.push_back(e["context"].value("reason", ""));
        return out;
    }
};

TEST(GiftCardRefundRecords, KeysReadsAndReports) {
    PendingRig rig;
    const CardRefundKind kind = CardRefundKind::giftCard;
    rig.store->save(pendingRefund("GC-7"));
    // Written straight to the preferences, so the change counter stays at 1. Its key does not end
    // in a number, so it is left out of the stored ids.
    rig.prefs.set("gift_card_pending_refund_abc", "{}");
    EXPECT_EQ(rig.store->storedIds(kind), std::vector<std::int64_t>{7});
    EXPECT_EQ(rig.changes, 1);
    EXPECT_TRUE(rig.store->read(kind, 7, giftCardRefundOf(QStringLiteral("GC-7"))));
    EXPECT_TRUE(rig.store->hasUnreadable(kind, 7, giftCardRefundOf(QStringLiteral("GC-8")))) << "another card's code";
    EXPECT_FALSE(rig.store->read(kind, 7, giftCardRefundOf(QStringLiteral("GC-8"))));
    rig.prefs.set("gift_card_pending_refund_9", "not json");
    EXPECT_FALSE(rig.store->read(kind, 9, giftCardRefundOf(QStringLiteral("GC-9"))));
    // A record for another card's code and one that is not JSON share this reason, so the reason
    // alone does not tell them apart.
    EXPECT_EQ(rig.reasons(), (std::vector<std::string>{"pending_refund_unreadable", "pending_refund_unreadable"}));
    rig.store->clear(kind, 7);
    // Clearing calls the change callback as saving does; the direct writes to the preferences did
    // not.
    EXPECT_EQ(rig.changes, 2);
    EXPECT_FALSE(rig.store->peek(kind, 7));
}

TEST(GiftCardRefundRecords, PendingForCodesMatchesHereFirstAndEveryDoubtBlocks) {
    PendingRig rig;
    rig.store->save(pendingRefund("GC-3", 3));
    rig.prefs.set("gift_card_pending_refund_4", "not json");
    EXPECT_TRUE(rig.pendingFor("GC-1\nGC-3"));
    EXPECT_TRUE(rig.transport->paths.empty()) << "matched here, the primary is not asked";

    // The unreadable record is looked up: a card the primary does not know is a dead record.
    EXPECT_FALSE(rig.pendingFor("GC-1"));
    // The id comes from the preference key, since the value cannot be read. Record 3 is readable
    // and carries another code, so no request is made for it.
    EXPECT_EQ(rig.transport->paths, std::vector<std::string>{"/api/gift-cards/by-id/4"});
    EXPECT_EQ(rig.reasons(), std::vector<std::string>{"pending_refund_card_not_found"});
    EXPECT_TRUE(rig.store->peek(CardRefundKind::giftCard, 3)) << "reported, never cleared here";

    // The lookup for record 4 now returns a card whose code is the one asked about, so the same
    // question that gave false above gives true.
    rig.transport->cards["/api/gift-cards/by-id/4"] = R"({"id":4,"code":"GC-1","balance":0})";
    EXPECT_TRUE(rig.pendingFor("GC-1")) << "the primary names the card's code";
    // The table still names GC-1 for card 4, but the timeout comes first, so GC-2 cannot be ruled
    // out and counts as pending.
    rig.transport->timesOut = true;
    EXPECT_TRUE(rig.pendingFor("GC-2")) << "no answer keeps the sale blocked";
}

TEST(GiftCardRefundRecords, ATicketsGiftCardCodes) {
    models::TicketWithDetails t;
    // A ticket without gift cards has no key at all, which differs from an empty one.
    EXPECT_FALSE(giftCardCodesKey(t));
    models::TicketGiftCardDto a;
    a.code = QStringLiteral("GC-1");
    models::TicketGiftCardDto b;
    b.code = QStringLiteral("GC-2");
    t.giftCards = {a, b};
    EXPECT_EQ(giftCardCodesKey(t), QStringLiteral("GC-1\nGC-2"));
}

} // namespace
} // namespace glimmerpad::gift_cards
