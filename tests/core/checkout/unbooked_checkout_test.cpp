/*
 * Reports card charges that a terminal took without a booked payment, then runs them through the
 * quote, tender preview, checkout and close-out report routes. UnbookedSale holds the store, one
 * waiting ticket of 60.00 and helpers that send the requests and read the rows back. A charge
 * starts out open, is offered by the quote, and a checkout leg names it through unbookedChargeId;
 * it is then either booked with its stored amounts or the whole checkout is refused. The last test
 * takes the other order, where the charge is closed by hand first and its sale is booked
 * afterwards by an ordinary card leg.
 */
#include "core/checkout/tip_fixture.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/store_settings_table.h"
#include "core/observability/obs_test_logger.h"
#include "core/sales/unbooked_charges.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
namespace glimmerpad::test {

namespace {

using UcJson = nlohmann::ordered_json;

// A waiting ticket of 60.00 on an open till, no tax, and the owner queue's charges reported as a device
// reports them.
struct UnbookedSale {
    // Has to stay above the store: members are built in the order they are declared, and the
    // store's setup lambda reads log.logger while the store is being constructed. The owner token
    // below depends on the store in the same way.
    ObsTestLogger log;
    PaidTicketStore s{[this](network::ServerDeps& d) { d.obsLogger = log.logger; }};
    std::int64_t session = 0;
    std::int64_t ticket = 0;
    std::string owner = s.fx.tokens.mint(network::PermissionSet::all(), true, 3, 43200s).token;

    explicit UnbookedSale(double price = 60) {
        db::readStoreSettings(*s.db);
        // With the three tax rates at zero the service line is the whole amount due, so the tests
        // can reckon in plain figures: 60.00 less a bill of 50.00 leaves 10.00.
        s.exec("UPDATE store_settings SET tax_rate = 0, service_tax_rate = 0, product_tax_rate = 0, "
               "discount_pin_threshold = 1");
        session = s.session("open");
        const std::int64_t staff = s.staff("Ada");
        ticket = s.ticket(0, 0, std::nullopt, "waiting");
        s.serviceLine(ticket, price, {{staff, 1}});
        s.exec("UPDATE ticket_services SET status = 'in_service' WHERE ticket_id = ?", {ticket});
    }

