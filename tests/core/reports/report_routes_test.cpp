/*
 * Runs the report endpoints against a store filled by hand. Tests build a TillStore, write
 * tickets, payments, shifts or packages into its database, then request a report with some token
 * and compare the reply with figures worked out from those rows. The receipt tests also post
 * report JSON back to be printed and read the ESC/POS bytes as text. A store is shared by the
 * whole test, so rows added later join what is already there.
 */
#include "core/receipt/escpos_text_fixture.h"
#include "core/till/till_fixture.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

// Holds the whole query string with its question mark, so it goes straight after the path. Values
// are not escaped, which suits plain dates.
std::string range(const char* from, const char* to) {
    return std::string("?from=") + from + "&to=" + to;
}

// The checks run in the order token, permission, dates. No token gives 401 though the dates are
// missing too, a cashier with good dates gives 403, and a manager with a missing or unreadable
// date gives 400. Were the dates read first, the first request would come back as 400.
TEST(ReportFrame, PermissionFirstThenTheDates) {
    TillStore s;
    const Reply noToken = s.getAs("/api/reports/revenue-summary", "");
    EXPECT_EQ(noToken.status, 401) << "refused before the missing dates are looked at";
    const Reply cashier = s.getAs("/api/reports/labor-cost" + range("2026-03-01", "2026-03-01"), s.cashierToken2);
    EXPECT_EQ(cashier.status, 403);
    EXPECT_EQ(cashier.headers.get("x-required-permission").value_or(""), "accessReports");
    const Reply noFrom = s.getAs("/api/reports/revenue-summary?to=2026-03-01", s.managerToken);
    EXPECT_EQ(noFrom.status, 400);
    EXPECT_EQ(noFrom.body, json({{"error", "invalid_date"}, {"field", "from"}}));
    EXPECT_EQ(s.getAs("/api/reports/payment-methods" + range("2026-03-01", "March"), s.managerToken).status, 400);
}

// Follows one ticket of 45.00 with a 5.00 tip over three days. It was updated on 2 March but paid
// a second before midnight on the 1st, and the payment decides its day. The tip came from a change
// on the 3rd, so the 1st reports the ticket without it and the 3rd reports the change alone.
TEST(RevenueReport, ATicketCountsOnTheDayOfItsFirstPaymentAndATipChangeOnItsOwnDay) {
    TillStore s;
    const auto d1 = TillStore::at(2026, 3, 1, 23, 59, 59), d2 = TillStore::at(2026, 3, 2, 0, 0);
    const auto late = s.ticket("completed", 40, 45, std::nullopt, d2, 5);
    s.payment(late, "credit_card", 45, d1, std::nullopt);
    s.insert("INSERT INTO tip_adjustments (ticket_id, session_id, delta, created_at) VALUES (?, 1, 5, ?)",
             {late, TillStore::secs(TillStore::at(2026, 3, 3, 12, 0))});
    const auto nextDay = s.ticket("completed", 10, 10, std::nullopt, d2);
    s.payment(nextDay, "cash", 10, d2, std::nullopt);
    const auto unpaid = s.ticket("completed", 7, 7, std::nullopt, d1);

    const Reply first = s.getAs("/api/reports/revenue-summary" + range("2026-03-01", "2026-03-01"), s.managerToken);
    ASSERT_EQ(first.status, 200) << first.raw;
    EXPECT_EQ(first.body["ticketCount"], 2) << "the ticket paid at 23:59:59 and the unpaid one updated that day";
    EXPECT_EQ(first.body["tips"], 0.0) << "the tip as it stood at checkout";
    // 45.00 less the later tip change leaves 40.00, and the unpaid ticket adds 7.00. The ticket
    // row already holds the 5.00 tip, so the change is taken off here; otherwise it would count on
    // both days.
    EXPECT_EQ(first.body["totalCollected"], 47.0);
    const Reply third = s.getAs("/api/reports/revenue-summary" + range("2026-03-03", "2026-03-03"), s.managerToken);
    EXPECT_EQ(third.body["ticketCount"], 0);
    EXPECT_EQ(third.body["tips"], 5.0);
    EXPECT_EQ(third.body["totalCollected"], 5.0);
    const Reply all = s.getAs("/api/reports/revenue-summary" + range("2026-03-01", "2026-03-03"), s.managerToken);
    EXPECT_EQ(all.body["ticketCount"], 3);
    EXPECT_EQ(all.body["tips"], 5.0);
    // 45.00 + 10.00 + 7.00. The days taken singly, 47.00, 10.00 and 5.00, add up to the same sum,
    // so the tip is counted once.
    EXPECT_EQ(all.body["totalCollected"], 62.0);
    EXPECT_EQ(keysOf(all.body).size(), 24u);
    (void)unpaid;
}

