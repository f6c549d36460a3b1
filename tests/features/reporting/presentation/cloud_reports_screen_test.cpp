// The cloud reports controller over a scripted web view host and a scripted primary: launches, the
// page's readiness and its fail-safe, view switches, the host's events, and the end of a session;
// and the screen that shows each state.

#include "features/reporting/presentation/cloud_reports_controller.h"
#include "core/network/client/api_client.h"
#include "shared/l10n/app_localizations.h"
#include "support/held_transport.h"
#include "support/manual_timers.h"
#include "support/qml_harness.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <coroutine>

using namespace glimmerpad;
using namespace glimmerpad::reporting;
using namespace std::chrono_literals;
using utils::CloudReportView;
using Kind = CloudReportsController::Kind;

namespace {

// The controller's port and the repository both parse this origin, and the canned launch address
// lies under it.
constexpr const char* kOrigin = "https://dash.example.com";

// The primary: every request answered with one status and body, unless held.
class CannedPrimary final : public network::HttpTransport {
public:
    int status = 200;
    // A launch that succeeds, unless a test replaces the status and body. Both are read when a
    // request arrives, so they can be changed between launches.
    std::string body = R"({"launchUrl":"https://dash.example.com/launch#code=c1","expiresAt":null})";
    // Shows whether a step asked for a new launch address or reused the session it had.
    int requests = 0;
    QCoro::Task<network::ApiReply> send(const network::ApiRequest&) override {
        ++requests;
        network::ApiReply reply;
        reply.status = status;
        reply.body = body;
        co_return reply;
    }
};

// A host that records its loads and lets the test play the page's events.
class ScriptedHost final : public ReportsWebViewHost {
public:
    // The address and the re-arm flag of each accepted load. A load that is refused, or that comes
    // after destroy, leaves no entry.
    std::vector<std::pair<QString, bool>> loads;
    bool destroyed = false;
    bool failLoads = false;
    std::function<void(const ReportsHostEvent&)> listener;
    void setListener(std::function<void(const ReportsHostEvent&)> l) override { listener = std::move(l); }
    QCoro::Task<> load(QUrl address, bool rearmReady) override {
        if (destroyed)
            co_return;
        // Thrown inside a coroutine, so the exception reaches whoever awaits the load. Its type
        // name appears again in the report that the failure test checks.
        if (failLoads)
            throw std::logic_error("refused: not the dashboard origin");
        loads.emplace_back(address.toString(), rearmReady);
        co_return;
    }
    // While set, a wipe waits until the test lets it finish.
    bool holdWipe = false;
    // Set at the end of destroy, while destroyed is set at its start. The two differ for as long
    // as a wipe is held.
    bool wiped = false;
    // Clearing the listener means that events played after this go nowhere. A QCoro task starts
    // running when called, so without holdWipe the wipe is complete by the time the call returns.
    QCoro::Task<> destroy() override {
        destroyed = true;
        listener = {};
        if (holdWipe) {
            // Named: an awaiter made inside the co_await would be destroyed twice.
            Wipe wait{this};
            co_await wait;
        }
        wiped = true;
    }
    // The handles are moved to a local list before any is resumed, so a resumed coroutine that
    // adds a new one cannot disturb the loop. With nothing waiting this does nothing.
    void finishWipe() {
        const auto waiting = std::move(wiping);
        wiping.clear();
        for (std::coroutine_handle<> h : waiting)
            h.resume();
    }
    // The reason defaults to other for events such as pageReady, where the tests have none to
    // give.
    void play(ReportsHostEvent::Kind kind, ReportSessionEndReason reason = ReportSessionEndReason::other) {
        if (listener)
            listener({kind, reason});
    }

private:
    // The awaiter always suspends and parks the coroutine's handle in the host, where finishWipe
    // picks it up. Nothing else resumes it.
    struct Wipe {
        ScriptedHost* host;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { host->wiping.push_back(h); }
        void await_resume() const noexcept {}
    };
    std::vector<std::coroutine_handle<>> wiping;
};

// The controller is declared last and so destroyed first, because its ports hold pointers to the
// catalogue and to this rig. Since those ports capture the rig's address, it must stay where it
// was built.
struct Rig {
    AppLocalizations catalogue{nullptr};
    test::ManualTimers timers;
    std::shared_ptr<CannedPrimary> primary = std::make_shared<CannedPrimary>();
    std::shared_ptr<test::HeldTransport> held = std::make_shared<test::HeldTransport>(primary);
    std::shared_ptr<network::ApiClient> client = std::make_shared<network::ApiClient>(held);
    std::vector<std::shared_ptr<ScriptedHost>> hosts;
    std::vector<obs::ObsEventDraft> reported;
    // An empty value stands for nobody signed in.
    std::optional<long long> staff = 7;
    // The callback the controller registers for staff changes. Changing staff alone tells the
    // controller nothing; a test has to call this afterwards.
    std::function<void()> staffChanged;
    int closes = 0;
    std::unique_ptr<CloudReportsController> vm;

