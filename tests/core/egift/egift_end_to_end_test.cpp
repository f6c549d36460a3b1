// An e-gift payment from the card lookup to the gift card report, over the in-process primary, the
// device's e-gift client and the stand-in cloud.

#include "core/cloud/cloud_sync_config.h"
#include "core/data/changed_domains.h"
#include "core/database/ops/app_settings_store.h"
#include "core/egift/egift_service.h"
#include "core/network/client/api_client.h"
#include "core/storage/secure_credential_store.h"
#include "core/tickets/ticket_edit_fixture.h"
#include "fakes/standin_cloud.h"
#include "features/checkout/data/egift_repository.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

// Carries requests to the primary; the answer to the one the test names is lost on the way back.
class LosingTransport final : public network::HttpTransport {
public:
    explicit LosingTransport(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    std::string loseAnswerTo;   // "POST /api/egift/deductions"
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // The coroutine keeps its own reference to the inner transport while it is suspended.
        const auto inner = inner_;
        // The request runs to its end before anything is dropped, so the primary has done the work
        // and the caller alone does not know it.
        const network::ApiReply reply = co_await inner->send(request);
        if (!loseAnswerTo.empty() && request.method + " " + request.path == loseAnswerTo) {
            // Cleared before the throw, so one answer is lost and later requests, such as the
            // client's read back, get through.
            loseAnswerTo.clear();
            // A receive timeout leaves open whether the request took effect, which is the case the
            // client has to recover from.
            throw network::ApiError(network::ApiErrorKind::receiveTimeout, request, std::nullopt, "lost");
        }
        co_return reply;
    }

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

// Adds a cloud, a ledger and a device client to the ticket store. The member initialisers use db,
// fx and anna, which the base has set up by then, and the order matters among them too: secrets
// comes before the seal and the cloud client that refer to it.
struct EgiftStore : TicketEditStore {
    StandinCloud cloud;
    StandinCloud::Store cloudStore = cloud.createStore();
    storage::InMemorySecureStore secrets;
    egift::EgiftCardSeal seal{secrets};
    // Built before the constructor body writes cloud_sync_endpoint, so the tests rely on the
    // endpoint being picked up after construction. The same holds for the device token, which the
    // client below fetches through a callback.
    std::shared_ptr<network::CloudSyncConfig> config = std::make_shared<network::CloudSyncConfig>(*db, std::string());
    egift::EgiftCloudClient egiftCloud{config, [this] { return secrets.read("device_token"); }};
    std::unique_ptr<egift::EgiftService> ledger;
    // The token of a person with all permissions, valid for 43200 s, which is 12 hours. Tests that
    // need a refusal use cashierToken instead.
    std::string allToken = fx.tokens.mint(PermissionSet::all(), true, anna, 43200s).token;
    std::shared_ptr<LosingTransport> transport;
    std::shared_ptr<checkout::EgiftRepository> device;

    EgiftStore() {
        db::AppSettingsStore(*db).set(db::TextSetting{"cloud_sync_endpoint"}, cloud.url());
        secrets.write("device_token", cloudStore.deviceToken);
        network::ServerDeps deps = fx.deps();
        egift::EgiftServiceDeps l;
        l.database = db.get();
        l.cloud = &egiftCloud;
        l.seal = &seal;
        l.clock = deps.clock;
        ledger = std::make_unique<egift::EgiftService>(std::move(l));
        deps.egiftService = ledger.get();
        deps.egiftCloud = &egiftCloud;
        // Replaces the pipeline of the base with one that knows the ledger and the cloud client,
        // so it must come after both pointers are set.
        pipeline = network::buildPipeline(deps, fx.routes());
        // Kept under its own type so that a test can set loseAnswerTo, while the API client sees
        // an ordinary transport.
        transport = std::make_shared<LosingTransport>(
            std::make_shared<network::InProcessTransport>(pipeline, fx.cert.fingerprint));
        // The device client sends these headers with its requests, so it acts with the session
        // token and with the token that holds all permissions.
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + lanToken);
        headers.set("X-Action-Token", allToken);
        device = std::make_shared<checkout::EgiftRepository>(
            checkout::fixedClient(std::make_shared<network::ApiClient>(transport, headers)));
    }
    // Reads the cloud's record over its own address and not through the primary, so a wrong local
    // row cannot hide behind it.
    json standin() {
        network::CloudHttpClient http;
        network::CloudCall call;
        call.url = cloud.url() + "/standin/egift/" + cloudStore.storeId;
        return json::parse(test::waitFor(http.send(std::move(call))).body);
    }
    // Gives the fixture clock's date in the machine's time zone, moved by whole days. With the
    // clock on 1 March 2025, an offset of -1 gives 2025-02-28.
    std::string localDay(int offset) const {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(fx.clock.now->time_since_epoch()).count();
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date().addDays(offset).toString(Qt::ISODate).toStdString();
    }
};

