/*
 * Checks which staff commissions are taken back, by how much and in which session or day, against
 * a till database filled by each test. Take-backs come from voided tickets, amount refunds,
 * refunded or voided product lines, and packages and certificates, and each source has its own
 * loader. A test writes sessions, tickets, payments and reversal stamps first, then queries by
 * session or by date range. Amounts are compared as fine money, so the expected values are exact
 * products of price, ratio and rate.
 */
#include "core/reports/commission_reversals.h"
#include "core/reports/report_money_fixture.h"
#include "core/till/till_fixture.h"

namespace glimmerpad::test {
namespace {

using reports::EventScope;
using reports::FineMoney;
using reports::ReportWindow;


// The end is found with addDays rather than by adding 24 hours, so it stays at local midnight on
// days when the clock changes.
ReportWindow dayOf(const QDateTime& t) {
    const QDateTime start(t.date(), QTime(0, 0), Qt::LocalTime);
    return {db::DateTime::fromQDateTime(start), db::DateTime::fromQDateTime(start.addDays(1))};
}

// Stamps the ticket's assignments and seller lines as a void in `session` at `at` does.
void stampVoid(TillStore& s, std::int64_t ticket, std::int64_t session, const QDateTime& at) {
    // The reversed amount is left unset on purpose of the tests below: the loader then falls back
    // to the commission earned.
    s.db->execute("UPDATE staff_assignments SET commission_reversed_at = ?, commission_reversed_session_id = ? "
                  "WHERE ticket_service_id IN (SELECT id FROM ticket_services WHERE ticket_id = ?)",
                  {TillStore::secs(at), session, ticket});
    s.db->execute("UPDATE tickets SET status = 'voided' WHERE id = ?", {ticket});
}

TEST(CommissionReversals, AVoidInTheSaleSessionIsReportedNowhereALaterVoidWhereItHappened) {
    TillStore s;
    const QDateTime day5 = TillStore::at(2026, 3, 5, 10, 0), day6 = TillStore::at(2026, 3, 6, 10, 0);
    const auto five = s.session("closed", "2026-03-05", day5);
    const auto six = s.session("open", "2026-03-06", day6);

    // Paid and voided in the same session: the sale and its take-back cancel out there, so no
    // report should show the reversal.
    const auto sameDay = s.ticket("completed", 50, 50, five, day5);
    s.serviceLine(sameDay, 50, s.manager, 0.4);
    s.payment(sameDay, "cash", 50, day5, five);
    stampVoid(s, sameDay, five, day5.addSecs(600));

    // Paid in one session and voided in the next: the take-back belongs to the session and day of
    // the void, 100 × 0.4 = 40.
    const auto later = s.ticket("completed", 100, 100, five, day5);
    s.serviceLine(later, 100, s.manager, 0.4);
    s.payment(later, "cash", 100, day5, five);
    stampVoid(s, later, six, day6);

    // Sold and voided in one session like the first ticket, but never paid. The sale session is
    // found through the payment, so this void is still reported.
    const auto unpaid = s.ticket("completed", 10, 10, six, day6);
    s.serviceLine(unpaid, 10, s.manager, 0.5);
    stampVoid(s, unpaid, six, day6);

    const auto inFive = reports::loadStaffCommissionReversalsFromVoids(*s.db, EventScope::session(five));
    EXPECT_TRUE(inFive.empty());
    const auto inSix = reports::loadStaffCommissionReversalsFromVoids(*s.db, EventScope::session(six));
    // The entries are read by index next, so a wrong size has to end the test here.
    ASSERT_EQ(inSix.size(), 2u);
    EXPECT_EQ(inSix[0].ticketId, later);
    EXPECT_EQ(inSix[0].reversedCommission, reports::fineDollars(40)) << "no stamped amount: the commission earned";
    EXPECT_EQ(inSix[1].ticketId, unpaid) << "no payment, so no sale session to match";
    // The date range leaves out the same-session void too, although it happened on that day; the
    // rule does not depend on how the scope is given.
    EXPECT_TRUE(reports::loadStaffCommissionReversalsFromVoids(*s.db, EventScope::range(dayOf(day5))).empty());
    EXPECT_EQ(reports::loadStaffCommissionReversalsFromVoids(*s.db, EventScope::range(dayOf(day6))).size(), 2u);
    EXPECT_EQ(reports::ticketsVoidedInSaleSession(*s.db, {sameDay, later, unpaid}), (std::set<std::int64_t>{sameDay}));

    // A stamped zero took nothing back.
    s.db->execute("UPDATE staff_assignments SET commission_reversed_amount = 0 WHERE ticket_service_id IN "
                  "(SELECT id FROM ticket_services WHERE ticket_id = ?)",
                  {later});
    EXPECT_EQ(reports::loadStaffCommissionReversalsFromVoids(*s.db, EventScope::session(six)).size(), 1u);
}

TEST(CommissionReversals, AnAmountRefundTakesBackItsShareOfTheRefundableAmount) {
    TillStore s;
    const QDateTime day = TillStore::at(2026, 3, 5, 10, 0);
    const auto session = s.session("open", "2026-03-05", day);
    const auto t = s.ticket("completed", 200, 200, session, day);
    // The price of 80 is well below the ticket's 200, which shows whether a refund is shared out
    // over the ticket or over the line.
    const auto line = s.insert("INSERT INTO ticket_services (ticket_id, service_id, service_name, price, status) "
                               "VALUES (?, 1, 'Colour', 80, 'done')",
                               {t});
    // Half the line at a rate of 0.4 earns 80 × 0.5 × 0.4 = 16.00.
    s.insert("INSERT INTO staff_assignments (ticket_service_id, staff_id, ratio, commission_rate) VALUES (?, ?, 0.5, 0.4)",
             {line, s.manager});
    s.payment(t, "cash", 200, day, session);
    // The refund names no line. It is 50 of 200, so a quarter of every line's commission is taken
    // back.
    s.insert("INSERT INTO refunds (order_id, kind, target, method, amount, created_at, session_id) "
             "VALUES (?, 'amount', 'original', 'cash', 50, ?, ?)",
             {t, TillStore::secs(day.addSecs(60)), session});
    const auto out = reports::loadStaffCommissionReversalsFromAmounts(*s.db, EventScope::session(session));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].reversedCommission, reports::fineDollars(4)) << "a quarter of the 16.00 earned";
    // A quarter of the full line price, 80 ÷ 4; the staff member's ratio of one half reduces the
    // commission but not this amount.
    EXPECT_EQ(out[0].refundedAmount, reports::fineDollars(20));
    EXPECT_EQ(out[0].serviceName, "Colour");
    EXPECT_EQ(out[0].staffName, "Mona");
}