    // Without the origin the port stays empty, which the controller reports as notAvailable. The
    // repository below gets its origin either way.
    explicit Rig(bool withOrigin = true) {
        CloudReportsPorts p;
        p.screen.timers = timers.factory();
        p.screen.localizations = &catalogue;
        p.screen.report = [this](obs::ObsEventDraft d) { reported.push_back(std::move(d)); };
        if (withOrigin)
            p.origin = utils::parseDashboardOrigin(kOrigin);
        p.repository = [this] { return std::make_shared<CloudReportsRepository>(client, utils::parseDashboardOrigin(kOrigin)); };
        // Each call makes a new host and keeps it in the list. Its size therefore counts the web
        // views made, and an old host can still be inspected after the controller has let it go.
        p.hosts = [this](const utils::DashboardOrigin&) {
            hosts.push_back(std::make_shared<ScriptedHost>());
            return hosts.back();
        };
        p.staffId = [this] { return staff; };
        p.onStaffChange = [this](QObject*, std::function<void()> changed) { staffChanged = std::move(changed); };
        p.close = [this] { ++closes; };
        vm = std::make_unique<CloudReportsController>(std::move(p));
    }
    // Two passes, so that work posted during the first gets its turn as well. No time passes here:
    // timers move when a test advances them.
    void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }
    // The newest host. A launch must have made one first.
    ScriptedHost& host() { return *hosts.back(); }
    // Launched and shown, the page ready.
    void readyAt(CloudReportView view = CloudReportView::overview) {
        vm->start();
        settle();
        // A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_EQ(vm->current().kind, Kind::ready);
        host().play(ReportsHostEvent::Kind::pageReady);
        ASSERT_TRUE(vm->pageReady());
        // A switch is accepted only once the page is ready, so the overview has to signal first.
        // The switch arms the gate again, which is why pageReady is played a second time.
        if (view != CloudReportView::overview) {
            vm->select(view);
            settle();
            host().play(ReportsHostEvent::Kind::pageReady);
        }
    }
};

TEST(CloudReportsController, LaunchesLoadsAndStopsWaitingForAPageThatNeverSignals) {
    Rig rig;
    rig.held->hold = [](const network::ApiRequest&) { return true; };
    rig.vm->start();
    rig.settle();
    EXPECT_EQ(rig.vm->stateName(), "launching");
    EXPECT_TRUE(rig.vm->coverVisible());
    EXPECT_FALSE(rig.vm->coverFades()) << "a launch covers at once";
    // With a launch under way, both calls must be ignored; otherwise more than one request would
    // be waiting below.
    rig.vm->retry();
    rig.vm->start();
    rig.settle();
    EXPECT_EQ(rig.held->waiting(), 1) << "one launch at a time";

    rig.held->hold = {};
    rig.held->release();
    rig.settle();
    ASSERT_EQ(rig.hosts.size(), 1u);
    ASSERT_EQ(rig.host().loads.size(), 1u);
    EXPECT_EQ(rig.host().loads[0].first, "https://dash.example.com/launch#code=c1");
    EXPECT_EQ(rig.vm->current(), (CloudReportsController::State{Kind::ready, CloudReportView::overview, false}));
    for (const QVariant& row : rig.vm->sections())
        EXPECT_FALSE(row.toMap().value("enabled").toBool()) << "no switch before the page is ready";

    // 14999 ms and then 1 ms test both sides of the 15 s limit.
    rig.timers.advance(14999ms);
    EXPECT_FALSE(rig.vm->pageReady());
    rig.timers.advance(1ms);
    EXPECT_TRUE(rig.vm->pageReady()) << "the fail-safe gives up waiting after 15 s";
    // Readiness and the cover end separately: the page already counts as ready while the cover is
    // still going, and 700 ms later the cover is gone.
    rig.timers.advance(700ms);
    EXPECT_FALSE(rig.vm->coverVisible());

    // A switch re-arms the page's gate and waits 6 s at most.
    rig.vm->select(QStringLiteral("sales"));
    rig.settle();
    ASSERT_EQ(rig.host().loads.size(), 2u);
    EXPECT_EQ(rig.host().loads[1], std::make_pair(QStringLiteral("https://dash.example.com/reports?view=sales"), true));
    EXPECT_EQ(rig.vm->current(), (CloudReportsController::State{Kind::ready, CloudReportView::sales, false}));
    EXPECT_TRUE(rig.vm->coverFades());
    // This request is dropped, not queued: once the page is ready, sales is still the view shown.
    rig.vm->select(QStringLiteral("team"));
    rig.settle();
    EXPECT_EQ(rig.host().loads.size(), 2u) << "no switch while the page loads";
    rig.timers.advance(6s);
    EXPECT_TRUE(rig.vm->pageReady());
    rig.vm->select(QStringLiteral("sales"));
    rig.settle();
    EXPECT_EQ(rig.host().loads.size(), 2u) << "the view shown is not loaded again";
    // Switching views stays within the launched session, so the primary was asked once in the
    // whole test.
    EXPECT_EQ(rig.primary->requests, 1);
}

