// The reversal preview route, driven through the whole pipeline over tickets written row by row.

#include "core/catalogue/catalog_fixture.h"
#include "core/tickets/ticket_read_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using ojson = nlohmann::ordered_json;

// Adds row writers and a request helper to the catalogue server. The rows go into the same
// database the server answers from, so a test writes its history directly and then asks the route
// about it. CatalogServer is built first as the base, so db exists when rows is initialised from
// it.
struct RevPreviewStore : CatalogServer {
    TicketRows rows{*db};

    // A completed ticket of `total` with no tip, tax or prepaid sales.
    std::int64_t completedTicket(double total, TicketRows::Cols extra = {}) {
        // Subtotal and total are appended after the caller's columns, so extra should not name
        // them again.
        extra.push_back({"subtotal", total});
        extra.push_back({"total", total});
        return rows.ticket("completed", extra);
    }
    // Writes the transaction only. The matching payment row is made separately, and its id ties
    // the two together when passed as paymentId.
    std::int64_t cardSale(std::int64_t ticketId, double amount, const std::string& orderNo,
                          std::optional<std::int64_t> paymentId = std::nullopt, bool settled = false) {
        TicketRows::Cols cols{{"ticket_id", ticketId},
                              {"merchant_order_no", orderNo},
                              {"trans_type", std::string("sale")},
                              {"amount", amount},
                              {"card_last4", std::string("4242")},
                              {"settled", std::int64_t{settled ? 1 : 0}},
                              {"created_at", std::int64_t{0}}};
        // Without an id the column is left out of the insert altogether, which gives a sale not
        // linked to a payment.
        if (paymentId)
            cols.push_back({"payment_id", *paymentId});
        return rows.insert("card_transactions", cols);
    }
    // The line is marked completed explicitly; its status does not follow from that of the ticket.
    std::int64_t serviceLine(std::int64_t ticketId, double price) {
        return rows.serviceLine(ticketId, 1, price, {{"status", std::string("completed")}});
    }
    // Passing a line chooses the shape: kind "line" plus one refund_lines row for the whole
    // amount, otherwise kind "amount" and a header alone. Inside this body the parameter hides the
    // serviceLine method of the same name.
    void refundRow(std::int64_t ticketId, double amount, std::optional<std::int64_t> serviceLine = std::nullopt) {
        const auto refund = rows.insert("refunds", {{"order_id", ticketId},
                                                    {"kind", std::string(serviceLine ? "line" : "amount")},
                                                    {"target", std::string("original")},
                                                    {"method", std::string("cash")},
                                                    {"amount", amount},
                                                    {"created_at", std::int64_t{0}}});
        if (serviceLine)
            rows.insert("refund_lines", {{"refund_id", refund},
                                         {"source_type", std::string("service")},
                                         {"source_id", *serviceLine},
                                         {"name", std::string("Cut")},
                                         {"quantity", std::int64_t{1}},
                                         {"amount", amount}});
    }
    // Plants a hold as a settings row whose key ends in the ticket id, as if another device had
    // taken it. The holdKey in the JSON is what a request's X-Card-Reversal-Hold header is matched
    // against.
    void holdBy(std::int64_t ticketId, const std::string& key) {
        db->execute("INSERT INTO app_settings (key, value) VALUES (?, ?)",
                    {"card_reversal_hold:" + std::to_string(ticketId),
                     ojson{{"v", 1},
                           {"holdKey", key},
                           {"ticketId", ticketId},
                           {"origMerchantOrderNo", "M-1"},
                           {"purpose", "ticket_refund"},
                           {"amount", 10.0},
                           {"staffId", nullptr},
                           {"deviceId", "dev-other"},
                           {"acquiredAt", "2026-12-17T10:00:00.000Z"}}
                         .dump()});
    }
    // The type is checked first because value() throws on JSON that is not an object; such a reply
    // gives an empty string and the comparison fails with a readable message.
    std::string errorOf(const Reply& r) const {
        return r.body.is_object() ? r.body.value("error", std::string()) : std::string();
    }
    // The ticket id travels in the path and everything else in the body. No hold header is sent
    // unless the test passes one.
    Reply preview(std::int64_t ticketId, const ojson& body, const std::map<std::string, std::string>& headers = {}) {
        return call("POST", "/api/tickets/" + std::to_string(ticketId) + "/reversal-preview", body.dump(),
                    std::string(), headers);
    }
};

