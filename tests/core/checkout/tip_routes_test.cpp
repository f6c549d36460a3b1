/*
 * Exercises the tip routes over a seeded store in two groups: re-splitting a tip among staff, and
 * changing the tip of a card sale. Tests post a request, then read the tables to see which rows
 * were added, changed or left alone. Existing allocations stay in place and changes arrive as
 * signed rows under another source, so a person's share is the sum over sources. Whether the
 * sale's session is still open decides if its payment is corrected or a new one is booked. The
 * last tests cover the deposit refund block and replays that rest on a recorded approval.
 */
#include "core/database/tables/audit_log_table.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/database/tables/tip_adjustments_table.h"
#include "core/database/tables/tip_allocations_table.h"
#include "core/sales/replay_approvals.h"
#include "core/checkout/tip_routes.h"
#include "core/checkout/tip_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
namespace glimmerpad::test {
using TipJson = nlohmann::ordered_json;
using TipCents = std::map<std::int64_t, std::int64_t>;

namespace {

// A ticket paid by card in an open session: 50.00 of service by A (60%) and B (40%) plus a 5.00 tip,
// already split A 3.00 and B 2.00.
struct TipCardSale {
    // Must stay the first member: the initialisers below call through it, and members are
    // initialised in the order they are declared.
    PaidTicketStore& s;
    std::int64_t open = s.session("open");
    std::int64_t a = s.staff("Ada");
    std::int64_t b = s.staff("Bo");
    std::int64_t ticket = 0;
    std::int64_t payment = 0;

