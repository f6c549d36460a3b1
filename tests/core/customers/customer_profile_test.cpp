/*
 * Checks what editing and archiving a customer do to the stored rows. Requests go through the
 * customer routes of a CustomerServer, and the results are then read back with SQL from the same
 * store, so a reply and its effect are checked separately. The edit checks run as one sequence on
 * a single customer, and later steps rely on what earlier ones stored. The archive checks each
 * start from a freshly seeded set of bookings, and the refused or failed ones compare a text
 * snapshot of the store from before and after.
 */
#include "core/customers/customer_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::ordered_json;

namespace {

std::string customerPath(std::int64_t id) {
    return "/api/customers/" + std::to_string(id);
}

} // namespace

TEST(CustomerProfileEdit, StoresNormalisedValuesAndAuditsWhatChanged) {
    CustomerServer s;
    // The sync flag starts at 1 so that the first edit can be seen to reset it to 0.
    const auto ann = s.customer("Ann", {{"phone", std::string("5551234567")},
                                        {"tags", std::string(R"(["vip"])")},
                                        {"synced_to_cloud", std::int64_t{1}}});
    // Runs the query afresh at each call, so it gives the count at that moment.
    const auto audits = [&] { return s.count("audit_log", "entity_type = 'customer' AND action = 'profile_edited'"); };

    EXPECT_EQ(s.send("PATCH", customerPath(ann), {{"name", "  Ann  "}}).raw, R"({"success":true})");
    EXPECT_EQ(s.text("SELECT name FROM customers WHERE id = ?", {ann}), "  Ann  ") << "stored as sent";
    EXPECT_EQ(audits(), 0) << "the same name up to spaces is no change";
    // The flag is cleared even though this edit wrote no audit row, so the two effects are decided
    // separately.
    EXPECT_EQ(s.integer("SELECT synced_to_cloud FROM customers WHERE id = ?", {ann}), 0);

    // The keys are deliberately out of field order. The phone has eleven digits, 15557654321, and
    // loses its leading 1 to become 5557654321; the email is trimmed and put in lower case.
    const auto r = s.send("PATCH", customerPath(ann),
                          {{"tags", {"vip", "regular"}}, {"email", " ANN@Mail.COM "}, {"phone", "+1 (555) 765-4321"},
                           {"birthday", "1990-04-02"}, {"referralSource", nullptr}});
    ASSERT_EQ(r.status, 200) << r.raw;
    // In SQL, joining text with NULL gives NULL, so this one comparison also fails if any of the
    // three columns was left empty.
    EXPECT_EQ(s.text("SELECT phone || '|' || email || '|' || tags FROM customers WHERE id = ?", {ann}),
              R"(5557654321|ann@mail.com|["vip","regular"])");
    EXPECT_EQ(audits(), 1);
    // No id is needed in the query because this is still the only profile_edited row.
    EXPECT_EQ(s.text("SELECT after_json FROM audit_log WHERE action = 'profile_edited'"),
              R"({"changed":["phone","email","tags","birthday"]})")
        << "in field order whatever the body's; a null referral that was null is no change";
    EXPECT_EQ(s.integer("SELECT actor_staff_id FROM audit_log WHERE action = 'profile_edited'"), s.desk);

    // Clearing the phone with empty text stores NULL, not an empty string.
    EXPECT_EQ(s.send("PATCH", customerPath(ann), {{"phone", ""}}).status, 200);
    EXPECT_EQ(s.integer("SELECT phone IS NULL FROM customers WHERE id = ?", {ann}), 1);

    // The name alone would be acceptable. Sending it beside the refused notes field shows that a
    // refused body is not applied in part.
    const auto moved = s.send("PATCH", customerPath(ann), {{"name", "Zed"}, {"notes", "x"}});
    EXPECT_EQ(moved.status, 400);
    EXPECT_EQ(moved.error(), "customer_notes_moved");
    EXPECT_EQ(s.text("SELECT name FROM customers WHERE id = ?", {ann}), "  Ann  ");

    EXPECT_EQ(s.send("PATCH", customerPath(ann), {{"name", "Zed"}}, std::string("stale")).error(), "invalid_action_token");
    EXPECT_EQ(s.send("PATCH", customerPath(ann), {{"birthday", "someday"}}).status, 400);
    // The edits above have already added audit rows, so the check compares with a count taken here
    // and not with a fixed number.
    const std::int64_t before = audits();
    // A PATCH for an unknown id still answers 200, whereas DELETE answers 404 for the same id.
    EXPECT_EQ(s.send("PATCH", customerPath(9999), {{"name", "Nobody"}}).status, 200);
    EXPECT_EQ(audits(), before) << "an unknown id changes nothing";
}

