/*
 * Connects the card void and refund to the program's services by reading providers from the app
 * context and wrapping them in closures. cardReversalDeps() gathers what a reversal needs, and
 * cardReversalPanelPorts() builds on it, adding the amount keypad, the local pending records and
 * the manager's clear of a hold. Closures that must wait hand their captures to coroutines as
 * by-value parameters, because a coroutine's frame keeps its parameters but not the captures of
 * the lambda that started it. Optional services fall back to empty values, and several closures
 * check their pointer at the call.
 */
#include "features/card_transactions/presentation/card_reversal_wiring.h"

#include "core/network/client/money_failure.h"
#include "core/network/lan/roster_store.h"
#include "core/utils/detach.h"
#include "features/card_transactions/data/card_reversal_hold_repository.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"
#include "features/card_transactions/presentation/card_reversal_hold_dialogs.h"
#include "features/card_transactions/presentation/card_transactions_module.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/privilege_elevation.h"
#include "features/staff/presentation/staff_module.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QPointer>
#include <QUrl>

namespace glimmerpad {

namespace {

// Without dialogs nobody can be asked, so the answer is no and recording is not retried.
QCoro::Task<bool> askRetry(KitDialogs* dialogs, QString message) {
    if (!dialogs)
        co_return false;
    co_return co_await dialogs->askRetryRecording(std::move(message));
}

// Missing dialogs count as a refusal, so no card operation goes ahead unconfirmed.
QCoro::Task<bool> confirmWith(KitDialogs* dialogs, TransactionConfirm confirm) {
    if (!dialogs)
        co_return false;
    co_return co_await showTransactionConfirmDialog(*dialogs, std::move(confirm));
}

// Opens the keypad filled with the cap, which is also its upper limit, and turns the answer into
// Money.
QCoro::Task<std::optional<Money>> askAmountWith(KitDialogs* dialogs, QString title, Money cap) {
    if (!dialogs)
        co_return std::nullopt;
    // Both numbers go to the dialog in dollars: a cap of 1250 cents is passed as 12.5.
    const QVariantMap properties{{QStringLiteral("title"), title},
                                 {QStringLiteral("initial"), cap.dollars()},
                                 {QStringLiteral("maxValue"), cap.dollars()}};
    const QVariant answer =
        co_await dialogs->showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/card_transactions/presentation/"
                                                     "RefundAmountDialog.qml")),
                                 properties);
    // An invalid or null answer means no amount was chosen, which differs from an answer of zero.
    if (!answer.isValid() || answer.isNull())
        co_return std::nullopt;
    // The answer is read as cents and rounded to the nearest whole one, so 1250.0 gives 1250 cents
    // despite the trip through a double.
    co_return Money::fromCents(static_cast<std::int64_t>(std::llround(answer.toDouble())));
}

} // namespace

// Fills in the elevate and clear ports for one run of clearCardReversalHold() and ends the PIN's
// grant afterwards. An exception from the clear is reported to the caller as false.
QCoro::Task<bool> clearHoldWithManagerPin(ClearHoldPorts ports, staff::PrivilegeElevation elevate,
                                          std::shared_ptr<const ScreenServices> screen,
                                          models::CardReversalHoldDto hold) {
    // Shared by the two ports below: elevate stores the grant and clear reads its token. It stays
    // empty when elevate is not called or is refused.
    auto grant = std::make_shared<std::optional<staff::PrivilegeGrant>>();
    // The inner lambda captures nothing and receives copies, which live in its frame; capturing
    // them instead would leave the coroutine reading a closure that may already be destroyed.
    ports.elevate = [elevate, grant]() {
        return [](std::decay_t<decltype(elevate)> elevate, std::decay_t<decltype(grant)> grant) -> QCoro::Task<bool> {
            if (!elevate)
                co_return false;
            *grant = co_await elevate(Permission::settleCardBatch, QString());
            co_return grant->has_value();
        }(elevate, grant);
    };
    ports.clear = [screen, grant](std::int64_t ticketId) {
        return [](std::decay_t<decltype(screen)> screen, std::decay_t<decltype(grant)> grant,
                  std::int64_t ticketId) -> QCoro::Task<> {
            // With no grant the request carries no token and rests on the signed-in session alone.
            const std::optional<std::string> token = *grant ? (*grant)->token() : std::nullopt;
            card_transactions::CardReversalHoldRepository repository(screen->requireClient());
            co_await repository.clear(ticketId, std::nullopt, token);
        }(screen, grant, ticketId);
    };
    bool cleared = false;
    try {
        cleared = co_await clearCardReversalHold(std::move(ports), std::move(hold));
    } catch (...) {
        cleared = false;
    }
    // Runs after the request has finished or failed, so the token is still valid while it is in
    // use and does not outlast this clear.
    if (*grant)
        (*grant)->end();
    co_return cleared;
}

