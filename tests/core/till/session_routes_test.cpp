/*
 * Sends requests to the till's session routes and checks both the replies and the rows they leave
 * behind. Each test starts from its own TillStore, puts sessions, tickets and payments straight
 * into the database where it needs a past, and then acts through the routes with a manager's or a
 * cashier's token. The report, close, receipt and reconcile tests share the TwoSessions tickets,
 * whose amounts the expected figures are worked out from. Several tests depend on their order of
 * calls: a reply is stored under its key before it is repeated, and a report is frozen by the
 * close before the tickets under it are changed.
 */
#include "core/receipt/escpos_text_fixture.h"
#include "core/till/till_fixture.h"
#include "support/temp_dir.h"

#include <QImage>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

// The rest carries its own leading slash: sessionPath(7, "/close") gives /api/sessions/7/close,
// and without a rest the path ends at the id.
std::string sessionPath(std::int64_t id, const std::string& rest = {}) {
    return "/api/sessions/" + std::to_string(id) + rest;
}

// Reading the current session needs no staff token and answers null while none is open, whereas
// opening one is refused with 401 for a missing token and an unknown one alike.
TEST(SessionOpen, TheOpenerIsTheSignedInStaffMemberAndTheFloatIsNeverNegative) {
    TillStore s;
    EXPECT_EQ(s.getAs("/api/sessions/current", "").raw, "null");
    EXPECT_EQ(s.postAs("/api/sessions/open", json::object(), "").status, 401);
    EXPECT_EQ(s.postAs("/api/sessions/open", json::object(), "not-a-token").status, 401);
    // The token is valid here, so the amount is the one reason left for the refusal, and the count
    // after it shows that no session row was written.
    const Reply negative = s.postAs("/api/sessions/open", {{"startingFloat", -5}}, s.cashierToken2);
    EXPECT_EQ(negative.status, 409);
    EXPECT_EQ(negative.body["error"], "invalid_amount");
    EXPECT_EQ(s.count("business_sessions"), 0);

    // The body names the manager while the token belongs to the cashier, so the opener in the
    // reply shows which of the two is believed.
    const Reply opened = s.postAs("/api/sessions/open", {{"staffId", s.manager}, {"startingFloat", 150}}, s.cashierToken2);
    ASSERT_EQ(opened.status, 201) << opened.raw;
    EXPECT_EQ(opened.body["openedByStaffId"], s.cashier) << "from the token, not the body";
    EXPECT_EQ(opened.body["openedByName"], "Cal");
    EXPECT_EQ(opened.body["openTrigger"], "manual");
    EXPECT_EQ(opened.body["startingFloat"], 150.0);
    EXPECT_EQ(opened.body["businessDate"], "2026-03-05");
    EXPECT_EQ(opened.body["openedAt"], "2026-03-05T10:00:00.000");
    // Vectors are compared element by element, so the order of the keys is checked along with
    // their names; a field that is added, dropped or moved fails here.
    EXPECT_EQ(keysOf(opened.body),
              (std::vector<std::string>{"id", "status", "businessDate", "openedAt", "closedAt", "openedByStaffId",
                                        "closedByStaffId", "openTrigger", "closeTrigger", "startingFloat",
                                        "expectedCash", "countedCash", "cashVariance", "ticketCount", "grossSales",
                                        "netSales", "notes", "openedByName", "closedByName"}));
    EXPECT_EQ(s.getAs("/api/sessions/current", "").body["id"], opened.body["id"]);

    // One session is open by now, so a second opening is a conflict even though the request itself
    // is well formed.
    const Reply again = s.postAs("/api/sessions/open", json::object(), s.cashierToken2);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.body["error"], "session_already_open");
}

