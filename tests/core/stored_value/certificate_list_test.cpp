/*
 * Checks what the certificate list and lookup routes return: which certificates a query selects,
 * their order, the members of each entry and who may read them. One store is seeded with
 * certificates in different states, and the tests then read it through requests, adding a refund
 * partway. A separate test counts the SQL statements behind the list to show that the work does
 * not grow with the number of rows.
 */
#include "core/stored_value/certificate_fixture.h"
#include "statement_trace.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

using namespace glimmerpad;
using test::CertJson;
using test::Reply;

namespace {

// Keeps the order of the response, so comparing its result checks the sorting as well as the
// selection.
std::vector<std::string> codesOf(const Reply& r) {
    std::vector<std::string> out;
    for (const auto& v : r.body)
        out.push_back(v["code"]);
    return out;
}

TEST(CertificateList, FiltersSearchesAndNamesWhatEachCertificateIsAt) {
    test::CertificateStore c;
    const std::int64_t sale = c.s.ticket(0, 40, c.session);
    c.s.exec("UPDATE tickets SET order_number = 71 WHERE id = ?", {sale});
    const std::int64_t ab = c.soldCertificate(sale, "AB-1", 10);
    const std::int64_t abby = c.soldCertificate(sale, "ZZ-2", 10);
    // The serial ZZ-2 does not contain "ab", so a search for that can find this certificate by its
    // recipient alone.
    c.s.exec("UPDATE vouchers SET recipient_name = 'Abby' WHERE id = ?", {abby});
    const std::int64_t percent = c.soldCertificate(sale, "50%OFF", 10);
    const std::int64_t gone = c.soldCertificate(sale, "GONE-1", 10);
    c.s.exec("UPDATE vouchers SET status = 'void' WHERE id = ?", {gone});
    c.s.exec("UPDATE vouchers SET seller_staff_id = ? WHERE id = ?", {c.seller, ab});
    // All sold at noon of one local day.
    c.s.exec("UPDATE vouchers SET sold_at = ?",
             {QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::LocalTime).toSecsSinceEpoch()});
    const std::int64_t open = c.openTicket();
    c.s.exec("UPDATE tickets SET order_number = 72 WHERE id = ?", {open});
    const std::int64_t line = c.s.serviceLine(open, 30, {});
    // Staging leaves the status at 'unused', so AB-1 still matches that filter while also showing
    // the ticket that holds it.
    ASSERT_EQ(c.stage(open, line, "ab-1").status, 200);

