// The demonstration data set: the master data a new store receives, the same store for the same seed,
// runs that only fill the days since the last one, and a failure anywhere leaving the store untouched.

#include "core/catalogue/catalog_fixture.h"
#include "core/booking/store_hours.h"
#include "core/database/demo/demo_seeds.h"
#include "core/database/ops/first_run_defaults.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/utils/calendar_days.h"

#include "demo_fixture.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <set>

using namespace glimmerpad::db;
using namespace glimmerpad::test;
using glimmerpad::utils::addCalendarDays;

namespace {

using Row = std::vector<SqlValue>;

// A null or a number gives a marker text instead of an exception from std::get, so a wrong column
// type shows up as a readable mismatch in the failed check.
std::string textOf(const SqlValue& v) {
    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string("<not text>");
}
// Any value that is not an integer, null included, reads as -999, a number the checks here do not
// expect.
std::int64_t intOf(const SqlValue& v) {
    return std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v) : -999;
}
// Also takes integers, because SQLite can hand back a whole number as an integer where a real is
// meant. Null and text read as -999.0.
double realOf(const SqlValue& v) {
    if (std::holds_alternative<double>(v))
        return std::get<double>(v);
    return std::holds_alternative<std::int64_t>(v) ? static_cast<double>(std::get<std::int64_t>(v)) : -999.0;
}
bool isNullValue(const SqlValue& v) {
    return std::holds_alternative<std::nullptr_t>(v);
}
// Reads stored Unix seconds as local time, since the tests compare calendar days and hours as the
// store sees them. A value that is not an integer becomes a moment shortly before 1970, which
// fails the date checks.
QDateTime instantOf(const SqlValue& v) {
    return DateTime::fromSecsSinceEpoch(intOf(v)).toLocalTime();
}
std::int64_t secsOf(const QDateTime& t) {
    return t.toSecsSinceEpoch();
}

// Adds nothing to DemoStoreTest; it gives these tests their own suite name, so they can be run as
// one group. seed(), db() and the query helpers come from the base.
class DemoData : public DemoStoreTest {};

} // namespace

