// A demonstration store opened at any hour agrees with itself: nothing that happened is dated after
// the moment it was made, today's till opened before its first sale, every session numbers its
// tickets as the desk does (so the next sale continues the count), and new sales are taxed at the
// rate of the history.

#include "core/catalogue/catalog_fixture.h"
#include "core/database/demo/demo_seeds.h"
#include "core/utils/cents_math.h"
#include "core/utils/money_format.h"

#include "demo_fixture.h"

#include <map>
#include <numeric>
#include <set>
#include <vector>

namespace glimmerpad::test {
namespace {

using nlohmann::json;
using Json = nlohmann::ordered_json;

QDateTime demoAt(QTime time) {
    return QDateTime(kDemoNow.date(), time, Qt::LocalTime);
}

// The business day a moment belongs to under the store's cut-off of 04:00: a moment before it counts
// to the day before.
std::string businessDayOf(std::int64_t seconds) {
    const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    const QDate day = at.time() < QTime(4, 0) ? at.date().addDays(-1) : at.date();
    return db::demoBusinessDate(QDateTime(day, QTime(12, 0), Qt::LocalTime)).toStdString();
}

// The demonstration store seeded at `now`, served as a secondary sees it with the server's clock at `now`.
struct DemoServer : DemoStore {
    PrimaryFixture fx;
    std::shared_ptr<network::Pipeline> pipeline;
    std::string lanToken;
    std::string deskToken;

