// The dashboard at "/dashboard": its key figures over the demonstration store and over reads that
// answer what a test gives, the "last updated" text moving on by itself, the priority starts and
// the staff section that follows the signed-in staff member's rights, in every look.

#include "app/router_fakes.h"
#include "core/data/changed_domains_interceptor.h"
#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"
#include "features/appointment/data/appointment_queries.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/cart/data/front_desk_repository.h"
#include "features/dashboard/data/dashboard_staff_status.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/dashboard/presentation/dashboard_overview_view_model.h"
#include "features/dashboard/presentation/live_service_cards.h"
#include "features/reporting/data/report_repository.h"
#include "features/reporting/data/report_store.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "wait.h"

#include <QQuickItem>
#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace glimmerpad;
using namespace glimmerpad::dashboard;
using namespace std::chrono_literals;

namespace {

// Only a busy entry carries a customer, from which the staff section makes its "with Client 1"
// text.
checkin::StaffStatusEntry dashStatusEntry(std::int64_t id, checkin::StaffStatus status) {
    checkin::StaffStatusEntry e;
    e.staff.id = id;
    e.staff.name = QStringLiteral("Staff %1").arg(id);
    e.status = status;
    if (status == checkin::StaffStatus::busy)
        e.customerName = QStringLiteral("Client %1").arg(id);
    return e;
}

// A bare appointment without customer or services, enough for the counts, which look at the time
// and the status.
appointment::AppointmentDto dashAppointmentAt(std::int64_t id, const QDateTime& at, const char* status) {
    appointment::AppointmentDto a;
    a.id = id;
    a.scheduledAt = at;
    a.status = QString::fromLatin1(status);
    return a;
}

// What the figures' reads answer; a read without an answer fails as the primary's 500 would.
struct DashKpiAnswers {
    std::optional<std::vector<appointment::AppointmentDto>> appointments;
    std::optional<reports::CustomerAnalytics> customers;
    std::optional<std::vector<checkin::StaffStatusEntry>> staff;
    // A flag is enough here: when it is set, the read answers a default summary, as no test looks
    // at the amount.
    bool revenue = false;
    // Starts as an empty list rather than no answer, so the live section reads successfully unless
    // a test says otherwise.
    std::optional<std::vector<models::TicketWithDetails>> tickets = std::vector<models::TicketWithDetails>{};
    // An empty value here is an answer, not a failure: the read succeeds and reports that there is
    // no session.
    std::optional<std::int64_t> session;
};

// Wrapped as an exception pointer because a failed read delivers its error through the task, where
// the view model meets it as it would a real server error.
std::exception_ptr dashServerFailure() {
    network::ApiReply reply;
    reply.status = 500;
    reply.body = R"({"error":"internal"})";
    return std::make_exception_ptr(network::ApiError(network::ApiErrorKind::badResponse, network::ApiRequest{}, reply, "500"));
}

// A plain function that hands on a finished or failed task, not a coroutine, so the referenced
// value is read at the moment of the call and not on some later resume.
template <class T> QCoro::Task<T> dashAnswerOr500(const std::optional<T>& value) {
    if (value)
        return test::ready<T>(*value);
    return test::failed<T>(dashServerFailure());
}

// The dashboard over answers of the test's, signed in with the given rights.
struct DashFakeDashboard {
    test::ScreenRig rig;
    test::FakeStaffSession session;
    // Shared with the callables that ports() makes. A test can therefore change an answer after
    // the view model exists, and the next read gives the new one, which is how the retry and the
    // emptied ticket list are tested.
    std::shared_ptr<DashKpiAnswers> answers = std::make_shared<DashKpiAnswers>();
    // Holds both real routes, which start with a slash, and the bare word "appointments" for a
    // call to openAppointments, so one list shows the order of all of them.
    std::vector<QString> routes;
    bool appointmentsOn = true;
    int cartResets = 0;

    DashFakeDashboard() { session.signIn({Permission::viewStaffStatus}); }

