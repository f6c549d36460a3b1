#pragma once

// "Today's Pulse": the dashboard's key figures for the current day, folded from six reads (today's
// and yesterday's revenue, today's appointments and those checked in today, today's customer
// analytics, the staff status). One failing read only leaves its figure out; a run of failing
// loads files one warning, and only for failures that are not the network's.

#include "core/models/report_types.h"
#include "core/observability/obs_event.h"
#include "features/appointment/data/appointment_dto.h"
#include "features/front_desk/data/front_desk_status.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::dashboard {

// Today's revenue could be read; the screen shows no figure of it.
struct RevenueKpi {
    reports::RevenueSummary today;
    std::optional<reports::RevenueSummary> yesterday;
};

struct AppointmentsKpi {
    std::int64_t arrived = 0;  // distinct checked-in or completed, today's list and today's check-ins
    std::int64_t expected = 0; // today's, not cancelled
    std::int64_t remaining = 0;
    std::int64_t noShow = 0;
    bool hasOverdue = false; // some still scheduled, its start already past
    bool operator==(const AppointmentsKpi&) const = default;
};

struct NewClientsKpi {
    std::int64_t newCount = 0;
    std::int64_t visitedCount = 0;
    // 0 without visits; at most 1.
    double ratio() const;
};

struct OccupancyKpi {
    std::int64_t inService = 0;
    std::int64_t onShift = 0;
    // Nine in ten busy, or more.
    bool isWarning() const { return onShift > 0 && static_cast<double>(inService) / static_cast<double>(onShift) >= 0.9; }
    bool operator==(const OccupancyKpi&) const = default;
};

struct DashboardKpiSnapshot {
    QDateTime generatedAt;
    std::optional<RevenueKpi> revenue;
    std::optional<AppointmentsKpi> appointments;
    std::optional<NewClientsKpi> newClients;
    std::optional<OccupancyKpi> occupancy;
    // The report figures were left unread: the member may not read them.
    bool reportsWithheld = false;
};

// Staff on leave are not on shift; busy staff count in service unless their ticket belongs to
// another cash session.
OccupancyKpi computeOccupancyKpi(const std::vector<checkin::StaffStatusEntry>& entries);
AppointmentsKpi computeAppointmentsKpi(const std::vector<appointment::AppointmentDto>& appointments, const QDateTime& now,
                                       const std::vector<appointment::AppointmentDto>& checkedIn);
// Whole minutes, truncated; never below 0.
std::int64_t minutesSince(const QDateTime& from, const QDateTime& now);

// "2026-12-15|2026-12-15": the report key of one day.
QString kpiReportDayKey(const QDate& day);
// "2026-12-15T00:00:00.000/2026-12-16T00:00:00.000": the appointment window of one day.
QString kpiAppointmentDayKey(const QDate& day);

// Whether one event was filed for the unbroken run of failing loads; kept for the program's life.
struct KpiFailureStreak {
    bool reported = false;
};

// The reads of one load, each given its key.
struct DashboardKpiSources {
    static constexpr bool checkedPorts = true;
    std::function<QCoro::Task<reports::RevenueSummary>(QString reportKey)> revenue;
    std::function<QCoro::Task<std::vector<appointment::AppointmentDto>>(QString windowKey)> appointments;
    std::function<QCoro::Task<std::vector<appointment::AppointmentDto>>(QString windowKey)> checkedInAppointments;
    std::function<QCoro::Task<reports::CustomerAnalytics>(QString reportKey)> customerAnalytics;
    std::function<QCoro::Task<std::vector<checkin::StaffStatusEntry>>()> staffStatus;
    // Whether the signed-in member may read the store's reports (revenue, customer analytics); when
    // not, those reads are not made at all, so nobody is asked for a manager's PIN for figures the
    // screen can do without. Empty: they are read.
    std::function<bool()> mayReadReports;
};

// One load: the six reads start together and are awaited in order. `superseded` turns true once a
// newer load (or leaving the screen) ends this one: its late failures then neither count nor file.
// `report` files an event (the program's logger).
QCoro::Task<DashboardKpiSnapshot> loadDashboardKpis(DashboardKpiSources sources, std::function<void(obs::ObsEventDraft)> report,
                                                    std::shared_ptr<KpiFailureStreak> streak,
                                                    std::shared_ptr<const bool> superseded,
                                                    std::function<QDateTime()> clock);

} // namespace glimmerpad::dashboard
