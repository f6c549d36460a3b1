/*
 * Checks the rules for paying a refund out by cash, card or a custom payment type, calling the
 * functions directly without the HTTP route. A JSON choice is first parsed into a payout or a
 * refusal code, and the parsed payout is then checked against the store's staff, payment types and
 * earlier card rows. Further tests cover the card transaction and audit rows written for a payout,
 * the function that resolves a whole request body, and the preview block offered to the client.
 * Refusals are compared as text, with "" standing for none.
 */
#include "core/database/tables/audit_log_table.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/reversals/refund_payout.h"
#include "core/reversals/reversal_lib_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {

using nlohmann::ordered_json;
using network::parseRefundPayout;

namespace {

// Takes the text as it would arrive in a request; text that is not JSON throws and fails the test,
// so malformed choices here are still valid JSON.
ordered_json payoutJson(const char* text) { return ordered_json::parse(text); }

// Adds the staff and payment types that the store checks tell apart. One role may settle card
// batches, one may just refund, and one is an owner with an empty permission list. Of the payment
// types Venmo and Check are active and Zelle is not.
struct PayoutStore : ReversalStore {
    std::int64_t manager = 0;
    std::int64_t cashier = 0;
    std::int64_t owner = 0;
    PayoutStore() {
        const auto settles = rows.insert("roles", {{"name", std::string("Lead")},
                                                   {"permissions_json", std::string(R"(["settleCardBatch"])")}});
        const auto plain = rows.insert("roles", {{"name", std::string("Desk")},
                                                 {"permissions_json", std::string(R"(["refundOrder"])")}});
        // The permission list is empty on purpose: an owner has to pass the manager check through
        // is_owner alone.
        const auto owners = rows.insert("roles", {{"name", std::string("Owner")}, {"is_owner", std::int64_t{1}},
                                                  {"permissions_json", std::string("[]")}});
        manager = rows.staff("Mia", {{"role_id", settles}});
        cashier = rows.staff("Cy", {{"role_id", plain}});
        owner = rows.staff("Olu", {{"role_id", owners}});
        rows.insert("payment_types", {{"name", std::string("Venmo")}, {"sort_order", std::int64_t{2}},
                                      {"created_at", std::int64_t{1}}});
        // Zelle shares sort_order 1 with Check but is inactive, so it must be missing from the
        // offered methods while a payout naming it is still accepted.
        rows.insert("payment_types", {{"name", std::string("Zelle")}, {"sort_order", std::int64_t{1}},
                                      {"is_active", std::int64_t{0}}, {"created_at", std::int64_t{1}}});
        rows.insert("payment_types", {{"name", std::string("Check")}, {"sort_order", std::int64_t{1}},
                                      {"created_at", std::int64_t{1}}});
    }
};

} // namespace

