// PIN sign-in, elevation and renewal as a device sees them, and the limit on guessing PINs.

#include "core/database/tables/roles_table.h"
#include "core/staff/staff_fixture.h"

#include "statement_trace.h"

#include <regex>

using namespace glimmerpad;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Plays devices that sign in, ask for extra permissions, renew and guess, and checks each answer's
// status, body and headers. A token from one call is sent to the guarded route or to renewal to
// see what it still allows. Sessions and wrong-PIN counts live on in the store between calls, so
// the order of calls and the device named in each matter within a test. Time moves only when a
// test advances the fake clock. The limiter is also driven directly, for waits that would take
// many requests.
std::string authBody(const std::string& pin, json extra = json::object()) {
    // Set last, so it replaces a PIN that extra might already hold.
    extra["pin"] = pin;
    return extra.dump();
}

TEST(StaffSignIn, AnswersTheStaffObjectThenTheTokenInTheirOrder) {
    test::StaffStore store;
    const auto id = store.addStaff("Mia Chen", "2468", "Owner");
    store.db->execute("INSERT INTO categories (name, type) VALUES ('Hair', 'service')");
    store.db->execute("INSERT INTO staff_service_categories (staff_id, category_id) VALUES (?, 1)", {id});
    // An owner role holds every permission, whatever its stored list says.
    store.db->execute("UPDATE roles SET permissions_json = '[\"voidTicket\"]' WHERE name = 'Owner'");

    const auto reply = store.signIn("2468");
    ASSERT_EQ(reply.status, 200) << reply.body;
    const json body = reply.json();
    std::vector<std::string> inOrder;
    // Plain json sorts its keys, which would hide the order in the reply. The text is parsed a
    // second time with the type that keeps it.
    const auto ordered = nlohmann::ordered_json::parse(reply.body);
    for (auto it = ordered.begin(); it != ordered.end(); ++it)
        inOrder.push_back(it.key());
    EXPECT_EQ(inOrder, (std::vector<std::string>{"id", "name", "roleId", "roleName", "isOwnerRole", "permissions", "phone",
                                                 "email", "defaultCommissionRate", "hourlyRate", "commissionType",
                                                 "commissionFlat", "isActive", "createdAt", "serviceCategoryIds",
                                                 "displayOrder", "bookingDepositRequired", "providesServices",
                                                 "actionToken", "actionTokenExpiresAt", "actionTokenPermissions"}));
    EXPECT_EQ(body["roleName"], "Owner");
    EXPECT_EQ(body["isOwnerRole"], true);
    json all = json::array();
    // Sign-in lists an owner's permissions in declaration order, while the roles list sorts them
    // by name, so nothing is sorted here.
    for (Permission p : allPermissions())
        all.push_back(permissionWire(p));
    EXPECT_EQ(body["permissions"], all) << "every permission, in declaration order";
    EXPECT_EQ(body["actionTokenPermissions"], all);
    EXPECT_EQ(body["serviceCategoryIds"], json::array({1}));
    EXPECT_EQ(body["actionToken"].get<std::string>().size(), 44u);
    // The fraction may have three or six digits, that is milliseconds or microseconds.
    EXPECT_TRUE(std::regex_match(body["actionTokenExpiresAt"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?)")))
        << body["actionTokenExpiresAt"];
    // The creation time is kept in whole seconds, so its milliseconds are always written as zeros.
    EXPECT_TRUE(std::regex_match(body["createdAt"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.000)")));
}

TEST(StaffSignIn, RefusesWhatIsNoActiveStaffMembersPinAndSignsInStaffWithoutARole) {
    test::StaffStore store;
    store.addStaff("Gone", "1111", "Stylist", false);
    store.addStaff("Nobody's", "2222", std::nullopt);

    const auto inactive = store.signIn("1111");
    EXPECT_EQ(inactive.status, 401);
    EXPECT_EQ(inactive.body, R"({"error":"invalid_pin"})") << "an inactive member's PIN looks like an unknown one";
    EXPECT_EQ(store.signIn("9999").body, R"({"error":"invalid_pin"})");

    // A member without a role gets an empty role name and empty lists, not null or absent fields,
    // and the sign-in itself succeeds.
    const json noRole = store.signIn("2222").json();
    EXPECT_EQ(noRole["roleName"], "");
    EXPECT_EQ(noRole["isOwnerRole"], false);
    EXPECT_EQ(noRole["permissions"], json::array());
    EXPECT_EQ(noRole["actionTokenPermissions"], json::array());
}

TEST(StaffSignIn, ASignInOnAnotherDeviceTakesTheFirstDevicesSessionOver) {
    test::StaffStore store;
    store.addStaff("Grace", "3141", "Manager");
    const std::string onA = store.tokenFor("3141", test::kFrontDesk);
    const std::string onB = store.tokenFor("3141", test::kSecondDevice);
    // If the tokens were equal, the checks below could not tell the two sessions apart.
    ASSERT_NE(onA, onB);

    const auto refused = store.call("GET", "/api/guarded", {}, onA, test::kFrontDesk);
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.error(), "invalid_action_token");
    EXPECT_EQ(refused.headers.value("X-Session-Taken-Over"), "true");

    // Renewal answers 401 with an empty body where the guarded route sends a JSON error. On both,
    // the header is what tells the device that its session was taken over.
    const auto renewal = store.call("POST", "/api/staff/session/renew", {}, onA, test::kFrontDesk);
    EXPECT_EQ(renewal.status, 401);
    EXPECT_EQ(renewal.body, "");
    EXPECT_EQ(renewal.headers.value("X-Session-Taken-Over"), "true");

    // The newer session still works and carries no takeover header, so the notice goes to the
    // displaced device alone.
    const auto stillB = store.call("GET", "/api/guarded", {}, onB);
    EXPECT_EQ(stillB.status, 200);
    EXPECT_FALSE(stillB.headers.has("X-Session-Taken-Over"));
}

TEST(StaffElevation, GrantsOnlyWhatIsAskedAndRefusesAMissingPermissionByName) {
    test::StaffStore store;
    store.addStaff("Grace", "3141", "Manager");   // has accessReports and voidTicket, not taxExempt
    store.addStaff("Leo", "5926", "Stylist");
    // Held at the front desk while the elevations below come from another device. It is used again
    // near the end, to show that an elevation does not end it as a second sign-in would.
    const std::string session = store.tokenFor("3141", test::kFrontDesk);

    // The missing names come back in the order they were asked for, without voidTicket, which the
    // role has. A name the program does not know counts as missing and does not make the request
    // malformed.
    const auto missing = store.call("POST", "/api/staff/auth",
                                    authBody("3141", {{"requiredPermission", "voidTicket"},
                                                      {"requiredPermissions", {"voidTicket", "taxExempt", "noSuchThing"}}}));
    EXPECT_EQ(missing.status, 403);
    EXPECT_EQ(missing.body, R"({"error":"missing_permissions","missing":["taxExempt","noSuchThing"]})");
    // The header names the first missing permission; the body has the full list.
    EXPECT_EQ(missing.headers.value("x-required-permission"), "taxExempt");

    const auto unknownOnly = store.call("POST", "/api/staff/auth",
                                        authBody("3141", {{"requiredPermissions", {"accessReports", "noSuchThing"}}}));
    EXPECT_EQ(unknownOnly.json()["missing"], json::array({"noSuchThing"}));

    const json narrow =
        store.call("POST", "/api/staff/auth",
                   authBody("3141", {{"requiredPermission", "voidTicket"}, {"requiredPermissions", {"accessReports", "voidTicket"}}}))
            .json();
    EXPECT_EQ(narrow["actionTokenPermissions"], json::array({"accessReports", "voidTicket"}))
        << "in the order of the role's list";
    // The guarded route needs accessReports, as the refusal further down shows, and the narrowed
    // token holds it.
    EXPECT_EQ(store.call("GET", "/api/guarded", {}, narrow["actionToken"]).status, 200);

    // Asking one permission the role lacks still elevates, with nothing in the token.
    const json lacking = store.call("POST", "/api/staff/auth", authBody("5926", {{"requiredPermission", "accessReports"}})).json();
    // The two forms differ here. A permission missing from requiredPermissions is refused with
    // 403, while one asked for through requiredPermission alone gives a token that does not hold
    // it.
    EXPECT_EQ(lacking["actionTokenPermissions"], json::array());
    // The token itself is valid, so the answer is 403 for the permission and not 401 for the
    // token.
    const auto denied = store.call("GET", "/api/guarded", {}, lacking["actionToken"]);
    EXPECT_EQ(denied.status, 403);
    EXPECT_EQ(denied.headers.value("x-required-permission"), "accessReports");

    // The elevation left the signed-in session alone, and is not renewable.
    EXPECT_EQ(store.call("GET", "/api/guarded", {}, session, test::kFrontDesk).status, 200);
    // The same token was accepted by the guarded route above. It is refused here because it came
    // from an elevation and not from a sign-in.
    const auto renewElevation = store.call("POST", "/api/staff/session/renew", {}, narrow["actionToken"]);
    EXPECT_EQ(renewElevation.status, 401);
    EXPECT_EQ(renewElevation.body, "");
}

TEST(StaffElevation, AMalformedListIsRefusedBeforeThePinIsLookedAt) {
    test::StaffStore store;
    store.addStaff("Grace", "3141", "Manager");
    json tooLong = json::array();
    // The comparison includes the limit, so the list gets one entry more than there are
    // permissions. Each entry is a known name, which leaves the length, and the repetition it
    // brings, as the reason to refuse.
    for (std::size_t i = 0; i <= kPermissionCount; ++i)
        tooLong.push_back("voidTicket");
    // In the last case the single permission is absent from the list beside it. The elevation test
    // sends both fields with the single one in the list, and that is accepted.
    const json cases[] = {
        {{"requiredPermissions", json::array()}},
        {{"requiredPermissions", "voidTicket"}},
        {{"requiredPermissions", {"voidTicket", 3}}},
        {{"requiredPermissions", tooLong}},
        {{"requiredPermission", "adjustTip"}, {"requiredPermissions", {"voidTicket"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dump());
        // One PIN belongs to a member and the other to nobody. The same 400 for both shows that
        // the list is checked first and that the answer gives no hint about the PIN.
        for (const char* pin : {"3141", "0000"}) {
            const auto r = store.call("POST", "/api/staff/auth", authBody(pin, c));
            EXPECT_EQ(r.status, 400);
            EXPECT_EQ(r.error(), "invalid_required_permissions");
            EXPECT_EQ(r.json().value("field", ""), "requiredPermissions");
        }
    }
}

TEST(StaffSessionRenewal, RefreshesPermissionsFromTheRoleAndEndsADeactivatedMembersTokens) {
    test::StaffStore store;
    const auto grace = store.addStaff("Grace", "3141", "Manager");
    const std::string token = store.tokenFor("3141");

    // The role is changed straight in the database. The session keeps the permissions it got at
    // sign-in until it is renewed.
    store.db->execute(R"(UPDATE roles SET permissions_json = '["voidTicket"]' WHERE name = 'Manager')");
    EXPECT_EQ(store.call("GET", "/api/guarded", {}, token).status, 200) << "until the next renewal";
    const auto renewed = store.call("POST", "/api/staff/session/renew", {}, token);
    ASSERT_EQ(renewed.status, 200);
    // Renewal keeps the same token, so a device does not have to replace the one it holds.
    EXPECT_EQ(renewed.json()["actionToken"], token);
    EXPECT_FALSE(renewed.json().contains("actionTokenPermissions"));
    EXPECT_EQ(renewed.json()["permissions"], json::array({"voidTicket"}));
    // The token text is the same as before, but the renewal replaced the permissions behind it and
    // accessReports is gone.
    EXPECT_EQ(store.call("GET", "/api/guarded", {}, token).status, 403);

    const std::string other = store.tokenFor("3141", test::kFrontDesk);
    // The member is deactivated in the database and not through a route, so nothing has ended the
    // session yet. The refused renewal is followed by a guarded call to show that the token is
    // dead and not merely unrenewed.
    store.db->execute("UPDATE staff SET is_active = 0 WHERE id = ?", {grace});
    EXPECT_EQ(store.call("POST", "/api/staff/session/renew", {}, other, test::kFrontDesk).status, 401);
    const auto after = store.call("GET", "/api/guarded", {}, other, test::kFrontDesk);
    EXPECT_EQ(after.error(), "invalid_action_token");
    EXPECT_EQ(after.headers.value("X-Session-Taken-Over"), "true");

    EXPECT_EQ(store.call("POST", "/api/staff/session/renew").status, 401) << "no token at all";
}

TEST(StaffSignIn, ReauthenticationMustBeTheNamedStaffMember) {
    test::StaffStore store;
    const auto grace = store.addStaff("Grace", "3141", "Manager");
    store.addStaff("Leo", "5926", "Stylist");
    const std::string older = store.tokenFor("3141", test::kFrontDesk);

    // The PIN is right for another member, not for the one named. The body is empty, unlike the
    // invalid_pin error an unknown PIN gets.
    const auto wrongPerson = store.call("POST", "/api/staff/auth", authBody("5926", {{"reauthStaffId", grace}}));
    EXPECT_EQ(wrongPerson.status, 401);
    EXPECT_EQ(wrongPerson.body, "");
    const auto same = store.call("POST", "/api/staff/auth", authBody("3141", {{"reauthStaffId", grace}}));
    EXPECT_EQ(same.status, 200);
    // Confirming who you are counts as a full sign-in: done from another device, it took over the
    // front desk's session.
    EXPECT_EQ(store.call("GET", "/api/guarded", {}, older, test::kFrontDesk).headers.value("X-Session-Taken-Over"), "true");
}

TEST(PinGuessing, WrongPinsReach429OnSignInAndClockToggleAndASuccessClearsTheDevice) {
    test::StaffStore store;
    store.addStaff("Grace", "3141", "Manager");

    // Three wrong PINs at sign-in and three at the clock toggle make six, which is enough to lock
    // the device although neither route saw six alone.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(store.signIn("000" + std::to_string(i)).status, 401);
    for (int i = 0; i < 3; ++i)   // the clock toggle counts against the same allowance
        EXPECT_EQ(store.call("POST", "/api/staff/clock-toggle", R"({"pin":"1000"})").status, 401);
    const auto locked = store.signIn("3141");
    EXPECT_EQ(locked.status, 429) << "even the right PIN waits";
    EXPECT_EQ(locked.body, R"({"error":"too_many_attempts"})");
    EXPECT_EQ(locked.headers.value("Retry-After"), "30");
    const auto lockedToggle = store.call("POST", "/api/staff/clock-toggle", R"({"pin":"3141"})");
    EXPECT_EQ(lockedToggle.status, 429);
    EXPECT_EQ(lockedToggle.headers.value("Retry-After"), "30");
    EXPECT_EQ(store.signIn("3141", test::kFrontDesk).status, 200) << "another device is not locked out";

    // Exactly the announced wait is enough; the lock is over at 30 seconds, not just after.
    store.fx.clock.advance(30s);
    // This success is what clears the count. Waiting alone does not: the next wrong PIN would lock
    // the device again at once, as the limiter test below shows.
    EXPECT_EQ(store.signIn("3141").status, 200);
    // The count started again: five more wrong PINs are answered, the sixth locks.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(store.signIn("0000").status, 401);
    // The sixth wrong PIN is still answered 401. It sets the lock that the right PIN then meets.
    EXPECT_EQ(store.call("POST", "/api/staff/clock-toggle", R"({"pin":"0000"})").status, 401);
    EXPECT_EQ(store.signIn("3141").status, 429);
}

TEST(PinGuessing, LocksGrowAndTheWholeStoreStopsPastItsOwnAllowance) {
    test::FakeClock clock;
    network::PinAttemptLimiter limiter(clock.clock());
    // Five failures are free and the sixth starts a lock of 30 seconds.
    for (int i = 0; i < 6; ++i)
        limiter.recordFailure("device:a");
    EXPECT_EQ(limiter.retryAfter("device:a"), 30s);
    clock.advance(30s);
    EXPECT_FALSE(limiter.retryAfter("device:a"));
    // A single failure after the wait locks again, because the end of a lock does not reset the
    // count.
    limiter.recordFailure("device:a");
    EXPECT_EQ(limiter.retryAfter("device:a"), 60s) << "each further failure doubles the wait";
    // From 60 seconds the doubling runs 120, 240, 480 and would then reach 960, which is cut to
    // 900. The remaining failures stay at that ceiling. Each step waits 901 seconds, longer than
    // the longest lock, and the clock does not move after the last failure, so the full 900
    // seconds are left to read.
    for (int i = 0; i < 8; ++i) {
        clock.advance(901s);
        limiter.recordFailure("device:a");
    }
    EXPECT_EQ(limiter.retryAfter("device:a"), 900s) << "up to a ceiling";

    // Twenty failures spread over many devices lock every device, a new one included.
    network::PinAttemptLimiter store(clock.clock());
    // Each device fails once, far below its own limit, so the lock can come only from the count
    // kept for the whole store.
    for (int i = 0; i < 21; ++i)
        store.recordFailure("device:" + std::to_string(i));
    EXPECT_TRUE(store.retryAfter("device:new"));
    store.recordSuccess("device:new");
    EXPECT_TRUE(store.retryAfter("device:new")) << "a success clears the device, not the store";
}

// Reads made by one sign-in, counted at the connection.
TEST(StaffSignIn, CostsThreeReadsAndNoWrite) {
    test::StaffStore store;
    const auto id = store.addStaff("Grace", "3141", "Manager");
    // Gives the member a service category, so that the read of those has a row to return.
    store.db->execute("INSERT INTO categories (name, type) VALUES ('Hair', 'service')");
    store.db->execute("INSERT INTO staff_service_categories (staff_id, category_id) VALUES (?, 1)", {id});
    // The first sign-in may cost more than later ones, so it is made before the trace starts.
    store.signIn("3141");   // statements prepared once

    std::vector<std::string> statements;
    {
        // The trace covers this one sign-in. Its statements are copied out before it ends, and the
        // checks run afterwards.
        test::StatementTrace trace(*store.db);
        ASSERT_EQ(store.signIn("3141").status, 200);
        statements = trace.statements();
    }
    // A session was opened and yet these are all reads, so the sign-in does not store its token
    // through this connection.
    EXPECT_EQ(statements.size(), 3u);
    // Searching backwards from position 0 can match only at the start of the text, which makes
    // this a test for the prefix.
    for (const auto& s : statements)
        EXPECT_EQ(s.rfind("SELECT", 0), 0u) << s;
}

} // namespace