TEST(CommissionReversals, ProductTakeBacksFollowTheLinesFormula) {
    TillStore s;
    const QDateTime day = TillStore::at(2026, 3, 5, 10, 0);
    const auto session = s.session("open", "2026-03-05", day);
    const auto t = s.ticket("completed", 0, 77.5, session, day);
    s.payment(t, "cash", 77.5, day, session);
    // Four at 10 make a line of 40, with 4 of discount kept out of the commission base.
    const auto gel = s.insert("INSERT INTO ticket_products (ticket_id, product_id, product_name, price, quantity, "
                              "seller_staff_id, commission_rate, commission_discount) VALUES (?, 1, 'Gel', 10, 4, ?, 0.1, 4)",
                              {t, s.manager});
    // This line carries a reversal stamp and no refund line, so it must show up among the voids
    // and not among the line refunds.
    const auto wax = s.insert("INSERT INTO ticket_products (ticket_id, product_id, product_name, price, quantity, "
                              "seller_staff_id, commission_rate, commission_discount, commission_reversed_at, "
                              "commission_reversed_session_id) VALUES (?, 2, 'Wax', 12.5, 3, ?, 0.1, 1.5, ?, ?)",
                              {t, s.cashier, TillStore::secs(day), session});
    // No seller and no rate, so this line must appear in neither result.
    s.insert("INSERT INTO ticket_products (ticket_id, product_id, product_name, price, quantity) VALUES (?, 3, 'Comb', 5, 1)",
             {t});
    const auto refund = s.insert("INSERT INTO refunds (order_id, kind, target, method, amount, created_at, session_id) "
                                 "VALUES (?, 'line', 'original', 'cash', 20, ?, ?)",
                                 {t, TillStore::secs(day), session});
    // Two of the four pieces go back, half of the line, so half of the commission discount goes
    // with them: (20 − 2) × 0.1 = 1.80.
    s.insert("INSERT INTO refund_lines (refund_id, source_type, source_id, name, quantity, amount) "
             "VALUES (?, 'product', ?, 'Gel', 2, 20)",
             {refund, gel});
    const auto lineRefunds = reports::loadStaffProductCommissionReversals(*s.db, EventScope::session(session));
    ASSERT_EQ(lineRefunds.size(), 1u);
    EXPECT_EQ(lineRefunds[0].reversedCommission, reports::fineDollars(1.8)) << "(20 − 4 × 20 ÷ 40) × 0.1";
    EXPECT_EQ(lineRefunds[0].amount, reports::fineDollars(20));
    // The ticket itself stays completed; the stamp on the line is enough for it to be listed, even
    // in the session that sold it.
    const auto voids = reports::loadStaffProductCommissionReversalsFromVoids(*s.db, EventScope::session(session));
    ASSERT_EQ(voids.size(), 1u);
    EXPECT_EQ(voids[0].ticketId, t);
    EXPECT_EQ(voids[0].productName, "Wax");
    EXPECT_EQ(voids[0].amount, reports::fineDollars(37.5));
    // The whole line is taken back: (12.5 × 3 − 1.5) × 0.1 = 3.60.
    EXPECT_EQ(voids[0].reversedCommission, reports::fineDollars(3.6));
    (void)wax;
}