// With one sale covering the whole 80.00 payment, the same sale object must appear both as the one
// to reverse and as the single entry of the sales left.
TEST(ReversalPreview, ReopenOfACardPaidTicketPlansTheWholeCardSale) {
    RevPreviewStore s;
    const auto t = s.completedTicket(80);
    const auto pay = s.rows.payment(t, "credit_card", 80);
    s.cardSale(t, 80, "M-80", pay);
    const Reply r = s.preview(t, {{"kind", "reopen"}});
    ASSERT_EQ(r.status, 200) << r.raw;
    const ojson sale{{"merchantOrderNo", "M-80"}, {"remaining", 80.0}, {"last4", "4242"}};
    // The extra parentheses keep the macro from splitting the braced initialiser at its commas.
    EXPECT_EQ(r.body, (ojson{{"creditCardAmount", 80.0},
                             {"cardReversalSale", sale},
                             {"cardSalesLeft", ojson::array({sale})},
                             {"allocations", ojson::array({{{"method", "credit_card"}, {"amount", 80.0}}})}}));
    EXPECT_EQ(s.count("audit_log"), 0) << "a preview writes nothing";
}

// Some tickets break two rules at once, so the error that comes back shows which guard runs first.
// Moving a guard in the route should make one of those cases report the other error.
TEST(ReversalPreview, ReopenGuardsRefuseInTheirOrder) {
    struct Case {
        const char* name;
        std::function<std::int64_t(RevPreviewStore&)> make;
        const char* error;
    };
    // Takes 20.00 as deposit and 50.00 by card, 70.00 in all, then pays cashRefund back out as a
    // negative cash payment. A payout of 30.00 leaves 40.00, less than the 50.00 card sale, so the
    // reopen is refused.
    const auto depositTicket = [](RevPreviewStore& s, double cashRefund) {
        const auto t = s.completedTicket(70);
        s.rows.payment(t, "online_deposit", 20);
        s.rows.payment(t, "credit_card", 50);
        // Zero would otherwise leave a cash payment row of 0.00 on the ticket.
        if (cashRefund > 0)
            s.rows.payment(t, "cash", -cashRefund);
        return t;
    };
    const Case cases[] = {
        {"not completed",
         [](RevPreviewStore& s) {
             // The ticket does have a card payment, so the refusal comes from its status and not
             // from a lack of card money.
             const auto t = s.rows.ticket("ready");
             s.rows.payment(t, "credit_card", 10);
             return t;
         },
         "ticket_not_completed"},
        {"deposit surplus booked, before a pending deposit refund",
         [](RevPreviewStore& s) {
             // The surplus is reached through a chain: the ticket names the appointment, and the
             // appointment shares its booking id B-1 with the forfeit row. Breaking either link
             // would let the next guard answer.
             const auto customer = s.rows.customer("Dora");
             const auto appt = s.rows.insert("appointments", {{"cloud_booking_id", std::string("B-1")},
                                                              {"status", std::string("completed")},
                                                              {"customer_id", customer},
                                                              {"scheduled_at", std::int64_t{0}}});
             s.rows.insert("deposit_forfeits", {{"cloud_booking_id", std::string("B-1")},
                                                {"kind", std::string("surplus")},
                                                {"source_key", std::string("k")},
                                                {"amount_cents", std::int64_t{500}},
                                                {"created_at", std::int64_t{0}}});
             const auto t = s.completedTicket(30, {{"appointment_id", appt}});
             // This marker alone would give deposit_refund_in_progress, as the next case shows;
             // here the booked surplus has to win over it.
             s.db->execute("INSERT INTO app_settings (key, value) VALUES (?, '{}')",
                           {"deposit_ticket_refund:" + std::to_string(t)});
             s.rows.payment(t, "credit_card", 30);
             return t;
         },
         "deposit_surplus_booked"},
        {"pending deposit refund, before the gift card sale",
         [](RevPreviewStore& s) {
             // Carries both the pending refund marker and a gift card sale, and expects the marker
             // to be reported.
             const auto t = s.completedTicket(30);
             s.db->execute("INSERT INTO app_settings (key, value) VALUES (?, '{}')",
                           {"deposit_ticket_refund:" + std::to_string(t)});
             s.rows.insert("ticket_gift_cards", {{"ticket_id", t}, {"code", std::string("G-1")}, {"amount", 30.0}});
             s.rows.payment(t, "credit_card", 30);
             return t;
         },
         "deposit_refund_in_progress"},
        {"sold a gift card",
         [](RevPreviewStore& s) {
             // The same gift card sale without the marker, which lets its own guard answer.
             const auto t = s.completedTicket(30);
             s.rows.insert("ticket_gift_cards", {{"ticket_id", t}, {"code", std::string("G-2")}, {"amount", 30.0}});
             s.rows.payment(t, "credit_card", 30);
             return t;
         },
         "reopen_not_supported"},
        {"deposit ticket whose cash slots were paid out",
         [&](RevPreviewStore& s) { return depositTicket(s, 30); },
         "reopen_card_paid_out"},
        {"paid in cash only",
         [](RevPreviewStore& s) {
             // The ticket is completed and passes the earlier guards; it fails because no card
             // money is there to void.
             const auto t = s.completedTicket(30);
             s.rows.payment(t, "cash", 30);
             return t;
         },
         "no_card_payment"},
    };
    // A fresh store per case keeps markers and bookings of one ticket from affecting the next.
    for (const Case& c : cases) {
        // Names the case in a failure message, since the assertions share the same lines.
        SCOPED_TRACE(c.name);
        RevPreviewStore s;
        const Reply r = s.preview(c.make(s), {{"kind", "reopen"}});
        EXPECT_EQ(r.status, 409) << r.raw;
        EXPECT_EQ(s.errorOf(r), c.error) << r.raw;
    }

    // 5.00 back in cash leaves the slots 65.00, enough to void the 50.00 card sale.
    RevPreviewStore s;
    const auto t = depositTicket(s, 5);
    const Reply r = s.preview(t, {{"kind", "reopen"}});
    ASSERT_EQ(r.status, 200) << r.raw;
    // The figure is the card payment itself, not the 65.00 still held across all payments.
    EXPECT_EQ(r.body["creditCardAmount"], 50.0);
}