TEST(PaymentMethodsReport, RefundLegsCountWhateverTheTicketBecame) {
    TillStore s;
    const auto day = TillStore::at(2026, 3, 1, 12, 0);
    const auto sold = s.ticket("completed", 50, 50, std::nullopt, day);
    s.payment(sold, "credit_card", 50, day, std::nullopt);
    s.payment(sold, "cash", 0, day, std::nullopt);
    const auto voided = s.ticket("voided", 20, 20, std::nullopt, day);
    s.payment(voided, "credit_card", 20, day, std::nullopt);
    s.payment(voided, "credit_card", -20, day, std::nullopt);
    const Reply r = s.getAs("/api/reports/payment-methods" + range("2026-03-01", "2026-03-01"), s.managerToken);
    // One row, because the zero cash leg makes no row for cash.
    ASSERT_EQ(r.body.size(), 1u);
    EXPECT_EQ(json(r.body[0]), json({{"method", "credit_card"}, {"count", 1}, {"amount", 50.0}, {"fraction", 1.0},
                               {"refundsAmount", 20.0}, {"refundsCount", 1}, {"netAmount", 30.0}}));
    // A window that ends before it starts gives an empty list, not an error.
    EXPECT_EQ(s.getAs("/api/reports/payment-methods" + range("2026-03-02", "2026-03-01"), s.managerToken).raw, "[]");
}

// A ticket of 100.00 with a 10.00 tip is split 60 to 40 between manager and cashier, both at half
// commission. The manager earns 30.00 plus 6.00 of tip, the cashier 20.00 plus 4.00, and the
// reports are read with a token for all staff and with one limited to its holder.
TEST(StaffReports, OwnOnlyCallersSeeTheirOwnFiguresAlone) {
    TillStore s;
    const auto day = TillStore::at(2026, 3, 1, 12, 0);
    const auto t = s.ticket("completed", 100, 110, std::nullopt, day, 10);
    s.serviceLine(t, 60, s.manager, 0.5);
    s.serviceLine(t, 40, s.cashier, 0.5);
    s.payment(t, "cash", 110, day, std::nullopt);
    // The shift runs from 11:00 to 12:30, the 90 minutes that labor cost and attendance give
    // below. The cashier gets no shift.
    s.insert("INSERT INTO time_clocks (staff_id, clocked_in_at, clocked_out_at) VALUES (?, ?, ?)",
             {s.manager, TillStore::secs(day.addSecs(-3600)), TillStore::secs(day.addSecs(1800))});
    const std::string own = s.fx.tokens.mint({network::Permission::viewOwnReports}, true, s.cashier, 3600s).token;
    const std::string q = range("2026-03-01", "2026-03-01");

    const Reply all = s.getAs("/api/reports/staff-earnings" + q, s.managerToken);
    ASSERT_EQ(all.body.size(), 2u);
    EXPECT_EQ(all.body[0]["staffName"], "Mona");
    EXPECT_EQ(all.body[0]["tips"], 6.0);
    EXPECT_EQ(all.body[0]["commission"], 30.0);
    const Reply mine = s.getAs("/api/reports/staff-earnings" + q, own);
    ASSERT_EQ(mine.body.size(), 1u);
    EXPECT_EQ(mine.body[0]["staffId"], s.cashier);
    EXPECT_EQ(mine.body[0]["tips"], 4.0);

    const Reply others = s.getAs("/api/reports/staff-earnings/" + std::to_string(s.manager) + q, own);
    EXPECT_EQ(others.status, 403);
    // The header is absent because the caller may use this route; what is refused is the staff id
    // in the path.
    EXPECT_FALSE(others.headers.get("x-required-permission"));
    const Reply detail = s.getAs("/api/reports/staff-earnings/" + std::to_string(s.cashier) + q, own);
    ASSERT_EQ(detail.status, 200) << detail.raw;
    EXPECT_EQ(detail.body["total"], 24.0);
    EXPECT_EQ(detail.body["groups"][0]["saleDate"], "2026-03-01T12:00:00.000");
    // An id that matches no staff member gets a placeholder name and no groups, not an error.
    const Reply stranger = s.getAs("/api/reports/staff-earnings/999" + q, s.managerToken);
    EXPECT_EQ(stranger.body["staffName"], "#999");
    EXPECT_TRUE(stranger.body["groups"].empty());

    const Reply labor = s.getAs("/api/reports/labor-cost" + q, s.managerToken);
    // Two rows although one person clocked in: commission without a shift is enough here, while
    // attendance below lists the manager alone.
    ASSERT_EQ(labor.body.size(), 2u);
    // 90 minutes at 20.00 an hour cost 30.00. With 30.00 of commission the total is 60.00, equal
    // to the revenue of the manager's line, so the margin is 0.
    EXPECT_EQ(json(labor.body[0]), json({{"staffId", s.manager}, {"staffName", "Mona"}, {"minutes", 90}, {"hourlyRate", 20.0},
                                   {"timeCost", 30.0}, {"commission", 30.0}, {"totalCost", 60.0}, {"revenue", 60.0},
                                   {"margin", 0.0}}));
    EXPECT_EQ(s.getAs("/api/reports/labor-cost" + q, own).status, 403);
    EXPECT_EQ(s.getAs("/api/reports/attendance" + q, s.managerToken).raw,
              R"([{"staffId":)" + std::to_string(s.manager) + R"(,"staffName":"Mona","totalMinutes":90,"shiftCount":1}])");
}