// Seeds one customer, Ann, with a booking for each way an archive can treat it, plus Bea as the
// other party member. Members initialise in declaration order, so s must stay first: the customers
// and the time are all made through it. The time is read once, and a test later expects deleted_at
// to equal it exactly, which needs the server's clock to stand still meanwhile.
struct CustomerArchive : testing::Test {
    CustomerServer s;
    std::int64_t ann = s.customer("Ann", {{"phone", std::string("5551234567")}});
    std::int64_t bea = s.customer("Bea");
    std::int64_t now = s.nowSecs();
    std::int64_t solo = 0, party = 0, beasParty = 0, past = 0, checkedIn = 0;

    void SetUp() override {
        // The booking below refers to this chair as resource 1, which holds only while it is the
        // first row in the table.
        s.rows.insert("resources", {{"name", std::string("Chair")}, {"created_at", now}});
        // A future booking for Ann alone. The captured deposit of 2500 and the version of 2 give
        // the archive something to refund and to count up.
        solo = s.appointment(ann, now + 86400, "scheduled",
                             {{"deposit_amount_cents", std::int64_t{2500}},
                              {"deposit_status", std::string("captured")},
                              {"version", std::int64_t{2}}});
        s.rows.insert("appointment_resources",
                      {{"appointment_id", solo}, {"resource_id", std::int64_t{1}}, {"start_at", now + 86400},
                       {"end_at", now + 90000}});
        // Ann's own booking with Bea as guest 1. The next one is the reverse, with Ann as a guest
        // of Bea, so both directions of a handover are covered.
        party = s.appointment(ann, now + 2 * 86400);
        s.guest(party, 1, bea);
        beasParty = s.appointment(bea, now + 3 * 86400);
        s.guest(beasParty, 1, ann);
        // These two must be left alone for different reasons: this one is still scheduled but lies
        // in the past, and the next lies ahead but is already checked in.
        past = s.appointment(ann, now - 86400);
        checkedIn = s.appointment(ann, now + 3600, "checked_in");
    }

    // A missing appointment reads as "?", which equals no real status, so the comparison fails and
    // shows it.
    std::string status(std::int64_t appointment) {
        return s.text("SELECT status FROM appointments WHERE id = ?", {appointment}).value_or("?");
    }
    // Everything an archive touches, to compare before and after a failed one.
    std::string storeState() {
        // Row counts come first, to show inserted or deleted rows even in the tables whose
        // contents are not listed below.
        std::string out;
        for (const auto& table : {"customers", "appointments", "appointment_guests", "appointment_resources",
                                  "audit_log"})
            out += std::string(table) + ": " + std::to_string(s.count(table)) + "\n";
        // std::get throws when the value is NULL, so COALESCE turns a live customer's empty
        // deleted_at into 0.
        for (const auto& row : s.db->select("SELECT id, COALESCE(deleted_at, 0), name FROM customers ORDER BY id"))
            out += std::to_string(std::get<std::int64_t>(row[0])) + " " + std::to_string(std::get<std::int64_t>(row[1])) +
                   " " + std::get<std::string>(row[2]) + "\n";
        // A refund of -1 stands for NULL, which keeps "no refund recorded" apart from a refund of
        // 0.
        for (const auto& row : s.db->select("SELECT id, customer_id, status, COALESCE(deposit_refund_cents, -1), version "
                                            "FROM appointments ORDER BY id"))
            for (const auto& v : row)
                out += (std::holds_alternative<std::int64_t>(v) ? std::to_string(std::get<std::int64_t>(v))
                                                                : std::get<std::string>(v)) +
                       (&v == &row.back() ? "\n" : " ");
        // A handover changes the customer on a guest row without changing the number of rows, so
        // the pairs themselves are listed.
        for (const auto& row : s.db->select("SELECT appointment_id, customer_id FROM appointment_guests ORDER BY id"))
            out += std::to_string(std::get<std::int64_t>(row[0])) + "->" + std::to_string(std::get<std::int64_t>(row[1])) +
                   "\n";
        return out;
    }
};

