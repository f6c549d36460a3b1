// The import applier over a fresh store, one table of rows per kind: what each row answers and
// what it leaves in the store.

#include "core/data_import/import_applier.h"
#include "core/data_import/import_decimal.h"
#include "core/data_import/import_result_store.h"
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using dataimport::ImportApplier;
using dataimport::ImportOutcome;
using dataimport::ImportPayload;
using dataimport::ImportResultStore;
using dataimport::ImportRowResult;
using nlohmann::ordered_json;

// The results store and the applier are built from *db, so db has to be declared before them:
// members are initialised in this order and destroyed in the reverse one. Each test gets a new
// in-memory database.
struct Applier : ::testing::Test {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    ImportResultStore results{*db};
    // Noon of a fixed day, local time: a day ahead and a day behind stay on either side of it.
    db::DateTime now = db::DateTime::fromQDateTime(QDateTime(QDate(2031, 5, 14), QTime(12, 0)));
    // The clock reads the member now at each call, so past and future are judged against the fixed
    // noon and not against the day the test runs.
    ImportApplier applier{*db, results, [this] { return now; }};

    // Writes the job out as JSON text and parses it again, so the rows pass through the same
    // reading as a received payload. An exception from the applier reaches the test.
    std::vector<ImportRowResult> apply(const std::string& kind, ordered_json rows, const std::string& jobId = "job-1",
                                       int version = 1) {
        const ordered_json body{{"jobId", jobId}, {"dataType", kind}, {"schemaVersion", version}, {"rows", rows}};
        const auto payload = ImportPayload::parse(body.dump());
        EXPECT_TRUE(payload);
        return applier.apply(*payload).rows;
    }
    // Reads one integer cell, whether a count, an id or a time. std::get throws when the cell is
    // null or of another type, so a wrong column type fails the test instead of reading as 0.
    std::int64_t count(const std::string& sql, std::vector<db::SqlValue> binds = {}) {
        return std::get<std::int64_t>(*db->selectValue(sql, binds));
    }
    std::string text(const std::string& sql, std::vector<db::SqlValue> binds = {}) {
        return std::get<std::string>(*db->selectValue(sql, binds));
    }
    // A whole amount can come back from SQLite as an integer, depending on the column's type, so
    // both number types are accepted.
    double real(const std::string& sql, std::vector<db::SqlValue> binds = {}) {
        const auto v = *db->selectValue(sql, binds);
        if (const auto* d = std::get_if<double>(&v))
            return *d;
        return static_cast<double>(std::get<std::int64_t>(v));
    }
    // Gives local time as text without a zone: local(1, 10) is "2031-05-15T10:00:00". The day
    // offset counts from the same date as now.
    static std::string local(int dayOffset, int hour) {
        return QDateTime(QDate(2031, 5, 14).addDays(dayOffset), QTime(hour, 0)).toString(Qt::ISODate).toStdString();
    }
};

// An expected row without a reason. Skipped rows use it too, since only failures carry a reason.
ImportRowResult ok(std::int64_t row, ImportOutcome outcome = ImportOutcome::created) { return {row, outcome, std::nullopt}; }
ImportRowResult failed(std::int64_t row, const char* reason) { return {row, ImportOutcome::failed, reason}; }

