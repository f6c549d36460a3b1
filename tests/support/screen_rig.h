#pragma once

// What a screen test runs its screen against: a primary in this process holding the demonstration
// store, an API client signed in to it, the data bus, the catalogue, manual timers and a clock, and
// the screen services made of them, as the program gives a screen its own.
//
//   test::ScreenRig rig;
//   auto* vm = new TicketScreenViewModel(rig.services(), inputs, page);
//
// A test that watches or holds requests puts its transport in front of the primary's
// (`ScreenRigOptions::wrap`). A test whose screen needs a primary of its own kind (staff routes
// only, a session fixture ...) builds it and hands the rig its pipeline (`ScreenRigOptions::primary`);
// the rig then seeds no demonstration store.

#include "core/data/changed_domains_interceptor.h"
#include "core/data/domain_bus.h"
#include "core/admin/demo_sales.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/network/client/api_client.h"
#include "core/network/store_fixture.h"
#include "core/observability/obs_event.h"
#include "manual_timers.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/screen_services.h"
#include "temp_dir.h"

#include <QDateTime>
#include <QFile>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::test {

// A primary the test built: its pipeline, its certificate's fingerprint and the headers a signed-in
// device sends it, or the client the test already talks to it with (the rig then uses that one, and
// `wrap` does not apply).
struct ScreenRigPrimary {
    std::shared_ptr<network::Pipeline> pipeline = {};
    std::string fingerprint = {};
    network::Headers headers = {};
    std::shared_ptr<network::ApiClient> client = {};
};

// A primary fixture of the test's (one with `fx`, `pipeline` and `lanToken`), reached as the signed-in
// second device acting with `actionToken`: for `ScreenRigOptions::primary`.
template <class Primary>
ScreenRigPrimary signedInPrimary(Primary& primary, const std::string& actionToken) {
    ScreenRigPrimary link{primary.pipeline, primary.fx.cert.fingerprint, {}};
    link.headers.set("Content-Type", "application/json");
    link.headers.set("Authorization", "Bearer " + primary.lanToken);
    link.headers.set("X-Action-Token", actionToken);
    return link;
}

struct ScreenRigOptions {
    // The test's transport in front of the primary's; none sends straight to it.
    std::function<std::shared_ptr<network::HttpTransport>(std::shared_ptr<network::InProcessTransport>)> wrap = {};
    // The client tells the bus the domains each reply names, as the device's client does.
    bool domainsFromReplies = true;
    // The test's own primary; none puts the demonstration store in the rig (`demo()`).
    std::function<ScreenRigPrimary()> primary = {};
    // The screens' clock, and the moment the demonstration store is seeded at; none: a second ago.
    std::optional<QDateTime> clock = {};
};

struct ScreenRig {
    using Options = ScreenRigOptions;

private:
    // First, so that it outlives the client and the services that reach it.
    std::optional<StoreFixture> demo_;

public:
    TempDir dir;
    data::DomainBus bus;
    AppLocalizations catalogue{nullptr};
    ManualTimers timers;
    // A second before the rig was made: the primary's clock starts then, and it stamps new tickets
    // with the wall clock, so the screen's day is today's. (Counted back over midnight: a second
    // after it the screen's day is yesterday, not the end of today.)
    QDateTime clock = QDateTime::currentDateTime().addSecs(-1);
    // What the screens filed through their services.
    std::vector<obs::ObsEventDraft> events;
    std::shared_ptr<network::ApiClient> client;

    explicit ScreenRig(Options options = {}) {
        setActiveLanguage(AppLanguage::English);
        if (options.clock)
            clock = *options.clock;
        ScreenRigPrimary link = options.primary ? options.primary() : seedDemo();
        client = link.client ? link.client : connect(link, options);
        if (options.domainsFromReplies)
            client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&bus));
    }

    static std::shared_ptr<network::ApiClient> connect(const ScreenRigPrimary& link, const Options& options) {
        auto inProcess = std::make_shared<network::InProcessTransport>(link.pipeline, link.fingerprint);
        std::shared_ptr<network::HttpTransport> front =
            options.wrap ? options.wrap(inProcess) : std::shared_ptr<network::HttpTransport>(inProcess);
        return std::make_shared<network::ApiClient>(front, link.headers);
    }

    // The demonstration store's primary (a rig given no primary of the test's).
    StoreFixture& demo() {
        EXPECT_TRUE(demo_) << "the rig runs against the test's own primary";
        return *demo_;
    }

    // The services a screen is given: this rig's client, bus, clock, timers and catalogue; what it
    // files lands in `events`.
    ScreenServices services() {
        ScreenServices s;
        s.client = [c = client] { return c; };
        s.bus = &bus;
        s.report = [this](obs::ObsEventDraft d) { events.push_back(std::move(d)); };
        s.clock = [this] { return clock; };
        s.timers = timers.factory();
        s.localizations = &catalogue;
        return s;
    }

    // One number from the demonstration store.
    std::int64_t count(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        return std::get<std::int64_t>(*demo().db->selectValue(sql, binds));
    }

private:
    ScreenRigPrimary seedDemo() {
        StoreFixture& primary = demo_.emplace();
        const QString config = dir.file(QStringLiteral("first_run.json"));
        QFile file(config);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
        file.close();
        db::DemoRandom random(7);
        db::seedAllDemoData(*primary.db, true, db::DemoSeedInputs{clock, &random, config, network::seedDemoSalesIfMissing});
        ScreenRigPrimary link{primary.pipeline, primary.fx.cert.fingerprint, {}};
        link.headers.set("Content-Type", "application/json");
        link.headers.set("Authorization", "Bearer " + primary.lanToken);
        link.headers.set("X-Action-Token", primary.staffToken);
        return link;
    }
};

} // namespace glimmerpad::test