// A ticket of 35.00 is paid with 20.00 from the card and 15.00 in cash, then 10.00 is refunded.
// The card goes from 100.00 to 80.00 and back up to 90.00.
TEST(EgiftEndToEnd, ACardPaysPartOfATicketAndARefundGoesBackOnIt) {
    EgiftStore s;
    network::CloudHttpClient http;
    network::CloudCall addCard;
    addCard.method = "POST";
    addCard.url = s.cloud.url() + "/standin/egift/" + s.cloudStore.storeId + "/cards";
    addCard.headers.set("Content-Type", "application/json");
    addCard.body = R"({"number": "6000100000000100", "balanceMinor": 10000})";
    ASSERT_EQ(test::waitFor(http.send(std::move(addCard))).status, 200);

    // The custom price fixes the total at 35, which the payments and quotedTotal below have to
    // match.
    const std::int64_t ticket =
        s.createTicket({{"services", {{{"serviceId", s.cutId}, {"staffId", s.anna}, {"customPrice", 35}}}}});
    // The number is given with spaces although the cloud holds it without them, so the lookup has
    // to find the card either way.
    const checkout::EgiftLookupResult card = test::waitFor(s.device->lookup("6000 1000 0000 0100"));
    EXPECT_EQ(card.maskedRef, "****0100");
    EXPECT_EQ(card.available, Money::fromCents(10000));

    // The tender preview lets the looked-up card take what it holds, up to what is due.
    const Reply preview = s.post("/api/checkout/tender-preview",
                                 {{"ticketId", ticket},
                                  {"legs", {{{"method", "egift_card"}, {"amount", 35}, {"egiftLookupId", card.lookupId.toStdString()}}}}},
                                 s.allToken);
    ASSERT_EQ(preview.status, 200) << preview.raw;
    // The leg asks for 35 and the card holds 100.00, so the whole amount due is recorded.
    EXPECT_EQ(preview.body["legs"][0]["recorded"], 35.0) << preview.raw;

    // The primary takes 20.00 off the card, but its answer is lost: the client reads the ticket's
    // open deduction back.
    checkout::EgiftCreateRequest create;
    create.ticketId = ticket;
    create.lookupId = card.lookupId;
    // Has to equal the e-gift leg of the checkout below, 20 being 2000 cents. The primary refuses
    // a pair that differs with egift_amount_mismatch.
    create.amountCents = 2000;
    create.checkout = {{"payments", {{{"method", "egift_card"}, {"amount", 20}}, {{"method", "cash"}, {"amount", 15}}}},
                       {"quotedTotal", 35}};
    // Armed just before the create. The lookup has already been answered, and the read back is a
    // different request, so neither is lost.
    s.transport->loseAnswerTo = "POST /api/egift/deductions";
    const checkout::EgiftCreated made = test::waitFor(s.device->create(create));
    // The flag tells a deduction found by reading back from one taken straight from the answer to
    // the create.
    EXPECT_TRUE(made.recovered);
    EXPECT_EQ(made.deduction.status, "succeeded");
    EXPECT_EQ(made.deduction.amount, Money::fromCents(2000));
    // Recovery must not deduct again: one deduction leaves 8000, two would leave 6000.
    EXPECT_EQ(s.standin()["cards"][0]["balanceMinor"], 8000);

    // The e-gift leg names the deduction already taken, so checkout spends that hold, and the
    // amounts are those given when it was made.
    const Reply paid = s.post("/api/tickets/" + std::to_string(ticket) + "/checkout",
                              {{"payments",
                                {{{"method", "egift_card"}, {"amount", 20}, {"egiftDeductionId", made.deduction.deductionId}},
                                 {{"method", "cash"}, {"amount", 15}}}},
                               {"quotedTotal", 35}},
                              s.allToken);
    ASSERT_EQ(paid.status, 200) << paid.raw;

    const Reply refunded = s.post("/api/tickets/" + std::to_string(ticket) + "/refunds",
                                  {{"kind", "amount"}, {"amount", 10}, {"reason", "Unhappy"}}, s.allToken);
    ASSERT_EQ(refunded.status, 200) << refunded.raw;
    // The refund is answered before its return has reached the cloud, so the row is polled for. On
    // a timeout the message shows how many returns exist in whatever state.
    ASSERT_TRUE(test::waitUntil([&] {
        return s.integer("SELECT COUNT(*) FROM egift_returns WHERE status = 'succeeded' AND amount_cents = 1000") == 1;
    })) << s.integer("SELECT COUNT(*) FROM egift_returns");
    const json cloud = s.standin();
    EXPECT_EQ(cloud["cards"][0]["balanceMinor"], 9000);
    ASSERT_EQ(cloud["operations"].size(), 2u) << "one deduction and one reversal";
    // Operation 0 is the deduction and 1 the reversal, which carries the reason typed for the
    // refund.
    EXPECT_EQ(cloud["operations"][1]["reason"], "Unhappy");

    // A day is added on both sides so that the result does not hang on how the payment falls
    // around midnight in the local time zone.
    const Reply report = s.call("GET", "/api/reports/gift-cards?from=" + s.localDay(-1) + "&to=" + s.localDay(1), {},
                                s.allToken);
    ASSERT_EQ(report.status, 200) << report.raw;
    // The return is not netted against the redemption: 2000 stays redeemed and 1000 is shown
    // beside it. Nothing pending means the cloud has answered for both.
    EXPECT_EQ(report.body["egift"]["redeemedCents"], 2000) << report.raw;
    EXPECT_EQ(report.body["egift"]["returnedCents"], 1000);
    EXPECT_EQ(report.body["egift"]["pendingCents"], 0);
}