// Checks the fixed part of the data set table by table. Most queries sort by id, so the expected
// lists also fix the order in which the rows are written.
TEST_F(DemoData, ANewStoreReceivesTheMasterData) {
    seed();

    // Customers in their fixed order, with the noted rows.
    const auto customers = db().select("SELECT name, phone, tags, email, is_guest FROM customers ORDER BY id");
    ASSERT_EQ(customers.size(), 25u);
    std::set<std::string> phones;
    // Every number has the form 415555 plus a line from 0100 to 0199. Comparing the last four
    // characters as text is the same as comparing numbers, because the length check holds them to
    // four digits.
    for (std::size_t i = 0; i < customers.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const std::string phone = textOf(customers[i][1]);
        EXPECT_EQ(phone.size(), 10u);
        EXPECT_EQ(phone.substr(0, 6), "415555");
        EXPECT_GE(phone.substr(6), "0100");
        EXPECT_LE(phone.substr(6), "0199");
        phones.insert(phone);
        // Positions count from zero, so the VIP tag belongs to the first, fifth and eleventh
        // customer. Only the first and eleventh also have an email.
        const bool vip = i == 0 || i == 4 || i == 10;
        EXPECT_EQ(isNullValue(customers[i][2]) ? std::string() : textOf(customers[i][2]), vip ? R"(["vip"])" : "");
        EXPECT_EQ(!isNullValue(customers[i][3]), i == 0 || i == 10);
        EXPECT_EQ(intOf(customers[i][4]), 0);
    }
    EXPECT_EQ(phones.size(), 25u) << "every phone is distinct";
    // The subselect turns a customer id into a position by counting the customers up to that id.
    // The expected 3, 7 or 25 thus mean the third, seventh or twenty-fifth customer, whatever id
    // the database gave them.
    const auto notes =
        db().select("SELECT (SELECT COUNT(*) FROM customers c WHERE c.id <= n.customer_id), content, note_type "
                    "FROM customer_notes n ORDER BY n.id");
    const std::vector<std::tuple<std::int64_t, std::string, std::string>> expectedNotes = {
        {3, "Sensitive scalp \u2014 use gentle products.", "general"},
        {3, "Latex allergy", "allergy"},
        {7, "Prefers afternoon appointments.", "general"},
        {9, "Peanut allergy", "allergy"},
        {10, "Repeated no-shows \u2014 confirm before booking.", "blacklist"},
        {25, "Allergic-free but prefers fragrance-free products.", "general"},
    };
    // Stops the test on a different count, since the loop below uses the same index for both
    // lists.
    ASSERT_EQ(notes.size(), expectedNotes.size());
    for (std::size_t i = 0; i < notes.size(); ++i)
        EXPECT_EQ(std::make_tuple(intOf(notes[i][0]), textOf(notes[i][1]), textOf(notes[i][2])), expectedNotes[i]);

    // Tiers, coupons, packages and resources as listed.
    std::vector<std::string> tiers;
    for (const auto& r :
         db().select("SELECT name, min_spend, discount_rate, color_hex, icon_name FROM membership_tiers ORDER BY id"))
        tiers.push_back(textOf(r[0]) + " " + formatReal(realOf(r[1])) + " " + formatReal(realOf(r[2])) + " " +
                        textOf(r[3]) + " " + textOf(r[4]));
    EXPECT_EQ(tiers, (std::vector<std::string>{"Bronze 0.0 0.0 #CD7F32 star", "Silver 500.0 0.05 #C0C0C0 star",
                                               "Gold 1500.0 0.1 #C9A96E workspace_premium",
                                               "Platinum 4000.0 0.15 #E5E4E2 diamond"}));
    std::vector<std::string> coupons;
    for (const auto& r : db().select("SELECT code, discount_type, value, active FROM coupons ORDER BY id"))
        coupons.push_back(textOf(r[0]) + " " + textOf(r[1]) + " " + formatReal(realOf(r[2])) + " " +
                          std::to_string(intOf(r[3])));
    EXPECT_EQ(coupons,
              (std::vector<std::string>{"WELCOME10 percent 0.1 1", "VIP20 percent 0.2 1", "SAVE5 fixed 5.0 1",
                                        "SAVE15 fixed 15.0 1", "SUMMER25 percent 0.25 1", "EXPIRED50 fixed 50.0 0"}));

    // Ids depend on the order in which the menu was written, so they are looked up by name and
    // then compared with the ids stored in the packages.
    const std::int64_t gel = integer("SELECT id FROM services WHERE name = 'Gel Manicure'");
    const std::int64_t hair = integer("SELECT id FROM categories WHERE name = 'Hair'");
    const auto packages = db().select(
        "SELECT name, type, price, service_id, total_sessions, face_value, allow_products, category_ids, daily_limit, "
        "weekly_limit, valid_days, is_certificate, is_active, sort_order FROM service_packages ORDER BY id");
    // The checks below address columns by their place in the select list, so a column added in the
    // middle would shift them. Places 8 to 10, for example, are the daily limit, the weekly limit
    // and the valid days.
    ASSERT_EQ(packages.size(), 6u);
    EXPECT_EQ(textOf(packages[0][0]), "10-Session Gel Manicure Package");
    EXPECT_EQ(textOf(packages[0][1]), "sessions");
    EXPECT_EQ(realOf(packages[0][2]), 250.0);
    EXPECT_EQ(intOf(packages[0][3]), gel);
    EXPECT_EQ(intOf(packages[0][4]), 10);
    EXPECT_EQ(textOf(packages[1][0]), "$200 Value Card");
    EXPECT_EQ(textOf(packages[1][1]), "value");
    // The value card costs 180 and is worth 200, so price and face value are checked separately.
    EXPECT_EQ(realOf(packages[1][2]), 180.0);
    EXPECT_EQ(realOf(packages[1][5]), 200.0);
    EXPECT_EQ(intOf(packages[1][6]), 1);
    EXPECT_EQ(textOf(packages[2][0]), "Unlimited Blowout Month");
    EXPECT_EQ(textOf(packages[2][1]), "period");
    EXPECT_EQ(realOf(packages[2][2]), 99.0);
    // The categories are stored as a JSON list of ids in a text column. For a category with id 1
    // the expected text would be "[1]".
    EXPECT_EQ(textOf(packages[2][7]), "[" + std::to_string(hair) + "]");
    EXPECT_EQ(std::make_tuple(intOf(packages[2][8]), intOf(packages[2][9]), intOf(packages[2][10])),
              std::make_tuple(1, 5, 30));
    // The three ordinary packages share the same flags: not a certificate, still active, sort
    // order 0.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::make_tuple(intOf(packages[i][11]), intOf(packages[i][12]), intOf(packages[i][13])),
                  std::make_tuple(0, 1, 0));
    // Two gift certificates, one session of one service each.
    const std::int64_t haircut = integer("SELECT id FROM services WHERE name = 'Haircut'");
    EXPECT_EQ(textOf(packages[3][0]), "Haircut Gift Certificate");
    EXPECT_EQ(std::make_tuple(realOf(packages[3][2]), intOf(packages[3][3]), intOf(packages[3][4]), intOf(packages[3][11])),
              std::make_tuple(35.0, haircut, 1, 1));
    EXPECT_EQ(textOf(packages[4][0]), "Gel Manicure Gift Certificate");
    EXPECT_EQ(std::make_tuple(realOf(packages[4][2]), intOf(packages[4][3]), intOf(packages[4][4]), intOf(packages[4][11])),
              std::make_tuple(45.0, gel, 1, 1));
    // This certificate sells at 45 but has a redemption base of 40, so the two figures must not be
    // taken for each other.
    EXPECT_EQ(realOf(db().select("SELECT redemption_base FROM service_packages WHERE name = "
                                 "'Gel Manicure Gift Certificate'")[0][0]),
              40.0);
    // And a package no longer sold.
    EXPECT_EQ(textOf(packages[5][0]), "6-Session Brow Shaping");
    EXPECT_EQ(std::make_tuple(intOf(packages[5][4]), intOf(packages[5][10]), intOf(packages[5][11]), intOf(packages[5][12])),
              std::make_tuple(6, 180, 0, 0));

    std::vector<std::string> resources;
    // Capacity and the active flag are written without a separator: the "11" at the end of each
    // entry means capacity 1 and active 1, not eleven.
    for (const auto& r : db().select("SELECT name, type, sort_order, capacity, is_active FROM resources ORDER BY id"))
        resources.push_back(textOf(r[0]) + "|" + textOf(r[1]) + "|" + std::to_string(intOf(r[2])) + "|" +
                            std::to_string(intOf(r[3])) + std::to_string(intOf(r[4])));
    EXPECT_EQ(resources,
              (std::vector<std::string>{"Nail Station 1|chair|0|11", "Nail Station 2|chair|1|11",
                                        "Nail Station 3|chair|2|11", "Spa Room 1|room|3|11", "Spa Room 2|room|4|11"}));
    // Each of the four nail services needs one of the three stations, each of the three spa services a room.
    const auto links = db().select(
        "SELECT c.name, r.type, COUNT(*) FROM service_resources l JOIN services s ON s.id = l.service_id "
        "JOIN categories c ON c.id = s.category_id JOIN resources r ON r.id = l.resource_id GROUP BY c.name, r.type "
        "ORDER BY c.name");
    // Four nail services times three stations make 12 links, three spa services times two rooms
    // make 6. Exactly two groups also means that no service is linked to the other kind of
    // resource.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(std::make_tuple(textOf(links[0][0]), textOf(links[0][1]), intOf(links[0][2])),
              std::make_tuple("Nail", "chair", 12));
    EXPECT_EQ(std::make_tuple(textOf(links[1][0]), textOf(links[1][1]), intOf(links[1][2])),
              std::make_tuple("Spa", "room", 6));
    // The massage is booked on weekday afternoons and Saturday mornings only.
    std::vector<std::string> windows;
    // Times are minutes after midnight: 780-1080 is 13:00 to 18:00 and 540-720 is 9:00 to 12:00.
    // Weekday 1 is Monday and 6 is Saturday.
    for (const auto& w : db().select("SELECT s.name, a.weekday, a.start_minute, a.end_minute FROM service_availability a "
                                     "JOIN services s ON s.id = a.service_id ORDER BY a.weekday, a.start_minute"))
        windows.push_back(textOf(w[0]) + " " + std::to_string(intOf(w[1])) + " " + std::to_string(intOf(w[2])) + "-" +
                          std::to_string(intOf(w[3])));
    EXPECT_EQ(windows, (std::vector<std::string>{"Massage 1 780-1080", "Massage 2 780-1080", "Massage 3 780-1080",
                                                 "Massage 4 780-1080", "Massage 5 780-1080", "Massage 6 540-720"}));

    // Weekly schedules and skills by default staff row.
    const std::vector<std::string> weekdays = {"1,2,3,4,5", "2,3,4,5,6", "1,2,3,4,5",
                                               "3,4,5,6,7", "2,3,4,5,6", "1,2,3,4,5,6"};
    // Both lists follow the order of kDefaultStaff. A staff member added there needs an entry in
    // each, or the loop below reads past their end. The empty text stands for the receptionist.
    const std::vector<std::string> skills = {
        "Hair,Makeup,Nail,Spa", "Hair,Makeup,Nail,Spa", "Hair", "Hair,Makeup", "Nail,Spa", ""};
    for (std::size_t row = 0; row < kDefaultStaff.size(); ++row) {
        SCOPED_TRACE(kDefaultStaff[row].name);
        const std::vector<SqlValue> name{std::string(kDefaultStaff[row].name)};
        // Counts only segments that start at 540. The stylist with a lunch break has a second
        // segment each day, and leaving that one out lets every weekday appear once. The other
        // conditions require the plain weekly plan, with no effective date and no device.
        EXPECT_EQ(text("SELECT group_concat(weekday, ',') FROM (SELECT weekday FROM staff_schedules s JOIN staff m "
                       "ON m.id = s.staff_id WHERE m.name = ? AND start_minute = 540 AND "
                       "end_minute = CASE m.name WHEN 'Leo Marchetti' THEN 780 ELSE 1200 END AND "
                       "effective_date IS NULL AND s.device_id = '' ORDER BY weekday)",
                       name)
                      .value_or(""),
                  weekdays[row]);
        // Categories come in name order, so the expected lists are alphabetical. With no link
        // group_concat gives null, which value_or turns into the empty text expected for the
        // receptionist.
        EXPECT_EQ(text("SELECT group_concat(name, ',') FROM (SELECT c.name FROM staff_service_categories l JOIN "
                       "categories c ON c.id = l.category_id JOIN staff m ON m.id = l.staff_id WHERE m.name = ? "
                       "ORDER BY c.name)",
                       name)
                      .value_or(""),
                  skills[row]);
        // No skills would read as every category: the receptionist is marked as performing none, so
        // a Gel Manicure's staff are the owner, the manager and the nail stylist, not the desk.
        EXPECT_EQ(integer("SELECT provides_services FROM staff WHERE name = ?", name), skills[row].empty() ? 0 : 1);
    }
    // Puts the rule into one query: someone can do the service if they provide services and have
    // either no skill rows at all or one for the service's category. Without the first condition
    // the receptionist, who has no rows, would be listed too.
    EXPECT_EQ(text("SELECT group_concat(name, ',') FROM (SELECT m.name FROM staff m WHERE m.provides_services = 1 AND "
                   "(NOT EXISTS (SELECT 1 FROM staff_service_categories l WHERE l.staff_id = m.id) OR EXISTS (SELECT 1 "
                   "FROM staff_service_categories l JOIN services v ON v.category_id = l.category_id WHERE l.staff_id = "
                   "m.id AND v.name = 'Gel Manicure')) ORDER BY m.id)")
                  .value_or(""),
              std::string("Admin,") + kDefaultStaff[1].name + "," + kDefaultStaff[4].name);
    // The first stylist breaks for lunch: two segments each working day, as a schedule save stores them.
    EXPECT_EQ(text("SELECT group_concat(d, ' ') FROM (SELECT weekday || ':' || start_minute || '-' || end_minute d "
                   "FROM staff_schedules s JOIN staff m ON m.id = s.staff_id WHERE m.name = 'Leo Marchetti' "
                   "ORDER BY weekday, start_minute)")
                  .value_or(""),
              "1:540-780 1:840-1200 2:540-780 2:840-1200 3:540-780 3:840-1200 4:540-780 4:840-1200 5:540-780 5:840-1200");
    // The six plans have 5, 5, 5, 5, 5 and 6 working days, which is 31 rows. The lunch break adds
    // a second row on five days and makes it 36.
    EXPECT_EQ(count("staff_schedules"), 36);
    // A custom role beside the seeded ones, held by nobody, its permissions stored as the role routes store them.
    EXPECT_EQ(text("SELECT name || ' ' || permissions_json FROM roles WHERE is_system = 0 AND is_owner = 0").value_or(""),
              R"(Colorist ["accessAppointments","adjustTip","viewOwnReports","viewStaffStatus"])");
    EXPECT_EQ(integer("SELECT COUNT(*) FROM staff m JOIN roles r ON r.id = m.role_id WHERE r.name = 'Colorist'"), 0);

    // The store settings patch, written as a settings update.
    const auto settings = db().select("SELECT store_name, store_hours_json, timezone, dashboard_layout, version, "
                                      "synced_to_cloud FROM store_settings WHERE id = 1");
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_FALSE(textOf(settings[0][0]).empty());
    // Compared as text, so the order of the keys and the absence of spaces count. Every weekday is
    // open from 540 to 1200, which is 9:00 to 20:00.
    EXPECT_EQ(textOf(settings[0][1]), R"({"1":{"open":540,"close":1200},"2":{"open":540,"close":1200},"3":{"open":540,"close":1200},)"
                                      R"("4":{"open":540,"close":1200},"5":{"open":540,"close":1200},)"
                                      R"("6":{"open":540,"close":1200},"7":{"open":540,"close":1200}})");
    EXPECT_EQ(textOf(settings[0][2]), "America/New_York");
    EXPECT_EQ(textOf(settings[0][3]), "vertical");
    // The settings row stands at version 2 and is not yet marked as synced, as a row changed by an
    // update. The change capture check at the end of this test looks for that update in the
    // outbox.
    EXPECT_EQ(intOf(settings[0][4]), 2);
    EXPECT_EQ(intOf(settings[0][5]), 0);
    EXPECT_EQ(integer("SELECT session_cash_reconciliation FROM store_settings WHERE id = 1"), 1)
        << "the drawer is counted at close, as every earlier session was";

    // Time off 1 to 30 days back, one or two days long; three to five waiting customers from today.
    const QDateTime today = QDateTime(kDemoNow.date(), QTime(0, 0), Qt::LocalTime);
    const auto timeOff = db().select("SELECT start_at, end_at, type, note FROM staff_time_off ORDER BY id");
    // Without at least one row the loop below would check nothing and still pass.
    ASSERT_GE(timeOff.size(), 1u);
    for (const auto& r : timeOff) {
        const int back = static_cast<int>(instantOf(r[0]).date().daysTo(today.date()));
        EXPECT_TRUE(back >= 1 && back <= 30) << back;
        // The length is the number of calendar days between start and end, so time off from the
        // 3rd to the 4th counts as one day.
        const auto length = instantOf(r[0]).date().daysTo(instantOf(r[1]).date());
        EXPECT_TRUE(length == 1 || length == 2) << length;
        EXPECT_TRUE(std::set<std::string>({"leave", "sick", "extra"}).count(textOf(r[2])));
        EXPECT_EQ(textOf(r[3]), "Demo time off");
    }
    const auto waiting = db().select("SELECT customer_id, status, preferred_service_ids, created_at FROM waitlist");
    EXPECT_TRUE(waiting.size() >= 3 && waiting.size() <= 5) << waiting.size();
    std::set<std::int64_t> waitingCustomers;
    std::map<std::string, int> statuses;
    for (const auto& r : waiting) {
        // A set drops repeated customers. Its size is compared with the number of rows below to
        // show that nobody waits twice.
        waitingCustomers.insert(intOf(r[0]));
        ++statuses[textOf(r[1])];
        const auto preferred = nlohmann::json::parse(textOf(r[2]));
        ASSERT_EQ(preferred.size(), 1u);
        // The one preferred service is stored by id inside JSON, where no foreign key can guard
        // it, so the test looks the service up itself.
        EXPECT_EQ(integer("SELECT COUNT(*) FROM services WHERE id = ?", {preferred[0].get<std::int64_t>()}), 1);
        EXPECT_GE(intOf(r[3]), secsOf(today));
        EXPECT_LE(intOf(r[3]), secsOf(kDemoNow));
    }
    EXPECT_EQ(waitingCustomers.size(), waiting.size()) << "distinct customers";
    EXPECT_EQ(statuses["offered"], 1);
    EXPECT_EQ(statuses["waiting"], 2);
    // Reading a missing status from the map gives 0. With one offered and two waiting fixed above,
    // the three to five rows leave room for at most two cancelled ones, and the sum rules out any
    // other status.
    EXPECT_EQ(statuses["offered"] + statuses["waiting"] + statuses["cancelled"], static_cast<int>(waiting.size()));
    // The unread bells point at records that exist; the e-gift one, filed under the ledger's own key,
    // at the ticket whose e-gift return failed.
    const auto bells = db().select("SELECT type, related_id FROM app_notifications WHERE (dedup_key GLOB 'demo:*' "
                                   "OR type = 'egift_attention') AND is_read = 0 ORDER BY id");
    // Three unread bells in the order they were written. What related_id points at depends on the
    // type: an appointment for the first two, a ticket for the e-gift one.
    ASSERT_EQ(bells.size(), 3u);
    EXPECT_EQ(textOf(bells[0][0]), "booking_cancelled");
    EXPECT_EQ(integer("SELECT COUNT(*) FROM appointments WHERE id = ? AND status = 'cancelled'", {intOf(bells[0][1])}), 1);
    EXPECT_EQ(textOf(bells[1][0]), "merchant_appointment_created");
    EXPECT_EQ(integer("SELECT COUNT(*) FROM appointments WHERE id = ?", {intOf(bells[1][1])}), 1);
    EXPECT_EQ(textOf(bells[2][0]), "egift_attention");
    EXPECT_EQ(integer("SELECT COUNT(*) FROM egift_returns WHERE ticket_id = ? AND status = 'failed'", {intOf(bells[2][1])}),
              1);
    // The key is built from the id of the failed return, not from the ticket id that the bell
    // carries as its related record.
    EXPECT_EQ(text("SELECT dedup_key FROM app_notifications WHERE type = 'egift_attention'"),
              "return:" + std::to_string(integer("SELECT id FROM egift_returns WHERE status = 'failed'")));

    // Change capture recorded every row the data set wrote.
    for (const char* table : {"customers", "customer_notes", "coupons", "service_packages", "resources",
                              "service_resources", "service_availability", "staff_schedules", "tickets",
                              "ticket_services", "payments", "appointments", "business_sessions", "card_transactions",
                              "gift_card_transactions"}) {
        SCOPED_TRACE(table);
        // Compares the number of different rows recorded as inserted with the rows now in the
        // table. Counting row keys once means a row with more than one entry cannot hide another
        // that was missed.
        EXPECT_EQ(integer("SELECT COUNT(DISTINCT row_pk) FROM sync_outbox WHERE op = 'insert' AND table_name = ?",
                          {std::string(table)}),
                  count(table));
    }
    EXPECT_GE(integer("SELECT COUNT(*) FROM sync_outbox WHERE table_name = 'store_settings' AND op = 'update'"), 1);
}