    // The callables and pointers made here refer to this object, its session and its pendingTab,
    // so the fixture must be declared before the view model and outlive it. mayReadReports is left
    // alone; the test about report rights sets it itself.
    DashboardOverviewPorts ports() {
        DashboardOverviewPorts p;
        p.screen = std::make_shared<ScreenServices>(rig.services());
        auto a = answers;
        p.kpiSources.revenue = [a](QString) {
            if (a->revenue)
                return test::ready(reports::RevenueSummary{});
            return test::failed<reports::RevenueSummary>(dashServerFailure());
        };
        p.kpiSources.appointments = [a](QString) { return dashAnswerOr500(a->appointments); };
        // Answers an empty list whatever the test gives, so the arrivals expected in these tests
        // come from the appointments read alone.
        p.kpiSources.checkedInAppointments = [](QString) { return test::ready(std::vector<appointment::AppointmentDto>{}); };
        p.kpiSources.customerAnalytics = [a](QString) { return dashAnswerOr500(a->customers); };
        p.staffStatus = [a] { return dashAnswerOr500(a->staff); };
        // The occupancy figure and the staff strip use the same callable, so one answer, or one
        // failure, reaches both.
        p.kpiSources.staffStatus = p.staffStatus;
        p.streak = std::make_shared<KpiFailureStreak>();
        p.appointmentsEnabled = [this] { return appointmentsOn; };
        p.session = &session;
        p.go = [this](const QString& route, const QVariant&) { routes.push_back(route); };
        p.openAppointments = [this] { routes.push_back(QStringLiteral("appointments")); };
        p.resetCartForNewSale = [this] { ++cartResets; };
        p.bookingModal = std::make_shared<appointment::ShowBookingModal>(
            "showBookingModal", [](appointment::BookingModalRequest) { return test::ready(); });
        p.live.activeTickets = [a] { return dashAnswerOr500(a->tickets); };
        p.live.currentSession = [a] { return test::ready(a->session); };
        p.live.appointments = p.kpiSources.appointments;
        p.live.services = [] { return test::ready(std::vector<models::ServiceDto>{}); };
        // Passed by address because the live section takes the requested tab from it and clears it
        // afterwards.
        p.live.pendingQueueTab = &pendingTab;
        p.live.openStartService = [this](const models::TicketWithDetails& t) { started.push_back(t.ticket.id); };
        p.live.openAppointment = [this](const appointment::AppointmentDto& a) { opened.push_back(a.id); };
        return p;
    }
    std::optional<QString> pendingTab;
    std::vector<std::int64_t> started;
    std::vector<std::int64_t> opened;
};

// A missing card gives an empty map, whose values read as an empty string, 0 or false. Comparing
// the value's text therefore also shows that the card is there.
QVariantMap dashCardOf(const DashboardOverviewViewModel& vm, const QString& key) {
    for (const QVariant& c : vm.kpiCards())
        if (c.toMap().value("key").toString() == key)
            return c.toMap();
    return {};
}

// Waits for the figures and for the staff query, and a failure counts as settled too, so callers
// still have to check which state they got. The live service section loads on its own and is not
// waited for here.
bool dashSettled(DashboardOverviewViewModel& vm) {
    return test::waitUntil([&] {
        return vm.pulseState() != DashboardOverviewViewModel::Skeleton &&
               (vm.staffQuery()->ready() || vm.staffQuery()->failed());
    });
}

} // namespace

TEST(DashboardOverview, KeyFiguresShowWhatTheReadsGave) {
    // Late enough in the morning that the bookings placed up to an hour earlier still fall on the
    // same day.
    const QDateTime now(QDate(2026, 3, 4), QTime(11, 0), Qt::LocalTime);
    // A failing case leaves cardKeys empty because the cards are not compared then, and an empty
    // check means the state and the keys are all there is to test.
    struct Case {
        const char* name;
        bool appointmentsOn;
        std::function<void(DashKpiAnswers&)> give;
        int state;
        QStringList cardKeys;
        std::function<void(const DashboardOverviewViewModel&)> check;
    };
    // The second case shows that an answer for a feature that is switched off does not count:
    // appointments are read successfully, but with no other figure the pulse is still Failed.
    const Case cases[] = {
        {"every read failed", true, [](DashKpiAnswers&) {}, DashboardOverviewViewModel::Failed, {}, {}},
        {"appointments off and only they answered", false,
         [&](DashKpiAnswers& a) { a.appointments = std::vector<appointment::AppointmentDto>{}; },
         DashboardOverviewViewModel::Failed, {}, {}},
        {"nine of ten busy", true,
         [](DashKpiAnswers& a) {
             std::vector<checkin::StaffStatusEntry> staff;
             // Nine busy and one available make ten on shift, so the figure reads 9/10, its bar
             // stands at 0.9 and the warning with its note appears.
             for (int i = 1; i <= 10; ++i)
                 staff.push_back(dashStatusEntry(i, i < 10 ? checkin::StaffStatus::busy : checkin::StaffStatus::available));
             a.staff = staff;
         },
         DashboardOverviewViewModel::Figures, {"arrived", "newClients", "occupancy"},
         [](const DashboardOverviewViewModel& vm) {
             const QVariantMap o = dashCardOf(vm, "occupancy");
             EXPECT_EQ(o.value("value").toString(), "9/10");
             EXPECT_TRUE(o.value("showDot").toBool());
             EXPECT_TRUE(o.value("warning").toBool());
             EXPECT_DOUBLE_EQ(o.value("progress").toDouble(), 0.9);
             EXPECT_EQ(o.value("note").toString(), "Consider adding staff");
             EXPECT_FALSE(o.value("tappable").toBool()) << "the occupancy card opens nothing";
             EXPECT_EQ(dashCardOf(vm, "arrived").value("value").toString(), "—") << "a failed figure reads as a dash";
             // Minus one marks a card without any progress, which 0 could not do because 0 is a
             // real fraction.
             EXPECT_EQ(dashCardOf(vm, "arrived").value("progress").toDouble(), -1);
         }},
        {"three arrived of two expected, one new of eight", true,
         [&](DashKpiAnswers& a) {
             // Both "checked_in" and "completed" count as arrived. The three bookings give 3 of 3,
             // so the bar stands at 1.0 and nobody remains.
             a.appointments = std::vector<appointment::AppointmentDto>{
                 dashAppointmentAt(1, now.addSecs(-3600), "checked_in"), dashAppointmentAt(2, now.addSecs(-1800), "completed"),
                 dashAppointmentAt(3, now.addSecs(-600), "checked_in")};
             reports::CustomerAnalytics c;
             // 1 of 8 is 12.5 percent, a tie chosen to pin the rounding: the caption must say 13.
             c.newCount = 1;
             c.visitedCount = 8;
             a.customers = c;
         },
         DashboardOverviewViewModel::Figures, {"arrived", "newClients", "occupancy"},
         [](const DashboardOverviewViewModel& vm) {
             const QVariantMap arrived = dashCardOf(vm, "arrived");
             EXPECT_EQ(arrived.value("value").toString(), "3");
             EXPECT_DOUBLE_EQ(arrived.value("progress").toDouble(), 1.0) << "the bar stops full";
             EXPECT_EQ(arrived.value("caption").toString(), "3 / 3 Appointments");
             EXPECT_EQ(arrived.value("note").toString(), "0 remaining today · 0 no-show");
             const QVariantMap fresh = dashCardOf(vm, "newClients");
             EXPECT_EQ(fresh.value("value").toString(), "1 / 8");
             EXPECT_EQ(fresh.value("caption").toString(), "13% of total clients today") << "12.5 rounds up";
         }},
        {"appointments off: two cards", false,
         [](DashKpiAnswers& a) { a.customers = reports::CustomerAnalytics{}; }, DashboardOverviewViewModel::Figures,
         {"newClients", "occupancy"}, {}},
    };
    // Each case gets a fixture of its own, and the clock, the switch and the answers are set
    // before the view model is built, because its first reads start from them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DashFakeDashboard d;
        d.rig.clock = now;
        d.appointmentsOn = c.appointmentsOn;
        c.give(*d.answers);
        DashboardOverviewViewModel vm(d.ports());
        ASSERT_TRUE(dashSettled(vm));
        EXPECT_EQ(vm.pulseState(), c.state);
        if (c.state != DashboardOverviewViewModel::Figures)
            continue;
        QStringList keys;
        for (const QVariant& card : vm.kpiCards())
            keys << card.toMap().value("key").toString();
        // The lists are compared in order, so this pins the sequence of the cards as well as which
        // ones appear.
        EXPECT_EQ(keys, c.cardKeys);
        if (c.check)
            c.check(vm);
    }
}

