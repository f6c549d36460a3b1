// A customer's packages, their redemption history and one package's ledger, as the device reads them.

#include "core/packages/package_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;

// The three packages are created in an order that matches neither rising nor falling ids once
// sorted by purchase: the refunded one is second by id but newest by date. The list can therefore
// pass only by sorting on purchased_at.
TEST(CustomerPackageReads, ListsActiveOrEveryPackageNewestFirstWithSaleTaxAndPeriodCounts) {
    PackageServer s;
    // Paid in cash with the tax included: 80 plus 1.25 makes 81.25. This tax comes back as saleTax
    // of the package sold on the ticket.
    const auto sale = s.saleTicket(80, 1.25, {{"cash", 81.25, 0}});
    const std::int64_t limited = s.soldCard(sale, {{"type", std::string("period")},
                                                   {"daily_limit", std::int64_t{2}},
                                                   {"purchased_at", s.nowSecs() - 3600}});
    const std::int64_t refunded = s.card({{"status", std::string("refunded")}, {"purchased_at", s.nowSecs() - 60}});
    const std::int64_t plain = s.card({{"purchased_at", s.nowSecs() - 7200}});
    const std::int64_t line = s.rows.serviceLine(sale.ticket, s.rows.service("Facial", 80), 80);
    // Of three redemptions one counts for today. The second is cancelled by the reversal on the
    // same ticket line, and the last is eight days old. The first names no line, so no reversal
    // can match it.
    s.ledger(limited, "redeem", {{"created_at", s.nowSecs() - 10}});
    s.ledger(limited, "redeem", {{"created_at", s.nowSecs() - 5}, {"ticket_service_id", line}});
    s.ledger(limited, "redeem_reversal", {{"ticket_service_id", line}});
    s.ledger(limited, "redeem", {{"created_at", s.nowSecs() - 8 * 86400}});

    const auto active = s.get("/api/customers/" + std::to_string(s.customerId) + "/packages");
    ASSERT_EQ(active.status, 200) << active.raw;
    ASSERT_EQ(active.body.size(), 2u);
    EXPECT_EQ(active.body[0]["id"], limited) << "newest purchase first";
    EXPECT_EQ(active.body[1]["id"], plain);
    // Checks names and order together. This package has no redeemedToday member, while the period
    // package with a daily limit does.
    EXPECT_EQ(memberNames(active.body[1]),
              (std::vector<std::string>{"id", "packageId", "name", "type", "serviceId", "categoryIds", "totalSessions",
                                        "faceValue", "remainingValue", "allowProducts", "dailyLimit", "weeklyLimit",
                                        "redemptionBase", "paidAmount", "saleTax", "remainingSessions", "expiresAt",
                                        "status", "purchasedAt", "sellerStaffId", "ticketId"}));
    EXPECT_EQ(active.body[0]["saleTax"], 1.25);
    // The package was made without a sale, so its tax reads as zero, not as null.
    EXPECT_EQ(active.body[1]["saleTax"], 0.0);
    EXPECT_EQ(active.body[0]["redeemedToday"], 1) << "the reversed line does not count";
    EXPECT_EQ(active.body[0]["ticketId"], sale.ticket);

    // With the flag the refunded package joins the list and, bought a minute ago, moves to the
    // front.
    const auto all = s.get("/api/customers/" + std::to_string(s.customerId) + "/packages?includeInactive=true");
    ASSERT_EQ(all.body.size(), 3u);
    EXPECT_EQ(all.body[0]["id"], refunded);
    EXPECT_EQ(all.body[0]["status"], "refunded");
    EXPECT_EQ(s.get("/api/customers/" + std::to_string(s.customerId) + "/packages?includeInactive=1").body.size(), 2u)
        << "only \"true\" asks for every package";

    const auto bad = s.get("/api/customers/abc/packages");
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.error(), "invalid_id");
}