TEST_F(Applier, MenuRowsRoundPricesToCentsAndRecogniseTheirServices) {
    // "Cut" in "Hair" is there before the import. Row 1 differs from it only in case and outer
    // blanks, so it must be recognised and skipped.
    const std::int64_t hair = db::createCategoryRow(*db, "Hair", "service");
    db::createServiceRow(*db, hair, "Cut", std::nullopt, 30.0, 30, 30);
    const std::int64_t old = db::createCategoryRow(*db, "Nails", "service");
    db->execute("UPDATE categories SET is_active = 0 WHERE id = ?", {old});
    // Prices are expected as text: row 9 sends the number 5 and fails as row_error, while text
    // that is negative or no number fails as invalid_price. Row 4 finds the "Gel" that row 3 has
    // just made, so services of the same job are recognised. "1.5e1" is 15, and the row number
    // 10.7 is reported as 10.
    const auto rows = apply("menu", ordered_json::array({
        {{"row", 1}, {"category", " hair "}, {"name", "CUT "}, {"price", "30"}},
        {{"row", 2}, {"category", "Hair"}, {"name", "Colour"}, {"price", "12.345"}, {"durationMinutes", 90}},
        {{"row", 3}, {"category", "Nails"}, {"name", "Gel"}, {"price", " 12.5 "}, {"nameAlt", "凝膠"}},
        {{"row", 4}, {"category", "NAILS"}, {"name", "gel"}, {"price", "99"}},
        {{"row", 5}, {"category", "Hair"}, {"name", "Wash"}, {"price", "-1"}},
        {{"row", 6}, {"category", "Hair"}, {"name", "Wash"}, {"price", "abc"}},
        {{"row", 7}, {"category", "Hair"}, {"name", "Wash"}, {"price", "5"}, {"durationMinutes", 0}},
        {{"row", 8}, {"category", "  "}, {"name", "Wash"}, {"price", "5"}},
        {{"row", 9}, {"category", "Hair"}, {"name", "Wash"}, {"price", 5}},
        {{"row", 10.7}, {"category", "Hair"}, {"name", "Toner"}, {"price", "1.5e1"}},
    }));
    // There is one result for each row, in the order sent, and a failed row does not stop those
    // after it.
    const std::vector<ImportRowResult> expected{
        ok(1, ImportOutcome::skippedExists), ok(2), ok(3), ok(4, ImportOutcome::skippedExists),
        failed(5, "invalid_price"), failed(6, "invalid_price"), failed(7, "invalid_duration"),
        failed(8, "row_error"), failed(9, "row_error"), ok(10)};
    EXPECT_EQ(rows, expected);
    EXPECT_DOUBLE_EQ(real("SELECT price FROM services WHERE name = 'Colour'"), 12.35) << "whole cents, half away from zero";
    EXPECT_EQ(count("SELECT duration_minutes FROM services WHERE name = 'Colour'"), 90);
    EXPECT_EQ(count("SELECT duration_minutes FROM services WHERE name = 'Gel'"), 45) << "the writer's default";
    EXPECT_EQ(text("SELECT name_alt FROM services WHERE name = 'Gel'"), "凝膠");
    EXPECT_DOUBLE_EQ(real("SELECT price FROM services WHERE name = 'Toner'"), 15.0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM categories WHERE name = 'Nails' AND is_active = 1"), 1)
        << "an inactive category is not matched: a new active one is made";
    // "Hair" is active, so its rows join the existing category instead of making a second one.
    EXPECT_EQ(count("SELECT category_id FROM services WHERE name = 'Colour'"), hair);
}

TEST_F(Applier, CustomersAreDuplicatesByPhoneKeyElseByEmail) {
    // Builds the optional contact fields. A missing phone or email stays absent, which is not the
    // same as an empty text.
    const auto contact = [](std::optional<std::string> phone, std::optional<std::string> email) {
        db::CustomerRowOptions o;
        o.phone = std::move(phone);
        o.email = std::move(email);
        return o;
    };
    db::createCustomerRow(*db, "Amelia", contact("555-123-4567", "amelia@example.com"));
    db::createCustomerRow(*db, "Ben", contact(std::nullopt, "ben@example.com"));
    // The phone of a deleted customer does not block an import: row 6 brings the same number and
    // is created.
    const std::int64_t gone = db::createCustomerRow(*db, "Gone", contact("555-000-0000", std::nullopt));
    db->execute("UPDATE customers SET deleted_at = 1 WHERE id = ?", {gone});
    // The phone decides when there is one. "+1 (555) 123-4567" comes down to Amelia's 5551234567,
    // so row 1 is skipped. Row 2 has no phone and is matched by email, without regard to blanks or
    // case. Row 3 carries Ben's email but an unknown phone, so the email is not asked and the
    // customer is created. Row 7 fails on its birthday, and row 9 has no name.
    const auto rows = apply("customers", ordered_json::array({
        {{"row", 1}, {"name", "A. Hartwell"}, {"phone", "+1 (555) 123-4567"}},
        {{"row", 2}, {"name", "Ben again"}, {"email", "  BEN@example.com "}},
        {{"row", 3}, {"name", "New phone"}, {"phone", "555 999 0000"}, {"email", "ben@example.com"}},
        {{"row", 4}, {"name", "Twin one"}, {"phone", "555 777 1111"}},
        {{"row", 5}, {"name", "Twin two"}, {"phone", "(555) 777-1111"}},
        {{"row", 6}, {"name", "Returning"}, {"phone", "5550000000"}},
        {{"row", 7}, {"name", "Bad date"}, {"birthday", "31/02/1990"}},
        {{"row", 8}, {"name", "Born"}, {"birthday", "1990-02-03"}, {"notes", "Likes tea"}},
        {{"row", 9}, {"phone", "555 111 2222"}},
    }));
    const std::vector<ImportRowResult> expected{
        ok(1, ImportOutcome::skippedExists), ok(2, ImportOutcome::skippedExists), ok(3), ok(4), ok(5), ok(6),
        failed(7, "invalid_birthday"), ok(8), failed(9, "row_error")};
    EXPECT_EQ(rows, expected);
    // Phones are stored as digits only, so both spellings of the number are found under
    // 5557771111.
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers WHERE phone = '5557771111'"), 2)
        << "customers of this job do not join the known keys";
    // The notes of a row are kept as a customer note of their own.
    EXPECT_EQ(text("SELECT content FROM customer_notes n JOIN customers c ON c.id = n.customer_id WHERE c.name = 'Born'"),
              "Likes tea");
}

TEST_F(Applier, AppointmentsSkipThePastAndTheBookedAndBookRoomsThatFit) {
    const std::int64_t customer = db::createCustomerRow(*db, "Amelia", {});
    const std::int64_t deleted = db::createCustomerRow(*db, "Gone", {});
    db->execute("UPDATE customers SET deleted_at = 1 WHERE id = ?", {deleted});
    db->execute("INSERT INTO staff (name, pin) VALUES ('Mia', 'x')");
    const std::int64_t staff = count("SELECT MAX(id) FROM staff");
    const std::int64_t hair = db::createCategoryRow(*db, "Hair", "service");
    const std::int64_t colour = db::createServiceRow(*db, hair, "Colour", std::nullopt, 80.0, 30, 0);
    // With an estimate of 0 the length falls back to the duration: 30 minutes plus 15 of
    // processing make the 45 checked below.
    db->execute("UPDATE services SET estimated_minutes = 0, extra_times_json = ? WHERE id = ?",
                {std::string(R"([{"kind":"processing","durationMinutes":15}])"), colour});
    const std::int64_t retired = db::createServiceRow(*db, hair, "Old", std::nullopt, 10.0, 30, 30);
    db->execute("UPDATE services SET is_active = 0 WHERE id = ?", {retired});
    // The room takes one appointment at a time, so a single overlapping booking is enough to fill
    // it.
    db->execute("INSERT INTO resources (name, capacity, created_at) VALUES ('Room', 1, 0)");
    const std::int64_t room = count("SELECT MAX(id) FROM resources");
    db->execute("INSERT INTO service_resources (service_id, resource_id) VALUES (?, ?)", {colour, room});
    // Another customer holds the room tomorrow at 10:00; Amelia's appointment the day after at 9:00 was cancelled.
    const std::int64_t other = db::createCustomerRow(*db, "Other", {});
    // Gives in seconds the same moment that local() writes as text, so the stored rows can be
    // found by the time that was sent.
    const auto at = [](int day, int hour) {
        return QDateTime(QDate(2031, 5, 14).addDays(day), QTime(hour, 0)).toSecsSinceEpoch();
    };
    db->execute("INSERT INTO appointments (customer_id, scheduled_at, end_at, status) VALUES (?, ?, ?, 'scheduled')",
                {other, at(1, 10), at(1, 11)});
    // The largest id belongs to the appointment inserted just before, so nothing may be inserted
    // between the two statements.
    db->execute("INSERT INTO appointment_resources (appointment_id, resource_id, start_at, end_at) VALUES (?, ?, ?, ?)",
                {count("SELECT MAX(id) FROM appointments"), room, at(1, 10), at(1, 11)});
    // Row 4 asks for this customer and time. It is expected to be skipped although the appointment
    // is cancelled, so a second import does not bring a cancelled visit back.
    db->execute("INSERT INTO appointments (customer_id, scheduled_at, status) VALUES (?, ?, 'cancelled')",
                {customer, at(2, 9)});
    const ordered_json line{{"serviceId", colour}, {"staffId", staff}};
    const ordered_json lines = ordered_json::array({line});
    // Row 3 lies a day before the fixed clock and is skipped, not failed. Rows 5 and 6 are in the
    // future but carry a zone, "Z" or "+08:00", and only local times without one are accepted.
    // Rows 7 and 8 name a deleted customer and an inactive service; both count as missing
    // references, although their rows still exist.
    const auto rows = apply("appointments", ordered_json::array({
        {{"row", 1}, {"customerId", customer}, {"scheduledAt", local(1, 10)}, {"lines", lines}},
        {{"row", 2}, {"customerId", customer}, {"scheduledAt", local(3, 10)}, {"lines", lines}, {"durationMinutes", 50},
         {"notes", "Root touch-up"}},
        {{"row", 3}, {"customerId", customer}, {"scheduledAt", local(-1, 10)}, {"lines", lines}},
        {{"row", 4}, {"customerId", customer}, {"scheduledAt", local(2, 9)}, {"lines", lines}},
        {{"row", 5}, {"customerId", customer}, {"scheduledAt", "2031-05-20T10:00:00Z"}, {"lines", lines}},
        {{"row", 6}, {"customerId", customer}, {"scheduledAt", "2031-05-20T10:00:00+08:00"}, {"lines", lines}},
        {{"row", 7}, {"customerId", deleted}, {"scheduledAt", local(4, 10)}, {"lines", lines}},
        {{"row", 8}, {"customerId", customer}, {"scheduledAt", local(4, 11)},
         {"lines", ordered_json::array({ordered_json{{"serviceId", retired}, {"staffId", staff}}})}},
        {{"row", 9}, {"customerId", customer}, {"scheduledAt", local(4, 12)}, {"lines", ordered_json::array()}},
        {{"row", 10}, {"customerId", customer}, {"scheduledAt", local(4, 13)}, {"lines", lines}, {"durationMinutes", -5}},
    }));
    const std::vector<ImportRowResult> expected{
        ok(1), ok(2), ok(3, ImportOutcome::skippedPast), ok(4, ImportOutcome::skippedExists),
        failed(5, "invalid_scheduled_at"), failed(6, "invalid_scheduled_at"), failed(7, "reference_missing"),
        failed(8, "reference_missing"), failed(9, "empty_lines"), failed(10, "invalid_duration")};
    EXPECT_EQ(rows, expected);
    // The other customer has an appointment at the same time, so the customer id is needed to find
    // the imported one.
    const auto first = db->select("SELECT id, end_at - scheduled_at, override_minutes, status, device_id FROM appointments "
                                  "WHERE scheduled_at = ? AND customer_id = ?",
                                  {at(1, 10), customer});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(first[0][1]), 45 * 60) << "30 minutes of duration and 15 of processing";
    // The row gave no duration, so the override stays null and the length comes from the service.
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(first[0][2]));
    EXPECT_EQ(std::get<std::string>(first[0][4]), "primary");
    EXPECT_EQ(count("SELECT COUNT(*) FROM appointment_resources WHERE appointment_id = ?", {first[0][0]}), 0)
        << "the full room is left out; the appointment is still made";
    const auto second = db->select("SELECT id, override_minutes, notes FROM appointments WHERE scheduled_at = ?", {at(3, 10)});
    ASSERT_EQ(second.size(), 1u);
    // A duration given in the row is stored as the override.
    EXPECT_EQ(std::get<std::int64_t>(second[0][1]), 50);
    // Nobody holds the room on the third day, so this appointment gets it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM appointment_resources WHERE appointment_id = ?", {second[0][0]}), 1);
    // The lines of an appointment are numbered from 0 and keep the staff member they were sent
    // with.
    EXPECT_EQ(count("SELECT COUNT(*) FROM appointment_services WHERE appointment_id = ? AND staff_id = ? AND sort_order = 0",
                    {second[0][0], staff}),
              1);
}

