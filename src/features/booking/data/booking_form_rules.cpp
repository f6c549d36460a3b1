/*
 * Works out what the booking form lists, how long a booking runs, what a package card still covers
 * and who takes an unassigned line. Durations build on each other: serviceBlockMinutes turns a
 * service into a block, and bookingOrderMinutes makes a timeline line of each block and lets
 * ServiceTimeline find the total. Lines are known by their position, so timings, candidates,
 * offsets and windows must be built from the same line order.
 */
#include "features/booking/data/booking_form_rules.h"

#include "core/booking/service_timeline.h"
#include "core/models/extra_times.h"
#include "core/utils/app_language.h"

#include <algorithm>
#include <limits>

namespace glimmerpad::booking {

std::vector<int> filterServicesForPicker(const std::vector<models::ServiceDto>& services,
                                         std::optional<std::int64_t> categoryId, const QString& query) {
    // Trimming comes first so that a query of blanks counts as empty and the category filter
    // applies again.
    const QString q = query.trimmed().toLower();
    std::vector<int> shown;
    shown.reserve(services.size());
    for (int i = 0; i < int(services.size()); ++i) {
        const models::ServiceDto& s = services[std::size_t(i)];
        const bool match = q.isEmpty() ? (!categoryId || *categoryId == s.categoryId)
                                       : s.name.contains(q, Qt::CaseInsensitive);
        if (match)
            shown.push_back(i);
    }
    return shown;
}

std::int64_t serviceBlockMinutes(const models::ServiceDto& service, std::optional<std::int64_t> baseOverride) {
    return models::apptBlockFromSegments(baseOverride.value_or(service.estimatedMinutes), service.extraTimes).totalBlockMin();
}

std::int64_t bookingOrderMinutes(const std::vector<OrderLine>& lines, const std::optional<std::vector<LineTiming>>& timing) {
    std::vector<TimelineLine> timeline;
    timeline.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::optional<std::int64_t> override;
        std::optional<std::int64_t> start;
        // A timing list shorter than the lines is allowed: the lines beyond its end get neither an
        // override nor a fixed start.
        if (timing && i < timing->size()) {
            override = (*timing)[i].durationOverrideMin;
            start = (*timing)[i].startOffsetMin;
        }
        TimelineLine t;
        // The position serves as line id, so two lines with the same service remain distinct.
        t.lineId = std::int64_t(i);
        // Every line must carry a service; the pointer is followed without a null check.
        t.serviceId = lines[i].service->id;
        t.staffId = lines[i].staffId;
        t.totalMin = serviceBlockMinutes(*lines[i].service, override);
        t.strictMin = t.totalMin;
        t.sortOrder = std::int64_t(i);
        t.startOffsetMin = start;
        t.guestIndex = lines[i].guestIndex;
        timeline.push_back(t);
    }
    return ServiceTimeline::computeCommitted(timeline, std::nullopt).totalMin;
}

QString formatBookingDuration(std::int64_t minutes, AppLanguage l) {
    if (minutes < 60)
        return tr3(l, "%1 Min", "%1 分鐘", "%1 分钟").arg(minutes);
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;
    // 90 minutes give 1 and 30; 120 leave no rest and take the hours-only form below.
    if (rest > 0)
        return tr3(l, "%1 hr %2 min", "%1 小時 %2 分鐘", "%1 小时 %2 分钟").arg(hours).arg(rest);
    return tr3(l, "%1 Hour", "%1 小時", "%1 小时").arg(hours);
}

std::int64_t packageCapacity(const customers::CustomerPackageDto& card, std::int64_t taken) {
    // A card without a session count gets 2^30, too large to bind in practice and far enough from
    // the type's limit for the subtraction below.
    std::int64_t limit = card.remainingSessions.value_or(std::int64_t(1) << 30);
    if (card.dailyLimit)
        limit = std::min(limit, *card.dailyLimit - card.redeemedToday);
    if (card.weeklyLimit)
        limit = std::min(limit, *card.weeklyLimit - card.redeemedThisWeek);
    // The tightest limit wins, then the lines already on the booking come off. With 5 sessions
    // left, a daily limit of 2, 1 redeemed today and 1 taken, that is min(5, 1) - 1 = 0. Overdrawn
    // cards also give 0, never a negative number.
    return std::max<std::int64_t>(0, limit - taken);
}

std::vector<staff::StaffDto> autoAssignCandidates(std::int64_t categoryId, const staff::StaffPickerSource& source) {
    const staff::StaffPickerList list = staff::buildStaffPickerList(source.active, source.all, staff::StaffPickerBasis::window,
                                                                    categoryId, source.onDuty);
    std::vector<staff::StaffDto> out;
    out.reserve(list.available.size());
    for (const auto& entry : list.available)
        out.push_back(entry.staff);
    return out;
}

std::vector<std::int64_t> resolveAutoAssignAvoidingOverlap(const std::map<int, std::vector<std::int64_t>>& candidates,
                                                           const std::vector<std::optional<std::int64_t>>& staffIds,
                                                           const std::map<int, int>& offsets,
                                                           const std::vector<TimeWindow>& windows) {
    // Starts from the fixed choices of every line, so an early open line also avoids staff fixed
    // on a later one. Each pick is stored here and counts for the lines after it.
    std::vector<std::optional<std::int64_t>> chosen = staffIds;
    // A line without a window gets 0 to 0, which overlaps no window that starts at 0 or later.
    const auto windowOf = [&](std::size_t i) { return i < windows.size() ? windows[i] : TimeWindow{}; };
    const auto clashes = [&](std::size_t line, std::int64_t staffId) {
        const TimeWindow w = windowOf(line);
        for (std::size_t other = 0; other < chosen.size(); ++other) {
            if (other == line || chosen[other] != staffId)
                continue;
            const TimeWindow o = windowOf(other);
            // Windows that only touch do not clash: for 0-30 and 30-60 the test 30 < 30 fails.
            if (w.start < o.end && o.start < w.end)
                return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        if (chosen[i])
            continue;
        const auto found = candidates.find(int(i));
        if (found == candidates.end() || found->second.empty())
            continue;
        const std::vector<std::int64_t>& list = found->second;
        const auto offsetIt = offsets.find(int(i));
        // Keeps the offset inside the list: a negative one becomes 0, one past the end the last
        // index. The list is known to be non-empty here, so size() - 1 cannot wrap.
        const std::size_t offset = std::min<std::size_t>(offsetIt == offsets.end() ? 0 : std::size_t(std::max(0, offsetIt->second)),
                                                         list.size() - 1);
        std::optional<std::int64_t> pick;
        // The search runs from the offset to the end and does not wrap round. For two lines at
        // 0-60 with candidates 7 and 9 and offset 0, the first takes 7 and the second 9; with
        // offset 1 both end up with 9 through the fallback below.
        for (std::size_t k = offset; k < list.size() && !pick; ++k)
            if (!clashes(i, list[k]))
                pick = list[k];
        chosen[i] = pick.value_or(list[offset]);
    }
    std::vector<std::int64_t> out;
    out.reserve(chosen.size());
    // A line with no staff and no candidates comes out as 0, so the result still has one entry per
    // line.
    for (const auto& c : chosen)
        out.push_back(c.value_or(0));
    return out;
}

} // namespace glimmerpad::booking
