/*
 * Builds one dashboard snapshot from up to six reads that run side by side, and derives the
 * occupancy, appointment and new-client figures from their results. Each started read goes through
 * a guard that turns its exception into an empty optional, so the other reads can still fill their
 * figures. The guards share one run record, which notes whether anything failed and decides,
 * together with a streak kept by the caller, whether a warning is filed.
 */
#include "features/dashboard/data/dashboard_kpi.h"

#include "core/network/http/api_error.h"
#include "core/reports/summary_calcs.h"

#include <QDebug>

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <utility>

namespace glimmerpad::dashboard {

double NewClientsKpi::ratio() const {
    // No visits gives 0 instead of a division by zero. 3 new of 12 gives 0.25, and the clamp holds
    // 5 of 4 at 1.0.
    if (visitedCount == 0)
        return 0.0;
    return std::clamp(static_cast<double>(newCount) / static_cast<double>(visitedCount), 0.0, 1.0);
}

OccupancyKpi computeOccupancyKpi(const std::vector<checkin::StaffStatusEntry>& entries) {
    OccupancyKpi k;
    for (const checkin::StaffStatusEntry& e : entries) {
        if (e.status == checkin::StaffStatus::onLeave)
            continue;
        ++k.onShift;
        // A stale busy entry still counts as on shift. One on leave, one idle, one busy and one
        // stale busy give onShift 3 and inService 1.
        if (e.status == checkin::StaffStatus::busy && !e.isStale)
            ++k.inService;
    }
    return k;
}

AppointmentsKpi computeAppointmentsKpi(const std::vector<appointment::AppointmentDto>& appointments, const QDateTime& now,
                                       const std::vector<appointment::AppointmentDto>& checkedIn) {
    std::vector<std::string> statuses;
    statuses.reserve(appointments.size());
    for (const appointment::AppointmentDto& a : appointments)
        statuses.push_back(a.status.toStdString());
    const reports::AppointmentStats stats = reports::computeAppointmentStats(statuses);
    AppointmentsKpi k;
    k.hasOverdue = std::any_of(appointments.begin(), appointments.end(), [&](const appointment::AppointmentDto& a) {
        // An appointment due exactly now is not overdue yet.
        return a.status == QLatin1String("scheduled") && a.scheduledAt < now;
    });
    // A set of ids, because an appointment can be in both lists: arrivals 7 and 8 in one and 8 and
    // 9 in the other make 3, not 4.
    std::set<std::int64_t> arrived;
    const auto collect = [&arrived](const std::vector<appointment::AppointmentDto>& list) {
        for (const appointment::AppointmentDto& a : list)
            if (a.status == QLatin1String("checked_in") || a.status == QLatin1String("completed"))
                arrived.insert(a.id);
    };
    collect(appointments);
    collect(checkedIn);
    k.arrived = static_cast<std::int64_t>(arrived.size());
    // These counts come from the first list alone, so an arrival found just in checkedIn raises
    // arrived but not expected.
    k.expected = stats.total - stats.cancelled;
    k.remaining = stats.scheduled;
    k.noShow = stats.noShow;
    return k;
}

std::int64_t minutesSince(const QDateTime& from, const QDateTime& now) {
    // Part minutes are cut off, so 119999 ms gives 1, and a start later than now gives 0.
    return std::max<std::int64_t>(0, from.msecsTo(now) / 60000);
}

QString kpiReportDayKey(const QDate& day) {
    const QString text = day.toString(QStringLiteral("yyyy-MM-dd"));
    return text + u'|' + text;
}

QString kpiAppointmentDayKey(const QDate& day) {
    // Runs from local midnight to the next one. Adding a calendar day instead of 24 hours keeps
    // the end at midnight when the clocks change; the text carries no time zone offset.
    const QString format = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
    return QDateTime(day, QTime(0, 0)).toString(format) + u'/' + QDateTime(day.addDays(1), QTime(0, 0)).toString(format);
}

namespace {

// One per load. The streak is shared with the caller, so its reported mark can carry over from one
// load to the next.
struct KpiRun {
    std::function<void(obs::ObsEventDraft)> report;
    std::shared_ptr<KpiFailureStreak> streak;
    std::shared_ptr<const bool> superseded;
    bool failed = false;
};

// Files at most one warning per unbroken run of failing loads; the network's own failures (no
// answer, a time-out, an error status) are expected on a store network and only printed.
void kpiFailed(KpiRun& run, const char* label, std::exception_ptr error) {
    const std::string text = obs::failureText(error);
    qDebug().noquote() << "[DashboardKpi]" << label << "failed:" << QString::fromStdString(text);
    // A superseded load is printed but leaves the streak alone.
    if (*run.superseded)
        return;
    // Set before the ApiError exit below, so a network failure files nothing yet still keeps the
    // load from ending the streak.
    run.failed = true;
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError&) {
        return;
    } catch (...) {
    }
    if (run.streak->reported)
        return;
    // Marked before the warning is built, so further failures in the same load file no second one.
    run.streak->reported = true;
    if (!run.report)
        return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = std::string("dashboard KPI ") + label + " failed: " + text;
    draft.context = nlohmann::ordered_json{{"reason", "dashboard_kpi_failed"}};
    draft.error = error;
    run.report(std::move(draft));
}

// Awaits one read; none when it failed.
template <class T>
QCoro::Task<std::optional<T>> kpiGuard(KpiRun* run, const char* label, QCoro::Task<T> read) {
    std::exception_ptr failure;
    try {
        T value = co_await std::move(read);
        co_return std::optional<T>(std::move(value));
    } catch (...) {
        failure = std::current_exception();
    }
    kpiFailed(*run, label, failure);
    co_return std::nullopt;
}

} // namespace

