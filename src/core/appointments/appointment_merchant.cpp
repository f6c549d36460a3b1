// The appointment operations the cloud's merchant requests ask for. They answer a refusal code (or
// nothing) instead of HTTP, run in one transaction nested in the caller's, and refuse before they
// write, so a refused request leaves no trace.

#include "core/appointments/appointment_body.h"
#include "core/appointments/appointment_merchant_operations.h"
#include "core/appointments/appointment_text.h"
#include "core/appointments/resource_bookings.h"
#include "core/database/app_database.h"
#include "core/database/tables/appointment_resources_table.h"

#include <set>

namespace glimmerpad::network {

namespace {

// The merchant staff search: a depth-first search over the open lines with backtracking, staff with a
// schedule at the line's start tried first, within a budget of candidate evaluations.
class MerchantStaffSearch {
public:
    // Counts candidates that reach the full checks. Those skipped for leave, shift or the wrong
    // pass cost nothing.
    static constexpr int kBudget = 200;

    // Keeps references to the occupancy and the request, so both must outlive the search. The
    // staff named on any line are gathered first, because clashes and their codes depend on
    // whether the merchant asked for that person.
    MerchantStaffSearch(StaffOccupancy& occupancy, const MerchantCreateRequest& request, bool allow,
                        std::map<std::int64_t, std::vector<std::int64_t>> candidates)
        : occupancy_(occupancy), request_(request), allow_(allow), candidates_(std::move(candidates)),
          start_(apptInstant(request.start)) {
        for (const auto& line : request.lines)
            if (line.staffId)
                requested_.insert(*line.staffId);
    }

    // Starts from a clean state, so one object can serve a strict and then a relaxed pass. The
    // relaxed pass ignores clashes of staff whom no line names; clashes of named staff still
    // count.
    std::optional<std::vector<std::int64_t>> run(bool relaxed) {
        relaxed_ = relaxed;
        attempts_ = 0;
        gaveUp_ = false;
        deadEnds_.clear();
        availability_.clear();
        return search(0, {});
    }

    bool gaveUp() const { return gaveUp_; }
    // The dead-end codes when there are any, else the availability codes, in the order first met.
    const std::vector<std::string>& recordedCodes() const { return deadEnds_.empty() ? availability_ : deadEnds_; }

    booking::ServiceTimeline timelineOf(const std::vector<std::int64_t>& staff,
                                        std::optional<PlannedLine> also = std::nullopt) {
        std::vector<PlannedLine> lines;
        for (std::size_t i = 0; i < staff.size(); ++i)
            lines.push_back(lineWith(i, staff[i]));
        if (also)
            lines.push_back(*also);
        return occupancy_.timelineForNew(lines);
    }

private:
    // The line's index in the request doubles as its id in the timeline. segmentOf and the id sets
    // handed to the merchant check rely on the same numbers.
    PlannedLine lineWith(std::size_t index, std::int64_t staffId) const {
        return {0, request_.lines[index].serviceId, static_cast<std::int64_t>(index), staffId};
    }

    std::optional<std::string> vetLines(const booking::ServiceTimeline& timeline, const std::set<std::int64_t>& ids) const {
        if (ids.empty() || !request_.check)
            return std::nullopt;
        MerchantCheckArgs args;
        args.oldStart = request_.start;
        args.newStart = request_.start;
        // A new booking has no present shape, so the check compares against an empty timeline.
        // onlyLineIds limits it to the lines in question.
        args.current = &empty_;
        args.next = &timeline;
        args.staffChangedLineIds = ids;
        args.onlyLineIds = ids;
        return request_.check(args);
    }

    // Checks the named lines among the first count. Staff picked for open lines are left out,
    // because each was vetted alone when it was tried.
    std::optional<std::string> vet(const booking::ServiceTimeline& timeline, std::size_t count) const {
        std::set<std::int64_t> named;
        for (std::size_t i = 0; i < count; ++i)
            if (request_.lines[i].staffId)
                named.insert(static_cast<std::int64_t>(i));
        return vetLines(timeline, named);
    }

    bool clashes(std::int64_t staffId, const booking::ServiceTimeline& timeline) {
        if (relaxed_ && !requested_.count(staffId))
            return false;
        return !occupancy_.conflictsFor(allow_, staffId, start_, timeline).empty();
    }

    // A clash of someone the merchant named is a staff_conflict. A clash of someone the search
    // picked only means that the shop is fully_booked.
    std::string clashCode(std::int64_t staffId) const { return requested_.count(staffId) ? "staff_conflict" : "fully_booked"; }

