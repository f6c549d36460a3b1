/*
 * Builds the two sets of functions that the tip adjustment and the tip entry run on, out of the
 * services in the program's context. cardTipAdjustDeps wraps the services in closures;
 * cardTipEntryPorts takes those finished deps and routes the live preview, its failure report and
 * the save through them, so both sides share one repository, one elevation path and one error
 * toast. The closures outlive the two functions, so they capture by value, and they hold the staff
 * session and the toast through QPointer, which turns null once the object is destroyed.
 */
#include "features/card_transactions/presentation/card_tip_wiring.h"

#include "core/network/client/money_failure.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/card_transactions/presentation/card_transactions_module.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/privilege_elevation.h"
#include "features/staff/presentation/staff_module.h"
#include "features/card_transactions/presentation/card_tip_terminal.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QPointer>

namespace glimmerpad {

namespace {

// Runs the action at once when the signed-in staff may adjust tips, else after a manager's PIN;
// the elevation ends with the action.
QCoro::Task<bool> tipWithPrivilege(QPointer<staff::StaffSessionService> who, staff::PrivilegeElevation elevate,
                                   std::function<QCoro::Task<>()> action) {
    // A session service that is already destroyed counts as not allowed, so the action then
    // depends on the elevation. The grant is dropped because a tip action takes no argument.
    return staff::runElevated(who && who->canWithElevation(Permission::adjustTip), std::move(elevate), Permission::adjustTip,
                              [action = std::move(action)](staff::PrivilegeGrant) { return action(); });
}

// Narrows the preview to the card total. A failed request leaves the co_await as an exception and
// so reaches whoever awaits the preview port.
QCoro::Task<Money> tipPreviewTotal(std::shared_ptr<CardTransactionRepository> repository, CardTransactionDto row,
                                   Money tip) {
    const TipAdjustPreview preview = co_await fetchCardTipPreview(std::move(repository), std::move(row), tip);
    co_return *preview.newCardAmount;
}

// Without dialogs the answer is false, the same as when staff decline to retry the recording.
QCoro::Task<bool> tipAskRetry(KitDialogs* dialogs, QString message) {
    if (!dialogs)
        co_return false;
    co_return co_await dialogs->askRetryRecording(std::move(message));
}

} // namespace

CardTipAdjustDeps cardTipAdjustDeps(const boot::AppContext& c, std::shared_ptr<const ScreenServices> screen,
                                    std::function<bool()> mounted) {
    namespace providers = boot::providers;
    CardTipAdjustDeps d;
    const auto repository = c.read(providers::cardTransactionRepository);
    d.repository = [repository] { return repository; };
    const QPointer<staff::StaffSessionService> who = c.read(providers::staffSessionService);
    // The session is read at each call, so a change of staff after the wiring is seen. Nobody
    // signed in and a destroyed service give the same empty answer.
    d.signedInStaff = [who]() -> std::optional<std::int64_t> {
        if (!who || !who->session())
            return std::nullopt;
        return who->session()->staff().id;
    };
    const staff::PrivilegeElevation elevate = c.read(providers::privilegeElevation);
    d.withAdjustTip = [who, elevate](std::function<QCoro::Task<>()> action) {
        return tipWithPrivilege(who, elevate, std::move(action));
    };
    d.mounted = std::move(mounted);
    const CardTipTerminalPort terminal = c.read(providers::cardTipTerminal);
    d.hasTerminal = terminal.hasTerminal;
    d.terminalTransport = terminal.transport;
    d.runTerminalTipAdjust = terminal.tipAdjust;
    d.terminalFailureText = terminal.failureMessage;
    // Without a provider this is an empty function, so it has to be tested before it is called.
    d.recordRefusedCardWrite = c.readOr(providers::recordRefusedCardWrite,
                                        std::function<void(sync::RefusedCardWriteRecord)>());
    network::MoneyFailureNotifier* failures = c.read(providers::moneyFailures);
    d.moneyFailure = [failures](const network::MoneyFailure& failure) {
        if (failures)
            failures->report(failure);
    };
    // Holding the shared pointer keeps the screen's services alive as long as a copy of these deps
    // exists, so an event can still be filed after the screen has closed.
    d.report = [screen](obs::ObsEventDraft draft) { screen->file(std::move(draft)); };
    d.timers = screen->timers;
    // The primary's replies name the card journal's domains: the journal reads again by itself.
    d.invalidate = [] {};
    const QPointer<AppToast> toast = screen->toast;
    d.errorToast = [toast](QString message) {
        if (toast)
            toast->error(message);
    };
    d.successToast = [toast](QString message, int durationMs) {
        if (toast)
            toast->success(message, durationMs);
    };
    KitDialogs* dialogs = c.read(providers::kitDialogs);
    d.askRetryRecording = [dialogs](QString message) { return tipAskRetry(dialogs, std::move(message)); };
    d.openRetryDialog = [dialogs](TerminalRetry texts, std::function<void()> retry) {
        if (dialogs)
            utils::detach(showTerminalRetryDialog(*dialogs, std::move(texts), std::move(retry)), {});
    };
    return d;
}

CardTipEntryPorts cardTipEntryPorts(const boot::AppContext& c, const ScreenServices& screen, CardTipAdjustDeps deps) {
    namespace providers = boot::providers;
    CardTipEntryPorts p;
    const auto repository = deps.repository;
    p.preview = [repository](CardTransactionDto row, Money tip) {
        return tipPreviewTotal(repository(), std::move(row), tip);
    };
    p.previewFailed = [deps](std::exception_ptr failure, Money tip, CardTransactionDto row) {
        reportCardTipPreviewFailure(deps, failure, tip, row);
    };
    const QPointer<staff::StaffSessionService> who = c.read(providers::staffSessionService);
    // The same test that tipWithPrivilege hands to runElevated, so the entry's answer agrees with
    // whether the action needs the elevation.
    p.mayAdjustTip = [who] { return who && who->canWithElevation(Permission::adjustTip); };
    p.withAdjustTip = deps.withAdjustTip;
    p.adjust = [deps](CardTransactionDto row, Money tip, std::optional<Money> shown) {
        return runCardTipAdjust(deps, std::move(row), tip, shown, true);
    };
    KitDialogs* dialogs = c.read(providers::kitDialogs);
    p.askUnsaved = [dialogs](QObject* entry) { return askUnsavedTip(dialogs, entry); };
    p.errorToast = deps.errorToast;
    p.timers = screen.timers;
    p.localizations = screen.localizations;
    return p;
}

} // namespace glimmerpad
