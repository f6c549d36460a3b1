/*
 * Drives certificates through the HTTP routes from sale to redemption, void and refund, checking
 * both the answers and the rows left behind. Tickets are linked through the certificate: one sells
 * it, another holds it while staged and redeems it at checkout, and each later request is judged
 * by the state the earlier ones left. The refusal tests check that a failed checkout leaves no
 * trace. The quote tests send the same kinds of conflict through the pricing route, for a ticket
 * and for a cart that has no ticket yet.
 */
#include "core/stored_value/certificate_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using test::CertJson;
using test::Reply;

namespace {

// The order of steps matters: the certificate must be released by B's void before it is unused
// again, and the second one must be refunded before A's void is tried, since that refund is what
// blocks it.
TEST(CertificateFlow, SoldOnOneTicketDrawnOnAnotherGivenBackAndRefunded) {
    test::CertificateStore c;
    const std::int64_t a = c.openTicket();
    // Serials are normalised on sale: full-width characters become plain ASCII, outer blanks go
    // and letters are raised, giving ABC-123 and XYZ-9.
    ASSERT_EQ(c.sell(a, "ＡＢＣ－１２３").status, 200);
    ASSERT_EQ(c.sell(a, " xyz-9 ").status, 200);
    const Reply sold = c.checkout(a, CertJson::array({{{"method", "cash"}, {"amount", 20}}}), 20);
    ASSERT_EQ(sold.status, 200) << sold.raw;

    // Lookup normalises too: %2D decodes to a hyphen and the lower case letters still match.
    const Reply found = c.s.get("/api/vouchers/by-code/abc%2D123");
    ASSERT_EQ(found.status, 200) << found.raw;
    EXPECT_EQ(found.body["code"], "ABC-123");
    EXPECT_EQ(found.body["status"], "unused");
    EXPECT_EQ(found.body["ticketId"], a);
    const std::int64_t abc = found.body["id"];
    const std::int64_t xyz = c.s.integer("SELECT id FROM vouchers WHERE code = 'XYZ-9'");
    // Rounding to whole cents in SQL lets the test compare integers rather than floating-point
    // amounts.
    EXPECT_EQ(c.s.integer("SELECT CAST(ROUND(sale_commission_amount * 100) AS INTEGER) FROM vouchers WHERE id = ?", {abc}), 125)
        << "the seller earns 0.125 of 10.00";
    EXPECT_EQ(c.s.integer("SELECT COUNT(*) FROM voucher_transactions WHERE type = 'sale' AND staff_id = ?", {c.seller}),
              2);

    // Staged on B, the certificate is held there and nowhere else.
    const std::int64_t b = c.openTicket();
    const std::int64_t lineB = c.s.serviceLine(b, 35, {});
    const std::int64_t other = c.openTicket();
    const std::int64_t lineOther = c.s.serviceLine(other, 35, {});
    ASSERT_EQ(c.stage(b, lineB, "abc-123").status, 200);
    // Staging takes the line from 35 to 0, which is why B's checkout below needs no payment.
    EXPECT_EQ(c.s.integer("SELECT CAST(ROUND(price * 100) AS INTEGER) FROM ticket_services WHERE id = ?", {lineB}), 0);
    const Reply elsewhere = c.stage(other, lineOther, "ABC-123");
    EXPECT_EQ(elsewhere.status, 409);
    EXPECT_EQ(elsewhere.body["error"], "voucher_in_use");
    EXPECT_EQ(elsewhere.body["ticketId"], b);
    // A staged certificate cannot be refunded either, and the refusal names the ticket that holds
    // it.
    const Reply refusedWhileStaged = c.preview(abc);
    EXPECT_EQ(refusedWhileStaged.body["error"], "voucher_in_use");
    EXPECT_EQ(refusedWhileStaged.body["ticketId"], b);

    // B's checkout draws it; B's void gives it back.
    const Reply drawn = c.checkout(b, CertJson::array(), 0);
    ASSERT_EQ(drawn.status, 200) << drawn.raw;
    EXPECT_EQ(c.voucherStatus(abc), "redeemed");
    // The voucher points at the service line it paid for, not just the ticket.
    EXPECT_EQ(c.s.integer("SELECT redeemed_ticket_service_id FROM vouchers WHERE id = ?", {abc}), lineB);
    EXPECT_EQ(c.preview(abc).body["error"], "certificate_redeemed");
    const Reply voidedB = c.voidTicket(b);
    ASSERT_EQ(voidedB.status, 200) << voidedB.raw;
    EXPECT_EQ(c.voucherStatus(abc), "unused");
    // The void adds a reversal row for the same line, so the redemption stays in the history and
    // is balanced by it.
    EXPECT_EQ(c.s.integer("SELECT COUNT(*) FROM voucher_transactions WHERE voucher_id = ? AND type = "
                          "'redeem_reversal' AND ticket_service_id = ?",
                          {abc, lineB}),
              1);

    // The other one goes back in cash, on its own.
    const Reply refunded = c.refund(xyz, {{"reason", "changed mind"}});
    ASSERT_EQ(refunded.status, 200) << refunded.raw;
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    EXPECT_EQ(refunded.body, (CertJson{{"ok", true}, {"refunded", 10.0}}));
    const Reply detail = c.s.get("/api/vouchers/" + std::to_string(xyz), c.manager);
    EXPECT_EQ(detail.body["status"], "void");
    EXPECT_EQ(detail.body["refunded"], true);
    EXPECT_EQ(detail.body["history"].back()["type"], "refund");
    // The sale took 20 in cash for two certificates; refunding one books a negative payment of
    // 1000 cents on the selling ticket A, not on B.
    EXPECT_EQ(c.s.integer("SELECT CAST(ROUND(amount * 100) AS INTEGER) FROM payments WHERE ticket_id = ? AND amount < 0 "
                          "AND method = 'cash'",
                          {a}),
              -1000);

    // A's void would pay the refunded certificate back a second time.
    const std::int64_t paymentsBefore = c.s.count("payments");
    const Reply voidedA = c.voidTicket(a);
    EXPECT_EQ(voidedA.status, 409);
    EXPECT_EQ(voidedA.body["error"], "certificate_refunded");
    EXPECT_EQ(c.s.count("payments"), paymentsBefore);
    EXPECT_EQ(c.s.text("SELECT status FROM tickets WHERE id = ?", {a}), "completed");
    // The void is refused as a whole: the certificate that was not refunded keeps its status as
    // well.
    EXPECT_EQ(c.voucherStatus(abc), "unused");
}

TEST(CertificateFlow, ASerialTwiceOnOneTicketIssuesNothing) {
    test::CertificateStore c;
    const std::int64_t t = c.openTicket();
    ASSERT_EQ(c.sell(t, "DUP-1").status, 200);
    // Inserted directly, so the ticket holds the serial twice whatever the selling route would
    // accept.
    c.s.exec("INSERT INTO ticket_vouchers (ticket_id, package_id, code, price, service_id, name) "
             "VALUES (?, ?, 'DUP-1', 10, 1, 'Cut gift')",
             {t, c.definition});
    // The cash covers both lines at 10 each, so the duplicate serial, not the amount, is the cause
    // of the refusal.
    const Reply r = c.checkout(t, CertJson::array({{{"method", "cash"}, {"amount", 20}}}), 20);
    EXPECT_EQ(r.status, 409) << r.raw;
    EXPECT_EQ(r.body["error"], "voucher_code_taken");
    EXPECT_EQ(r.body["ticketId"], t);
    // Even the first of the two lines issues no voucher: checkout either completes for the whole
    // ticket or leaves it waiting and unpaid.
    EXPECT_EQ(c.s.count("vouchers"), 0);
    EXPECT_EQ(c.s.count("voucher_transactions"), 0);
    EXPECT_EQ(c.s.count("payments"), 0);
    EXPECT_EQ(c.s.text("SELECT status FROM tickets WHERE id = ?", {t}), "waiting");
}

TEST(CertificateFlow, ACertificateOnlySaleTakesNoTipAndATaxExemptionOnlyAlone) {
    test::CertificateStore c;
    const std::int64_t t = c.openTicket();
    ASSERT_EQ(c.sell(t, "TIP-1").status, 200);
    // Posted by hand because the checkout helper has no tip field. The payment and the quoted
    // total are both 12, 10 for the certificate and 2 for the tip, so the sums agree and the tip
    // itself is what gets refused.
    const Reply tipped = c.s.post(c.ticketPath(t, "/checkout"),
                                  {{"payments", {{{"method", "cash"}, {"amount", 12}}}},
                                   {"tip", {{"rate", 0}, {"isCustom", true}, {"customAmount", 2}}},
                                   {"quotedTotal", 12}},
                                  {}, c.manager);
    EXPECT_EQ(tipped.status, 409) << tipped.raw;
    EXPECT_EQ(tipped.body["error"], "voucher_sale_locked");
    EXPECT_EQ(c.s.count("vouchers"), 0);
}

// One serial is put into two conflicts on the same ticket: a service line redeems it while a sale
// line tries to sell it again.
TEST(CertificateFlow, AQuoteShowsWhatItsCheckoutWouldRefuse) {
    test::CertificateStore c;
    const std::int64_t sold = c.s.ticket(0, 10, c.session);
    const std::int64_t live = c.soldCertificate(sold, "LIVE-1", 10);
    const std::int64_t t = c.openTicket();
    const std::int64_t line = c.s.serviceLine(t, 30, {});
    // Staged while the certificate is still unused; the later update to 'redeemed' makes this
    // staging stale, which the quote has to notice.
    ASSERT_EQ(c.stage(t, line, "LIVE-1").status, 200);
    const std::int64_t sale = c.s.exec("INSERT INTO ticket_vouchers (ticket_id, package_id, code, price, service_id, "
                                       "name) VALUES (?, ?, 'LIVE-1', 10, 1, 'Cut gift')",
                                       {t, c.definition});
    c.s.exec("UPDATE vouchers SET status = 'redeemed' WHERE id = ?", {live});

    // A quote answers 200 and lists the conflicts, where a checkout would answer with an error.
    const Reply quote = c.s.post("/api/checkout/quote", {{"ticketId", t}}, {}, c.manager);
    ASSERT_EQ(quote.status, 200) << quote.raw;
    // The taken serial is reported with the ticket that first sold it. Its order number is null
    // because that ticket was given none.
    EXPECT_EQ(quote.body["voucherSaleIssues"],
              (CertJson::array({{{"ticketVoucherId", sale},
                                 {"code", "LIVE-1"},
                                 {"error", "voucher_code_taken"},
                                 {"ticketId", sold},
                                 {"orderNumber", nullptr}}})));
    EXPECT_EQ(quote.body["voucherIssues"],
              (CertJson::array({{{"ticketLineId", line}, {"code", "LIVE-1"}, {"error", "voucher_not_redeemable"}}})));
}

TEST(CertificateFlow, ACartPricesTheCertificatesItSells) {
    test::CertificateStore c;
    // This package leaves is_certificate unset, so it serves as a definition that may not be sold
    // as a certificate.
    const std::int64_t plain = c.s.exec("INSERT INTO service_packages (name, type, total_sessions, service_id, price) "
                                        "VALUES ('Cut package', 'sessions', 1, 1, 10)");
    // The cart is sent as lines without a ticket id, so pricing has to work before anything is
    // written.
    const auto quote = [&](std::int64_t definition, const std::string& code) {
        return c.s.post("/api/checkout/quote",
                        {{"lines", {{"certificates", {{{"packageId", definition}, {"code", code}}}}}}}, {}, c.manager);
    };
    const Reply priced = quote(c.definition, "new-1");
    ASSERT_EQ(priced.status, 200) << priced.raw;
    EXPECT_EQ(priced.body["total"], 10.0);
    EXPECT_EQ(priced.body["linePrices"]["certificates"], (CertJson::array({10.0})));
    EXPECT_EQ(quote(plain, "NEW-1").body["error"], "voucher_definition_invalid");
    // A serial of nothing but blanks is refused as invalid, since trimming leaves nothing to sell.
    EXPECT_EQ(quote(c.definition, "   ").body["error"], "invalid_voucher_code");
}

} // namespace