QCoro::Task<DashboardKpiSnapshot> loadDashboardKpis(DashboardKpiSources sources, std::function<void(obs::ObsEventDraft)> report,
                                                    std::shared_ptr<KpiFailureStreak> streak,
                                                    std::shared_ptr<const bool> superseded,
                                                    std::function<QDateTime()> clock) {
    // The guards hold a pointer to this record in the coroutine's frame, so each of them has to be
    // awaited before the function returns.
    KpiRun run{std::move(report), std::move(streak), std::move(superseded)};
    const QDate today = clock().date();
    const QString todayKey = kpiReportDayKey(today);
    const QString yesterdayKey = kpiReportDayKey(today.addDays(-1));
    const QString windowKey = kpiAppointmentDayKey(today);
    // Without the callback, reports may be read. It is asked once, so the three report reads and
    // reportsWithheld agree.
    const bool readReports = !sources.mayReadReports || sources.mayReadReports();
    // Stands in for a read that is not allowed: it gives an empty result without passing
    // kpiFailed(), so it does not count as a failure.
    const auto withheld = [](auto none) -> QCoro::Task<decltype(none)> { co_return none; };
    // All six start now (QCoro tasks run until their first suspension when made); only the
    // awaiting goes one by one.
    QCoro::Task<std::optional<reports::RevenueSummary>> revenueToday =
        readReports ? kpiGuard(&run, "revenue(today)", sources.revenue(todayKey)) : withheld(std::optional<reports::RevenueSummary>());
    QCoro::Task<std::optional<reports::RevenueSummary>> revenueYesterday =
        readReports ? kpiGuard(&run, "revenue(yesterday)", sources.revenue(yesterdayKey))
                : withheld(std::optional<reports::RevenueSummary>());
    QCoro::Task<std::optional<std::vector<appointment::AppointmentDto>>> appointments =
        kpiGuard(&run, "appointments", sources.appointments(windowKey));
    QCoro::Task<std::optional<std::vector<appointment::AppointmentDto>>> checkedIn =
        kpiGuard(&run, "checkedInAppointments", sources.checkedInAppointments(windowKey));
    QCoro::Task<std::optional<reports::CustomerAnalytics>> analytics =
        readReports ? kpiGuard(&run, "customerAnalytics", sources.customerAnalytics(todayKey))
                : withheld(std::optional<reports::CustomerAnalytics>());
    QCoro::Task<std::optional<std::vector<checkin::StaffStatusEntry>>> staff = kpiGuard(&run, "staffStatus", sources.staffStatus());

    const std::optional<reports::RevenueSummary> revenue = co_await std::move(revenueToday);
    const std::optional<reports::RevenueSummary> before = co_await std::move(revenueYesterday);
    const std::optional<std::vector<appointment::AppointmentDto>> todays = co_await std::move(appointments);
    const std::optional<std::vector<appointment::AppointmentDto>> arrivedToday = co_await std::move(checkedIn);
    const std::optional<reports::CustomerAnalytics> customers = co_await std::move(analytics);
    const std::optional<std::vector<checkin::StaffStatusEntry>> statuses = co_await std::move(staff);

    // Checked after the last await, when every read has had its chance to fail.
    if (!run.failed && !*run.superseded)
        run.streak->reported = false; // a whole load ends the streak
    DashboardKpiSnapshot snapshot;
    // The clock is read again here, so overdue is judged by the time the reads finished, while the
    // day keys come from the start.
    snapshot.generatedAt = clock();
    snapshot.reportsWithheld = !readReports;
    // Today's figure is required; without yesterday's, before is simply empty.
    if (revenue)
        snapshot.revenue = RevenueKpi{*revenue, before};
    if (todays) {
        // If the checked-in read failed, arrivals are counted from the day's own list.
        const std::vector<appointment::AppointmentDto> none;
        snapshot.appointments = computeAppointmentsKpi(*todays, snapshot.generatedAt, arrivedToday ? *arrivedToday : none);
    }
    if (customers)
        snapshot.newClients = NewClientsKpi{customers->newCount, customers->visitedCount};
    if (statuses)
        snapshot.occupancy = computeOccupancyKpi(*statuses);
    co_return snapshot;
}

} // namespace glimmerpad::dashboard
