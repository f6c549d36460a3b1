/*
 * Runs RefundFlow against a scripted transport and recording ports, and checks the requests it
 * sends, the order of its steps and what staff are told. A test queues replies, builds a ticket
 * and a refund, and awaits record() or payout(). The ports read the fixture's fields when they are
 * called, so a test can change the signed-in staff member or close the panel in the middle of a
 * run. Replies are consumed in the order they were queued, so the script must follow the flow's
 * own order, with the preview before the commit for a card refund. The later tests also cover the
 * plain functions for log text, refusal reasons and payout labels.
 */
#include "core/network/client/api_client.h"
#include "features/ticket/presentation/refund_flow.h"
#include "features/ticket/presentation/refund_rules.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <deque>

using namespace glimmerpad;
using namespace glimmerpad::ticket;
using network::ApiError;
using network::ApiErrorKind;
using network::ApiReply;
using network::ApiRequest;

namespace {

// Answers each request from a script, in order, and keeps every request; a step with no reply ends
// without an answer, as a time-out does.
class RefundScriptedTransport : public network::HttpTransport {
public:
    // The request is stored before the script is consulted, so one that times out still counts as
    // sent. With the script used up the answer is 200 with an empty object, so a surplus request
    // does not fail by itself and the tests check the number sent.
    QCoro::Task<ApiReply> send(const ApiRequest& request) override {
        sent.push_back(request);
        if (script.empty())
            co_return ApiReply{200, {}, "{}", {}};
        // Copied out before pop_front, which destroys the queued element.
        std::optional<ApiReply> step = script.front();
        script.pop_front();
        // Thrown inside the coroutine, so the error reaches the client when it awaits the task,
        // much as a real time-out would.
        if (!step)
            throw ApiError(ApiErrorKind::receiveTimeout, request, std::nullopt, "timed out");
        co_return *step;
    }
    void answer(int status, std::string body) { script.push_back(ApiReply{status, {}, std::move(body), {}}); }
    // An empty optional marks the time-out, which keeps it in the same queue as the replies and so
    // in order with them.
    void timeOut() { script.push_back(std::nullopt); }
    std::deque<std::optional<ApiReply>> script;
    std::vector<ApiRequest> sent;
};

// Parsing the dump again gives plain json, which compares objects without regard to key order. A
// request without a body gives null.
nlohmann::json refundRequestBody(const ApiRequest& r) { return r.body ? nlohmann::json::parse(r.body->dump()) : nlohmann::json(); }

// A completed ticket with one payment and one service line, both for the same amount and with all
// of it still refundable. Ticket 7 and service 31 are fixed because commits() and refundOfLine()
// refer to them.
models::TicketWithDetails refundTicketPaidBy(const char* method, std::int64_t cents) {
    models::TicketWithDetails t;
    t.ticket.id = 7;
    t.ticket.status = QStringLiteral("completed");
    t.ticket.refundableRemaining = Money::fromCents(cents);
    models::PaymentDto p;
    p.method = QString::fromLatin1(method);
    p.amount = Money::fromCents(cents);
    t.payments.push_back(p);
    models::TicketServiceDto s;
    s.id = 31;
    s.serviceName = QStringLiteral("Gel manicure");
    s.price = Money::fromCents(cents);
    t.services.push_back(s);
    return t;
}

// Refunds one unit of service 31, the line refundTicketPaidBy() creates. The target defaults to
// the original payment method, which brings in the card step for a card-paid ticket, while
// store_credit avoids it.
RefundResult refundOfLine(std::int64_t cents, const char* target = "original") {
    RefundResult r;
    r.kind = QStringLiteral("line");
    r.target = QString::fromLatin1(target);
    r.lines = std::vector<RefundLineInput>{{QStringLiteral("service"), 31, 1}};
    r.amount = Money::fromCents(cents);
    r.refundTotal = Money::fromCents(cents);
    r.reason = QStringLiteral("Chipped");
    return r;
}

// Holds what the ports read and what they record. The port lambdas capture this object's address,
// so the fixture must outlive the flow made from it and must not be moved or copied in between.
struct RefundFixture {
    std::shared_ptr<RefundScriptedTransport> transport = std::make_shared<RefundScriptedTransport>();
    std::shared_ptr<network::ApiClient> client = std::make_shared<network::ApiClient>(transport);
    std::shared_ptr<TicketRepository> repo = std::make_shared<TicketRepository>(client);
    bool showing = true;
    bool terminal = true;
    // Read afresh at each call of the actor port, so changing it in mid-run acts like another
    // person signing in.
    std::optional<std::int64_t> actor = 3;
    int keys = 0;
    int terminalRuns = 0;
    int asks = 0;
    std::vector<std::pair<QString, QString>> toasts;
    std::vector<QString> acknowledged;
    std::vector<obs::ObsEventDraft> reports;
    std::vector<std::tuple<std::string, QString, std::optional<std::int64_t>>> operations;
    // The elevation a refund may use once: the takeToken port empties it, so a value left at the
    // end proves the flow did not ask for it.
    std::optional<std::string> heldToken = std::string("tok-1");
    // By default the terminal approves, and its bundle names sale S1 for 12.5, the same sale and
    // amount as in kRefundCardPreview. Tests replace this to decline or to change state while the
    // card is being handled.
    std::function<terminal::CardReversalDrive()> terminalAnswer = [] {
        terminal::CardReversalDrive d;
        d.proceed = true;
        d.cardReversal = nlohmann::ordered_json{{"merchantOrderNo", "R1"}, {"origMerchantOrderNo", "S1"}, {"amount", 12.5}};
        return d;
    };
    // Runs at the moment the retry question is answered, so a test can change the fixture before
    // the flow carries on.
    std::function<bool()> onAskRetry = [] { return true; };
    // Stays empty unless the flow reaches the payout port, so it shows whether that happened as
    // well as what was passed.
    std::optional<terminal::RefundPayoutOp> payoutOp;
    terminal::RefundPayoutEnd payoutEnd = terminal::RefundPayoutEnd::booked;