// Keeps apart two ways a card reference can fail: a sale that cannot be found answers 404, while
// one that exists on another ticket answers 409.
TEST(ReversalPreview, CardTransactionAndTicketLookupsAnswerPlainText404) {
    RevPreviewStore s;
    const auto t = s.completedTicket(40);
    s.rows.payment(t, "credit_card", 40);
    s.cardSale(t, 40, "M-40");

    // One id is a JSON string and the other a number without a row; both must end in the same
    // answer, not in a body error for the string.
    for (const ojson& id : {ojson("17"), ojson(99999)}) {
        SCOPED_TRACE(id.dump());
        const Reply r = s.preview(t, {{"kind", "refund"}, {"cardTransactionId", id}});
        EXPECT_EQ(r.status, 404);
        // The raw text is compared because the 404 looks like JSON but is not sent with a JSON
        // content type, which the next check pins down.
        EXPECT_EQ(r.raw, R"({"error":"no_card_sale"})");
        EXPECT_EQ(r.headers.value("Content-Type").find("json"), std::string::npos);
    }
    const Reply missing = s.preview(424242, {{"kind", "refund"}});
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.raw, R"({"error":"not_found"})");

    // A sale of another ticket is named: 409, for every kind.
    const auto other = s.completedTicket(10);
    // This row really exists, so the lookup succeeds and the refusal has to come from comparing
    // its ticket with the one in the path.
    const auto foreignSale = s.cardSale(other, 10, "M-10");
    const Reply mismatch = s.preview(t, {{"kind", "void"}, {"cardTransactionId", foreignSale}});
    EXPECT_EQ(mismatch.status, 409);
    EXPECT_EQ(s.errorOf(mismatch), "card_ref_mismatch");
}

// The ticket was paid in cash, so the hold must block a preview even where no card sale is
// involved.
TEST(ReversalPreview, AnotherDevicesHoldRefusesEveryKind) {
    RevPreviewStore s;
    const auto t = s.completedTicket(40);
    s.rows.payment(t, "cash", 40);
    s.holdBy(t, "their-key");
    for (const char* kind : {"refund", "void", "reopen"}) {
        SCOPED_TRACE(kind);
        // One body serves all three kinds; the header carries a key, but not the one stored in the
        // hold.
        const Reply r = s.preview(t, {{"kind", kind}, {"amount", 5}}, {{"X-Card-Reversal-Hold", "my-key"}});
        EXPECT_EQ(r.status, 409);
        EXPECT_EQ(s.errorOf(r), "card_reversal_in_progress");
        // The refusal tells the caller which ticket and device hold it, taken from the stored
        // JSON.
        EXPECT_EQ(r.body["hold"]["ticketId"], t);
        EXPECT_EQ(r.body["hold"]["deviceId"], "dev-other");
        EXPECT_FALSE(r.body["hold"].contains("holdKey")) << "the key is never sent";
    }
    // The holder itself may preview (the key is trimmed).
    const Reply own = s.preview(t, {{"kind", "refund"}, {"amount", 5}}, {{"X-Card-Reversal-Hold", "  their-key "}});
    EXPECT_EQ(own.status, 200) << own.raw;
}