TEST(CommissionReversals, PackageClawBacksAndCertificateVoidsTakeBackTheSaleCommission) {
    TillStore s;
    const QDateTime day = TillStore::at(2026, 3, 5, 10, 0);
    const auto session = s.session("open", "2026-03-05", day);
    const auto t = s.ticket("completed", 0, 100, session, day);
    s.payment(t, "cash", 100, day, session);
    const auto package = s.insert("INSERT INTO customer_packages (customer_id, package_id, name, type, paid_amount, "
                                  "status, seller_staff_id, purchased_at, updated_at) VALUES (1, 1, 'Five cuts', "
                                  "'sessions', 100, 'active', ?, 1, 1)",
                                  {s.manager});
    // The void claws back 12.5 and is reported. The refund claws back nothing, so it must not add
    // an entry.
    s.insert("INSERT INTO customer_package_transactions (customer_package_id, type, refund_amount, clawback_amount, "
             "ticket_id, session_id, created_at) VALUES (?, 'void', 80, 12.5, ?, ?, ?), (?, 'refund', 10, 0, ?, ?, ?)",
             {package, t, session, TillStore::secs(day), package, t, session, TillStore::secs(day)});
    struct Voucher {
        const char* type;
        std::optional<double> rate, flat, recorded;
        std::optional<double> reversed;
    };
    // The first has no type and uses the rate, 100 × 0.1 = 10. The second takes its flat 5. The
    // third has a recorded commission of zero, which wins over the rate and leaves nothing to take
    // back.
    const Voucher vouchers[] = {{nullptr, 0.1, std::nullopt, std::nullopt, 10.0},
                                {"flat", std::nullopt, 5.0, std::nullopt, 5.0},
                                {nullptr, 0.1, std::nullopt, 0.0, std::nullopt}};
    // An unset value must reach the database as NULL, because a recorded zero and no record lead
    // to different results.
    auto orNull = [](const std::optional<double>& v) { return v ? db::SqlValue(*v) : db::SqlValue(nullptr); };
    for (const auto& v : vouchers) {
        // The code is built from the number of vouchers already stored, so the three get different
        // codes, V0 to V2.
        const auto id = s.insert(
            "INSERT INTO vouchers (code, package_id, service_id, name, price, tax, ticket_id, ticket_voucher_id, "
            "seller_staff_id, sale_commission_type, sale_commission_rate, sale_commission_flat, sale_commission_amount, "
            "status, sold_at, updated_at) VALUES (?, 1, 1, 'Spa day', 100, 0, ?, 1, ?, ?, ?, ?, ?, 'void', 1, 1)",
            {std::string("V") + std::to_string(s.count("vouchers")), t, s.cashier,
             v.type ? db::SqlValue(std::string(v.type)) : db::SqlValue(nullptr), orNull(v.rate), orNull(v.flat),
             orNull(v.recorded)});
        s.insert("INSERT INTO voucher_transactions (voucher_id, type, ticket_id, session_id, created_at) "
                 "VALUES (?, 'void', ?, ?, ?)",
                 {id, t, session, TillStore::secs(day)});
    }
    const auto out = reports::packageCommissionReversals(*s.db, EventScope::session(session));
    // Five transactions were written, but the refund without a claw-back and the certificate with
    // a recorded zero give no entry.
    ASSERT_EQ(out.size(), 3u);
    // The package entry comes before the certificates, which follow in the order they were added.
    EXPECT_EQ(out[0].name, "Five cuts");
    EXPECT_EQ(out[0].reversedCommission, reports::fineDollars(12.5));
    EXPECT_EQ(out[0].amount, reports::fineDollars(80));
    EXPECT_EQ(out[1].reversedCommission, reports::fineDollars(10));
    EXPECT_EQ(out[1].staffName, "Cal");
    EXPECT_EQ(out[2].reversedCommission, reports::fineDollars(5));
}

} // namespace
} // namespace glimmerpad::test