// Builds separate stores from the same inputs and compares whole rows, ids included. A random
// choice taken from anything but the seed, or a time read from the real clock, would show up here.
TEST_F(DemoData, TheSameSeedAndTimeGiveTheSameStore) {
    seed();
    DemoStore other;
    other.seed();
    // Rows whose times come from the driver's clock; the first-run seeds stamp their own.
    for (const char* table : {"customers",
                              "customer_notes",
                              "staff_schedules",
                              "staff_time_off",
                              "waitlist",
                              "tickets",
                              "ticket_services",
                              "staff_assignments",
                              "ticket_products",
                              "payments",
                              "refunds",
                              "refund_lines",
                              "ticket_notes",
                              "appointments",
                              "appointment_services",
                              "appointment_resources",
                              "business_sessions",
                              "time_clocks",
                              "cash_movements",
                              "card_transactions",
                              "loyalty_transactions",
                              "gift_cards",
                              "gift_card_transactions",
                              "ticket_gift_cards",
                              "customer_packages",
                              "customer_package_transactions",
                              "ticket_packages"}) {
        SCOPED_TRACE(table);
        const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY id";
        const auto mine = db().select(sql);
        // Two empty tables would also be equal, so each one must hold rows before the comparison
        // means anything.
        EXPECT_FALSE(mine.empty());
        EXPECT_TRUE(mine == other.db().select(sql));
    }
    // The opposite check: with another seed the tickets must differ, or the comparison above would
    // prove nothing about the seed.
    DemoStore third;
    third.seed(kDemoNow, 8);
    EXPECT_FALSE(db().select("SELECT * FROM tickets ORDER BY id") ==
                 third.db().select("SELECT * FROM tickets ORDER BY id"))
        << "another seed gives another history";
}