// Walks one route through its refusals. An amount that breaks the till's rule gives 409, a value
// of the wrong JSON type gives 400 and an unknown session gives 404.
TEST(SessionFloat, ReplacedWhileOpenOnly) {
    TillStore s;
    const auto open = s.session("open", "2026-03-05", TillStore::at(2026, 3, 5, 8, 0));
    const auto closed = s.session("closed", "2026-03-04", TillStore::at(2026, 3, 4, 8, 0));
    struct Case {
        const char* name;
        std::int64_t id;
        json body;
        int status;
        const char* error;
    };
    // Zero is a valid float and comes first, so it is the value the later refusals must leave in
    // place. The id closed + 10 lies beyond both sessions created above, so it matches no row.
    const Case cases[] = {
        {"zero", open, {{"startingFloat", 0}}, 200, nullptr},
        {"negative", open, {{"startingFloat", -5}}, 409, "invalid_amount"},
        {"missing", open, json::object(), 409, "invalid_amount"},
        {"closed session", closed, {{"startingFloat", 10}}, 409, "session_not_open"},
        {"no such session", closed + 10, {{"startingFloat", 10}}, 404, "not_found"},
        {"a text", open, {{"startingFloat", "10"}}, 400, "invalid_body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = s.send("PATCH", sessionPath(c.id, "/starting-float"), c.body, s.managerToken);
        EXPECT_EQ(r.status, c.status) << r.raw;
        if (c.error) {
            EXPECT_EQ(r.body["error"], c.error);
        }
    }
    // Had a refused case written its amount, this would read -5 or 10 instead of the 0 stored by
    // the first case.
    EXPECT_EQ(s.real("SELECT starting_float FROM business_sessions WHERE id = ?", {open}), 0.0);
    // The amount and the session are both acceptable here; the cashier's role alone brings the
    // 403.
    EXPECT_EQ(s.send("PATCH", sessionPath(open, "/starting-float"), {{"startingFloat", 5}}, s.cashierToken2).status, 403);
}

// Follows one key through a first request, a repeat, and a repeat after the session has closed,
// and sets it against a new key and no key at all.
TEST(CashMovements, ARepeatedKeyRecordsOnceAndAnswersTheSameReply) {
    TillStore s;
    const auto open = s.session("open", "2026-03-05", TillStore::at(2026, 3, 5, 8, 0));
    const std::map<std::string, std::string> key{{"Idempotency-Key", "k-1"}};
    // The body claims the cashier, yet the row must carry the manager, whose token sends the
    // request.
    const json body{{"type", "pay_in"}, {"amount", 20}, {"staffId", s.cashier}};
    const Reply first = s.postAs(sessionPath(open, "/cash-movements"), body, s.managerToken, key);
    ASSERT_EQ(first.status, 201) << first.raw;
    const Reply repeat = s.postAs(sessionPath(open, "/cash-movements"), body, s.managerToken, key);
    EXPECT_EQ(repeat.status, 201);
    // The raw bodies are compared, so a second movement with a new id could not pass for the
    // stored reply.
    EXPECT_EQ(repeat.raw, first.raw);
    EXPECT_EQ(s.count("cash_movements"), 1);
    EXPECT_EQ(s.integer("SELECT staff_id FROM cash_movements"), s.manager) << "the token's holder recorded it";
    // The audit row is matched as text, which fixes the key order, the amount written as 20.0 and
    // a reason that is null rather than left out.
    EXPECT_EQ(*s.text("SELECT action || ' ' || before_json || ' ' || after_json FROM audit_log WHERE entity_type = 'cash'"),
              R"(cash_in {} {"sessionId":)" + std::to_string(open) + R"(,"type":"pay_in","amount":20.0,"reason":null})");

    ASSERT_EQ(s.postAs(sessionPath(open, "/close"), json::object(), s.managerToken).status, 200);
    // The key is looked up before the state of the session matters: the same request that would
    // now be refused still gets its 201. A device that lost the first reply can therefore ask
    // again after the close.
    const Reply afterClose = s.postAs(sessionPath(open, "/cash-movements"), body, s.managerToken, key);
    EXPECT_EQ(afterClose.status, 201);
    EXPECT_EQ(afterClose.raw, first.raw);
    const Reply fresh = s.postAs(sessionPath(open, "/cash-movements"), body, s.managerToken, {{"Idempotency-Key", "k-2"}});
    EXPECT_EQ(fresh.status, 409);
    EXPECT_EQ(fresh.body["error"], "session_not_open");
    EXPECT_EQ(s.postAs(sessionPath(open, "/cash-movements"), body, s.managerToken).body["error"], "session_not_open");
    EXPECT_EQ(s.count("cash_movements"), 1);
    // The one row belongs to k-1. The close was sent without a key, and the refused k-2 left none.
    EXPECT_EQ(s.count("idempotency_keys"), 1) << "a refusal is not kept under its key";
}

// Covers refusals on the way in and on deletion. The refused requests run first, so the count of
// zero after them is not blurred by the movements added later.
TEST(CashMovements, RefusesBadMovementsAndProtectsEgiftPayBacks) {
    TillStore s;
    const auto open = s.session("open", "2026-03-05", TillStore::at(2026, 3, 5, 8, 0));
    const auto other = s.session("closed", "2026-03-04", TillStore::at(2026, 3, 4, 8, 0));
    struct Case {
        const char* name;
        json body;
        const char* error;
    };
    // The type is checked before the amount: tip_out with an amount of 0 breaks both rules and
    // answers invalid_type.
    const Case cases[] = {
        {"zero", {{"type", "pay_in"}, {"amount", 0}}, "invalid_amount"},
        {"negative", {{"type", "pay_out"}, {"amount", -3}}, "invalid_amount"},
        {"no amount", {{"type", "pay_out"}}, "invalid_amount"},
        {"type before amount", {{"type", "tip_out"}, {"amount", 0}}, "invalid_type"},
        {"no type", {{"amount", 5}}, "invalid_type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = s.postAs(sessionPath(open, "/cash-movements"), c.body, s.managerToken);
        EXPECT_EQ(r.status, 409);
        EXPECT_EQ(r.body["error"], c.error);
    }
    EXPECT_EQ(s.postAs(sessionPath(open, "/cash-movements"), {{"type", "pay_in"}, {"amount", 5}}, s.cashierToken2).status,
              403);
    EXPECT_EQ(s.count("cash_movements"), 0);

    const auto out = s.postAs(sessionPath(open, "/cash-movements"), {{"type", "pay_out"}, {"amount", 12.5}, {"reason", "x"}},
                              s.managerToken)
                         .body["id"]
                         .get<std::int64_t>();
    // Written straight to the table with a created_at of 1, so it sorts ahead of the 12.50 pay-out
    // although it is inserted after it.
    const auto egift =
        s.insert("INSERT INTO cash_movements (session_id, type, amount, reason, created_at) VALUES (?, 'pay_out', 9, "
                 "'egift_return_cash', 1)",
                 {open});
    // This row makes the 9.00 pay-out an e-gift pay-back: resolved_cash_movement_id points at the
    // movement, and deleting that would leave the resolved return without the cash entry it names.
    s.insert("INSERT INTO egift_returns (deduction_id, ticket_id, source, operation_key, amount_cents, status, reason, "
             "resolved_cash_movement_id, created_at, updated_at) VALUES (1, 1, 'refund', 'op', 900, 'resolved', 'r', ?, 1, 1)",
             {egift});
    const auto foreign =
        s.insert("INSERT INTO cash_movements (session_id, type, amount, created_at) VALUES (?, 'pay_in', 3, 1)", {other});
    // The movement exists, but under another session than the path names, so it is answered as not
    // found. The same movement under its own session gets past that check and is refused because
    // that session is closed.
    EXPECT_EQ(s.call("DELETE", sessionPath(open, "/cash-movements/" + std::to_string(foreign)), {}, s.managerToken).status,
              404) << "a movement of another session";
    EXPECT_EQ(s.call("DELETE", sessionPath(other, "/cash-movements/" + std::to_string(foreign)), {}, s.managerToken)
                  .body["error"],
              "session_not_open");
    const Reply protectedOne =
        s.call("DELETE", sessionPath(open, "/cash-movements/" + std::to_string(egift)), {}, s.managerToken);
    EXPECT_EQ(protectedOne.status, 409);
    EXPECT_EQ(protectedOne.body["error"], "egift_cash_movement");
    const Reply list = s.getAs(sessionPath(open, "/cash-movements"), s.managerToken);
    // Two of the three movements are listed, since the pay-in of 3 belongs to the other session.
    ASSERT_EQ(list.body.size(), 2u);
    EXPECT_EQ(list.body[0]["amount"], 9.0) << "oldest first";
    EXPECT_EQ(list.body[1]["amount"], 12.5);
    EXPECT_EQ(list.body[1]["reason"], "x");

    EXPECT_EQ(s.call("DELETE", sessionPath(open, "/cash-movements/" + std::to_string(out)), {}, s.managerToken).raw,
              R"({"ok":true})");
    // Three movements less the deleted one: the protected pay-out and the other session's pay-in
    // are still there.
    EXPECT_EQ(s.count("cash_movements"), 2);
    EXPECT_EQ(*s.text("SELECT after_json FROM audit_log WHERE action = 'cash_movement_deleted'"), "{}");
    // Listing the movements of a session that does not exist gives an empty array, not a 404.
    EXPECT_EQ(s.getAs(sessionPath(other + 50, "/cash-movements"), s.managerToken).raw, "[]");
}

// A session B whose tickets test which session a ticket belongs to: t1 paid first in A, then in B;
// t2 sold in B; t3 sold and voided in B; t4 merged; t5 only refunded in B.
struct TwoSessions {
    // Held by reference, so the store must outlive this object; the tests declare the store first.
    TillStore& s;
    std::int64_t a = 0, b = 0, t1 = 0, t2 = 0, t3 = 0, t4 = 0, t5 = 0;
    explicit TwoSessions(TillStore& store) : s(store) {
        const QDateTime day1 = TillStore::at(2026, 3, 4, 9, 0), day2 = TillStore::at(2026, 3, 5, 9, 0);
        a = s.session("closed", "2026-03-04", day1);
        b = s.session("open", "2026-03-05", day2, 100);
        // Paid 50 in A on the first day and 10 in B on the second. The earlier payment makes it a
        // sale of A, while the 10 still counts among the cash taken in B.
        t1 = s.ticket("completed", 60, 60, a, day2);
        s.payment(t1, "cash", 50, day1, a);
        s.payment(t1, "cash", 10, day2, b);
        t2 = s.ticket("completed", 80, 80, b, day2);
        s.serviceLine(t2, 80, s.manager, 0.4);
        s.payment(t2, "credit_card", 80, day2, b);
        t3 = s.ticket("voided", 30, 30, b, day2);
        // The commission taken back is the whole of the line's share, 30 * 0.4 = 12, and is marked
        // as reversed in B, the session the ticket was sold in. The call inside the parameter list
        // creates the line and supplies the id to update.
        s.db->execute("UPDATE staff_assignments SET commission_reversed_at = ?, commission_reversed_session_id = ?, "
                      "commission_reversed_amount = 12 WHERE id = ?",
                      {TillStore::secs(day2), b, s.serviceLine(t3, 30, s.manager, 0.4)});
        s.payment(t3, "cash", 30, day2, b);
        // The refund comes a minute after the payment, so the earliest leg is clearly the sale.
        s.payment(t3, "cash", -30, day2.addSecs(60), b);
        t4 = s.ticket("merged", 20, 20, b, day2);
        s.payment(t4, "cash", 20, day2, b);
        t5 = s.ticket("completed", 15, 15, a, day1);
        s.payment(t5, "cash", 15, day1, a);
        // A refund leg without a sale in B: it lowers B's cash by 15 but leaves the ticket counted
        // in A.
        s.payment(t5, "cash", -15, day2, b);
        // The movements add 20 - 5 = 15 to the cash expected in B's drawer.
        s.insert("INSERT INTO cash_movements (session_id, type, amount, created_at) VALUES (?, 'pay_in', 20, ?), "
                 "(?, 'pay_out', 5, ?)",
                 {b, TillStore::secs(day2), b, TillStore::secs(day2)});
    }
};

// Checks two rules side by side: a ticket counts once, in the session of its first payment, while
// each payment leg counts in the session it was booked in. Session B therefore reports one ticket
// but payments from several.
TEST(ZReport, CountsEachTicketInTheSessionOfItsEarliestPaymentAndEveryLegWhereItWasBooked) {
    TillStore s;
    const TwoSessions f(s);
    const Reply z = s.getAs(sessionPath(f.b, "/z-report"), s.managerToken);
    ASSERT_EQ(z.status, 200) << z.raw;
    EXPECT_EQ(z.body["revenue"]["ticketCount"], 1) << "only t2 was sold in B";
    EXPECT_EQ(z.body["revenue"]["netSales"], 80.0);
    ASSERT_EQ(z.body["paymentMethods"].size(), 2u);
    EXPECT_EQ(z.body["paymentMethods"][0]["method"], "credit_card");
    // Sales in cash are 10 from t1 and 20 from t4, the refund is t5's 15, and the fraction is cash
    // sales over all sales, 30 / (80 + 30). Converting to json drops the key order, so the values
    // alone are compared.
    EXPECT_EQ(json(z.body["paymentMethods"][1]),
              json({{"method", "cash"}, {"count", 2}, {"amount", 30.0}, {"fraction", 30.0 / 110.0},
                    {"refundsAmount", 15.0}, {"refundsCount", 1}, {"netAmount", 15.0}}))
        << "t1's second payment and the merged t4's count, t5's refund leg too; the voided t3's do not";
    // Expected cash is the float of 100, plus net cash of 15, plus 20 paid in, less 5 paid out:
    // 130. The counted amount and the variance stay null until the session is closed.
    EXPECT_EQ(json(z.body["cash"]), json({{"startingFloat", 100.0}, {"expectedCash", 130.0}, {"countedCash", nullptr},
                                    {"cashVariance", nullptr}, {"cashPaidIn", 20.0}, {"cashPaidOut", 5.0}}));
    ASSERT_EQ(z.body["staffEarnings"].size(), 1u);
    // The commission is t2's 80 * 0.4 = 32. Taking off t3's reversed 12 as well would give 20,
    // although its sale was never counted.
    EXPECT_EQ(z.body["staffEarnings"][0]["commission"], 32.0) << "t3's void in its own session takes nothing back";
    EXPECT_EQ(z.body["closedAt"], nullptr);

    const Reply summary = s.getAs(sessionPath(f.b, "/summary"), s.managerToken);
    EXPECT_EQ(summary.raw, R"({"ticketCount":1,"netRevenue":80.0})");
    const Reply a = s.getAs(sessionPath(f.a, "/z-report"), s.managerToken);
    EXPECT_EQ(a.body["revenue"]["ticketCount"], 2) << "t1 and t5 were sold in A";
    EXPECT_EQ(s.getAs(sessionPath(f.b + 9, "/z-report"), s.managerToken).status, 404);
}

// Checks that one of two competing closes wins, and that the report it stores no longer follows
// the tickets.
TEST(SessionClose, FreezesTheZReportWithTheCloseAndItsAuditRow) {
    TillStore s;
    const TwoSessions f(s);
    s.setLocalNow(TillStore::at(2026, 3, 5, 21, 0));
    // Two devices close the same session at once.
    auto request = [&] {
        network::HttpRequest q;
        q.method = "POST";
        q.path = sessionPath(f.b, "/close");
        q.body = json{{"countedCash", 125}, {"notes", "short five"}}.dump();
        q.headers.set("Authorization", "Bearer " + s.lanToken);
        q.headers.set("X-Action-Token", s.managerToken);
        return q;
    };
    auto q1 = request(), q2 = request();
    // Both requests are handed over before either is waited for, so the second does not depend on
    // the first having finished.
    auto first = s.pipeline->handle(q1);
    auto second = s.pipeline->handle(q2);
    const auto r1 = test::waitFor(std::move(first));
    const auto r2 = test::waitFor(std::move(second));
    // Either request may win, so the sum is checked, not which of them got 200; the body is then
    // read from the winner.
    EXPECT_EQ(r1.status + r2.status, 200 + 409);
    const auto closed = json::parse(r1.status == 200 ? r1.body : r2.body);
    EXPECT_EQ(closed["status"], "closed");
    EXPECT_EQ(closed["closedByName"], "Mona");
    // Counted 125 against the expected 130 leaves the drawer five short, hence the minus sign.
    EXPECT_EQ(closed["cashVariance"], -5.0);
    EXPECT_EQ(closed["expectedCash"], 130.0);
    EXPECT_EQ(closed["ticketCount"], 1);
    EXPECT_EQ(s.count("audit_log WHERE action = 'session_closed'"), 1);
    EXPECT_EQ(json::parse(*s.text("SELECT before_json FROM audit_log WHERE action = 'session_closed'"))["status"], "open");

    const std::string frozen = s.getAs(sessionPath(f.b, "/z-report"), s.managerToken).raw;
    EXPECT_EQ(json::parse(frozen)["cash"]["countedCash"], 125.0);
    EXPECT_EQ(json::parse(frozen)["notes"], "short five");
    // A report worked out again from the rows would now show t2 at 999; equal raw text proves that
    // the stored one is served.
    s.db->execute("UPDATE tickets SET subtotal = 999, total = 999 WHERE id = ?", {f.t2});
    EXPECT_EQ(s.getAs(sessionPath(f.b, "/z-report"), s.managerToken).raw, frozen) << "served byte for byte";
    EXPECT_EQ(s.getAs("/api/sessions/previous-float", s.managerToken).raw, R"({"countedCash":125.0})");
}

// Covers a device that sends its close again because it did not see the answer.
TEST(SessionClose, ARepeatUnderTheSameKeyAnswersTheFirstReplyAndClosesOnce) {
    TillStore s;
    const auto open = s.session("open", "2026-03-05", TillStore::at(2026, 3, 5, 8, 0));
    s.setLocalNow(TillStore::at(2026, 3, 5, 21, 0));
    const std::map<std::string, std::string> key{{"Idempotency-Key", "close-1"}};
    const json body{{"countedCash", 40}, {"notes", "end of day"}};
    const Reply first = s.postAs(sessionPath(open, "/close"), body, s.managerToken, key);
    ASSERT_EQ(first.status, 200) << first.raw;
    EXPECT_EQ(first.body["status"], "closed");
    // The clock moves on five minutes so that a reply made afresh would carry another closing time
    // and differ from the first.
    s.setLocalNow(TillStore::at(2026, 3, 5, 21, 5));
    const Reply repeat = s.postAs(sessionPath(open, "/close"), body, s.managerToken, key);
    EXPECT_EQ(repeat.status, 200);
    EXPECT_EQ(repeat.raw, first.raw) << "the stored reply, closing time and all";
    EXPECT_EQ(s.count("audit_log WHERE action = 'session_closed'"), 1);
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM business_sessions WHERE status = 'closed'"), 1);
    // Another key is another close: the session is no longer open.
    const Reply other = s.postAs(sessionPath(open, "/close"), body, s.managerToken, {{"Idempotency-Key", "close-2"}});
    EXPECT_EQ(other.status, 409);
    EXPECT_EQ(other.body["error"], "session_not_open");
    // The key answers only the role that may close.
    EXPECT_EQ(s.postAs(sessionPath(open, "/close"), body, s.cashierToken2, key).status, 403);
}

// The close, its report and its audit row must stand or fall together, so a failure in the last of
// them has to undo the others.
TEST(SessionClose, AFailedAuditRowLeavesTheSessionOpen) {
    TillStore s;
    const auto open = s.session("open", "2026-03-05", TillStore::at(2026, 3, 5, 8, 0));
    // The trigger aborts just the insert of the session_closed row, which lets the close get as
    // far as its audit entry before it fails.
    s.db->execute("CREATE TEMP TRIGGER audit_boom BEFORE INSERT ON audit_log WHEN NEW.action = 'session_closed' "
                  "BEGIN SELECT RAISE(ABORT, 'disk'); END");
    const Reply r = s.postAs(sessionPath(open, "/close"), json::object(), s.managerToken);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(*s.text("SELECT status FROM business_sessions WHERE id = ?", {open}), "open");
    EXPECT_EQ(s.integer("SELECT z_report_json IS NULL FROM business_sessions WHERE id = ?", {open}), 1);
}

// Builds three closed sessions on successive days and an open one that shares its opening time
// with the third, so that both the order and the tie-break show.
TEST(SessionList, NewestOpeningFirstWithinTheLimit) {
    TillStore s;
    std::vector<std::int64_t> ids;
    for (int day = 1; day <= 3; ++day)
        ids.push_back(s.session("closed", "2026-03-0" + std::to_string(day), TillStore::at(2026, 3, day, 8, 0)));
    ids.push_back(s.session("open", "2026-03-03", TillStore::at(2026, 3, 3, 8, 0)));
    // A limit that is not a number does not refuse the request; all four sessions come back.
    const Reply all = s.getAs("/api/sessions?limit=x", s.managerToken);
    ASSERT_EQ(all.body.size(), 4u);
    EXPECT_EQ(all.body[0]["id"], ids[3]) << "equal opening times: highest id first";
    EXPECT_EQ(all.body[1]["id"], ids[2]);
    EXPECT_EQ(s.getAs("/api/sessions?limit=2", s.managerToken).body.size(), 2u);
    EXPECT_EQ(s.getAs("/api/sessions", s.cashierToken2).status, 403);
    // Closed sessions exist, but none was closed with a counted amount, so there is no float to
    // suggest.
    EXPECT_EQ(s.getAs("/api/sessions/previous-float", s.managerToken).raw, R"({"countedCash":null})");
}

// The setting decides whether a logo is printed, not which file is. The directory is declared
// before the store so that it outlives the database kept in it.
TEST(SessionReceipt, PrintsOnlyThePrimarysOwnLogoCopyWhileTheStoreHasALogo) {
    TempDir dir;
    TillStore s(std::make_unique<db::AppDatabase>(db::AppDatabase::Options{dir.file("glimmerpad.db"), false}));
    const TwoSessions f(s);
    // The two images differ in width, 96 against 200, so the width in the rendered receipt tells
    // which file was printed.
    QImage copy(96, 48, QImage::Format_RGB32);
    copy.fill(Qt::black);
    ASSERT_TRUE(copy.save(dir.file("store_logo.png")));
    QImage elsewhere(200, 96, QImage::Format_RGB32);
    elsewhere.fill(Qt::black);
    ASSERT_TRUE(elsewhere.save(dir.file("elsewhere.png")));
    const auto printedWith = [&](const std::string& setting) {
        EXPECT_EQ(s.send("PUT", "/api/settings/store_logo_path", {{"value", setting}}).status, 200);
        const Reply r = s.postAs(sessionPath(f.b, "/receipt"), json::object(), s.managerToken);
        EXPECT_EQ(r.status, 200) << r.raw;
        return renderEscPos(QByteArray::fromStdString(r.raw));
    };
    const QString named = printedWith(dir.file("elsewhere.png").toStdString());
    EXPECT_TRUE(named.contains(QStringLiteral("[logo 96x"))) << named.toStdString();
    EXPECT_FALSE(named.contains(QStringLiteral("[logo 200x"))) << "the file the setting names is never opened";
    // The 96-wide copy is still on disk at this point, so its absence from the receipt comes from
    // the empty setting.
    EXPECT_FALSE(printedWith("").contains(QStringLiteral("[logo"))) << "an empty setting prints no logo";
}

// The receipt is rendered back to text and searched for both languages, then for the staff block
// under three forms of the query.
TEST(SessionReceipt, PrintsTheStoresLanguageAndTheStaffBlockOnlyWhenAskedInFull) {
    TillStore s;
    const TwoSessions f(s);
    s.db->execute("UPDATE store_settings SET receipt_language = 'both', store_name = 'Glimmer Salon'");
    const Reply shortOne = s.postAs(sessionPath(f.b, "/receipt"), json::object(), s.managerToken);
    ASSERT_EQ(shortOne.status, 200) << shortOne.raw;
    EXPECT_EQ(shortOne.headers.get("content-type").value_or(""), "application/octet-stream");
    const QString text = renderEscPos(QByteArray::fromStdString(shortOne.raw));
    // The spaces between the letters come from the rendering of large print, so a name printed at
    // normal size would not match.
    EXPECT_TRUE(text.contains(QStringLiteral("G l i m m e r   S a l o n"))) << "the store's name, printed large";
    EXPECT_TRUE(text.contains(QStringLiteral("開班"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Opened")));
    EXPECT_TRUE(text.contains(QStringLiteral("03/05/2026 09:00 AM")));
    EXPECT_FALSE(text.contains(QStringLiteral("結班"))) << "an open session has no closing time";
    EXPECT_FALSE(text.contains(QStringLiteral("STAFF EARNINGS")));

    const QString full = renderEscPos(QByteArray::fromStdString(
        s.postAs(sessionPath(f.b, "/receipt?full=true"), json::object(), s.managerToken).raw));
    EXPECT_TRUE(full.contains(QStringLiteral("STAFF EARNINGS")));
    EXPECT_TRUE(full.contains(QStringLiteral("Mona")));
    // The value has to be the word true: full=1 is accepted but prints the short receipt.
    const QString notFull = renderEscPos(QByteArray::fromStdString(
        s.postAs(sessionPath(f.b, "/receipt?full=1"), json::object(), s.managerToken).raw));
    EXPECT_FALSE(notFull.contains(QStringLiteral("STAFF EARNINGS")));
    EXPECT_EQ(s.postAs(sessionPath(f.b + 9, "/receipt"), json::object(), s.managerToken).status, 404);
}

// Just t2 is put out of balance. The voided t3 and the merged t4 are in the session too and must
// not be listed.
TEST(SessionReconcile, ListsTheLiveTicketsWhoseTotalDisagrees) {
    TillStore s;
    const TwoSessions f(s);
    // The line and the payment still say 80, so two cents on the total are enough to be reported.
    s.db->execute("UPDATE tickets SET total = 80.02 WHERE id = ?", {f.t2});
    const Reply r = s.getAs(sessionPath(f.b, "/reconcile"), s.managerToken);
    ASSERT_EQ(r.body["mismatches"].size(), 1u);
    EXPECT_EQ(r.body["mismatches"][0]["ticketId"], f.t2);
    EXPECT_EQ(r.body["mismatches"][0]["expectedTotal"], 80.0);
    EXPECT_EQ(r.body["mismatches"][0]["total"], 80.02);
    // A session that does not exist has nothing to disagree about and answers an empty list,
    // unlike the Z report and the receipt, which give 404.
    EXPECT_EQ(s.getAs(sessionPath(f.b + 9, "/reconcile"), s.managerToken).raw, R"({"mismatches":[]})");
    EXPECT_EQ(s.getAs("/api/sessions/abc/reconcile", s.managerToken).status, 404);
    EXPECT_EQ(s.postAs("/api/sessions/abc/receipt", json::object(), s.managerToken).status, 404);
    // The same malformed id gets 404 from reconcile and receipt but 400 with invalid_id from the Z
    // report, so the routes cannot be assumed to treat it alike.
    const Reply malformed = s.getAs("/api/sessions/abc/z-report", s.managerToken);
    EXPECT_EQ(malformed.status, 400);
    EXPECT_EQ(malformed.body["error"], "invalid_id");
}

// Ticket creation depends on the till: it opens a session by itself when the setting allows, and
// is refused otherwise.
TEST(MoneyRoutesSession, TicketsBookIntoTheTillsSessionOrAreRefused) {
    TillStore s;
    // Half past two at night still belongs to the business day before, so the session opened on
    // the 6th is dated the 5th.
    s.setLocalNow(TillStore::at(2026, 3, 6, 2, 30));
    const Reply created = s.send("POST", "/api/tickets", {{"services", json::array()}}, s.cashierToken);
    ASSERT_EQ(created.status, 201) << created.raw;
    EXPECT_EQ(*s.text("SELECT business_date || ' ' || open_trigger FROM business_sessions"), "2026-03-05 auto")
        << "the first write of the night opens the day's session";
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM tickets WHERE session_id = (SELECT id FROM business_sessions)"), 1);

    // Both updates are needed for the refusal: with a session still open the ticket would go into
    // it, and with auto-open left on a new session would be opened for it.
    s.db->execute("UPDATE business_sessions SET status = 'closed'");
    s.db->execute("UPDATE store_settings SET session_auto_open = 0");
    const Reply refused = s.send("POST", "/api/tickets", {{"services", json::array()}}, s.cashierToken);
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body["error"], "no_open_session");
}

} // namespace
} // namespace glimmerpad::test