    explicit TipCardSale(PaidTicketStore& store, std::optional<std::int64_t> saleSession = std::nullopt) : s(store) {
        // The open session is created in either case. Passing a closed one puts the sale there,
        // while the open one remains for later changes.
        const std::int64_t session = saleSession.value_or(open);
        ticket = s.ticket(5, 55, session);
        // The lines of 30 and 20 weigh the 5.00 tip at 60% and 40%, which gives the 3.00 and 2.00
        // allocated below.
        s.serviceLine(ticket, 30, {{a, 1}});
        s.serviceLine(ticket, 20, {{b, 1}});
        payment = s.payment(ticket, "credit_card", 55, 1000, session);
        // The 55 on the card includes the 5.00 tip, so a tip change moves the card amount by the
        // same difference.
        s.cardSale(ticket, payment, "ORD-1", 55, 5.0);
        s.allocation(ticket, a, 3, session);
        s.allocation(ticket, b, 2, session);
    }
    std::string path(const std::string& tail) const { return "/api/tickets/" + std::to_string(ticket) + tail; }
    TipJson adjust(std::int64_t newTipCents) const {
        return {{"newTipCents", newTipCents}, {"cardAdjust", {{"merchantOrderNo", "ORD-1"}, {"transNo", "T1"}}}};
    }
};

} // namespace

TEST(TipResplit, WritesTheDifferencesAsManualRowsAndListsTheNewSplit) {
    PaidTicketStore s;
    const auto open = s.session("open");
    const auto a = s.staff("Ada"), b = s.staff("Bo"), c = s.staff("Cy");
    const auto t = s.ticket(10, 110, open);
    s.serviceLine(t, 60, {{a, 1}});
    s.serviceLine(t, 40, {{b, 0.5}, {c, 0.5}});
    s.allocation(t, a, 6, open);
    s.allocation(t, b, 4, open);
    const std::string path = "/api/tickets/" + std::to_string(t) + "/tip-allocations";

    // The new shares add up to 1000 cents, the whole 10.00 tip. Bo is left out, which counts as a
    // share of zero.
    const Reply r = s.post(
        path, {{"allocations", {{{"staffId", a}, {"amountCents", 500}}, {{"staffId", c}, {"amountCents", 500}}}}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body, TipJson({{"ok", true}}));
    // Each row is the new share less the old one: Ada 500 - 600, Bo 0 - 400, Cy 500 - 0. The
    // differences cancel out, so the allocated total stays at 10.00.
    EXPECT_EQ(s.allocationCents(t, "manual"), (TipCents{{a, -100}, {b, -400}, {c, 500}}));
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM tip_allocations WHERE source = 'manual' AND session_id = ?", {open}), 3);

    const Reply list = s.get(path, s.tipToken);
    ASSERT_EQ(list.status, 200);
    // The list nets the rows of both sources. Bo comes to 400 - 400 = 0 and is not listed.
    EXPECT_EQ(list.body, TipJson::parse(R"({"allocations":[{"staffId":)" + std::to_string(a) +
                                        R"(,"staffName":"Ada","amountCents":500},{"staffId":)" + std::to_string(c) +
                                        R"(,"staffName":"Cy","amountCents":500}]})"));
    EXPECT_EQ(s.get(path, s.cashierToken).status, 403);
}

TEST(TipResplit, RefusesSplitsThatDoNotFitTheTicketAndWritesNothing) {
    struct Case {
        const char* name;
        // A function rather than a ready body, because the staff ids exist only once the case's
        // own store has been seeded.
        std::function<TipJson(std::int64_t a, std::int64_t b, std::int64_t stranger)> allocations;
        int status;
        const char* error;
    };
    // The first case totals 600 + 399 = 999 cents against a tip of 1000, so a single missing cent
    // is enough for a refusal.
    const std::vector<Case> cases{
        {"short by a cent",
         [](auto a, auto b, auto) {
             return TipJson{{{"staffId", a}, {"amountCents", 600}}, {{"staffId", b}, {"amountCents", 399}}};
         },
         409, "tip_allocation_mismatch"},
        {"empty", [](auto, auto, auto) { return TipJson::array(); }, 409, "tip_allocation_mismatch"},
        {"negative share",
         [](auto a, auto b, auto) {
             // 1100 - 100 still makes 1000, so the sum fits and the negative share alone causes
             // the refusal.
             return TipJson{{{"staffId", a}, {"amountCents", 1100}}, {{"staffId", b}, {"amountCents", -100}}};
         },
         409, "tip_allocation_invalid"},
        {"staff not on the ticket",
         [](auto a, auto, auto x) {
             // The sum is right here too; what fails is that the third person has no assignment on
             // the ticket's line.
             return TipJson{{{"staffId", a}, {"amountCents", 500}}, {{"staffId", x}, {"amountCents", 500}}};
         },
         409, "tip_allocation_invalid"},
        {"not a list", [](auto, auto, auto) { return TipJson("x"); }, 400, "invalid_body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaidTicketStore s;
        const auto open = s.session("open");
        const auto a = s.staff("Ada"), b = s.staff("Bo"), stranger = s.staff("Zed");
        const auto t = s.ticket(10, 110, open);
        s.serviceLine(t, 100, {{a, 0.5}, {b, 0.5}});
        const Reply r = s.post("/api/tickets/" + std::to_string(t) + "/tip-allocations",
                               {{"allocations", c.allocations(a, b, stranger)}});
        EXPECT_EQ(r.status, c.status) << r.raw;
        if (c.error) {
            EXPECT_EQ(r.body.value("error", ""), c.error);
        }
        // The ticket starts without allocations, so zero rows also shows that a refused request
        // leaves no automatic first split behind.
        EXPECT_EQ(s.count("tip_allocations"), 0);
    }
    // Tickets that cannot take a re-split.
    PaidTicketStore s;
    const auto open = s.session("open");
    const auto voided = s.ticket(10, 10, open, "voided");
    const auto merged = s.ticket(10, 10, open, "merged");
    const auto certificates = s.ticket(10, 10, open);
    s.exec("INSERT INTO ticket_vouchers (ticket_id, package_id, code, price) VALUES (?, 1, 'C-1', 10)", {certificates});
    // An empty list would itself be a mismatch for these 10.00 tips. Getting the errors below
    // instead shows that the state of the ticket is reported ahead of the split.
    const TipJson body{{"allocations", TipJson::array()}};
    EXPECT_EQ(s.post("/api/tickets/" + std::to_string(voided) + "/tip-allocations", body).body["error"], "voided");
    EXPECT_EQ(s.post("/api/tickets/" + std::to_string(merged) + "/tip-allocations", body).body["error"],
              "ticket_merged");
    EXPECT_EQ(s.post("/api/tickets/" + std::to_string(certificates) + "/tip-allocations", body).body["error"],
              "voucher_sale_locked");
    EXPECT_EQ(s.post("/api/tickets/999/tip-allocations", body).raw, R"({"error":"not_found"})");
}

TEST(TipResplit, FirstSplitsAnUnallocatedTipAtTheSaleThenRecordsTheChange) {
    PaidTicketStore s;
    const auto closed = s.session("closed");
    const auto open = s.session("open");
    const auto a = s.staff("Ada"), b = s.staff("Bo");
    const auto t = s.ticket(10.01, 110.01, closed);
    s.serviceLine(t, 100, {{a, 0.5}, {b, 0.5}});
    // The later payment is inserted first, so picking the first row instead of the earliest
    // paid_at would give 5000 and fail the check on created_at.
    s.payment(t, "cash", 60, 5000, closed);
    s.payment(t, "cash", 50.01, 4000, closed);

    // The request gives the odd cent to Ada, the reverse of the automatic split, so both kinds of
    // row have to appear: 501 + 500 = 1001 cents.
    const Reply r =
        s.post("/api/tickets/" + std::to_string(t) + "/tip-allocations",
               {{"allocations", {{{"staffId", a}, {"amountCents", 501}}, {{"staffId", b}, {"amountCents", 500}}}}});
    ASSERT_EQ(r.status, 200) << r.raw;
    // Equal weights over 10.01: the cent too many comes off the first.
    EXPECT_EQ(s.allocationCents(t, "auto"), (TipCents{{a, 500}, {b, 501}}));
    EXPECT_EQ(
        s.integer("SELECT COUNT(*) FROM tip_allocations WHERE source = 'auto' AND session_id = ? AND created_at = 4000",
                  {closed}),
        2)
        << "dated at the earliest payment, in the sale's session";
    // Measured against the automatic split just written: 501 - 500 = 1 for Ada and 500 - 501 = -1
    // for Bo.
    EXPECT_EQ(s.allocationCents(t, "manual"), (TipCents{{a, 1}, {b, -1}}));
    // The correction belongs to the session open now, although the first split was booked in the
    // closed session of the sale.
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM tip_allocations WHERE source = 'manual' AND session_id = ?", {open}), 2);
}

TEST(TipResplit, NeedsAnOpenSessionAndAnUnlockedTicket) {
    PaidTicketStore s;
    const auto closed = s.session("closed");
    const auto a = s.staff("Ada"), b = s.staff("Bo");
    const auto t = s.ticket(10, 110, closed);
    s.serviceLine(t, 100, {{a, 1}});
    s.allocation(t, a, 10, closed);
    // A line priced at zero puts Bo on the ticket without giving him weight, so the 400/600 split
    // below cannot be refused for naming a stranger.
    s.serviceLine(t, 0, {{b, 1}});
    const TipJson body{
        {"allocations", {{{"staffId", a}, {"amountCents", 400}}, {{"staffId", b}, {"amountCents", 600}}}}};
    const std::string path = "/api/tickets/" + std::to_string(t) + "/tip-allocations";
    // Set before the first request, while the store holds only a closed session, so that the route
    // answers with no_open_session.
    s.withoutAutomaticOpen();
    EXPECT_EQ(s.post(path, body).body, TipJson({{"error", "no_open_session"}}));
    s.session("open");
    // With a session now open, the pending deduction is the one thing added that can still stop
    // the same request.
    s.exec("INSERT INTO egift_deductions (ticket_id, operation_key, masked_card_ref, amount_cents, status, created_at, "
           "updated_at) VALUES (?, 'op', '****1', 100, 'pending', 1, 1)",
           {t});
    EXPECT_EQ(s.post(path, body).body, TipJson({{"error", "egift_lock"}}));
    // Still the one seeded row: neither refusal wrote an allocation.
    EXPECT_EQ(s.count("tip_allocations"), 1);
}

TEST(TipAdjust, WithinTheSalesOpenSessionCorrectsThePaymentAndRescalesTheSplit) {
    PaidTicketStore s;
    TipCardSale sale(s);
    // A non-zero adjustment makes the payment's amount differ from the card's, so the test can
    // tell which of the two the route works from.
    s.exec("UPDATE payments SET adjustment = 1.5 WHERE id = ?", {sale.payment});

    const Reply preview =
        s.post(sale.path("/adjust-tip-preview"), {{"newTipCents", 800}, {"merchantOrderNo", "ORD-1"}});
    ASSERT_EQ(preview.status, 200) << preview.raw;
    // The change is 8.00 - 5.00 = 3.00, and both the card amount and the ticket total go from
    // 55.00 to 58.00.
    EXPECT_EQ(preview.body, TipJson::parse(R"({"allowed":true,"oldTip":5.0,"newTip":8.0,"tipDelta":3.0,)"
                                           R"("newCardAmount":58.0,"newTicketTotal":58.0})"));
    EXPECT_EQ(s.count("tip_allocations"), 2) << "a preview writes nothing";

    const Reply r = s.post(sale.path("/adjust-tip"), sale.adjust(800), {{"Idempotency-Key", "adj-1"}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body["ok"], true);
    EXPECT_EQ(r.body["ticket"]["tip"], 8.0);
    EXPECT_EQ(r.body["ticket"]["total"], 58.0);
    EXPECT_EQ(r.body["ticket"]["version"], 2);

    // The extra 3.00 follows the existing 60/40 split, 1.80 and 1.20, which brings the shares to
    // 4.80 and 3.20.
    EXPECT_EQ(s.allocationCents(sale.ticket, "rescale"), (TipCents{{sale.a, 180}, {sale.b, 120}}));
    // The payment ends at the new card amount less its adjustment, 58.00 - 1.50 = 56.50. The card
    // row below holds the full 58.00.
    EXPECT_EQ(s.db->payments().selectOne(db::Where("id = ?", {sale.payment}))->amount, Money::fromCents(5650));
    // Inside the sale's own open session the payment is corrected in place, so there is no second
    // payment and no tip_adjustments row.
    EXPECT_EQ(s.count("payments"), 1);
    EXPECT_EQ(s.count("tip_adjustments"), 0);
    const auto card = s.db->cardTransactions().selectAll().at(0);
    EXPECT_EQ(card.amount, Money::fromCents(5800));
    EXPECT_EQ(card.tipAmount, Money::fromCents(800));
    const auto audit = s.db->auditLog().select(db::Where("action = 'tip_adjust'"));
    ASSERT_EQ(audit.size(), 1u);
    // The text in brackets is the transNo sent in cardAdjust, which ties the audit row to the
    // terminal's transaction.
    EXPECT_EQ(audit[0].reason, "tip 5.0 -> 8.0 (T1)");
    EXPECT_EQ(audit[0].actorStaffId, 9);
    EXPECT_EQ(TipJson::parse(audit[0].beforeJson)["tip"], 5.0);
    EXPECT_EQ(TipJson::parse(audit[0].afterJson)["tip"], 8.0);

    // The same key again moves no money twice.
    const Reply again = s.post(sale.path("/adjust-tip"), sale.adjust(800), {{"Idempotency-Key", "adj-1"}});
    // The stored answer comes back byte for byte. The count of 4 below is two seeded rows plus two
    // rescale rows; a second run would have added more.
    EXPECT_EQ(again.raw, r.raw);
    EXPECT_EQ(s.db->tickets().selectOne(db::Where("id = ?", {sale.ticket}))->tip, Money::fromCents(800));
    EXPECT_EQ(s.count("tip_allocations"), 4);
}

TEST(TipAdjust, AfterTheSalesSessionClosedBooksTheChangeInTheOpenSession) {
    PaidTicketStore s;
    const auto closed = s.session("closed");
    // The sale sits in the closed session, while sale.open is the session that has to receive the
    // change.
    TipCardSale sale(s, closed);

    ASSERT_EQ(s.post(sale.path("/adjust-tip"), sale.adjust(800)).status, 200);
    const auto adjustments = s.db->tipAdjustments().selectAll();
    ASSERT_EQ(adjustments.size(), 1u);
    EXPECT_EQ(adjustments[0].delta, Money::fromCents(300));
    EXPECT_EQ(adjustments[0].sessionId, sale.open);
    // The closed session's payment keeps its 55.00. The 3.00 difference becomes a separate payment
    // with the same method in the open session, so the figures of the closed one do not move.
    EXPECT_EQ(s.db->payments().selectOne(db::Where("id = ?", {sale.payment}))->amount, Money::fromCents(5500));
    const auto extra = s.db->payments().select(db::Where("id <> ?", {sale.payment}));
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_EQ(extra[0].amount, Money::fromCents(300));
    EXPECT_EQ(extra[0].method, "credit_card");
    EXPECT_EQ(extra[0].sessionId, sale.open);
    EXPECT_EQ(
        s.integer("SELECT COUNT(*) FROM tip_allocations WHERE source = 'rescale' AND session_id = ?", {sale.open}), 2);

    // Back to the same tip: the ticket's version moves and the audit row is written, but no money.
    ASSERT_EQ(s.post(sale.path("/adjust-tip"), sale.adjust(800)).status, 200);
    EXPECT_EQ(s.count("tip_adjustments"), 1);
    EXPECT_EQ(s.count("payments"), 2);
    EXPECT_EQ(s.count("tip_allocations"), 4);
    // Two adjustments take the version from 1 to 3, the second one included even though it moved
    // no money.
    EXPECT_EQ(s.db->tickets().selectOne(db::Where("id = ?", {sale.ticket}))->version, 3);
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM audit_log WHERE action = 'tip_adjust'"), 2);
}

TEST(TipAdjust, RefusesWhatCannotBeAttributedToTheCardSale) {
    struct Case {
        const char* name;
        // Left empty when the seeded sale is enough; the loop tests it before the call, since
        // calling an empty std::function throws.
        std::function<void(PaidTicketStore&, TipCardSale&)> prepare;
        TipJson body; // merchantOrderNo defaults to ORD-1
        int status;
        const char* error;
    };
    const std::vector<Case> cases{
        {"negative tip", {}, {{"newTipCents", -100}}, 409, "bad_tip"},
        {"no order number", {}, {{"newTipCents", 100}, {"merchantOrderNo", ""}}, 409, "no_card_ref"},
        {"unknown sale", {}, {{"newTipCents", 100}, {"merchantOrderNo", "NOPE"}}, 404, "no_card_sale"},
        {"another ticket's sale",
         [](PaidTicketStore& s, TipCardSale&) {
             // The order number exists but hangs on a different ticket, so the answer is a
             // mismatch and not the 404 of an unknown sale.
             s.cardSale(s.ticket(0, 10, std::nullopt), std::nullopt, "ORD-2", 10, 0.0);
         },
         {{"newTipCents", 100}, {"merchantOrderNo", "ORD-2"}},
         409,
         "card_ref_mismatch"},
        {"settled",
         [](PaidTicketStore& s, TipCardSale&) { s.exec("UPDATE card_transactions SET settled = 1"); },
         {{"newTipCents", 100}},
         409,
         "settled"},
        {"tip split over card and cash",
         [](PaidTicketStore& s, TipCardSale& t) {
             // Without a tip on the card row, and with cash beside the card payment, nothing says
             // which of the two payments carried the tip.
             s.exec("UPDATE card_transactions SET tip_amount = NULL");
             s.payment(t.ticket, "cash", 10, 1000, t.open);
         },
         {{"newTipCents", 100}},
         409,
         "split_payment_tip_unclear"},
        {"voided sale",
         [](PaidTicketStore& s, TipCardSale&) {
             // The void names no ticket; it is tied to the sale only through
             // orig_merchant_order_no.
             s.exec("INSERT INTO card_transactions (merchant_order_no, orig_merchant_order_no, trans_type, amount, "
                    "created_at) VALUES ('V-1', 'ORD-1', 'void', 55, 1)");
         },
         {{"newTipCents", 100}},
         409,
         "card_reversed"},
        {"refunded to within half a cent",
         [](PaidTicketStore& s, TipCardSale&) {
             // 55 - 54.996 leaves 0.004, less than half a cent, so the sale counts as fully
             // reversed although the amounts are not equal.
             s.exec("INSERT INTO card_transactions (merchant_order_no, orig_merchant_order_no, trans_type, amount, "
                    "created_at) VALUES ('R-1', 'ORD-1', 'refund', 54.996, 1)");
         },
         {{"newTipCents", 100}},
         409,
         "card_reversed"},
        {"voided ticket",
         [](PaidTicketStore& s, TipCardSale&) { s.exec("UPDATE tickets SET status = 'voided'"); },
         {{"newTipCents", 100}},
         409,
         "voided"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaidTicketStore s;
        TipCardSale sale(s);
        if (c.prepare)
            c.prepare(s, sale);
        TipJson body = c.body;
        // Filled in only when the key is absent, so the case with an empty order number keeps its
        // empty string.
        if (!body.contains("merchantOrderNo"))
            body["merchantOrderNo"] = "ORD-1";
        // The preview route gives the refusals, so the cases need no cardAdjust block from a
        // terminal.
        const Reply r = s.post(sale.path("/adjust-tip-preview"), body);
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_EQ(r.body.value("error", ""), c.error);
    }
    // The terminal already adjusted a settled sale: the record goes through.
    PaidTicketStore s;
    TipCardSale sale(s);
    s.exec("UPDATE card_transactions SET settled = 1");
    EXPECT_EQ(s.post(sale.path("/adjust-tip"), sale.adjust(700)).status, 200);
    // Without cardAdjust the request carries no order number, so it is refused even though the
    // same tip was accepted just before.
    EXPECT_EQ(s.post(sale.path("/adjust-tip"), {{"newTipCents", 700}}).body["error"], "no_card_ref");
}

TEST(TipAdjust, AllowedCheckAnswersTheDepositRefundBlock) {
    bool refunding = false;
    PaidTicketStore s;
    TipCardSale sale(s);
    EXPECT_EQ(s.get(sale.path("/tip-adjust-allowed"), s.tipToken).body, TipJson({{"allowed", true}}));
    // An id that is not a number gets an error of its own instead of being looked up.
    EXPECT_EQ(s.get("/api/tickets/abc/tip-adjust-allowed", s.tipToken).body, TipJson({{"error", "invalid_ticket_id"}}));
    EXPECT_EQ(s.get(sale.path("/tip-adjust-allowed"), s.cashierToken).status, 403);

    // The deposit rules behind the routes.
    network::ServerDeps deps = s.fx.deps();
    network::TipRouteServices services;
    // Captures the flag by reference, so setting it after the routes are mounted still changes the
    // answer. The flag is declared first and outlives the router.
    services.depositRefundUnderWay = [&](db::AppDatabase&, std::int64_t) { return refunding; };
    // A second router over the same store, because the deposit hook is handed over when the routes
    // are mounted.
    network::Router router;
    router.mount<network::TipRoutes>(deps, services);
    // Links the ticket to an appointment before the request, giving the deposit rule something to
    // apply to.
    s.exec("UPDATE tickets SET appointment_id = 4");
    refunding = true;
    network::HttpRequest req;
    req.method = "GET";
    req.path = sale.path("/tip-adjust-allowed");
    req.headers.set("X-Action-Token", s.tipToken);
    const auto blocked = test::waitFor(router.handle(req));
    const auto body = TipJson::parse(blocked.body);
    EXPECT_EQ(body["allowed"], false);
    EXPECT_EQ(body["reason"], "deposit_refund_in_progress");
    EXPECT_EQ(body["message"], network::kDepositRefundInProgressMessage);
}

TEST(TipAdjust, ReplayedAdjustmentRunsOnTheRecordedApprovalOfItsDevice) {
    PaidTicketStore s;
    TipCardSale sale(s);
    // The preview runs with the tip token and a replayKey, which records the approval that the
    // later commit, sent without a token, relies on.
    const Reply preview = s.post(sale.path("/adjust-tip-preview"),
                                 {{"newTipCents", 800}, {"merchantOrderNo", "ORD-1"}, {"replayKey", "commit-1"}});
    ASSERT_EQ(preview.status, 200) << preview.raw;
    EXPECT_EQ(preview.body["replayApprovalRecorded"], true);
    const auto record = network::ReplayApprovals::read(*s.db, network::ReplayApprovalScope::adjustTip, sale.ticket);
    ASSERT_TRUE(record);
    // The approval is bound to the order number and the exact tip, so it covers 800 cents on ORD-1
    // and not some other amount.
    EXPECT_EQ(record->scopeFields, nlohmann::ordered_json({{"merchantOrderNo", "ORD-1"}, {"newTipCents", 800}}));
    EXPECT_EQ(record->deviceId, "dev-secondary");

    // The key equals the replayKey of the preview, and the second header marks the request as a
    // replay.
    const std::map<std::string, std::string> replay{{"Idempotency-Key", "commit-1"}, {"X-Command-Replay", "1"}};
    // Another tip than approved, with no token of its own: refused by the permission guard.
    EXPECT_EQ(s.post(sale.path("/adjust-tip"), sale.adjust(900), replay, std::string()).status, 401);
    // A device header naming the approving device does not make another caller that device.
    auto other = replay;
    other["x-device-id"] = "dev-secondary";
    // The caller now holds the primary's session while its header still names the approving
    // device. The 401 shows that the session decides which device is calling.
    s.lanToken = s.fx.sessionFor(s.fx.primary.id).token;
    EXPECT_EQ(s.post(sale.path("/adjust-tip"), sale.adjust(800), other, std::string()).status, 401);
    // Back to the approving device's session, so the next request differs from the refused one in
    // who is calling. The refusals have left the approval in place.
    s.lanToken = s.fx.sessionFor("dev-secondary").token;

    const Reply granted = s.post(sale.path("/adjust-tip"), sale.adjust(800), replay, std::string());
    ASSERT_EQ(granted.status, 200) << granted.raw;
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM audit_log WHERE action = 'tip_adjust_replay_approved_by_record'"), 1);
    // No token came with this request, so the actor 9 stems from the approval recorded at the
    // preview.
    EXPECT_EQ(s.integer("SELECT actor_staff_id FROM audit_log WHERE action = 'tip_adjust'"), 9);
    EXPECT_FALSE(network::ReplayApprovals::read(*s.db, network::ReplayApprovalScope::adjustTip, sale.ticket))
        << "a committed adjustment clears its approval";
}

} // namespace glimmerpad::test