// The second run comes three hours later and with a different seed. Repeating the same random
// choices therefore cannot explain a match; the run has to see that there is no day left to fill.
TEST_F(DemoData, ASecondRunOnTheSameDayAddsNothing) {
    seed();
    const StoreDump first = dumpStore(db());
    seed(kDemoNow.addSecs(3 * 3600), 99);
    expectSameStore(first, dumpStore(db()));
}

// The first run is on 12 March and the second on 15 March, so the new days are the 13th, 14th and
// 15th. The state after the first run is read before the second, to tell what was kept from what
// was added.
TEST_F(DemoData, ARunThreeDaysLaterExtendsTheHistoryByExactlyThoseDays) {
    seed();
    const QDateTime later = addCalendarDays(kDemoNow, 3);
    const auto oldTickets = db().select("SELECT * FROM tickets ORDER BY id");
    // The highest id of the first run divides the tickets: up to it they must be unchanged, above
    // it they belong to the second run.
    const std::int64_t lastOld = integer("SELECT MAX(id) FROM tickets");
    const auto oldAppointmentDays = db().select(
        "SELECT date(scheduled_at, 'unixepoch', 'localtime') d, COUNT(*) FROM appointments GROUP BY d ORDER BY d");
    seed(later, 11);

    // Compares whole rows, so an old ticket that was changed in any column fails as well as one
    // that was removed.
    EXPECT_TRUE(oldTickets == db().select("SELECT * FROM tickets WHERE id <= ? ORDER BY id", {lastOld}))
        << "tickets of earlier days stay as they were";
    std::map<QDate, int> completedByDay;
    // The history's own sales; the visits that the three days finished were rung up on their own days.
    for (const auto& r : db().select(
             "SELECT created_at, status FROM tickets WHERE id > ? AND appointment_id IS NULL ORDER BY id", {lastOld})) {
        const QDate day = instantOf(r[0]).date();
        // Only completed tickets are counted per day, but the date limits below apply to every new
        // ticket that has no appointment.
        if (textOf(r[1]) == "completed")
            ++completedByDay[day];
        EXPECT_GT(day, kDemoNow.date()) << "nothing is added before the gap";
        EXPECT_LE(day, later.date());
    }
    // Exactly three days have completed sales, and the loop below asks for four to seven on each.
    // A day left out would be missing from the map and would not count as zero.
    ASSERT_EQ(completedByDay.size(), 3u);
    for (const auto& [day, n] : completedByDay)
        EXPECT_TRUE(n >= 4 && n <= 7) << day.toString().toStdString() << ": " << n;

    // The till moved on: the session left open three days ago closed on its own evening; today's is open.
    const auto open = db().select("SELECT business_date FROM business_sessions WHERE status = 'open'");
    // There may be only one open session, and it must carry the date of the new day. An old one
    // left open would make two.
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(textOf(open[0][0]), demoBusinessDate(later).toStdString());
    const auto closedOld = db().select("SELECT closed_at, status FROM business_sessions WHERE business_date = ?",
                                       {demoBusinessDate(kDemoNow).toStdString()});
    ASSERT_EQ(closedOld.size(), 1u);
    EXPECT_EQ(textOf(closedOld[0][1]), "closed");
    EXPECT_EQ(instantOf(closedOld[0][0]).date(), kDemoNow.date());
    // The closing hour shows that the old session was closed as of its own evening, at six, and
    // not at the time of the second run.
    EXPECT_EQ(instantOf(closedOld[0][0]).time().hour(), 18);
    // The two days in between have passed completely, so each must have one closed session of its
    // own. Today's is the open one checked above.
    for (int d = 1; d <= 2; ++d)
        EXPECT_EQ(integer("SELECT COUNT(*) FROM business_sessions WHERE business_date = ? AND status = 'closed'",
                          {demoBusinessDate(addCalendarDays(kDemoNow, d)).toStdString()}),
                  1);

    // Days the first run booked are not booked again; their bookings that are past now finished.
    const auto appointmentDays = db().select(
        "SELECT date(scheduled_at, 'unixepoch', 'localtime') d, COUNT(*) FROM appointments GROUP BY d ORDER BY d");
    // Each row holds a day and its number of bookings, and both must be found again unchanged. A
    // booking added to or removed from an already booked day changes the count and fails here.
    for (const auto& old : oldAppointmentDays)
        EXPECT_TRUE(std::find(appointmentDays.begin(), appointmentDays.end(), old) != appointmentDays.end())
            << textOf(old[0]);
    // Once the second run is done, no booking from before its day may still be waiting to happen.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM appointments WHERE status = 'scheduled' AND scheduled_at < ?",
                      {secsOf(QDateTime(later.date(), QTime(0, 0), Qt::LocalTime))}),
              0);
    // Five to seven days ahead of 15 March are the 20th to the 22nd. Each must have at least one
    // scheduled booking, so the calendar moves forward with the history.
    for (int ahead = 5; ahead <= 7; ++ahead) {
        const auto day = addCalendarDays(later, ahead).date().toString(Qt::ISODate).toStdString();
        EXPECT_GE(integer("SELECT COUNT(*) FROM appointments WHERE date(scheduled_at, 'unixepoch', 'localtime') = ? "
                          "AND status = 'scheduled'",
                          {day}),
                  1)
            << day;
    }
    // The staff clocked in on the new past days only.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM time_clocks WHERE clocked_in_at >= ?",
                      {secsOf(QDateTime(later.date(), QTime(0, 0), Qt::LocalTime))}),
              0);
}