    RefundFlow flow(models::TicketWithDetails ticket) {
        RefundFlowPorts p;
        p.card.repo = repo;
        p.card.showing = [this] { return showing; };
        p.card.terminalConfigured = [this] { return terminal; };
        // Counts the run before calling terminalAnswer. The body is not a coroutine, so the
        // effects of that call are in place before the flow continues.
        p.card.runTerminal = [this](Money, QString, QString, terminal::ReversalType) -> QCoro::Task<terminal::CardReversalDrive> {
            ++terminalRuns;
            return test::ready<terminal::CardReversalDrive>(terminalAnswer());
        };
        p.card.acknowledge = [this](QString text) -> QCoro::Task<> {
            acknowledged.push_back(text);
            return test::ready();
        };
        p.card.errorToast = [this](QString t) { toasts.emplace_back(QStringLiteral("error"), t); };
        p.actor = [this] { return actor; };
        p.newKey = [this] { return QStringLiteral("key-%1").arg(++keys); };
        p.askRetry = [this](QString) -> QCoro::Task<bool> {
            ++asks;
            return test::ready<bool>(onAskRetry());
        };
        p.toast = [this](QString kind, QString text) { toasts.emplace_back(kind, text); };
        p.report = [this](obs::ObsEventDraft d) { reports.push_back(std::move(d)); };
        p.takeToken = [this] {
            // Copied before the reset, so the first caller gets the token and a second one gets
            // nothing.
            auto t = heldToken;
            heldToken.reset();
            return t;
        };
        p.operation = [this](std::string a, QString s, std::optional<std::int64_t> c) { operations.emplace_back(a, s, c); };
        // Keeps the operation instead of carrying it out, and reports payoutEnd at once. A test
        // can then call the stored preview and body functions itself.
        p.payout = [this](RefundPayoutMethod, terminal::RefundPayoutOp op) -> QCoro::Task<terminal::RefundPayoutEnd> {
            payoutOp = std::move(op);
            return test::ready<terminal::RefundPayoutEnd>(payoutEnd);
        };
        return RefundFlow(std::move(ticket), std::move(p));
    }
    // Filters on the refund path of ticket 7, so previews are left out and a commit sent for a
    // different ticket would be missing from the list.
    std::vector<ApiRequest> commits() const {
        std::vector<ApiRequest> out;
        for (const auto& r : transport->sent)
            if (r.path == "/api/tickets/7/refunds")
                out.push_back(r);
        return out;
    }
    // Returns the text of the first refund_completed entry. Nothing is returned when no such
    // operation was logged, which is how tests show that a refund was not claimed as done.
    std::optional<QString> loggedRefund() const {
        for (const auto& [a, s, c] : operations)
            if (a == "refund_completed")
                return s;
        return std::nullopt;
    }
};

// The whole 12.5 falls on the card and one sale, S1, has that much left. Naming a single sale is
// what sends the flow to the terminal; compare the reply with cardSalesLeft further down.
constexpr const char* kRefundCardPreview =
    R"({"refundAmount":12.5,"refundableRemaining":12.5,"creditCardAmount":12.5,
        "cardReversalSale":{"merchantOrderNo":"S1","remaining":12.5,"last4":"4242"}})";

} // namespace