    static void note(std::vector<std::string>& codes, const std::string& code) {
        if (std::find(codes.begin(), codes.end(), code) == codes.end())
            codes.push_back(code);
    }

    // These two codes end the whole search by throwing, so no further candidate is tried. Any
    // other code is noted and the search goes on.
    void deadEnd(const std::string& code) {
        if (code == "past_start" || code == "outside_store_hours")
            throw AppointmentRefusal(409, code);
        note(deadEnds_, code);
    }

    // Assigns the line at index and recurses to the next. chosen is passed by value, so a failed
    // branch needs no undoing. An empty result means this branch failed, or that the budget ran
    // out if gaveUp_ is set.
    std::optional<std::vector<std::int64_t>> search(std::size_t index, std::vector<std::int64_t> chosen) {
        const std::size_t count = request_.lines.size();
        // All lines have staff. Everyone is tested once more against the full timeline, because
        // picks were tested only against the lines up to their own and named staff were not tested
        // for clashes on the way.
        if (index == count) {
            const auto timeline = timelineOf(chosen);
            if (const auto code = vet(timeline, count)) {
                deadEnd(*code);
                return std::nullopt;
            }
            std::vector<std::int64_t> seen;
            for (const std::int64_t staffId : chosen) {
                if (std::find(seen.begin(), seen.end(), staffId) != seen.end())
                    continue;
                seen.push_back(staffId);
                if (clashes(staffId, timeline)) {
                    deadEnd(clashCode(staffId));
                    return std::nullopt;
                }
            }
            return chosen;
        }
        const MerchantLine& line = request_.lines[index];
        // Named staff are taken as given, with no alternative to try. Their checks come with the
        // next open line or at the end.
        if (line.staffId) {
            chosen.push_back(*line.staffId);
            return search(index + 1, std::move(chosen));
        }
        // Cannot miss when called from staffForMerchantLines, which builds a list for the service
        // of each open line.
        const auto& candidates = candidates_.at(line.serviceId);
        const std::size_t n = candidates.size();
        // Goes through the list twice: first those with a schedule at the line's start, then the
        // rest. With candidates 7, 8, 9 and only 8 scheduled, the order tried is 8, 7, 9.
        for (std::size_t i = 0; i < 2 * n; ++i) {
            const std::int64_t candidate = candidates[i % n];
            const booking::ServiceTimeline trial = timelineOf(chosen, lineWith(index, candidate));
            // The start depends on the staff already chosen and on this candidate, so it is worked
            // out anew for each trial.
            const booking::LineSegment* segment = trial.segmentOf(static_cast<std::int64_t>(index));
            const QDateTime lineStart = request_.start.addSecs(60 * (segment ? segment->startMin : 0));
            const bool scheduled = request_.hasScheduleAt && request_.hasScheduleAt(candidate, lineStart);
            if ((i < n) != scheduled)
                continue;
            const auto lineCode = vetLines(trial, {static_cast<std::int64_t>(index)});
            // Leave and shift say who is available, not that the plan fails, so they go to the
            // weaker list, which is reported only when there is no dead end.
            if (lineCode == "staff_on_leave") {
                note(availability_, "staff_on_leave");
                continue;
            }
            if (request_.offShiftAt && request_.offShiftAt(candidate, lineStart)) {
                note(availability_, "staff_off_shift");
                continue;
            }
            // The candidate after the 200th evaluation stops the search. gaveUp_ then makes each
            // outer level return too, instead of trying its next candidate.
            if (attempts_ >= kBudget) {
                gaveUp_ = true;
                return std::nullopt;
            }
            ++attempts_;
            // The named lines before this one are vetted against the trial, since a new line may
            // shift them. Their code takes precedence over the candidate's own.
            std::optional<std::string> code = vet(trial, index);
            if (!code)
                code = lineCode;
            if (code) {
                deadEnd(*code);
                continue;
            }
            if (clashes(candidate, trial)) {
                note(deadEnds_, clashCode(candidate));
                continue;
            }
            auto next = chosen;
            next.push_back(candidate);
            if (auto result = search(index + 1, std::move(next)))
                return result;
            if (gaveUp_)
                return std::nullopt;
        }
        return std::nullopt;
    }

