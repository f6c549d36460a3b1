/*
 * Seeds sold certificates straight into a fresh store, then reads two report endpoints back and
 * checks the money to the cent. Timestamps are a few hundred seconds after the epoch, so the
 * queried range spans a day on either side to hold them in whatever local time zone runs the test.
 */
#include "core/stored_value/certificate_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using test::Reply;

namespace {

TEST(CertificateFigures, TheRevenueSummaryCountsCertificatesInCents) {
    test::CertificateStore c;
    // A completed sale without payments counts at its last change (updated_at 200).
    const std::int64_t sale = c.s.ticket(0, 10.13, std::nullopt);
    std::vector<std::int64_t> sold;
    // In cents these are 1000, 12.5 and 0.4, which round to 1000, 13 and 0, so the report must
    // show 1013.
    for (const double price : {10.00, 0.125, 0.004})
        sold.push_back(c.soldCertificate(sale, "F-" + std::to_string(sold.size()), price));
    // Two redemptions less three reversals gives -1, so the count must not be clamped at zero.
    for (const char* type : {"redeem", "redeem", "redeem_reversal", "redeem_reversal", "redeem_reversal"})
        c.s.exec("INSERT INTO voucher_transactions (voucher_id, type, created_at) VALUES (?, ?, 300)", {sold[0], type});
    c.s.exec("INSERT INTO voucher_transactions (voucher_id, type, created_at) VALUES (?, 'refund', 300)", {sold[1]});
    c.s.exec("INSERT INTO refunds (order_id, kind, target, method, amount, created_at) "
             "VALUES (?, 'voucher', 'original', 'cash', 0.13, 300)",
             {sale});

    const Reply r = c.s.get("/api/reports/revenue-summary?from=1969-12-31&to=1970-01-02", c.s.settingsToken);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body["vouchersSoldCount"], 3);
    EXPECT_EQ(r.body["vouchersSoldAmount"], 10.13) << "each price is taken to cents first";
    EXPECT_EQ(r.body["vouchersRedeemedCount"], -1) << "reversals of earlier redemptions count too";
    EXPECT_EQ(r.body["vouchersRefundedCount"], 1);
    EXPECT_EQ(r.body["vouchersRefundedAmount"], 0.13);
}

TEST(CertificateFigures, TheSellerEarnsTheStoredCommissionOrTheTermsOne) {
    test::CertificateStore c;
    const std::int64_t sale = c.s.ticket(0, 99.99, std::nullopt);
    const std::int64_t stored = c.soldCertificate(sale, "C-1", 20);
    const std::int64_t byRate = c.soldCertificate(sale, "C-2", 99.99);
    const std::int64_t flat = c.soldCertificate(sale, "C-3", 10);
    // No WHERE clause: the three certificates share one seller, so the report folds them into a
    // single row.
    c.s.exec("UPDATE vouchers SET seller_staff_id = ?", {c.seller});
    // soldCertificate writes no commission, so each certificate gets its own source here: a stored
    // amount, a rate or a flat sum.
    c.s.exec("UPDATE vouchers SET sale_commission_amount = 7.5 WHERE id = ?", {stored});
    c.s.exec("UPDATE vouchers SET sale_commission_rate = 0.125 WHERE id = ?", {byRate});
    c.s.exec("UPDATE vouchers SET sale_commission_type = 'flat', sale_commission_flat = 5.555 WHERE id = ?", {flat});

    const Reply r = c.s.get("/api/reports/staff-earnings?from=1969-12-31&to=1970-01-02", c.s.settingsToken);
    ASSERT_EQ(r.status, 200) << r.raw;
    ASSERT_EQ(r.body.size(), 1u) << r.raw;
    EXPECT_EQ(r.body[0]["staffName"], "Sally");
    EXPECT_EQ(r.body[0]["packageRevenue"], 129.99);
    // 7.50 stored + 12.50 (9999 cents at 0.125: 1249.875, rounded) + 5.56 flat.
    EXPECT_EQ(r.body[0]["packageCommission"], 25.56);
}

} // namespace