TEST(RefundFlow, CardRefundIsReversedThenCommittedWithTheHoldAndTheBundle) {
    RefundFixture f;
    // The preview reply must be queued first. Swapped, the flow would read the refund id as its
    // preview.
    f.transport->answer(200, kRefundCardPreview);
    f.transport->answer(200, R"({"refundId":5})");
    auto flow = f.flow(refundTicketPaidBy("credit_card", 1250));
    EXPECT_TRUE(test::waitFor(flow.record(refundOfLine(1250))));
    EXPECT_EQ(f.terminalRuns, 1);
    // Asserted before the list is indexed, and it also rules out a second preview or a repeated
    // commit.
    ASSERT_EQ(f.transport->sent.size(), 2u);
    const auto& preview = f.transport->sent[0];
    EXPECT_EQ(preview.path, "/api/tickets/7/reversal-preview");
    // The hold key goes out with the preview already, so the ticket is held before the terminal is
    // asked for anything. The commit must repeat the same key.
    EXPECT_EQ(preview.headers.get("X-Card-Reversal-Hold").value_or(""), "key-1");
    const auto commits = f.commits();
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].headers.get("X-Card-Reversal-Hold").value_or(""), "key-1") << "the hold the card step took";
    // The idempotency key is the second one drawn, separate from the hold key.
    EXPECT_EQ(commits[0].headers.get("Idempotency-Key").value_or(""), "key-2");
    EXPECT_EQ(commits[0].headers.get("X-Action-Token").value_or(""), "tok-1") << "the elevation serves this refund";
    const auto body = refundRequestBody(commits[0]);
    EXPECT_EQ(body["kind"], "line");
    EXPECT_EQ(body["target"], "original");
    EXPECT_EQ(body["lines"], nlohmann::json::parse(R"([{"sourceType":"service","sourceId":31,"quantity":1}])"));
    EXPECT_EQ(body["reason"], "Chipped");
    EXPECT_EQ(body["actorStaffId"], 3);
    // S1 comes from the terminal's bundle, so this shows that the bundle is placed in the commit
    // body.
    EXPECT_EQ(body["cardReversal"]["origMerchantOrderNo"], "S1");
    // 1250 cents prints as $12.50. It appears twice because the text gives both the refund and the
    // part that went back to the card.
    EXPECT_EQ(f.loggedRefund().value_or(""),
              "Refunded $12.50 on ticket #7 (the original payment method; card reversed $12.50)");
}