namespace {

// Gives none both for a missing roster and for an unknown device id, leaving the fallback wording
// to the caller.
DeviceNameLookup rosterNames(network::RosterStore* roster) {
    return [roster](const QString& deviceId) -> std::optional<QString> {
        if (!roster)
            return std::nullopt;
        const auto name = roster->nameFor(deviceId.toStdString());
        return name ? std::optional<QString>(QString::fromStdString(*name)) : std::nullopt;
    };
}

} // namespace

// The package record is looked up first, and the gift card check is awaited only when no package
// record stands, since one pending record is enough for a note. A failure of that check passes on
// to the caller.
QCoro::Task<std::optional<QString>> cardSaleLocalPending(CardSaleLocalRecords records, std::int64_t ticketId) {
    CardReversalBlockState state;
    if (records.stores)
        state.packagePending = records.stores->packageReversalPendingForTicket(ticketId);
    if (!state.packagePending && records.giftCardRefundPending) {
        auto checking = records.giftCardRefundPending(ticketId);
        state.giftCardPending = co_await std::move(checking);
    }
    co_return cardReversalLocalPendingNote(state, true);
}

// Services are read from the context once, here, while the closures query their current state at
// each call: a staff change after this point is seen by signedInStaff and withPrivilege.
CardReversalDeps cardReversalDeps(const boot::AppContext& c, std::shared_ptr<const ScreenServices> screen,
                                  std::function<bool()> mounted) {
    namespace providers = boot::providers;
    CardReversalDeps d;
    const auto repository = c.read(providers::cardTransactionRepository);
    d.repository = [repository] { return repository; };
    // The session service may be deleted before the closures are; a null pointer then reads as
    // nobody signed in.
    const QPointer<staff::StaffSessionService> who = c.read(providers::staffSessionService);
    d.signedInStaff = [who]() -> std::optional<std::int64_t> {
        if (!who || !who->session())
            return std::nullopt;
        return who->session()->staff().id;
    };
    const staff::PrivilegeElevation elevate = c.read(providers::privilegeElevation);
    d.withPrivilege = [who, elevate](Permission permission, std::function<QCoro::Task<>()> action) {
        // The first argument tells whether this staff member may use the permission at all, with
        // elevation counted. The action ignores the grant it is handed.
        return staff::runElevated(who && who->canWithElevation(permission), elevate, permission,
                                  [action = std::move(action)](staff::PrivilegeGrant) { return action(); });
    };
    d.mounted = std::move(mounted);
    // When no terminal feature has filled the provider, this is a struct of empty functions, which
    // must be tested before they are called.
    d.terminal = c.readOr(providers::cardReversalTerminal, CardReversalTerminal());
    CardSaleLocalRecords records;
    records.stores = c.read(providers::pendingCardReversalStores);
    records.giftCardRefundPending = c.readOr(providers::cardSaleGiftCardRefundPending, card_transactions::CardSaleRecordCheck());
    d.localPending = [records](std::int64_t ticketId) { return cardSaleLocalPending(records, ticketId); };
    // Held by shared_ptr, so copies of these deps work on the same attempt keys.
    d.attempts = std::make_shared<CardReversalAttemptKeys>(*c.read(providers::sharedPreferences));
    d.recordRefusedCardWrite =
        c.readOr(providers::recordRefusedCardWrite, std::function<void(sync::RefusedCardWriteRecord)>());
    network::MoneyFailureNotifier* failures = c.read(providers::moneyFailures);
    d.moneyFailure = [failures](const network::MoneyFailure& failure) {
        if (failures)
            failures->report(failure);
    };
    d.report = [screen](obs::ObsEventDraft draft) { screen->file(std::move(draft)); };
    // The primary's replies name the domains the reversal changed: the journal reads again by itself.
    d.afterReversal = [] {};
    d.refusals = c.readOr(providers::cardReversalRefusalTexts, CardReversalRefusalTexts());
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
    d.confirm = [dialogs](TransactionConfirm confirm) { return confirmWith(dialogs, std::move(confirm)); };
    d.askRetryRecording = [dialogs](QString message) { return askRetry(dialogs, std::move(message)); };
    // The dialog is started without waiting for it, so the caller goes on while it is open; the
    // retry closure travels with it.
    d.openRetryDialog = [dialogs](TerminalRetry texts, std::function<void()> retry) {
        if (dialogs)
            utils::detach(showTerminalRetryDialog(*dialogs, std::move(texts), std::move(retry)), {});
    };
    d.deviceName = rosterNames(c.read(providers::rosterStore));
    d.timers = screen->timers;
    return d;
}