// Sets the two limits apart: the ticket has no refunds row, so 50.00 stays refundable, while the
// card sale has already given back 15.00 and can take just 35.00 more.
TEST(ReversalPreview, RefundFiguresAndTheShortCardReply) {
    RevPreviewStore s;
    const auto t = s.completedTicket(50);
    const auto pay = s.rows.payment(t, "credit_card", 50);
    const auto sale = s.cardSale(t, 50, "M-50", pay);
    s.serviceLine(t, 50);
    // The refund is tied to its sale by orig_merchant_order_no, M-50. Without that link the card
    // limit would not drop to 35.00.
    s.rows.insert("card_transactions", {{"ticket_id", t},
                                        {"merchant_order_no", std::string("R-1")},
                                        {"orig_merchant_order_no", std::string("M-50")},
                                        {"trans_type", std::string("refund")},
                                        {"amount", 15.0},
                                        {"created_at", std::int64_t{0}}});

    // Naming a sale but no amount and no lines asks for the limits alone, so the reply holds these
    // two figures and no plan.
    const Reply shortReply = s.preview(t, {{"kind", "refund"}, {"cardTransactionId", sale}});
    ASSERT_EQ(shortReply.status, 200) << shortReply.raw;
    EXPECT_EQ(shortReply.body, (ojson{{"refundableRemaining", 50.0}, {"maxCardRefund", 35.0}}));

    const Reply amount = s.preview(t, {{"kind", "refund"}, {"amount", 20.0}});
    ASSERT_EQ(amount.status, 200) << amount.raw;
    // Comparing with a vector checks the order of the keys as well as their presence.
    EXPECT_EQ(keysOf(amount.body), (std::vector<std::string>{"refundAmount", "refundableRemaining", "remainingAfter",
                                                              "coversAllLines", "promotedToLines", "creditCardAmount",
                                                              "cardReversalSale", "cardSalesLeft", "allocations"}));
    EXPECT_EQ(amount.body["refundAmount"], 20.0);
    EXPECT_EQ(amount.body["refundableRemaining"], 50.0);
    // 50.00 refundable less 20.00 leaves 30.00. The 15.00 card refund does not count here, as it
    // lowers the card limit and not the ticket's.
    EXPECT_EQ(amount.body["remainingAfter"], 30.0);
    EXPECT_EQ(amount.body["coversAllLines"], false);
    EXPECT_EQ(amount.body["promotedToLines"], false);
    // 20.00 fits within the 35.00 the sale can still take, so it goes back to the card in one
    // piece.
    EXPECT_EQ(amount.body["allocations"], ojson::array({{{"method", "credit_card"}, {"amount", 20.0}}}));

    // 49.995 reaches the one remaining line (50.00): promoted to a line refund of it.
    const Reply promoted = s.preview(t, {{"kind", "refund"}, {"amount", 49.995}});
    ASSERT_EQ(promoted.status, 200) << promoted.raw;
    // After promotion the refund is the line's full price, not the 49.995 that was asked for.
    EXPECT_EQ(promoted.body["refundAmount"], 50.0);
    EXPECT_EQ(promoted.body["promotedToLines"], true);
    EXPECT_EQ(promoted.body["coversAllLines"], true);
    // Two cents short is too far: 49.98 stays an amount refund, which places the cut-off between
    // 49.98 and 49.995.
    EXPECT_EQ(s.preview(t, {{"kind", "refund"}, {"amount", 49.98}}).body["promotedToLines"], false);
}

// The same fully refunded line is sent to two targets, so the target alone decides between an
// empty plan and a refusal.
TEST(ReversalPreview, StoreCreditTargetNeverRefusesAndOtherKindsAreBad) {
    RevPreviewStore s;
    const auto t = s.completedTicket(40);
    s.rows.payment(t, "cash", 40);
    const auto line = s.serviceLine(t, 40);
    // Refunds the whole 40.00 line beforehand, leaving nothing on it to give back.
    s.refundRow(t, 40, line);
    const ojson lines = ojson::array({{{"sourceType", "service"}, {"sourceId", line}}});

    const Reply credit = s.preview(t, {{"kind", "refund"}, {"target", "store_credit"}, {"lines", lines}});
    ASSERT_EQ(credit.status, 200) << credit.raw;
    // Store credit moves no money back to a payment method, so the plan is a zero card amount and
    // no allocations.
    EXPECT_EQ(credit.body, (ojson{{"creditCardAmount", 0.0}, {"allocations", ojson::array()}}));

    const Reply original = s.preview(t, {{"kind", "refund"}, {"target", "original"}, {"lines", lines}});
    EXPECT_EQ(original.status, 409);
    EXPECT_EQ(s.errorOf(original), "over_refund");

    // An unknown kind is a well-formed request the route declines, hence 409; a kind of the wrong
    // JSON type fails body checking, hence 400 with the field named.
    const Reply exchange = s.preview(t, {{"kind", "exchange"}});
    EXPECT_EQ(exchange.status, 409);
    EXPECT_EQ(s.errorOf(exchange), "bad_kind");

    const Reply wrongType = s.preview(t, {{"kind", 3}});
    EXPECT_EQ(wrongType.status, 400);
    EXPECT_EQ(wrongType.body, (ojson{{"error", "invalid_body"}, {"field", "kind"}}));
}