// The ticket was paid by card, so it is the refund's target and not the payment that decides
// whether the terminal is involved.
TEST(RefundFlow, StoreCreditSkipsTheCardStepAndSendsNoHold) {
    RefundFixture f;
    f.transport->answer(200, R"({"refundId":5})");
    auto flow = f.flow(refundTicketPaidBy("credit_card", 1250));
    auto result = refundOfLine(750, "store_credit");
    // Removes the reason that refundOfLine() fills in, to see how a missing one is sent.
    result.reason.reset();
    EXPECT_TRUE(test::waitFor(flow.record(result)));
    EXPECT_EQ(f.terminalRuns, 0);
    const auto commits = f.commits();
    // This also guards the commits[0] lookups below, because the single request is expected to be
    // the commit.
    ASSERT_EQ(f.transport->sent.size(), 1u) << "no preview for store credit";
    EXPECT_FALSE(commits[0].headers.get("X-Card-Reversal-Hold").has_value());
    EXPECT_TRUE(refundRequestBody(commits[0])["reason"].is_null()) << "no reason is null, not an empty text";
    EXPECT_FALSE(refundRequestBody(commits[0]).contains("cardReversal"));
}

// Three ways on from an unanswered commit: the same person retries, someone else is signed in by
// then, or staff cancel. Store credit keeps the terminal out of it, so the first request is the
// commit itself.
TEST(RefundFlow, LostAnswerIsRetriedUnderTheSameKeyOnlyForTheSameStaff) {
    {
        RefundFixture f;
        f.transport->timeOut();
        f.transport->answer(200, R"({"refundId":5})");
        auto flow = f.flow(refundTicketPaidBy("cash", 1250));
        EXPECT_TRUE(test::waitFor(flow.record(refundOfLine(1250, "store_credit"))));
        const auto commits = f.commits();
        ASSERT_EQ(commits.size(), 2u);
        // The key port would hand out a new number if asked again, so equal headers mean the flow
        // kept its first key. That lets the primary recognise a refund it may already have booked.
        EXPECT_EQ(commits[0].headers.get("Idempotency-Key"), commits[1].headers.get("Idempotency-Key"));
        EXPECT_EQ(refundRequestBody(commits[0]), refundRequestBody(commits[1])) << "the same refund again";
        EXPECT_EQ(f.asks, 1);
        EXPECT_TRUE(f.loggedRefund().has_value());
    }
    {
        RefundFixture f;
        f.transport->timeOut();
        f.onAskRetry = [&f] {
            f.actor = 9;   // another staff member signed in while the question showed
            return true;
        };
        auto flow = f.flow(refundTicketPaidBy("cash", 1250));
        EXPECT_FALSE(test::waitFor(flow.record(refundOfLine(1250, "store_credit"))));
        // Staff agreed to retry, yet the actor changed from 3 to 9 in the meantime, so the first
        // request remains the only one. Sending it again would have repeated staff 3's refund
        // under another person's sign-in.
        EXPECT_EQ(f.commits().size(), 1u) << "the retry never went out";
        EXPECT_FALSE(f.loggedRefund().has_value());
    }
    {
        // Cancel: the ticket is re-read and no toast claims anything.
        RefundFixture f;
        f.transport->timeOut();
        f.onAskRetry = [] { return false; };
        auto flow = f.flow(refundTicketPaidBy("cash", 1250));
        EXPECT_FALSE(test::waitFor(flow.record(refundOfLine(1250, "store_credit"))));
        EXPECT_TRUE(f.toasts.empty());
    }
}

// The first request got no answer and the retry is told the operation was already applied. The
// flow cannot tell success from failure by that, so it returns false and says it is unsure, not
// that the refund failed.
TEST(RefundFlow, RetryAnsweredAsAlreadyAppliedSaysItCannotConfirm) {
    RefundFixture f;
    f.transport->timeOut();
    f.transport->answer(409, R"({"error":"operation_already_applied"})");
    auto flow = f.flow(refundTicketPaidBy("cash", 1250));
    EXPECT_FALSE(test::waitFor(flow.record(refundOfLine(1250, "store_credit"))));
    ASSERT_FALSE(f.toasts.empty());
    EXPECT_TRUE(f.toasts.back().second.startsWith("The main device could not confirm whether this was recorded."))
        << f.toasts.back().second.toStdString();
}

