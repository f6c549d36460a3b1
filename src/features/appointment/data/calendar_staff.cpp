/*
 * Answers the staff questions of the appointment book from schedule bundles, roster columns and
 * appointment lines. Most functions here are plain computations over their arguments; the
 * exception is the leave read, a coroutine that starts a time limit and a detached request and
 * then waits on a shared race object until one of them settles it. What that read returns, time
 * offs keyed by staff id, has the shape the conflict search takes, and the window found there can
 * be put into words by the label function.
 */
#include "features/appointment/data/calendar_staff.h"

#include "core/network/client/api_client.h"
#include "core/utils/detach.h"
#include "core/utils/name_utils.h"
#include "features/staff/data/staff_availability.h"
#include "features/staff/data/staff_schedule_repository.h"

#include <QTime>

#include <algorithm>
#include <coroutine>
#include <set>
#include <utility>

namespace glimmerpad::appointment {

namespace {

// Keeps the order of first appearance, which the set alone would lose: 5, 3, 5 leaves 5, 3 in
// `ids`. `seen` must be the same set for every call that fills one list.
void addOnce(std::vector<std::int64_t>& ids, std::set<std::int64_t>& seen, std::int64_t id) {
    if (seen.insert(id).second)
        ids.push_back(id);
}

// The leave read and its time limit run side by side; whichever ends first answers, once.
struct LeaveReadRace {
    bool settled = false;
    // Stays empty when the limit ends first, the read throws or there is no client; the waiting
    // side cannot tell these apart.
    std::optional<StaffLeaveInputs> result;
    // Empty until the waiting coroutine has suspended, so a settle that comes earlier resumes
    // nothing and await_ready then skips the suspension.
    std::coroutine_handle<> waiter;
    std::unique_ptr<utils::Timer> limit;

