// The PIN screen's connection repair switches the device through the device role controller: an
// address where no primary of the store answers changes nothing, so a primary stays the store's
// primary and keeps serving.

#include "app/boot/composition_root.h"
#include "app/boot/providers.h"
#include "boot_fixture.h"
#include "core/network/server/api_server.h"
#include "features/settings/data/device_role_controller.h"
#include "features/settings/presentation/settings_module.h"
#include "features/staff/presentation/staff_module.h"
#include "features/staff/presentation/staff_session_model.h"
#include "manual_timers.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::boot;

TEST(PinRepairSwitch, AnAddressWhereNoPrimaryAnswersLeavesThePrimaryServing) {
    test::ManualTimers timers;
    test::BootEnvironment env;
    env.timers = timers.factory();
    env.prefs->set("device_role", "primary");
    env.prefs->set("primary_device_ip", "0.0.0.0");
    auto root = std::make_unique<CompositionRoot>(env.environment());
    ASSERT_TRUE(test::waitFor(root->start(), 30000));
    ASSERT_TRUE(root->serverHost()->server().boundPort().has_value());

    staff::StaffSessionModel* pin = root->context().read(providers::staffSessionModel);
    ASSERT_TRUE(pin->hooks().becomeSecondary);
    // Nothing listens on this loopback address: no primary answers there.
    const bool switched = test::waitFor(pin->hooks().becomeSecondary(QStringLiteral("127.0.0.9")), 30000);
    EXPECT_FALSE(switched);
    const settings::DeviceRoleController& controller = *root->context().read(providers::deviceRoleController);
    EXPECT_EQ(controller.state().error, std::optional<std::string>("primary_unreachable"));
    EXPECT_TRUE(root->serverHost()->server().boundPort().has_value()) << "still serving";
    EXPECT_EQ(env.prefs->get("device_role"), std::optional<std::string>("primary"));
    EXPECT_EQ(env.prefs->get("primary_device_ip"), std::optional<std::string>("0.0.0.0"));
    test::retire(std::move(root));
}