// The terminal's default-made answer neither proceeds nor carries a bundle. The flow must stop
// between preview and commit, since booking would record money that did not go back to the card.
TEST(RefundFlow, DeclinedOnTheTerminalRecordsNothing) {
    RefundFixture f;
    f.terminalAnswer = [] { return terminal::CardReversalDrive{}; };
    f.transport->answer(200, kRefundCardPreview);
    auto flow = f.flow(refundTicketPaidBy("credit_card", 1250));
    EXPECT_FALSE(test::waitFor(flow.record(refundOfLine(1250))));
    EXPECT_TRUE(f.commits().empty());
    EXPECT_FALSE(f.loggedRefund().has_value());
    // Shows that the token is taken for the commit, not at the start of the run, so staff can try
    // again without a new elevation.
    EXPECT_EQ(f.heldToken.value_or(""), "tok-1") << "a refund that never committed leaves the elevation alone";
}

// The same closed panel has opposite results depending on whether card money has moved. After the
// terminal has refunded, leaving without a record would lose track of that money, so the flow goes
// on to the commit.
TEST(RefundFlow, PanelClosedAfterTheCardMovedStillRecordsForTheOriginalTicket) {
    RefundFixture f;
    f.terminalAnswer = [&f] {
        // Set from inside the terminal's answer, so the panel was open through the preview and is
        // closed by the time the flow resumes.
        f.showing = false;
        terminal::CardReversalDrive d;
        d.proceed = true;
        d.cardReversal = nlohmann::ordered_json{{"amount", 12.5}};
        return d;
    };
    f.transport->answer(200, kRefundCardPreview);
    f.transport->answer(200, R"({"refundId":5})");
    auto flow = f.flow(refundTicketPaidBy("credit_card", 1250));
    EXPECT_TRUE(test::waitFor(flow.record(refundOfLine(1250))));
    ASSERT_EQ(f.commits().size(), 1u);

    // Before any money moved, a closed panel stops the run.
    RefundFixture g;
    g.showing = false;
    auto stopped = g.flow(refundTicketPaidBy("cash", 1250));
    EXPECT_FALSE(test::waitFor(stopped.record(refundOfLine(1250, "store_credit"))));
    // Not one request went out, so the panel is checked before the commit and not just after it.
    EXPECT_TRUE(g.transport->sent.empty());
}

// The terminal has already returned 12.5 when the primary refuses to book it, so the till and the
// card now disagree. That is why this 409 is reported, while the plain one in the second half is
// not.
TEST(RefundFlow, RefusedRecordAfterTheCardMovedIsAMoneyRisk) {
    RefundFixture f;
    f.transport->answer(200, kRefundCardPreview);
    f.transport->answer(409, R"({"error":"card_ref_mismatch"})");
    auto flow = f.flow(refundTicketPaidBy("credit_card", 1250));
    EXPECT_FALSE(test::waitFor(flow.record(refundOfLine(1250))));
    ASSERT_FALSE(f.reports.empty());
    // Reading with a default of false makes an event without the flag fail here as well.
    EXPECT_EQ(f.reports.back().context.value("moneyRisk", false), true);
    EXPECT_TRUE(f.toasts.back().second.contains("belongs to another order")) << f.toasts.back().second.toStdString();

    // Without card money a refusal shows the refund's own text and files no event for a 409.
    RefundFixture g;
    g.transport->answer(409, R"({"error":"over_refund"})");
    auto refused = g.flow(refundTicketPaidBy("cash", 1250));
    EXPECT_FALSE(test::waitFor(refused.record(refundOfLine(1250, "store_credit"))));
    EXPECT_TRUE(g.reports.empty());
    EXPECT_EQ(g.toasts.back().second, "This is more than is left to refund on this order. Nothing was refunded.");
}