    // Called by both contenders; the flag makes the later call a no-op, so a reply arriving after
    // the limit is dropped.
    void settle(std::optional<StaffLeaveInputs> answer) {
        if (settled)
            return;
        settled = true;
        result = std::move(answer);
        if (limit)
            limit->stop();
        // Resuming comes last because the coroutine may run on inside this call and reads `result`
        // at once. The handle is cleared first, so it can't be resumed a second time.
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

struct LeaveReadSettled {
    std::shared_ptr<LeaveReadRace> race;
    bool await_ready() const noexcept { return race->settled; }
    void await_suspend(std::coroutine_handle<> h) noexcept { race->waiter = h; }
    void await_resume() const noexcept {}
};

StaffLeaveInputs leaveInputsOf(const std::vector<staff::StaffScheduleBundle>& bundles) {
    StaffLeaveInputs inputs;
    for (const auto& b : bundles) {
        // Makes an entry even for a staff member without time offs, and several bundles of one
        // staff member add to the same list.
        auto& windows = inputs.timeOffsByStaff[b.staffId];
        for (const auto& t : b.timeOffs)
            windows.push_back(utils::TimeOffWindow{t.startAt, t.endAt, t.effect});
    }
    return inputs;
}

// Takes its arguments by value, since it runs detached and can outlive the coroutine that started
// it once the limit has passed.
QCoro::Task<> readLeaveInto(std::shared_ptr<LeaveReadRace> race,
                            std::function<std::shared_ptr<network::ApiClient>()> client,
                            std::vector<std::int64_t> ids) {
    std::optional<StaffLeaveInputs> answer;
    try {
        const std::shared_ptr<network::ApiClient> primary = client ? client() : nullptr;
        if (primary) {
            staff::StaffScheduleRepository repository(primary);
            const std::vector<staff::StaffScheduleBundle> bundles = co_await repository.getBulk(ids);
            answer = leaveInputsOf(bundles);
        }
    } catch (...) {
        // Swallowing every exception lets control reach the settle below, so a failed read answers
        // at once instead of leaving the caller to wait out the limit.
        answer.reset();
    }
    race->settle(std::move(answer));
}

} // namespace

std::vector<std::int64_t> staffOnShiftFor(const std::vector<staff::StaffScheduleBundle>& bundles, const QDate& day) {
    std::vector<std::int64_t> out;
    std::set<std::int64_t> seen;
    for (const auto& b : bundles)
        if (booking::staffWorksOn(day, staff::shiftWindowsOf(b.shifts), staff::timeOffWindowsOf(b.timeOffs)))
            addOnce(out, seen, b.staffId);
    return out;
}

std::vector<StaffColumn> calendarStaffColumns(const std::vector<StaffColumn>& roster, const std::vector<ApptItemPtr>& items) {
    std::set<std::int64_t> known;
    for (const auto& c : roster)
        known.insert(c.id);
    std::vector<StaffColumn> extra;
    for (const auto& item : items) {
        if (!item)
            continue;
        for (const auto& line : item->services) {
            // `known` holds the roster and the columns already added, so one insert tests both.
            // With roster 1, 2 and lines for 3, 3 and 0, the extra columns are 3 and 0.
            if (!known.insert(line.staffId).second)
                continue;
            extra.push_back(StaffColumn{line.staffId, line.staffName, utils::initialsOf(line.staffName)});
        }
    }
    if (extra.empty())
        return roster;
    std::vector<StaffColumn> out = roster;
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

std::vector<std::int64_t> orphanedStaffIds(const std::vector<StaffColumn>& roster, const std::vector<StaffColumn>& columns) {
    std::set<std::int64_t> onRoster;
    for (const auto& c : roster)
        onRoster.insert(c.id);
    std::vector<std::int64_t> out;
    std::set<std::int64_t> seen;
    for (const auto& c : columns)
        if (!onRoster.count(c.id))
            addOnce(out, seen, c.id);
    return out;
}

std::vector<std::int64_t> staffWithAppointmentsOn(const std::vector<ApptItemPtr>& items, const QDate& day) {
    std::vector<std::int64_t> out;
    std::set<std::int64_t> seen;
    for (const auto& item : items)
        if (item && item->date == day)
            for (const auto& line : item->services)
                addOnce(out, seen, line.staffId);
    return out;
}

QCoro::Task<std::optional<StaffLeaveInputs>> readStaffLeaveInputs(std::function<std::shared_ptr<network::ApiClient>()> client,
                                                                  std::vector<std::int64_t> staffIds,
                                                                  utils::TimerFactory timers) {
    std::vector<std::int64_t> ids;
    for (const auto id : staffIds)
        if (id > 0)
            ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // Leaves before a timer is started or the client source is asked.
    if (ids.empty())
        co_return std::nullopt;

    auto race = std::make_shared<LeaveReadRace>();
    race->limit = utils::orEventLoopTimers(std::move(timers))();
    // The race owns the timer and the timer holds this callback, so a shared pointer in it would
    // form a cycle that keeps both alive.
    const std::weak_ptr<LeaveReadRace> weak = race;
    // Started before the read: a read that settles immediately must find a running timer to stop,
    // otherwise the limit would be started after the race was over.
    race->limit->start(kLeaveReadLimit, [weak] {
        if (const auto r = weak.lock())
            r->settle(std::nullopt);
    });
    utils::detach(readLeaveInto(race, std::move(client), std::move(ids)), {});
    LeaveReadSettled settled{race};
    co_await settled;
    std::optional<StaffLeaveInputs> result = race->result;
    co_return result;
}

std::optional<LeaveConflict> firstLeaveConflict(const QDateTime& start,
                                                const std::map<std::int64_t, std::vector<utils::TimeOffWindow>>& timeOffsByStaff,
                                                const booking::ServiceTimeline& timeline) {
    for (const auto& seg : timeline.segments) {
        // Lines with a staff id below 1 and segments without length can't meet a leave, so they
        // are passed over.
        if (seg.line.staffId < 1 || seg.endMin <= seg.startMin)
            continue;
        const auto windows = timeOffsByStaff.find(seg.line.staffId);
        if (windows == timeOffsByStaff.end())
            continue;
        // Segment minutes count from the appointment's start: with a 10:00 start, a segment from
        // 30 to 75 is checked from 10:30 to 11:15.
        const QDateTime from = start.addSecs(seg.startMin * 60);
        const QDateTime to = start.addSecs(seg.endMin * 60);
        if (const auto window = utils::blockingLeaveOverlap(from, to, windows->second))
            return LeaveConflict{seg, from, to, *window};
    }
    return std::nullopt;
}

QString leaveSpanLabel(const utils::TimeOffWindow& window, const QDate& day,
                       const std::function<QString(const QDateTime&)>& formatDate,
                       const std::function<QString(const QDateTime&)>& formatTime) {
    const QString dash = QStringLiteral(" \u2013 ");
    // Both dates are compared in local time. A leave that ends at midnight has the next day as its
    // end date and therefore takes the longer form with dates.
    if (window.startAt.toLocalTime().date() == day && window.endAt.toLocalTime().date() == day)
        return formatTime(window.startAt) + dash + formatTime(window.endAt);
    return formatDate(window.startAt) + QStringLiteral(", ") + formatTime(window.startAt) + dash + formatDate(window.endAt) +
           QStringLiteral(", ") + formatTime(window.endAt);
}

} // namespace glimmerpad::appointment
