// The staff list and its changes: creation (the first one without a token), edits, order,
// deactivation, and who may touch an owner.

#include "core/database/ops/app_settings_store.h"
#include "core/database/tables/audit_log_table.h"
#include "core/database/tables/store_settings_table.h"
#include "core/database/tables/time_clocks_table.h"
#include "core/staff/staff_fixture.h"

using namespace glimmerpad;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Returns the newest audit entry for an action, found by the highest id, or JSON null when there
// is none. Tests that trigger the same action twice therefore see the later one.
json auditOf(test::StaffStore& store, const std::string& action) {
    const auto row = store.db->auditLog().selectOne(db::Where("action = ?", {action}), "ORDER BY id DESC");
    if (!row)
        return nullptr;
    // The stored before and after texts are parsed, so comparisons work on values and do not
    // depend on key order or spacing. A missing actor or reason becomes JSON null.
    return json{{"entityType", row->entityType}, {"entityId", row->entityId}, {"actor", row->actorStaffId ? json(*row->actorStaffId) : json(nullptr)},
                {"reason", row->reason ? json(*row->reason) : json(nullptr)}, {"before", json::parse(row->beforeJson)},
                {"after", json::parse(row->afterJson)}};
}

TEST(StaffDirectory, TheFirstStaffMemberNeedsNoTokenAndTheSecondDoes) {
    test::StaffStore store;
    // No token is passed. That is accepted only while the staff table is empty, since nobody could
    // have signed in to get one.
    const auto first = store.call("POST", "/api/staff",
                                  json{{"name", "Mia"}, {"pin", "2468"}, {"roleId", store.roleId("Owner")}}.dump());
    ASSERT_EQ(first.status, 201) << first.body;
    const json mia = first.json();
    EXPECT_EQ(mia["displayOrder"], 0);
    EXPECT_EQ(mia["roleName"], "Owner");
    // The request sent neither a rate nor a commission type; the reply shows the defaults that
    // were filled in.
    EXPECT_EQ(mia["defaultCommissionRate"], 0.4);
    EXPECT_EQ(mia["commissionType"], "percent");
    EXPECT_EQ(mia["providesServices"], true);
    const json audit = auditOf(store, "staff_created");
    // With no one signed in, the new member is recorded as the actor of their own creation.
    EXPECT_EQ(audit["actor"], mia["id"]);
    EXPECT_EQ(audit["reason"], "onboarding_bootstrap");
    EXPECT_EQ(audit["before"], json::object());
    // The audit's after state equals the whole reply, so a field added to one has to appear in the
    // other too.
    EXPECT_EQ(audit["after"], mia);
    EXPECT_EQ(store.syncs, 1);

    // One member now exists, so the same call without a token is refused, and a header names the
    // permission that a token would need.
    const auto second = store.call("POST", "/api/staff", json{{"name", "Leo"}, {"pin", "5926"}}.dump());
    EXPECT_EQ(second.status, 401);
    EXPECT_EQ(second.error(), "missing_action_token");
    EXPECT_EQ(second.headers.value("x-required-permission"), "manageStaff");

    const std::string owner = store.tokenFor("2468");
    // The body asks for a category and at the same time says that Leo provides no services; the
    // second wins and the list comes back empty.
    const auto leo = store.call("POST", "/api/staff",
                                json{{"name", "Leo"}, {"pin", "5926"}, {"providesServices", false}, {"serviceCategoryIds", {1}}}.dump(),
                                owner);
    ASSERT_EQ(leo.status, 201) << leo.body;
    EXPECT_EQ(leo.json()["displayOrder"], 1);
    EXPECT_EQ(leo.json()["serviceCategoryIds"], json::array()) << "no categories for staff who provide no services";
    // With a token the actor is its holder, Mia, not the member being created, and the bootstrap
    // reason is gone.
    EXPECT_EQ(auditOf(store, "staff_created")["actor"], mia["id"]);
    EXPECT_EQ(auditOf(store, "staff_created")["reason"], nullptr);
}

