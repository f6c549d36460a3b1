// Staff and resources of the lines: the staff choice of one line, the time-off check before a
// booking, one staff member twice inside the booking, the lines a refused staff conflict concerns,
// and the resources section of the selected line.

#include "core/booking/recurrence.h"
#include "core/models/extra_times.h"
#include "features/booking/presentation/booking_form_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <QLocale>

namespace glimmerpad::booking {

// Assigns staff and resources to lines and looks for clashes between them. pickStaffRun sets one
// line's staff; staffLeaveAllowed and staffOverlap test the lines as a timeline, in which lineId
// is the position in lines_, so a hit leads back to its line. conflictLines turns a refused
// conflict into line positions. The resources section follows activeLine_: refreshResources loads
// what fits that line's service, and loadAllResourcesRun swaps in the full list.
QCoro::Task<> BookingFormViewModel::pickStaffRun(int index) {
    if (pickingStaff_ || index < 0 || index >= int(lines_.size()) || !ports_.pickStaff)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    // Keeps a second picker from opening while this one runs.
    pickingStaff_ = true;
    // Lowers the flag on every way out, an exception included. The pointer leads into the form, so
    // it is written only while the form is alive.
    struct Reset {
        std::shared_ptr<bool> alive;
        bool* flag;
        ~Reset() {
            if (*alive)
                *flag = false;
        }
    } reset{alive, &pickingStaff_};

    // Holds the line itself, since its index may name another line by the time the picker closes.
    const LinePtr line = lines_[std::size_t(index)];
    StaffPickRequest request;
    // A walk-in starts now, so staff busy at this moment are left out. An appointment passes the
    // line's start instead.
    if (!isAppointment() && ports_.busyStaffNow) {
        request.excludeIds = co_await ports_.busyStaffNow();
        if (!*alive)
            co_return;
    }
    request.categoryId = line->service.categoryId;
    if (isAppointment())
        request.at = startOf(*line);
    if (line->staff)
        request.currentStaffId = line->staff->id;
    request.showBusy = !isAppointment();
    // Two layers: no outer value means dismissed and leaves the line alone, while an empty inner
    // value carries on with nobody chosen and so clears the line's staff.
    const std::optional<std::optional<std::int64_t>> answer = co_await ports_.pickStaff(std::move(request));
    if (!*alive || !answer)
        co_return;
    std::optional<staff::StaffDto> chosen;
    if (*answer) {
        // Choosing the same person again needs no read. Anyone else must be in the active list, or
        // the line stays as it was.
        if (line->staff && line->staff->id == **answer) {
            chosen = line->staff;
        } else {
            std::vector<staff::StaffDto> active;
            if (ports_.activeStaff)
                active = co_await ports_.activeStaff();
            if (!*alive)
                co_return;
            for (const auto& s : active)
                if (s.id == **answer)
                    chosen = s;
            if (!chosen)
                co_return;
        }
    }
    line->staff = chosen;
    // Choosing "Unassigned" does not clear this mark.
    if (chosen)
        line->staffMissing = false;
    conflict_.reset();
    redraw();
}

// Lays the lines out as a timeline and tests it against time off on every date to be booked. The
// first hit selects its guest, shows one toast and ends the check.
QCoro::Task<bool> BookingFormViewModel::staffLeaveAllowed() {
    const std::shared_ptr<bool> alive = alive_;
    if (!isAppointment() || !ports_.leaveInputs)
        co_return true;
    std::vector<std::int64_t> ids;
    // An unassigned line is passed as 0, which keeps one id per line.
    for (const auto& l : lines_)
        ids.push_back(l->staff ? l->staff->id : 0);
    const std::optional<appointment::StaffLeaveInputs> inputs = co_await ports_.leaveInputs(ids);
    if (!*alive || !inputs)
        co_return true;
    std::vector<TimelineLine> in;
    for (int k = 0; k < int(lines_.size()); ++k) {
        const BookingLine& l = *lines_[std::size_t(k)];
        // A typed duration replaces the service's estimate: 45 typed on a 60 minute service counts
        // as 45. The extra times are then worked in by the block below.
        const std::int64_t base = l.timing && l.timing->durationOverrideMin ? *l.timing->durationOverrideMin : l.service.estimatedMinutes;
        const models::ApptBlock block = models::apptBlockFromSegments(base, l.service.extraTimes);
        TimelineLine t;
        t.lineId = k;
        t.serviceId = l.service.id;
        t.staffId = l.staff ? l.staff->id : 0;
        t.totalMin = block.totalBlockMin();
        t.strictMin = block.strictBlockMin();
        t.sortOrder = k;
        if (l.timing)
            t.startOffsetMin = l.timing->startOffsetMin;
        t.guestIndex = l.guestIndex;
        in.push_back(t);
    }
    const ServiceTimeline timeline = ServiceTimeline::compute(in);
    // A series is tested at each of its occurrences, a single booking at its one start.
    const std::vector<QDateTime> dates =
        recurring_ ? expandRecurrence(scheduledAt(), occurrences_, recurrence_) : std::vector<QDateTime>{scheduledAt()};
    for (const QDateTime& date : dates) {
        const std::optional<appointment::LeaveConflict> hit = appointment::firstLeaveConflict(date, inputs->timeOffsByStaff, timeline);
        if (!hit)
            continue;
        const BookingLine& line = *lines_[std::size_t(hit->segment.line.lineId)];
        selectGuestNow(line.guestIndex);
        const QLocale locale = bookingLocale();
        const auto dateLabel = [&](const QDateTime& d) { return locale.toString(d.date(), QStringLiteral("MMM d")); };
        const auto timeLabel = [&](const QDateTime& d) { return bookingTimeText(d.time()); };
        const QString span = appointment::leaveSpanLabel(hit->window, hit->from.date(), dateLabel, timeLabel);
        const QString staffName = line.staff ? line.staff->name : QString();
        QString message =
            tr3(QStringLiteral("%1 is on leave %2 and can't take %3 (%4 – %5). Pick another time or technician."),
                QStringLiteral("%1 在 %2 請假，不能做「%3」（%4 – %5）。請換時間或換技師。"),
                QStringLiteral("%1 在 %2 请假，不能做「%3」（%4 – %5）。请换时间或换技师。"))
                .arg(staffName, span, line.service.name, timeLabel(hit->from), timeLabel(hit->to));
        message = forGuest(line.guestIndex, message);
        // In a series the time alone would not tell which occurrence is meant.
        if (recurring_)
            message = dateLabel(hit->from) + QStringLiteral(": ") + message;
        toast(ToastKind::error, message);
        co_return false;
    }
    co_return true;
}

std::optional<StaffOverlap> BookingFormViewModel::staffOverlap() const {
    if (!isAppointment() || lines_.size() < 2)
        return std::nullopt;
    // One guest without explicit times is not tested any further.
    const ServiceTimeline timeline = flatTimeline();
    if (!timeline.isExplicit && !timeline.isParty())
        return std::nullopt;
    // The check only says that an overlap exists; the loops below find the pair, for the guests
    // and the name.
    if (checkExplicitTimeline(timeline) != TimingProblem::sameStaffOverlap)
        return std::nullopt;
    const auto& segs = timeline.segments;
    for (std::size_t i = 0; i < segs.size(); ++i)
        for (std::size_t j = i + 1; j < segs.size(); ++j) {
            const auto& a = segs[i];
            const auto& b = segs[j];
            // Ids of 0 or less mean nobody is assigned, and two unassigned lines do not clash.
            if (a.line.staffId <= 0 || a.line.staffId != b.line.staffId)
                continue;
            // The ends are open: 0–30 and 30–60 do not overlap, 0–45 and 30–60 do.
            if (a.startMin < b.endMin && b.startMin < a.endMin) {
                StaffOverlap out;
                out.guests = {a.line.guestIndex, b.line.guestIndex};
                const BookingLine& line = *lines_[std::size_t(a.line.lineId)];
                out.staffName = line.staff ? line.staff->name : QString();
                return out;
            }
        }
    return std::nullopt;
}

std::vector<int> BookingFormViewModel::conflictLines() const {
    std::vector<int> out;
    if (!conflict_)
        return out;
    std::set<QString> names;
    // Conflicts without a name are dropped, as there is nothing to match a line with.
    for (const auto& c : *conflict_)
        if (c.staffName && !c.staffName->isEmpty())
            names.insert(*c.staffName);
    for (int j = 0; j < int(lines_.size()); ++j) {
        std::optional<QString> name;
        // The names noted for the attempt win over the staff a line has now. Only a line past the
        // end of that list, such as a third line after an attempt with two, uses its current
        // staff.
        if (j < int(attemptStaffNames_.size()))
            name = attemptStaffNames_[std::size_t(j)];
        else if (lines_[std::size_t(j)]->staff)
            name = lines_[std::size_t(j)]->staff->name;
        if (name && names.count(*name))
            out.push_back(j);
    }
    return out;
}

// The selected line is left out, so its own resource does not count as taken. With no line
// selected, all lines count.
std::set<std::int64_t> BookingFormViewModel::resourcesTakenByOtherLines() const {
    std::set<std::int64_t> out;
    for (int k = 0; k < int(lines_.size()); ++k)
        if ((!activeLine_ || *activeLine_ != k) && lines_[std::size_t(k)]->resourceId)
            out.insert(*lines_[std::size_t(k)]->resourceId);
    return out;
}

void BookingFormViewModel::assignResource(int resourceId) {
    // The index may be past the end after lines were removed, so it is tested before use.
    if (!activeLine_ || *activeLine_ >= int(lines_.size()))
        return;
    lines_[std::size_t(*activeLine_)]->resourceId = resourceId;
    redraw();
}

QCoro::Task<> BookingFormViewModel::refreshResources() {
    const std::shared_ptr<bool> alive = alive_;
    // Without a selected line there is nothing to offer, so the section is emptied without a read.
    if (!activeLine_ || *activeLine_ >= int(lines_.size())) {
        resources_.clear();
        resourcesInUse_.clear();
        busyResources_.clear();
        redraw();
        co_return;
    }
    const std::int64_t serviceId = lines_[std::size_t(*activeLine_)]->service.id;
    resourcesLoading_ = true;
    // Selecting a line returns from the full list to the resources of its service.
    showAllResources_ = false;
    redraw();
    // Copies: the reads may end after the form went away.
    const auto readService = ports_.serviceResources;
    const auto readInUse = ports_.resourcesInUse;
    // Only appointments read bookings; for a walk-in this stays empty and so does the busy set.
    const auto readBusy = isAppointment() ? ports_.busyResources : nullptr;
    const auto report = ports_.report;
    std::exception_ptr failure;
    std::vector<resources::ResourceDto> list;
    std::set<std::int64_t> inUse;
    std::set<QString> busy;
    try {
        if (readService)
            list = co_await readService(serviceId);
        if (readInUse)
            inUse = co_await readInUse();
        if (readBusy) {
            const std::vector<resources::BusyResource> taken = co_await readBusy(serviceId);
            // Busy resources are kept by name, and only those held by an appointment.
            for (const auto& b : taken)
                if (b.hasAppointment)
                    busy.insert(b.name);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure is reported through the copied function even when the form is gone; the members
    // are reset only while it is alive.
    if (failure) {
        fileFailure(report, "load_resources", failure);
        if (!*alive)
            co_return;
        resources_.clear();
        busyResources_.clear();
        resourcesLoading_ = false;
        redraw();
        co_return;
    }
    if (!*alive)
        co_return;
    // Stored only after all the reads have succeeded, so the lists on show belong together.
    resources_ = std::move(list);
    resourcesInUse_ = std::move(inUse);
    busyResources_ = std::move(busy);
    resourcesLoading_ = false;
    redraw();
}

QCoro::Task<> BookingFormViewModel::loadAllResourcesRun() {
    const std::shared_ptr<bool> alive = alive_;
    resourcesLoading_ = true;
    redraw();
    const auto readAll = ports_.allResources;
    const auto readInUse = ports_.resourcesInUse;
    const auto report = ports_.report;
    std::exception_ptr failure;
    std::vector<resources::ResourceDto> list;
    std::set<std::int64_t> inUse;
    try {
        if (readAll)
            list = co_await readAll();
        if (readInUse)
            inUse = co_await readInUse();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        fileFailure(report, "load_all_resources", failure);
        // Unlike in refreshResources, a failure here keeps the list already on show and only ends
        // the loading state.
        if (*alive) {
            resourcesLoading_ = false;
            redraw();
        }
        co_return;
    }
    if (!*alive)
        co_return;
    resources_ = std::move(list);
    resourcesInUse_ = std::move(inUse);
    // The busy names were read for a single service and do not cover the full list.
    busyResources_.clear();
    showAllResources_ = true;
    resourcesLoading_ = false;
    redraw();
}

} // namespace glimmerpad::booking