// Follows six ledger rows down to two entries. What counts for a ticket line is its last state, so
// a line redeemed, reversed and redeemed again shows once, and one that ends with a reversal does
// not show.
TEST(CustomerPackageReads, UsageListsLiveRedemptionsWithTheirStaff) {
    PackageServer s;
    const auto sale = s.saleTicket(80, 0, {{"cash", 80, 0}});
    const std::int64_t cardId = s.soldCard(sale);
    const std::int64_t ada = s.rows.staff("Ada");
    const std::int64_t facial = s.rows.service("Facial", 80);
    const std::int64_t again = s.rows.serviceLine(sale.ticket, facial, 80, {{"service_name", std::string("Facial")}});
    const std::int64_t given = s.rows.serviceLine(sale.ticket, facial, 80, {{"service_name", std::string("Peel")}});
    // Only this line gets a staff member. Its ledger rows carry no staff_id, so the name in the
    // reply has to come from the assignment.
    s.rows.assign(again, ada);
    // A fixed base with one second between rows gives each its own time, so both the order of
    // events and that of the reply are settled.
    const std::int64_t t0 = s.nowSecs() - 500;
    s.ledger(cardId, "redeem", {{"created_at", t0}, {"ticket_service_id", again}, {"ticket_id", sale.ticket}});
    s.ledger(cardId, "redeem_reversal", {{"created_at", t0 + 1}, {"ticket_service_id", again}});
    s.ledger(cardId, "redeem", {{"created_at", t0 + 2}, {"ticket_service_id", again}, {"ticket_id", sale.ticket}});
    s.ledger(cardId, "redeem", {{"created_at", t0 + 3}, {"ticket_service_id", given}});
    s.ledger(cardId, "redeem_reversal", {{"created_at", t0 + 4}, {"ticket_service_id", given}});
    // No ticket line, but its own staff_id, which the reply turns into the manager's name. As the
    // latest row, at t0 + 5, it comes first.
    s.ledger(cardId, "redeem", {{"created_at", t0 + 5}, {"staff_id", s.manager}});

    const auto usage = s.get("/api/customers/" + std::to_string(s.customerId) + "/package-usage");
    ASSERT_EQ(usage.status, 200) << usage.raw;
    ASSERT_EQ(usage.body.size(), 2u) << usage.raw;
    EXPECT_EQ(memberNames(usage.body[0]), (std::vector<std::string>{"id", "redeemedAt", "packageName", "serviceName",
                                                                   "orderNumber", "ticketId", "staffName"}));
    EXPECT_EQ(usage.body[0]["serviceName"], nullptr) << "a redemption without a line is always listed";
    EXPECT_EQ(usage.body[0]["staffName"], "Mona");
    EXPECT_EQ(usage.body[1]["serviceName"], "Facial") << "redeemed, given back and redeemed again: the last one";
    EXPECT_EQ(usage.body[1]["staffName"], "Ada") << "the line's staff when the row names none";
    EXPECT_EQ(usage.body[1]["ticketId"], sale.ticket);

    // These go from t0 backwards. With the two entries above, 207 live redemptions exist, and the
    // reply stops at 200.
    for (int i = 0; i < 205; ++i)
        s.ledger(cardId, "redeem", {{"created_at", t0 - i}});
    EXPECT_EQ(s.get("/api/customers/" + std::to_string(s.customerId) + "/package-usage").body.size(), 200u);
}

// The legs show how a refund was split over payment methods. They are built from the ticket's
// negative payments and given only if their sum matches the refund amount of the ledger row.
TEST(CustomerPackageReads, TheLedgerCarriesARefundsLegsOnlyWhenTheyAddUp) {
    PackageServer s;
    const auto sale = s.saleTicket(50, 0, {{"cash", 20, 0}, {"credit_card", 30, 0}});
    const std::int64_t whole = s.soldCard(sale);
    // Both payments and the refund row share this second and the same ticket, so the payments can
    // be read as the legs of that refund.
    const std::int64_t at = s.nowSecs() - 100;
    s.rows.payment(sale.ticket, "cash", -20, {{"paid_at", at}});
    s.rows.payment(sale.ticket, "credit_card", -30, {{"paid_at", at}});
    s.ledger(whole, "refund", {{"created_at", at}, {"refund_amount", 50.0}});
    // Dated 50 seconds before the refund, so it is the second entry of the reply.
    s.ledger(whole, "adjust", {{"created_at", at - 50}, {"sessions_delta", std::int64_t{-1}}, {"note", "typo"}});

    const auto ledger = s.get(PackageServer::packagePath(whole, "/transactions"));
    ASSERT_EQ(ledger.status, 200) << ledger.raw;
    ASSERT_EQ(ledger.body.size(), 2u);
    EXPECT_EQ(ledger.body[0]["type"], "refund");
    // Amounts are positive here although the payments are stored as -20 and -30; 20 plus 30 equals
    // the refund of 50.
    EXPECT_EQ(ledger.body[0]["refundLegs"],
              nlohmann::ordered_json::parse(R"([{"method":"cash","amount":20.0},{"method":"credit_card","amount":30.0}])"));
    // A row that is no refund has no refundLegs member at all, not even a null one.
    EXPECT_EQ(memberNames(ledger.body[1]),
              (std::vector<std::string>{"id", "customerPackageId", "type", "sessionsDelta", "valueDelta",
                                        "sessionsAfter", "valueAfter", "refundAmount", "clawbackAmount", "ticketId",
                                        "ticketServiceId", "staffId", "sessionId", "note", "createdAt"}));
    EXPECT_EQ(ledger.body[1]["sessionsDelta"], -1);

    // One cent is enough: the legs still sum to 50.00, the row now says 49.99, and the reply
    // leaves the split out instead of showing one that contradicts the refund.
    s.db->execute("UPDATE customer_package_transactions SET refund_amount = 49.99 WHERE type = 'refund'");
    EXPECT_FALSE(s.get(PackageServer::packagePath(whole, "/transactions")).body[0].contains("refundLegs"))
        << "legs that do not add up to the refund are left out";
}