TEST(StaffDirectory, CreationRefusals) {
    test::StaffStore store;
    // Grace's presence ends the token-free first creation, so every request below carries her
    // token and is judged on its body.
    store.addStaff("Grace", "3141", "Manager");
    const std::string manager = store.tokenFor("3141");
    store.db->execute("UPDATE store_settings SET booking_deposit_enabled = 1");
    struct Case {
        const char* name;
        json body;
        int status;
        std::string reply;
    };
    // Each body breaks one rule. The replies are compared as exact text, so the order of the keys
    // and the lack of spaces matter.
    const Case cases[] = {
        {"a PIN an active member holds", {{"name", "X"}, {"pin", "3141"}}, 409, R"({"error":"pin_in_use"})"},
        {"a percent rate above 1", {{"name", "X"}, {"pin", "1234"}, {"defaultCommissionRate", 1.5}}, 400,
         R"({"error":"commission_rate_out_of_range"})"},
        {"a deposit flag that is null", {{"name", "X"}, {"pin", "1234"}, {"bookingDepositRequired", nullptr}}, 400,
         R"({"error":"deposit_type_invalid","field":"bookingDepositRequired"})"},
        {"no name", {{"pin", "1234"}}, 400, R"({"error":"invalid_body","field":"name"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = store.call("POST", "/api/staff", c.body.dump(), manager);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.reply);
    }
    // Only Grace is counted, so none of the four refusals left a row behind.
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM staff"), 1);
    // A flat rate of 5 is accepted, while 1.5 as a percent rate was not: the upper limit of 1
    // belongs to the percent type. PIN 1234 is still free because the refused requests stored
    // nothing.
    EXPECT_EQ(store.call("POST", "/api/staff", json{{"name", "Flat"}, {"pin", "1234"}, {"commissionType", "flat"},
                                                   {"defaultCommissionRate", 5}}.dump(), manager).status,
              201);
}

TEST(StaffDirectory, AnEditWritesItsChangeCategoriesAndAuditTogether) {
    test::StaffStore store;
    store.addStaff("Grace", "3141", "Manager");
    const auto leo = store.addStaff("Leo", "5926", "Stylist");
    // The edits below refer to these two rows as categories 1 and 2.
    store.db->execute("INSERT INTO categories (name, type) VALUES ('Hair', 'service'), ('Nail', 'service')");
    const std::string manager = store.tokenFor("3141");
    const std::string path = "/api/staff/" + std::to_string(leo);

    // One request changes the row itself and the category links, and the checks below expect a
    // single audit entry to describe both.
    const auto edit = store.call("PATCH", path,
                                 json{{"name", "Leo M"}, {"pin", "5926"}, {"serviceCategoryIds", {2, 1}}, {"hourlyRate", 18.5}}.dump(),
                                 manager);
    EXPECT_EQ(edit.body, R"({"ok":true})") << "a member may keep their own PIN";
    const json audit = auditOf(store, "staff_updated");
    EXPECT_EQ(audit["before"]["name"], "Leo");
    EXPECT_EQ(audit["after"]["name"], "Leo M");
    // The categories are reported in the order they were sent, 2 before 1, and are not sorted.
    EXPECT_EQ(audit["after"]["serviceCategoryIds"], json::array({2, 1}));
    EXPECT_EQ(audit["after"]["hourlyRate"], 18.5);

    // Turning services off also removes the two links stored by the edit before, and the list sent
    // along adds none.
    EXPECT_EQ(store.call("PATCH", path, json{{"providesServices", false}, {"serviceCategoryIds", {1}}}.dump(), manager).status, 200);
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM staff_service_categories"), 0) << "the list is ignored";

    // A refused edit leaves the row, the categories and the audit log as they were.
    const auto audits = store.count("SELECT COUNT(*) FROM audit_log");
    // The new name is fine on its own, but the PIN belongs to Grace. The edit is refused as a
    // whole, so the name has to stay "Leo M" and no audit entry may be added.
    const auto refused = store.call("PATCH", path, json{{"name", "Nope"}, {"pin", "3141"}}.dump(), manager);
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body, R"({"error":"pin_in_use"})");
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM audit_log"), audits);
    EXPECT_EQ(store.db->staff().selectOne(db::Where("id = ?", {leo}))->name, "Leo M");

    // A null phone is not taken as a wish to clear the field. It is a wrong type, and the reply
    // names the field at fault.
    const auto badType = store.call("PATCH", path, R"({"phone":null})", manager);
    EXPECT_EQ(badType.status, 400);
    EXPECT_EQ(badType.json()["field"], "phone");
}

TEST(StaffDirectory, EditsWithoutATokenOnlyUntilOnboardingIsComplete) {
    test::StaffStore store;
    const auto leo = store.addStaff("Leo", "5926", "Stylist");
    const std::string path = "/api/staff/" + std::to_string(leo);
    // Unlike a second creation, an edit without a token is still accepted here although a member
    // exists: it depends on the onboarding setting, not on the number of staff.
    EXPECT_EQ(store.call("PATCH", path, R"({"name":"Leo B"})").status, 200);
    EXPECT_EQ(auditOf(store, "staff_updated")["actor"], leo) << "the edited member stands in for the actor";
    // The setting holds the text "true". Once it is stored, the same kind of request needs a
    // token.
    db::AppSettingsStore(*store.db).set(db::TextSetting{"onboarding_complete"}, std::string("true"));
    const auto refused = store.call("PATCH", path, R"({"name":"Leo C"})");
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.error(), "missing_action_token");
}