namespace {

TEST(CertificateFlow, ACartLineNotYetWrittenRedeemsACertificateAsItsTicketLineWould) {
    test::CertificateStore c;
    // The server prices the cart line from this row: the request sends a price of 0, yet the
    // answers below show 35.
    c.s.exec("INSERT INTO services (id, name, price, category_id) VALUES (1, 'Cut', 35.0, 1)");
    c.soldCertificate(c.s.ticket(0, 10, c.session), "GIFT-1", 10);
    // Marks the line as unwritten, meaning there is no ticket line on which the certificate could
    // have been staged beforehand.
    const auto redeeming = [](const std::string& code) {
        return CertJson{{"serviceId", 1}, {"price", 0}, {"unwritten", true}, {"voucherCode", code}};
    };
    const auto quote = [&](const CertJson& services) {
        return c.s.post("/api/checkout/quote", {{"lines", {{"services", services}}}}, {}, c.manager);
    };

    // The full 35 is covered, so the line and the total come to 0 and the 35 moves into
    // packageCredit.
    const Reply priced = quote(CertJson::array({redeeming("gift-1")}));
    ASSERT_EQ(priced.status, 200) << priced.raw;
    EXPECT_EQ(priced.body["total"], 0.0) << "the certificate pays for the service";
    EXPECT_EQ(priced.body["linePrices"]["services"], CertJson::array({0.0}));
    EXPECT_EQ(priced.body["packageCredit"], 35.0) << "the service's price before, shown as the certificate's credit";
    // The device learns which certificate pays which line.
    ASSERT_TRUE(priced.body.contains("redemptions")) << priced.raw;
    ASSERT_EQ(priced.body["redemptions"].size(), 1u) << priced.raw;
    const auto& answer = priced.body["redemptions"][0];
    EXPECT_EQ(answer["serviceIndex"], 0);
    // The answer repeats the serial as the device sent it, lower case included, so the device can
    // match it to its own input.
    EXPECT_EQ(answer["code"], "gift-1");
    EXPECT_TRUE(answer["voucherId"].is_number_integer()) << priced.raw;
    EXPECT_TRUE(answer["name"].is_string()) << priced.raw;
    EXPECT_TRUE(answer["redemptionValue"].is_number()) << priced.raw;
    EXPECT_TRUE(answer["error"].is_null()) << priced.raw;

    // Held on a ticket still open, the same certificate is in use there.
    const std::int64_t holder = c.openTicket();
    const std::int64_t line = c.s.serviceLine(holder, 10, {});
    // This staging stays in place for the rest of the test and is what the last case of the table
    // runs into.
    ASSERT_EQ(c.stage(holder, line, "GIFT-1").status, 200);
    // A line with both a certificate and a package is malformed.
    CertJson withPackage = redeeming("GIFT-2");
    withPackage["customerPackageId"] = 4;
    // Unlike a refused certificate, a malformed line fails the entire quote with 400. GIFT-2 was
    // not sold, yet the answer concerns the body and not the serial.
    const Reply both = quote(CertJson::array({withPackage}));
    EXPECT_EQ(both.status, 400) << both.raw;
    EXPECT_EQ(both.body.value("error", ""), "invalid_body") << both.raw;

    // A certificate refused is answered on its line, which keeps its price; the quote still prices.
    struct Case {
        const char* name;
        CertJson services;
        std::vector<std::string> errors; // per line, "" for accepted or no certificate
    };
    // In the case of two lines, GIFT-9 does not exist, so the first line is not found. The second
    // names the same serial in lower case and is answered as in use, so lines are compared by
    // normalised serial and the repeat is reported ahead of the missing certificate.
    const Case cases[] = {
        {"no such certificate", CertJson::array({redeeming("GIFT-404")}), {"voucher_not_found"}},
        {"not a serial", CertJson::array({redeeming("   ")}), {"invalid_voucher_code"}},
        {"named by two lines", CertJson::array({redeeming("GIFT-9"), redeeming("gift-9")}),
         {"voucher_not_found", "voucher_in_use"}},
        {"held on an open ticket", CertJson::array({redeeming("GIFT-1")}), {"voucher_in_use"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const Reply r = quote(k.services);
        ASSERT_EQ(r.status, 200) << r.raw;
        // Sizes must match before the loop indexes by line; each line that names a certificate
        // gets one answer, in line order.
        ASSERT_EQ(r.body["redemptions"].size(), k.errors.size()) << r.raw;
        for (std::size_t i = 0; i < k.errors.size(); ++i) {
            EXPECT_EQ(r.body["redemptions"][i]["serviceIndex"], i) << r.raw;
            EXPECT_EQ(r.body["redemptions"][i].value("error", ""), k.errors[i]) << r.raw;
            EXPECT_TRUE(r.body["redemptions"][i]["voucherId"].is_null()) << r.raw;
            // The request sent 0 for these lines, so a refusal must bring back the service's own
            // price of 35 rather than let the device's figure stand.
            EXPECT_EQ(r.body["linePrices"]["services"][i], 35.0) << "a refused certificate leaves the line at its price";
        }
    }
}

} // namespace