    StaffOccupancy& occupancy_;
    const MerchantCreateRequest& request_;
    bool allow_;
    std::map<std::int64_t, std::vector<std::int64_t>> candidates_;
    db::DateTime start_;
    booking::ServiceTimeline empty_;
    std::set<std::int64_t> requested_;
    bool relaxed_ = false;
    int attempts_ = 0;
    bool gaveUp_ = false;
    std::vector<std::string> deadEnds_;
    std::vector<std::string> availability_;
};

} // namespace

// Fills each open line with staff and returns one id per line, in request order, together with the
// timeline. It refuses by throwing, so it must run where AppointmentRefusal is handled. Without a
// canProvide callback nobody provides anything, and a request with lines is refused.
MerchantStaffChoice AppointmentMerchantOperations::staffForMerchantLines(const MerchantCreateRequest& request) {
    const bool allow = allowDuringProcessing();
    std::vector<std::int64_t> pool;
    // This order decides who is tried first among equals.
    for (const auto& row : db_.select("SELECT id FROM staff WHERE is_active = 1 AND provides_services = 1 ORDER BY "
                                      "display_order, id"))
        pool.push_back(apptInt(row[0]));
    const auto provides = [&](std::int64_t staffId, std::int64_t serviceId) {
        return request.canProvide && request.canProvide(staffId, serviceId);
    };
    std::map<std::int64_t, std::vector<std::int64_t>> candidates;
    for (const auto& line : request.lines) {
        // One list per service is enough: two open lines for the same service share it.
        if (line.staffId || candidates.count(line.serviceId))
            continue;
        std::vector<std::int64_t>& list = candidates[line.serviceId];
        for (const std::int64_t staffId : pool)
            if (provides(staffId, line.serviceId))
                list.push_back(staffId);
        // With no active provider at all the code is staff_conflict; with some, but none for this
        // service, it is service_not_provided.
        if (list.empty())
            throw AppointmentRefusal(409, pool.empty() ? "staff_conflict" : "service_not_provided");
    }
    for (const auto& line : request.lines)
        if (line.staffId && !provides(*line.staffId, line.serviceId))
            throw AppointmentRefusal(409, "service_not_provided");

    MerchantStaffSearch search(occupancy_, request, allow, std::move(candidates));
    auto result = search.run(false);
    // The relaxed pass needs the merchant's fully booked acknowledgement and a strict search that
    // ran to its end with fully_booked as its only code. With any other code in the list, ignoring
    // clashes would hide a different reason.
    if (!result && request.acks.count(MerchantAck::fullyBooked) && !search.gaveUp() &&
        search.recordedCodes() == std::vector<std::string>{"fully_booked"})
        result = search.run(true);
    if (!result) {
        const auto& codes = search.recordedCodes();
        // One code from a completed search is passed on as it is. With none, with several, or with
        // a search cut short, no single reason is proven and the general staff_conflict is used.
        throw AppointmentRefusal(409, !search.gaveUp() && codes.size() == 1 ? codes.front() : "staff_conflict");
    }
    MerchantStaffChoice out;
    // The timeline must be built before the ids are moved out of the result.
    out.timeline = search.timelineOf(*result);
    out.ids = std::move(*result);
    return out;
}

// Books the whole request in one transaction: customer, services, staff, resources, then the rows.
// All refusals come before the first insert made here, and the caller finds the code in the result
// instead of an exception.
MerchantCreateResult AppointmentMerchantOperations::createForMerchant(const MerchantCreateRequest& request) {
    MerchantCreateResult out;
    try {
        out.appointmentId = db_.transaction([&]() -> std::int64_t {
            const auto customerId = request.resolveCustomer ? request.resolveCustomer() : std::nullopt;
            if (!customerId)
                throw AppointmentRefusal(409, "customer_invalid");
            std::set<std::int64_t> serviceIds;
            for (const auto& line : request.lines)
                serviceIds.insert(line.serviceId);
            const std::vector<std::int64_t> ids(serviceIds.begin(), serviceIds.end());
            // Compares distinct ids with the count of active rows, so repeated services do no
            // harm: lines for 4, 4 and 7 need a count of 2. Without lines the first test refuses,
            // before a query with an empty list is built.
            if (ids.empty() ||
                apptInt(*db_.selectValue("SELECT COUNT(*) FROM services WHERE is_active = 1 AND id IN " +
                                             apptPlaceholders(ids.size()),
                                         apptBinds(ids))) != static_cast<std::int64_t>(ids.size()))
                throw AppointmentRefusal(409, "internal_error");
            const MerchantStaffChoice staff = staffForMerchantLines(request);
            const db::DateTime start = apptInstant(request.start);
            const db::DateTime end = plusMinutes(start, staff.timeline.totalMin);
            std::vector<std::int64_t> lineServices;
            for (const auto& line : request.lines)
                lineServices.push_back(line.serviceId);
            const auto required = resourcesRequiredByServices(db_, lineServices);
            // Starts as everything the services need and loses the resources that are full. With
            // the merchant's acknowledgement the booking is still made, but it holds only those
            // with room.
            std::vector<std::int64_t> free = required;
            if (!required.empty()) {
                const auto full = booking::checkResourceConflict(liveResourceBookingsOverlapping(db_, start, end),
                                                                 start.msSinceEpoch(), end.msSinceEpoch(), required,
                                                                 resourceCapacities(db_, required));
                if (full.hasConflict && !request.acks.count(MerchantAck::resourceConflict))
                    throw AppointmentRefusal(409, "resource_conflict");
                std::erase_if(free, [&](std::int64_t id) {
                    return std::find(full.resourceIds.begin(), full.resourceIds.end(), id) != full.resourceIds.end();
                });
            }
            auto row = db::AppointmentsCompanion::insert(*customerId, start, "scheduled");
            row.endAt = end;
            row.notes = db::Value<std::string>(request.notes);
            row.deviceId = request.deviceId;
            row.customerNotify = true;
            const std::int64_t id = db_.appointments().insert(row);
            // The index ties each line to its staff id and becomes its sort order, so the
            // merchant's order is kept.
            for (std::size_t i = 0; i < request.lines.size(); ++i) {
                auto line = db::AppointmentServicesCompanion::insert(id, request.lines[i].serviceId, staff.ids[i]);
                line.sortOrder = static_cast<std::int64_t>(i);
                line.guestIndex = 0;
                db_.appointmentServices().insert(line);
            }
            for (const std::int64_t resource : free) {
                auto hold = db::AppointmentResourcesCompanion::insert(id, resource, start, end);
                hold.deviceId = request.deviceId;
                db_.appointmentResources().insert(hold);
            }
            return id;
        });
    } catch (const AppointmentRefusal& refusal) {
        out.refusal = refusal.code();
    }
    return out;
}

// Answers whether rescheduleForMerchant would be refused, by the same status rule and merchant
// check, without calling writeReschedule. A yes holds only for the moment it is asked, so the real
// move checks again.
std::optional<std::string> AppointmentMerchantOperations::checkRescheduleForMerchant(std::int64_t appointmentId,
                                                                          const QDateTime& newStart,
                                                                          const MerchantCheck& check) {
    const auto appt = findAppointment(appointmentId);
    if (!appt)
        throw std::runtime_error("the appointment of a merchant reschedule does not exist");
    if (appt->status != "scheduled")
        return "invalid_status";
    RescheduleOptions options;
    options.merchantCheck = check;
    const RescheduleCheck result = checkReschedule(*appt, apptInstant(newStart), options);
    if (result.refusal)
        return codeOfRefusal(*result.refusal);
    return std::nullopt;
}

// Reads, checks and writes in one transaction, so the check still holds when the move is stored.
// Refusals come back as a code, while a missing appointment throws past the handler.
std::optional<std::string> AppointmentMerchantOperations::rescheduleForMerchant(std::int64_t appointmentId, const QDateTime& newStart,
                                                                     const MerchantCheck& check, const std::string& deviceId,
                                                                     bool ignoreConflicts) {
    try {
        db_.transaction([&] {
            const auto appt = findAppointment(appointmentId);
            if (!appt)
                throw std::runtime_error("the appointment of a merchant reschedule does not exist");
            if (appt->status != "scheduled")
                throw AppointmentRefusal(409, "invalid_status");
            RescheduleOptions options;
            options.merchantCheck = check;
            options.ignoreConflicts = ignoreConflicts;
            const db::DateTime start = apptInstant(newStart);
            const RescheduleCheck result = checkReschedule(*appt, start, options);
            if (result.refusal)
                throw AppointmentRefusal(409, codeOfRefusal(*result.refusal));
            writeReschedule(appt->id, deviceId, result.newEnd, result.moves, result.requiredResourceIds, start);
        });
    } catch (const AppointmentRefusal& refusal) {
        return refusal.code();
    }
    return std::nullopt;
}

} // namespace glimmerpad::network