TEST_F(CustomerArchive, CancelsSoloBookingsWithRefundsAndHandsPartiesOver) {
    // With nullopt the helper supplies a token that is accepted; an empty string, used further
    // down, counts as sending none. The device id is checked later on the placeholder.
    const auto r = s.call("DELETE", customerPath(ann), {}, std::nullopt, {{"X-Device-Id", "dev-secondary"}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.raw, R"({"success":true})");
    EXPECT_EQ(s.integer("SELECT deleted_at FROM customers WHERE id = ?", {ann}), now);

    EXPECT_EQ(status(solo), "cancelled");
    EXPECT_EQ(s.text("SELECT cancel_reason FROM appointments WHERE id = ?", {solo}), "Customer deleted");
    EXPECT_EQ(s.integer("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {solo}), 2500);
    // The version goes from 2 to 3: cancelling, refunding and releasing the chair count as one
    // change.
    EXPECT_EQ(s.integer("SELECT version FROM appointments WHERE id = ?", {solo}), 3);
    EXPECT_EQ(s.count("appointment_resources"), 0) << "the released booking gives its chair back";

    EXPECT_EQ(status(party), "scheduled") << "a party stays booked";
    // Ann is replaced by a placeholder customer marked as a guest and carrying the device id of
    // the request. Each booking gets its own, numbered in turn: Guest 1 here and Guest 2 in Bea's
    // party.
    EXPECT_EQ(s.text("SELECT c.name || '/' || c.is_guest || '/' || c.device_id FROM appointments a JOIN customers c ON "
                     "c.id = a.customer_id WHERE a.id = ?",
                     {party}),
              "Guest 1/1/dev-secondary");
    EXPECT_EQ(s.text("SELECT c.name FROM appointment_guests g JOIN customers c ON c.id = g.customer_id WHERE "
                     "g.appointment_id = ?",
                     {beasParty}),
              "Guest 2") << "Ann's place in Bea's party";
    EXPECT_EQ(status(past), "scheduled");
    EXPECT_EQ(status(checkedIn), "checked_in");

    EXPECT_EQ(s.count("audit_log", "action = 'archived'"), 1);
    EXPECT_EQ(s.integer("SELECT actor_staff_id FROM audit_log WHERE action = 'archived'"), s.desk);
    const auto after = s.text("SELECT after_json FROM audit_log WHERE action = 'archived'");
    // The expected text is built from local time, as Qt does by default, so the check does not
    // depend on the time zone of the machine.
    EXPECT_EQ(after, json({{"deletedAt", QDateTime::fromSecsSinceEpoch(now)
                                             .toString("yyyy-MM-ddTHH:mm:ss.zzz")
                                             .toStdString()}})
                         .dump());

    // Gone from the directory and the search, still readable by id.
    EXPECT_EQ(s.get("/api/customers?q=ann").body.size(), 0u);
    EXPECT_EQ(s.get("/api/customers/membership?q=ann").body.size(), 0u);
    EXPECT_EQ(s.get(customerPath(ann) + "/tier").status, 200);
}

TEST_F(CustomerArchive, NeedsALiveTokenAndAKnownCustomer) {
    const std::string initial = storeState();
    EXPECT_EQ(s.call("DELETE", customerPath(ann), {}, std::string()).error(), "missing_action_token");
    EXPECT_EQ(s.call("DELETE", customerPath(ann), {}, std::string("stale")).error(), "invalid_action_token");
    const auto unknown = s.call("DELETE", customerPath(9999));
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.error(), "customer_not_found");
    // One comparison at the end covers all three refusals, since a change made by any of them
    // would still show.
    EXPECT_EQ(storeState(), initial) << "no archive and no audit row";
}

TEST_F(CustomerArchive, AFaultAtAnyStepRollsEverythingBack) {
    const std::string initial = storeState();
    // Each step of the archive, made to fail in turn by a trigger on the rows it writes.
    struct Step {
        const char* name;
        // The timing, event and table part of a CREATE TRIGGER statement, pasted in as it stands.
        const char* trigger;
    };
    // Each entry needs a seeded row that makes the archive perform that write. Without one the
    // trigger would not fire, the DELETE would succeed, and the check for 500 would fail.
    const Step steps[] = {
        {"archive stamp", "BEFORE UPDATE OF deleted_at ON customers"},
        {"audit row", "BEFORE INSERT ON audit_log"},
        {"placeholder", "BEFORE INSERT ON customers"},
        {"hand over the guest place", "BEFORE UPDATE OF customer_id ON appointment_guests"},
        {"cancel the solo booking", "BEFORE UPDATE OF status ON appointments"},
        {"release its resources", "BEFORE DELETE ON appointment_resources"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // RAISE(ABORT) undoes only the statement that hit it and leaves the transaction open, so
        // undoing the earlier steps is up to the archive. A TEMP trigger belongs to its
        // connection, so the requests must run on the one behind s.db.
        s.db->execute(std::string("CREATE TEMP TRIGGER archive_fault ") + step.trigger +
                      " BEGIN SELECT RAISE(ABORT, 'injected fault'); END");
        const auto r = s.call("DELETE", customerPath(ann));
        // This must not become an ASSERT: leaving here would skip the DROP below.
        EXPECT_EQ(r.status, 500);
        // The name is reused on each pass, so a trigger left behind would make the next CREATE
        // fail.
        s.db->execute("DROP TRIGGER archive_fault");
        EXPECT_EQ(storeState(), initial);
    }
    EXPECT_EQ(s.call("DELETE", customerPath(ann)).status, 200) << "and the archive still works afterwards";
}