TEST(DashboardOverview, LastUpdatedMovesOnWithoutNewDataAndRefreshKeepsTheFigures) {
    DashFakeDashboard d;
    // One answered read is enough for the pulse to show figures; the others fail here without
    // hiding it.
    d.answers->customers = reports::CustomerAnalytics{};
    const QDateTime made = d.rig.clock;
    DashboardOverviewViewModel vm(d.ports());
    ASSERT_TRUE(dashSettled(vm));
    EXPECT_EQ(vm.updatedText(), "Last updated: Just now");
    // The clock and the timers are moved separately: the clock decides what the text says, and
    // advancing the timers fires the minute tick. 59 minutes and 59 seconds must still read 59m,
    // so the age is cut down, not rounded.
    d.rig.clock = made.addSecs(59 * 60 + 59);
    d.rig.timers.advance(60s);
    EXPECT_EQ(vm.updatedText(), "Last updated: 59m ago");
    d.rig.clock = made.addSecs(60 * 60 + 59);
    // The spy is attached after the first tick, so it counts only what the second one sends. At 60
    // minutes and 59 seconds the text still speaks of minutes and does not change to hours.
    QSignalSpy moved(&vm, &DashboardOverviewViewModel::updatedTextChanged);
    d.rig.timers.advance(60s);
    EXPECT_GE(moved.count(), 1) << "the minute timer tells the header";
    EXPECT_EQ(vm.updatedText(), "Last updated: 60m ago");
    // The text is made when it is asked for, in the language active then, without a new read. The
    // language is shared by the whole program, so it is set back for the tests that follow.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(vm.updatedText(), QString::fromUtf8("60 分鐘前更新"));
    setActiveLanguage(AppLanguage::English);

    // A refresh reads again with today's time, and keeps the figures meanwhile.
    bool sawSkeleton = false;
    // A skeleton could appear and vanish between two looks at the state, so every change is
    // watched and a single sighting is remembered.
    QObject::connect(&vm, &DashboardOverviewViewModel::pulseChanged, [&] {
        sawSkeleton = sawSkeleton || vm.pulseState() == DashboardOverviewViewModel::Skeleton;
    });
    vm.refresh();
    // The text read 60m ago before, so "Just now" can only come from the refreshed reads having
    // finished at the present clock.
    ASSERT_TRUE(test::waitUntil([&] { return vm.updatedText() == "Last updated: Just now"; }));
    EXPECT_FALSE(sawSkeleton);
}