// The deposit and the cash were taken as two payments, 20.00 and 30.00, yet the void plans a
// single 50.00 cash line. The second half shows that the payout choices depend on the state of the
// session.
TEST(ReversalPreview, VoidOfADepositTicketPaysTheMoneyOutInOneCashLine) {
    RevPreviewStore s;
    // Adds a payment type of the store's own, which later appears in the payout methods as
    // custom:Check.
    s.db->execute("INSERT INTO payment_types (name, sort_order, is_active, created_at) VALUES ('Check', 1, 1, 0)");
    // The ticket and both payments carry this session's id, so closing it is enough to turn the
    // sale into one from an earlier session.
    const auto session = s.rows.insert("business_sessions", {{"status", std::string("open")},
                                                             {"business_date", std::string("2026-12-17")},
                                                             {"opened_at", std::int64_t{0}},
                                                             {"open_trigger", std::string("manual")}});
    const auto t = s.completedTicket(50, {{"session_id", session}});
    s.rows.payment(t, "online_deposit", 20, {{"session_id", session}});
    s.rows.payment(t, "cash", 30, {{"session_id", session}});

    const Reply open = s.preview(t, {{"kind", "void"}});
    ASSERT_EQ(open.status, 200) << open.raw;
    // The ticket is completed and has no appointment, so there is no deposit left to decide on.
    EXPECT_EQ(open.body["depositDecision"], (ojson{{"due", false}}));
    EXPECT_EQ(open.body["customTotals"], ojson::array());
    EXPECT_EQ(open.body["allocations"], ojson::array({{{"method", "cash"}, {"amount", 50.0}}}));
    EXPECT_EQ(open.body["payout"]["moneyTotal"], 50.0);
    EXPECT_FALSE(open.body["payout"].contains("customMethods")) << "no custom payout while the sale's session is open";

    // Nothing about the ticket changes between the two previews; the closed session alone makes
    // the custom method available.
    s.db->execute("UPDATE business_sessions SET status = 'closed'");
    const Reply late = s.preview(t, {{"kind", "void"}});
    ASSERT_EQ(late.status, 200) << late.raw;
    EXPECT_EQ(late.body["payout"]["customMethods"], ojson::array({"custom:Check"}));
}

// Unlike the completed ticket above, this one is still open and its booking holds a deposit that
// has not been used, so the void has to ask what becomes of it.
TEST(ReversalPreview, VoidOfAnOpenBookedTicketAsksWhatHappensToTheDeposit) {
    RevPreviewStore s;
    const auto customer = s.rows.customer("Mia");
    // The deposit lives on the appointment in cents, 2000 for 20.00, and its status is held. The
    // ticket has no payment row for it.
    const auto appointment = s.rows.insert("appointments", {{"customer_id", customer},
                                                            {"scheduled_at", std::int64_t{100}},
                                                            {"status", std::string("checked_in")},
                                                            {"cloud_booking_id", std::string("BK-1")},
                                                            {"deposit_amount_cents", std::int64_t{2000}},
                                                            {"deposit_status", std::string("held")}});
    const auto t = s.rows.ticket("ready", {{"appointment_id", appointment}});
    const Reply r = s.preview(t, {{"kind", "void"}});
    ASSERT_EQ(r.status, 200) << r.raw;
    // Nothing has been credited to the ticket, so the remaining figure is 2000 - 0 = 2000 cents,
    // and a refund is offered because the whole deposit is still held.
    EXPECT_EQ(r.body["depositDecision"], (ojson{{"due", true},
                                                {"mode", "cancel"},
                                                {"depositStatus", "held"},
                                                {"depositCents", 2000},
                                                {"creditedCents", 0},
                                                {"remainingCents", 2000},
                                                {"canRefund", true}}));
}

} // namespace
} // namespace glimmerpad::test
