/*
 * Carries one save of the detail sheet from the busy mark to the final toast. The request's save
 * is awaited; success tells the opener and closes the sheet, while a failure is reported unless it
 * is a typed refusal, then unlocks the sheet and shows the error. The sheet is held by a QPointer
 * and tested again after the await and the callbacks, as either may outlast it.
 */
#include "features/appointment/data/appointment_refusal_texts.h"
#include "features/appointment/presentation/appt_detail_view_model.h"

namespace glimmerpad::appointment {

namespace {

// The primary's refusals the user can act on: shown, never filed.
bool isTypedApptRefusal(const std::exception_ptr& failure) {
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

} // namespace

QCoro::Task<> runApptSaveFrame(QPointer<ApptDetailViewModel> sheet, ApptSaveRequest request) {
    if (!sheet || !request.save)
        co_return;
    sheet->setBusy(true);
    std::exception_ptr failure;
    try {
        co_await request.save();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!sheet)
        co_return;
    if (!failure) {
        // Copied out of the sheet, so the functions stay valid even if onChanged destroys it.
        const ApptDetailCallbacks callbacks = sheet->callbacks();
        if (callbacks.onChanged)
            callbacks.onChanged();
        if (request.alsoNotify)
            request.alsoNotify();
        if (!sheet || !sheet->isOpen())
            co_return;
        sheet->requestClose();
        const std::optional<QString> warning = request.successWarning ? request.successWarning() : std::nullopt;
        if (warning)
            sheet->toast(ApptToastKind::warning, *warning);
        else
            sheet->toast(ApptToastKind::success, request.successText, request.successDurationMs);
        co_return;
    }
    // Comes before the open check, so an unexpected failure is still reported when the sheet has
    // closed meanwhile.
    if (!isTypedApptRefusal(failure))
        sheet->reportError(request.reason, failure);
    if (!sheet->isOpen())
        co_return;
    sheet->setBusy(false);
    std::optional<QString> overlap;
    if (request.overlapStaff)
        overlap = request.overlapStaff();
    sheet->toast(ApptToastKind::error,
                 appointmentErrorMessage(failure, sheet->language(), sheet->use24h(), std::nullopt, overlap));
}

} // namespace glimmerpad::appointment
