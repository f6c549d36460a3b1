// The staff session as start-up wires it: a member signs in with a PIN against this primary's own
// server, through the device's client, and the router leaves the PIN screen.

#include "app/boot/composition_root.h"
#include "core/observability/obs_logger.h"
#include "app/router/app_router.h"
#include "shared/boot/staff_session_gate.h"
#include "boot_fixture.h"
#include "core/database/app_database.h"
#include "core/database/tables/staff_table.h"
#include "core/staff/staff_records.h"
#include "features/staff/data/staff_session_service.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

TEST(StaffSignInBoot, AMemberSignsInOnThePrimaryAndLeavesThePinScreen) {
    test::BootEnvironment env;
    env.appSettings["onboarding_complete"] = "true";
    auto root = std::make_unique<boot::CompositionRoot>(env.environment());
    ASSERT_TRUE(test::waitFor(root->start(), 30000));
    root->database()->runAndWait([](db::AppDatabase& d) {
        auto row = db::StaffCompanion::insert("Mia", network::hashPin("2468"));
        row.createdAt = db::DateTime::now();
        d.staff().insert(row);
    });
    root->router()->start();
    ASSERT_TRUE(test::waitUntil([&] { return root->router()->path() == "/pin"; }));
    staff::StaffSessionService* session = root->staffSessionService();
    ASSERT_TRUE(session);
    EXPECT_FALSE(test::waitFor(session->login("1111")));
    EXPECT_FALSE(root->staffSession()->signedIn());
    ASSERT_TRUE(test::waitFor(session->login("2468"), 20000));
    EXPECT_TRUE(root->staffSession()->signedIn()) << "the router's gate follows the session";
    EXPECT_TRUE(test::waitUntil([&] { return root->router()->path() != "/pin"; }));
    // The log tells the sign-in in English, with the pages it moved between, and never the PIN.
    std::vector<std::string> story;
    for (const auto& b : root->logger()->recentBreadcrumbs()) {
        EXPECT_EQ(b.dump().find("2468"), std::string::npos) << b.dump();
        const std::string kind = b.value("kind", "");
        if (kind == "user_action" || kind == "nav")
            story.push_back(b.value("text", ""));
    }
    ASSERT_GE(story.size(), 4u);
    EXPECT_EQ(story[0], "Opened PIN login");
    EXPECT_EQ(story[1], "Submitted a staff PIN on PIN login");   // the wrong PIN
    EXPECT_EQ(story[2], "Submitted a staff PIN on PIN login");
    EXPECT_EQ(story[3].rfind("Went to ", 0), 0u) << story[3];
    test::waitFor(session->logout());
    EXPECT_TRUE(test::waitUntil([&] { return root->router()->path() == "/pin"; }));
    test::retire(std::move(root));
}

} // namespace