// Makes a run fail at different points and compares a dump of the store from before with one from
// after. A run that kept part of its work would leave a difference.
TEST_F(DemoData, AFailureAnywhereLeavesTheStoreAsItWas) {
    struct Case {
        const char* name;
        bool seededBefore;                       // a store seeded three days earlier, or a new one
        std::function<void(DemoStore&)> prepare; // makes a late step of the run fail
    };
    const Case cases[] = {
        {"the last seed of a new store fails", false,
         [](DemoStore& s) {
             // The trigger aborts the first insert into this table, so whatever the run wrote
             // before it has to be taken back.
             s.db().execute("CREATE TRIGGER fail_late BEFORE INSERT ON customer_package_transactions "
                            "BEGIN SELECT RAISE(ABORT, 'injected'); END");
         }},
        {"the card journal fails after sessions were closed and tickets refunded", true,
         [](DemoStore& s) {
             // Fails a run over existing history, which by then has also changed old rows. Undoing
             // it must restore those rows and not just remove new ones.
             s.db().execute("CREATE TRIGGER fail_late BEFORE INSERT ON card_transactions "
                            "BEGIN SELECT RAISE(ABORT, 'injected'); END");
         }},
        {"a look-up by name finds two services", false,
         [](DemoStore& s) {
             // The default menu is written first and a second service with the same name is added.
             // The look-up then has two matches and must fail instead of choosing one.
             seedDefaultMenuIfEmpty(s.db());
             s.db().execute("INSERT INTO services (name, price, category_id) VALUES ('Gel Manicure', 1.0, 1)");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DemoStore store;
        if (c.seededBefore)
            store.seed();
        // The preparation comes before the dump, so the extra service belongs to the state that
        // must be kept.
        c.prepare(store);
        const StoreDump before = dumpStore(store.db());
        // A seeded store is run three days later, because a run on the same day adds nothing and
        // would not reach the failing insert.
        EXPECT_ANY_THROW(store.seed(addCalendarDays(kDemoNow, c.seededBefore ? 3 : 0), 3));
        // The dump must match the one taken after the preparation, down to the rows that the
        // failed run had changed.
        expectSameStore(before, dumpStore(store.db()));
    }
}

// Today's bookings have planned hours, but their states must fit the current time: finished ones
// lie in the past and scheduled ones in the future. The cases take a time before the planned
// hours, one late in the day, and one just after midnight.
TEST_F(DemoData, TodayStaysInThePastAndTheFutureWhateverTheHour) {
    // Today's appointments by status, in time order: when they begin, or for the completed one moved
    // back, when it ended.
    struct Slot {
        std::string status;
        QTime at;
        // When set, the slot's time is the end of the appointment and not its start. The completed
        // booking is moved by its end, so its start depends on how long it lasts.
        bool ended = false;
        bool operator==(const Slot&) const = default;
    };
    struct Case {
        QTime now;
        std::vector<Slot> block;
    };
    // At 07:00 the finished slots cannot keep hours such as 10:00 or 15:00, so they move to 06:30,
    // half an hour before now. At 17:00 those hours are past and stand, but the booking planned
    // for 16:30 would already have begun and moves to 17:30. The one at 18:00 stays put in both
    // cases.
    const Case cases[] = {
        {QTime(7, 0),
         {{"completed", QTime(6, 30), true},
          {"no_show", QTime(6, 30)},
          {"checked_in", QTime(6, 30)},
          {"cancelled", QTime(6, 30)},
          {"scheduled", QTime(16, 30)},
          {"scheduled", QTime(18, 0)}}},
        {QTime(17, 0),
         {{"completed", QTime(10, 0)},
          {"no_show", QTime(11, 30)},
          {"checked_in", QTime(13, 0)},
          {"cancelled", QTime(15, 0)},
          {"scheduled", QTime(17, 30)},
          {"scheduled", QTime(18, 0)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        DemoStore store;
        const QDateTime now(kDemoNow.date(), c.now, Qt::LocalTime);
        store.seed(now);
        std::vector<Slot> block;
        for (const auto& r : store.db().select("SELECT status, scheduled_at, end_at FROM appointments WHERE "
                                               "date(scheduled_at, 'unixepoch', 'localtime') = ? ORDER BY id",
                                               {now.date().toString(Qt::ISODate).toStdString()})) {
            // The expected slot at the same position decides whether start or end is compared. The
            // size check comes first, since the query may return more rows than are expected.
            const bool ended = block.size() < c.block.size() && c.block[block.size()].ended;
            block.push_back({textOf(r[0]), instantOf(r[ended ? 2 : 1]).time(), ended});
            if (textOf(r[0]) == "completed") {
                EXPECT_LE(intOf(r[2]), secsOf(now.addSecs(-30 * 60))) << "the completed one ended half an hour ago";
            }
        }
        EXPECT_EQ(block.size(), c.block.size());
        // Runs only over the positions both lists have. A different length is reported by the
        // check above, and the slots that can be compared are still printed.
        for (std::size_t i = 0; i < std::min(block.size(), c.block.size()); ++i)
            EXPECT_TRUE(block[i] == c.block[i]) << block[i].status << " " << block[i].at.toString().toStdString();
    }

    // Twenty minutes after midnight: today's tickets and waiting customers are from today, before now.
    DemoStore store;
    const QDateTime early(kDemoNow.date(), QTime(0, 20), Qt::LocalTime);
    store.seed(early);
    const QDateTime midnight(early.date(), QTime(0, 0), Qt::LocalTime);
    // Leaves out tickets that sold gift cards or took an e-gift payment, because those are written
    // after the day's ordinary sales and would break the count of four to seven and the time limit
    // below.
    const auto todays = store.db().select("SELECT created_at FROM tickets WHERE created_at >= ? AND status = 'completed' "
                                          "AND id NOT IN (SELECT ticket_id FROM ticket_gift_cards) "
                                          "AND id NOT IN (SELECT ticket_id FROM egift_deductions)",
                                          {secsOf(midnight)});
    EXPECT_TRUE(todays.size() >= 4 && todays.size() <= 7) << todays.size();
    // Fifteen minutes before 00:20 is 00:05, so together with the query's lower bound these sales
    // all fall in the first five minutes of the day.
    for (const auto& r : todays)
        EXPECT_LE(intOf(r[0]), secsOf(early.addSecs(-15 * 60)));
    // The gift cards and the e-gift payment the desk took came after them, and before now.
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM tickets WHERE created_at > ?", {secsOf(early)}), 0);
    // Counts the entries outside the span from midnight to now, so zero means that every waiting
    // customer joined within these twenty minutes.
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM waitlist WHERE created_at < ? OR created_at > ?",
                            {secsOf(midnight), secsOf(early)}),
              0);
    // The finished states of today's block land half an hour back, on the previous evening: the
    // no-show, the checked-in and the cancelled one begin then, the completed one had ended by then.
    EXPECT_EQ(
        store.integer("SELECT COUNT(*) FROM appointments WHERE scheduled_at = ?", {secsOf(early.addSecs(-30 * 60))}),
        3);
    // Half an hour before 00:20 is 23:50 on 11 March. The completed booking is found by its end
    // time, unlike the three above, which are found by their start.
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM appointments WHERE status = 'completed' AND end_at = ?",
                            {secsOf(early.addSecs(-30 * 60))}),
              1);
}

// Stands for a store that was set up by hand before the demo data arrives. What it has must stay
// as it is, and a history must still be written for its single staff member.
TEST_F(DemoData, AStoreWithItsOwnNameAndOneStaffMemberKeepsThemAndStillGetsAHistory) {
    // The roles are needed first, because the staff member below is given the id of the Stylist
    // role.
    seedDefaultRolesIfEmpty(db());
    const std::int64_t stylist = integer("SELECT id FROM roles WHERE name = 'Stylist'");
    auto member = StaffCompanion::insert("Zoe Quill", std::string(64, 'a'));
    member.roleId = stylist;
    db().staff().insert(member);
    db().execute("UPDATE store_settings SET store_name = 'Corner Nails', tax_rate = 0.05, service_tax_rate = 0.05, "
                 "product_tax_rate = 0.05 WHERE id = 1");
    // Takes the whole settings row, so a change to any column, not just the name or the tax rates,
    // is noticed.
    const auto settingsBefore = db().select("SELECT * FROM store_settings");

    seed();
    EXPECT_TRUE(settingsBefore == db().select("SELECT * FROM store_settings")) << "a named store keeps its settings";
    EXPECT_EQ(count("staff"), 1) << "no default staff beside the store's own";
    EXPECT_EQ(text("SELECT group_concat(weekday, ',') FROM (SELECT weekday FROM staff_schedules ORDER BY weekday)"),
              "1,2,3,4,5");
    // The member gets no skill rows. With provides_services set, that reads as being able to do
    // every category.
    EXPECT_EQ(count("staff_service_categories"), 0);
    EXPECT_EQ(count("staff_time_off"), 1) << "the one member gets the time off";
    EXPECT_GT(count("tickets"), 100);
    // A ratio other than 1.0 would mean a line shared between staff, and here there is nobody to
    // share it with.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM staff_assignments WHERE ratio <> 1.0"), 0)
        << "one service staff member always takes the whole line";
}

TEST_F(DemoData, ALaterRunBooksNothingOnAClosedHolidayAndKeepsToAnOpenOnesHours) {
    seed();
    seed(addCalendarDays(kDemoNow, 25), 5); // its gap covers the short day (22 March) and the closed one (2 April)
    // Gives the start and end of the bookings on one local calendar day, written as
    // year-month-day. It reads the store anew on each call.
    const auto booked = [this](const char* day) {
        return db().select("SELECT scheduled_at, end_at FROM appointments "
                           "WHERE date(scheduled_at, 'unixepoch', 'localtime') = ? ORDER BY scheduled_at",
                           {std::string(day)});
    };
    EXPECT_TRUE(booked("2025-04-02").empty()) << "the store is closed that day";
    // Shows that the empty 2 April is due to the holiday and not to a run that booked nothing
    // around that time.
    EXPECT_FALSE(booked("2025-04-01").empty()) << "the day before is filled as ever";
    const auto shortDay = booked("2025-03-22");
    ASSERT_FALSE(shortDay.empty());
    // The short day runs from 10:00 to 15:00. The end of each booking is checked too, since one
    // that starts at 14:30 and lasts an hour would begin in time and still run over.
    for (const auto& r : shortDay) {
        const QDateTime start = instantOf(r[0]);
        const QDateTime end = instantOf(r[1]);
        EXPECT_GE(start.time(), QTime(10, 0)) << start.toString(Qt::ISODate).toStdString();
        EXPECT_LE(end.time(), QTime(15, 0)) << end.toString(Qt::ISODate).toStdString();
    }
}

// Reads the holidays through StoreHours, the same parser the booking code uses, and then holds
// every booking against them.
TEST_F(DemoData, TheStoreHasAnEmailAndHolidaysNoBookingFallsOn) {
    seed();
    const auto row = db().select("SELECT store_email, store_hours_json, holidays_json FROM store_settings WHERE id = 1");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(textOf(row[0][0]), "hello@glimmergrace.example");
    const auto hours = glimmerpad::booking::StoreHours::parse(textOf(row[0][1]), textOf(row[0][2]));
    const auto& holidays = hours.holidaysByDate();
    ASSERT_EQ(holidays.size(), 3u) << textOf(row[0][2]);

    // kDemoNow is 12 March 2025.
    const auto past = hours.holidayOn(QDate(2024, 12, 12));
    // The day three months back is a closed holiday that is already over, so the list holds a past
    // entry beside the two still to come.
    ASSERT_TRUE(past);
    EXPECT_TRUE(past->closed);
    EXPECT_TRUE(glimmerpad::booking::StoreHoliday::isPast(past->date, kDemoNow));
    const auto shortDay = hours.holidayOn(QDate(2025, 3, 22));
    ASSERT_TRUE(shortDay);
    EXPECT_FALSE(shortDay->closed);
    // The pair is in minutes after midnight: 600 to 900 is 10:00 to 15:00. 22 March 2025 is a
    // Saturday, and the weekly plan would give 540 to 1200.
    EXPECT_EQ(hours.forDate(QDate(2025, 3, 22)), (glimmerpad::booking::DayHours{600, 900})) << "its own hours, not the Saturday's";
    const auto closed = hours.holidayOn(QDate(2025, 4, 2));
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->closed);
    EXPECT_EQ(closed->name, "Team training day");
    // On a closed holiday there are no hours at all, so the optional is empty. The day before is
    // checked next to show that the closing covers only its own date.
    EXPECT_FALSE(hours.forDate(QDate(2025, 4, 2)));
    EXPECT_TRUE(hours.forDate(QDate(2025, 4, 1))) << "the day before keeps its weekday's hours";

    for (const auto& booked : db().select("SELECT scheduled_at FROM appointments")) {
        const QDateTime start = instantOf(booked[0]);
        const auto holiday = hours.holidayOn(start.date());
        EXPECT_TRUE(!holiday || !holiday->closed) << start.toString(Qt::ISODate).toStdString();
        // On a holiday with its own hours the start must fall inside them. It is passed as minutes
        // after midnight, so 10:30 becomes 630.
        if (holiday && !holiday->closed) {
            EXPECT_TRUE(hours.isOpenAt(start.date(), start.time().hour() * 60 + start.time().minute()));
        }
    }
}

