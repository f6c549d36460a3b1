/*
 * Runs a write for an open sheet and turns its outcome into a closed sheet, a dialog or a toast.
 * saveWindowChange awaits the caller's save, then either notifies, closes and toasts, or hands the
 * exception to afterSaveFailure, which sorts it by type. Conflicts pass through conflictRequest
 * and showConflict, while conflictDialogProperties and conflictChoiceOf translate between the
 * request and the dialog's values. Resource edits have their own save path with their own
 * messages.
 */
#include "features/appointment/presentation/appt_save_frame.h"

#include "features/appointment/data/appointment_refusal_texts.h"
#include "features/appointment/data/appointment_refusals.h"
#include "features/appointment/data/appointment_repository.h"
#include "core/utils/english_date_format.h"
#include "shared/l10n/app_localizations.h"

#include <QStringList>
#include <QVariantList>

#include <algorithm>

namespace glimmerpad::appointment {

namespace {

// An exception_ptr can only be examined by throwing it again. The types listed here are expected
// answers to a save, so afterSaveFailure does not report them as errors.
bool isTypedRefusal(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppointmentConflictException&) {
        return true;
    } catch (const ResourceConflictException&) {
        return true;
    } catch (const AppointmentRefusalException&) {
        return true;
    } catch (const AppointmentMoveUnsupportedException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Copies the exception into the caller's holder, so the returned pointer stays valid after the
// catch block ends and for as long as the holder does. This also lets the caller use co_await,
// which C++ forbids inside a handler.
template <class E>
const E* failureAs(const std::exception_ptr& failure, std::optional<E>& holder) {
    try {
        std::rethrow_exception(failure);
    } catch (const E& e) {
        holder.emplace(e);
        return &*holder;
    } catch (...) {
        return nullptr;
    }
}

QString resourceFullText() {
    return tr3("A required resource is fully booked at this time", "此時段所需資源已被預約滿", "此时段所需资源已被预约满");
}

// Expects a sheet that still exists, which saveWindowChange checks. An unexpected failure is
// reported before the open test, so it is recorded even when the sheet was closed during the save.
QCoro::Task<> afterSaveFailure(SheetRef sheet, WindowChange change, std::exception_ptr failure) {
    if (!isTypedRefusal(failure))
        sheet->reportError(change.reason, failure);
    if (!sheetOpen(sheet))
        co_return;
    // Cleared before any dialog, because the steps that may follow from an answer refuse a busy
    // sheet.
    sheet->setBusy(false);
    std::optional<AppointmentConflictException> conflict;
    std::optional<ResourceConflictException> resource;
    std::optional<AppointmentRefusalException> refusal;
    if (failureAs(failure, conflict)) {
        // A caller's own handler replaces the plain dialog below, whose answer is not used.
        if (change.onStaffConflict) {
            co_await change.onStaffConflict(conflict->conflicts);
            co_return;
        }
        ConflictAsk ask;
        ask.conflicts = conflict->conflicts;
        co_await showConflict(sheet, std::move(ask));
        co_return;
    }
    if (failureAs(failure, resource)) {
        ConflictAsk ask;
        ask.room = true;
        ask.resourceIds = resource->resourceIds;
        co_await showConflict(sheet, std::move(ask));
        co_return;
    }
    if (failureAs(failure, refusal) && refusal->error == QLatin1String("appointment_time_changed")) {
        // The callback runs first and may itself close the sheet, hence the second test before
        // close().
        if (sheet->callbacks().onChanged)
            sheet->callbacks().onChanged();
        if (!sheetOpen(sheet))
            co_return;
        sheet->close();
        sheet->toast(SheetToast::error,
                     tr3("Someone changed this appointment's time after you opened it, so nothing was saved. Open it "
                         "again to see the current times.",
                         "這張預約的時間在你打開後被改過，所以沒有儲存。請重新打開預約查看目前的時間。",
                         "这张预约的时间在你打开后被改过，所以没有保存。请重新打开预约查看当前的时间。"));
        co_return;
    }
    // Other failures end here with the sheet left open, so the user can change something and try
    // again.
    std::optional<QString> overlap;
    if (change.overlapStaff)
        overlap = change.overlapStaff();
    sheet->toast(SheetToast::error, appointmentErrorMessage(failure, activeLanguage(), sheet->use24h(), std::nullopt, overlap));
}

} // namespace

// The order matters: callbacks run once the save has succeeded, then the sheet closes, then the
// toast appears. The busy flag is not cleared on success, because the sheet closes.
QCoro::Task<> saveWindowChange(SheetRef sheet, WindowChange change) {
    if (!sheetOpen(sheet))
        co_return;
    sheet->setBusy(true);
    std::exception_ptr failure;
    try {
        co_await change.save();
    } catch (...) {
        failure = std::current_exception();
    }
    // Tests only that the sheet still exists, not that it is open: the data has changed, so the
    // callbacks must hear of it even after the user closed the sheet.
    if (!sheet)
        co_return;
    if (failure) {
        co_await afterSaveFailure(sheet, std::move(change), failure);
        co_return;
    }
    if (sheet->callbacks().onChanged)
        sheet->callbacks().onChanged();
    if (change.alsoNotify)
        change.alsoNotify();
    if (!sheetOpen(sheet))
        co_return;
    sheet->close();
    std::optional<QString> warning;
    // A warning takes the place of the success toast, so only one of them is shown.
    if (change.successWarning)
        warning = change.successWarning();
    if (warning)
        sheet->toast(SheetToast::warning, *warning);
    else
        sheet->toast(SheetToast::success, change.successText, change.successDurationMs);
}

ApptConflictRequest conflictRequest(const ApptSheetCore& sheet, const ConflictAsk& ask) {
    ApptConflictRequest request;
    request.conflicts = ask.conflicts;
    request.roomNames = sheet.roomNames(ask.resourceIds);
    // The general text is needed only when a room refusal has neither a room name nor a conflict
    // to list.
    if (ask.room && request.roomNames.empty() && ask.conflicts.empty())
        request.message = resourceFullText();
    // Cuts to three before sorting, so the first three offered win, not the earliest: 15:00,
    // 13:00, 16:00, 11:00 on one day become 13:00, 15:00, 16:00. The minimum keeps the range valid
    // for shorter lists.
    request.suggestions.assign(ask.suggestions.begin(),
                               ask.suggestions.begin() + std::min<std::size_t>(3, ask.suggestions.size()));
    std::stable_sort(request.suggestions.begin(), request.suggestions.end());
    // Without a listed conflict there is no staff member to replace.
    request.canPickStaff = ask.canPickStaff && !ask.conflicts.empty();
    request.use24h = sheet.use24h();
    request.isDark = sheet.isDark();
    return request;
}

// Returns nullopt when the sheet is closed or has no dialog port, just as for no choice. The sheet
// may close while the dialog is up, so callers test it again before acting on the answer.
QCoro::Task<std::optional<ApptConflictChoice>> showConflict(SheetRef sheet, ConflictAsk ask) {
    if (!sheetOpen(sheet) || !sheet->ports().showConflict)
        co_return std::nullopt;
    auto show = sheet->ports().showConflict;
    const ApptConflictRequest request = conflictRequest(*sheet, ask);
    std::optional<ApptConflictChoice> choice = co_await show(request);
    co_return choice;
}

QVariantMap conflictDialogProperties(const ApptConflictRequest& request) {
    const AppLanguage language = activeLanguage();
    QStringList lines;
    for (const auto& c : request.conflicts)
        lines << apptConflictText(c, language, request.use24h);
    for (const auto& room : request.roomNames)
        lines << tr3(QStringLiteral("%1 is booked then"), QStringLiteral("%1 該時段已被預約"), QStringLiteral("%1 该时段已被预约")).arg(room);
    QStringList suggestions;
    // Labels keep the order of request.suggestions, because conflictChoiceOf looks the answer up
    // by its index.
    for (const auto& s : request.suggestions)
        suggestions << tr3(QStringLiteral("Use %1"), QStringLiteral("改用 %1"), QStringLiteral("改用 %1"))
                           .arg(formatApptTime(s.time().hour() * 60 + s.time().minute(), request.use24h));
    QVariantMap p;
    p.insert(QStringLiteral("lines"), lines);
    p.insert(QStringLiteral("message"),
             request.message.value_or(tr3("This time slot conflicts with an existing appointment", "此時段與現有預約衝突",
                                          "此时段与现有预约冲突")));
    p.insert(QStringLiteral("suggestions"), suggestions);
    p.insert(QStringLiteral("canPickStaff"), request.canPickStaff);
    return p;
}

// Must be given the same request the dialog was built from. The answer "use:1" picks the second
// suggestion; an index out of range, a non-number or an unknown word counts as no choice.
std::optional<ApptConflictChoice> conflictChoiceOf(const QVariant& answer, const ApptConflictRequest& request) {
    if (!answer.isValid() || answer.isNull())
        return std::nullopt;
    const QString text = answer.toString();
    if (text == QLatin1String("another"))
        return ApptConflictChoice::pickAnother();
    // Accepted only if the request offered it.
    if (text == QLatin1String("staff"))
        return request.canPickStaff ? std::optional(ApptConflictChoice::pickStaff()) : std::nullopt;
    if (text.startsWith(QLatin1String("use:"))) {
        bool ok = false;
        const int index = text.mid(4).toInt(&ok);
        if (ok && index >= 0 && index < int(request.suggestions.size()))
            return ApptConflictChoice::useTime(request.suggestions[std::size_t(index)]);
    }
    return std::nullopt;
}

// Gives nothing unless the request id and both of its times are present.
std::optional<PendingRescheduleWindows> pendingRescheduleWindows(const ApptItem& item) {
    if (!item.pendingRescheduleRequestId || !item.pendingRescheduleStart || !item.pendingRescheduleEnd)
        return std::nullopt;
    // The current window runs from the first line for the block's length: 14:00 and 90 minutes end
    // at 15:30.
    const QDateTime start = item.lineMoment(0);
    return PendingRescheduleWindows{utils::formatEnglishRange(start, start.addSecs(item.blockMinutes() * 60)),
                                    utils::formatEnglishRange(*item.pendingRescheduleStart, *item.pendingRescheduleEnd)};
}

// The sheet closes after the request was viewed, whatever was decided there, since the times it
// shows may no longer hold.
QCoro::Task<> viewRescheduleRequest(SheetRef sheet) {
    if (!sheetOpen(sheet) || !sheet->item().pendingRescheduleRequestId || !sheet->ports().viewRequest)
        co_return;
    auto view = sheet->ports().viewRequest;
    const std::int64_t requestId = *sheet->item().pendingRescheduleRequestId;
    co_await view(requestId);
    if (sheetOpen(sheet))
        sheet->close();
}

namespace {

QCoro::Task<> saveResources(SheetRef sheet, std::vector<resources::ResourceDto> resources,
                            std::vector<std::int64_t> selection) {
    // Taken before the await, since the sheet may be gone when the write returns.
    auto repository = sheet->ports().repository;
    const std::int64_t id = sheet->item().appointmentId;
    std::exception_ptr failure;
    try {
        co_await repository->setResources(id, selection);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!sheet)
        co_return;
    if (!failure) {
        // An empty selection is a valid save that clears the resources, so it gets its own
        // wording.
        const QString sentence =
            selection.empty()
                ? QStringLiteral("Cleared the resources on appointment #%1").arg(id)
                : QStringLiteral("Changed the resources on appointment #%1 (%2 selected)").arg(id).arg(selection.size());
        nlohmann::ordered_json extra = nlohmann::ordered_json::object();
        extra["qty"] = selection.size();
        sheet->logAppt("appointment_resources_changed", sentence, std::move(extra));
        if (!sheetOpen(sheet))
            co_return;
        if (sheet->callbacks().onResourcesChanged)
            sheet->callbacks().onResourcesChanged();
        // Tested again because the callback may have closed the sheet.
        if (sheetOpen(sheet))
            sheet->close();
        co_return;
    }
    std::optional<ResourceConflictException> full;
    if (failureAs(failure, full)) {
        if (!sheetOpen(sheet))
            co_return;
        QStringList names;
        // Names follow the order of the refused ids and come from the list the picker was given.
        // An id not in that list is skipped, and if none is found the general text is shown.
        for (std::int64_t rid : full->resourceIds)
            for (const auto& r : resources)
                if (r.id == rid) {
                    names << r.name;
                    break;
                }
        if (names.isEmpty())
            sheet->toast(SheetToast::error, resourceFullText());
        else
            sheet->toast(SheetToast::error, tr3(QStringLiteral("These resources are fully booked: %1"),
                                                QStringLiteral("下列資源在此時段已被預約滿：%1"),
                                                QStringLiteral("下列资源在此时段已被预约满：%1"))
                                                .arg(names.join(QStringLiteral(", "))));
        co_return;
    }
    // Reported even if the sheet has closed; only the toast needs it open.
    sheet->reportError("resources_save", failure);
    if (sheetOpen(sheet))
        sheet->toast(SheetToast::error, tr3("Couldn't save resource assignment. Please try again.", "無法儲存資源指派，請再試一次。",
                                            "无法保存资源指派，请再试一次。"));
}

} // namespace

QCoro::Task<> editResources(SheetRef sheet, std::vector<resources::ResourceDto> resources) {
    if (!sheetOpen(sheet) || sheet->busy() || !sheet->ports().pickResources || !sheet->ports().repository)
        co_return;
    auto pick = sheet->ports().pickResources;
    const std::vector<std::int64_t> current = sheet->item().resourceIds;
    const bool dark = sheet->isDark();
    std::optional<std::vector<std::int64_t>> chosen = co_await pick(resources, current, dark);
    // No value means the picker was cancelled, while an empty list goes on to the save and clears
    // the resources.
    if (!chosen || !sheetOpen(sheet))
        co_return;
    co_await saveResources(sheet, std::move(resources), std::move(*chosen));
}

} // namespace glimmerpad::appointment