TEST(ReportRoutes, NoStatementBindsMoreValuesThanTheStoreAllows) {
    TillStore s;
    // The store allows a few hundred values per statement here; a report binding every ticket of
    // the window would fail.
    sqlite3_limit(s.db->connection().database().getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, 600);
    const auto day = TillStore::at(2026, 3, 1, 12, 0), nextDay = TillStore::at(2026, 3, 2, 12, 0);
    // One transaction around the loop spares SQLite a commit for each insert.
    s.db->transaction([&] {
        // 800 sales of the day among 1,600 tickets: their ids are not one run.
        for (int i = 0; i < 1600; ++i) {
            const bool ofTheDay = i % 2 == 0;
            const auto t = s.ticket("completed", 10, 10, std::nullopt, ofTheDay ? day : nextDay);
            // i % 4 is 0 for 400 tickets, all with an even i and so on the 1st. That day has 400
            // lines for the cashier and 400 for the manager, and the 2nd has 800 for the manager.
            // A line of 10.00 at 0.1 earns 1.00.
            s.serviceLine(t, 10, i % 4 ? s.manager : s.cashier, 0.1);
            s.payment(t, "cash", 10, ofTheDay ? day : nextDay, std::nullopt);
            s.insert("INSERT INTO ticket_customers (ticket_id, customer_id) VALUES (?, 1)", {t});
        }
    });
    s.insert("INSERT INTO customers (name) VALUES ('Dee')");
    const std::string q = range("2026-03-01", "2026-03-01");
    for (const char* report : {"revenue-summary", "payment-methods", "staff-earnings", "labor-cost", "sales-detail",
                               "customer-analytics", "discounts", "voided-tickets"}) {
        SCOPED_TRACE(report);
        const Reply r = s.getAs(std::string("/api/reports/") + report + q, s.managerToken);
        EXPECT_EQ(r.status, 200) << r.raw;
    }
    EXPECT_EQ(s.getAs("/api/reports/revenue-summary" + q, s.managerToken).body["netSales"], 8000.0);
    // Manager and cashier tie at 400.00 on this day, so the check holds whichever row comes first.
    EXPECT_EQ(s.getAs("/api/reports/staff-earnings" + q, s.managerToken).body[0]["commission"], 400.0);
    EXPECT_EQ(s.getAs("/api/reports/customer-analytics" + q, s.managerToken).body["periodTop"][0]["visitCount"], 800);

    // Both days: every ticket, one run of ids.
    const std::string both = range("2026-03-01", "2026-03-02");
    EXPECT_EQ(s.getAs("/api/reports/revenue-summary" + both, s.managerToken).body["netSales"], 16000.0);
    // The manager now has 1,200.00 and sorts first, which leaves the cashier second with the same
    // 400.00 as before.
    EXPECT_EQ(s.getAs("/api/reports/staff-earnings" + both, s.managerToken).body[1]["commission"], 400.0)
        << "the cashier's fourth of the lines";
    EXPECT_EQ(s.getAs("/api/reports/customer-analytics" + both, s.managerToken).body["periodTop"][0]["visitCount"], 1600);
}

