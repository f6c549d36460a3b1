/*
 * Works out how a certificate's money goes back and when it may not. Each test builds a paid sale
 * out of ticket, payment and card sale rows, adds the certificate, then asks for the preview, the
 * refund or a hold for the card terminal. The preview splits the amount over the sale's tenders;
 * the refund repeats the checks and, where a card is involved, also needs the terminal's result.
 * The refusal tests confirm that a rejected request leaves the voucher and the money tables as
 * they were.
 */
#include "core/stored_value/certificate_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using test::CertJson;
using test::Reply;

namespace {

TEST(CertificateRefund, LegsFollowTheSaleTendersLargestFirst) {
    test::CertificateStore c;
    const std::int64_t t = c.s.ticket(0, 54, c.session);
    const std::int64_t card = c.s.payment(t, "credit_card", 40, 400, c.session);
    c.s.payment(t, "cash", 14, 400, c.session);
    // Ties a terminal sale of 40 to the card payment. Its full amount is still open, so the card
    // part can be reversed in one go.
    c.s.cardSale(t, card, "S-40", 40, std::nullopt);
    // Price 50 and tax 4 make 54, the whole ticket, so the refund uses up both tenders: 40 on the
    // card, then 14 in cash.
    const std::int64_t v = c.soldCertificate(t, "LEG-1", 50, 4);

    const Reply r = c.preview(v);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body["amount"], 54.0);
    EXPECT_EQ(r.body["legs"], (CertJson::array({{{"method", "credit_card"}, {"amount", 40.0}},
                                                {{"method", "cash"}, {"amount", 14.0}}})));
    EXPECT_EQ(r.body["creditCardAmount"], 40.0);
    EXPECT_EQ(r.body["cashAmount"], 14.0);
    EXPECT_EQ(r.body["terminalReversible"], true);

    // The cash part alone is not paid out: without a terminal result for the 40 the whole refund
    // is refused and the certificate stays usable.
    const Reply withoutTerminal = c.refund(v, {{"reason", "x"}});
    EXPECT_EQ(withoutTerminal.status, 409);
    EXPECT_EQ(withoutTerminal.body["error"], "card_reversal_required");
    EXPECT_EQ(c.voucherStatus(v), "unused");
}

// A card refund that names no sale comes off the ticket's newest card sale first, then the older ones:
// the preview's room on the card and whether the terminal can take the refund in one go follow it.
TEST(CertificateRefund, ThePreviewCountsACardRefundThatNamesNoSale) {
    // A case fills the fields its status needs: reversible is read for a 200, saleRemaining for a
    // 409.
    struct Case {
        const char* name;
        double unnamedRefund; // 0: none
        int status;
        bool reversible;
        double saleRemaining;
    };
    // Each case has two card sales of 20 and refunds a certificate of 20. A refund of 5 leaves 15
    // on the newest sale, so the 35 left over both still covers it, but the terminal cannot
    // reverse it in one go. A refund of 30 empties the newest sale and takes 10 from the older
    // one, leaving 10 in all, which is too little.
    const Case cases[] = {
        {"nothing refunded", 0, 200, true, 0},
        {"part of the newest sale gone", 5, 200, false, 0},
        {"the newest sale and part of the older gone", 30, 409, false, 10},
    };
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        test::CertificateStore c;
        const std::string tag = std::to_string(++n);
        const std::int64_t t = c.s.ticket(0, 20, c.session);
        const std::int64_t payment = c.s.payment(t, "credit_card", 20, 400, c.session);
        c.s.cardSale(t, payment, "OLD-" + tag, 20, std::nullopt);
        const std::int64_t newer = c.s.cardSale(t, payment, "NEW-" + tag, 20, std::nullopt);
        c.s.exec("UPDATE card_transactions SET created_at = 400 WHERE id = ?", {newer});
        if (k.unnamedRefund > 0)
            c.s.exec("INSERT INTO card_transactions (ticket_id, merchant_order_no, trans_type, amount, created_at) "
                     "VALUES (?, ?, 'refund', ?, 500)",
                     {t, "RF-" + tag, k.unnamedRefund});
        const std::int64_t v = c.soldCertificate(t, "UN-" + tag, 20);

        const Reply r = c.preview(v);
        ASSERT_EQ(r.status, k.status) << r.raw;
        if (k.status == 200) {
            EXPECT_EQ(r.body["creditCardAmount"], 20.0);
            EXPECT_EQ(r.body["terminalReversible"], k.reversible);
        } else {
            EXPECT_EQ(r.body["error"], "card_reversal_exceeds_sale");
            EXPECT_EQ(r.body["cardAmount"], 20.0);
            EXPECT_EQ(r.body["saleRemaining"], k.saleRemaining);
        }
    }
}