TEST_F(Applier, AnAppointmentThatFailsHalfWrittenLeavesNothingOfItself) {
    const std::int64_t customer = db::createCustomerRow(*db, "Amelia", {});
    db->execute("INSERT INTO staff (name, pin) VALUES ('Mia', 'x')");
    const std::int64_t staff = count("SELECT MAX(id) FROM staff");
    const std::int64_t hair = db::createCategoryRow(*db, "Hair", "service");
    const std::int64_t cut = db::createServiceRow(*db, hair, "Cut", std::nullopt, 30.0, 30, 30);
    // The second service line of any appointment cannot be written.
    db->execute("CREATE TEMP TRIGGER refuse_second_line BEFORE INSERT ON appointment_services WHEN NEW.sort_order = 1 "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const ordered_json line{{"serviceId", cut}, {"staffId", staff}};
    // Row 1 sends the line twice. Its appointment and first line are written before the second,
    // with sort_order 1, is refused, so there is something to undo. Row 2 has one line, never
    // meets the trigger and must still be booked, which shows that only the failing row is rolled
    // back and not the job.
    const auto rows = apply("appointments", ordered_json::array({
        {{"row", 1}, {"customerId", customer}, {"scheduledAt", local(1, 10)}, {"lines", ordered_json::array({line, line})}},
        {{"row", 2}, {"customerId", customer}, {"scheduledAt", local(1, 12)}, {"lines", ordered_json::array({line})}},
    }));
    EXPECT_EQ(rows, (std::vector<ImportRowResult>{failed(1, "row_error"), ok(2)}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM appointments"), 1) << "the failed appointment's own row is gone";
    // The one line left belongs to row 2; the first line of row 1 went with its appointment.
    EXPECT_EQ(count("SELECT COUNT(*) FROM appointment_services"), 1);
}

TEST_F(Applier, GiftCardsKeepTheirOpeningBalancesInCents) {
    db->execute("INSERT INTO gift_cards (code, balance) VALUES ('GC-1', 5)");
    // Codes lose their outer blanks but keep their case: "gc-1" is a new card beside "GC-1", and
    // row 8 is skipped because row 1 has just made GC-2. A balance of 1000000 is still accepted,
    // one cent more is not, and neither is a negative one. Row 9 sends active as text instead of
    // true or false, which fails the row as a whole.
    const auto rows = apply("giftcards", ordered_json::array({
        {{"row", 1}, {"code", " GC-2 "}, {"balance", "10.125"}, {"active", true}, {"issuedAt", "2030-01-02T09:30:00"}},
        {{"row", 2}, {"code", "GC-3"}, {"balance", "0"}, {"active", false}},
        {{"row", 3}, {"code", "GC-1"}, {"balance", "20"}, {"active", true}},
        {{"row", 4}, {"code", "gc-1"}, {"balance", "1000000"}, {"active", true}},
        {{"row", 5}, {"code", "GC-5"}, {"balance", "1000000.01"}, {"active", true}},
        {{"row", 6}, {"code", "GC-6"}, {"balance", "-3"}, {"active", true}},
        {{"row", 7}, {"code", "  "}, {"balance", "3"}, {"active", true}},
        {{"row", 8}, {"code", "GC-2"}, {"balance", "3"}, {"active", true}},
        {{"row", 9}, {"code", "GC-9"}, {"balance", "3"}, {"active", "yes"}},
    }));
    const std::vector<ImportRowResult> expected{
        ok(1), ok(2), ok(3, ImportOutcome::skippedExists), ok(4), failed(5, "invalid_balance"),
        failed(6, "invalid_balance"), failed(7, "invalid_code"), ok(8, ImportOutcome::skippedExists), failed(9, "row_error")};
    EXPECT_EQ(rows, expected);
    // 10.125 is half a cent above 10.12 and is rounded up to 10.13.
    EXPECT_DOUBLE_EQ(real("SELECT balance FROM gift_cards WHERE code = 'GC-2'"), 10.13);
    // The issue time has no zone and is read as local time; it becomes the card's creation time.
    EXPECT_EQ(count("SELECT created_at FROM gift_cards WHERE code = 'GC-2'"),
              QDateTime(QDate(2030, 1, 2), QTime(9, 30)).toSecsSinceEpoch());
    EXPECT_EQ(count("SELECT COUNT(*) FROM gift_card_transactions t JOIN gift_cards g ON g.id = t.gift_card_id "
                    "WHERE g.code = 'GC-3'"),
              0)
        << "no opening transaction for a zero balance";
    EXPECT_EQ(text("SELECT reason FROM gift_card_transactions t JOIN gift_cards g ON g.id = t.gift_card_id "
                   "WHERE g.code = 'GC-2'"),
              "Imported opening balance");
    EXPECT_EQ(text("SELECT after_json FROM audit_log WHERE action = 'gift_card_imported' ORDER BY id LIMIT 1"),
              R"({"balance":10.13,"active":true})");
    // The second entry is GC-3: a card without a balance gets no transaction but is still written
    // to the audit log.
    EXPECT_EQ(text("SELECT after_json FROM audit_log WHERE action = 'gift_card_imported' ORDER BY id LIMIT 1 OFFSET 1"),
              R"({"balance":0.0,"active":false})");
}

TEST_F(Applier, AJobCommitsWithItsStoredResultOrNotAtAll) {
    // This job stays stored until the end of the test, so each later count of 1 means that no
    // other job has added a result.
    const auto rows = apply("customers", ordered_json::array({{{"row", 1}, {"name", "Kept"}}}), "job-a");
    ASSERT_EQ(rows.size(), 1u);
    const auto stored = results.pending();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].jobId, "job-a");
    EXPECT_EQ(stored[0].dataType, "customers");
    EXPECT_EQ(stored[0].rows, rows);

    // A row without its number ends the job: nothing of it stays, its result included.
    const ordered_json broken = ordered_json::array({{{"row", 1}, {"name", "Lost"}}, {{"name", "No number"}}});
    // Other bad rows are reported as failed, but this one throws out of the whole apply. The valid
    // first row, "Lost", must be undone with it.
    EXPECT_THROW(apply("customers", broken, "job-b"), std::invalid_argument);
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers WHERE name = 'Lost'"), 0);
    EXPECT_EQ(results.pending().size(), 1u);

    // An unknown version or kind writes nothing.
    const std::int64_t before = count("SELECT COUNT(*) FROM customers");
    // A try block is used because the texts are checked too: message() gives the bare sentence,
    // what() puts the type name before it. Reaching the line after apply() means that nothing was
    // thrown.
    try {
        apply("customers", ordered_json::array({{{"row", 1}, {"name", "V2"}}}), "job-c", 2);
        ADD_FAILURE() << "schema version 2 was applied";
    } catch (const dataimport::ImportUnsupportedException& e) {
        EXPECT_EQ(e.message(), "unsupported schemaVersion 2");
        EXPECT_STREQ(e.what(), "ImportUnsupportedException: unsupported schemaVersion 2");
    }
    // The kind is refused even though the job has no rows to apply.
    EXPECT_THROW(apply("products", ordered_json::array(), "job-d"), dataimport::ImportUnsupportedException);
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers"), before);
    EXPECT_EQ(results.pending().size(), 1u);

    // An unreadable stored result is skipped and stays.
    db->execute("INSERT INTO app_settings (key, value) VALUES ('import_job_result:bad', '{\"rows\": 3}')");
    // The stored text is valid JSON, but its rows are a number instead of a list. Reading passes
    // over it without an exception and still returns job-a.
    EXPECT_EQ(results.pending().size(), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM app_settings WHERE key = 'import_job_result:bad'"), 1);
    results.remove("job-a");
    // The unreadable entry is still in the table, yet it does not appear among the pending
    // results.
    EXPECT_TRUE(results.pending().empty());
}

// A version is a whole number the appliers know; anything else reads as a version none knows.
TEST(ImportPayloadVersion, OnlyAWholeNumberInRangeIsAVersion) {
    // "1.0" is whole and counts as 1, while 1.5 does not. The last two lie beyond the signed
    // 64-bit range, which ends near 9.22e18, so they must be turned away before any conversion.
    // Each refused value reads as -1.
    const std::vector<std::pair<std::string, std::int64_t>> cases{
        {"1", 1}, {"1.0", 1}, {"1.5", -1}, {"1e300", -1}, {"-1e300", -1}, {"18446744073709551615", -1}, {"9.3e18", -1},
    };
    for (const auto& [written, version] : cases) {
        SCOPED_TRACE(written);
        // The version is put in without quotes, so the parser sees the number exactly as written,
        // as an integer or in decimal or exponent form.
        const auto payload = ImportPayload::parse(R"({"jobId":"j","dataType":"customers","schemaVersion":)" + written +
                                                  R"(,"rows":[]})");
        ASSERT_TRUE(payload);
        EXPECT_EQ(payload->schemaVersion, version);
    }
}

TEST(ImportDecimal, ReadsTextDigitByDigit) {
    // An empty rounded means that the text must be refused. Otherwise it holds the size in cents
    // without the sign, which is kept apart in negative.
    struct Case {
        const char* text;
        std::optional<std::int64_t> rounded;
        bool negative = false;
    };
    // Halves round away from zero on the written digits: 12.345 is 1234.5 cents and gives 1235,
    // 12.344999 stays at 1234, and 125e-3 is 12.5 cents and gives 13. "-0.01" is 1 with the
    // negative mark, but "-0" is not negative. 1e20 would be 1e22 cents, more than 64 bits hold.
    // "inf", "NaN" and "0x10" are refused, although the C library's number parsing accepts them.
    const Case cases[] = {
        {"12.345", 1235}, {"12.344999", 1234}, {"10.125", 1013}, {" 7 ", 700}, {"1.5e1", 1500}, {"125e-3", 13},
        {"0.004", 0}, {"-0", 0}, {"-0.01", 1, true}, {"+3.", 300}, {".5", 50}, {"1e20", std::nullopt},
        {"abc", std::nullopt}, {"1.2.3", std::nullopt}, {"", std::nullopt}, {"inf", std::nullopt}, {"NaN", std::nullopt},
        {"1e", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = dataimport::parseDecimalCents(c.text);
        // Both sides must agree on having a value before either is read; a mismatch ends the test
        // here.
        ASSERT_EQ(parsed.has_value(), c.rounded.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->rounded, *c.rounded);
            EXPECT_EQ(parsed->negative, c.negative);
        }
    }
}

} // namespace
} // namespace glimmerpad::test