TEST(ActivityReports, VoidsCustomersResourcesAndPackages) {
    TillStore s;
    const auto day = TillStore::at(2026, 3, 1, 12, 0);
    for (int i = 0; i < 60; ++i)
        s.ticket("voided", 10, 10.5, std::nullopt, day.addSecs(i));
    const Reply voids = s.getAs("/api/reports/voided-tickets" + range("2026-03-01", "2026-03-01"), s.managerToken);
    // The count and the sum cover all 60 voids (60 × 10.50 = 630.00), while the list stops at 50
    // with the newest first.
    EXPECT_EQ(voids.body["count"], 60);
    EXPECT_EQ(voids.body["totalAmount"], 630.0);
    ASSERT_EQ(voids.body["tickets"].size(), 50u);
    EXPECT_EQ(voids.body["tickets"][0]["voidedAt"], "2026-03-01T12:00:59.000");

    const auto ann = s.insert("INSERT INTO customers (name, created_at) VALUES ('Ann', ?)", {TillStore::secs(day)});
    const auto bea = s.insert("INSERT INTO customers (name, created_at) VALUES ('Bea', 0)");
    const auto party = s.ticket("completed", 80, 80, std::nullopt, day);
    s.payment(party, "gift_card", 50, day, std::nullopt);
    s.payment(party, "cash", 30, day, std::nullopt);
    // Bea is linked first although Ann has the lower id, so the spend has to follow the order of
    // the links and not that of the customers. The one ticket makes both of them active.
    s.insert("INSERT INTO ticket_customers (ticket_id, customer_id) VALUES (?, ?), (?, ?)", {party, bea, party, ann});
    const Reply customers = s.getAs("/api/reports/customer-analytics" + range("2026-03-01", "2026-03-01"), s.managerToken);
    EXPECT_EQ(customers.body["activeCount"], 2);
    EXPECT_EQ(customers.body["returningCount"], 1) << "Ann was created in the window";
    EXPECT_EQ(customers.body["periodTop"][0]["name"], "Bea");
    // 80.00 less the 50.00 paid by gift card. Ann, second on the ticket, is listed with no spend,
    // so the money is not counted twice.
    EXPECT_EQ(customers.body["periodTop"][0]["spend"], 30.0) << "the first customer pays; gift cards are not spend";
    EXPECT_EQ(customers.body["periodTop"][1]["spend"], 0.0);

    // Key 7 is Sunday and the hours are minutes after midnight: 540 to 1080 is 09:00 to 18:00, or
    // 540 open minutes.
    s.db->execute("UPDATE store_settings SET store_hours_json = ?",
                  {json{{"7", {{"open", 540}, {"close", 1080}}}}.dump()}); // 1 March 2026 is a Sunday
    // Capacity 2 doubles what can be booked: 540 open minutes give 1080. The booking from 10:00 to
    // 13:00 takes 180 of them, about 16.7 percent.
    const auto chair = s.insert("INSERT INTO resources (name, type, capacity, created_at) VALUES ('Chair', 'seat', 2, 0)");
    s.insert("INSERT INTO appointment_resources (appointment_id, resource_id, start_at, end_at) VALUES (1, ?, ?, ?)",
             {chair, TillStore::secs(TillStore::at(2026, 3, 1, 10, 0)), TillStore::secs(TillStore::at(2026, 3, 1, 13, 0))});
    const Reply used = s.getAs("/api/reports/resource-utilization?from=2026-03-01T00:00:00&to=2026-03-01T23:59:59",
                               s.managerToken);
    ASSERT_EQ(used.body.size(), 1u);
    EXPECT_EQ(used.body[0]["bookedMinutes"], 180);
    EXPECT_DOUBLE_EQ(used.body[0]["utilizationPct"].get<double>(), 180.0 / 1080.0 * 100.0);

    // A term of 30 whole days, 10 of them left: April, where no zone's clocks change (March would
    // lose the hour daylight saving skips in some, and the term with it).
    s.setLocalNow(TillStore::at(2026, 4, 21, 12, 0));
    s.insert("INSERT INTO customer_packages (customer_id, package_id, name, type, paid_amount, status, purchased_at, "
             "expires_at, updated_at) VALUES (?, 1, 'Month pass', 'period', 120, 'active', ?, ?, 0)",
             {ann, TillStore::secs(TillStore::at(2026, 4, 1, 12, 0)), TillStore::secs(TillStore::at(2026, 5, 1, 12, 0))});
    // No window is given: what is still owed is measured at the clock set above. 120.00 × 10 / 30
    // = 40.00.
    const Reply liability = s.getAs("/api/reports/package-liability", s.managerToken);
    ASSERT_EQ(liability.body["rows"].size(), 1u);
    EXPECT_EQ(liability.body["rows"][0]["outstanding"], 40.0);
    EXPECT_EQ(liability.body["rows"][0]["customerName"], "Ann");
    EXPECT_EQ(liability.body["totalOutstanding"], 40.0);
}

