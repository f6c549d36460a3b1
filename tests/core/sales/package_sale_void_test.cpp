/*
 * Checks whether the prepaid packages sold on a ticket may be voided, and how much money that
 * would give back. Each test builds rows in a fresh store: a ticket with its booked package
 * amounts, the customer packages it sold, and where needed gift certificates and a payment tied to
 * a business session. The store then reads the ticket row back and hands it to
 * assessPackageSaleVoid, whose answer carries an error code, the packages found and the refundable
 * cents.
 */
#include "core/database/tables/tickets_table.h"
#include "core/sales/package_sale_void.h"
#include "core/reversals/reversal_lib_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {

namespace {

struct PackageVoidStore : ReversalStore {
    std::int64_t package(std::int64_t ticketId, const std::string& status = "active") {
        const auto id = rows.insert("customer_packages", {{"customer_id", std::int64_t{1}},
                                                          {"package_id", std::int64_t{1}},
                                                          {"name", std::string("Ten cuts")},
                                                          {"type", std::string("sessions")},
                                                          {"paid_amount", 40.0},
                                                          {"status", status},
                                                          {"ticket_id", ticketId},
                                                          {"purchased_at", std::int64_t{1}}});
        // An untouched package thus has a purchase movement already; it is a further movement such
        // as redeem that makes it count as used.
        movement(id, "purchase");
        return id;
    }
    void movement(std::int64_t packageId, const std::string& type) {
        rows.insert("customer_package_transactions",
                    {{"customer_package_id", packageId}, {"type", type}, {"created_at", std::int64_t{2}}});
    }
    std::int64_t session(const std::string& status) {
        return rows.insert("business_sessions", {{"status", status},
                                                 {"business_date", std::string("2026-12-01")},
                                                 {"opened_at", std::int64_t{1}},
                                                 {"open_trigger", std::string("manual")}});
    }
    // A ticket that sold 40.00 + 3.20 of package and a 10.00 certificate.
    std::int64_t packageTicket(std::optional<double> packageSubtotal = 50.0, std::int64_t session = 0) {
        // The empty optional becomes SQL NULL, not 0.0; the capping test relies on this to leave
        // just the 3.20 tax as booked money.
        const auto t = ticket({{"package_subtotal", packageSubtotal ? db::SqlValue(*packageSubtotal) : db::SqlValue(nullptr)},
                               {"package_tax", 3.2}});
        rows.insert("ticket_packages", {{"ticket_id", t}, {"package_id", std::int64_t{1}}, {"customer_id", std::int64_t{1}},
                                        {"price", 40.0}, {"tax", 3.2}});
        // The session id travels on the payment, so a ticket built with session 0 gets no payment
        // from this helper.
        if (session)
            rows.payment(t, "cash", 63.2, {{"session_id", session}});
        return t;
    }
    void certificate(std::int64_t ticketId, double price) {
        rows.insert("vouchers", {{"code", std::string("GC") + std::to_string(++certificates)},
                                 {"package_id", std::int64_t{1}},
                                 {"service_id", std::int64_t{1}},
                                 {"name", std::string("Facial")},
                                 {"price", price},
                                 {"tax", 0.0},
                                 {"ticket_id", ticketId},
                                 {"ticket_voucher_id", std::int64_t{1}},
                                 {"sold_at", std::int64_t{1}}});
    }
    network::PackageSaleVoid assess(std::int64_t ticketId) {
        return network::assessPackageSaleVoid(*db, *db->tickets().selectOne(db::Where("id = ?", {ticketId})));
    }
    int certificates = 0;
};

} // namespace

TEST(PackageSaleVoid, UntouchedPackagesOnAnOpenSessionMayBeVoided) {
    PackageVoidStore s;
    const auto t = s.packageTicket(50.0, s.session("open"));
    s.package(t);
    s.certificate(t, 10.0);
    const auto v = s.assess(t);
    EXPECT_TRUE(v.sold());
    EXPECT_EQ(v.error, std::nullopt);
    EXPECT_EQ(v.dtoState(), "ok");
    // Booked package money is 50.00 + 3.20 = 53.20; taking off the 10.00 certificate leaves 43.20,
    // which equals the 40.00 + 3.20 the package sold for.
    EXPECT_EQ(v.refundableCents, 4320);
}

TEST(PackageSaleVoid, UsageIsCheckedBeforeTheSession) {
    PackageVoidStore s;
    const auto closed = s.session("closed");
    const auto late = s.packageTicket(50.0, closed);
    s.package(late);
    const auto lateVoid = s.assess(late);
    EXPECT_EQ(lateVoid.error, "package_void_late");
    EXPECT_EQ(lateVoid.dtoState(), "package_void_late");
    EXPECT_EQ(lateVoid.refundableCents, 0);

    const auto used = s.packageTicket(50.0, closed);
    const auto first = s.package(used);
    // Two reasons to refuse now hold at once, a redeemed package and a closed session, and the
    // usage code must win.
    s.movement(first, "redeem");
    EXPECT_EQ(s.assess(used).error, "package_used") << "a used package on a closed session is reported as used";

    const auto second = s.packageTicket(50.0, s.session("open"));
    s.package(second);
    // One voided package among two is enough to refuse the whole sale, even though the session is
    // open and the other package is untouched.
    s.package(second, "void");
    const auto v = s.assess(second);
    EXPECT_EQ(v.error, "package_used");
    EXPECT_EQ(v.packages.size(), 2u) << "both packages are still listed";
    EXPECT_EQ(v.refundableCents, 0);
}

TEST(PackageSaleVoid, NothingToAssess) {
    PackageVoidStore s;
    // A certificate is stored as a voucher and not as a customer package, so alone it leaves no
    // state to report.
    const auto certificateOnly = s.ticket();
    s.certificate(certificateOnly, 10.0);
    EXPECT_EQ(s.assess(certificateOnly).dtoState(), std::nullopt);

    for (const char* status : {"voided", "merged"}) {
        SCOPED_TRACE(status);
        const auto t = s.rows.ticket(status);
        // The redeemed package would give package_used on a live ticket; a voided or merged ticket
        // reports no package sale and so no error.
        s.movement(s.package(t), "redeem");
        const auto v = s.assess(t);
        EXPECT_FALSE(v.sold());
        EXPECT_EQ(v.error, std::nullopt);
    }
}

TEST(PackageSaleVoid, RefundableMoneyIsCappedByWhatTheTicketBooked) {
    PackageVoidStore s;
    const auto t = s.packageTicket(std::nullopt);
    s.package(t);
    // The NULL subtotal counts as 0, so the 3.20 booked is less than the 43.20 price and becomes
    // the limit.
    EXPECT_EQ(s.assess(t).refundableCents, 320) << "only the package tax was booked";
    const auto u = s.packageTicket(std::nullopt);
    s.package(u);
    s.certificate(u, 10.0);
    // 3.20 booked less the 10.00 certificate is -6.80, which is raised to 0.
    EXPECT_EQ(s.assess(u).refundableCents, 0) << "never below 0";
}

} // namespace glimmerpad::test