// Parsing looks at the JSON alone, with no database. A null choice or a missing method means cash.
// A card payout needs a numeric amount and then one of three proofs: bookOnly true, an order
// number with a reference, or an order number with manual true and a numeric managerStaffId.
TEST(RefundPayout, ParsingRefusesMalformedChoices) {
    const struct {
        const char* name;
        // Blank or null references count as absent, so an order number M1 with transNo " " and
        // authCode null is refused, while a numeric refNo such as 123456 is enough.
        const char* raw;
        // The code tells which part failed: payout_amount_mismatch for a missing or text amount,
        // payout_card_proof_required for a bad proof, payout_manager_invalid for a manual
        // confirmation without a usable manager id.
        const char* refusal; // "" when it parses
        const char* method;
    } cases[] = {
        {"absent", "null", "", "cash"},
        {"cash", R"({"method":"cash"})", "", "cash"},
        {"no method", R"({})", "", "cash"},
        {"custom", R"({"method":"custom:Venmo"})", "", "custom:Venmo"},
        {"not an object", R"("cash")", "payout_method_invalid", ""},
        {"unknown method", R"({"method":"cheque"})", "payout_method_invalid", ""},
        {"numeric method", R"({"method":7})", "payout_method_invalid", ""},
        {"card without amount", R"({"method":"credit_card","bookOnly":true})", "payout_amount_mismatch", ""},
        {"card amount as text", R"({"method":"credit_card","amount":"25","bookOnly":true})", "payout_amount_mismatch", ""},
        {"book-only needs no card", R"({"method":"credit_card","amount":25,"bookOnly":true})", "", "credit_card"},
        {"bookOnly not a boolean", R"({"method":"credit_card","amount":25,"bookOnly":"yes"})",
         "payout_card_proof_required", ""},
        {"card not an object", R"({"method":"credit_card","amount":25,"card":[]})", "payout_card_proof_required", ""},
        {"only an order number", R"({"method":"credit_card","amount":25,"card":{"merchantOrderNo":"M1"}})",
         "payout_card_proof_required", ""},
        {"blank order number", R"({"method":"credit_card","amount":25,"card":{"merchantOrderNo":"  ","refNo":"9"}})",
         "payout_card_proof_required", ""},
        {"blank references", R"({"method":"credit_card","amount":25,"card":{"merchantOrderNo":"M1","transNo":" ","authCode":null}})",
         "payout_card_proof_required", ""},
        {"a numeric reference", R"({"method":"credit_card","amount":25,"card":{"merchantOrderNo":"M1","refNo":123456}})",
         "", "credit_card"},
        {"a result member of the wrong type",
         R"({"method":"credit_card","amount":25,"card":{"merchantOrderNo":"M1","refNo":"1","cardLast4":{}}})",
         "payout_card_proof_required", ""},
        {"manual not a boolean", R"({"method":"credit_card","amount":25,"card":{"merchantOrderNo":"M1","refNo":"1","manual":"yes"}})",
         "payout_card_proof_required", ""},
        {"manual without a manager", R"({"method":"credit_card","amount":25,"card":{"merchantOrderNo":"M1","manual":true}})",
         "payout_manager_invalid", ""},
        {"manual with a text manager",
         R"({"method":"credit_card","amount":25,"managerStaffId":"7","card":{"merchantOrderNo":"M1","manual":true}})",
         "payout_manager_invalid", ""},
        {"manual with a manager",
         R"({"method":"credit_card","amount":25,"managerStaffId":7,"card":{"merchantOrderNo":"M1","manual":true}})", "",
         "credit_card"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseRefundPayout(payoutJson(c.raw));
        EXPECT_EQ(parsed.refusal.value_or(""), c.refusal);
        // A payout is present exactly when there is no refusal, so a caller can never get both or
        // neither.
        EXPECT_EQ(parsed.payout.has_value(), std::string(c.refusal).empty());
        if (parsed.payout) {
            EXPECT_EQ(parsed.payout->method, c.method);
        }
    }
}

// Follows what parsing keeps, trims and drops, since later steps read the order number and
// references from this copy and not from the request.
TEST(RefundPayout, ParsedCardPayoutKeepsItsProof) {
    const auto manual = parseRefundPayout(payoutJson(
        R"({"method":"credit_card","amount":25,"managerStaffId":7,"card":{"merchantOrderNo":" M1 ","manual":true,"extra":1}})"));
    ASSERT_TRUE(manual.payout);
    EXPECT_EQ(manual.payout->amount, Money::fromCents(2500));
    EXPECT_EQ(manual.payout->managerStaffId, 7);
    // A manual confirmation also counts as a terminal result, although it has no reference number.
    EXPECT_TRUE(manual.payout->manual());
    EXPECT_TRUE(manual.payout->carriesTerminalResult());
    // The blanks around " M1 " are trimmed. The order number is what marks a result as used, so
    // padding must not make it look like a new one.
    EXPECT_EQ(manual.payout->merchantOrderNo(), "M1");
    EXPECT_EQ(manual.payout->card->at("extra"), 1) << "other members are kept in the copy";
    // The payout replaces the label of a cash share: "cash" becomes "credit_card". A gift_card
    // share keeps its label, as that money goes back to the card it came from.
    EXPECT_EQ(manual.payout->labelOf("cash"), "credit_card");
    EXPECT_EQ(manual.payout->labelOf("gift_card"), "gift_card");

    const auto bookOnly =
        parseRefundPayout(payoutJson(R"({"method":"credit_card","amount":25,"bookOnly":true,"card":{"refNo":"1"}})"));
    ASSERT_TRUE(bookOnly.payout);
    // The request did send a card object with refNo 1, but bookOnly wins and the object is
    // dropped.
    EXPECT_FALSE(bookOnly.payout->card.has_value()) << "a book-only payout carries no card result";
    EXPECT_FALSE(bookOnly.payout->carriesTerminalResult());
    EXPECT_FALSE(bookOnly.payout->manual());

    // These two helpers read the raw JSON without a full parse. An empty card object carries no
    // result, and a custom name counts as non-cash without asking whether the store knows it.
    EXPECT_TRUE(network::payoutCarriesTerminalResult(
        payoutJson(R"({"method":"credit_card","amount":1,"card":{"merchantOrderNo":"M","authCode":"A"}})")));
    EXPECT_FALSE(network::payoutCarriesTerminalResult(payoutJson(R"({"method":"credit_card","amount":1,"card":{}})")));
    EXPECT_TRUE(network::asksForNonCashPayout(payoutJson(R"({"method":"custom:X"})")));
    EXPECT_FALSE(network::asksForNonCashPayout(payoutJson(R"({"method":"cash"})")));
}

// The second stage: the payout is already well formed, and the check now depends on the amount to
// pay out and on rows in the store.
TEST(RefundPayout, StoreChecksOfAParsedPayout) {
    PayoutStore s;
    // Splices the given members in after an amount of 25. The result is dereferenced without a
    // check, so the members must make a payout that parses.
    auto card = [](const std::string& extra) {
        return *parseRefundPayout(payoutJson(
                                      (R"({"method":"credit_card","amount":25,)" + extra + "}").c_str()))
                    .payout;
    };
    // Fills the struct by hand and skips parsing, so that odd names such as "custom:" reach the
    // store check itself.
    auto custom = [](const char* method) {
        network::RefundPayoutRequest p;
        p.method = method;
        return p;
    };
    // Carries 25.00, so it can pass the amount check only against 2500 cents.
    const auto proven = card(R"("card":{"merchantOrderNo":"M1","refNo":"R"})");
    // A sent amount is read as money is: to the cent.
    const auto provenBelowACent = *parseRefundPayout(payoutJson(
        R"({"method":"credit_card","amount":25.004,"card":{"merchantOrderNo":"M1","refNo":"R"}})")).payout;
    // With 0 cents to pay out the answer is payout_not_available, even though 25.00 differs from
    // 0.00 too, so that test comes before the amount comparison. One cent is enough to reach the
    // comparison, which then fails. Cash passes even at zero.
    const struct {
        const char* name;
        // For manual payouts the manager id must name a staff row whose role grants
        // settleCardBatch or is an owner's. The cashier's refundOrder is not enough, and 999
        // matches no row. A custom type needs a row but not an active one: Zelle passes, Cash App
        // does not.
        network::RefundPayoutRequest payout;
        Money amount;
        const char* refusal;
    } cases[] = {
        {"cash always passes", network::RefundPayoutRequest::cash(), Money::fromCents(0), ""},
        {"card of the same cents", provenBelowACent, Money::fromCents(2500), ""},
        {"card a cent off", proven, Money::fromCents(2501), "payout_amount_mismatch"},
        {"nothing left to pay out", proven, Money::fromCents(0), "payout_not_available"},
        {"a cent counts", card(R"("bookOnly":true)"), Money::fromCents(1), "payout_amount_mismatch"},
        {"active custom type", custom("custom:Venmo"), Money::fromCents(1000), ""},
        {"inactive custom type", custom("custom:Zelle"), Money::fromCents(1000), ""},
        {"unknown custom type", custom("custom:Cash App"), Money::fromCents(1000), "payout_method_invalid"},
        {"custom without a name", custom("custom:"), Money::fromCents(1000), "payout_method_invalid"},
        {"custom with nothing to pay", custom("custom:Venmo"), Money::fromCents(0), "payout_not_available"},
        {"manual by a manager", card(R"("managerStaffId":)" + std::to_string(s.manager) +
                                     R"(,"card":{"merchantOrderNo":"M2","manual":true})"),
         Money::fromCents(2500), ""},
        {"manual by an owner", card(R"("managerStaffId":)" + std::to_string(s.owner) +
                                    R"(,"card":{"merchantOrderNo":"M2","manual":true})"),
         Money::fromCents(2500), ""},
        {"manual by a cashier", card(R"("managerStaffId":)" + std::to_string(s.cashier) +
                                     R"(,"card":{"merchantOrderNo":"M2","manual":true})"),
         Money::fromCents(2500), "payout_manager_invalid"},
        {"manual by nobody", card(R"("managerStaffId":999,"card":{"merchantOrderNo":"M2","manual":true})"),
         Money::fromCents(2500), "payout_manager_invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(network::refundPayoutRefusal(*s.db, c.payout, c.amount).value_or(""), c.refusal);
    }

    // The role still grants settleCardBatch, so the refusal below comes from is_active alone.
    s.db->execute("UPDATE staff SET is_active = 0 WHERE id = ?", {s.manager});
    // Index 10 is the "manual by a manager" case; a row added above it in the table shifts the
    // index and would test another payout.
    EXPECT_EQ(network::refundPayoutRefusal(*s.db, cases[10].payout, Money::fromCents(2500)), "payout_manager_invalid")
        << "an inactive manager cannot confirm";
}

// The card row written for a payout is also the record that its terminal result has been spent, so
// the same proof passes before the insert and is refused after it.
TEST(RefundPayout, OneTerminalResultPaysOutOnce) {
    PayoutStore s;
    const auto t = s.ticket();
    const auto payout = *parseRefundPayout(payoutJson(
                             R"({"method":"credit_card","amount":25,"card":{"merchantOrderNo":"M1","refNo":98,"transStatus":"OK","cardLast4":"4242","payScenario":"SWIPE"}})"))
                             .payout;
    const Money amount = Money::fromCents(2500);
    // Must come before the insert: it shows that the later refusal is caused by the new row and
    // not by the payout itself.
    ASSERT_FALSE(network::refundPayoutRefusal(*s.db, payout, amount));
    network::insertPayoutCardRow(*s.db, payout, db::DateTime::fromSecsSinceEpoch(500), 77, t, amount);
    // Same payout, same 25.00: the row now stored under M1 is what turns it down.
    EXPECT_EQ(network::refundPayoutRefusal(*s.db, payout, amount), "payout_proof_used");

    const auto row = *s.db->cardTransactions().selectOne(db::Where::all());
    EXPECT_EQ(row.ticketId, t);
    EXPECT_EQ(row.paymentId, 77);
    EXPECT_EQ(row.merchantOrderNo, "M1");
    // The row is told apart from a sale by its type, not by a sign: the amount stays a positive
    // 25.00.
    EXPECT_EQ(row.transType, "refund");
    EXPECT_EQ(row.refNo, "98") << "a number is stored in its text form";
    EXPECT_EQ(row.transStatus, "OK");
    EXPECT_EQ(row.payScenario, "SWIPE");
    // A member the terminal did not send stays NULL and does not become an empty text.
    EXPECT_EQ(row.authCode, std::nullopt);
    EXPECT_EQ(row.amount, amount);
    EXPECT_FALSE(row.settled);

    // The request claims SWIPE together with manual true, to show which of the two ends up in the
    // row.
    const auto manual = *parseRefundPayout(payoutJson(
                            R"({"method":"credit_card","amount":5,"managerStaffId":1,"card":{"merchantOrderNo":"M9","manual":true,"payScenario":"SWIPE"}})"))
                            .payout;
    // No payment id is passed here: a card row can be written without a payment to point at.
    network::insertPayoutCardRow(*s.db, manual, db::DateTime::fromSecsSinceEpoch(600), std::nullopt, t,
                                 Money::fromCents(500));
    // MANUAL_CONFIRM replaces the SWIPE that was sent, so a payout confirmed by hand cannot pass
    // for one read by the terminal.
    EXPECT_EQ(s.db->cardTransactions().selectOne(db::Where("merchant_order_no = 'M9'"))->payScenario, "MANUAL_CONFIRM");

    // Callers may pass a payout of any method; the call does nothing for cash, so the count stays
    // at the two rows M1 and M9.
    network::insertPayoutCardRow(*s.db, network::RefundPayoutRequest::cash(), db::DateTime::fromSecsSinceEpoch(1), 1, t,
                                 Money::fromCents(500));
    EXPECT_EQ(s.db->cardTransactions().select(db::Where::all()).size(), 2u) << "cash writes no card row";
}

// Calls the audit writer for a book-only card payout, a manually confirmed one and a cash one,
// then reads back what was stored.
TEST(RefundPayout, CardPayoutAuditRow) {
    PayoutStore s;
    const auto bookOnly =
        *parseRefundPayout(payoutJson(R"({"method":"credit_card","amount":12.5,"bookOnly":true})")).payout;
    network::auditCardPayout(*s.db, bookOnly, 3, 41, "ticket", db::DateTime::fromSecsSinceEpoch(900), "refund");
    const auto proven = *parseRefundPayout(payoutJson(
                             R"({"method":"credit_card","amount":8,"managerStaffId":4,"card":{"merchantOrderNo":"M5","manual":true,"cardLast4":"1111"}})"))
                             .payout;
    // The entity here is package 6, so the ticket it belongs to is passed as the extra last
    // argument and shows up as ticketId in the JSON.
    network::auditCardPayout(*s.db, proven, 3, 6, "servicePackage", db::DateTime::fromSecsSinceEpoch(901),
                             "package_refund", 41);
    network::auditCardPayout(*s.db, network::RefundPayoutRequest::cash(), 3, 41, "ticket",
                             db::DateTime::fromSecsSinceEpoch(902), "refund");

    // Ordered by id so that rows[0] is the book-only payout and rows[1] the manual one.
    const auto rows = s.db->auditLog().select(db::Where("action = 'refund_payout_card'"), "ORDER BY id");
    ASSERT_EQ(rows.size(), 2u) << "cash writes no audit row";
    EXPECT_EQ(rows[0].entityType, "ticket");
    EXPECT_EQ(rows[0].entityId, 41);
    EXPECT_EQ(rows[0].actorStaffId, 3);
    EXPECT_EQ(rows[0].beforeJson, "{}");
    // Compared as text, so member order and number form count: 12.5 and 8.0. Members without a
    // value, such as the manager and order number of a book-only payout, are left out and not
    // written as null.
    EXPECT_EQ(rows[0].afterJson, R"({"via":"refund","amount":12.5,"bookOnly":true,"manual":false})");
    EXPECT_EQ(rows[1].afterJson,
              R"({"via":"package_refund","amount":8.0,"bookOnly":false,"manual":true,"managerStaffId":4,)"
              R"("merchantOrderNo":"M5","cardLast4":"1111","ticketId":41})");
}

// Resolving joins the steps: it reads refundPayout from the whole body, rules out a clash with a
// card reversal, and runs the parse and store checks against 25.00.
TEST(RefundPayout, ResolvingABody) {
    PayoutStore s;
    const struct {
        const char* name;
        const char* body;
        // When false, cash is still fine, said or unsaid, but a card payout is refused with
        // payout_not_available although its 25 matches the amount.
        bool allowed;
        // The clash depends on refundPayout being present, not on its method: even an explicit
        // cash choice next to a card reversal gives payout_conflict.
        bool withCardReversal;
        const char* refusal;
        // A refused result still holds a payout, which may be plain cash or the refused method
        // itself (custom:Nope). The refusal therefore has to be looked at before the payout is
        // used.
        const char* method;
    } cases[] = {
        {"nothing said, no deposit", R"({})", false, false, "", "cash"},
        {"cash asked, no deposit", R"({"refundPayout":{"method":"cash"}})", false, false, "", "cash"},
        {"card asked, no deposit", R"({"refundPayout":{"method":"credit_card","amount":25,"bookOnly":true}})", false,
         false, "payout_not_available", "cash"},
        {"custom with a deposit", R"({"refundPayout":{"method":"custom:Check"}})", true, false, "", "custom:Check"},
        {"unknown custom with a deposit", R"({"refundPayout":{"method":"custom:Nope"}})", true, false,
         "payout_method_invalid", "custom:Nope"},
        {"parse refusal", R"({"refundPayout":5})", true, false, "payout_method_invalid", "cash"},
        {"payout and card result", R"({"refundPayout":{"method":"cash"}})", true, true, "payout_conflict", "cash"},
        {"card result alone", R"({})", true, true, "", "cash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto resolved = network::resolveRefundPayout(*s.db, payoutJson(c.body), c.withCardReversal,
                                                           c.allowed, Money::fromCents(2500));
        EXPECT_EQ(resolved.refusal.value_or(""), c.refusal);
        EXPECT_EQ(resolved.payout.method, c.method);
    }
}

// Covers what a client is offered before it refunds; the block is compared as text, so its member
// order is fixed as well.
TEST(RefundPayout, PreviewBlockAndCustomMethods) {
    PayoutStore s;
    const auto methods = network::activeCustomPayoutMethods(*s.db);
    // Check comes before Venmo although its row was written later, so the list does not follow
    // insertion. Zelle is inactive and not offered.
    EXPECT_EQ(methods, (std::vector<std::string>{"custom:Check", "custom:Venmo"}));
    EXPECT_EQ(network::payoutPreviewBlock(methods, Money::fromCents(4000)).dump(),
              R"({"moneyTotal":40.0,"methods":["cash","credit_card"],"cardAvailable":true,)"
              R"("customMethods":["custom:Check","custom:Venmo"]})");
    // With no money to pay out, cash alone remains. The custom methods are passed in but left out
    // of the block altogether, not sent as an empty list.
    EXPECT_EQ(network::payoutPreviewBlock(methods, Money()).dump(),
              R"({"moneyTotal":0.0,"methods":["cash"],"cardAvailable":false})");
    // A false third argument takes the card away even though 40.00 could be paid out.
    EXPECT_EQ(network::payoutPreviewBlock({}, Money::fromCents(4000), false).dump(),
              R"({"moneyTotal":40.0,"methods":["cash"],"cardAvailable":false})");
}

} // namespace glimmerpad::test
