#pragma once

#include "core/database/tables/time_clocks_table.h"
#include "core/network/http/router.h"
#include "core/network/http/clock.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
class PinAttemptLimiter;
struct RouteDeps;

// The end of the business day an entry opened at `clockedInAt` belongs to: the next local time of day
// "HH:MM" after it (the same day when later, else the next calendar day).
QDateTime nextCutoffAfter(const QDateTime& clockedInAt, const QString& cutoff);

// The time clock: clock-in and clock-out of the signed-in staff member, the PIN clock toggle, who is on
// the clock, and managers' corrections of the entries.
class TimeClockHandler {
public:
    TimeClockHandler(const RouteDeps& deps, PinAttemptLimiter& pinAttempts);
    void mount(Router& router);

private:
    HttpResponse clockIn(HttpRequest& request);
    HttpResponse clockOut(HttpRequest& request);
    HttpResponse clockToggle(HttpRequest& request);
    HttpResponse activeClocks(HttpRequest& request);
    HttpResponse listEntries(HttpRequest& request);
    HttpResponse createEntry(HttpRequest& request);
    HttpResponse updateEntry(HttpRequest& request);
    HttpResponse deleteEntry(HttpRequest& request);

    // The staff member's open entry with the latest clock-in.
    std::optional<db::TimeClock> latestOpenEntry(std::int64_t staffId);
    // Runs a clock route at most once per idempotency key, its writes in one transaction.
    HttpResponse idempotent(HttpRequest& request, HttpResponse (TimeClockHandler::*route)(HttpRequest&));

    db::AppDatabase& db_;
    std::function<void()> syncNow_;
    ActionTokenService& tokens_;
    PinAttemptLimiter& pinAttempts_;
    Clock clock_;
};

} // namespace glimmerpad::network
