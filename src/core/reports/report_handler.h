#pragma once

// The store's reports under /api/reports, computed on request for whole local days [from, to]: each
// reads its figures in one read transaction, so its sections agree while sales go on. And the
// receipt bytes of a report a device already shows.

#include "core/network/http/clock.h"
#include "core/network/http/router.h"
#include "core/reports/outside_figures.h"
#include "core/reports/report_reads.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// The window of a report: `from` and `to` (ISO 8601 dates, local unless they carry a zone) as
// [from, to + 1 calendar day); with `inclusiveTo` false, [from, to) as sent. A missing or unreadable
// value is refused with 400 {"error": "invalid_date", "field": name}.
reports::ReportWindow reportWindowOf(const HttpRequest& request, bool inclusiveTo = true);

class ReportHandler {
public:
    explicit ReportHandler(const RouteDeps& deps, reports::OutsideFigures outside = {});
    void mount(Router& router);

private:
    HttpResponse resourceUtilization(HttpRequest& request);
    HttpResponse revenueSummary(HttpRequest& request);
    HttpResponse paymentMethods(HttpRequest& request);
    HttpResponse staffEarnings(HttpRequest& request);
    HttpResponse staffEarningsDetail(HttpRequest& request);
    void markSessionNumbers(reports::StaffEarningsDetail& detail);
    HttpResponse attendance(HttpRequest& request);
    HttpResponse attendanceOfStaff(HttpRequest& request);
    HttpResponse laborCost(HttpRequest& request);
    HttpResponse salesDetail(HttpRequest& request);
    HttpResponse appointmentStats(HttpRequest& request);
    HttpResponse customerAnalytics(HttpRequest& request);
    HttpResponse discounts(HttpRequest& request);
    HttpResponse giftCards(HttpRequest& request);
    HttpResponse loyalty(HttpRequest& request);
    HttpResponse voidedTickets(HttpRequest& request);
    HttpResponse forfeitedDeposits(HttpRequest& request);
    HttpResponse packageLiability(HttpRequest& request);
    HttpResponse receipt(HttpRequest& request);

    // Runs a report's reads in one read transaction and answers its JSON.
    HttpResponse answer(const std::function<nlohmann::ordered_json()>& compute);
    db::DateTime now() const;

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    Clock clock_;
    reports::OutsideFigures outside_;
};

} // namespace glimmerpad::network
