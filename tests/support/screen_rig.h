#pragma once

// What a screen test runs its screen against: a primary in this process holding the demonstration
// store, an API client signed in to it, the data bus, the catalogue, manual timers and a clock, and
// the screen services made of them, as the program gives a screen its own.
//
//   test::ScreenRig rig;
//   auto* vm = new TicketScreenViewModel(rig.services(), inputs, page);
//
// A test that watches or holds requests puts its transport in front of the primary's
// (`ScreenRigOptions::wrap`).

#include "core/data/changed_domains_interceptor.h"
#include "core/data/domain_bus.h"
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
#include <string>
#include <vector>

namespace glimmerpad::test {

struct ScreenRigOptions {
    // The test's transport in front of the primary's; none sends straight to it.
    std::function<std::shared_ptr<network::HttpTransport>(std::shared_ptr<network::InProcessTransport>)> wrap;
    // The client tells the bus the domains each reply names, as the device's client does.
    bool domainsFromReplies = true;
};

struct ScreenRig {
    using Options = ScreenRigOptions;

    StoreFixture primary;
    TempDir dir;
    data::DomainBus bus;
    AppLocalizations catalogue{nullptr};
    ManualTimers timers;
    // The primary stamps new tickets with the wall clock, so the screen's day is today's.
    QDateTime clock = QDateTime(QDate::currentDate(), QTime::currentTime().addSecs(-1), Qt::LocalTime);
    // What the screens filed through their services.
    std::vector<obs::ObsEventDraft> events;
    std::shared_ptr<network::ApiClient> client;

    explicit ScreenRig(Options options = {}) {
        setActiveLanguage(AppLanguage::English);
        const QString config = dir.file(QStringLiteral("first_run.json"));
        QFile file(config);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
        file.close();
        db::DemoRandom random(7);
        db::seedAllDemoData(*primary.db, true, db::DemoSeedInputs{clock, &random, config});
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + primary.lanToken);
        headers.set("X-Action-Token", primary.staffToken);
        auto inProcess = std::make_shared<network::InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint);
        std::shared_ptr<network::HttpTransport> front =
            options.wrap ? options.wrap(inProcess) : std::shared_ptr<network::HttpTransport>(inProcess);
        client = std::make_shared<network::ApiClient>(front, headers);
        if (options.domainsFromReplies)
            client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&bus));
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

    // One number from the primary's store.
    std::int64_t count(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        return std::get<std::int64_t>(*primary.db->selectValue(sql, binds));
    }
};

} // namespace glimmerpad::test