// Covers two small helpers that the runs rely on: the text that names a business day, and the
// first day a run still has to fill.
TEST(DemoDataKeys, BusinessDatesAndGapStarts) {
    EXPECT_EQ(demoBusinessDate(QDateTime(QDate(2025, 1, 9), QTime(23, 59), Qt::LocalTime)), "2025-01-09");
    // The year is padded to four digits. Without the zero, "987-03-05" would sort after the dates
    // of 2025 when compared as text.
    EXPECT_EQ(demoBusinessDate(QDateTime(QDate(987, 3, 5), QTime(12, 0), Qt::UTC)), "0987-03-05");
    // Half past midnight already belongs to the new date; the business day does not reach into the
    // night.
    EXPECT_EQ(demoBusinessDate(QDateTime(QDate(2025, 3, 5), QTime(0, 30), Qt::LocalTime)), "2025-03-05");

    struct Case {
        const char* name;
        std::optional<int> newestTicketDaysAgo;
        int gapDaysAgo; // negative: after today
    };
    // The gap begins on the day after the newest ticket: one from yesterday gives today, one from
    // today gives tomorrow, written as -1. It goes back 60 days at most, so a ticket 100 days old
    // gives the same start as no ticket at all.
    const Case cases[] = {{"no ticket", std::nullopt, 60},
                          {"newest ticket 100 days old", 100, 60},
                          {"newest ticket yesterday", 1, 0},
                          {"newest ticket today", 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = AppDatabase::inMemory(false);
        if (c.newestTicketDaysAgo) {
            auto ticket = TicketsCompanion::insert("completed");
            ticket.createdAt = DateTime::fromQDateTime(addCalendarDays(kDemoNow, -*c.newestTicketDaysAgo));
            store->tickets().insert(ticket);
        }
        const QDateTime today(kDemoNow.date(), QTime(0, 0), Qt::LocalTime);
        // The expected start is a local midnight, whatever the hour of the run or of the ticket.
        EXPECT_EQ(demoGapStart(*store, kDemoNow), addCalendarDays(today, -c.gapDaysAgo));
    }
}

// First checks the certificates in the tables, then asks the server for its list and compares the
// two, so the seeded rows are also shown to be readable by the route.
TEST_F(DemoData, TheHistorySellsGiftCertificatesThatTheCertificateListShows) {
    seed();
    // Two kept, one drawn on a later ticket, one paid back, one gone with its voided sale.
    std::map<std::string, std::string> statusOf; // serial → status
    std::multiset<std::string> statuses;
    for (const auto& row : db().select("SELECT code, status FROM vouchers ORDER BY id")) {
        statusOf[textOf(row[0])] = textOf(row[1]);
        statuses.insert(textOf(row[1]));
    }
    // A multiset ignores the order but keeps repeats, so both unused and both void certificates
    // must be there.
    EXPECT_EQ(statuses, (std::multiset<std::string>{"redeemed", "unused", "unused", "void", "void"}));
    // Two certificates are void, but only one belongs to a voided ticket and has a void entry of
    // its own. The other is the one that was paid back.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM vouchers v JOIN tickets t ON t.id = v.ticket_id WHERE v.status = 'void' "
                      "AND t.status = 'voided' AND EXISTS (SELECT 1 FROM voucher_transactions x WHERE x.voucher_id = "
                      "v.id AND x.type = 'void')"),
              1);
    // The drawn line is paid by the certificate, on a ticket written after the sale.
    const auto drawn = db().select(
        "SELECT s.price, s.pre_redeem_price, s.service_id = v.service_id, rt.created_at > st.created_at FROM vouchers v "
        "JOIN ticket_services s ON s.id = v.redeemed_ticket_service_id AND s.voucher_id = v.id "
        "JOIN tickets rt ON rt.id = s.ticket_id JOIN tickets st ON st.id = v.ticket_id");
    ASSERT_EQ(drawn.size(), 1u);
    // The certificate brings the line's price to 0.0 while the price before it, 35.0, is kept. The
    // two ones are comparisons made in the query: the service is the certificate's own, and the
    // ticket was created after the sale.
    EXPECT_EQ(std::make_tuple(realOf(drawn[0][0]), realOf(drawn[0][1]), intOf(drawn[0][2]), intOf(drawn[0][3])),
              std::make_tuple(0.0, 35.0, 1, 1));

    // Paid back after the sale was paid, in its session.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM refunds r JOIN vouchers v ON v.ticket_id = r.order_id JOIN payments p ON "
                      "p.ticket_id = r.order_id AND p.amount > 0 WHERE r.kind = 'voucher' AND r.created_at > p.paid_at "
                      "AND r.created_at >= v.sold_at AND r.session_id = p.session_id"),
              1);

    // This test has no server of its own, so it builds a pipeline over the seeded database. The
    // fixture is pointed at that database before its dependencies are read.
    PrimaryFixture fx;
    fx.database = &db();
    const auto pipeline = glimmerpad::network::buildPipeline(fx.deps(), fx.routes());
    const std::string token =
        fx.tokens.mint(glimmerpad::network::PermissionSet::all(), true, 1, std::chrono::hours(12)).token;
    auto req = lanRequest("GET", "/api/vouchers", {}, fx.sessionFor("dev-secondary").token, token);
    const auto reply = glimmerpad::test::waitFor(pipeline->handle(req));
    ASSERT_EQ(reply.status, 200) << reply.body;
    const auto list = nlohmann::json::parse(reply.body);
    ASSERT_EQ(list.size(), statusOf.size());
    int refunded = 0;
    for (const auto& v : list) {
        const std::string code = v.at("code");
        // A code that the table does not have gets an empty status from the map and so fails here.
        EXPECT_EQ(v.at("status"), statusOf[code]) << code;
        // A certificate without the refunded field counts as not refunded. Exactly one must carry
        // it, although two are void, which lets the list tell money paid back from a voided sale.
        refunded += v.value("refunded", false) ? 1 : 0;
        if (v.at("status") == "redeemed") {
            EXPECT_TRUE(v.at("redeemedTicketNumber").is_number()) << code;
        }
    }
    EXPECT_EQ(refunded, 1);
}

