/*
 * Wires the card transactions screen to the rest of the program in two steps: gatherNeeds collects
 * the ports from the context of the screen's scope, and makeScreen moves them into a view model
 * and returns it as "vm". build has to run before registerScreens, because the registered lambda
 * takes its copy of the batch marker there. The marker and the badge flag are shared pointers held
 * by the module, so one screen after another works on the same two objects.
 */
#include "features/card_transactions/presentation/card_transactions_screen_module.h"

#include "core/network/providers/api_client_provider.h"
#include "core/printing/receipt_service.h"
#include "core/terminal/pending_sale_store.h"
#include "features/card_transactions/presentation/card_batch_terminal.h"
#include "features/card_transactions/presentation/card_transactions_module.h"
#include "features/card_transactions/presentation/card_reversal_wiring.h"
#include "features/card_transactions/presentation/card_tip_wiring.h"
#include "features/card_transactions/presentation/unbooked_queue_wiring.h"
#include "features/card_transactions/presentation/card_transactions_view_model.h"
#include "features/staff/presentation/privilege_elevation.h"
#include "features/staff/presentation/staff_module.h"
#include "shared/boot/root_objects.h"
#include "shared/boot/screen_needs.h"
#include "shared/boot/shell_navigation.h"

#include <QPointer>

namespace glimmerpad::card_transactions {

namespace {

struct CardTransactionsNeeds {
    CardTransactionsPorts ports;
};

// The Online Transactions view over the booking feature's dialogs and the router; each opening of
// the view gets a client of the deposits over the primary of that moment.
std::function<OnlineTransactionsPorts()> onlineTransactionsPorts(const boot::AppContext& c) {
    namespace providers = boot::providers;
    OnlineTransactionsPorts p;
    network::ApiClientProvider* api = &c.read(providers::networkProviders)->apiClientProvider();
    // Both providers may be unfilled. The view then gets a default set of dialogs, and openTicket
    // does nothing without a navigation.
    p.dialogs = c.readOr(providers::onlineDepositDialogs, OnlineDepositDialogs());
    boot::ShellNavigation* navigation = c.readOr(providers::shellNavigation, static_cast<boot::ShellNavigation*>(nullptr));
    p.openTicket = [navigation](std::int64_t ticketId) {
        if (navigation)
            navigation->go(QStringLiteral("/tickets"), QVariant::fromValue(qint64(ticketId)));
    };
    // The base ports are captured by value, so each call starts from the same copy and adds a
    // repository of its own.
    return [api, p] {
        OnlineTransactionsPorts ports = p;
        ports.repository = std::make_shared<OnlineDepositsRepository>(api->client());
        return ports;
    };
}

CardTransactionsNeeds gatherNeeds(const boot::ScreenScope& s, std::shared_ptr<terminal::PendingBatchCloseStore> marker,
                                  std::shared_ptr<bool> badgeUnavailable) {
    namespace providers = boot::providers;
    CardTransactionsPorts p;
    p.screen = *s.context.read(providers::screenServices);
    p.journal = s.context.read(providers::cardJournal);
    const CardBatchTerminal terminal = s.context.read(providers::cardBatchTerminal);
    p.batchScope = terminal.scope;
    p.batchMarker = std::move(marker);
    p.terminalBatchClose = terminal.close;
    p.terminalFailureText = terminal.failureMessage;
    // The lambdas below can outlive the session service, so they watch it through a QPointer. Once
    // it is gone they answer as if nobody were signed in: no staff id, and no permission held.
    QPointer<staff::StaffSessionService> who = s.context.read(providers::staffSessionService);
    p.signedInStaff = [who]() -> std::optional<std::int64_t> {
        if (who && who->signedIn())
            return who->session()->staff().id;
        return std::nullopt;
    };
    p.holds = [who](Permission permission) { return who && who->signedIn() && who->can(permission); };
    p.elevate = s.context.read(providers::privilegeElevation);
    printing::ReceiptServiceProvider* receipts = s.context.read(providers::receiptService);
    p.receipts = [receipts] { return receipts->service(); };
    // Read while the screen is made, in the same scope.
    const boot::AppContext* context = &s.context;
    const std::shared_ptr<const ScreenServices> screen = s.context.read(providers::screenServices);
    // The lambda keeps a plain pointer to the context, so it must run while that context lives.
    // The screen services are held by a shared pointer and have no such limit.
    p.tipEntry = [context, screen](std::function<bool()> mounted) {
        return cardTipEntryPorts(*context, *screen, cardTipAdjustDeps(*context, screen, std::move(mounted)));
    };
    p.reversal = [context, screen] { return cardReversalPanelPorts(*context, screen); };
    p.unbooked = [context, screen] { return unbookedQueuePorts(*context, screen); };
    p.unrecorded = [context, screen] { return unrecordedCardOpsPorts(*context, screen); };
    p.online = onlineTransactionsPorts(s.context);
    p.depositsUse = s.context.readOr(providers::onlineTransactionsSettings,
                                     std::function<QCoro::Task<OnlineDepositsUse>()>());
    p.badgeUnavailable = std::move(badgeUnavailable);
    return {std::move(p)};
}

QVariantMap makeScreen(CardTransactionsNeeds n, const boot::ScreenScope& s) {
    auto* vm = new CardTransactionsViewModel(std::move(n.ports), s.owner);
    // Set after the constructor, which has connected the unbooked queue by then; a request set
    // earlier would find no listener.
    vm->setUnbookedRequest(s.arguments.value(QStringLiteral("unbookedRequest")));
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
}

} // namespace

void CardTransactionsScreenModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    batchMarker_ = objects_.keep(
        terminal::pendingBatchCloseStoreProvider(*c.read(providers::sharedPreferences), c.read(providers::obsLogger)));
}

void CardTransactionsScreenModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    // The lambda captures copies of the two shared pointers and not the module, so the registry
    // does not depend on the module's address.
    const std::shared_ptr<terminal::PendingBatchCloseStore> marker = batchMarker_;
    const std::shared_ptr<bool> badgeUnavailable = badgeUnavailable_;
    screens.add(
        QStringLiteral("cardTransactions"),
        [marker, badgeUnavailable](const boot::ScreenScope& s) { return gatherNeeds(s, marker, badgeUnavailable); },
        makeScreen);
}

} // namespace glimmerpad::card_transactions