// Builds the panel's ports around a single set of deps. The hold query and the permission check
// are left at their defaults.
CardReversalPanelPorts cardReversalPanelPorts(const boot::AppContext& c, std::shared_ptr<const ScreenServices> screen) {
    namespace providers = boot::providers;
    CardReversalPanelPorts p;
    // Read while the screen is made; each press only adds whether the panel is still shown.
    const CardReversalDeps base = cardReversalDeps(c, screen, {});
    // Copies the base for each press and replaces its empty mounted check. The copies share the
    // attempt keys, so a later press can find the key of an earlier attempt.
    p.deps = [base](std::function<bool()> mounted) {
        CardReversalDeps d = base;
        d.mounted = std::move(mounted);
        return d;
    };
    const auto stores = c.read(providers::pendingCardReversalStores);
    // The panel reads this while computing its state, so it must answer at once. The gift card
    // check has to be awaited and is therefore left to cardSaleLocalPending().
    p.localPending = [stores](std::int64_t ticketId) {
        CardReversalBlockState state;
        if (stores) {
            state.refundPayoutPending = stores->refundPayoutPendingForTicket(ticketId);
            state.packagePending = stores->packageReversalPendingForTicket(ticketId);
        }
        return state;
    };
    KitDialogs* dialogs = c.read(providers::kitDialogs);
    const QPointer<staff::StaffSessionService> who = c.read(providers::staffSessionService);
    const staff::PrivilegeElevation elevate = c.read(providers::privilegeElevation);
    // A template for the clears: its elevate and clear members stay unset here, because
    // clearHoldWithManagerPin() fills them for each run.
    ClearHoldPorts clear;
    clear.confirm = [dialogs](QString message, QString reference) {
        return CardReversalHoldDialogs(*dialogs).confirmClearHold(std::move(message), std::move(reference));
    };
    // Reports the screen as present throughout, so this check does not cut a clear short.
    clear.mounted = [] { return true; };
    clear.canSettleCardBatch = [who] { return who && who->canWithElevation(Permission::settleCardBatch); };
    clear.report = [screen](obs::ObsEventDraft draft) { screen->file(std::move(draft)); };
    clear.toast = screen->toast;
    clear.deviceName = rosterNames(c.read(providers::rosterStore));
    // The template is passed by value, so each clear gets its own ports and its own grant, and one
    // manager's PIN does not carry over to the next clear.
    p.clearHold = [clear, elevate, screen](models::CardReversalHoldDto hold) {
        return clearHoldWithManagerPin(clear, elevate, screen, std::move(hold));
    };
    p.deviceName = clear.deviceName;
    p.askAmount = [dialogs](QString title, Money cap) { return askAmountWith(dialogs, std::move(title), cap); };
    const QPointer<AppToast> toast = screen->toast;
    p.errorToast = [toast](QString message) {
        if (toast)
            toast->error(message);
    };
    p.report = [screen](obs::ObsEventDraft draft) { screen->file(std::move(draft)); };
    return p;
}

} // namespace glimmerpad
