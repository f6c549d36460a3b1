// Shared row operations: customers with their first note, categories and services at the end of
// their lists, the settings row and its revision, appointment versions.

#include "core/database/ops/mutation_epoch.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/categories_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/services_table.h"

#include "ops_fixture.h"

#include <SQLiteCpp/Exception.h>

using namespace glimmerpad::db;
using glimmerpad::test::StoreTest;

namespace {

// These tests call the shared row operations on the fixture's store and then read the rows back,
// through the table objects or with plain SQL, so what is checked is what was stored and not just
// what a call returned. Table-driven cases share one store within a test, so rows pile up from
// case to case and some expected values depend on the order of the cases. Two small helpers create
// appointments at a chosen version and read that version back. The last suite covers the
// extra-time arithmetic and needs no store.
class RowOperations : public StoreTest {
protected:
    std::int64_t appointment(std::int64_t version, const std::string& status = "scheduled") {
        auto row = AppointmentsCompanion::insert(1, DateTime::fromSecsSinceEpoch(1'800'000'000), status);
        row.version = version;
        return db().appointments().insert(row);
    }
    // Reads the column with SQL instead of going through the operations under test, so a wrong
    // version cannot be hidden by them.
    std::int64_t version(std::int64_t appointmentId) {
        return integer("SELECT version FROM appointments WHERE id = ?", {appointmentId});
    }
};

} // namespace

TEST_F(RowOperations, CustomerRowsStoreCleanedContactsAndNotesApart) {
    struct Case {
        const char* label;
        std::string name;
        CustomerRowOptions options;
        std::string storedName;
        std::optional<std::string> phone, email, tags;
        std::optional<std::string> note; // the one customer note, or none
    };
    CustomerRowOptions usPrefix;
    // The digits are 14155550123: eleven of them with a leading 1, which is dropped to give
    // 4155550123.
    usPrefix.phone = " +1 (415) 555-0123 ";
    CustomerRowOptions elevenOther;
    // Also eleven digits, but starting with 2, so cutting by length alone would wrongly shorten
    // it.
    elevenOther.phone = "22345678901";
    CustomerRowOptions letters;
    letters.phone = "call me";
    // Blank contacts must come back as an absent value, not as an empty string.
    letters.email = "   ";
    CustomerRowOptions mail;
    mail.email = "  Ann.Lee@Example.COM ";
    mail.notes = "   ";
    CustomerRowOptions noted;
    noted.notes = "  allergic to latex \n";
    noted.tags = std::vector<std::string>{"vip", "常客"};
    // After the options come the expected name, phone, e-mail, tags and note; {} in one of the
    // last four means nothing may be stored there.
    const Case cases[] = {
        {"blank name", "   ", {}, "Guest", {}, {}, {}, {}},
        {"name trimmed, US prefix dropped", "  Ann Lee ", usPrefix, "Ann Lee", "4155550123", {}, {}, {}},
        {"eleven digits without the prefix stay whole", "Bo", elevenOther, "Bo", "22345678901", {}, {}, {}},
        {"letters only store no phone, blanks no e-mail", "Cy", letters, "Cy", {}, {}, {}, {}},
        {"e-mail lower-cased, blank notes make no note", "Di", mail, "Di", {}, "ann.lee@example.com", {}, {}},
        {"notes become one note, tags JSON", "Ed", noted, "Ed", {}, {}, R"(["vip","常客"])", "allergic to latex"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Customers of earlier cases stay in the store, so the checks below select by this id.
        const std::int64_t id = createCustomerRow(db(), c.name, c.options);
        const auto row = db().customers().selectOne(Where("id = ?", {id}));
        // Ends the test here if the row is missing, since the lines below dereference it.
        ASSERT_TRUE(row);
        EXPECT_EQ(row->name, c.storedName);
        EXPECT_EQ(row->phone, c.phone);
        EXPECT_EQ(row->email, c.email);
        EXPECT_EQ(row->tags, c.tags);
        EXPECT_EQ(row->deviceId, "local");
        EXPECT_FALSE(row->isGuest);
        EXPECT_EQ(row->version, 1);
        EXPECT_EQ(row->createdAt, row->updatedAt);
        // Counting the rows catches both a note made from blank text and a note written twice.
        EXPECT_EQ(integer("SELECT COUNT(*) FROM customer_notes WHERE customer_id = ?", {id}), c.note ? 1 : 0);
        if (c.note) {
            EXPECT_EQ(text("SELECT content FROM customer_notes WHERE customer_id = ?", {id}), c.note);
            // The note carries the same creation time as its customer, compared in the unit the
            // column holds.
            EXPECT_EQ(integer("SELECT created_at FROM customer_notes WHERE customer_id = ?", {id}),
                      row->createdAt.storedSeconds());
            EXPECT_EQ(text("SELECT note_type FROM customer_notes WHERE customer_id = ?", {id}), "general");
            EXPECT_EQ(text("SELECT device_id FROM customer_notes WHERE customer_id = ?", {id}), "local");
        }
    }
}

TEST_F(RowOperations, CustomerAndNoteAreWrittenTogetherOrNotAtAll) {
    // Makes the second of the two inserts fail. ABORT undoes just the failing statement, so the
    // customer row disappears only if the operation wraps both writes in one transaction.
    db().execute(
        "CREATE TEMP TRIGGER refuse_notes BEFORE INSERT ON customer_notes BEGIN SELECT RAISE(ABORT, 'no'); END");
    // Taken as a baseline, so the check holds whatever the fixture already put in the outbox.
    const std::int64_t outboxBefore = count("sync_outbox");
    CustomerRowOptions options;
    options.notes = "prefers mornings";
    options.isGuest = true;
    options.deviceId = "desk-2";
    EXPECT_THROW(createCustomerRow(db(), "Fay", options), SQLite::Exception);
    EXPECT_EQ(count("customers"), 0);
    EXPECT_EQ(count("sync_outbox"), outboxBefore) << "the customer's change record went with it";

    db().execute("DROP TRIGGER temp.refuse_notes");
    // The same options succeed once the trigger is gone, which shows that the trigger alone caused
    // the failure.
    const std::int64_t id = createCustomerRow(db(), "Fay", options);
    EXPECT_EQ(integer("SELECT is_guest FROM customers WHERE id = ?", {id}), 1);
    EXPECT_EQ(text("SELECT device_id FROM customers WHERE id = ?", {id}), "desk-2");
    EXPECT_EQ(count("customer_notes"), 1);
}

TEST_F(RowOperations, CategoriesAndServicesGoToTheEndOfTheirLists) {
    const std::int64_t hair = createCategoryRow(db(), "Hair", "service");
    EXPECT_EQ(integer("SELECT sort_order FROM categories WHERE id = ?", {hair}), 0);
    EXPECT_TRUE(isNull("SELECT name_alt FROM categories WHERE id = ?", {hair}));
    // The gap to 5 tells the possible rules apart: highest plus one gives 6, a count of rows would
    // give 1, and looking at active rows alone would give 0.
    db().execute("UPDATE categories SET is_active = 0, sort_order = 5 WHERE id = ?", {hair});
    const std::int64_t nails = createCategoryRow(db(), "Nails", "service", std::string("美甲"));
    EXPECT_EQ(integer("SELECT sort_order FROM categories WHERE id = ?", {nails}), 6) << "an inactive category counts";
    EXPECT_EQ(text("SELECT name_alt FROM categories WHERE id = ?", {nails}), "美甲");

    struct Case {
        const char* label;
        std::int64_t category;
        std::optional<std::int64_t> duration, estimated;
        std::vector<ExtraTimeSegment> extra;
        // The stored minutes are the column values as written; total and strict are the block
        // lengths worked out from them and the extra times.
        std::int64_t sortOrder, storedDuration, storedEstimated, total, strict;
        std::optional<std::string> extraJson;
    };
    // Order matters: the hair services get positions 0, 1 and 2 in turn, while the nails service
    // between them starts at 0 because each category is numbered on its own. In the last case the
    // estimate of 30 is the base, not the default duration of 45; strict adds blocked 10 and extra
    // servicing 5 for 45, and total also adds processing 20 for 65.
    const Case cases[] = {
        {"no durations", hair, {}, {}, {}, 0, 45, 45, 45, 45, {}},
        {"estimate 0 falls back to the duration", hair, 60, 0, {}, 1, 60, 0, 60, 60, {}},
        {"both 0 fall back to 45", nails, 0, 0, {}, 0, 0, 0, 45, 45, {}},
        {"extra times",
         hair,
         {},
         30,
         {{ExtraTimeKind::blocked, 10}, {ExtraTimeKind::processing, 20}, {ExtraTimeKind::extraServicing, 5}},
         2,
         45,
         30,
         65,
         45,
         R"([{"kind":"blocked","durationMinutes":10},{"kind":"processing","durationMinutes":20},)"
         R"({"kind":"extraServicing","durationMinutes":5}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Only the extra times are set, so the commission, price type and active checks below
        // cover the defaults.
        ServiceRowOptions options;
        options.extraTimes = c.extra;
        const std::int64_t id =
            createServiceRow(db(), c.category, "Cut", std::nullopt, 35.5, c.duration, c.estimated, options);
        const auto row = db().services().selectOne(Where("id = ?", {id}));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->sortOrder, c.sortOrder);
        EXPECT_EQ(row->durationMinutes, c.storedDuration);
        // A given 0 is kept as 0 in the column; the fallback affects the block lengths alone.
        EXPECT_EQ(row->estimatedMinutes, c.storedEstimated);
        EXPECT_EQ(row->totalBlockMinutes, c.total);
        EXPECT_EQ(row->strictBlockMinutes, c.strict);
        // Compared as text, so the key order and spacing of the JSON count too.
        EXPECT_EQ(row->extraTimesJson, c.extraJson);
        EXPECT_EQ(row->defaultCommissionRate, 0.4);
        EXPECT_EQ(row->commissionType, "percent");
        EXPECT_EQ(row->priceType, "fixed");
        EXPECT_TRUE(row->isActive);
    }

    // Price type, commission rate and commission type differ here from the defaults checked above,
    // so an option that was ignored would show.
    ServiceRowOptions given;
    given.priceType = "from";
    given.defaultCommissionRate = 0.5;
    given.commissionType = "flat";
    given.commissionFlat = 7.5;
    given.depositRequired = true;
    given.depositMode = "fixed";
    given.depositValue = 2000;
    given.addOnAutoPrompt = true;
    const auto row = db().services().selectOne(Where("id = ?", {createServiceRow(db(), nails, "Gel", std::string("光療"), 40.0, 45, 45, given)}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->nameAlt, "光療");
    EXPECT_EQ(row->priceType, "from");
    EXPECT_EQ(row->defaultCommissionRate, 0.5);
    EXPECT_EQ(row->commissionType, "flat");
    EXPECT_EQ(row->commissionFlat, 7.5);
    EXPECT_TRUE(row->bookingDepositRequired);
    EXPECT_EQ(row->bookingDepositMode, "fixed");
    EXPECT_EQ(row->bookingDepositValue, 2000);
    EXPECT_TRUE(row->addOnAutoPrompt);
}

TEST_F(RowOperations, SettingsRowIsReadOrCreatedAndItsRevisionFollowsTheVersion) {
    // Without a row, the first read has to create it; the second must return that same row and not
    // add another.
    db().execute("DELETE FROM store_settings");
    const auto first = readStoreSettings(db());
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(first.version, 1);
    EXPECT_EQ(first.currency, "USD");
    EXPECT_EQ(readStoreSettings(db()), first);
    EXPECT_EQ(count("store_settings"), 1);

    // Set by SQL to a number other than the initial 1, so the revision must be read from the row
    // as it is now.
    db().execute("UPDATE store_settings SET version = 7 WHERE id = 1");
    const std::string epoch = currentMutationEpoch(db(), "store-9");
    EXPECT_EQ(epoch.size(), 36u) << "a UUID";
    EXPECT_EQ(currentMutationEpoch(db(), "store-9"), epoch) << "created once";
    EXPECT_EQ(text("SELECT value FROM app_settings WHERE key = 'rebooking_mutation_epoch:store-9'"), epoch);
    EXPECT_EQ(storeSettingsRevision(db(), "store-9"), epoch + ":7");
    db().execute("UPDATE store_settings SET version = version + 1 WHERE id = 1");
    EXPECT_EQ(storeSettingsRevision(db(), "store-9"), epoch + ":8");
    // `first` was read while the version was 1, so the result ends in 1 although the stored row is
    // at 8 by now.
    EXPECT_EQ(storeSettingsRevision(db(), "store-9", std::string("e1"), first), "e1:1") << "given values are used";
    EXPECT_NE(storeSettingsRevision(db(), "other-store"), epoch + ":8") << "each store has its own epoch";
}

TEST_F(RowOperations, AppointmentWritesRaiseTheVersionByExactlyOne) {
    // Different starting versions separate adding one from writing a fixed number.
    const std::int64_t a = appointment(2), b = appointment(0), untouched = appointment(4);
    const std::int64_t outboxBefore = count("sync_outbox");

    // An empty list must change no row and leave no change record, rather than widen to the whole
    // table.
    EXPECT_EQ(bumpAppointmentVersion(db(), {}), 0);
    EXPECT_EQ(count("sync_outbox"), outboxBefore);
    EXPECT_EQ(bumpAppointmentVersion(db(), {a, b}), 2);
    EXPECT_EQ(version(a), 3);
    EXPECT_EQ(version(b), 1);
    EXPECT_EQ(version(untouched), 4);
    EXPECT_EQ(text("SELECT status FROM appointments WHERE id = ?", {a}), "scheduled") << "nothing else changes";
    // One update record for each of the two raised appointments, and none for the third.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM sync_outbox WHERE table_name = 'appointments' AND op = 'update'"), 2);

    AppointmentsCompanion partial;
    // With 50 in the partial row, the stored 4 must still become 5, as the new version is counted
    // from the row in the store.
    partial.version = 50;
    partial.status = "cancelled";
    // An explicit null differs from a field left unset: it clears the column.
    partial.bookedName = Value<std::string>::null();
    // Fills the name first, so the null check below cannot pass on a column that was empty all
    // along. This plain update leaves the version at 4.
    db().execute("UPDATE appointments SET booked_name = 'Ann' WHERE id = ?", {untouched});
    EXPECT_EQ(writeBumpingVersion(db().appointments(), partial, Where("id = ?", {untouched})), 1);
    EXPECT_EQ(version(untouched), 5) << "the partial row's version is ignored";
    EXPECT_EQ(text("SELECT status FROM appointments WHERE id = ?", {untouched}), "cancelled");
    EXPECT_TRUE(isNull("SELECT booked_name FROM appointments WHERE id = ?", {untouched}))
        << "an explicit null is written";
    EXPECT_EQ(version(a), 3);
}

// Processing time lengthens the total block but not the strict one; blocked and extra servicing
// time lengthen both. With a base of 30, processing 20 and 5 plus blocked 10 give a total of 65
// and a strict block of 40.
TEST(ExtraTimes, BlockSumsEachKindAndRefusesWhatCannotBeBlocked) {
    struct Case {
        const char* label;
        std::optional<std::string> text;
        std::int64_t total, strict;
    };
    const Case cases[] = {
        {"no text", std::nullopt, 30, 30},
        {"empty text", "", 30, 30},
        {"not a list", R"({"kind":"blocked"})", 30, 30},
        {"two of a kind add up",
         R"([{"kind":"processing","durationMinutes":20},{"kind":"processing","durationMinutes":5},)"
         R"({"kind":"blocked","durationMinutes":10}])",
         65, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ApptBlock block = computeApptBlock(30, c.text);
        EXPECT_EQ(block.totalBlockMin(), c.total);
        EXPECT_EQ(block.strictBlockMin(), c.strict);
    }
    // Broken JSON, a list element that is not an object, and an unknown kind all throw, whereas
    // valid JSON that is not a list counts above as no extra time.
    for (const char* bad : {"[{", R"([3])", R"([{"kind":"nap","durationMinutes":5}])"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(computeApptBlock(30, std::string(bad)), std::invalid_argument);
    }
    // The same text that makes computeApptBlock throw yields an empty list here, so the two must
    // not be swapped without thought.
    EXPECT_TRUE(decodeExtraTimes(std::string("[{")).empty()) << "the stored list of a screen reads as empty";
    const std::vector<ExtraTimeSegment> segments{{ExtraTimeKind::extraServicing, 15}};
    EXPECT_EQ(decodeExtraTimes(encodeExtraTimes(segments)), segments);
    // The arguments are duration, then estimate: a positive estimate wins, then the duration, and
    // 45 is used when both are 0.
    EXPECT_EQ(resolveBaseDur(60, 0), 60);
    EXPECT_EQ(resolveBaseDur(0, 0), 45);
    EXPECT_EQ(resolveBaseDur(60, 20), 20);
    // Starts from segments instead of JSON and must reach the same 45 and 65 as the service row
    // with these extra times.
    const ApptBlock mixed = apptBlockFromSegments(
        30, {{ExtraTimeKind::blocked, 10}, {ExtraTimeKind::processing, 20}, {ExtraTimeKind::extraServicing, 5}});
    EXPECT_EQ(mixed.strictBlockMin(), 45);
    EXPECT_EQ(mixed.totalBlockMin(), 65);
}
