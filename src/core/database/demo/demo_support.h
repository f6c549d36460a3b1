#pragma once

// Shared reading, time and money helpers of the demonstration seeds. Internal to the seeds.

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/roles_table.h"
#include "core/database/tables/staff_table.h"
#include "core/utils/calendar_days.h"
#include "core/utils/money_format.h"

#include <QDateTime>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::db::demo {

// The sales tax of the demonstration store: its history is taxed at this rate and its settings carry
// it, so that a new sale is taxed as the history was.
inline constexpr double kDemoTaxRate = 0.08;

// Dollars rounded to cents, halves away from zero, as money reads them: the demonstration data makes
// its figures in dollars and writes them as money.
inline double round2(double dollars) {
    return Money::fromDollarsChecked(dollars).dollars();
}

inline QDateTime localTime(const QDateTime& t) {
    return t.timeSpec() == Qt::LocalTime ? t : t.toLocalTime();
}
inline QDateTime localTime(const DateTime& t) {
    return t.toLocalTime();
}
inline DateTime stored(const QDateTime& t) {
    return DateTime::fromQDateTime(t);
}
// An instant as a bound value of a date-time column.
inline SqlValue sqlTime(const QDateTime& t) {
    return toSqlValue(stored(t));
}
// Local midnight of the instant's calendar day.
inline QDateTime midnightOf(const QDateTime& t) {
    return utils::localMidnight(localTime(t).date());
}
// A local wall-clock time on a day, seconds zero.
inline QDateTime wallClock(QDate day, int hour, int minute) {
    return QDateTime(day, QTime(hour, minute), Qt::LocalTime);
}
inline QDateTime laterOf(const QDateTime& a, const QDateTime& b) {
    return a < b ? b : a;
}

// The store's session cut-off, the time of day at which its business day turns: "04:00" unless the
// store keeps a readable one of its own.
inline QTime demoCutoff(AppDatabase& db) {
    const QTime cutoff = QTime::fromString(QString::fromStdString(readStoreSettings(db).sessionCutoffTime),
                                           QStringLiteral("HH:mm"));
    return cutoff.isValid() ? cutoff : QTime(4, 0);
}
// The business day of a moment, as the desk dates its sessions: the calendar day, or the day before
// when the moment lies before the cut-off.
inline QDate demoBusinessDay(const QDateTime& t, QTime cutoff) {
    const QDateTime local = localTime(t);
    return local.time() < cutoff ? utils::addCalendarDays(local, -1).date() : local.date();
}
// When the business day of `now` began: its cut-off, or today's midnight for a moment before today's
// cut-off (whose business day began yesterday, before the day the demonstration calls today).
inline QDateTime demoBusinessDayStart(const QDateTime& now, QTime cutoff) {
    const QDateTime local = localTime(now);
    return local.time() < cutoff ? midnightOf(local) : QDateTime(local.date(), cutoff, Qt::LocalTime);
}
// When the store was set up: its staff, its menu and its lists are older than every record of the
// history, from the morning a year before today on, as its regular customers are.
inline QDateTime demoSetUpAt(const QDateTime& now) {
    return wallClock(utils::addCalendarDays(midnightOf(now), -365).date(), 9, 0);
}

// "column IN (?, ?, ...)" over the values, always bound. The column name is the caller's fixed text.
inline Where whereIn(const std::string& column, const std::vector<std::int64_t>& ids) {
    if (ids.empty())
        return Where("0");
    std::string condition = column + " IN (";
    std::vector<SqlValue> binds;
    binds.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        condition += i ? ", ?" : "?";
        binds.emplace_back(ids[i]);
    }
    return Where(condition + ")", std::move(binds));
}

// Splits a long id list into pieces a single statement binds comfortably.
template <class F> void forEachChunk(const std::vector<std::int64_t>& ids, F&& fn) {
    constexpr std::size_t kChunk = 2000;
    for (std::size_t at = 0; at < ids.size(); at += kChunk)
        fn(std::vector<std::int64_t>(ids.begin() + static_cast<std::ptrdiff_t>(at),
                                     ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), at + kChunk))));
}

// The one row a look-up by name must find, or none. Several rows are a fault of the store that
// fails the whole run, as a single-row query that returned several rows does.
template <class Row> std::optional<Row> singleRow(std::vector<Row> rows, const std::string& what) {
    if (rows.size() > 1)
        throw std::runtime_error("Expected at most one row for " + what + ", found " + std::to_string(rows.size()));
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

// The staff whose role is named one of the given names, in staff id order.
inline std::vector<StaffData> staffWithRoles(AppDatabase& db, const std::set<std::string>& roleNames) {
    std::set<std::int64_t> roleIds;
    for (const auto& role : db.roles().selectAll("ORDER BY id"))
        if (roleNames.count(role.name))
            roleIds.insert(role.id);
    std::vector<StaffData> out;
    for (auto& member : db.staff().selectAll("ORDER BY id"))
        if (member.roleId && roleIds.count(*member.roleId))
            out.push_back(std::move(member));
    return out;
}

// Staff who perform services: roles Owner, Manager and Stylist (active flags are not consulted).
inline std::vector<StaffData> serviceStaff(AppDatabase& db) {
    return staffWithRoles(db, {"Owner", "Manager", "Stylist"});
}
// Those of `staff` whose weekly schedule has a row on the day's weekday, in their order; all of them
// when nobody has: the demonstration books and serves with the staff who work that day.
inline std::vector<StaffData> staffWorkingOn(AppDatabase& db, const std::vector<StaffData>& staff, const QDate& day) {
    std::set<std::int64_t> working;
    for (const auto& row : db.select("SELECT staff_id FROM staff_schedules WHERE weekday = ? AND "
                                     "(effective_date IS NULL OR effective_date = '')",
                                     {std::int64_t{day.dayOfWeek()}}))
        if (const auto* id = std::get_if<std::int64_t>(&row[0]))
            working.insert(*id);
    std::vector<StaffData> out;
    for (const auto& member : staff)
        if (working.count(member.id))
            out.push_back(member);
    return out.empty() ? staff : out;
}

// Staff who open and close the till: roles Owner and Manager.
inline std::vector<StaffData> managers(AppDatabase& db) {
    return staffWithRoles(db, {"Owner", "Manager"});
}

} // namespace glimmerpad::db::demo