TEST(CertificateRefund, TheSalesSurchargeIsSharedOverItsPrepaidLinesInCents) {
    test::CertificateStore c;
    const std::int64_t t = c.s.ticket(0, 30.10, c.session);
    // Subtotal and tax are zeroed so that the ticket consists of the three certificates and the
    // surcharge: 30.00 plus 0.10.
    c.s.exec("UPDATE tickets SET surcharge = 0.10, subtotal = 0, tax = 0 WHERE id = ?", {t});
    c.s.payment(t, "cash", 30.10, 400, c.session);
    const std::int64_t first = c.soldCertificate(t, "SH-1", 10);
    const std::int64_t second = c.soldCertificate(t, "SH-2", 10);
    const std::int64_t third = c.soldCertificate(t, "SH-3", 10);
    // Ten cents over three equal lines is 3.33 each. Rounding the running share gives 3, 7 and 10,
    // so the parts are 3, 4 and 3 cents, and the three refunds add up to exactly 30.10 with no
    // cent lost or gained.
    EXPECT_EQ(c.preview(first).body["amount"], 10.03);
    EXPECT_EQ(c.preview(second).body["amount"], 10.04);
    EXPECT_EQ(c.preview(third).body["amount"], 10.03);
}

TEST(CertificateRefund, RefusalsComeInOrderAndWriteNothing) {
    test::CertificateStore c;
    struct Case {
        const char* name;
        // Builds the sale for one case and answers the voucher id to refund. The cases share one
        // store, so each makes its own ticket.
        std::function<std::int64_t(test::CertificateStore&)> make;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"no such certificate", [](auto&) { return std::int64_t{999}; }, 404, "voucher_not_found"},
        {"already void",
         [](auto& c) {
             const auto v = c.soldCertificate(c.s.ticket(0, 10, c.session), "V-1", 10);
             c.s.exec("UPDATE vouchers SET status = 'void' WHERE id = ?", {v});
             return v;
         },
         409, "certificate_not_refundable"},
        {"sale took an online deposit",
         [](auto& c) {
             // Half of this sale was paid in cash, yet the presence of a deposit refuses the
             // refund outright instead of limiting it to the cash part.
             const auto t = c.s.ticket(0, 10, c.session);
             c.s.payment(t, "online_deposit", 5, 400, c.session);
             c.s.payment(t, "cash", 5, 400, c.session);
             return c.soldCertificate(t, "D-1", 10);
         },
         409, "certificate_refund_deposit_ticket"},
        {"paid by gift card only",
         [](auto& c) {
             // The sale was paid in full, but a gift card tender does not count as room for the 10
             // to go back to; the store credit case below ends the same way.
             const auto t = c.s.ticket(0, 10, c.session);
             c.s.payment(t, "gift_card", 10, 400, c.session);
             return c.soldCertificate(t, "G-1", 10);
         },
         409, "refund_capacity_exceeded"},
        {"paid with store credit",
         [](auto& c) {
             const auto t = c.s.ticket(0, 10, c.session);
             c.s.payment(t, "store_credit", 10, 400, c.session);
             return c.soldCertificate(t, "SC-1", 10);
         },
         409, "refund_capacity_exceeded"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::int64_t v = k.make(c);
        // Taken after make, which books payments of its own, and before the two requests that must
        // book none.
        const std::int64_t payments = c.s.count("payments");
        // Preview and refund must refuse alike, so a device that previews first learns the same
        // reason. The refund is sent without a card result.
        for (const Reply& r : {c.preview(v), c.refund(v, CertJson::object())}) {
            EXPECT_EQ(r.status, k.status) << r.raw;
            EXPECT_EQ(r.body["error"], k.error);
        }
        EXPECT_EQ(c.s.count("payments"), payments);
        EXPECT_EQ(c.s.count("refunds"), 0);
    }
}