TEST(DashboardOverview, PriorityStartsAndTheStaffSectionFollowTheRights) {
    DashFakeDashboard d;
    d.answers->staff = std::vector<checkin::StaffStatusEntry>{dashStatusEntry(1, checkin::StaffStatus::busy),
                                                              dashStatusEntry(2, checkin::StaffStatus::onLeave)};
    d.answers->customers = reports::CustomerAnalytics{};
    auto* vm = new DashboardOverviewViewModel(d.ports());
    std::unique_ptr<QObject> owner(vm);
    ASSERT_TRUE(dashSettled(*vm));

    // Declared after the view model's owner and therefore destroyed first, so the scene is gone
    // before the object it is bound to.
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/dashboard/presentation/DashboardOverviewScreen.qml"),
                             {{"vm", QVariant::fromValue(vm)}}));
    QQuickItem* root = harness.view().contentItem();
    ASSERT_TRUE(harness.waitForFrame());
    const QString text = test::visibleText(root);
    // The texts prove that the answers reached the screen: "with Client 1" comes from the busy
    // entry and "On leave" from the second one.
    for (const char* shown : {"TODAY'S PULSE", "Arrived", "New Clients", "Occupancy", "PRIORITY OPERATIONS", "Quick Sale",
                              "New Appointment", "Walk-in", "STAFF STATUS", "Staff 1", "with Client 1", "On leave"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << text.toStdString();
    EXPECT_EQ(test::findVisibleItem(root, "kpi-occupancy")->findChild<QQuickItem*>("kpiChevron")->isVisible(), false);
    harness.shotEveryScript(QStringLiteral("dashboard_overview"));

    harness.click(test::findVisibleItem(root, "priorityQuickSale"));
    EXPECT_EQ(d.cartResets, 1) << "a quick sale starts from an empty cart";
    harness.click(test::findVisibleItem(root, "kpi-arrived"));
    harness.click(test::findVisibleItem(root, "kpi-newClients"));
    // This click is expected to leave no trace: six taps on cards and buttons are made in all, but
    // the list below holds five entries.
    harness.click(test::findVisibleItem(root, "kpi-occupancy"));
    // The booking form is not in the program yet: its screens stand in.
    harness.click(test::findVisibleItem(root, "priorityNewAppointment"));
    harness.click(test::findVisibleItem(root, "priorityWalkIn"));
    // The list is compared in order. The Arrived card goes through openAppointments and so leaves
    // the word without a slash, while the New Appointment button leaves the route.
    EXPECT_EQ(d.routes, (std::vector<QString>{"/sales", "appointments", "/customers", "/appointments", "/checkin"}));

    // Signed in as someone without the right, the staff section goes; the rest stays.
    d.session.signIn({});
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_EQ(test::findVisibleItem(root, "dashboardStaffStatus"), nullptr);
    // Guards against the whole screen having vanished, which would also make the check above pass.
    EXPECT_NE(test::findVisibleItem(root, "dashboardKpiRow"), nullptr);
    d.appointmentsOn = false;
    // The switch is read through a plain callable that cannot announce a change, so the signal is
    // what makes the screen ask again.
    emit vm->settingsChanged();
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_EQ(test::findVisibleItem(root, "priorityNewAppointment"), nullptr);
    // With New Appointment gone, the two buttons left share the row equally; half a pixel is
    // allowed for rounding in the layout.
    EXPECT_NEAR(test::findVisibleItem(root, "priorityWalkIn")->width(),
                test::findVisibleItem(root, "priorityQuickSale")->width(), 0.5);
    harness.shotEveryLook(QStringLiteral("dashboard_overview_no_staff_section"));
}

TEST(DashboardOverview, AMemberWhoMayNotReadReportsSeesTheRestAndIsNeverAskedForThem) {
    DashFakeDashboard d;
    // Lacks accessReports. The report reads below would succeed if they were called, so a missing
    // card can only mean that they were not asked.
    d.session.signIn({Permission::accessAppointments, Permission::viewStaffStatus});
    d.answers->appointments = std::vector<appointment::AppointmentDto>{};
    d.answers->staff = std::vector<checkin::StaffStatusEntry>{dashStatusEntry(1, checkin::StaffStatus::busy)};
    d.answers->customers = reports::CustomerAnalytics{};
    d.answers->revenue = true;
    int reportReads = 0;
    DashboardOverviewPorts p = d.ports();
    const auto revenue = p.kpiSources.revenue;
    const auto analytics = p.kpiSources.customerAnalytics;
    // Wraps the fixture's read and counts the call before passing it on, so an attempt is noticed
    // whatever it answers.
    p.kpiSources.revenue = [&reportReads, revenue](QString key) { ++reportReads; return revenue(std::move(key)); };
    p.kpiSources.customerAnalytics = [&reportReads, analytics](QString key) {
        ++reportReads;
        return analytics(std::move(key));
    };
    // The right is looked up at each call rather than stored, so a later sign-in on the same
    // session changes the answer without rebuilding the view model.
    p.kpiSources.mayReadReports = [&d] { return d.session.canWithElevation(Permission::accessReports); };
    DashboardOverviewViewModel vm(p);
    ASSERT_TRUE(dashSettled(vm));
    const auto keys = [&vm] {
        QStringList out;
        for (const QVariant& card : vm.kpiCards())
            out << card.toMap().value("key").toString();
        return out;
    };
    EXPECT_EQ(reportReads, 0) << "no read that would ask for a manager's PIN";
    EXPECT_EQ(vm.pulseState(), DashboardOverviewViewModel::Figures);
    EXPECT_EQ(keys(), (QStringList{"arrived", "occupancy"})) << "no New Clients card for figures it may not read";
    // A report read that was tried and refused would have filed an event; a skipped one must leave
    // the list empty.
    EXPECT_TRUE(d.rig.events.empty()) << "a figure left unread is no failure";

    // Signed in as a manager, the next refresh reads them and shows the card.
    d.session.signIn({Permission::accessReports, Permission::viewStaffStatus});
    vm.refresh();
    // The count was 0 until now, so these three calls belong to this refresh; with two counted
    // reads, one of them is called more than once. The pulse showed figures before the refresh
    // too, so the count is what proves that reading took place.
    ASSERT_TRUE(test::waitUntil([&] { return reportReads == 3 && vm.pulseState() == DashboardOverviewViewModel::Figures; }));
    // The card is awaited separately, because a read that has been called need not have delivered
    // its answer yet.
    ASSERT_TRUE(test::waitUntil([&] { return keys().contains("newClients"); }));
}

TEST(DashboardOverview, ShowsTheSkeletonAndTheErrorState) {
    DashFakeDashboard d;
    // No figure has an answer at this point: appointments, customers, staff and revenue all fail,
    // which leads to the error state.
    auto* vm = new DashboardOverviewViewModel(d.ports());
    std::unique_ptr<QObject> owner(vm);
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/dashboard/presentation/DashboardOverviewScreen.qml"),
                             {{"vm", QVariant::fromValue(vm)}}));
    ASSERT_TRUE(dashSettled(*vm));
    ASSERT_TRUE(harness.waitForFrame());
    QQuickItem* root = harness.view().contentItem();
    EXPECT_TRUE(test::visibleText(root).contains("Couldn't load dashboard data"));
    harness.shotEveryLook(QStringLiteral("dashboard_overview_error"));
    // Retry reads again; now the figures come.
    d.answers->customers = reports::CustomerAnalytics{};
    harness.click(test::findVisibleItem(root, "dashboardPulseRetry"));
    ASSERT_TRUE(test::waitUntil([&] { return vm->pulseState() == DashboardOverviewViewModel::Figures; }));
}

