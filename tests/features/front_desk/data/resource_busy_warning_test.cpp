#include "features/front_desk/data/resource_busy_warning.h"

#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::checkin {
namespace {

struct FakeAvailability : ResourceAvailabilitySource {
    std::vector<BusyResource> busy;
    std::exception_ptr failure;
    std::vector<std::int64_t> asked;
    QCoro::Task<std::vector<BusyResource>> fetchBusyResources(std::int64_t serviceId) override {
        asked.push_back(serviceId);
        if (failure)
            std::rethrow_exception(failure);
        co_return busy;
    }
};

TEST(ResourceBusyWarning, NamesTheBusyResourcesAndSaysWhetherTheyAreInUse) {
    struct Case {
        const char* name;
        std::vector<BusyResource> busy;
        std::optional<QString> names;
        bool onlyBooked;
    };
    const Case cases[] = {
        {"nothing busy", {}, std::nullopt, false},
        {"booked ahead only", {{"Room 1", true}, {"Chair 2", true}}, QStringLiteral("Room 1, Chair 2"), true},
        {"one in use among booked", {{"Room 1", true}, {"Chair 2", false}}, QStringLiteral("Room 1, Chair 2"), false},
        {"in use", {{"Pedicure chair", false}}, QStringLiteral("Pedicure chair"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto notice = resourceBusyNotice(c.busy);
        ASSERT_EQ(notice.has_value(), c.names.has_value());
        if (notice) {
            EXPECT_EQ(notice->names, *c.names);
            EXPECT_EQ(notice->onlyBooked, c.onlyBooked);
        }
    }
}

TEST(ResourceBusyWarning, WarnsOnlyWhileShownAndPassesFailuresOn) {
    FakeAvailability source;
    source.busy = {{"Room 1", false}};
    std::vector<QString> warned;
    const auto warn = [&](const ResourceBusyNotice& n) { warned.push_back(n.names); };

    test::waitFor(warnIfResourceBusy(source, 7, [] { return true; }, warn));
    EXPECT_EQ(source.asked, std::vector<std::int64_t>{7});
    EXPECT_EQ(warned, std::vector<QString>{QStringLiteral("Room 1")});

    test::waitFor(warnIfResourceBusy(source, 7, [] { return false; }, warn));
    EXPECT_EQ(warned.size(), 1u) << "a screen that went away gets no toast";

    source.failure = std::make_exception_ptr(ResourceAvailabilityUnavailable());
    EXPECT_NO_THROW(test::waitFor(warnIfResourceBusy(source, 7, {}, warn))) << "an unserved route warns of nothing";
    source.failure = std::make_exception_ptr(std::runtime_error("lost"));
    EXPECT_THROW(test::waitFor(warnIfResourceBusy(source, 7, {}, warn)), std::runtime_error)
        << "any other failure fails the start";
    EXPECT_EQ(warned.size(), 1u);
}

} // namespace
} // namespace glimmerpad::checkin