// Sessions on one business date can use the same order number, so that number alone does not
// identify a ticket. A session number is added where the date has several sessions and left out
// where it has one. The test follows it from the report JSON to the receipt printed from that
// JSON.
TEST(ReportReceipt, VoidedTicketsOfTwoSessionsOnOneDateArePrintedApart) {
    TillStore s;
    const auto day = TillStore::at(2026, 3, 1, 12, 0);
    const auto session = [&](const char* date, const QDateTime& opened) {
        return s.insert("INSERT INTO business_sessions (status, business_date, opened_at, open_trigger) VALUES ('closed', ?, ?, 'manual')",
                        {std::string(date), TillStore::secs(opened)});
    };
    // A close, then a sale that opened the next session on the same business date; the day before had one.
    const auto second = session("2026-03-01", day.addSecs(3600));
    const auto first = session("2026-03-01", day.addSecs(-3600));
    const auto alone = session("2026-02-28", day.addDays(-1));
    const std::pair<std::int64_t, int> voided[] = {{first, 0}, {second, 1}, {alone, 2}};
    for (const auto& [sessionId, i] : voided) {
        // The void times are 12:00:30, 12:00:20 and 12:00:10, so newest first gives the order of
        // the array. The third ticket belongs to a session of 28 February but was voided on 1
        // March, and that time puts it in the window.
        const auto id = s.ticket("voided", 10, 10, sessionId, day.addSecs(10 * (3 - i)));
        s.db->execute("UPDATE tickets SET order_number = 1 WHERE id = ?", {id});
    }
    const Reply voids = s.getAs("/api/reports/voided-tickets" + range("2026-03-01", "2026-03-01"), s.managerToken);
    ASSERT_EQ(voids.status, 200) << voids.raw;
    ASSERT_EQ(voids.body["tickets"].size(), 3u);
    EXPECT_EQ(voids.body["tickets"][0]["sessionNumber"], 1);
    EXPECT_EQ(voids.body["tickets"][1]["sessionNumber"], 2);
    EXPECT_FALSE(voids.body["tickets"][2].contains("sessionNumber")) << "a session alone on its date adds nothing";

    // The receipt is printed from the data in the request, so the report's reply goes back
    // unchanged, session numbers included.
    const Reply printed = s.postAs("/api/reports/receipt",
                                   {{"section", "voids"}, {"from", "2026-03-01"}, {"to", "2026-03-01"}, {"data", voids.body}},
                                   s.managerToken);
    ASSERT_EQ(printed.status, 200) << printed.raw;
    const QString text = renderEscPos(QByteArray::fromStdString(printed.raw));
    EXPECT_TRUE(text.contains("Ticket #1 (Session 1)")) << text.toStdString();
    EXPECT_TRUE(text.contains("Ticket #1 (Session 2)")) << text.toStdString();
    EXPECT_EQ(text.count("Ticket #1"), 3);
    EXPECT_EQ(text.count("(Session"), 2);

    // The staff member's earnings ticket by ticket: the same mark beside the number.
    for (const auto sessionId : {first, second}) {
        // The tickets are dated 11:30 and 13:30, half an hour after their sessions opened. The
        // voided tickets above have no service lines and give the cashier no groups.
        const auto sold = s.ticket("completed", 40, 40, sessionId, day.addSecs(sessionId == first ? -1800 : 5400));
        s.db->execute("UPDATE tickets SET order_number = 1 WHERE id = ?", {sold});
        s.serviceLine(sold, 40, s.cashier, 0.5);
        s.payment(sold, "cash", 40, day, std::nullopt);
    }
    const Reply detail =
        s.getAs("/api/reports/staff-earnings/" + std::to_string(s.cashier) + range("2026-03-01", "2026-03-01"), s.managerToken);
    ASSERT_EQ(detail.status, 200) << detail.raw;
    ASSERT_EQ(detail.body["groups"].size(), 2u) << detail.raw;
    EXPECT_EQ(detail.body["groups"][0]["sessionNumber"], 1);
    EXPECT_EQ(detail.body["groups"][1]["sessionNumber"], 2);
    const Reply earnings = s.postAs(
        "/api/reports/receipt",
        {{"section", "staff-earnings-detail"}, {"from", "2026-03-01"}, {"to", "2026-03-01"}, {"data", detail.body}},
        s.managerToken);
    ASSERT_EQ(earnings.status, 200) << earnings.raw;
    const QString earned = renderEscPos(QByteArray::fromStdString(earnings.raw));
    EXPECT_TRUE(earned.contains("#1 (Session 1)")) << earned.toStdString();
    EXPECT_TRUE(earned.contains("#1 (Session 2)")) << earned.toStdString();
}