namespace {

// Every visible item below `from` with that objectName, through visual children.
QList<QQuickItem*> dashItemsNamed(QQuickItem* from, const QString& name) {
    QList<QQuickItem*> out;
    // An invisible item ends the search in its branch, so matching items kept in a hidden part of
    // the screen are not counted.
    if (!from || !from->isVisible())
        return out;
    // The item itself is tested before its children, which puts the results in the order of the
    // item tree, parents first.
    if (from->objectName() == name)
        out << from;
    for (QQuickItem* child : from->childItems())
        out << dashItemsNamed(child, name);
    return out;
}

} // namespace

TEST(DashboardOverview, FiguresOverTheDemonstrationStoreMatchTheSeededDay) {
    test::ScreenRig rig;
    {
        // Signed in as someone who may read the reports.
        test::StoreFixture& demo = rig.demo();
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + demo.lanToken);
        // The reports need this right beside the bearer token. The 43200 seconds are twelve hours,
        // far longer than the test runs, so the token does not expire midway.
        headers.set("X-Action-Token", demo.fx.tokens.mint({network::Permission::accessReports}, true, 1, 43200s).token);
        auto transport = std::make_shared<network::InProcessTransport>(demo.pipeline, demo.fx.cert.fingerprint);
        // Replaced before the repositories below are made: two of them copy this pointer when they
        // are created and would otherwise keep the client without the action token.
        rig.client = std::make_shared<network::ApiClient>(transport, headers);
        // Uses the same bus as the report store and the appointment queries, so domains announced
        // as changed by a reply reach their cached reads.
        rig.client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&rig.bus));
    }
    test::FakeStaffSession session;
    session.signIn({Permission::viewStaffStatus});
    // Unlike the two repositories below, this one fetches rig.client through a reference when it
    // is called.
    reporting::ReportStore reports([&] { return std::make_shared<reporting::ReportRepository>(rig.client); }, &rig.bus);
    auto apptRepo = std::make_shared<appointment::AppointmentRepository>([c = rig.client] { return c; });
    appointment::AppointmentQueries appointments(apptRepo, &rig.bus);
    auto desk = std::make_shared<checkin::FrontDeskRepository>([c = rig.client] { return c; });

    // Wired by hand over the real repositories instead of the fixture's answers. The callables
    // refer to local objects, so those are all declared before the view model and outlive it.
    DashboardOverviewPorts p;
    p.screen = std::make_shared<ScreenServices>(rig.services());
    p.kpiSources.revenue = [&](QString key) { return reports.revenueSummary().read(std::move(key)); };
    p.kpiSources.customerAnalytics = [&](QString key) { return reports.customerAnalytics().read(std::move(key)); };
    p.kpiSources.appointments = [&](QString key) { return appointments.window().read(std::move(key)); };
    p.kpiSources.checkedInAppointments = [&](QString key) { return appointments.checkedInWindow().read(std::move(key)); };
    // The schedule cache is a null pointer, so no shifts are known and everyone active who
    // provides services counts as on shift.
    p.staffStatus = [desk] { return loadDashboardStaffStatuses(desk, QPointer<staff::StaffScheduleCache>()); };
    p.kpiSources.staffStatus = p.staffStatus;
    p.streak = std::make_shared<KpiFailureStreak>();
    p.appointmentsEnabled = [] { return true; };
    p.session = &session;
    p.go = [](const QString&, const QVariant&) {};
    p.openAppointments = [] {};
    p.resetCartForNewSale = [] {};
    p.bookingModal = std::make_shared<appointment::ShowBookingModal>(
        "showBookingModal", [](appointment::BookingModalRequest) { return test::ready(); });
    p.live.activeTickets = [desk] { return desk->activeTickets(); };
    p.live.currentSession = [desk] { return desk->currentSessionId(); };
    p.live.appointments = p.kpiSources.appointments;
    p.live.services = [] { return test::ready(std::vector<models::ServiceDto>{}); };
    std::optional<QString> pending;
    p.live.pendingQueueTab = &pending;
    p.live.openStartService = [](const models::TicketWithDetails&) {};
    p.live.openAppointment = [](const appointment::AppointmentDto&) {};
    DashboardOverviewViewModel vm(std::move(p));
    ASSERT_TRUE(dashSettled(vm));
    ASSERT_EQ(vm.pulseState(), DashboardOverviewViewModel::Figures);
    EXPECT_TRUE(rig.events.empty()) << "nothing failed, nothing filed";
    // All four have to be present, since the comparisons below read them directly and a single
    // failed read would leave one empty.
    ASSERT_TRUE(vm.snapshot()->revenue && vm.snapshot()->appointments && vm.snapshot()->newClients && vm.snapshot()->occupancy);

    const QDate today = rig.clock.date();
    // The day is the half-open range from local midnight to the next. Adding a calendar day and
    // not 86400 seconds keeps it right on days with 23 or 25 hours.
    const std::int64_t from = QDateTime(today, QTime(0, 0)).toSecsSinceEpoch();
    const std::int64_t to = QDateTime(today.addDays(1), QTime(0, 0)).toSecsSinceEpoch();
    const std::int64_t expected = rig.count(
        "SELECT COUNT(*) FROM appointments WHERE scheduled_at >= ? AND scheduled_at < ? AND status != 'cancelled'", {from, to});
    // Without this, an empty store would let the comparison below pass as 0 equals 0.
    ASSERT_GT(expected, 0) << "the demonstration store books today";
    EXPECT_EQ(vm.snapshot()->appointments->expected, expected);
    const QVariantMap arrived = dashCardOf(vm, "arrived");
    // Only the end of the caption is checked, because how many have arrived depends on the store,
    // while the total has just been counted.
    EXPECT_TRUE(arrived.value("caption").toString().endsWith(QStringLiteral(" / %1 Appointments").arg(expected)))
        << arrived.value("caption").toString().toStdString();
    // The receptionist performs no services: the figure and the strip count the service staff.
    const std::int64_t active = rig.count("SELECT COUNT(*) FROM staff WHERE is_active = 1 AND provides_services = 1");
    EXPECT_EQ(vm.snapshot()->occupancy->onShift, active) << "without schedules every active service member is on shift";
    // The staff strip lists the same people the occupancy figure counts.
    EXPECT_EQ(vm.staffPills().size(), active);

    // The live service counts are the primary's own lists: tickets in service and waiting, and
    // today's still scheduled appointments.
    LiveServiceViewModel* live = vm.liveService();
    // The live section reads separately and may still be loading although the figures have
    // settled.
    ASSERT_TRUE(test::waitUntil([&] { return live->contentState() != LiveServiceViewModel::Loading; }));
    EXPECT_EQ(live->inServiceCount(), rig.count("SELECT COUNT(*) FROM tickets WHERE status = 'in_service'"));
    EXPECT_EQ(live->waitingCount(), rig.count("SELECT COUNT(*) FROM tickets WHERE status = 'waiting'"));
    // Narrower than the figure's count above: only "scheduled" bookings, whereas the figure takes
    // everything except cancelled ones.
    EXPECT_EQ(live->appointmentCount(),
              rig.count("SELECT COUNT(*) FROM appointments WHERE scheduled_at >= ? AND scheduled_at < ? AND status = 'scheduled'",
                        {from, to}));
    // Stops the test if the store holds another number, because the card titles counted further
    // down rely on exactly two.
    ASSERT_EQ(live->inServiceCount(), 2) << "the demonstration floor";
    int overdue = 0;
    for (const QVariant& card : live->cards())
        overdue += card.toMap().value("overdue").toBool() ? 1 : 0;
    EXPECT_GE(overdue, 1) << "one of them has run past its booked length";

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/dashboard/presentation/DashboardOverviewScreen.qml"),
                             {{"vm", QVariant::fromValue(&vm)}}));
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_TRUE(test::visibleText(harness.view().contentItem()).contains("Overdue"));
    harness.shotEveryScript(QStringLiteral("dashboard_demo_store"));

    // The guests on the floor have tiers: at 1280 wide their names still show whole, in either language.
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::TraditionalChinese}) {
        harness.look(QStringLiteral("dashboard_demo_store_names"), language, false);
        // The truncated property belongs to the layout of the current text, so a frame has to pass
        // after the change of language before it is read.
        ASSERT_TRUE(harness.waitForFrame());
        const QList<QQuickItem*> titles = dashItemsNamed(harness.view().contentItem(), QStringLiteral("liveCardTitle"));
        ASSERT_EQ(titles.size(), 2);
        for (QQuickItem* title : titles)
            EXPECT_FALSE(title->property("truncated").toBool()) << title->property("text").toString().toStdString();
    }
    // Puts the window back to English, as the loop ends with Chinese.
    harness.look(QStringLiteral("dashboard_demo_store_names"), AppLanguage::English, false);
}

