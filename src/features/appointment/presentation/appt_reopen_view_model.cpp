/*
 * Shows whether an appointment can be reopened and carries the reopening out. loadRun fetches a
 * preview for display, while reopenRun guards against a second run and hands over to reopenFlow,
 * which fetches a new preview, asks for confirmation, obtains the right to void a ticket and only
 * then writes. The sheet supplies the repository, the questions, the busy state and the toasts.
 * Sheet and view model can each disappear during a wait, so both are held by guarded pointers and
 * tested again afterwards.
 */
#include "features/appointment/presentation/appt_reopen_view_model.h"

#include "core/utils/detach.h"
#include "features/appointment/data/appointment_refusal_texts.h"
#include "features/appointment/data/appointment_refusals.h"
#include "features/appointment/data/appointment_repository.h"
#include "shared/l10n/app_localizations.h"

#include <QCoreApplication>
#include <QEvent>

namespace glimmerpad::appointment {

namespace {

QString tryAgainText() {
    return tr3("Couldn't complete that action. Please try again.", "操作失敗，請再試一次。", "操作失败，请再试一次。");
}

QString refusalOf(const ReopenPreview& preview) {
    // A refusal code without a text of its own falls back to the general try-again sentence.
    return appointmentRefusalText(preview.error.value_or(QString()).toStdString(), activeLanguage()).value_or(tryAgainText());
}

// Tells refusals the repository names by type from unexpected failures; reopenFlow reports only
// the latter as errors. The pointer must not be null, since it is rethrown to find its type.
bool reopenRefusalIsTyped(const std::exception_ptr& failure) {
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

QString reopenSentence(std::int64_t appointmentId, const ReopenPreview& preview) {
    QString target = preview.target.value_or(QString());
    // A wire status becomes readable words: appointment 12 with target "checked_in" gives
    // "Reopened appointment #12 to checked in".
    target.replace(QLatin1Char('_'), QLatin1Char(' '));
    return QStringLiteral("Reopened appointment #%1 to %2").arg(appointmentId).arg(target);
}

ApptReopenViewModel::ApptReopenViewModel(SheetRef sheet, QObject* parent) : QObject(parent), sheet_(std::move(sheet)) {
    if (sheet_)
        connect(sheet_, &ApptSheetCore::busyChanged, this, &ApptReopenViewModel::changed);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

bool ApptReopenViewModel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        emit changed();
    return QObject::eventFilter(watched, event);
}

QString ApptReopenViewModel::reasonText() const {
    // A preview, once there is one, decides the text; a failed load counts only without one.
    if (preview_)
        return preview_->allowed() ? QString() : refusalOf(*preview_);
    return loadFailed_ ? tryAgainText() : QString();
}

void ApptReopenViewModel::load() { utils::detach(loadRun(), {}); }

QCoro::Task<> ApptReopenViewModel::loadRun() {
    if (!sheet_ || !sheet_->ports().repository || loading_)
        co_return;
    QPointer<ApptReopenViewModel> alive(this);
    auto repository = sheet_->ports().repository;
    const std::int64_t id = sheet_->item().appointmentId;
    loading_ = true;
    // Kept in a local until the view model is known to be alive, as the members may be gone after
    // the wait.
    std::optional<ReopenPreview> preview;
    try {
        preview = co_await repository->reopenPreview(id);
    } catch (...) {
        preview.reset();
    }
    if (!alive)
        co_return;
    loading_ = false;
    // A failed refresh keeps the earlier preview on show; loadFailed_ is set only when there was
    // none.
    if (preview)
        preview_ = preview;
    else if (!preview_)
        loadFailed_ = true;
    emit changed();
}

void ApptReopenViewModel::reopen() { utils::detach(reopenRun(), {}); }

QCoro::Task<> ApptReopenViewModel::reopenRun() {
    if (!sheetOpen(sheet_) || sheet_->busy() || reopening_ || !sheet_->ports().repository)
        co_return;
    // Set before the first wait so that a second tap returns at once. It is cleared here and not
    // in reopenFlow, which has many early returns.
    reopening_ = true;
    QPointer<ApptReopenViewModel> alive(this);
    co_await reopenFlow(this, alive);
    if (alive)
        alive->reopening_ = false;
}

QCoro::Task<> ApptReopenViewModel::reopenFlow(ApptReopenViewModel* self, QPointer<ApptReopenViewModel> alive) {
    // Local copies let the steps after a wait go on without `self`, which may be used only while
    // `alive` holds.
    SheetRef sheet = self->sheet_;
    auto repository = sheet->ports().repository;
    const std::int64_t id = sheet->item().appointmentId;
    std::exception_ptr failure;
    try {
        // Asked again instead of using preview_, because the appointment may have changed since
        // that was loaded.
        const ReopenPreview preview = co_await repository->reopenPreview(id);
        if (!alive || !sheetOpen(sheet))
            co_return;
        if (!preview.allowed()) {
            self->preview_ = preview;
            emit self->changed();
            self->load();
            sheet->toast(SheetToast::error, refusalOf(preview));
            co_return;
        }
        if (!sheet->ports().confirmReopen)
            co_return;
        // Copied out of the ports so the function stays alive while its question is open, even if
        // the sheet goes away.
        auto confirm = sheet->ports().confirmReopen;
        const bool group = sheet->item().isGroup();
        const bool confirmed = co_await confirm(preview, group);
        if (!confirmed || !alive || !sheetOpen(sheet))
            co_return;
        // A missing canVoidTicket counts as no permission and leads to the elevation; if that is
        // missing too, the flow ends without a write.
        const bool may = sheet->ports().canVoidTicket && sheet->ports().canVoidTicket();
        if (!may) {
            if (!sheet->ports().elevateVoidTicket)
                co_return;
            auto elevate = sheet->ports().elevateVoidTicket;
            const bool granted = co_await elevate();
            if (!granted || !alive || !sheetOpen(sheet))
                co_return;
        }
        // Set only once all questions are answered, so the returns above have no busy state to
        // undo. A failure clears it below.
        sheet->setBusy(true);
        const ReopenOutcome outcome = co_await repository->reopen(id);
        nlohmann::ordered_json extra = nlohmann::ordered_json::object();
        if (preview.ticketId)
            extra["ticketId"] = *preview.ticketId;
        // Logged before the open check: the reopening has already happened, so it is recorded even
        // if the sheet was closed meanwhile, as long as the sheet object exists.
        if (sheet)
            sheet->logAppt("appointment_reopened", reopenSentence(id, preview), std::move(extra));
        if (!sheetOpen(sheet))
            co_return;
        sheet->close();
        sheet->toast(SheetToast::success, tr3("Appointment reopened", "預約已重新開啟", "预约已重新开启"));
        // The reopening stands despite a fully booked resource; the user gets a warning after the
        // success toast.
        if (!outcome.resourceConflicts.empty())
            sheet->toast(SheetToast::warning, tr3("A required resource is fully booked at this time", "此時段所需資源已被預約滿",
                                                  "此时段所需资源已被预约满"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // Reporting needs only the sheet object, while the busy state and toast below need it open.
    if (!reopenRefusalIsTyped(failure) && sheet)
        sheet->reportError("reopen", failure);
    if (!sheetOpen(sheet))
        co_return;
    sheet->setBusy(false);
    // The failure may mean the appointment has changed, so the displayed preview is fetched again.
    if (alive)
        alive->load();
    sheet->toast(SheetToast::error, appointmentErrorMessage(failure, activeLanguage(), sheet->use24h()));
}

} // namespace glimmerpad::appointment