// Fifty dollars are due to the card, but the two sales have 30 and 20 left and neither can take
// the whole. The preview names no single sale, so the terminal is not run, the refund is booked,
// and staff must acknowledge what is left to do.
TEST(RefundFlow, CardMoneyNoSingleSaleCoversIsNamedAfterTheRecord) {
    RefundFixture f;
    f.transport->answer(200, R"({"refundAmount":50.0,"refundableRemaining":50.0,"creditCardAmount":50.0,"cardSalesLeft":[
        {"merchantOrderNo":"A","remaining":30.0,"last4":"1111"},{"merchantOrderNo":"B","remaining":20.0,"last4":"2222"}]})");
    f.transport->answer(200, R"({"refundId":5})");
    auto flow = f.flow(refundTicketPaidBy("credit_card", 5000));
    EXPECT_TRUE(test::waitFor(flow.record(refundOfLine(5000))));
    EXPECT_EQ(f.terminalRuns, 0);
    // Read through the acknowledge port instead of the toasts, because this message waits for
    // staff to confirm it.
    ASSERT_EQ(f.acknowledged.size(), 1u);
    EXPECT_TRUE(f.acknowledged[0].startsWith("The refund is recorded. No single card sale covers $50.00"));
}

TEST(RefundFlow, PayoutPathBooksThroughTheDriverWithTheRefundBody) {
    RefundFixture f;
    // This single reply is meant for fetchPreview further down. If payout() sent a request of its
    // own first, the reply would be gone and the offer would be read from an empty object.
    f.transport->answer(200, R"({"refundAmount":20.0,"refundableRemaining":20.0,
        "payout":{"moneyTotal":20.0,"methods":["cash","credit_card"],"cardAvailable":true}})");
    auto flow = f.flow(refundTicketPaidBy("online_deposit", 2000));
    const auto end = test::waitFor(flow.payout(refundOfLine(2000), RefundPayoutMethod{QStringLiteral("cash")},
                                               Money::fromCents(2000)));
    EXPECT_EQ(end, terminal::RefundPayoutEnd::booked);
    ASSERT_TRUE(f.payoutOp.has_value());
    EXPECT_EQ(f.payoutOp->op, "refund");
    EXPECT_EQ(f.payoutOp->amount, Money::fromCents(2000));
    // Called by the test in the driver's place, with a key of its own choosing, which must come
    // back as the hold header on the preview request.
    const auto offer = test::waitFor(f.payoutOp->fetchPreview("payout-key"));
    ASSERT_TRUE(offer.has_value());
    EXPECT_EQ(offer->moneyTotal, Money::fromCents(2000));
    EXPECT_EQ(f.transport->sent.back().headers.get("X-Card-Reversal-Hold").value_or(""), "payout-key");
    // The driver supplies the method details and the flow wraps them under refundPayout with the
    // rest of the refund. Without a terminal reversal there is no cardReversal key.
    const auto body = f.payoutOp->buildBody(nlohmann::ordered_json{{"method", "cash"}});
    EXPECT_EQ(body["refundPayout"]["method"], "cash");
    EXPECT_FALSE(body.contains("cardReversal"));
    // Logged because the port reported booked, and without the card clause, as no reversal bundle
    // exists on this path.
    EXPECT_EQ(f.loggedRefund().value_or(""), "Refunded $20.00 on ticket #7 (the original payment method)");
    // Tells the owner of the flow that the money has been handed over, which the returned value
    // alone would not preserve.
    EXPECT_TRUE(flow.paidOut());
}

