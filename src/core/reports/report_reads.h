#pragma once

// Reads the report engine shares: lookups by id lists in batches well under SQLite's bound-value
// limit, the window of completed tickets by their sale instant (found by date first, with no id
// bound), staff names, and the scope of an event (a date range or a cash session).

#include "core/database/app_database.h"
#include "core/reports/fine_money.h"
#include "core/models/report_types.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::reports {

// Ids bound by one statement.
inline constexpr std::size_t kReportIdBatch = 500;
// Consecutive ids from this many on are read as one range: a long window's tickets mostly are.
inline constexpr std::size_t kReportIdRun = 32;

// A raw select read one row at a time into one reused row: a year of lines is not held twice.
template <class Visit>
void selectEach(db::AppDatabase& db, const std::string& sql, const std::vector<db::SqlValue>& binds, Visit&& visit) {
    auto stmt = db.connection().prepare(sql);
    stmt->bindAll(binds);
    std::vector<db::SqlValue> row(static_cast<std::size_t>(stmt->columnCount()));
    while (stmt->step()) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = stmt->value(static_cast<int>(i));
        visit(row);
    }
}

// The distinct ids, ascending.
std::vector<std::int64_t> distinctIds(std::vector<std::int64_t> ids);

// "column IN (?, ...)" over one batch of ids.
db::Where reportIdsIn(const std::string& column, const std::vector<std::int64_t>& ids, std::size_t begin,
                      std::size_t end);

// Calls `visit` with a condition on `column` for each batch of the distinct ids, ascending: a run of
// consecutive ids as "column BETWEEN ? AND ?", the others as "column IN (?, ...)".
template <class Visit>
void forEachIdBatch(const std::string& column, const std::vector<std::int64_t>& idsIn, Visit&& visit) {
    const auto ids = distinctIds(idsIn);
    std::vector<std::int64_t> pending;
    auto flush = [&] {
        if (!pending.empty())
            visit(reportIdsIn(column, pending, 0, pending.size()));
        pending.clear();
    };
    for (std::size_t at = 0; at < ids.size();) {
        std::size_t end = at + 1;
        while (end < ids.size() && ids[end] == ids[end - 1] + 1)
            ++end;
        if (end - at >= kReportIdRun) {
            flush();
            visit(db::Where(column + " BETWEEN ? AND ?", {ids[at], ids[end - 1]}));
        } else {
            for (std::size_t i = at; i < end; ++i) {
                pending.push_back(ids[i]);
                if (pending.size() == kReportIdBatch)
                    flush();
            }
        }
        at = end;
    }
    flush();
}

// The rows whose `column` is one of the ids (and which `extra` selects), batch by batch, in the
// order of their own id as one statement would read them.
template <class Table>
auto selectByIds(Table& table, const std::string& column, const std::vector<std::int64_t>& ids,
                 const db::Where& extra = db::Where::all()) {
    std::vector<std::decay_t<decltype(table.selectAll().front())>> out;
    forEachIdBatch(column, ids, [&](const db::Where& batch) {
        auto rows = table.select(batch && extra);
        out.insert(out.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    });
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return out;
}

// The same as a map from the row's id.
template <class Table> auto mapByIds(Table& table, const std::vector<std::int64_t>& ids) {
    std::map<std::int64_t, std::decay_t<decltype(table.selectAll().front())>> out;
    for (auto& row : selectByIds(table, "id", ids))
        out.emplace(row.id, std::move(row));
    return out;
}

// A stored amount as a report figures with it. A money column of a row is read already; a figure a
// report's own statement read (a sum, a join) is read as a money column reads it, in whole cents, and
// one no amount can be fails the report. A missing optional counts as zero.
inline FineMoney fine(Money money) {
    return FineMoney::of(money);
}
inline FineMoney fine(const std::optional<Money>& money) {
    return money ? FineMoney::of(*money) : FineMoney();
}
inline FineMoney fine(double dollars) {
    return FineMoney::of(Money::fromDollarsChecked(dollars));
}
inline FineMoney fine(const std::optional<double>& dollars) {
    return dollars ? fine(*dollars) : FineMoney();
}
inline std::optional<FineMoney> fineOrNone(const std::optional<Money>& money) {
    return money ? std::optional<FineMoney>(FineMoney::of(*money)) : std::nullopt;
}
inline std::optional<FineMoney> fineOrNone(const std::optional<double>& dollars) {
    return dollars ? std::optional<FineMoney>(fine(*dollars)) : std::nullopt;
}

// [from, toExclusive) over instants stored as whole seconds.
struct ReportWindow {
    db::DateTime from;
    db::DateTime toExclusive;
    std::int64_t fromSeconds() const { return from.storedSeconds(); }
    std::int64_t toSeconds() const { return toExclusive.storedSeconds(); }
    bool contains(db::DateTime at) const { return !(at < from) && at < toExclusive; }
};

// Where an event was recorded: in a date range (by its time column) or in a cash session (by its
// session column).
class EventScope {
public:
    static EventScope range(const ReportWindow& window) { return EventScope(window, std::nullopt); }
    static EventScope session(std::int64_t sessionId) { return EventScope(std::nullopt, sessionId); }
    db::Where where(const std::string& timeColumn, const std::string& sessionColumn) const;

private:
    EventScope(std::optional<ReportWindow> window, std::optional<std::int64_t> sessionId)
        : window_(window), sessionId_(sessionId) {}
    std::optional<ReportWindow> window_;
    std::optional<std::int64_t> sessionId_;
};

// A completed ticket counted in a window by its sale instant: the earliest payment, else (with no
// payment at all) its last update.
struct SaleInstant {
    std::int64_t ticketId = 0;
    db::DateTime at;
};

// The completed tickets whose sale instant lies in the window, ascending by id. Found from the
// payments of the window and the unpaid tickets updated in it: no ticket id is bound. A report
// finds them once and reads their rows by id in batches.
std::vector<SaleInstant> windowSales(db::AppDatabase& db, const ReportWindow& window);
std::vector<std::int64_t> ticketIdsOf(const std::vector<SaleInstant>& sales);

// A condition on a ticket id column: the ticket is one of the window's sales. It binds the window
// only, and the database works the sales out again each time it is used.
db::Where inWindowSales(const std::string& ticketIdColumn, const ReportWindow& window);

// Names of staff rows, active or not; ids without a row are left out.
std::map<std::int64_t, std::string> staffNamesOf(db::AppDatabase& db, const std::vector<std::int64_t>& ids);

// "#" and the id: the name of a staff member, customer or category that has no row.
std::string missingName(std::int64_t id);

} // namespace glimmerpad::reports
