/*
 * Closes the open session of the seeded demonstration store and works its Z report out again from
 * the raw payment and cash movement rows. The stored report has to match those rows method by
 * method, in the net over the methods and in the cash expected in the drawer. Both sides are
 * turned into whole cents before they are compared, so no floating-point remainder can decide the
 * result. The session id is taken while the session is still open, and the report is read after
 * closeSession has run.
 */
#include "core/database/demo/demo_fixture.h"
#include "core/database/tables/business_sessions_table.h"
#include "core/till/session_service.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace glimmerpad::test {
namespace {

// Rounds to the nearest cent, since a plain cast would cut off: 0.29 * 100 is 28.999999999999996
// as a double, which truncates to 28 but rounds to 29.
std::int64_t demoCents(double dollars) {
    return std::llround(dollars * 100);
}

TEST(DemoStoreClose, TheZReportAddsUpToThePaymentRowsOfTheSession) {
    DemoStore store;
    store.seed();
    db::AppDatabase& db = store.db();
    till::SessionService sessions(db);
    const auto open = sessions.currentOpenSession();
    ASSERT_TRUE(open);
    // With no payments the sums below would be zero on both sides and the comparison would prove
    // nothing.
    ASSERT_GT(store.integer("SELECT COUNT(*) FROM payments WHERE session_id = ?", {open->id}), 0)
        << "today's session has sales to close";
    sessions.closeSession(open->id, kDemoNow.addSecs(4 * 3600), "manual", Money::fromCents(12345), std::nullopt,
                          open->openedByStaffId);
    const auto z = nlohmann::json::parse(*store.text("SELECT z_report_json FROM business_sessions WHERE id = ?", {open->id}));

    // Straight from the rows: every leg booked in the session but those of tickets voided in it.
    const std::string legs =
        "FROM payments p JOIN tickets t ON t.id = p.ticket_id WHERE p.session_id = ?1 AND NOT (t.status = 'voided' "
        "AND (SELECT e.session_id FROM payments e WHERE e.ticket_id = t.id ORDER BY e.paid_at, e.id LIMIT 1) = ?1)";
    // A voided ticket's legs drop out when its earliest payment was booked in this session; one
    // first paid in another session keeps its legs here. The numbered parameter ?1 lets one bound
    // id serve each place in the query.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> byMethod; // sales, refunds in cents
    for (const auto& row : db.select("SELECT p.method, p.amount + p.adjustment " + legs, {open->id})) {
        const std::int64_t c = demoCents(std::get<double>(row[1]));
        // Indexing creates the entry even for a leg of zero, so that method still counts towards
        // the size compared with the report.
        auto& sums = byMethod[std::get<std::string>(row[0])];
        (c > 0 ? sums.first : sums.second) += c > 0 ? c : -c;
    }
    std::int64_t netFromRows = 0, cashNetFromRows = 0;
    for (const auto& [method, sums] : byMethod) {
        netFromRows += sums.first - sums.second;
        if (method == "cash")
            cashNetFromRows = sums.first - sums.second;
    }
    std::int64_t netFromReport = 0;
    for (const auto& row : z["paymentMethods"]) {
        // at() throws if the report names a method the rows lack; the size comparison after the
        // loop catches a method the report leaves out.
        const auto& sums = byMethod.at(row["method"].get<std::string>());
        EXPECT_EQ(demoCents(row["amount"].get<double>()), sums.first) << row["method"];
        EXPECT_EQ(demoCents(row["refundsAmount"].get<double>()), sums.second) << row["method"];
        netFromReport += demoCents(row["netAmount"].get<double>());
    }
    EXPECT_EQ(netFromReport, netFromRows);
    EXPECT_EQ(z["paymentMethods"].size(), byMethod.size());

    const std::int64_t floatCents = open->startingFloat.value_or(Money()).cents();
    std::int64_t movements = 0;
    for (const auto& row :
         db.select("SELECT type, amount FROM cash_movements WHERE session_id = ?", {open->id}))
        movements += (std::get<std::string>(row[0]) == "pay_in" ? 1 : -1) * demoCents(std::get<double>(row[1]));
    // A float of 100.00, net cash of 50.00 and a pay-in of 20.00 would give 17000, and the counted
    // 12345 a variance of -4655.
    const std::int64_t expected = floatCents + cashNetFromRows + movements;
    EXPECT_EQ(demoCents(z["cash"]["expectedCash"].get<double>()), expected);
    EXPECT_EQ(demoCents(z["cash"]["cashVariance"].get<double>()), 12345 - expected);
    EXPECT_EQ(z["status"], "closed");
    EXPECT_EQ(store.integer("SELECT ticket_count FROM business_sessions WHERE id = ?", {open->id}),
              z["revenue"]["ticketCount"].get<std::int64_t>());
}

} // namespace
} // namespace glimmerpad::test