TEST(CloudReportsController, ACancelDuringTheLaunchDropsItsLateAnswer) {
    Rig rig;
    rig.held->hold = [](const network::ApiRequest&) { return true; };
    rig.vm->start();
    rig.settle();
    int closeAsks = 0;
    // Connected before the cancel because the signal is sent during that call.
    QObject::connect(rig.vm.get(), &CloudReportsController::closeRequested, [&] { ++closeAsks; });
    rig.vm->cancel();
    EXPECT_EQ(rig.vm->stateName(), "idle");
    EXPECT_EQ(closeAsks, 1);
    rig.held->hold = {};
    // The answer arrives after the cancel and is a success, so the controller has to recognise by
    // itself that it belongs to a launch already given up.
    rig.held->release();
    rig.settle();
    EXPECT_TRUE(rig.hosts.empty()) << "the stale launch makes no host";
    EXPECT_EQ(rig.vm->stateName(), "idle");
    EXPECT_EQ(rig.vm->message().toStdString(), "The reports session has ended. Reopen to continue.");
    EXPECT_EQ(rig.vm->actionLabel(), "Reopen");
}

TEST(CloudReportsController, HostEventsAndStaffChangesEndTheSession) {
    {
        SCOPED_TRACE("unauthorized: renewed once, then refused within the minute");
        Rig rig;
        rig.readyAt();
        // The first unauthorized end is not shown as a failure. The controller drops the host,
        // asks for a new launch address and loads it in a second host.
        rig.host().play(ReportsHostEvent::Kind::sessionEnded, ReportSessionEndReason::unauthorized);
        rig.settle();
        ASSERT_EQ(rig.hosts.size(), 2u);
        EXPECT_TRUE(rig.hosts[0]->destroyed);
        EXPECT_EQ(rig.primary->requests, 2) << "a fresh launch address";
        EXPECT_EQ(rig.vm->stateName(), "ready");
        // 30 s keeps the second refusal within the minute after the renewal, so it is not renewed
        // again and ends as deviceUnauthorized.
        rig.timers.advance(30s);
        rig.host().play(ReportsHostEvent::Kind::sessionEnded, ReportSessionEndReason::unauthorized);
        rig.settle();
        EXPECT_EQ(rig.vm->failureName(), "deviceUnauthorized");
        EXPECT_TRUE(rig.hosts[1]->destroyed);
        EXPECT_TRUE(rig.vm->offersClose());
    }
    struct Case {
        ReportsHostEvent::Kind kind;
        ReportSessionEndReason reason;
        const char* failure;
        bool offersClose;
    };
    // These ends are final at once, so the checks follow the event without a settle. The
    // networkError row fills in other merely because the struct needs a reason.
    for (const Case& c : {Case{ReportsHostEvent::Kind::sessionEnded, ReportSessionEndReason::storeInactive, "storeInactive", true},
                          Case{ReportsHostEvent::Kind::sessionEnded, ReportSessionEndReason::other, "launchFailed", false},
                          Case{ReportsHostEvent::Kind::networkError, ReportSessionEndReason::other, "network", false}}) {
        SCOPED_TRACE(c.failure);
        Rig rig;
        rig.readyAt();
        rig.host().play(c.kind, c.reason);
        EXPECT_EQ(rig.vm->failureName(), c.failure);
        EXPECT_EQ(rig.vm->offersClose(), c.offersClose);
        EXPECT_TRUE(rig.host().destroyed);
        EXPECT_EQ(rig.vm->actionLabel(), "Retry");
    }
    {
        SCOPED_TRACE("another staff member signs in");
        Rig rig;
        rig.readyAt(CloudReportView::team);
        // The id is still 7. The controller compares ids and does not take the call itself as a
        // change.
        rig.staffChanged();
        EXPECT_EQ(rig.vm->stateName(), "ready") << "a renewal of the same member changes nothing";
        rig.staff = 9;
        rig.staffChanged();
        EXPECT_EQ(rig.vm->stateName(), "idle");
        EXPECT_TRUE(rig.host().destroyed);
        // The idle state keeps the last view, so the new launch returns to team instead of the
        // overview.
        rig.vm->retry();
        rig.settle();
        EXPECT_EQ(rig.vm->current().view, CloudReportView::team) << "reopened where it was";
        rig.staff.reset();
        // The staff callback is not called here, so resumed has to look at the staff id by itself.
        rig.vm->resumed();
        EXPECT_EQ(rig.vm->stateName(), "idle") << "back in front with nobody signed in";
    }
}

