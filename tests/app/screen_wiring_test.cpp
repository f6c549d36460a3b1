// The wiring check: every built screen of the route table gets every service it needs from the real
// composition root. For each route row with a screen file, the needs registered under the row's key
// are read from the root's container and their ports walked (Boost.PFR): a row whose key no module
// registered, a needs read that throws (a provider nobody published), or an empty required port is
// a fault.

#include "app/boot/composition_root.h"
#include "app/boot/providers.h"
#include "app/router/app_router.h"
#include "app/router/dialog_host.h"
#include "app/router/route_table.h"
#include "app/tour/tour_sandbox_controller.h"
#include "features/booking/presentation/booking_module.h"
#include "features/resources/presentation/resources_module.h"
#include "features/staff/presentation/staff_module.h"
#include "features/tour/data/tour_sandbox_provider.h"
#include "features/tour/presentation/tour_module.h"
#include "boot_fixture.h"
#include "shared/boot/app_context.h"
#include "shared/boot/ports.h"
#include "shared/boot/screen_needs.h"
#include "wait.h"

#include <QObject>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace glimmerpad;
using boot::ScreenScope;

namespace {

// The faults of the rows' wiring over one container, one line each.
std::vector<std::string> wiringFaults(const std::vector<router::RouteDef>& rows, const boot::ScreenNeedsRegistry& needs,
                                      const boot::AppContext& context, router::AppRouter* router) {
    std::vector<std::string> faults;
    for (const router::RouteDef& row : rows) {
        if (row.file.isEmpty())
            continue; // a planned screen needs nothing yet
        const std::string where = row.path.toStdString() + ": ";
        if (!needs.has(row.needsKey)) {
            faults.push_back(where + "no module registered the needs \"" + row.needsKey.toStdString() + "\"");
            continue;
        }
        QObject page;
        const auto match = router::matchLocation(row.path);
        const ScreenScope scope{context, router, router, match ? router::screenArguments(*match) : QVariantMap(),
                                &page};
        try {
            const std::vector<std::string> empty = needs.emptyRequiredPortsOf(row.needsKey, scope);
            for (const std::string& port : empty)
                faults.push_back(where + port + " is empty");
            // A screen whose needs are whole is made as the page host makes it.
            if (empty.empty() && needs.properties(row.needsKey, scope).isEmpty())
                faults.push_back(where + "the screen is given nothing");
        } catch (const std::exception& e) {
            faults.push_back(where + e.what());
        }
    }
    return faults;
}

std::string lines(const std::vector<std::string>& faults) {
    std::string out;
    for (const std::string& f : faults)
        out += f + "\n";
    return out;
}

router::RouteDef plantedRow(const char* path, const char* key) {
    router::RouteDef row;
    row.path = QString::fromLatin1(path);
    row.screen = QStringLiteral("PlantedScreen");
    row.file = QStringLiteral("features/planted/presentation/PlantedScreen.qml");
    row.needsKey = QString::fromLatin1(key);
    return row;
}

// A feature's ports as a screen's needs hold them: one required, one optional with its reason.
struct PlantedPorts {
    static constexpr bool checkedPorts = true;
    std::function<void(int)> required;
    boot::OptionalPort<void()> optional{"the planted flow is not offered here"};
};

struct PlantedNeeds {
    std::shared_ptr<const int> services;
    QObject* owner = nullptr;
    PlantedPorts ports;
    // Ports a module built once and shares with every page: walked through the pointer.
    std::shared_ptr<const PlantedPorts> shared;
};

// A dialog on the root's layer that closes when told.
class DialogOnTheLayer : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void close() { closed = true; }
    bool closed = false;
};

std::shared_ptr<const PlantedPorts> filledPorts() {
    PlantedPorts ports;
    ports.required = [](int) {};
    return std::make_shared<const PlantedPorts>(std::move(ports));
}

} // namespace