    struct Case {
        const char* name;
        std::string query;
        std::vector<std::string> codes;
    };
    // Blanks around a status and the empty entry after a trailing comma are ignored. In the
    // percent case, %25 is the URL form of the sign, so the text searched for is 50%. With from
    // and to on the same day, a noon sale is still found, so to reaches the end of its day.
    const Case cases[] = {
        {"everything, newest first", "", {"GONE-1", "50%OFF", "ZZ-2", "AB-1"}},
        {"statuses with blanks", "?status=unused,%20void,", {"GONE-1", "50%OFF", "ZZ-2", "AB-1"}},
        {"only void", "?status=void", {"GONE-1"}},
        {"serial or recipient", "?q=ab", {"ZZ-2", "AB-1"}},
        {"a literal percent sign", "?q=50%25", {"50%OFF"}},
        {"the whole day of to", "?from=2026-03-05&to=2026-03-05", {"GONE-1", "50%OFF", "ZZ-2", "AB-1"}},
        {"the day before", "?from=2026-03-04&to=2026-03-04", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const Reply r = c.s.get("/api/vouchers" + k.query, c.manager);
        ASSERT_EQ(r.status, 200) << r.raw;
        EXPECT_EQ(codesOf(r), k.codes);
    }
    const Reply bad = c.s.get("/api/vouchers?from=yesterday", c.manager);
    EXPECT_EQ(bad.status, 400);
    // The error names the offending parameter, so a caller can tell which of the two dates was
    // wrong.
    EXPECT_EQ(bad.body, (CertJson{{"error", "invalid_date"}, {"field", "from"}}));

    const Reply all = c.s.get("/api/vouchers?q=AB-1", c.manager);
    ASSERT_EQ(all.body.size(), 1u);
    EXPECT_EQ(all.body[0]["saleTicketNumber"], 71);
    EXPECT_EQ(all.body[0]["stagedOnTicketNumber"], 72);
    EXPECT_EQ(all.body[0]["sellerName"], "Sally");
    // The member is absent, rather than false, on a certificate that is not void.
    EXPECT_FALSE(all.body[0].contains("refunded"));
    // Every member of a listed certificate, in the order the list's readers take them.
    std::vector<std::string> keys;
    // Keys are gathered in the order they arrive, so adding, dropping or moving a member fails
    // this test.
    for (const auto& [key, value] : all.body[0].items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "id", "code", "packageId", "serviceId", "name", "redemptionBase", "price", "tax",
                        "taxExempt", "ticketId", "sellerStaffId", "presentedBy", "recipientName", "recipientPhone",
                        "status", "redeemedTicketServiceId", "redeemedAt", "soldAt", "saleTicketId",
                        "saleTicketNumber", "redeemedTicketId", "redeemedTicketNumber", "redeemedCustomerName",
                        "stagedOnTicketNumber", "sellerName"}));
    // Times are given as local time without a zone, which matches the local noon seeded above.
    EXPECT_EQ(all.body[0]["soldAt"], "2026-03-05T12:00:00.000");
    EXPECT_TRUE(all.body[0]["redeemedAt"].is_null());
    EXPECT_TRUE(all.body[0]["redeemedTicketNumber"].is_null());
    // A refunded void certificate says so; one voided without a refund does not.
    c.s.exec("INSERT INTO voucher_transactions (voucher_id, type, ticket_id, created_at) VALUES (?, 'refund', ?, 0)",
             {gone, sale});
    const Reply voided = c.s.get("/api/vouchers?status=void", c.manager);
    ASSERT_EQ(voided.body.size(), 1u);
    EXPECT_EQ(voided.body[0]["refunded"], true);
    EXPECT_EQ(voided.body[0]["stagedOnTicketNumber"], nullptr);

    // This token holds one permission, which shows that managing gift cards suffices to list
    // certificates without report access.
    const std::string giftsOnly =
        c.s.fx.tokens.mint({network::Permission::manageGiftCards}, true, 6, std::chrono::seconds(43200)).token;
    EXPECT_EQ(c.s.get("/api/vouchers", giftsOnly).status, 200);
    const Reply neither = c.s.get("/api/vouchers/" + std::to_string(ab), c.s.cashierToken);
    EXPECT_EQ(neither.status, 403);
    EXPECT_EQ(neither.headers.value("x-required-permission"), "manageGiftCards");
    EXPECT_EQ(c.s.get("/api/vouchers/by-code/GONE-1").status, 404) << "a void serial is not found";
    // An id that is not a number gets the same answer as an id that does not exist.
    EXPECT_EQ(c.s.get("/api/vouchers/x1", c.manager).body["error"], "voucher_not_found");
    (void)percent;
}

// Guards against a query per row: names, tickets and refunds must be fetched for the list as a
// whole.
TEST(CertificateList, TheListReadsTheSameStatementsForThreeCertificatesAsForThreeHundred) {
    const auto statementsFor = [](int certificates) {
        test::CertificateStore c;
        const std::int64_t sale = c.s.ticket(0, 10, c.session);
        for (int i = 0; i < certificates; ++i) {
            const std::int64_t v = c.soldCertificate(sale, "N-" + std::to_string(i), 10);
            // Every third certificate is void, one of 3 and 100 of 300, so the refund lookup for
            // void entries is part of both counts.
            if (i % 3 == 1)
                c.s.exec("UPDATE vouchers SET status = 'void' WHERE id = ?", {v});
        }
        // Opened after the seeding, so the inserts above are not counted, only what runs from here
        // on.
        test::StatementTrace trace(*c.s.db);
        const Reply r = c.s.get("/api/vouchers", c.manager);
        // Expectations instead of assertions, because a gtest ASSERT returns without a value and
        // this lambda has to return one.
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body.size(), static_cast<std::size_t>(certificates));
        return trace.statements().size();
    };
    EXPECT_EQ(statementsFor(3), statementsFor(300));
}

} // namespace
