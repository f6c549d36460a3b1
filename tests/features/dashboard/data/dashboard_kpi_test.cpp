/*
 * Tests the dashboard's figures at two levels: the calculations on hand-built rows, then the whole
 * load with its reads replaced by fakes. KpiRig supplies those fakes and keeps the filed events
 * and the failure streak between loads, so one test can run several loads and watch what carries
 * over. The order of loads in the last test therefore matters: each starts from the streak its
 * predecessor left.
 */
#include "features/dashboard/data/dashboard_kpi.h"

#include "core/models/json_read.h"
#include "core/network/http/api_error.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::dashboard {
namespace {

using appointment::AppointmentDto;
using checkin::StaffStatus;
using checkin::StaffStatusEntry;

QDateTime kpiAt(int hour, int minute) { return QDateTime(QDate(2026, 12, 15), QTime(hour, minute)); }

StaffStatusEntry statusOf(StaffStatus status, bool stale = false) {
    StaffStatusEntry e;
    e.status = status;
    e.isStale = stale;
    return e;
}

AppointmentDto apptOf(std::int64_t id, const char* status, QDateTime at) {
    AppointmentDto a;
    a.id = id;
    a.status = QString::fromLatin1(status);
    a.scheduledAt = at;
    return a;
}

TEST(DashboardKpi, OccupancyNewClientsAndMinutes) {
    // The same ten entries are edited in place to sit on either side of the warning level, which
    // lies above 8 of 10 and no higher than 9 of 10.
    std::vector<StaffStatusEntry> ten(10, statusOf(StaffStatus::busy));
    ten[9] = statusOf(StaffStatus::available);
    EXPECT_TRUE(computeOccupancyKpi(ten).isWarning()) << "9 of 10";
    ten[8] = statusOf(StaffStatus::available);
    EXPECT_FALSE(computeOccupancyKpi(ten).isWarning()) << "8 of 10";
    EXPECT_EQ(computeOccupancyKpi({}), (OccupancyKpi{0, 0}));
    EXPECT_FALSE(computeOccupancyKpi({statusOf(StaffStatus::onLeave)}).isWarning());
    EXPECT_EQ(computeOccupancyKpi({statusOf(StaffStatus::busy, true), statusOf(StaffStatus::onLeave)}), (OccupancyKpi{0, 1}))
        << "busy on an earlier session's ticket: on shift, not in service";

    // No visits gives a ratio of 0 instead of a division by zero, and 5 new of 4 visited is capped
    // at 1.
    EXPECT_EQ((NewClientsKpi{3, 0}.ratio()), 0.0);
    EXPECT_EQ((NewClientsKpi{5, 4}.ratio()), 1.0);
    EXPECT_EQ((NewClientsKpi{1, 4}.ratio()), 0.25);

    // Part minutes are dropped, so 59 min 54 s gives 59. A start later than now gives 0 rather
    // than -60.
    EXPECT_EQ(minutesSince(kpiAt(10, 0), kpiAt(10, 0).addMSecs(59 * 60000 + 54000)), 59);
    EXPECT_EQ(minutesSince(kpiAt(11, 0), kpiAt(10, 0)), 0);
    // The two keys close the day differently: the report key repeats the date, while the
    // appointment key ends at the next midnight, here across the year's end.
    EXPECT_EQ(kpiReportDayKey(QDate(2026, 12, 15)), QStringLiteral("2026-12-15|2026-12-15"));
    EXPECT_EQ(kpiAppointmentDayKey(QDate(2026, 12, 31)), QStringLiteral("2026-12-31T00:00:00.000/2027-01-01T00:00:00.000"));
}

TEST(DashboardKpi, AppointmentsArrivedOnceAndOverdue) {
    const QDateTime now = kpiAt(12, 0);
    const std::vector<AppointmentDto> today = {
        apptOf(1, "completed", kpiAt(9, 0)),  apptOf(2, "checked_in", kpiAt(10, 0)), apptOf(3, "scheduled", kpiAt(11, 59)),
        apptOf(4, "scheduled", kpiAt(15, 0)), apptOf(5, "cancelled", kpiAt(13, 0)),  apptOf(6, "no_show", kpiAt(8, 0)),
    };
    // Booked for tomorrow but checked in today, and one in both lists.
    const std::vector<AppointmentDto> checkedIn = {apptOf(1, "completed", kpiAt(9, 0)), apptOf(9, "checked_in", kpiAt(9, 0).addDays(1))};
    // Arrived is 3: rows 1 and 2 plus row 9, with row 1 counted once although both lists hold it.
    // Expected is 5, drawn from today's six rows. Row 3 is still scheduled one minute past its
    // time, hence the overdue flag.
    const AppointmentsKpi k = computeAppointmentsKpi(today, now, checkedIn);
    EXPECT_EQ(k, (AppointmentsKpi{3, 5, 2, 1, true}));
    const AppointmentsKpi later = computeAppointmentsKpi({apptOf(4, "scheduled", kpiAt(15, 0))}, now, {});
    EXPECT_FALSE(later.hasOverdue);
    EXPECT_EQ(computeAppointmentsKpi({}, now, checkedIn).arrived, 2) << "arrived may exceed expected";
}

// Sources that answer at once; each read can be made to fail.
struct KpiRig {
    // Null lets the read succeed. The sources look at these two when called, so a test can switch
    // a failure on or off between loads.
    std::exception_ptr analyticsFails;
    std::exception_ptr staffFails;
    std::vector<obs::ObsEventDraft> events;
    // Outlives a single load, which is how a second failure can tell that the first was already
    // reported.
    std::shared_ptr<KpiFailureStreak> streak = std::make_shared<KpiFailureStreak>();
    std::vector<QString> keys;