namespace {

// An empty session means that the ticket belongs to none, which the live section treats
// differently from belonging to another session.
models::TicketWithDetails dashTicket(std::int64_t id, const char* status, std::optional<std::int64_t> session) {
    models::TicketWithDetails t;
    t.ticket.id = id;
    t.ticket.status = QString::fromLatin1(status);
    t.ticket.sessionId = session;
    return t;
}

} // namespace

TEST(LiveServiceCards, WaitingTimesWidthsAndTheTicketCard) {
    const QDateTime now(QDate(2026, 3, 4), QTime(11, 0), Qt::LocalTime);
    struct Wait { int secondsAgo; const char* text; };
    // -90 seconds is an arrival a minute and a half in the future, as when two clocks differ, and
    // must read like a fresh one. From an hour on, the minutes follow the hours unpadded: 65
    // minutes is 1h5m and 120 is 2h0m.
    for (const Wait& w : {Wait{30, "Just arrived"}, Wait{-90, "Just arrived"}, Wait{59 * 60, "59m"}, Wait{65 * 60, "1h5m"},
                          Wait{120 * 60, "2h0m"}})
        EXPECT_EQ(liveWaitingSince(now, now.addSecs(-w.secondsAgo)), QString::fromLatin1(w.text)) << w.secondsAgo;

    struct Width { int count; double available; double width; };
    // One to three cards keep 240.5 whether 100, 300 or 1000 is available. Four in 500 get 480 /
    // 1.9, about 252.63. NaN and infinity fall back to 240.5, so a width not yet known never
    // reaches the layout.
    for (const Width& w : {Width{1, 100, 240.5}, Width{3, 1000, 240.5}, Width{2, 300, 240.5}, Width{4, 500, 480 / 1.9},
                           Width{4, std::nan(""), 240.5}, Width{4, std::numeric_limits<double>::infinity(), 240.5}})
        EXPECT_NEAR(liveCardWidth(w.count, w.available), w.width, 1e-9) << w.count << " in " << w.available;

    // Nobody on the ticket, nothing started: a guest, unassigned, no progress.
    models::TicketWithDetails t = dashTicket(41, "in_service", std::nullopt);
    models::TicketServiceDto line;
    line.id = 1;
    line.serviceName = QStringLiteral("Cut");
    line.status = QStringLiteral("pending");
    t.services.push_back(line);
    t.ticket.displayAmount = Money::fromCents(4500);
    // The empty last argument means that no catalogue is known. With no order number on the
    // ticket, the label falls back to its id, 41, and 4500 cents print as $45 without decimals.
    const LiveCardData idle = inServiceCardData(t, now, {});
    EXPECT_EQ(idle.title, "Guest");
    EXPECT_EQ(idle.initials, "G");
    EXPECT_EQ(idle.subtitle, "Ticket #41 · Unassigned");
    EXPECT_EQ(idle.statusLabel, "Elapsed");
    EXPECT_EQ(idle.statusValue, "—");
    EXPECT_FALSE(idle.progress);
    EXPECT_EQ(idle.amount, QStringLiteral("$45"));

    // In service for 50 minutes of 45 (a service missing from the catalogue): overdue.
    t.ticket.orderNumber = 7;
    t.services[0].status = QStringLiteral("in_service");
    // 50 minutes of 45 would be a fraction of about 1.11; the bar is held at 1.0 and the overdue
    // flag carries the rest.
    t.services[0].startedAt = now.addSecs(-50 * 60);
    models::StaffAssignmentDto who;
    who.staffName = QStringLiteral("Mia");
    t.services[0].assignments.push_back(who);
    const LiveCardData late = inServiceCardData(t, now, {});
    EXPECT_EQ(late.subtitle, "Ticket #7 · Mia");
    EXPECT_EQ(late.statusLabel, "Overdue");
    EXPECT_EQ(late.statusValue, "50m / 45m");
    EXPECT_TRUE(late.overdue);
    ASSERT_TRUE(late.progress);
    EXPECT_DOUBLE_EQ(late.progress->fraction, 1.0);

    appointment::AppointmentDto a;
    a.id = 3;
    // A lone dash stands for a missing name, so the card must treat it like an empty one and not
    // make an initial of it.
    a.customerName = QStringLiteral("—");
    a.scheduledAt = QDateTime(now.date(), QTime(14, 5), Qt::LocalTime);
    // Two guests besides the customer make a party of three.
    a.guests.resize(2);
    const LiveCardData booked = appointmentCardData(a);
    EXPECT_EQ(booked.title, "Guest");
    EXPECT_EQ(booked.initials, "G");
    EXPECT_EQ(booked.partySize, 3);
    EXPECT_EQ(booked.statusValue, "2:05 PM");
    EXPECT_EQ(booked.subtitle, "Unassigned");
    // The language is shared by the whole program, so it is set back at the end of the test.
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(appointmentCardData(a).statusValue, "2:05 PM") << "the same day-half marks in every language";
    EXPECT_EQ(liveTicketLabel(t.ticket), QString::fromUtf8("工单 #7"));
    setActiveLanguage(AppLanguage::English);
}

