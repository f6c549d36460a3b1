// The demonstration store's card journal as the desk meets it: its gift card promotions, the batches
// of earlier days, and a terminal sale of today's waiting ticket that never reached its bill, which that
// ticket's checkout offers and takes as its card payment.

#include "core/catalogue/catalog_fixture.h"
#include "core/sync/sync_buffer_fixture.h"
#include "core/sync/sync_buffer_service.h"
#include "core/sync/unbooked_card_reporter.h"
#include "core/terminal/pending_sale_store.h"

#include "demo_fixture.h"

namespace glimmerpad::test {
namespace {

using DcjJson = nlohmann::ordered_json;

// A seeded demo store with a request pipeline on top, so a test can send requests to the server
// and read the same database through the helpers it inherits. The base owns the database and is
// destroyed after the members, so the pointer held in fx stays valid while the pipeline is torn
// down.
struct DemoJournalServer : DemoStore {
    PrimaryFixture fx;
    std::shared_ptr<network::Pipeline> pipeline;
    std::string lanToken;
    std::string token;

    // The order matters: the store is seeded and fx gets its clock and database before the
    // pipeline is built from its dependencies. The clock is set to kDemoNow, so the server's day
    // is the one the history was written for. The two tokens are made last; call() sends both with
    // every request.
    DemoJournalServer() {
        seed();
        *fx.clock.now = std::chrono::system_clock::time_point(std::chrono::milliseconds(kDemoNow.toMSecsSinceEpoch()));
        fx.database = &db();
        pipeline = network::buildPipeline(fx.deps(), fx.routes());
        lanToken = fx.sessionFor("dev-secondary").token;
        token = fx.tokens.mint(network::PermissionSet::all(), true, 1, std::chrono::hours(12)).token;
    }
    // Runs one request through the whole pipeline and waits for the answer. Leaving out the body
    // gives a JSON null, which goes out as an empty string and not as the text "null".
    Reply call(const std::string& method, const std::string& target, const DcjJson& body = nullptr) {
        network::HttpRequest req =
            lanRequest(method, target, body.is_null() ? std::string() : body.dump(), lanToken, token);
        const network::HttpResponse r = test::waitFor(pipeline->handle(req));
        // Parsing is told not to throw: a reply that is not JSON becomes a discarded value, and
        // the raw text beside it lets a failed check print what the server really sent.
        return {r.status, DcjJson::parse(r.body, nullptr, false), r.body, r.headers};
    }
};

// This device's requests to the demonstration primary, signed in as a secondary.
class DcjSignedIn : public network::Interceptor {
public:
    DcjSignedIn(std::string lan, std::string action) : lan_(std::move(lan)), action_(std::move(action)) {}
    // Puts the two credentials on the outgoing request as headers, the LAN token as bearer and the
    // action token under its own name, so requests from an ApiClient are signed in as those from
    // call() are.
    QCoro::Task<> onRequest(network::ApiRequest& request) override {
        request.headers.set("Authorization", "Bearer " + lan_);
        request.headers.set("X-Action-Token", action_);
        co_return;
    }

private:
    std::string lan_;
    std::string action_;
};

} // namespace

// Follows one charge from the queue through the quote to the checkout. The id, total and amount
// sent at each step come from the reply before it, so no figure of the seeded data is fixed here.
TEST(DemoCardJournal, TheWaitingTicketIsPaidWithTheTerminalSaleThatNeverReachedItsBill) {
    DemoJournalServer store;

    const Reply queue = store.call("GET", "/api/unbooked-card-charges?state=all");
    ASSERT_EQ(queue.status, 200) << queue.raw;
    ASSERT_EQ(queue.body["charges"].size(), 3u) << queue.raw;
    DcjJson open, closed;
    // Sorts the sale charges by state; the third charge is a tip adjustment and is passed over. A
    // side that finds no sale stays null, which the is_object check after the loop reports.
    for (const auto& c : queue.body["charges"])
        if (c["kind"] == "sale")
            (c["state"] == "open" ? open : closed) = c;
    ASSERT_TRUE(open.is_object() && closed.is_object()) << queue.raw;
    EXPECT_EQ(closed["state"], "refunded");
    EXPECT_TRUE(closed["resolvedNote"].is_string());
    EXPECT_EQ(open["billKnown"], true);
    const std::int64_t ticket = open["ticketId"];
    EXPECT_EQ(store.text("SELECT status FROM tickets WHERE id = ?", {ticket}), "ready");

    const Reply quote = store.call("POST", "/api/checkout/quote", {{"ticketId", ticket}});
    ASSERT_EQ(quote.status, 200) << quote.raw;
    ASSERT_EQ(quote.body["unbookedCharges"].size(), 1u) << quote.raw;
    EXPECT_EQ(quote.body["unbookedCharges"][0]["id"], open["id"]);
    EXPECT_EQ(quote.body["unbookedCharges"][0]["applicable"], true);
    // The charge is quoted against the full total, so with the charge applied nothing is left to
    // pay and the next check expects zero.
    EXPECT_DOUBLE_EQ(quote.body["unbookedCharges"][0]["bill"].get<double>(), quote.body["total"].get<double>());
    EXPECT_DOUBLE_EQ(quote.body["amountDueAfterUnbooked"].get<double>(), 0.0);

    // Payments is a list with one entry, hence the extra pair of braces. The entry names the
    // charge through unbookedChargeId, and quotedTotal repeats the total that the quote gave.
    const Reply paid =
        store.call("POST", "/api/tickets/" + std::to_string(ticket) + "/checkout",
                   {{"payments", {{{"method", "credit_card"},
                                   {"amount", quote.body["amountDue"]},
                                   {"unbookedChargeId", open["id"]}}}},
                    {"quotedTotal", quote.body["total"]}});
    ASSERT_EQ(paid.status, 200) << paid.raw;
    EXPECT_EQ(store.text("SELECT status FROM tickets WHERE id = ?", {ticket}), "completed");
    // The charge's own merchant order number must now be found in the card journal under this
    // ticket. The row's id is kept to check that the charge points back at it.
    const std::int64_t cardRow =
        store.integer("SELECT id FROM card_transactions WHERE merchant_order_no = ? AND ticket_id = ?",
                      {open["merchantOrderNo"].get<std::string>(), ticket});
    EXPECT_EQ(store.text("SELECT card_last4 FROM card_transactions WHERE id = ?", {cardRow}), open["cardLast4"].get<std::string>());
    EXPECT_EQ(store.text("SELECT state FROM unbooked_card_charges WHERE id = ?", {open["id"].get<std::int64_t>()}),
              "applied");
    EXPECT_EQ(store.integer("SELECT applied_card_transaction_id FROM unbooked_card_charges WHERE id = ?",
                            {open["id"].get<std::int64_t>()}),
              cardRow);
}

TEST(DemoCardJournal, OnePromotionRunsAndTheOtherHasEnded) {
    DemoJournalServer store;
    const Reply all = store.call("GET", "/api/gift-card-promo-rules");
    ASSERT_EQ(all.status, 200) << all.raw;
    EXPECT_EQ(all.body.size(), 2u);
    const Reply running = store.call("GET", "/api/gift-card-promo-rules?activeOnly=true");
    ASSERT_EQ(running.body.size(), 1u) << running.raw;
    EXPECT_EQ(running.body[0]["name"], "Spring bonus: $10 on a $100 card");
    // Today's card sales are the terminal's open batch; earlier days were closed.
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM card_transactions WHERE settled = 0"),
              store.integer("SELECT COUNT(*) FROM card_transactions WHERE created_at >= ?",
                            {QDateTime(kDemoNow.date(), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch()}));
    // More than twenty different batch numbers among the settled sales show that earlier days were
    // not closed as one single batch.
    EXPECT_GT(store.integer("SELECT COUNT(DISTINCT batch_no) FROM card_transactions WHERE settled = 1"), 20);
}


// The store has its id, so this device's card traces name it; the owner queue holds a tip
// adjustment the terminal approved that no bill took, and this device keeps a tip adjustment the
// primary refused, each on a card sale of an earlier day.
TEST(DemoCardJournal, TheStoreHasItsIdAnOpenTipAdjustmentAndARefusedTipWriteOnThisDevice) {
    DemoJournalServer store;

    const Reply health = store.call("GET", "/health");
    ASSERT_EQ(health.status, 200) << health.raw;
    EXPECT_EQ(health.body["storeId"], "demo-store");

    const Reply queue = store.call("GET", "/api/unbooked-card-charges?state=open");
    ASSERT_EQ(queue.status, 200) << queue.raw;
    // Stays null unless the open queue holds a tip adjustment, so the check after the loop fails
    // with the raw reply when there is none.
    DcjJson tip;
    for (const auto& c : queue.body["charges"])
        if (c["kind"] == "tip_adjust")
            tip = c;
    ASSERT_TRUE(tip.is_object()) << queue.raw;
    EXPECT_EQ(tip["state"], "open");
    // The terminal's tip is five dollars above the ticket's: a ticket tip of 600 cents would go
    // with a new tip of 1100. That difference is what the bill did not take.
    EXPECT_EQ(tip["newTipCents"].get<std::int64_t>(), tip["ticketTipCents"].get<std::int64_t>() + 500);
    const std::int64_t tipTicket = tip["ticketId"];
    EXPECT_EQ(store.text("SELECT status FROM tickets WHERE id = ?", {tipTicket}), "completed");

    test::ServiceLog log;
    // Both client suppliers return null here. Listing the refused writes works from the device's
    // own database and needs no connection to the primary.
    sync::SyncBufferService buffer{log.deps(store.db(), [] { return std::shared_ptr<network::ApiClient>(); },
                                            [](const std::string&) { return std::shared_ptr<network::ApiClient>(); })};
    const std::vector<sync::RefusedCardWrite> refused = test::waitFor(buffer.refusedCardWrites());
    ASSERT_EQ(refused.size(), 1u);
    const sync::RefusedCardWrite& write = refused.front();
    EXPECT_EQ(write.kind(), sync::RefusedCardWriteKind::tipAdjust);
    EXPECT_EQ(write.storeId, std::optional<std::string>("demo-store"));
    EXPECT_EQ(write.status, 409);
    EXPECT_EQ(write.error, std::optional<std::string>("tip_allocation_mismatch"));
    ASSERT_TRUE(write.ticketId());
    EXPECT_NE(*write.ticketId(), tipTicket) << "each trace on its own sale";
    ASSERT_EQ(write.merchantOrderNos().size(), 1u);
    // Ties the write to real data: the sale row with its merchant order number must belong to the
    // ticket that the write names.
    EXPECT_EQ(store.integer("SELECT ticket_id FROM card_transactions WHERE merchant_order_no = ? AND trans_type = 'sale'",
                            {write.merchantOrderNos().front()}),
              *write.ticketId());

    // Reported, the refused write reaches the owner queue under the store's id and is kept as reported.
    auto api = std::make_shared<network::ApiClient>(std::make_shared<network::InProcessTransport>(store.pipeline, store.fx.cert.fingerprint));
    // The client talks to the same in-process pipeline as call(), so without these headers its
    // requests would arrive with no sign-in.
    api->addInterceptor(std::make_shared<DcjSignedIn>(store.lanToken, store.token));
    // A second service over the same database, this time with a working client from both
    // suppliers. The lambdas hold their own shared pointer to it.
    sync::SyncBufferService device{log.deps(store.db(), [api] { return api; }, [api](const std::string&) { return api; })};
    device::InMemoryDevicePreferences prefs;
    // Declared after the device service and the preferences it is built from, so it is destroyed
    // before them.
    const auto reporter = sync::unbookedCardReporterProvider([api] { return api; }, device,
                                                             std::make_shared<terminal::PendingSaleStore>(prefs), store.db(),
                                                             nullptr, [] {});
    const sync::UnbookedReportResult sent = test::waitFor(reporter->reportFrozen());
    EXPECT_EQ(sent.status, sync::UnbookedReportStatus::done);
    EXPECT_EQ(sent.sent, 1);
    EXPECT_EQ(sent.noStore, 0);
    // Waits until the reporter has stopped before its results are read from the database and
    // before the objects around it go out of scope.
    test::waitUntil([&] { return !reporter->running(); });
    EXPECT_EQ(store.text("SELECT state FROM sync_buffer WHERE id = ?", {write.id}), std::optional<std::string>(sync::kCardReported));
    const Reply after = store.call("GET", "/api/unbooked-card-charges?state=open");
    // Without this flag the loop would pass even if the queue held no matching entry, because its
    // checks would simply not run.
    bool reported = false;
    for (const auto& c : after.body["charges"]) {
        // The kind alone is not enough, since the queue already held another open tip adjustment.
        // The merchant order number picks out the one just reported.
        if (c["kind"] != "tip_adjust" || c["merchantOrderNo"] != write.merchantOrderNos().front())
            continue;
        reported = true;
        // The queue names the card it was charged on, as the sale's journal entry has it.
        EXPECT_EQ(c["cardLast4"], store.text("SELECT card_last4 FROM card_transactions WHERE merchant_order_no = ?",
                                             {write.merchantOrderNos().front()}).value_or("?"));
        EXPECT_EQ(c["cardBrand"], store.text("SELECT card_brand FROM card_transactions WHERE merchant_order_no = ?",
                                             {write.merchantOrderNos().front()}).value_or("?"));
    }
    EXPECT_TRUE(reported) << after.raw;
}

} // namespace glimmerpad::test
