/*
 * Carries a service line's edit from the dialog to the repository. editService drives it: a move
 * of the whole appointment goes to rescheduleTo, while a line edit passes its checks and questions
 * in a fixed order and ends as a WindowChange given to saveWindowChange. The sheet can close
 * during an await, so it is tested again before it is read further, and ports and lines needed
 * later are copied first. What the write finds out travels back through a shared EditOutcome,
 * which the success warning reads once the save is done.
 */
#include "features/appointment/presentation/appt_service_edit_saving.h"

#include "core/booking/service_availability.h"
#include "core/utils/english_date_format.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/appointment/presentation/appt_reschedule.h"
#include "features/appointment/presentation/appt_save_frame.h"
#include "shared/l10n/app_localizations.h"

#include <QStringList>

namespace glimmerpad::appointment {

namespace {

// Takes its arguments by value, so the coroutine owns them while the request runs, even if the
// lambda that started it is gone. Without a repository there is no preview; an exception from the
// repository passes on to the caller.
QCoro::Task<std::optional<EditLinePreview>> previewThrough(std::shared_ptr<AppointmentRepository> repository, std::int64_t id,
                                                           ApptLineEdit edit, std::vector<std::int64_t> people) {
    if (!repository)
        co_return std::nullopt;
    std::optional<EditLinePreview> preview = co_await repository->previewEditLine(id, edit, people);
    co_return preview;
}

// Shared by editService, which fills in the requested changes before the save, and editLineWrite,
// which adds what the write reported.
struct EditOutcome {
    QStringList changes;
    bool startDidNotMove = false;
};

// Runs as the save step of the WindowChange. An exception from editLine leaves before anything is
// logged or the outcome is touched.
QCoro::Task<> editLineWrite(std::shared_ptr<AppointmentRepository> repository, SheetRef sheet, std::int64_t id,
                            ApptLineEdit edit, QString lineLabel, std::shared_ptr<EditOutcome> outcome) {
    const std::optional<std::int64_t> moved = co_await repository->editLine(id, edit);
    // Only a reply without a value counts as "did not move"; a reply of 0 is an answer, and merely
    // adds nothing to the log.
    outcome->startDidNotMove = edit.moveStartToFirstService && !moved;
    if (moved && *moved > 0)
        outcome->changes << QStringLiteral("appointment start moved %1 min later").arg(*moved);
    // The sheet may be gone once the write returns; the edit is then saved but not logged here.
    if (sheet)
        sheet->logAppt("appointment_service_edited", QStringLiteral("Changed %1 on appointment #%2 (%3)")
                                                          .arg(lineLabel)
                                                          .arg(id)
                                                          .arg(outcome->changes.join(QStringLiteral(", "))));
}

// The date is added only when the moment falls on another day than the appointment, as for a
// service that begins after midnight. 14:05 is passed on as 14 * 60 + 5 = 845 minutes.
QString startLabel(const ApptItem& item, const QDateTime& moment, bool use24h) {
    const QString time = formatApptTime(moment.time().hour() * 60 + moment.time().minute(), use24h);
    if (moment.date() == item.date)
        return time;
    return utils::formatEnglishMonthDay(moment) + QStringLiteral(", ") + time;
}

} // namespace

std::shared_ptr<ApptServiceEditSetup> serviceEditSetup(const ApptSheetCore& sheet, const booking::LineSegment& segment) {
    auto setup = std::make_shared<ApptServiceEditSetup>();
    const ApptSheetPorts& ports = sheet.ports();
    setup->item = sheet.itemPtr();
    setup->segment = segment;
    setup->use24h = sheet.use24h();
    setup->isDark = sheet.isDark();
    setup->canChangeStaff = sheet.item().status == ApptStatus::scheduled;
    // A pending reschedule request locks start and length, while the staff choice depends on the
    // status alone.
    setup->canChangeTime = !sheet.item().pendingRescheduleRequestId;
    // Captures the repository and the id rather than the sheet, so a preview does not depend on
    // the sheet still being there.
    setup->preview = [repository = ports.repository, id = sheet.item().appointmentId](ApptLineEdit edit,
                                                                                       std::vector<std::int64_t> people) {
        return previewThrough(repository, id, std::move(edit), std::move(people));
    };
    setup->staffSourceAt = ports.staffSourceAt;
    setup->serviceCategories = ports.serviceCategories;
    setup->activeStaff = ports.activeStaff;
    setup->pickTime = ports.pickTime;
    setup->pickStaff = ports.pickStaff;
    return setup;
}

// False also covers a closed sheet and a missing ask port, so the caller must test the sheet
// itself before taking false as "keep". With a 10:00 start and a first service 30 minutes in, the
// choices are "Keep 10:00" and "Move to 10:30".
QCoro::Task<bool> askMoveStartToFirstService(SheetRef sheet, QDateTime newStart) {
    if (!sheetOpen(sheet) || !sheet->ports().ask)
        co_return false;
    auto ask = sheet->ports().ask;
    const ApptItem& item = sheet->item();
    const QString keep = formatApptTime(item.startMinuteOfDay(), sheet->use24h());
    const QString moved = startLabel(item, newStart, sheet->use24h());
    // The kept time appears twice in each language; QString::arg replaces every %1 with it, and %2
    // with the new start.
    const QString body =
        tr3(QStringLiteral("Every service now starts after %1. Move the appointment start to %2, when the first service "
                           "begins? If you keep %1, the time before the first service stays part of the appointment."),
            QStringLiteral("所有服務都在 %1 之後才開始。要把預約開始時間移到第一項服務開始的 %2 嗎？保留 %1 的話，第一項服務前的空檔仍算在預約時間內。"),
            QStringLiteral("所有服务都在 %1 之后才开始。要把预约开始时间移到第一项服务开始的 %2 吗？保留 %1 的话，第一项服务前的空档仍算在预约时间内。"))
            .arg(keep, moved);
    const QString keepLabel = tr3(QStringLiteral("Keep %1"), QStringLiteral("保留 %1"), QStringLiteral("保留 %1")).arg(keep);
    const QString moveLabel = tr3(QStringLiteral("Move to %1"), QStringLiteral("移到 %1"), QStringLiteral("移到 %1")).arg(moved);
    const bool yes = co_await ask(tr3("Move the appointment start?", "要移動預約開始時間嗎？", "要移动预约开始时间吗？"), body,
                                  keepLabel, moveLabel);
    co_return yes;
}

// Leave is tested only when staff, start or length changes. When the line, the port, the data or a
// leave window is missing, the answer is true, so the edit goes on; a closed sheet gives false,
// which stops the caller.
QCoro::Task<bool> editedLineLeaveAllowed(SheetRef sheet, booking::LineSegment segment, ApptLineEdit edit) {
    if (!sheetOpen(sheet))
        co_return false;
    if (!edit.staffId && !edit.startOffsetMin && !edit.durationOverrideMin)
        co_return true;
    const ApptServiceDto* found = sheet->lineById(edit.lineId);
    if (!found || !sheet->ports().leaveInputs)
        co_return true;
    // A copy, since the pointer leads into the sheet's data and must not be relied on after the
    // await.
    const ApptServiceDto line = *found;
    const std::int64_t staff = edit.staffId.value_or(line.staffId);
    auto read = sheet->ports().leaveInputs;
    std::vector<std::int64_t> ids;
    ids.push_back(staff);
    std::optional<StaffLeaveInputs> inputs;
    try {
        inputs = co_await read(ids);
    } catch (...) {
        // A failed read counts as no leave data and does not block the edit.
        inputs.reset();
    }
    if (!sheetOpen(sheet))
        co_return false;
    if (!inputs)
        co_return true;
    auto windows = inputs->timeOffsByStaff.find(staff);
    if (windows == inputs->timeOffsByStaff.end() || windows->second.empty())
        co_return true;
    const std::int64_t start = edit.startOffsetMin.value_or(segment.startMin);
    const std::int64_t oldBase = line.durationOverrideMin.value_or(line.serviceBaseMin);
    // The override has two levels: not set keeps the old base, set but empty returns to the
    // service's own base.
    const std::int64_t newBase = edit.durationOverrideMin ? edit.durationOverrideMin->value_or(line.serviceBaseMin) : oldBase;
    // Only the difference of the bases is added, so processing and extra time in the segment stay
    // counted. A segment of 0 to 60 with base 45 changed to 60 gives 60 + 60 - 45 = 75 minutes.
    const std::int64_t length = segment.endMin - segment.startMin + newBase - oldBase;
    if (length <= 0)
        co_return true;
    const QDateTime from = sheet->item().lineMoment(start);
    const QDateTime to = from.addSecs(length * 60);
    const std::optional<utils::TimeOffWindow> leave = utils::blockingLeaveOverlap(from, to, windows->second);
    if (!leave)
        co_return true;
    const QString name = edit.staffId ? sheet->staffNameOf(staff, line) : line.staffName;
    toastStaffOnLeave(*sheet, name, line.serviceName, *leave, from, to);
    co_return false;
}

// The cheap refusals come before the questions, and the question about the appointment start comes
// last, so it is asked only for an edit that may be saved. A busy sheet does not open the dialog.
QCoro::Task<> editService(SheetRef sheet, booking::LineSegment segment) {
    if (!sheetOpen(sheet) || sheet->busy() || !sheet->ports().editService || !sheet->ports().repository)
        co_return;
    auto open = sheet->ports().editService;
    const std::shared_ptr<ApptServiceEditSetup> setup = serviceEditSetup(*sheet, segment);
    const std::optional<ApptServiceEditResult> result = co_await open(setup);
    if (!result || !sheetOpen(sheet))
        co_return;
    if (result->kind == ApptServiceEditResult::Kind::moveAppointment) {
        co_await rescheduleTo(sheet, result->start);
        co_return;
    }
    const ApptLineEdit edit = result->edit;
    // Looked up again after the dialog, because the line may have left the appointment meanwhile;
    // the edit then ends without a message.
    const ApptServiceDto* found = sheet->lineById(edit.lineId);
    if (!found)
        co_return;
    const ApptServiceDto line = *found;
    const bool scheduled = sheet->item().status == ApptStatus::scheduled;
    // Staff or length changes alone skip the past check and the store hours question, since the
    // start stays where it was.
    if (edit.startOffsetMin) {
        const QDateTime moment = sheet->item().lineMoment(*edit.startOffsetMin);
        if (scheduled && booking::isAppointmentTimeInPast(moment.date(), sheet->now(), moment.time())) {
            sheet->toast(SheetToast::error, tr3(QStringLiteral("%1 would start in the past. Move its start time to now or later."),
                                                QStringLiteral("「%1」的開始時間已經過了，請改成現在或之後。"),
                                                QStringLiteral("「%1」的开始时间已经过了，请改成现在或之后。"))
                                                .arg(line.serviceName));
            co_return;
        }
        const bool go = co_await confirmOutsideHours(sheet, moment);
        if (!go)
            co_return;
    }
    // Also catches a sheet that closed during the store hours question.
    const bool leaveAllowed = co_await editedLineLeaveAllowed(sheet, segment, edit);
    if (!leaveAllowed || !sheetOpen(sheet))
        co_return;
    ApptLineEdit toSave = edit;
    // With a pending request the start is not offered for moving, in line with canChangeTime in
    // the setup.
    if (scheduled && !sheet->item().pendingRescheduleRequestId) {
        const std::int64_t gap = apptServiceEditLeadingGap(sheet->item(), edit);
        if (gap > 0) {
            const bool move = co_await askMoveStartToFirstService(sheet, sheet->item().lineMoment(gap));
            if (!sheetOpen(sheet))
                co_return;
            // The expected start is the appointment's present one, at offset 0, not the new one at
            // the gap.
            if (move)
                toSave = withStartMovedToFirstService(edit, sheet->item().lineMoment(0));
        }
    }
    const auto& segments = sheet->item().timeline().segments;
    // Counts from 1 in timeline order and stays 0 if no segment carries the line.
    std::size_t position = 0;
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (segments[i].line.lineId == line.id)
            position = i + 1;
    const QString lineLabel = QStringLiteral("service %1 of %2").arg(position).arg(segments.size());
    auto outcome = std::make_shared<EditOutcome>();
    if (edit.staffId)
        outcome->changes << QStringLiteral("staff reassigned");
    if (edit.startOffsetMin)
        outcome->changes << QStringLiteral("now starts %1 min in").arg(*edit.startOffsetMin);
    // A cleared override is logged with the service's own base length.
    if (edit.durationOverrideMin)
        outcome->changes << QStringLiteral("%1 min long").arg(edit.durationOverrideMin->value_or(line.serviceBaseMin));
    // The person who would do the line after the edit, which is the new one if staff was changed.
    QString overlap = line.staffName;
    if (edit.staffId)
        overlap = sheet->staffNameOf(*edit.staffId, line);
    auto repository = sheet->ports().repository;
    const std::int64_t id = sheet->item().appointmentId;
    WindowChange change;
    // Captured by value because the save runs later, inside the save frame.
    change.save = [repository, sheet, id, toSave, lineLabel, outcome] {
        return editLineWrite(repository, sheet, id, toSave, lineLabel, outcome);
    };
    change.reason = "service_edit";
    change.successText = tr3("Service updated.", "服務已更新。", "服务已更新。");
    // Reads the outcome when called, not now: startDidNotMove is set only by the write.
    change.successWarning = [outcome]() -> std::optional<QString> {
        if (!outcome->startDidNotMove)
            return std::nullopt;
        return tr3("Service updated. The appointment start did not move: update the main device to move it too.",
                   "服務已更新，但預約開始時間沒有移動：請先更新主機才能一起移動。",
                   "服务已更新，但预约开始时间没有移动：请先更新主机才能一起移动。");
    };
    if (edit.staffId)
        change.alsoNotify = sheet->callbacks().onStaffChanged;
    if (!overlap.isEmpty())
        change.overlapStaff = [overlap] { return overlap; };
    co_await saveWindowChange(sheet, std::move(change));
}

} // namespace glimmerpad::appointment