TEST(DashboardLiveService, TabsCountsAndTaps) {
    DashFakeDashboard d;
    d.answers->customers = reports::CustomerAnalytics{};
    // Tickets 1 and 4 are counted as in service: one belongs to session 5 and the other to none.
    // Ticket 3 belongs to session 4 and ticket 2 is ready, so both stay out.
    d.answers->session = 5;
    std::vector<models::TicketWithDetails> tickets{dashTicket(1, "in_service", 5), dashTicket(2, "ready", 5),
                                                   dashTicket(3, "in_service", 4), dashTicket(4, "in_service", std::nullopt),
                                                   dashTicket(5, "waiting", 5), dashTicket(6, "waiting", std::nullopt)};
    models::TicketServiceDto line;
    line.serviceName = QStringLiteral("Colour");
    // Index 4 is ticket 5, which alone gets a line; ticket 6 stays empty so that the two kinds of
    // tap can be told apart.
    tickets[4].services.push_back(line);
    d.answers->tickets = tickets;
    const QDateTime now = d.rig.clock;
    d.answers->appointments = std::vector<appointment::AppointmentDto>{
        dashAppointmentAt(11, now.addSecs(3600), "scheduled"), dashAppointmentAt(12, now.addSecs(-3600), "scheduled"),
        dashAppointmentAt(13, now.addSecs(-1800), "checked_in")};
    // Has to be set before the view model is built, because the request is taken and cleared
    // during construction.
    d.pendingTab = QStringLiteral("waiting");
    auto* vm = new DashboardOverviewViewModel(d.ports());
    std::unique_ptr<QObject> owner(vm);
    LiveServiceViewModel* live = vm->liveService();
    EXPECT_FALSE(d.pendingTab) << "the request is used once";
    EXPECT_EQ(live->effectiveTab(), LiveServiceViewModel::Waiting);
    ASSERT_TRUE(test::waitUntil([&] { return live->contentState() == LiveServiceViewModel::Cards; }));
    EXPECT_EQ(live->inServiceCount(), 2) << "a ready ticket and another session's are left out";
    EXPECT_EQ(live->waitingCount(), 2);
    EXPECT_EQ(live->appointmentCount(), 2) << "an appointment from earlier today still scheduled counts";

    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/dashboard/presentation/DashboardOverviewScreen.qml"),
                             {{"vm", QVariant::fromValue(vm)}}));
    ASSERT_TRUE(dashSettled(*vm));
    ASSERT_TRUE(harness.waitForFrame());
    QQuickItem* root = harness.view().contentItem();
    harness.shotEveryLook(QStringLiteral("dashboard_live_waiting"));
    // A waiting ticket with lines opens the start-service dialog; one without opens on the ticket screen.
    harness.click(test::findVisibleItem(root, "liveCard-5"));
    harness.click(test::findVisibleItem(root, "liveCard-6"));
    // Together the two lists show that each tap did one thing only: ticket 5 caused no navigation
    // and ticket 6 opened no dialog.
    EXPECT_EQ(d.started, (std::vector<std::int64_t>{5}));
    EXPECT_EQ(d.routes, (std::vector<QString>{"/tickets"}));

    harness.click(test::findVisibleItem(root, "liveTabAppointments"));
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_TRUE(test::visibleText(root).contains("Scheduled"));
    harness.shotEveryScript(QStringLiteral("dashboard_live_appointments"));
    harness.click(test::findVisibleItem(root, "liveCard-12"));
    EXPECT_EQ(d.opened, (std::vector<std::int64_t>{12}));
    // With appointments off the tab shows the tickets in service, and comes back when they are on.
    d.appointmentsOn = false;
    // Sent by hand, as the fixture's switch cannot announce its change. The chosen tab is kept and
    // only the effective one falls back, so switching the feature on again restores the user's
    // choice.
    live->settingsChanged();
    EXPECT_EQ(live->effectiveTab(), LiveServiceViewModel::InService);
    EXPECT_EQ(live->selectedTab(), LiveServiceViewModel::Appointments);
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_EQ(test::findVisibleItem(root, "liveTabAppointments"), nullptr);
    harness.shotEveryLook(QStringLiteral("dashboard_live_in_service"));
    d.appointmentsOn = true;
    live->settingsChanged();
    EXPECT_EQ(live->effectiveTab(), LiveServiceViewModel::Appointments);

    // An empty list reads the same words on every tab.
    d.answers->tickets = std::vector<models::TicketWithDetails>{};
    // The new answer is in place before this, because invalidating the domain is what makes the
    // live section read its tickets again.
    d.rig.bus.invalidateDomains({data::DataDomain::tickets});
    live->selectTab(LiveServiceViewModel::Waiting);
    ASSERT_TRUE(test::waitUntil([&] { return live->contentState() == LiveServiceViewModel::Empty; }));
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_TRUE(test::visibleText(root).contains("No one in service right now"));
}