TEST_F(DemoData, TheMenuHasAChineseSecondLanguageRetiredItemsStockToWatchAndAnAddOn) {
    seed();
    EXPECT_EQ(text("SELECT menu_alt_locale FROM store_settings WHERE id = 1"), "zh");
    // The query joins the names of all matching rows, so a single expected name also proves that
    // no other service is retired. The product checks below work the same way.
    EXPECT_EQ(text("SELECT group_concat(name, ',') FROM services WHERE is_active = 0"), "Paraffin Dip");
    EXPECT_EQ(text("SELECT group_concat(name, ',') FROM products WHERE is_active = 0"), "Travel Shampoo 100ml");
    // One product has exactly three left and another has none. Retired products are left out of
    // both queries.
    EXPECT_EQ(text("SELECT group_concat(name, ',') FROM products WHERE is_active = 1 AND stock = 3"), "Cuticle Oil 15ml");
    EXPECT_EQ(text("SELECT group_concat(name, ',') FROM products WHERE is_active = 1 AND stock <= 0"), "Nail Strengthener");
    // Services appear twice in the join, once as the main service and once as the add-on, because
    // an add-on is itself a service.
    EXPECT_EQ(text("SELECT group_concat(a.name, ',') FROM service_add_ons l JOIN services s ON s.id = l.service_id "
                   "JOIN services a ON a.id = l.add_on_service_id WHERE s.name = 'Gel Manicure'"),
              "Nail Art");
    EXPECT_EQ(integer("SELECT COUNT(*) FROM service_add_ons"), 1);
    // Each piece only once, also when a later start fills the history's gap.
    seed(addCalendarDays(kDemoNow, 2), 5);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM services WHERE name = 'Paraffin Dip'"), 1);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM products WHERE name = 'Cuticle Oil 15ml'"), 1);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM service_add_ons"), 1);
}