TEST(StaffDirectory, ReactivatingAMemberWhosePinIsTakenAnswersPinInUse) {
    test::StaffStore store;
    store.addStaff("Grace", "3141", "Manager");
    // The last argument makes this member inactive, which lets the next one use the same PIN: only
    // active members hold theirs.
    const auto gone = store.addStaff("Old Leo", "5926", "Stylist", false);
    store.addStaff("New Leo", "5926", "Stylist");
    const std::string manager = store.tokenFor("3141");
    // The body sends no PIN, so the stored one has to be checked when the member becomes active.
    // Otherwise two active members would share 5926.
    const auto r = store.call("PATCH", "/api/staff/" + std::to_string(gone), R"({"isActive":true})", manager);
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.body, R"({"error":"pin_in_use"})");
    // The refusal leaves the member inactive. Sending a new PIN in the same request gets past the
    // clash, because the new value is then the one that matters.
    EXPECT_FALSE(store.db->staff().selectOne(db::Where("id = ?", {gone}))->isActive);
    // With a new PIN of its own the member comes back.
    EXPECT_EQ(store.call("PATCH", "/api/staff/" + std::to_string(gone), R"({"isActive":true,"pin":"7777"})", manager).status, 200);
}

TEST(StaffDirectory, OnlyAnOwnerChangesAnOwnersPinOrMakesAnOwner) {
    test::StaffStore store;
    const auto mia = store.addStaff("Mia", "2468", "Owner");
    store.addStaff("Grace", "3141", "Manager");
    const auto leo = store.addStaff("Leo", "5926", "Stylist");
    const std::string manager = store.tokenFor("3141");
    // This token is taken before any change, and it goes on working in the later cases after the
    // first one has changed Mia's PIN.
    const std::string owner = store.tokenFor("2468");
    const std::string ownerRole = std::to_string(store.roleId("Owner"));

    struct Case {
        const char* name;
        std::string method, path, body;
    };
    // The manager may edit and create staff in general, so these are refused for touching an owner
    // and not for a missing permission.
    const Case refused[] = {
        {"an owner's PIN", "PATCH", "/api/staff/" + std::to_string(mia), R"({"pin":"1357"})"},
        {"the owner role to a member", "PATCH", "/api/staff/" + std::to_string(leo), R"({"roleId":)" + ownerRole + "}"},
        {"a new owner", "POST", "/api/staff", R"({"name":"Ann","pin":"8642","roleId":)" + ownerRole + "}"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // The manager goes first. Had a refused request left anything behind, such as a member
        // with PIN 8642, the owner's identical request after it would run into a conflict.
        const auto r = store.call(c.method, c.path, c.body, manager);
        EXPECT_EQ(r.status, 403);
        EXPECT_EQ(r.body, R"({"error":"owner_required"})");
        // Dividing by 100 accepts both the 200 of an edit and the 201 of a creation.
        EXPECT_EQ(store.call(c.method, c.path, c.body, owner).status / 100, 2) << "an owner may";
    }
    // Signing in with the new PIN shows that the owner's version of the first case was really
    // stored.
    EXPECT_EQ(store.signIn("1357").json()["id"], mia);
    // A manager still edits an owner's other details.
    EXPECT_EQ(store.call("PATCH", "/api/staff/" + std::to_string(mia), R"({"phone":"555-0100"})", manager).status, 200);
}

TEST(StaffDirectory, DeactivationKeepsOwnersClosesTheClockAndListsWhatNobodyCanTake) {
    test::StaffStore store;
    const auto mia = store.addStaff("Mia", "2468", "Owner");
    store.addStaff("Grace", "3141", "Manager");
    const auto leo = store.addStaff("Leo", "5926", "Stylist");
    const std::string manager = store.tokenFor("3141");
    const QDateTime now(QDate(2024, 3, 5), QTime(10, 0), Qt::LocalTime);
    // The store's clock is fixed so that the closing time of the time clock can be compared
    // exactly.
    store.setLocalNow(now);
    // No clock-out time is given, so Leo's entry is open and has been for an hour.
    store.db->execute("INSERT INTO time_clocks (staff_id, clocked_in_at, device_id) VALUES (?, ?, 'x')",
                      {leo, std::int64_t{now.addSecs(-3600).toSecsSinceEpoch()}});
    store.db->execute("INSERT INTO customers (name, created_at) VALUES ('Ada', 0)");
    store.db->execute("INSERT INTO categories (name, type) VALUES ('Hair', 'service')");
    const auto service = store.db->execute("INSERT INTO services (name, category_id, price) VALUES ('Cut', 1, 30)");
    (void)service;
    const QDateTime tomorrow = now.addDays(1);
    // The appointment runs from 10:00 to 10:30 on Wednesday 6 March. The rows it points to are
    // named by id 1, so they must be the first in their tables.
    store.db->execute("INSERT INTO appointments (customer_id, scheduled_at, end_at, status) VALUES (1, ?, ?, 'scheduled')",
                      {std::int64_t{tomorrow.toSecsSinceEpoch()}, std::int64_t{tomorrow.addSecs(1800).toSecsSinceEpoch()}});
    store.db->execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id) VALUES (1, 1, ?)", {leo});

    // The refusal depends on whose row it is: the same token deactivates Leo a few lines on.
    const auto owner = store.call("DELETE", "/api/staff/" + std::to_string(mia), {}, manager);
    EXPECT_EQ(owner.status, 409);
    EXPECT_EQ(owner.body, R"({"error":"cannot_deactivate_owner"})");
    EXPECT_TRUE(store.db->staff().selectOne(db::Where("id = ?", {mia}))->isActive);

    const auto r = store.call("DELETE", "/api/staff/" + std::to_string(leo), {}, manager);
    ASSERT_EQ(r.status, 200) << r.body;
    const json unresolved = r.json()["unresolvedAppointments"];
    // Mia and Grace are active but have no schedule, so neither can take over Leo's line and it is
    // reported back.
    ASSERT_EQ(unresolved.size(), 1u) << "nobody is scheduled to take it";
    EXPECT_EQ(unresolved[0]["serviceName"], "Cut");
    EXPECT_EQ(unresolved[0]["customerName"], "Ada");
    // The time is given as local time with milliseconds and no zone, here 2024-03-06T10:00:00.000.
    EXPECT_EQ(unresolved[0]["scheduledAt"], tomorrow.toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString());
    const auto entry = store.db->timeClocks().selectOne(db::Where("staff_id = ?", {leo}));
    ASSERT_TRUE(entry->clockedOutAt);
    // Deactivation closes the open entry at the store's current time, so the hour worked so far is
    // kept.
    EXPECT_EQ(entry->clockedOutAt->storedSeconds(), now.toSecsSinceEpoch());
    const json audit = auditOf(store, "staff_deactivated");
    EXPECT_EQ(audit["before"]["isActive"], true);
    EXPECT_EQ(audit["after"]["isActive"], false);

    // Someone scheduled tomorrow and free takes the line.
    const auto ruby = store.addStaff("Ruby", "1122", "Stylist");
    // Ruby works from 9:00 to 17:00 on tomorrow's weekday, which covers the whole appointment.
    store.db->execute("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, created_at) VALUES (?, ?, 540, 1020, 0)",
                      {ruby, std::int64_t{tomorrow.date().dayOfWeek()}});
    const auto hana = store.addStaff("Hana", "3344", "Stylist");
    // Hana gets a second line on the same appointment, with no schedule of her own needed to hold
    // it.
    store.db->execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id) VALUES (1, 1, ?)", {hana});
    const auto second = store.call("DELETE", "/api/staff/" + std::to_string(hana), {}, manager);
    EXPECT_EQ(second.json()["unresolvedAppointments"], json::array());
    // Exactly one line is now Ruby's. Leo's line, reported earlier as unresolved, is not picked up
    // by this later deactivation.
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM appointment_services WHERE staff_id = " + std::to_string(ruby)), 1);
}