    explicit DemoServer(const QDateTime& now) {
        seed(now);
        *fx.clock.now = std::chrono::system_clock::time_point(std::chrono::milliseconds(now.toMSecsSinceEpoch()));
        fx.database = &db();
        pipeline = network::buildPipeline(fx.deps(), fx.routes());
        lanToken = fx.sessionFor("dev-secondary").token;
        deskToken = fx.tokens.mint({network::Permission::editOrderItems}, true, 2, std::chrono::hours(12)).token;
    }
    Reply call(const std::string& method, const std::string& target, const json& body = nullptr) {
        network::HttpRequest req =
            lanRequest(method, target, body.is_null() ? std::string() : body.dump(), lanToken, deskToken);
        const network::HttpResponse r = test::waitFor(pipeline->handle(req));
        return {r.status, Json::parse(r.body, nullptr, false), r.body, r.headers};
    }
};

// Columns whose times lie ahead by nature, with the rows for which they may: what is booked or planned.
const std::map<std::string, std::string> kPlannedTimes = {
    {"appointments.scheduled_at", "status = 'scheduled'"},
    {"appointments.end_at", "status <> 'completed'"},
    {"appointment_resources.start_at", "appointment_id IN (SELECT id FROM appointments WHERE status = 'scheduled')"},
    {"appointment_resources.end_at", "appointment_id IN (SELECT id FROM appointments WHERE status <> 'completed')"},
    {"staff_time_off.end_at", "1"}, // an absence that began yesterday may run until tomorrow
    {"customer_packages.expires_at", "1"},
    // The times online requests ask for, and how long a customer's request waits for an answer.
    {"booking_requests.requested_start", "1"},
    {"booking_requests.requested_end", "1"},
    {"customer_reschedule_requests.original_start", "1"},
    {"customer_reschedule_requests.requested_start", "1"},
    {"customer_reschedule_requests.expires_at", "1"},
};

} // namespace

TEST(DemoToday, NothingThatHappenedIsDatedAfterNowWhateverTheHour) {
    for (const QTime hour : {QTime(6, 0), QTime(23, 0), QTime(0, 20), QTime(14, 20)}) {
        SCOPED_TRACE(hour.toString().toStdString());
        DemoStore store;
        const QDateTime now = demoAt(hour);
        store.seed(now);
        // The first-run seeds stamp rows with the real clock; the window stops long before it.
        const QDateTime horizon = now.addDays(9);
        ASSERT_LT(horizon, QDateTime::currentDateTime());
        const std::vector<db::SqlValue> window{now.toSecsSinceEpoch(), horizon.toSecsSinceEpoch()};

        std::vector<std::string> late;
        std::int64_t planned = 0;
        for (const db::TableInfo* table : db::GeneratedDatabase::tableInfos()) {
            for (const db::ColumnInfo& column : table->columns) {
                if (column.kind != db::ColumnKind::DateTime)
                    continue;
                const std::string name = std::string(table->sqlName) + "." + std::string(column.sqlName);
                const std::string ahead = "SELECT COUNT(*) FROM " + db::quoteIdentifier(table->sqlName) + " WHERE " +
                                          db::quoteIdentifier(column.sqlName) + " > ? AND " +
                                          db::quoteIdentifier(column.sqlName) + " < ?";
                const auto allowed = kPlannedTimes.find(name);
                if (allowed != kPlannedTimes.end())
                    planned += store.integer(ahead + " AND (" + allowed->second + ")", window);
                const std::string unplanned =
                    allowed == kPlannedTimes.end() ? ahead : ahead + " AND NOT (" + allowed->second + ")";
                if (const std::int64_t n = store.integer(unplanned, window))
                    late.push_back(name + ": " + std::to_string(n));
            }
        }
        EXPECT_TRUE(late.empty()) << ::testing::PrintToString(late);
        EXPECT_GT(planned, 0) << "the coming week's bookings lie ahead";

        // Today's sales were paid in today's open session, which opened before the first of them; its
        // pay-ins and pay-outs lie between its opening and now.
        const auto open = store.db().select("SELECT id, opened_at FROM business_sessions WHERE status = 'open'");
        ASSERT_EQ(open.size(), 1u);
        const std::vector<db::SqlValue> session{open[0][0]};
        const std::int64_t opened = std::get<std::int64_t>(open[0][1]);
        EXPECT_EQ(store.text("SELECT business_date FROM business_sessions WHERE id = ?", session),
                  businessDayOf(now.toSecsSinceEpoch()))
            << "the business day still running";
        EXPECT_GE(store.integer("SELECT COUNT(*) FROM tickets WHERE session_id = ?", session), 4);
        EXPECT_LE(opened, store.integer("SELECT MIN(created_at) FROM tickets WHERE session_id = ?", session));
        EXPECT_LE(opened, now.toSecsSinceEpoch());
        EXPECT_GE(store.integer("SELECT COUNT(*) FROM cash_movements WHERE session_id = ?", session), 2);
        EXPECT_EQ(store.integer("SELECT COUNT(*) FROM cash_movements WHERE session_id = ? AND (created_at < ? OR "
                                "created_at > ?)",
                                {open[0][0], opened, now.toSecsSinceEpoch()}),
                  0);
    }
}

TEST(DemoToday, EachSessionNumbersItsTicketsInOrderAndTheNextSaleContinues) {
    for (const QTime hour : {QTime(6, 0), QTime(23, 0)}) {
        SCOPED_TRACE(hour.toString().toStdString());
        DemoServer store(demoAt(hour));

        // Every session, past or open: 1, 2, 3, ... by the time the tickets were made.
        std::map<std::int64_t, std::vector<std::int64_t>> numbers;
        for (const auto& row : store.db().select(
                 "SELECT session_id, order_number FROM tickets WHERE session_id IS NOT NULL ORDER BY created_at, id"))
            numbers[std::get<std::int64_t>(row[0])].push_back(
                std::holds_alternative<std::int64_t>(row[1]) ? std::get<std::int64_t>(row[1]) : -1);
        ASSERT_GT(numbers.size(), 40u);
        for (const auto& [session, inOrder] : numbers) {
            std::vector<std::int64_t> expected(inOrder.size());
            std::iota(expected.begin(), expected.end(), 1);
            EXPECT_EQ(inOrder, expected) << "session " << session;
        }

        // Today's completed list names each ticket by a number of its own.
        const std::string day = kDemoNow.date().toString(Qt::ISODate).toStdString();
        const Reply today = store.call("GET", "/api/tickets?status=completed&startDate=" + day + "&endDate=" + day);
        ASSERT_EQ(today.status, 200) << today.raw;
        std::set<std::int64_t> shown;
        for (const auto& t : today.body) {
            ASSERT_TRUE(t["orderNumber"].is_number_integer()) << t["id"];
            shown.insert(t["orderNumber"].get<std::int64_t>());
        }
        ASSERT_GE(today.body.size(), 4u);
        EXPECT_EQ(shown.size(), today.body.size()) << "no number twice";
        EXPECT_EQ(*shown.begin(), 1);
        // Tickets still waiting at the desk hold the numbers they were started with.
        EXPECT_LE(*shown.rbegin(),
                  static_cast<std::int64_t>(numbers[today.body[0]["sessionId"].get<std::int64_t>()].size()));

        // A sale started at the desk now joins today's session with the next number.
        const Reply created = store.call("POST", "/api/tickets", {{"services", json::array()}});
        ASSERT_EQ(created.status, 201) << created.raw;
        const Reply read = store.call("GET", "/api/tickets/" + std::to_string(created.body["id"].get<std::int64_t>()));
        ASSERT_EQ(read.status, 200) << read.raw;
        EXPECT_EQ(read.body["sessionId"], today.body[0]["sessionId"]);
        const auto& todays = numbers[today.body[0]["sessionId"].get<std::int64_t>()];
        EXPECT_EQ(read.body["orderNumber"], static_cast<std::int64_t>(todays.size()) + 1)
            << "after today's sales and the ticket waiting to be paid";
    }
}

TEST(DemoToday, ANewSaleIsTaxedAsTheHistoryWas) {
    DemoServer store(kDemoNow);
    const Reply settings = store.call("GET", "/api/store-settings");
    ASSERT_EQ(settings.status, 200) << settings.raw;
    const double serviceRate = settings.body["serviceTaxRate"].get<double>();
    EXPECT_EQ(serviceRate, 0.08);
    EXPECT_EQ(settings.body["productTaxRate"].get<double>(), serviceRate);
    EXPECT_EQ(settings.body["taxRate"].get<double>(), serviceRate) << "the rate a receipt prints";

    // Every seeded sale carries the store's rate on what was sold after its discount.
    std::int64_t tickets = 0;
    for (const auto& row : store.db().select("SELECT subtotal, products_subtotal, tax FROM tickets")) {
        const double products = std::holds_alternative<double>(row[1]) ? std::get<double>(row[1]) : 0.0;
        const std::int64_t net =
            Money::fromDollarsChecked(std::get<double>(row[0])).cents() + Money::fromDollarsChecked(products).cents();
        EXPECT_EQ(Money::fromDollarsChecked(std::get<double>(row[2])).cents(), utils::mulDivCents(net, 8, 100));
        ++tickets;
    }
    EXPECT_GT(tickets, 100);

    // The checkout's quote of a new cart: one service and one product, each taxed at that rate.
    const std::int64_t color = store.integer("SELECT id FROM services WHERE name = 'Color' AND price = 80");
    const std::int64_t shampoo = store.integer("SELECT id FROM products WHERE name = 'Shampoo 500ml' AND price = 28");
    const Reply quote = store.call("POST", "/api/checkout/quote",
                                   {{"lines",
                                     {{"services", {{{"serviceId", color}, {"price", 80}, {"unwritten", true}}}},
                                      {"products", {{{"productId", shampoo}, {"price", 28}, {"unwritten", true}}}}}}});
    ASSERT_EQ(quote.status, 200) << quote.raw;
    EXPECT_EQ(quote.body["tax"], 8.64) << "8% of 80.00 and of 28.00";
}


TEST(DemoToday, TheFloorHasTwoTicketsInServiceOneOfThemOverdueAndOneWaiting) {
    for (const QTime hour : {QTime(6, 0), QTime(23, 0)}) {
        SCOPED_TRACE(hour.toString().toStdString());
        const QDateTime now = demoAt(hour);
        DemoServer store(now);
        const auto count = [&](const std::string& sql, const std::vector<glimmerpad::db::SqlValue>& binds = {}) {
            return std::get<std::int64_t>(*store.db().selectValue(sql, binds));
        };
        // The walk-ins on the floor; the checked-in visit's ticket waits beside them.
        EXPECT_EQ(count("SELECT COUNT(*) FROM tickets WHERE status = 'in_service'"), 2);
        EXPECT_EQ(count("SELECT COUNT(*) FROM tickets WHERE status = 'waiting' AND appointment_id IS NULL"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM tickets t JOIN appointments a ON a.id = t.appointment_id "
                        "WHERE t.status = 'waiting' AND a.status = 'checked_in'"),
                  1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ticket_services s JOIN tickets t ON t.id = s.ticket_id "
                        "WHERE t.status = 'in_service' AND s.status = 'in_service' AND s.started_at <= ?",
                        {now.toSecsSinceEpoch()}),
                  2)
            << "both started, before now";
        EXPECT_EQ(count("SELECT COUNT(*) FROM ticket_services WHERE status = 'in_service' "
                        "AND started_at + duration_override_min * 60 < ?",
                        {now.toSecsSinceEpoch()}),
                  1)
            << "one has run past its booked length";
        EXPECT_EQ(count("SELECT COUNT(*) FROM tickets t JOIN business_sessions b ON b.id = t.session_id "
                        "WHERE t.status IN ('in_service', 'waiting') AND b.status = 'open' AND t.created_at <= ?",
                        {now.toSecsSinceEpoch()}),
                  4)
            << "all four belong to today's open session";
    }
}