namespace {

// Looks for bookings by their shape and not by id. Where exactly one is expected, the generated
// history must not happen to produce a second of that shape.
TEST_F(DemoData, ThisWeekHasEveryBookingShapeAndTheInboxItsRequests) {
    seed();
    const std::int64_t tomorrow = secsOf(QDateTime(addCalendarDays(kDemoNow, 1).date(), QTime(0, 0), Qt::LocalTime));
    const std::int64_t weekEnd = secsOf(QDateTime(addCalendarDays(kDemoNow, 7).date(), QTime(0, 0), Qt::LocalTime));
    // Counts the scheduled bookings from tomorrow up to, but not including, midnight seven days
    // ahead. The given condition is added to the query and must use the alias a for the
    // appointment.
    const auto thisWeek = [&](const std::string& where) {
        return integer("SELECT COUNT(*) FROM appointments a WHERE a.status = 'scheduled' AND a.scheduled_at >= ? AND "
                       "a.scheduled_at < ? AND " + where,
                       {tomorrow, weekEnd});
    };
    // Three different guest indexes go with only two guest rows, because the customer who booked
    // has index 0 and no guest row.
    EXPECT_EQ(thisWeek("(SELECT COUNT(DISTINCT guest_index) FROM appointment_services s WHERE s.appointment_id = a.id) = 3 "
                       "AND (SELECT COUNT(*) FROM appointment_guests g WHERE g.appointment_id = a.id) = 2"),
              1)
        << "a party of three";
    // All lines belong to one person but name two staff members, and at least one line starts
    // later than the booking itself. The single guest index keeps parties out of this count.
    EXPECT_EQ(thisWeek("(SELECT COUNT(DISTINCT staff_id) FROM appointment_services s WHERE s.appointment_id = a.id "
                       "AND s.guest_index = 0) = 2 AND (SELECT COUNT(DISTINCT guest_index) FROM appointment_services s "
                       "WHERE s.appointment_id = a.id) = 1 AND EXISTS (SELECT 1 FROM appointment_services s WHERE "
                       "s.appointment_id = a.id AND s.start_offset_min > 0)"),
              1)
        << "two stylists on one booking, the second after the first";
    // At least one and not exactly one, since ordinary bookings of the week may include such a
    // service as well.
    EXPECT_GE(thisWeek("EXISTS (SELECT 1 FROM appointment_services s JOIN services v ON v.id = s.service_id WHERE "
                       "s.appointment_id = a.id AND v.extra_times_json LIKE '%processing%')"),
              1)
        << "a service with processing time";
    // The appointment and the accepted request are joined by their cloud booking id.
    EXPECT_EQ(thisWeek("a.deposit_status = 'held' AND a.cloud_booking_id IN (SELECT cloud_booking_id FROM "
                       "booking_requests WHERE status = 'accepted')"),
              1)
        << "an online booking with its deposit held";
    EXPECT_EQ(thisWeek("a.id IN (SELECT reschedule_of_appointment_id FROM booking_requests WHERE status = 'pending')"), 1)
        << "an online booking with a pending reschedule request";

    const auto series = db().select("SELECT scheduled_at, occurrence_index FROM appointments WHERE series_id IS NOT NULL "
                                    "ORDER BY occurrence_index");
    ASSERT_EQ(series.size(), 4u);
    // Starts at the second booking and compares it with the one before. Dates are compared instead
    // of seconds, so a change of the clocks between two weeks does not matter.
    for (std::size_t i = 1; i < series.size(); ++i) {
        EXPECT_EQ(intOf(series[i][1]), static_cast<std::int64_t>(i));
        EXPECT_EQ(instantOf(series[i - 1][0]).date().addDays(7), instantOf(series[i][0]).date()) << "weekly";
    }
    // The first booking of the series lies in the coming week. As the others follow seven days
    // apart, they fall after that week.
    EXPECT_GE(intOf(series[0][0]), tomorrow);
    EXPECT_LT(intOf(series[0][0]), weekEnd);

    // The inbox: three new requests waiting, one accepted, one declined, and a customer's move.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM booking_requests WHERE status = 'pending' AND reschedule_of_appointment_id "
                      "IS NULL"),
              3);
    // Searches the JSON as plain text, so it depends on the key being written without spaces.
    // Index 1 is the second person of the party.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM booking_requests WHERE status = 'pending' AND guests_json IS NOT NULL AND "
                      "services_json LIKE '%\"guestIndex\":1%'"),
              1)
        << "a party of two";
    EXPECT_EQ(integer("SELECT COUNT(*) FROM booking_requests WHERE status = 'pending' AND has_conflict = 1"), 1);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM booking_requests WHERE status = 'accepted'"), 1);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM booking_requests WHERE status = 'rejected'"), 1);
    const auto move = db().select("SELECT r.original_start, a.scheduled_at, r.requested_start, r.expires_at, a.status "
                                  "FROM customer_reschedule_requests r JOIN appointments a ON a.id = r.appointment_id");
    ASSERT_EQ(move.size(), 1u);
    // The request keeps the start that the appointment had when the customer asked. Being equal to
    // the current start, it shows that the appointment has not moved while the request waits.
    EXPECT_EQ(intOf(move[0][0]), intOf(move[0][1])) << "parked at the appointment's start";
    EXPECT_GT(intOf(move[0][2]), intOf(move[0][1]));
    EXPECT_GT(intOf(move[0][3]), secsOf(kDemoNow)) << "still waiting for the store";
    EXPECT_EQ(textOf(move[0][4]), "scheduled");
    // Covers requests in every state. Each must have at least one service line, and each line must
    // have the three keys, whatever their values.
    for (const auto& lines : db().select("SELECT services_json FROM booking_requests")) {
        const auto parsed = nlohmann::json::parse(textOf(lines[0]));
        ASSERT_TRUE(parsed.is_array() && !parsed.empty());
        for (const auto& line : parsed)
            EXPECT_TRUE(line.contains("serviceId") && line.contains("staffId") && line.contains("sortOrder"));
    }
}

// The requests meant to wait without a clash find their stylists free whatever the day the store is made on:
// the day's generated bookings move with it.
TEST(DemoRequests, OnlyTheClashingRequestMeetsABookedStylistOnAnyDay) {
    // Seven days in a row cover every weekday, and four seeds for each make 28 stores. One day and
    // one seed could leave the stylists free by luck.
    for (const int day : {0, 1, 2, 3, 4, 5, 6})
    for (const std::uint64_t seed : {7u, 11u, 23u, 31u}) {
        SCOPED_TRACE("day " + std::to_string(day) + " seed " + std::to_string(seed));
        DemoStore store;
        store.seed(addCalendarDays(kDemoNow, day), seed);
        // Two times overlap when each begins before the other ends, so a booking that ends at
        // 11:00 does not clash with a request from 11:00. The appointment a request wants to move
        // is left out. IS NOT is needed there because most requests move none: comparing with null
        // by <> would give null and drop their rows.
        const auto clashing = store.db().select(
            "SELECT DISTINCT r.cloud_booking_id FROM booking_requests r, json_each(r.services_json) l "
            "JOIN appointment_services aps ON aps.staff_id = json_extract(l.value, '$.staffId') "
            "JOIN appointments a ON a.id = aps.appointment_id "
            "WHERE r.status = 'pending' AND a.status IN ('scheduled', 'checked_in') AND a.scheduled_at < r.requested_end "
            "AND a.end_at > r.requested_start AND a.id IS NOT r.reschedule_of_appointment_id "
            "ORDER BY r.cloud_booking_id");
        // With more than one clash the message names the second request. With none it prints the
        // marker for a value that is not text.
        ASSERT_EQ(clashing.size(), 1u) << textOf(clashing.size() > 1 ? clashing[1][0] : SqlValue(nullptr));
        EXPECT_EQ(textOf(clashing[0][0]), "demo-online-1005");
    }
}

} // namespace