TEST(ScreenWiring, TheCheckFailsOnAnEmptyRequiredPortAndOnANeedsKeyNobodyRegistered) {
    constexpr boot::Provider<std::shared_ptr<const int>> plantedServices{"plantedServicesProvider"};
    boot::AppContext context;
    context.override(plantedServices, std::make_shared<const int>(7));
    boot::ScreenNeedsRegistry needs;
    const auto make = [](PlantedNeeds n, const ScreenScope&) {
        return QVariantMap{{QStringLiteral("value"), *n.services}};
    };
    // Every required port filled; the optional one left empty, as it may be.
    needs.add(
        QStringLiteral("filled"),
        [&](const ScreenScope& s) {
            PlantedNeeds n;
            n.services = s.context.read(plantedServices);
            n.owner = s.owner;
            n.ports.required = [](int) {};
            n.shared = filledPorts();
            return n;
        },
        make);
    // The module forgot one port of the nested struct.
    needs.add(
        QStringLiteral("forgotPort"),
        [&](const ScreenScope& s) {
            PlantedNeeds n;
            n.services = s.context.read(plantedServices);
            n.owner = s.owner;
            n.shared = filledPorts();
            return n;
        },
        make);
    // ... or one of the ports it shares with every page.
    needs.add(
        QStringLiteral("forgotSharedPort"),
        [&](const ScreenScope& s) {
            PlantedNeeds n;
            n.services = s.context.read(plantedServices);
            n.owner = s.owner;
            n.ports.required = [](int) {};
            n.shared = std::make_shared<const PlantedPorts>();
            return n;
        },
        make);
    // A service of the needs itself is missing (a pointer nobody gave).
    needs.add(
        QStringLiteral("forgotService"),
        [&](const ScreenScope& s) {
            PlantedNeeds n;
            n.owner = s.owner;
            n.ports.required = [](int) {};
            n.shared = filledPorts();
            return n;
        },
        make);
    // A provider nobody published: read() throws with its name.
    needs.add(
        QStringLiteral("unpublished"),
        [](const ScreenScope& s) {
            PlantedNeeds n;
            n.services = s.context.read(boot::Provider<std::shared_ptr<const int>>{"nobodysProvider"});
            return n;
        },
        make);

    struct Case {
        const char* path;
        const char* key;
        std::string fault; // empty: none
    };
    const Case cases[] = {
        {"/filled", "filled", ""},
        {"/forgot-port", "forgotPort",
         "/forgot-port: PlantedNeeds field 2 (PlantedPorts) field 0 (function<void (int)>) is empty"},
        {"/forgot-shared-port", "forgotSharedPort",
         "/forgot-shared-port: PlantedNeeds field 3 (shared_ptr<(anonymous namespace)::PlantedPorts const>) field 0 "
         "(function<void (int)>) is empty"},
        {"/forgot-service", "forgotService", "/forgot-service: PlantedNeeds field 0 (shared_ptr<int const>) is empty"},
        {"/unpublished", "unpublished", "/unpublished: nobodysProvider is not available"},
        {"/unregistered", "nobodysScreen", "/unregistered: no module registered the needs \"nobodysScreen\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto faults = wiringFaults({plantedRow(c.path, c.key)}, needs, context, nullptr);
        if (c.fault.empty())
            EXPECT_TRUE(faults.empty()) << lines(faults);
        else
            EXPECT_EQ(faults, std::vector<std::string>{c.fault});
    }
    // A planned row (no screen file) needs nothing.
    router::RouteDef planned = plantedRow("/planned", "nobodysScreen");
    planned.file.clear();
    EXPECT_TRUE(wiringFaults({planned}, needs, context, nullptr).empty());
}

struct ScreenWiringOverTheRoot : ::testing::Test {
    test::BootEnvironment env;
    std::unique_ptr<boot::CompositionRoot> root;
    void TearDown() override { test::retire(std::move(root)); }
};

TEST_F(ScreenWiringOverTheRoot, EveryBuiltScreenOfTheRouteTableGetsEveryServiceItNeeds) {
    root = std::make_unique<boot::CompositionRoot>(env.environment());
    ASSERT_TRUE(test::waitFor(root->start(), 30000));
    const auto faults = wiringFaults(router::routeTable(), root->screenNeeds(), root->context(), root->router());
    EXPECT_TRUE(faults.empty()) << lines(faults);
    int built = 0;
    for (const router::RouteDef& row : router::routeTable())
        built += row.file.isEmpty() ? 0 : 1;
    EXPECT_GE(built, 10) << "the check walked the built screens";
}

// The booking form reads what the features above it publish (the walk-in ticket, the staff busy
// now, the services, the store's hours and clock); the real root leaves none of it out.
TEST_F(ScreenWiringOverTheRoot, TheBookingFormGetsEveryReadFromTheFeatureThatOwnsIt) {
    root = std::make_unique<boot::CompositionRoot>(env.environment());
    ASSERT_TRUE(test::waitFor(root->start(), 30000));
    const boot::AppContext& c = root->context();
    EXPECT_TRUE(c.read(boot::providers::bookingWalkInTicket)) << "check-in";
    EXPECT_TRUE(c.read(boot::providers::bookingBusyStaffNow)) << "front desk";
    const booking::BookingServiceReads services = c.read(boot::providers::bookingServiceReads);
    EXPECT_TRUE(services.pickableServices && services.activeServices && services.serviceHours) << "catalogue";
    const booking::BookingStoreHours hours = c.read(boot::providers::bookingStoreHours);
    EXPECT_TRUE(hours.isOpenAt && hours.use24h) << "settings";
}

// What the root hands the shell and the tours, and what the settings menu and the booking form read
// of the features below them, each published by the module that owns it: the real root gives all of
// it, and the tours' layer reaches the dialog host and the router.
TEST_F(ScreenWiringOverTheRoot, TheShellTheToursAndTheirReadersGetEveryObjectFromTheModuleThatOwnsIt) {
    root = std::make_unique<boot::CompositionRoot>(env.environment());
    ASSERT_TRUE(test::waitFor(root->start(), 30000));
    const boot::AppContext& c = root->context();
    EXPECT_TRUE(root->localeNotifier()) << "settings";
    EXPECT_EQ(root->themeModeState().status, ThemeModeState::Status::Loaded) << "settings";
    EXPECT_EQ(root->themeModeState().value, ThemeMode::Light) << "the store's theme";
    EXPECT_TRUE(root->staffSessionModel() && root->shiftBadge()) << "staff";
    EXPECT_TRUE(root->notifications()) << "notifications";
    EXPECT_TRUE(root->tours()) << "tour";
    ASSERT_TRUE(root->tourSandbox()) << "the tours' host";
    EXPECT_EQ(c.read(boot::providers::tourSandbox), static_cast<tour::TourSandboxPort*>(root->tourSandbox()));
    EXPECT_TRUE(c.read(boot::providers::tourSandboxDeps)) << "server";
    EXPECT_TRUE(c.read(boot::providers::resourceQueries)) << "resources, for the settings menu's count";
    EXPECT_TRUE(c.read(boot::providers::staffSchedule)) << "staff, for the booking form";

    // The tours' layer above every screen: not on screen without a window; its top dialog is the host's.
    const tour::TourContext layer = c.read(boot::providers::tourRootContext);
    ASSERT_TRUE(layer.mounted && layer.go && layer.closeTopDialog);
    EXPECT_FALSE(layer.mounted());
    QObject overlay;
    router::DialogHost* host = c.read(boot::providers::dialogHost);
    host->attach(&overlay);
    EXPECT_TRUE(layer.mounted());
    DialogOnTheLayer dialog;
    host->opened(&dialog);
    layer.closeTopDialog();
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(host->openCount(), 0);
    host->detach(&overlay);
}

#include "screen_wiring_test.moc"