TEST(StaffDirectory, ListAndOrder) {
    test::StaffStore store;
    store.addStaff("Grace", "3141", "Manager");
    const auto leo = store.addStaff("Leo", "5926", "Stylist");
    store.addStaff("Gone", "1111", "Stylist", false);
    const std::string manager = store.tokenFor("3141");

    // The list needs no token and leaves out inactive members unless asked, so Gone is missing
    // here.
    EXPECT_EQ(store.call("GET", "/api/staff").json().size(), 2u);
    EXPECT_EQ(store.call("GET", "/api/staff?includeInactive=TRUE").json().size(), 2u) << "only exactly \"true\"";
    EXPECT_EQ(store.call("GET", "/api/staff?includeInactive=true").json().size(), 3u);

    // An object in place of an array is refused as a whole, before any order is changed.
    EXPECT_EQ(store.call("PUT", "/api/staff/order", R"({"id":1})", manager).body, R"({"error":"expected_array"})");
    // Leo's -1 places him before Grace, who has 0. Her element carries no displayOrder; it is
    // passed over without making the request fail.
    const auto order = store.call("PUT", "/api/staff/order",
                                  json::array({{{"id", leo}, {"displayOrder", -1}}, {{"id", 1}}}).dump(), manager);
    EXPECT_EQ(order.body, R"({"ok":true})");
    const json list = store.call("GET", "/api/staff").json();
    // The list is sorted by display order and not by id, since Leo was added after Grace.
    EXPECT_EQ(list[0]["name"], "Leo");
    EXPECT_EQ(list[1]["displayOrder"], 0) << "the element without an order was skipped";
}

} // namespace