    // The lambdas hold `this`, so the rig must outlive the load they serve; load() waits for the
    // result before it returns.
    DashboardKpiSources sources() {
        DashboardKpiSources s;
        s.revenue = [this](QString key) {
            keys.push_back(key);
            return test::ready(reports::RevenueSummary{});
        };
        s.appointments = [](QString) { return test::ready(std::vector<AppointmentDto>{apptOf(1, "scheduled", kpiAt(15, 0))}); };
        s.checkedInAppointments = [](QString) { return test::ready(std::vector<AppointmentDto>{}); };
        s.customerAnalytics = [this](QString) {
            if (analyticsFails)
                return test::failed<reports::CustomerAnalytics>(analyticsFails);
            reports::CustomerAnalytics a;
            a.newCount = 2;
            a.visitedCount = 8;
            return test::ready(a);
        };
        s.staffStatus = [this]() {
            if (staffFails)
                return test::failed<std::vector<StaffStatusEntry>>(staffFails);
            return test::ready(std::vector<StaffStatusEntry>{statusOf(StaffStatus::busy)});
        };
        return s;
    }
    // A flag of true stands for a load that a newer one has replaced. The clock is pinned to noon
    // on the 15th, which fixes both the day keys and generatedAt.
    DashboardKpiSnapshot load(std::shared_ptr<const bool> superseded = std::make_shared<const bool>(false)) {
        return test::waitFor(loadDashboardKpis(
            sources(), [this](obs::ObsEventDraft d) { events.push_back(std::move(d)); }, streak, std::move(superseded),
            [] { return kpiAt(12, 0); }));
    }
};

std::exception_ptr decodeFailure() { return std::make_exception_ptr(models::JsonDecodeError("newCount", "must be an integer")); }

// A refusal by the server: it costs the figure it belongs to, but unlike a decode failure it files
// no event.
std::exception_ptr forbidden() {
    network::ApiReply reply;
    reply.status = 403;
    return std::make_exception_ptr(network::ApiError(network::ApiErrorKind::badResponse, network::ApiRequest{}, reply, "403"));
}

TEST(DashboardKpi, AFailedReadLeavesOnlyItsFigureOutAndOneEventPerStreak) {
    KpiRig rig;
    DashboardKpiSnapshot all = rig.load();
    ASSERT_TRUE(all.revenue && all.appointments && all.newClients && all.occupancy);
    EXPECT_EQ(all.newClients->ratio(), 0.25);
    EXPECT_EQ(all.generatedAt, kpiAt(12, 0));
    // Revenue is read for the day and then for the day before. This is checked after the first
    // load because later loads append to the same list.
    EXPECT_EQ(rig.keys, (std::vector<QString>{QStringLiteral("2026-12-15|2026-12-15"), QStringLiteral("2026-12-14|2026-12-14")}));

    rig.analyticsFails = decodeFailure();
    const DashboardKpiSnapshot first = rig.load();
    EXPECT_FALSE(first.newClients);
    EXPECT_TRUE(first.occupancy && first.appointments && first.revenue);
    rig.load();
    ASSERT_EQ(rig.events.size(), 1u) << "two failing loads in a row file one event";
    EXPECT_EQ(rig.events[0].type, "error");
    EXPECT_EQ(rig.events[0].severity, obs::ObsSeverity::warning);
    EXPECT_EQ(rig.events[0].message, "dashboard KPI customerAnalytics failed: newCount must be an integer");
    EXPECT_EQ(rig.events[0].context, (nlohmann::ordered_json{{"reason", "dashboard_kpi_failed"}}));

    // The network's own failures file nothing and keep the streak open.
    rig.analyticsFails = nullptr;
    rig.staffFails = forbidden();
    // Had this load ended the streak, the decode failure that follows would file a second event.
    EXPECT_FALSE(rig.load().occupancy);
    rig.staffFails = nullptr;
    rig.analyticsFails = decodeFailure();
    rig.load();
    EXPECT_EQ(rig.events.size(), 1u) << "no whole load came in between";

    // A whole load ends the streak; the next failure files again.
    rig.analyticsFails = nullptr;
    rig.load();
    rig.analyticsFails = decodeFailure();
    rig.load();
    EXPECT_EQ(rig.events.size(), 2u);

    // A load ended by a newer one neither counts nor files.
    rig.analyticsFails = nullptr;
    // Clears the streak first, so `reported` starts out false and would turn true if the
    // superseded failure counted.
    rig.load();
    rig.analyticsFails = decodeFailure();
    rig.load(std::make_shared<const bool>(true));
    EXPECT_EQ(rig.events.size(), 2u);
    EXPECT_FALSE(rig.streak->reported);
}

} // namespace
} // namespace glimmerpad::dashboard
