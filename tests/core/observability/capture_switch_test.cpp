#include "core/observability/capture_switch.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace glimmerpad;
using namespace glimmerpad::obs;

namespace {
struct FailingPreferences : device::InMemoryDevicePreferences {
    void set(const std::string&, const std::string&) override { throw std::runtime_error("disk full"); }
};
} // namespace

TEST(ObsCaptureSwitch, ReadsTheStoredStateWithOnAsDefault) {
    struct Case { const char* name; std::optional<std::string> stored; bool enabled; };
    const Case cases[] = {
        {"missing", std::nullopt, true}, {"on", "true", true}, {"off", "false", false}, {"unreadable", "maybe", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device::InMemoryDevicePreferences prefs;
        if (c.stored)
            prefs.set("obs_capture_enabled", *c.stored);
        ObsCaptureSwitch sw(prefs);
        EXPECT_EQ(sw.enabled(), c.enabled);
        EXPECT_EQ(captureOn(&sw), c.enabled);
    }
    EXPECT_TRUE(captureOn(nullptr)) << "no switch means capture on";
}

TEST(ObsCaptureSwitch, SetPersistsAndNotifiesOnlyOnChange) {
    device::InMemoryDevicePreferences prefs;
    ObsCaptureSwitch sw(prefs);
    QSignalSpy spy(&sw, &ObsCaptureSwitch::changed);

    sw.set(false);
    EXPECT_FALSE(sw.enabled());
    EXPECT_EQ(prefs.get("obs_capture_enabled"), "false");
    sw.set(false);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toBool(), false);

    EXPECT_FALSE(ObsCaptureSwitch(prefs).enabled()) << "survives a restart";
    sw.set(true);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(ObsCaptureSwitch(prefs).enabled());
}

TEST(ObsCaptureSwitch, FailedWriteReachesTheCallerAfterTheStateChanged) {
    FailingPreferences prefs;
    ObsCaptureSwitch sw(prefs);
    EXPECT_THROW(sw.set(false), std::runtime_error);
    EXPECT_FALSE(sw.enabled());
}