TEST(CloudReportsController, ALaunchWaitsAWhileForTheWebViewsBeforeItToBeWiped) {
    {
        SCOPED_TRACE("a wipe that never ends holds the next web view up for 5 s");
        Rig rig;
        rig.readyAt();
        // Set before the event, because destroy reads the flag while it runs.
        rig.hosts[0]->holdWipe = true;
        rig.host().play(ReportsHostEvent::Kind::sessionEnded, ReportSessionEndReason::unauthorized);
        rig.settle();
        EXPECT_EQ(rig.primary->requests, 2) << "the fresh launch address is asked at once";
        EXPECT_EQ(rig.vm->stateName(), "launching");
        // 4999 ms and then 1 ms test both sides of the 5 s limit. The answer from the primary is
        // already in, so the wipe is all that holds the launch back.
        rig.timers.advance(4999ms);
        rig.settle();
        EXPECT_EQ(rig.hosts.size(), 1u) << "no second web view while the first is wiped";
        rig.timers.advance(1ms);
        rig.settle();
        ASSERT_EQ(rig.hosts.size(), 2u);
        EXPECT_EQ(rig.vm->stateName(), "ready");
        EXPECT_EQ(rig.host().loads.size(), 1u);

        // The teardowns are chained: the next launch waits for the first wipe too, although the
        // second web view's own wipe is over at once.
        rig.host().play(ReportsHostEvent::Kind::networkError);
        EXPECT_TRUE(rig.hosts[1]->wiped);
        rig.vm->retry();
        rig.settle();
        // 4 s is under the limit, so this wait has not run out. What lets the third web view
        // through is the first host's wipe ending.
        rig.timers.advance(4s);
        rig.settle();
        EXPECT_EQ(rig.hosts.size(), 2u);
        rig.hosts[0]->finishWipe();
        rig.settle();
        ASSERT_EQ(rig.hosts.size(), 3u) << "on as soon as the earlier wipes are done";
        EXPECT_EQ(rig.vm->stateName(), "ready");
    }
    {
        SCOPED_TRACE("a cancel during the wait makes no web view");
        Rig rig;
        rig.readyAt();
        rig.hosts[0]->holdWipe = true;
        rig.host().play(ReportsHostEvent::Kind::networkError);
        // The retry gets as far as waiting for the held wipe, and the cancel has to reach it
        // there.
        rig.vm->retry();
        rig.settle();
        EXPECT_EQ(rig.vm->stateName(), "launching");
        rig.vm->cancel();
        // Both ways out of the wait are tried after the cancel, the time limit and the end of the
        // wipe, and neither may make a web view.
        rig.timers.advance(5s);
        rig.hosts[0]->finishWipe();
        rig.settle();
        EXPECT_EQ(rig.hosts.size(), 1u);
        EXPECT_EQ(rig.vm->stateName(), "idle");
    }
}