// What the till, the book, the menu and the card journal say of one another, at hours around the
// business day's turn at 04:00 and around midnight.
TEST(DemoToday, TheStoreAgreesWithItselfAtEveryHourItIsMade) {
    for (const QTime hour : {QTime(4, 55), QTime(1, 6), QTime(3, 59), QTime(4, 0), QTime(0, 20), QTime(14, 20),
                             QTime(23, 0)}) {
        SCOPED_TRACE(hour.toString().toStdString());
        DemoStore store;
        const QDateTime now = demoAt(hour);
        const std::int64_t nowSecs = now.toSecsSinceEpoch();
        store.seed(now);

        // Every session is dated by the cut-off rule the desk opens sessions with.
        for (const auto& row : store.db().select("SELECT id, business_date, opened_at FROM business_sessions")) {
            EXPECT_EQ(std::get<std::string>(row[1]), businessDayOf(std::get<std::int64_t>(row[2])))
                << "session " << std::get<std::int64_t>(row[0]);
        }
        // The open session is the current business day's and holds today's sales.
        EXPECT_EQ(store.text("SELECT business_date FROM business_sessions WHERE status = 'open'"),
                  businessDayOf(nowSecs));
        // A ticket belongs to the session of its business day, inside the hours it was open.
        EXPECT_EQ(store.integer("SELECT COUNT(*) FROM tickets t JOIN business_sessions b ON b.id = t.session_id "
                                "WHERE t.created_at < b.opened_at OR t.created_at > COALESCE(b.closed_at, ?)",
                                {nowSecs}),
                  0);
        // A refund is paid in a session that was open when it was made.
        EXPECT_GT(store.count("refunds"), 0);
        EXPECT_EQ(store.integer("SELECT COUNT(*) FROM refunds r LEFT JOIN business_sessions b ON b.id = r.session_id "
                                "WHERE b.id IS NULL OR r.created_at < b.opened_at OR "
                                "r.created_at > COALESCE(b.closed_at, ?)",
                                {nowSecs}),
                  0);
        EXPECT_EQ(store.integer("SELECT COUNT(*) FROM payments p JOIN refunds r ON r.order_id = p.ticket_id AND "
                                "r.created_at = p.paid_at WHERE p.amount < 0 AND "
                                "COALESCE(p.session_id, -1) <> COALESCE(r.session_id, -1)"),
                  0)
            << "a refund's payment is in the refund's session";

        // Every record was made at a real moment, not at the epoch a missing time reads as.
        for (const db::TableInfo* table : db::GeneratedDatabase::tableInfos()) {
            for (const db::ColumnInfo& column : table->columns) {
                if (column.kind != db::ColumnKind::DateTime || column.sqlName != std::string_view("created_at"))
                    continue;
                EXPECT_EQ(store.integer("SELECT COUNT(*) FROM " + db::quoteIdentifier(table->sqlName) +
                                        " WHERE created_at IS NOT NULL AND created_at <= 0"),
                          0)
                    << table->sqlName;
            }
        }

        // The staff, the menu and the store's own lists were set up before the history began.
        const std::int64_t firstTicket = store.integer("SELECT MIN(created_at) FROM tickets");
        for (const std::string table :
             {"staff", "categories", "products", "time_off_types", "void_reason_types", "payment_types"}) {
            EXPECT_EQ(store.integer("SELECT COUNT(*) FROM " + table + " WHERE created_at IS NULL OR created_at <= 0 OR created_at > ?",
                                    {firstTicket}),
                      0)
                << table;
        }

        // Every card sale in the journal carries the terminal's transaction number, which a void quotes.
        EXPECT_EQ(store.integer("SELECT COUNT(*) FROM card_transactions WHERE trans_type = 'sale' AND "
                                "(trans_no IS NULL OR trans_no = '')"),
                  0);

        // Visits earn points and gift cards are sold, as the history has them; a customer's points are
        // what the ledger leaves, and no one redeemed more than the visits earned.
        EXPECT_EQ(store.integer("SELECT loyalty_enabled + gift_card_sale_enabled FROM store_settings"), 2);
        EXPECT_GT(store.integer("SELECT COUNT(*) FROM customers WHERE points_balance > 0"), 0);
        EXPECT_EQ(store.integer("SELECT COUNT(*) FROM customers c WHERE c.points_balance <> COALESCE((SELECT "
                                "SUM(CASE WHEN l.type IN ('earn', 'redeem_reversal') THEN l.points ELSE -l.points END) "
                                "FROM loyalty_transactions l WHERE l.customer_id = c.id), 0)"),
                  0);
        EXPECT_EQ(store.integer("SELECT COUNT(*) FROM customers c WHERE COALESCE((SELECT SUM(points) FROM "
                                "loyalty_transactions l WHERE l.customer_id = c.id AND l.type = 'redeem'), 0) > "
                                "COALESCE((SELECT SUM(points) FROM loyalty_transactions l WHERE l.customer_id = c.id "
                                "AND l.type = 'earn'), 0)"),
                  0);
    }
}