// The terminal's refund is checked against the sale it names before anything is booked.
TEST(CertificateRefund, TheTerminalResultMustMatchItsSale) {
    test::CertificateStore c;
    const std::int64_t strangerTicket = c.s.ticket(0, 15, c.session);
    // It has the same amount as the certificates below, so when a case names this sale the ticket
    // is the one thing that does not match.
    c.s.cardSale(strangerTicket, std::nullopt, "S-OTHER", 15, std::nullopt);
    struct Case {
        // price sets the ticket, its payment and the certificate; saleAmount is what the terminal
        // sold, and terminalAmount what it reports as refunded.
        const char* name;
        double price, saleAmount, terminalAmount;
        const char* orig; // empty: the sale's own
        int status;
        const char* error;
    };
    // The tolerance is half a cent: 15.004 is off by 0.004 and passes, 15.006 is off by 0.006 and
    // fails. In the last case the terminal's 20 equals the card part, so the amounts agree, but
    // the sale of 19.99 cannot carry it.
    const Case cases[] = {
        {"within half a cent", 15, 15, 15.004, "", 200, ""},
        {"more than half a cent off", 15, 15, 15.006, "", 409, "card_reversal_amount_mismatch"},
        {"another ticket's sale", 15, 15, 15, "S-OTHER", 409, "card_reversal_orig_mismatch"},
        {"more than the sale has left", 20, 19.99, 20, "", 409, "card_reversal_exceeds_sale"},
    };
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string order = "S-" + std::to_string(++n);
        const std::int64_t t = c.s.ticket(0, k.price, c.session);
        const std::int64_t payment = c.s.payment(t, "credit_card", k.price, 400, c.session);
        c.s.cardSale(t, payment, order, k.saleAmount, std::nullopt);
        const std::int64_t v = c.soldCertificate(t, "T-" + std::to_string(n), k.price);
        const Reply r = c.refund(v, {{"cardReversal",
                                      {{"merchantOrderNo", "R-" + std::to_string(n)},
                                       {"origMerchantOrderNo", *k.orig ? std::string(k.orig) : order},
                                       {"amount", k.terminalAmount}}}});
        EXPECT_EQ(r.status, k.status) << r.raw;
        EXPECT_EQ(r.body.value("error", ""), k.error);
        EXPECT_EQ(c.voucherStatus(v), k.status == 200 ? "void" : "unused");
        // A refused result is not stored as a card refund, so it cannot reduce what the sale has
        // left for a later attempt.
        EXPECT_EQ(c.s.integer("SELECT COUNT(*) FROM card_transactions WHERE trans_type = 'refund' AND ticket_id = ?",
                              {t}),
                  k.status == 200 ? 1 : 0);
        if (std::string(k.error) == "card_reversal_exceeds_sale") {
            EXPECT_EQ(r.body["cardAmount"], 20.0);
            EXPECT_EQ(r.body["saleRemaining"], 19.99);
        }
    }
    // The log belongs to the store shared by the four cases, so this counts over the whole test:
    // the mismatches and the accepted refund add nothing.
    int risks = 0;
    for (const auto& event : c.log.events())
        if (event.dump().find("card_reversal_exceeds_sale_after_terminal") != std::string::npos)
            ++risks;
    EXPECT_EQ(risks, 1) << "only the refund the sale could not carry is a money risk";
}

// Covers a device that lost the first answer and asks again after the terminal has already paid
// out.
TEST(CertificateRefund, ARetryAfterTheCardMoneyWentBackIsAnsweredAsAReplay) {
    test::CertificateStore c;
    const std::int64_t t = c.s.ticket(0, 15, c.session);
    const std::int64_t payment = c.s.payment(t, "credit_card", 15, 400, c.session);
    c.s.cardSale(t, payment, "S-R", 15, std::nullopt);
    const std::int64_t v = c.soldCertificate(t, "RP-1", 15);
    const CertJson body{{"cardReversal", {{"merchantOrderNo", "R-R"}, {"origMerchantOrderNo", "S-R"}, {"amount", 15}}}};
    ASSERT_EQ(c.refund(v, body, {{"Idempotency-Key", "k-1"}}).status, 200);
    // A new idempotency key means the repeat cannot be matched by key; it has to be recognised by
    // the card reversal it carries. It is answered as a success marked as a replay, and no second
    // refund is booked.
    const Reply again = c.refund(v, body, {{"Idempotency-Key", "k-2"}});
    EXPECT_EQ(again.status, 200) << again.raw;
    EXPECT_EQ(again.body, (CertJson{{"ok", true}, {"refunded", 15.0}, {"replay", true}}));
    EXPECT_EQ(c.s.count("refunds"), 1);
    // Without the card reversal nothing links the request to the earlier refund, so the void
    // certificate is refused as usual.
    EXPECT_EQ(c.refund(v, CertJson::object()).body["error"], "certificate_not_refundable");
}

TEST(CertificateRefund, AHoldForACertificateRefundNeedsItsCardPart) {
    test::CertificateStore c;
    const std::int64_t t = c.s.ticket(0, 30, c.session);
    const std::int64_t payment = c.s.payment(t, "credit_card", 30, 400, c.session);
    c.s.cardSale(t, payment, "S-H", 30, std::nullopt);
    const std::int64_t v = c.soldCertificate(t, "H-1", 30);
    // Asks to reserve the card for this refund; the key in the header identifies who is asking.
    const auto hold = [&](const std::string& key, double amount) {
        return c.s.call("POST", c.ticketPath(t, "/card-reversal-hold"),
                        CertJson{{"purpose", "certificate_refund"}, {"voucherId", v}, {"amount", amount}}.dump(),
                        c.manager, {{"X-Card-Reversal-Hold", key}});
    };
    // The sale was paid by card alone, so the card part is the full 30 and a hold for 29 is
    // refused. The refusal does not use up the key: key-A succeeds right after with the right
    // amount.
    EXPECT_EQ(hold("key-A", 29).body["error"], "card_reversal_amount_mismatch");
    const Reply taken = hold("key-A", 30);
    EXPECT_EQ(taken.status, 200) << taken.raw;
    c.s.exec("UPDATE vouchers SET status = 'redeemed' WHERE id = ?", {v});
    // The hold of key-A has not been released, yet the answer is about the certificate: its state
    // is checked afresh for each hold, and once redeemed it has nothing to refund.
    EXPECT_EQ(hold("key-B", 30).body["error"], "certificate_redeemed");
}

} // namespace