    // A reported charge's id. A bill of 0 is a bill the terminal did not know.
    std::int64_t report(UcJson item) {
        // Sends one item per request, so results[0] is the answer for that item. The checks are
        // EXPECT because ASSERT cannot be used in a function that returns a value; after a failure
        // the run goes on, and a missing id comes back as 0.
        const Reply r = s.call("POST", "/api/unbooked-card-charges", UcJson{{"items", {item}}}.dump());
        EXPECT_EQ(r.status, 200) << r.raw;
        EXPECT_EQ(r.body["results"][0]["outcome"], "stored") << r.raw;
        return r.body["results"][0].value("id", std::int64_t{0});
    }
    // Amounts are in cents. A negative charged means that the card was charged exactly the bill,
    // and the adjustment is the difference of the two. For example sale("A-3", 0, {}, 700) reports
    // charged 700, bill 0 and adjustment 700, and the empty third argument keeps the fixture's own
    // ticket.
    std::int64_t sale(const std::string& order, std::int64_t bill, std::optional<std::int64_t> onTicket = {},
                      std::int64_t charged = -1) {
        charged = charged < 0 ? bill : charged;
        return report({{"kind", "sale"},
                       {"merchantOrderNo", order},
                       {"ticketId", onTicket.value_or(ticket)},
                       {"chargedCents", charged},
                       {"billCents", bill},
                       {"adjustmentCents", charged - bill},
                       {"card", {{"cardLast4", "4242"}, {"cardBrand", "VISA"}, {"transNo", "TN-" + order}}}});
    }
    // Closes the charge with the owner token and leaves the reply to the caller, who must check
    // for 200; otherwise a failed close would leave the charge open and change what the test
    // proves.
    Reply resolveByHand(std::int64_t id) {
        return s.call("POST", "/api/unbooked-card-charges/" + std::to_string(id) + "/resolve",
                      UcJson{{"action", "resolved"}, {"note", "settled at the desk"}}.dump(), owner);
    }
    Reply quote() { return s.call("POST", "/api/checkout/quote", UcJson{{"ticketId", ticket}}.dump(), s.cashierToken); }
    // Sends no legs, so the amount due in the reply is reduced by the named charges alone. A
    // braced call such as preview({first}) turns into a JSON array with that one id.
    Reply preview(const UcJson& ids) {
        return s.call("POST", "/api/checkout/tender-preview",
                      UcJson{{"ticketId", ticket}, {"legs", UcJson::array()}, {"unbookedChargeIds", ids}}.dump(),
                      s.cashierToken);
    }
    // The quoted total is the constant 60 and not the sum of the legs. A fixture built with
    // another price would therefore send a total that differs from its service line.
    Reply checkout(const UcJson& payments) {
        return s.post("/api/tickets/" + std::to_string(ticket) + "/checkout",
                      {{"payments", payments}, {"quotedTotal", 60}});
    }
    // Both arguments are pasted into the SQL text without binding, so pass literals. The store's
    // own count, used beside it in the tests, takes a table and no condition.
    std::int64_t count(const std::string& table, const std::string& where) {
        return s.integer("SELECT COUNT(*) FROM " + table + " WHERE " + where);
    }
    // An absent value reads as empty text, which equals none of the states the tests expect, so a
    // lost row shows up as a plain mismatch.
    std::string state(std::int64_t id) {
        return s.text("SELECT state FROM unbooked_card_charges WHERE id = ?", {id}).value_or("");
    }
    // The close-out report's open unbooked figures: sales count, sales cents, other count.
    std::string openFigures() {
        // Each figure falls back to -1, so a member missing from the report cannot pass for a true
        // zero. Two open sales of 5000 and 3000 cents read as "2 8000 0".
        const Reply z = s.call("GET", "/api/sessions/" + std::to_string(session) + "/z-report", {}, owner);
        EXPECT_EQ(z.status, 200) << z.raw;
        return std::to_string(z.body.value("unbookedCardSalesCount", -1)) + " " +
               std::to_string(z.body.value("unbookedCardSalesCents", -1)) + " " +
               std::to_string(z.body.value("unbookedCardOtherCount", -1));
    }
    // Picks events by the reason inside their context, so other log entries do not disturb the
    // count. The lookup with a default throws on anything but an object, which means each logged
    // event must carry a context object.
    std::vector<UcJson> afterCloseEvents() {
        std::vector<UcJson> out;
        for (auto& e : log.events())
            if (e["context"].value("reason", "") == "unbooked_charge_booked_after_close")
                out.push_back(e);
        return out;
    }
};

// Leaves a key out altogether when its value is not given, because the presence of
// unbookedChargeId is what turns a card leg into one that applies a charge. The callers here pass
// a charge or an order number, not both.
UcJson cardLeg(double amount, std::optional<std::int64_t> charge, const std::string& order = "") {
    UcJson leg{{"method", "credit_card"}, {"amount", amount}};
    if (charge)
        leg["unbookedChargeId"] = *charge;
    if (!order.empty())
        leg["card"] = {{"merchantOrderNo", order}};
    return leg;
}

} // namespace

TEST(UnbookedCheckout, TheQuoteOffersTheTicketsOpenSalesThatFitWhatIsDue) {
    UnbookedSale t;
    const Reply none = t.quote();
    ASSERT_EQ(none.status, 200) << none.raw;
    // Without an open charge the quote omits both members instead of sending an empty list or an
    // unchanged amount.
    EXPECT_FALSE(none.body.contains("unbookedCharges"));
    EXPECT_FALSE(none.body.contains("amountDueAfterUnbooked"));
    EXPECT_EQ(t.openFigures(), "0 0 0");

    const std::int64_t first = t.sale("A-1", 5000);
    const std::int64_t second = t.sale("A-2", 3000);
    const std::int64_t unknown = t.sale("A-3", 0, {}, 700);
    const std::int64_t small = t.sale("A-4", 1000);
    t.sale("B-1", 1000, t.ticket + 1); // another ticket's
    t.report({{"kind", "void"}, {"merchantOrderNo", "V-1"}, {"origMerchantOrderNo", "A-0"}, {"ticketId", t.ticket},
              {"chargedCents", 500}});

    const Reply q = t.quote();
    ASSERT_EQ(q.status, 200) << q.raw;
    // Stops the test on a wrong size, because the loop below indexes up to four entries. Six
    // charges were reported: the sale of the other ticket and the void are not offered.
    ASSERT_EQ(q.body["unbookedCharges"].size(), 4u) << q.raw;
    struct Offer {
        std::int64_t id;
        bool applicable;
        const char* reason;
    };
    const Offer offers[] = {{first, true, ""}, {second, false, "exceeds_due"}, {unknown, false, "bill_unknown"},
                            {small, true, ""}};
    for (std::size_t i = 0; i < std::size(offers); ++i) {
        SCOPED_TRACE(i);
        const UcJson& o = q.body["unbookedCharges"][i];
        EXPECT_EQ(o["id"], offers[i].id);
        EXPECT_EQ(o["applicable"], offers[i].applicable);
        // An applicable offer has no reason member, which reads here as empty text; the full dump
        // below confirms that for the first one.
        EXPECT_EQ(o.value("reason", ""), offers[i].reason);
    }
    // Compares the text, so the order of the members counts too. The amounts were reported in
    // cents and come out in dollars, and chargedAt is null because the report gave no time.
    EXPECT_EQ(q.body["unbookedCharges"][0].dump(),
              R"({"id":)" + std::to_string(first) +
                  R"(,"merchantOrderNo":"A-1","bill":50.0,"charged":50.0,"cardBrand":"VISA","cardLast4":"4242",)"
                  R"("chargedAt":null,"applicable":true})");
    // 60.00 due: the first sale fits, the second does not, the one without its bill takes nothing and the
    // smaller last one still fits.
    EXPECT_DOUBLE_EQ(q.body["amountDueAfterUnbooked"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(q.body["tenderPricesAfterUnbooked"]["card"].get<double>(), 0.0) << q.raw;
    // The report covers the store and not just this ticket, and it adds up what was charged, not
    // what was billed: 5000 + 3000 + 700 + 1000 + 1000 = 10700 over five sales. The void is the
    // one other charge.
    EXPECT_EQ(t.openFigures(), "5 10700 1");
}

TEST(UnbookedCheckout, WhatIsLeftAfterTheFittingSaleIsDueAndThePreviewTakesItsBillOff) {
    UnbookedSale t;
    const std::int64_t first = t.sale("A-1", 5000);
    t.sale("A-2", 3000);
    const Reply q = t.quote();
    ASSERT_EQ(q.status, 200) << q.raw;
    EXPECT_EQ(q.body["unbookedCharges"][1]["reason"], "exceeds_due");
    // The 50.00 sale is taken off the 60.00 due; the 30.00 one is larger than the 10.00 left, so
    // it is passed over whole and not applied in part.
    EXPECT_DOUBLE_EQ(q.body["amountDueAfterUnbooked"].get<double>(), 10.0);
    EXPECT_DOUBLE_EQ(q.body["tenderPricesAfterUnbooked"]["card"].get<double>(), 10.0);
    EXPECT_DOUBLE_EQ(q.body["tenderPricesAfterUnbooked"]["cash"].get<double>(), 10.0);
    // The ordinary tender prices stay at the full 60.00. The figures after unbooked charges stand
    // beside them and do not replace them.
    EXPECT_DOUBLE_EQ(q.body["tenderPrices"]["card"].get<double>(), 60.0);

    const Reply p = t.preview({first});
    ASSERT_EQ(p.status, 200) << p.raw;
    EXPECT_DOUBLE_EQ(p.body["amountDue"].get<double>(), 10.0);
    // A second 50.00 would not fit into the remaining 10.00 either, yet the refusal gives the
    // repeated id as its reason.
    const Reply twice = t.preview({first, first});
    EXPECT_EQ(twice.status, 409);
    EXPECT_EQ(twice.raw, R"({"error":"unbooked_charge_not_applicable","unbookedChargeId":)" + std::to_string(first) +
                             R"(,"reason":"named_twice"})");
    // A cart is no ticket: a terminal sale of a ticket is not its payment.
    const Reply cart = t.s.call("POST", "/api/checkout/tender-preview",
                                UcJson{{"lines", {{"services", UcJson::array()}}},
                                       {"legs", UcJson::array()},
                                       {"unbookedChargeIds", {first}}}
                                    .dump(),
                                t.s.cashierToken);
    EXPECT_EQ(cart.status, 409) << cart.raw;
    EXPECT_EQ(cart.body.value("reason", ""), "other_ticket") << cart.raw;
}

// Each row works on a new store. Its function reports the charges, returns the legs and must set
// named to the charge that the refusal is expected to point at; the loop then checks the answer
// and that nothing was written.
TEST(UnbookedCheckout, ACheckoutNamingChargesItMayNotApplyIsRefusedWhole) {
    struct Case {
        const char* name;
        // Makes the charges and gives the legs.
        std::function<UcJson(UnbookedSale&, std::int64_t& named)> legs;
        int status;
        std::string error;
        std::string reason; // or the state
    };
    const std::vector<Case> cases{
        {"named twice before any fit",
         [](UnbookedSale& t, std::int64_t& id) {
             // The bill of 90.00 would not fit a ticket of 60.00 even once, so getting named_twice
             // shows that the repeated id is answered ahead of the amount.
             id = t.sale("N-1", 9000);
             return UcJson::array({cardLeg(30, id), cardLeg(30, id)});
         },
         409, "unbooked_charge_not_applicable", "named_twice"},
        {"a bill the terminal did not know",
         [](UnbookedSale& t, std::int64_t& id) {
             // The charged 60.00 equals what is due, but it is not used in place of the unknown
             // bill.
             id = t.sale("N-2", 0, {}, 6000);
             return UcJson::array({cardLeg(60, id)});
         },
         409, "unbooked_charge_not_applicable", "bill_unknown"},
        {"more than is due",
         [](UnbookedSale& t, std::int64_t& id) {
             // One cent above the 6000 due. The leg asks for 60, so the refusal comes from the
             // stored bill and not from the amount the device sent.
             id = t.sale("N-3", 6001);
             return UcJson::array({cardLeg(60, id)});
         },
         409, "unbooked_charge_not_applicable", "exceeds_due"},
        {"another ticket's sale",
         [](UnbookedSale& t, std::int64_t& id) {
             // The legs add up to 10 + 50 = 60 and the second one is an ordinary card payment. It
             // must not be booked either, which the checks for no payments and no new card rows
             // cover.
             id = t.sale("N-4", 1000, t.ticket + 1);
             return UcJson::array({cardLeg(10, id), cardLeg(50, {}, "P-1")});
         },
         409, "unbooked_charge_not_applicable", "other_ticket"},
        {"a void is no sale",
         [](UnbookedSale& t, std::int64_t& id) {
             // The void belongs to this very ticket and still gets other_ticket, so that reason
             // covers charges that are not sales as well.
             id = t.report({{"kind", "void"}, {"merchantOrderNo", "N-5"}, {"origMerchantOrderNo", "N-0"},
                            {"ticketId", t.ticket}, {"chargedCents", 6000}});
             return UcJson::array({cardLeg(60, id)});
         },
         409, "unbooked_charge_not_applicable", "other_ticket"},
        {"no such charge",
         [](UnbookedSale&, std::int64_t& id) {
             // No charge has been reported in this new store, so the id matches no row. This
             // refusal has no reason member, which reads as empty text.
             id = 999;
             return UcJson::array({cardLeg(60, id)});
         },
         409, "unbooked_charge_not_found", ""},
        {"closed by hand",
         [](UnbookedSale& t, std::int64_t& id) {
             id = t.sale("N-6", 6000);
             EXPECT_EQ(t.resolveByHand(id).status, 200);
             return UcJson::array({cardLeg(60, id)});
         },
         409, "unbooked_charge_not_open", "resolved"},
        {"its sale already has a card row",
         [](UnbookedSale& t, std::int64_t& id) {
             id = t.sale("N-7", 6000);
             t.s.cardSale(t.ticket + 1, std::nullopt, "N-7", 60, std::nullopt);
             // Puts the charge back to open whatever the card row's insertion did to it. Otherwise
             // the checkout could stop at the state check and not reach the one for a sale that
             // already has its card row.
             t.s.exec("UPDATE unbooked_card_charges SET state = 'open' WHERE id = ?", {id});
             return UcJson::array({cardLeg(60, id)});
         },
         409, "unbooked_charge_not_applicable", "already_booked"},
        {"a plain card leg books the applied sale again",
         [](UnbookedSale& t, std::int64_t& id) {
             // The second leg names no charge, only the order number of the sale the first leg
             // applies. That counts as naming it twice; 50 + 10 matches the 60 due, so the total
             // is not the cause.
             id = t.sale("N-8", 5000);
             return UcJson::array({cardLeg(50, id), cardLeg(10, {}, "N-8")});
         },
         409, "unbooked_charge_not_applicable", "named_twice"},
        {"a charge id that is no integer",
         [](UnbookedSale& t, std::int64_t& id) {
             // Sends the right id of an existing charge as text. The type alone makes it a
             // malformed leg, answered with 400 and not with 409.
             id = t.sale("N-9", 6000);
             UcJson leg = cardLeg(60, {});
             leg["unbookedChargeId"] = std::to_string(id);
             return UcJson::array({leg});
         },
         400, "invalid_unbooked_charge_leg", ""},
        {"a charge on a cash leg",
         [](UnbookedSale& t, std::int64_t& id) {
             id = t.sale("N-10", 6000);
             return UcJson::array({UcJson{{"method", "cash"}, {"amount", 60}, {"unbookedChargeId", id}}});
         },
         400, "invalid_unbooked_charge_leg", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnbookedSale t;
        std::int64_t named = 0;
        const UcJson legs = c.legs(t, named);
        // Has to be read after the legs function has run, since the case with an existing card row
        // inserts one there. Counted earlier, that row would look like one written by the refused
        // checkout.
        const std::int64_t cardRowsBefore = t.s.count("card_transactions");
        const Reply r = t.checkout(legs);
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_EQ(r.body.value("error", ""), c.error) << r.raw;
        if (c.status == 409) {
            EXPECT_EQ(r.body.value("unbookedChargeId", std::int64_t{0}), named) << r.raw;
            // A charge that is no longer open is answered with its state, the other conflicts with
            // a reason. The 400 answers skip this block, as their rows expect neither.
            EXPECT_EQ(r.body.value(c.error == "unbooked_charge_not_open" ? "state" : "reason", ""), c.reason) << r.raw;
        }
        // The refusal must leave no trace: the ticket still waits, no payment or card row was
        // added, and no charge was marked as applied.
        EXPECT_EQ(t.s.text("SELECT status FROM tickets WHERE id = ?", {t.ticket}), "waiting");
        EXPECT_EQ(t.s.count("payments"), 0);
        EXPECT_EQ(t.s.count("card_transactions"), cardRowsBefore);
        EXPECT_EQ(t.count("unbooked_card_charges", "state = 'applied'"), 0);
    }
}

TEST(UnbookedCheckout, AnAppliedSaleIsBookedAsTheTicketsCardPaymentOfItsStoredBill) {
    UnbookedSale t;
    const std::int64_t applied = t.sale("S-1", 5000);
    t.sale("S-2", 3000);
    EXPECT_EQ(t.openFigures(), "2 8000 0");

    // The device sent another amount and no terminal result: the stored ones are booked.
    const Reply r = t.checkout(UcJson::array({cardLeg(45, applied), {{"method", "cash"}, {"amount", 10}}}));
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(t.s.text("SELECT status FROM tickets WHERE id = ?", {t.ticket}), "completed");
    const std::int64_t payment =
        t.s.integer("SELECT id FROM payments WHERE ticket_id = ? AND method = 'credit_card'", {t.ticket});
    // Rounds to whole cents so that the comparison does not depend on floating point. The leg said
    // 45, but the stored 5000 is booked, and with 10.00 in cash the ticket's 60.00 is covered.
    EXPECT_EQ(t.s.integer("SELECT CAST(ROUND(amount * 100) AS INTEGER) FROM payments WHERE id = ?", {payment}), 5000);
    const std::int64_t cardRow = t.s.integer("SELECT id FROM card_transactions WHERE merchant_order_no = 'S-1'");
    EXPECT_EQ(t.s.integer("SELECT payment_id FROM card_transactions WHERE id = ?", {cardRow}), payment);
    // The leg carried no card details, so these four values can only come from the charge as it
    // was reported.
    EXPECT_EQ(t.s.text("SELECT card_last4 || ' ' || card_brand || ' ' || trans_no || ' ' || trans_type FROM "
                       "card_transactions WHERE id = ?",
                       {cardRow}),
              "4242 VISA TN-S-1 sale");
    EXPECT_EQ(t.s.integer("SELECT CAST(ROUND(amount * 100) AS INTEGER) FROM card_transactions WHERE id = ?", {cardRow}),
              5000);
    EXPECT_EQ(t.state(applied), "applied");
    // The charge points at both the card row and the payment, and the card row points at the same
    // payment, so the three records can be followed from either end.
    EXPECT_EQ(t.s.integer("SELECT applied_card_transaction_id FROM unbooked_card_charges WHERE id = ?", {applied}),
              cardRow);
    EXPECT_EQ(t.s.integer("SELECT applied_payment_id FROM unbooked_card_charges WHERE id = ?", {applied}), payment);
    // The applied sale leaves the open figures; the second one, which no leg named, stays with its
    // 3000 cents.
    EXPECT_EQ(t.openFigures(), "1 3000 0");
    EXPECT_TRUE(t.afterCloseEvents().empty());
}

TEST(UnbookedCheckout, ASaleBookedAfterItsChargeWasClosedByHandRingsOnceAndWarnsOncePerCheckout) {
    UnbookedSale t;
    const std::int64_t closed = t.sale("R-1", 6000);
    ASSERT_EQ(t.resolveByHand(closed).status, 200);
    // Taken after the report and the closing by hand, so a notification from either of them is not
    // counted as one from the checkout.
    const std::int64_t bellsBefore = t.s.count("app_notifications");

    const Reply r = t.checkout(UcJson::array({cardLeg(60, {}, "R-1")}));
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(t.count("card_transactions", "merchant_order_no = 'R-1'"), 1) << "the sale is booked all the same";
    EXPECT_EQ(t.state(closed), "resolved");
    EXPECT_EQ(t.s.count("app_notifications"), bellsBefore + 1);
    EXPECT_EQ(t.s.text("SELECT body FROM app_notifications WHERE dedup_key = 'booked_after_close:sale:R-1'"),
              "Card sale of $60.00 was booked on ticket #" + std::to_string(t.ticket) +
                  " after it was marked resolved under Credit Card. Check the terminal: it may have been given back "
                  "too.");
    const auto events = t.afterCloseEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value("severity", ""), "warning");
    EXPECT_EQ(events[0]["context"].value("ticketId", std::int64_t{0}), t.ticket);
    EXPECT_EQ(events[0]["context"].value("unbookedChargeId", std::int64_t{0}), closed);
    EXPECT_EQ(events[0]["context"].value("state", ""), "resolved");
    // A ticket checkout has no exchange to name, so the member is left out. The direct call at the
    // end passes 41 and gets it.
    EXPECT_FALSE(events[0]["context"].contains("exchangeId"));

    // However often the same sale is booked again, its charge rang its bell once.
    for (int i = 0; i < 2; ++i) {
        // The call still returns the charge on a repeat, although no further notification is
        // added. A caller can therefore go on to log its warning for each checkout while the bell
        // stays at one.
        const auto again = t.s.db->transaction(
            [&] { return sales::noteSaleBookedAfterClose(*t.s.db, "R-1", t.ticket, db::DateTime::now()); });
        ASSERT_TRUE(again);
        EXPECT_EQ(again->id, closed);
    }
    EXPECT_EQ(t.s.count("app_notifications"), bellsBefore + 1);
    // An empty order number must match no charge; otherwise a card sale without a number could be
    // tied to some closed one.
    EXPECT_FALSE(t.s.db->transaction(
        [&] { return sales::noteSaleBookedAfterClose(*t.s.db, "", t.ticket, db::DateTime::now()).has_value(); }));
    EXPECT_EQ(sales::bookedAfterCloseEvent(*t.s.db->unbookedCardCharges().selectOne(db::Where("id = ?", {closed})),
                                           t.ticket, 41)
                  .context.dump(),
              R"({"reason":"unbooked_charge_booked_after_close","ticketId":)" + std::to_string(t.ticket) +
                  R"(,"exchangeId":41,"unbookedChargeId":)" + std::to_string(closed) +
                  R"(,"state":"resolved","merchantOrderNo":"R-1"})");
}

} // namespace glimmerpad::test