// Called directly, with no flow or transport. Passing no reversed amount leaves out the card
// clause, and for a negative sum the minus goes before the dollar sign, so -1205 cents gives
// -$12.05.
TEST(RefundFlow, LogTextOfAStoreCreditRefund) {
    auto r = refundOfLine(750, "store_credit");
    EXPECT_EQ(refundLogText(42, r, std::nullopt), "Refunded $7.50 on ticket #42 (store credit)");
    EXPECT_EQ(logDollars(Money::fromCents(-1205)), "-$12.05");
}

TEST(RefundRules, NothingReasonAndRelabel) {
    auto t = refundTicketPaidBy("cash", 1000);
    // One cent left is enough for a refund to be possible, so no reason is given.
    EXPECT_FALSE(refundNothingReasonOf(t, Money::fromCents(1)).has_value());
    // A missing remainder means unknown, not zero, so it must not block the refund.
    EXPECT_FALSE(refundNothingReasonOf(t, std::nullopt).has_value()) << "a primary that sends no remainder";
    t.ticket.giftCardSubtotal = Money::fromCents(5000);
    EXPECT_EQ(refundNothingReasonOf(t, Money()), RefundNothingReason::giftCardSale);
    // Cleared first so that the package subtotal is the one thing left to explain the zero
    // remainder.
    t.ticket.giftCardSubtotal.reset();
    t.ticket.packageSubtotal = Money::fromCents(5000);
    EXPECT_EQ(refundNothingReasonOf(t, Money()), RefundNothingReason::packageSale);

    models::TicketWithDetails cert;
    cert.ticket.status = QStringLiteral("completed");
    cert.vouchers.push_back(models::TicketVoucherDto{});
    // With 99.99 still shown as refundable the voucher sale is refused all the same, so this check
    // does not depend on the remainder.
    EXPECT_EQ(refundNothingReasonOf(cert, Money::fromCents(9999)), RefundNothingReason::voucherSale)
        << "whatever the remainder";
    models::RefundDto pkg;
    pkg.kind = QStringLiteral("package");
    // The voucher is still on the ticket, so the next result shows that an earlier package refund
    // is named in preference to the voucher sale.
    cert.refunds.push_back(pkg);
    EXPECT_EQ(refundNothingReasonOf(cert, Money::fromCents(9999)), RefundNothingReason::packageRefunded);

    const std::vector<models::RefundAllocationPreviewEntry> entries{{QStringLiteral("cash"), Money::fromCents(2000)},
                                                                    {QStringLiteral("gift_card"), Money::fromCents(500)}};
    // The cash entry takes the chosen custom method and keeps its amount, while the gift card
    // share stays as it was. With no method chosen the list keeps its labels.
    const auto relabelled = relabelPayoutAllocations(entries, QStringLiteral("custom:Venmo"));
    EXPECT_EQ(relabelled[0].method, "custom:Venmo");
    EXPECT_EQ(relabelled[0].amount, Money::fromCents(2000));
    EXPECT_EQ(relabelled[1].method, "gift_card");
    EXPECT_EQ(relabelPayoutAllocations(entries, std::nullopt)[0].method, "cash");
}

// Builds its ports by hand because the fixture fills in the payout port, and this case needs it
// left empty. The flow must notice that before calling it, return stay and send nothing.
TEST(RefundFlow, APayoutWithNoDriverOnThisDeviceSaysSo) {
    RefundFixture f;
    RefundFlowPorts p;
    p.card.repo = f.repo;
    p.card.showing = [] { return true; };
    p.toast = [&f](QString kind, QString text) { f.toasts.emplace_back(kind, text); };
    RefundFlow flow(refundTicketPaidBy("online_deposit", 2000), std::move(p));
    EXPECT_EQ(test::waitFor(flow.payout(refundOfLine(2000), RefundPayoutMethod{QStringLiteral("cash")}, Money::fromCents(2000))),
              terminal::RefundPayoutEnd::stay);
    ASSERT_EQ(f.toasts.size(), 1u);
    EXPECT_EQ(f.toasts[0].second, "This isn't available on this device yet.");
    EXPECT_TRUE(f.transport->sent.empty());
}