TEST(CloudReportsController, FailuresBeforeThePageShows) {
    {
        // With no origin the controller fails before it asks the primary for anything.
        Rig rig(false);
        rig.vm->start();
        rig.settle();
        EXPECT_EQ(rig.vm->failureName(), "notAvailable");
        EXPECT_EQ(rig.primary->requests, 0);
    }
    {
        Rig rig;
        rig.primary->status = 409;
        rig.primary->body = R"({"code":"store_inactive"})";
        rig.vm->start();
        rig.settle();
        EXPECT_EQ(rig.vm->failureName(), "storeInactive");
        // The refusal comes with the launch address, before a host is made, so there is nothing to
        // destroy.
        EXPECT_TRUE(rig.hosts.empty());
    }
    {
        Rig rig;
        rig.vm->start();
        rig.settle();
        // Set after the first load has gone through, so it is the switch that fails. The pageReady
        // is needed, or the select would be ignored and no load tried.
        rig.host().failLoads = true;
        rig.host().play(ReportsHostEvent::Kind::pageReady);
        rig.vm->select(CloudReportView::customers);
        rig.settle();
        EXPECT_EQ(rig.vm->failureName(), "launchFailed");
        ASSERT_FALSE(rig.reported.empty());
        // The report names the type of the exception and leaves out its text.
        EXPECT_EQ(rig.reported.back().message, "CloudReportsController host-load failed: logic_error");
        EXPECT_EQ(rig.reported.back().context.value("op", ""), "host-load");
    }
}

TEST(CloudReportsScreen, ShowsEachStateInEveryScript) {
    Rig rig;
    test::QmlHarness harness;
    // Held before the screen is loaded, because the test never calls start itself: loading the
    // screen is what begins the launch.
    rig.held->hold = [](const network::ApiRequest&) { return true; };
    ASSERT_TRUE(harness.load(QStringLiteral("features/reporting/presentation/CloudReportsScreen.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(rig.vm.get())}}));
    rig.settle();
    ASSERT_TRUE(harness.waitForFrame());
    ASSERT_EQ(rig.vm->stateName(), "launching");
    EXPECT_TRUE(rig.vm->coverVisible());
    EXPECT_TRUE(test::visibleText(harness.root()).contains("Opening reports")) << test::visibleText(harness.root()).toStdString();
    EXPECT_TRUE(test::visibleText(harness.root()).contains("Promotions & Programs"));
    harness.shotEveryScript(QStringLiteral("cloud_reports_launching"));

    // The language changes while the screen is up, so its texts must follow without a reload. It
    // is set for the whole process, not for this rig, and is put back to English for whatever runs
    // next.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    harness.waitForFrame();
    EXPECT_TRUE(test::visibleText(harness.root()).contains(QStringLiteral("正在開啟報表")));
    EXPECT_TRUE(test::visibleText(harness.root()).contains(QStringLiteral("促銷與方案")));
    setActiveLanguage(AppLanguage::English);

    // The answer is changed while the launch is still held, so that same launch ends in the
    // inactive state without a retry.
    rig.primary->status = 409;
    rig.primary->body = R"({"code":"store_inactive"})";
    rig.held->hold = {};
    rig.held->release();
    rig.settle();
    harness.waitForFrame();
    const QString text = test::visibleText(harness.root());
    EXPECT_TRUE(text.contains("This store's cloud account is inactive, so reports are unavailable.")) << text.toStdString();
    EXPECT_TRUE(text.contains("Retry"));
    EXPECT_TRUE(text.contains("Close"));
    harness.shotEveryScript(QStringLiteral("cloud_reports_store_inactive"));
    harness.click(harness.findItem(QStringLiteral("cloudReportsClose")));
    // The button has to reach the close port, which the rig counts.
    EXPECT_EQ(rig.closes, 1);

    setActiveLanguage(AppLanguage::SimplifiedChinese);
    harness.waitForFrame();
    EXPECT_TRUE(test::visibleText(harness.root()).contains(QStringLiteral("此店铺的云端账号未启用，无法使用报表。")));
    setActiveLanguage(AppLanguage::English);

    rig.primary->status = 200;
    // This body has no expiresAt, and the launch must still become ready.
    rig.primary->body = R"({"launchUrl":"https://dash.example.com/launch#code=c2"})";
    harness.click(harness.findItem(QStringLiteral("cloudReportsRetry")));
    rig.settle();
    ASSERT_EQ(rig.vm->stateName(), "ready");
    // The page must be ready and the cover gone before the click, or the section would not take
    // it.
    rig.host().play(ReportsHostEvent::Kind::pageReady);
    rig.timers.advance(700ms);
    harness.waitForFrame();
    harness.click(harness.findItem(QStringLiteral("cloudSection_sales")));
    rig.settle();
    EXPECT_EQ(rig.host().loads.back().first, "https://dash.example.com/reports?view=sales");
    harness.shotEveryScript(QStringLiteral("cloud_reports_switching"));
}

} // namespace