// No sales are stored here, so the printed figures come from the posted data. The test covers how
// dates, names and customer lists come out on paper, who may print which section, and which bodies
// are refused.
TEST(ReportReceipt, PrintsTheFiguresSentBackInTheStoresLanguage) {
    TillStore s;
    s.db->execute("UPDATE store_settings SET store_name = 'Glimmer Salon'");
    const json revenue{{"grossSales", 120},  {"discounts", 0},        {"netSales", 120}, {"tax", 0},
                       {"surcharge", 0},     {"tips", 10},            {"totalCollected", 130},
                       {"giftCardSales", 0}, {"ticketCount", 3},      {"avgTicket", 40}};
    const Reply one = s.postAs("/api/reports/receipt",
                               {{"section", "revenue"}, {"from", "2024-05-01"}, {"to", "2024-05-01"}, {"data", revenue}},
                               s.managerToken);
    ASSERT_EQ(one.status, 200) << one.raw;
    const QString text = renderEscPos(QByteArray::fromStdString(one.raw));
    EXPECT_TRUE(text.contains(QStringLiteral("05/01/2024"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral(" - ")));
    // In the rendered text a large character is followed by a space. The gap between the words is
    // a large character too, hence three spaces.
    EXPECT_TRUE(text.contains(QStringLiteral("G l i m m e r   S a l o n"))) << "the store's name, printed large";
    const QString week = renderEscPos(QByteArray::fromStdString(
        s.postAs("/api/reports/receipt",
                 {{"section", "revenue"}, {"from", "2024-05-01"}, {"to", "2024-05-07"}, {"data", revenue}}, s.managerToken)
            .raw));
    EXPECT_TRUE(week.contains(QStringLiteral("05/01/2024 - 05/07/2024")));

    const std::string own = s.fx.tokens.mint({network::Permission::viewOwnReports}, true, s.cashier, 3600s).token;
    const json detail{{"staffId", s.cashier}, {"staffName", "Cal"}, {"groups", json::array()},
                      {"totalCommission", 0},  {"totalTips", 0},     {"total", 0}};
    struct Case {
        const char* name;
        json body;
        std::string token;
        int status;
        // Null where printing succeeds: the reply is then printer data, with no error field to
        // look up.
        const char* error;
    };
    // Differs from the cashier's own detail in staffId alone, so the cases below show that the
    // posted id decides whether an own-only caller may print it.
    json othersDetail = detail;
    othersDetail["staffId"] = s.manager;
    json tooBig = revenue;
    // A valid JSON number, but far beyond what 64-bit cents can hold.
    tooBig["tips"] = 1e300;
    // The first case has an unreadable date and no data, so its 403 shows that permission is
    // checked before those are. The payments case sends an object where the section takes a list
    // of rows.
    const Case cases[] = {
        {"own-only printing revenue", {{"section", "revenue"}, {"from", "x"}}, own, 403, "permission_denied"},
        {"own-only printing another's detail",
         {{"section", "staff-earnings-detail"}, {"from", "2024-05-01"}, {"to", "2024-05-01"}, {"data", othersDetail}},
         own, 403, "permission_denied"},
        {"own-only printing their own detail",
         {{"section", "staff-earnings-detail"}, {"from", "2024-05-01"}, {"to", "2024-05-01"}, {"data", detail}}, own, 200,
         nullptr},
        {"a manager printing anyone's detail",
         {{"section", "staff-earnings-detail"}, {"from", "2024-05-01"}, {"to", "2024-05-01"}, {"data", othersDetail}},
         s.managerToken, 200, nullptr},
        {"no section", {{"from", "2024-05-01"}}, s.managerToken, 400, "missing_section"},
        {"a capital letter",
         {{"section", "Revenue"}, {"from", "2024-05-01"}, {"to", "2024-05-01"}, {"data", revenue}}, s.managerToken, 400,
         "unknown_section"},
        {"data of the wrong kind",
         {{"section", "payments"}, {"from", "2024-05-01"}, {"to", "2024-05-01"}, {"data", revenue}}, s.managerToken, 400,
         "invalid_body"},
        {"a figure that is no amount",
         {{"section", "revenue"}, {"from", "2024-05-01"}, {"to", "2024-05-01"}, {"data", tooBig}},
         s.managerToken, 400, "invalid_body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = s.postAs("/api/reports/receipt", c.body, c.token);
        EXPECT_EQ(r.status, c.status) << r.raw;
        if (c.error) {
            EXPECT_EQ(r.body["error"], c.error);
        }
    }

    // The field in the reply leads to the exact value refused. Rows count from 0, and a figure
    // outside a list is named directly, as data.tips below.
    json badRow = json::array({{{"method", "cash"}, {"count", 1}, {"amount", "five"}, {"fraction", 1}}});
    const Reply refused = s.postAs(
        "/api/reports/receipt", {{"section", "payments"}, {"from", "2024-05-01"}, {"to", "2024-05-01"}, {"data", badRow}},
        s.managerToken);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body, json({{"error", "invalid_body"}, {"field", "data[0].amount"}}));
    const Reply tooBigRefused = s.postAs(
        "/api/reports/receipt", {{"section", "revenue"}, {"from", "2024-05-01"}, {"to", "2024-05-01"}, {"data", tooBig}},
        s.managerToken);
    EXPECT_EQ(tooBigRefused.body, json({{"error", "invalid_body"}, {"field", "data.tips"}}));

    // The two lists hold different names, so the text shows which one was printed. Without
    // activeTab it is the period list; with ltv the lifetime list takes its place.
    const json analytics{{"newCount", 1},
                         {"activeCount", 1},
                         {"returningCount", 0},
                         {"periodTop", {{{"id", 1}, {"name", "Period Pat"}, {"visitCount", 1}, {"spend", 5}}}},
                         {"ltvTop", {{{"id", 2}, {"name", "Lifetime Lou"}, {"visitCount", 9}, {"spend", 900}}}}};
    auto customers = [&](const json& data) {
        return renderEscPos(QByteArray::fromStdString(
            s.postAs("/api/reports/receipt",
                     {{"section", "customers"}, {"from", "2024-05-01"}, {"to", "2024-05-01"}, {"data", data}},
                     s.managerToken)
                .raw));
    };
    EXPECT_TRUE(customers(analytics).contains(QStringLiteral("Period Pat")));
    json ltv = analytics;
    ltv["activeTab"] = "ltv";
    EXPECT_TRUE(customers(ltv).contains(QStringLiteral("Lifetime Lou")));
    EXPECT_FALSE(customers(ltv).contains(QStringLiteral("Period Pat")));
}

} // namespace
} // namespace glimmerpad::test
