/*
 * Carries an appointment's move from the pickers to the repository as a chain of coroutines over
 * one SheetRef. reschedule collects a date and a time and hands them to rescheduleTo, which runs
 * the checks, previews the move and passes the write to saveWindowChange. A conflict answer leads
 * back into reschedule, rescheduleTo or moveWithOtherStaff, which is why these three begin by
 * turning away a closed or busy sheet. The sheet can close or go away during an await, so it is
 * tested again before the flow continues.
 */
#include "features/appointment/presentation/appt_reschedule.h"

#include "core/booking/service_availability.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/appointment/presentation/appt_save_frame.h"
#include "shared/l10n/app_localizations.h"

#include <set>

namespace glimmerpad::appointment {

QDateTime composeRescheduleStart(const QDate& date, int hour, int minute) {
    return QDateTime(date, QTime(hour, minute));
}

// Reaches further back for an older appointment so that its own day, on which the picker opens,
// can be selected. With today 10 June, an appointment on 3 June gives 3 June and one on 20 June
// gives 9 June.
QDate rescheduleFirstDate(const ApptItem& item, const QDateTime& now) {
    const QDate yesterday = now.date().addDays(-1);
    return item.date < yesterday ? item.date : yesterday;
}

// Compares whole minutes: 14:30 becomes 14 * 60 + 30 = 870, so a start that differs only in its
// seconds still counts as no move.
bool rescheduleIsNoop(const ApptItem& item, const QDateTime& start) {
    return start.date() == item.date && start.time().hour() * 60 + start.time().minute() == item.startMinuteOfDay();
}

namespace {

bool inPast(const ApptSheetCore& sheet, const QDateTime& start) {
    return booking::isAppointmentTimeInPast(start.date(), sheet.now(), start.time());
}

std::vector<std::int64_t> lineStaffIds(const ApptItem& item) {
    std::vector<std::int64_t> ids;
    for (const auto& line : item.services)
        ids.push_back(line.staffId);
    return ids;
}

// A missing port and a failed read both come back as nullopt, which orderLeaveHit treats as no
// conflict, so a failed read does not block the move.
QCoro::Task<std::optional<StaffLeaveInputs>> orderLeaveInputs(SheetRef sheet) {
    if (!sheet || !sheet->ports().leaveInputs)
        co_return std::nullopt;
    // Copied out of the sheet so that the callable stays alive in this coroutine even if the sheet
    // goes away during the read.
    auto read = sheet->ports().leaveInputs;
    const std::vector<std::int64_t> ids = lineStaffIds(sheet->item());
    std::optional<StaffLeaveInputs> inputs;
    try {
        inputs = co_await read(ids);
    } catch (...) {
        inputs.reset();
    }
    co_return inputs;
}

std::optional<LeaveConflict> orderLeaveHit(const ApptItem& item, const QDateTime& start,
                                           const std::optional<StaffLeaveInputs>& inputs) {
    if (!inputs)
        return std::nullopt;
    return firstLeaveConflict(start, inputs->timeOffsByStaff, item.timeline());
}

// False means stop, either because the sheet closed during the read or because a line falls on
// leave; only the second shows a toast.
QCoro::Task<bool> staffLeaveAllowed(SheetRef sheet, QDateTime start) {
    const std::optional<StaffLeaveInputs> inputs = co_await orderLeaveInputs(sheet);
    if (!sheetOpen(sheet))
        co_return false;
    const std::optional<LeaveConflict> hit = orderLeaveHit(sheet->item(), start, inputs);
    if (!hit)
        co_return true;
    const ApptServiceDto* line = sheet->lineById(hit->segment.line.lineId);
    toastStaffOnLeave(*sheet, line ? line->staffName : QString(), line ? line->serviceName : QString(), hit->window,
                      hit->from, hit->to);
    co_return false;
}

QString rescheduledText() { return tr3("Appointment rescheduled.", "預約已改期。", "预约已改期。"); }

// Parameters are taken by value because the coroutine can outlive the call that starts it. The log
// entry follows the write, so an exception from the repository skips it and reaches
// saveWindowChange.
QCoro::Task<> rescheduleWrite(std::shared_ptr<AppointmentRepository> repository, SheetRef sheet, std::int64_t id,
                              QDateTime start, QString sentence) {
    co_await repository->reschedule(id, start);
    if (sheet)
        sheet->logAppt("appointment_rescheduled", sentence);
}

// The new start and the pairs of line id and staff id go in one call, so the time is not saved
// without the staff change.
QCoro::Task<> moveWrite(std::shared_ptr<AppointmentRepository> repository, SheetRef sheet, std::int64_t id, QDateTime start,
                        std::vector<std::pair<std::int64_t, std::int64_t>> moves, QString sentence) {
    co_await repository->moveWithStaff(id, start, moves);
    if (sheet)
        sheet->logAppt("appointment_rescheduled", sentence);
}

// Follows a staff conflict raised by the save itself. Picking staff goes round again with the new
// conflicts and the picks made so far, another time starts over from the date picker, and
// dismissing ends the flow. The request carries no suggestions, so a suggested time is not handled
// here.
QCoro::Task<> afterMoveConflict(SheetRef sheet, QDateTime start, std::map<std::int64_t, std::int64_t> picks,
                                std::vector<ConflictInfo> conflicts) {
    ConflictAsk ask;
    ask.conflicts = conflicts;
    ask.canPickStaff = true;
    const std::optional<ApptConflictChoice> choice = co_await showConflict(sheet, std::move(ask));
    if (!choice || !sheetOpen(sheet))
        co_return;
    if (choice->kind == ApptConflictChoice::Kind::pickStaff)
        co_await moveWithOtherStaff(sheet, start, std::move(conflicts), std::move(picks));
    else if (choice->kind == ApptConflictChoice::Kind::pickAnother)
        co_await reschedule(sheet);
}

// Maps a service id to its category id for the staff picker's request. After a failed read the map
// is empty and the requests carry no category.
QCoro::Task<std::map<std::int64_t, std::int64_t>> readCategories(SheetRef sheet) {
    std::map<std::int64_t, std::int64_t> categories;
    if (!sheet || !sheet->ports().serviceCategories)
        co_return categories;
    auto read = sheet->ports().serviceCategories;
    try {
        categories = co_await read();
    } catch (...) {
        categories.clear();
    }
    co_return categories;
}

} // namespace

QCoro::Task<> reschedule(SheetRef sheet) {
    if (!sheetOpen(sheet) || sheet->busy() || !sheet->ports().pickDate || !sheet->ports().pickTime)
        co_return;
    auto pickDate = sheet->ports().pickDate;
    auto pickTime = sheet->ports().pickTime;
    // This reference is used only before the first await; afterwards the item is taken from the
    // sheet again, as it may have changed while the picker was open.
    const ApptItem& item = sheet->item();
    const QDateTime now = sheet->now();
    const QDate first = rescheduleFirstDate(item, now);
    const QDate last = now.date().addDays(365);
    const QDate initial = item.date;
    const std::optional<QDate> date = co_await pickDate(initial, first, last);
    if (!date || !sheetOpen(sheet))
        co_return;
    const int startMinute = sheet->item().startMinuteOfDay();
    // The hour is wrapped because QTime is invalid from hour 24 on: 1470 minutes gives 24 % 24 = 0
    // and a rest of 30, so 00:30.
    const QTime at(startMinute / 60 % 24, startMinute % 60);
    const bool use24h = sheet->use24h();
    const std::optional<QTime> time = co_await pickTime(at, use24h);
    if (!time || !sheetOpen(sheet))
        co_return;
    co_await rescheduleTo(sheet, composeRescheduleStart(*date, time->hour(), time->minute()));
}

QCoro::Task<std::vector<QDateTime>> usableSuggestions(SheetRef sheet, std::vector<QDateTime> suggestions) {
    std::vector<QDateTime> kept;
    if (!sheet)
        co_return kept;
    // These filters need no read, so the staff's leave is fetched only when some time is left to
    // check.
    for (const auto& s : suggestions)
        if (!rescheduleIsNoop(sheet->item(), s) && !inPast(*sheet, s))
            kept.push_back(s);
    if (kept.empty())
        co_return kept;
    const std::optional<StaffLeaveInputs> inputs = co_await orderLeaveInputs(sheet);
    std::vector<QDateTime> usable;
    if (!sheet)
        co_return usable;
    // The limit counts times that passed the leave check, so one lost to leave makes room for a
    // later one: of five times with the first on leave, the second to the fourth are kept.
    for (const auto& s : kept)
        if (!orderLeaveHit(sheet->item(), s, inputs) && usable.size() < 3)
            usable.push_back(s);
    co_return usable;
}

QCoro::Task<> rescheduleTo(SheetRef sheet, QDateTime start) {
    if (!sheetOpen(sheet) || sheet->busy() || !sheet->ports().repository)
        co_return;
    if (rescheduleIsNoop(sheet->item(), start))
        co_return;
    if (inPast(*sheet, start)) {
        sheet->toast(SheetToast::error, tr3("Appointment time cannot be in the past", "預約時間不可早於現在", "预约时间不可早于现在"));
        co_return;
    }
    const bool leaveAllowed = co_await staffLeaveAllowed(sheet, start);
    if (!leaveAllowed || !sheetOpen(sheet))
        co_return;
    const booking::StoreHours hours = co_await sheetStoreHours(sheet);
    if (!sheetOpen(sheet))
        co_return;
    if (rescheduleOutsideStoreHours(hours, start)) {
        if (!sheet->ports().ask)
            co_return;
        auto ask = sheet->ports().ask;
        const bool anyway = co_await ask(tr3("Outside Store Hours", "非營業時段", "非营业时段"),
                                         tr3("This time slot is outside store hours. Move the appointment anyway?",
                                             "此時段超出營業時間，仍要移動預約嗎？", "此时段超出营业时间，仍要移动预约吗？"),
                                         tr3("Go Back", "返回修改", "返回修改"), tr3("Save Anyway", "仍然儲存", "仍然保存"));
        if (!anyway || !sheetOpen(sheet))
            co_return;
    }
    // The flag was not set during the awaits above, so another action may have made the sheet busy
    // meanwhile.
    if (sheet->busy())
        co_return;
    sheet->setBusy(true);
    auto repository = sheet->ports().repository;
    const std::int64_t id = sheet->item().appointmentId;
    const std::optional<ReschedulePreview> preview = co_await repository->previewReschedule(id, start);
    if (!sheetOpen(sheet))
        co_return;
    // Only a staff or resource refusal opens the conflict dialog here. With no preview, or one
    // refused for another reason, the flow goes on to the save, and a refusal from the write is
    // then shown by saveWindowChange.
    const bool conflicted = preview && !preview->ok && preview->refusal &&
                            (preview->refusal->isStaffConflict() || preview->refusal->isResourceConflict());
    std::vector<QDateTime> offers;
    if (conflicted) {
        // The exception is held back so that the busy flag is released before it is thrown on.
        std::exception_ptr failure;
        try {
            offers = co_await usableSuggestions(sheet, preview->suggestions);
        } catch (...) {
            failure = std::current_exception();
        }
        // Must be off before the dialog: reschedule, rescheduleTo and moveWithOtherStaff return at
        // once on a busy sheet, so the user's choice would do nothing.
        if (sheetOpen(sheet))
            sheet->setBusy(false);
        if (failure)
            std::rethrow_exception(failure);
    } else {
        sheet->setBusy(false);
    }
    if (!sheetOpen(sheet))
        co_return;
    if (conflicted) {
        ConflictAsk ask;
        ask.conflicts = preview->refusal->conflicts;
        ask.room = preview->refusal->isResourceConflict();
        ask.resourceIds = preview->refusal->resourceIds;
        ask.suggestions = offers;
        // Requested in either case; conflictRequest withdraws it when the refusal lists no
        // conflicts.
        ask.canPickStaff = true;
        const std::optional<ApptConflictChoice> choice = co_await showConflict(sheet, std::move(ask));
        if (!choice || !sheetOpen(sheet))
            co_return;
        switch (choice->kind) {
        // A suggested time goes through all the checks again, since it may have been taken or have
        // passed while the dialog was open.
        case ApptConflictChoice::Kind::useTime: co_await rescheduleTo(sheet, choice->start); break;
        case ApptConflictChoice::Kind::pickAnother: co_await reschedule(sheet); break;
        case ApptConflictChoice::Kind::pickStaff: {
            std::map<std::int64_t, std::int64_t> noPicks;
            co_await moveWithOtherStaff(sheet, start, preview->refusal->conflicts, std::move(noPicks));
            break;
        }
        }
        // The chosen branch does its own saving; falling through would try to save the start that
        // was just refused.
        co_return;
    }
    const ApptItem& item = sheet->item();
    const QString sentence = QStringLiteral("Rescheduled appointment #%1 from %2 to %3")
                                 .arg(id)
                                 .arg(apptSlotLabel(item.lineMoment(0), sheet->use24h()), apptSlotLabel(start, sheet->use24h()));
    WindowChange change;
    // A plain lambda that hands its captures on as arguments: the coroutine gets its own copies
    // and does not depend on the lambda object staying alive.
    change.save = [repository, sheet, id, start, sentence] { return rescheduleWrite(repository, sheet, id, start, sentence); };
    change.reason = "reschedule";
    change.successText = rescheduledText();
    co_await saveWindowChange(sheet, std::move(change));
}

// Nothing is saved until every line in conflict has an answer; one cancelled picker drops the
// whole round.
QCoro::Task<> moveWithOtherStaff(SheetRef sheet, QDateTime start, std::vector<ConflictInfo> conflicts,
                                 std::map<std::int64_t, std::int64_t> staffPicks) {
    if (!sheetOpen(sheet) || sheet->busy() || !sheet->ports().repository)
        co_return;
    std::set<std::int64_t> busyStaff;
    for (const auto& c : conflicts)
        if (c.staffId)
            busyStaff.insert(*c.staffId);
    std::vector<ApptServiceDto> lines;
    for (const auto& line : sheet->item().services) {
        auto pick = staffPicks.find(line.id);
        const std::int64_t staff = pick != staffPicks.end() ? pick->second : line.staffId;
        if (busyStaff.count(staff))
            lines.push_back(line);
    }
    // Reached when the conflicts carry no staff id, or name only staff whom no line would have.
    if (lines.empty()) {
        sheet->toast(SheetToast::error, tr3("Update the main device to change the staff here. Nothing was changed.",
                                            "請先更新主機才能在此更換員工。預約沒有變更。", "请先更新主机才能在此更换员工。预约没有变更。"));
        co_return;
    }
    sheet->setBusy(true);
    const std::map<std::int64_t, std::int64_t> categories = co_await readCategories(sheet);
    if (sheetOpen(sheet))
        sheet->setBusy(false);
    if (!sheetOpen(sheet) || !sheet->ports().pickStaff)
        co_return;
    // Minutes from the appointment's start to each line, so that a picker asks about the moment
    // its line begins: a start of 14:00 and an offset of 45 give 14:45. A line without a segment
    // uses the start itself.
    std::map<std::int64_t, std::int64_t> offsets;
    for (const auto& segment : sheet->item().timeline().segments)
        offsets.emplace(segment.line.lineId, segment.startMin);
    // New picks go into a copy, because staffPicks must keep the earlier round for the exclusions
    // in the loop.
    std::map<std::int64_t, std::int64_t> picks = staffPicks;
    auto pickStaff = sheet->ports().pickStaff;
    for (const auto& line : lines) {
        ApptStaffPickRequest request;
        request.title = tr3(QStringLiteral("Staff for %1"), QStringLiteral("%1 的員工"), QStringLiteral("%1 的员工")).arg(line.serviceName);
        if (auto c = categories.find(line.serviceId); c != categories.end())
            request.categoryId = c->second;
        auto offset = offsets.find(line.id);
        request.at = start.addSecs((offset != offsets.end() ? offset->second : 0) * 60);
        request.excludeIds.insert(line.staffId);
        if (auto earlier = staffPicks.find(line.id); earlier != staffPicks.end())
            request.excludeIds.insert(earlier->second);
        const std::optional<std::int64_t> picked = co_await pickStaff(std::move(request));
        if (!picked || !sheetOpen(sheet))
            co_return;
        picks[line.id] = *picked;
    }
    // In the appointment's line order.
    std::vector<std::pair<std::int64_t, std::int64_t>> ordered;
    // Earlier picks for lines not asked about this time are sent too; lines without a pick are
    // left out.
    for (const auto& line : sheet->item().services)
        if (auto p = picks.find(line.id); p != picks.end())
            ordered.emplace_back(line.id, p->second);
    const std::int64_t id = sheet->item().appointmentId;
    const QString sentence = QStringLiteral("Rescheduled appointment #%1 to %2 and gave %3 service(s) to other staff")
                                 .arg(id)
                                 .arg(apptSlotLabel(start, sheet->use24h()))
                                 .arg(ordered.size());
    auto repository = sheet->ports().repository;
    WindowChange change;
    change.save = [repository, sheet, id, start, ordered, sentence] {
        return moveWrite(repository, sheet, id, start, ordered, sentence);
    };
    change.reason = "move_with_staff";
    change.successText = rescheduledText();
    change.alsoNotify = sheet->callbacks().onStaffChanged;
    // If the save meets another staff conflict, this round's picks go along, so the next round
    // builds on them and not on the original staff.
    change.onStaffConflict = [sheet, start, picks](std::vector<ConflictInfo> again) {
        return afterMoveConflict(sheet, start, picks, std::move(again));
    };
    co_await saveWindowChange(sheet, std::move(change));
}

} // namespace glimmerpad::appointment