// Checks the error code and not just the status, as several refusals could share one status and
// the client has to tell them apart.
TEST(EgiftEndToEnd, TheRoutesRefuseWhatTheyCannotTake) {
    EgiftStore s;
    const std::int64_t ticket = s.createTicket({{"services", {{{"serviceId", s.cutId}, {"staffId", s.anna}}}}});
    // A card the cloud does not know, a number too long, a lookup the primary no longer holds.
    const Reply unknown = s.post("/api/egift/lookup", {{"cardNumber", "1234"}}, s.allToken);
    EXPECT_EQ(unknown.status, 422);
    EXPECT_EQ(s.errorOf(unknown), "card_not_found");
    EXPECT_EQ(s.errorOf(s.post("/api/egift/lookup", {{"cardNumber", std::string(257, '7')}}, s.allToken)),
              "invalid_card_number");
    // 0.125 is 12.5 cents and has an exact binary form, so the result shows the rounding rule
    // itself and not a floating-point error.
    const json checkout = {{"payments", {{{"method", "egift_card"}, {"amount", 0.125}}}}};
    const Reply expired = s.post("/api/egift/deductions",
                                 {{"ticketId", ticket}, {"lookupId", "x"}, {"amountCents", 13}, {"checkout", checkout}},
                                 s.allToken);
    // Getting as far as the lookup proves that 13 passed the amount check. With 12 and the same
    // unusable lookup the mismatch is reported instead, so the amounts are compared first.
    EXPECT_EQ(s.errorOf(expired), "lookup_expired") << "12.5 cents rounds to 13";
    const Reply mismatch = s.post("/api/egift/deductions",
                                  {{"ticketId", ticket}, {"lookupId", "x"}, {"amountCents", 12}, {"checkout", checkout}},
                                  s.allToken);
    EXPECT_EQ(s.errorOf(mismatch), "egift_amount_mismatch");
    EXPECT_EQ(s.call("GET", "/api/egift/deductions", {}, s.allToken).status, 400);
    const Reply none = s.call("GET", "/api/egift/deductions?ticketId=" + std::to_string(ticket), {}, s.allToken);
    EXPECT_EQ(none.status, 200);
    // A ticket without an open deduction is a normal answer, 200 with a JSON null, so a client
    // reading back can tell it from a failed request.
    EXPECT_TRUE(none.body.is_null());
    // No return exists here, yet the answer is about the body: a note that is not text is refused
    // before the row is looked for.
    EXPECT_EQ(s.errorOf(s.post("/api/egift/returns/1/resolve-cash", {{"note", 5}}, s.allToken)), "invalid_body");
    // The cashier lacks the permission, which is 403; the empty action token on the next line is
    // 401, as nobody is identified.
    EXPECT_EQ(s.post("/api/egift/returns/1/resolve-cash", json::object(), s.cashierToken).status, 403);
    EXPECT_EQ(s.call("POST", "/api/egift/lookup", R"({"cardNumber": "1"})", std::string()).status, 401);
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

// Two holds of 10.00 are taken from one card on two tickets. The first is released freely, the
// second after its card payment began, and both must end up back on the card.
TEST(EgiftEndToEnd, AReleaseAfterTheCardPaymentStartedNeedsTheRefundPermissionAndIsAudited) {
    EgiftStore s;
    network::CloudHttpClient http;
    network::CloudCall addCard;
    addCard.method = "POST";
    addCard.url = s.cloud.url() + "/standin/egift/" + s.cloudStore.storeId + "/cards";
    addCard.headers.set("Content-Type", "application/json");
    addCard.body = R"({"number": "6000100000000100", "balanceMinor": 10000})";
    ASSERT_EQ(test::waitFor(http.send(std::move(addCard))).status, 200);
    // Looks the card up and holds 10.00 of a 40.00 ticket, the other 30.00 being cash. The fields
    // are read with defaults, so a refused request shows up as a failed check with the raw reply
    // and not as a JSON exception.
    const auto take = [&](std::int64_t ticket) {
        const Reply card = s.post("/api/egift/lookup", {{"cardNumber", "6000100000000100"}}, s.allToken);
        const Reply made = s.post("/api/egift/deductions",
                                  {{"ticketId", ticket},
                                   {"lookupId", card.body.value("lookupId", std::string())},
                                   {"amountCents", 1000},
                                   {"checkout",
                                    {{"payments", {{{"method", "egift_card"}, {"amount", 10}}, {{"method", "cash"}, {"amount", 30}}}},
                                     {"quotedTotal", 40}}}},
                                  s.allToken);
        EXPECT_EQ(made.body.value("status", std::string()), "succeeded") << made.raw;
        return made.body.value("deductionId", std::int64_t{0});
    };
    // Queried anew at each call, so the count can be compared before and after the release that
    // needs the permission.
    const auto audits = [&] { return s.integer("SELECT COUNT(*) FROM audit_log WHERE action = 'egift_release_manual'"); };

    // Held, no card payment started: the cashier's own token releases it.
    const std::int64_t plain = take(s.createTicket({{"services", {{{"serviceId", s.cutId}, {"staffId", s.anna}}}}}));
    const Reply released = s.post("/api/egift/deductions/" + std::to_string(plain) + "/release", json::object(),
                                  s.cashierToken);
    EXPECT_EQ(released.status, 200) << released.raw;
    // The hold had reached the cloud, so the money must first be given back there. The reply
    // therefore says releasing, and released follows once the return is through.
    EXPECT_EQ(released.body["status"], "releasing");
    EXPECT_EQ(audits(), 0);
    ASSERT_TRUE(test::waitUntil([&] {
        return s.integer("SELECT COUNT(*) FROM egift_deductions WHERE id = " + std::to_string(plain) +
                         " AND status = 'released'") == 1;
    })) << "the release return is sent after the reply";

    // Once the card payment of the rest started, only someone who may refund releases it.
    const std::int64_t held = take(s.createTicket({{"services", {{{"serviceId", s.cutId}, {"staffId", s.anna}}}}}));
    // Marks the hold as having a card payment under way. The cashier's token is enough for that,
    // though no longer for the release that follows.
    EXPECT_EQ(s.post("/api/egift/deductions/" + std::to_string(held) + "/card-started", {{"started", true}},
                     s.cashierToken)
                  .body["cardStarted"],
              true);
    const Reply refused = s.post("/api/egift/deductions/" + std::to_string(held) + "/release", json::object(),
                                 s.cashierToken);
    EXPECT_EQ(refused.status, 403);
    // The refusal names the missing permission in a header, which tells the client whose approval
    // to ask for.
    EXPECT_EQ(refused.headers.value("x-required-permission"), "refundOrder");
    // The refused release must leave the hold as it was, since the ticket may still be paid with
    // it.
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM egift_deductions WHERE id = " + std::to_string(held) +
                        " AND status = 'succeeded'"),
              1);
    const Reply manual = s.post("/api/egift/deductions/" + std::to_string(held) + "/release", json::object(),
                                s.allToken);
    EXPECT_EQ(manual.status, 200) << manual.raw;
    EXPECT_EQ(audits(), 1);
    // Each hold took 1000, so 10000 shows that both returns arrived; 9000 would mean that one is
    // still out. The second return is also sent after the reply, hence the polling.
    ASSERT_TRUE(test::waitUntil([&] { return s.standin()["cards"][0]["balanceMinor"] == 10000; }))
        << "both holds went back on the card";
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