// A store its owner named before loading the demonstration keeps its name and what it set, but charges
// tax as the history it receives was charged.
TEST(DemoToday, AStoreItsOwnerNamedTaxesItsSalesAsTheHistoryWas) {
    DemoStore store;
    store.db().execute("UPDATE store_settings SET store_name = 'Ada Lovelace' WHERE id = 1");
    store.seed();
    EXPECT_EQ(store.text("SELECT store_name FROM store_settings"), "Ada Lovelace");
    const auto rates = store.db().select("SELECT tax_rate, service_tax_rate, product_tax_rate FROM store_settings");
    ASSERT_EQ(rates.size(), 1u);
    for (const auto& rate : rates[0])
        EXPECT_EQ(std::get<double>(rate), 0.08);

    // A store that set a rate of its own keeps it.
    DemoStore taxed;
    taxed.db().execute("UPDATE store_settings SET store_name = 'Corner Nails', tax_rate = 0.0625, "
                       "service_tax_rate = 0.0625, product_tax_rate = 0.0625 WHERE id = 1");
    taxed.seed();
    EXPECT_EQ(std::get<double>(*taxed.db().selectValue("SELECT service_tax_rate FROM store_settings")), 0.0625);
}

// The demonstration books and serves with the staff who work that day: every booking of the days
// gone by on which at least two of its serving staff work, and the walk-ins on today's floor, made
// on a Saturday (the owner and one stylist work Monday to Friday only).
TEST(DemoToday, TheStaffItBooksAndServesWorkOnThatDay) {
    const QDateTime saturday(QDate(2025, 3, 15), QTime(14, 20), Qt::LocalTime);
    DemoStore store;
    store.seed(saturday);
    const auto rows = [&](const std::string& sql) { return store.db().select(sql, {}); };
    std::set<std::pair<std::int64_t, std::int64_t>> works; // (staff id, weekday)
    std::map<std::int64_t, int> servingOn;                 // weekday -> staff who serve and work then
    for (const auto& row : rows("SELECT s.staff_id, s.weekday, r.name IN ('Owner', 'Manager', 'Stylist') FROM "
                                "staff_schedules s JOIN staff t ON t.id = s.staff_id JOIN roles r ON r.id = t.role_id "
                                "WHERE s.effective_date IS NULL")) {
        works.insert({std::get<std::int64_t>(row[0]), std::get<std::int64_t>(row[1])});
        servingOn[std::get<std::int64_t>(row[1])] += std::get<std::int64_t>(row[2]) ? 1 : 0;
    }
    const auto worksOn = [&](std::int64_t staff, const QDate& day) { return works.count({staff, day.dayOfWeek()}) > 0; };

    int past = 0;
    const std::int64_t today = QDateTime(saturday.date(), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    for (const auto& row : rows("SELECT a.scheduled_at, s.staff_id FROM appointments a JOIN appointment_services s "
                                "ON s.appointment_id = a.id WHERE a.scheduled_at < " + std::to_string(today))) {
        const QDate day = QDateTime::fromSecsSinceEpoch(std::get<std::int64_t>(row[0])).toLocalTime().date();
        const std::int64_t staff = std::get<std::int64_t>(row[1]);
        if (servingOn[day.dayOfWeek()] < 2)
            continue; // a day one stylist works alone books with everyone, to fill the book
        ++past;
        EXPECT_TRUE(worksOn(staff, day)) << "staff " << staff << " booked on " << day.toString(Qt::ISODate).toStdString();
    }
    EXPECT_GT(past, 30) << "the book of the days gone by";

    int serving = 0;
    for (const auto& row : rows("SELECT sa.staff_id FROM staff_assignments sa JOIN ticket_services ts ON ts.id = "
                                "sa.ticket_service_id JOIN tickets t ON t.id = ts.ticket_id WHERE t.status IN "
                                "('waiting', 'in_service') AND t.appointment_id IS NULL")) {
        ++serving;
        EXPECT_TRUE(worksOn(std::get<std::int64_t>(row[0]), saturday.date())) << "staff " << std::get<std::int64_t>(row[0]);
    }
    EXPECT_EQ(serving, 3) << "two walk-ins in service and one waiting";
}

} // namespace glimmerpad::test