// The cloud takes the deduction but never answers: while the primary waits on it, every other
// request is answered, and the create ends within the cloud's time limit with the row left pending
// for a resend.
TEST(EgiftEndToEnd, ACloudThatNeverAnswersHoldsUpNoOtherRequest) {
    EgiftStore s;
    network::CloudHttpClient http;
    network::CloudCall addCard;
    addCard.method = "POST";
    addCard.url = s.cloud.url() + "/standin/egift/" + s.cloudStore.storeId + "/cards";
    addCard.headers.set("Content-Type", "application/json");
    addCard.body = R"({"number": "6000100000000777", "balanceMinor": 2500, "silentFirstDeduction": true})";
    ASSERT_EQ(test::waitFor(http.send(std::move(addCard))).status, 200);

    const std::int64_t ticket =
        s.createTicket({{"services", {{{"serviceId", s.cutId}, {"staffId", s.anna}, {"customPrice", 35}}}}});
    const checkout::EgiftLookupResult card = test::waitFor(s.device->lookup("6000 1000 0000 0777"));
    checkout::EgiftCreateRequest create;
    create.ticketId = ticket;
    create.lookupId = card.lookupId;
    create.amountCents = 1000;
    create.checkout = {{"payments", {{{"method", "egift_card"}, {"amount", 10}}, {{"method", "cash"}, {"amount", 25}}}},
                       {"quotedTotal", 35}};

    // Shared by the test and the coroutine, so that if a failed ASSERT leaves the test early the
    // coroutine still writes to live memory.
    struct Outcome {
        bool done = false;
        std::optional<checkout::EgiftCreated> made;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    // Captures nothing and takes its arguments by value: a coroutine copies its parameters into
    // its frame, while captures stay in the lambda object and may be gone when it resumes.
    auto run = [](std::shared_ptr<checkout::EgiftRepository> device, checkout::EgiftCreateRequest r,
                  std::shared_ptr<Outcome> o) -> QCoro::Task<> {
        try {
            o->made = co_await device->create(r);
        } catch (...) {
            o->error = std::current_exception();
        }
        // Set last, after the result or the error is stored, so whoever sees done can read either.
        o->done = true;
    };
    // The task starts at once and runs up to its first wait; the polling below then drives it
    // further through the event loop.
    auto started = run(s.device, create, outcome);
    // The create must be in its wait on the cloud before the next request is sent, or the test
    // would prove nothing about the two overlapping.
    ASSERT_TRUE(test::waitUntil([&] { return s.standin()["operations"].size() == 1; }))
        << "the deduction reached the cloud";

    // Another device asks for the tickets while the cloud is silent: it is answered before the create ends.
    const Reply tickets = s.call("GET", "/api/tickets", {}, s.allToken);
    EXPECT_EQ(tickets.status, 200) << tickets.raw;
    // A read beside the waiting create committed nothing and names nothing: were it to name every
    // domain, every screen would read again beside the same wait, and again, for as long as it lasts.
    EXPECT_EQ(tickets.headers.get(data::kChangedDomainsHeader), std::nullopt);
    EXPECT_FALSE(outcome->done) << "the create is still waiting on the cloud";

    // Given a longer limit of its own, as the create ends no sooner than the cloud client gives up
    // waiting.
    ASSERT_TRUE(test::waitUntil([&] { return outcome->done; }, 20000)) << "the create never ended";
    ASSERT_FALSE(outcome->error);
    ASSERT_TRUE(outcome->made);
    // The primary did answer, with a pending row, so the device had no need to read the deduction
    // back.
    EXPECT_FALSE(outcome->made->recovered);
    EXPECT_EQ(outcome->made->deduction.status, "pending");
    // The cloud may have taken the money, as it did here, so the row must not end as failed. It
    // stays pending after one attempt, and a resend can settle it.
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM egift_deductions WHERE status = 'pending' AND attempts = 1 AND "
                        "error_code = 'offline'"),
              1);
}

} // namespace
} // namespace glimmerpad::test
