/*
 * Connects the customers screen to the rest of the program. At start-up the module builds the
 * customer dialogs, publishes them under their provider and registers the screen as a pair of
 * functions. One of these gathers what the screen needs from the providers, the other makes the
 * view-model and hands it callbacks over those needs. Many callbacks run long after the factory
 * has returned, so they capture copies, shared pointers or QPointers, and raw pointers only to
 * objects that must outlive the screen. build() has to run before publish(), which passes on the
 * dialogs made there.
 */
#include "features/customers/presentation/customers_module.h"

#include "core/network/providers/api_client_provider.h"
#include "core/observability/capture/obs_user_action.h"
#include "core/observability/obs_logger.h"
#include "core/network/client/money_failure.h"
#include "core/printing/receipt_service.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/privilege_elevation.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"
#include "features/card_transactions/presentation/card_transactions_module.h"
#include "core/models/permission.h"
#include "core/network/http/api_error.h"
#include "core/network/lan/roster_store.h"
#include "features/card_transactions/data/card_reversal_hold_repository.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/card_transactions/presentation/card_reversal_hold_dialogs.h"
#include "features/card_transactions/presentation/card_reversal_hold_note.h"
#include "features/card_transactions/presentation/card_reversal_wiring.h"
#include "features/customers/presentation/package_reversal_flow.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "core/device/change_listeners.h"
#include <QPointer>
#include "features/staff/presentation/staff_module.h"
#include "features/customers/data/customer_dialog_source.h"
#include "features/customers/presentation/customer_dialog_ports.h"
#include "features/customers/presentation/customers_screen_view_model.h"
#include "shared/boot/root_objects.h"
#include "shared/boot/screen_needs.h"
#include "shared/boot/staff_session_gate.h"
#include "shared/ui/kit_dialogs.h"

namespace glimmerpad::customers {

namespace {

// The same-phone check of a new customer, where picking an existing one is not offered.
QCoro::Task<bool> keepAsNewCustomer(CustomerDialogPorts* ports, std::optional<QString> phone) {
    // Whatever the choice, having made one means going on; no choice gives false.
    const std::optional<SamePhoneChoice> choice = co_await ports->confirmSamePhone(std::move(phone), false);
    co_return choice.has_value();
}

// The same-phone check of an edited profile: the edited customer does not count.
QCoro::Task<bool> keepEditedPhone(CustomerDialogPorts* ports, std::optional<QString> phone,
                                  std::optional<qint64> excludeId) {
    const std::optional<SamePhoneChoice> choice = co_await ports->confirmSamePhone(std::move(phone), false, excludeId);
    co_return choice.has_value();
}

// Holds the service until its print is done.
QCoro::Task<> printVisitReceipt(std::shared_ptr<printing::ReceiptService> service, std::int64_t ticketId) {
    co_await service->print(ticketId);
}

// Runs the action at once when the signed-in staff holds the permission, else after a manager's
// PIN; the grant ends with the action.
QCoro::Task<bool> withPermission(Permission permission, router::StaffSessionGate* gate, staff::PrivilegeElevation elevate,
                                 std::function<QCoro::Task<>()> action) {
    // A missing gate counts as not holding the permission, so the action then goes by way of the
    // elevation.
    return staff::runElevated(gate && gate->canWithElevation(permission), std::move(elevate), permission,
                              [action = std::move(action)](staff::PrivilegeGrant) { return action(); });
}

// What this device's pending card refund records say of one package.
PackageBarFacts packageFactsOf(const card_transactions::PendingCardReversalStores& pending, const CustomerPackageDto& p) {
    PackageBarFacts facts;
    const card_transactions::CardRefundKind package = card_transactions::CardRefundKind::package;
    // A record that exists but cannot be read counts as stored too, so the package is not taken
    // for one without a pending refund.
    facts.stored = pending.cardRefunds && (pending.cardRefunds->peek(package, p.id) || pending.cardRefunds->hasUnreadable(package, p.id));
    // Payout records are kept by ticket and not by package, so a package without a ticket has none
    // to look up, and the target id must tell whether the ticket's record is about this package.
    if (p.ticketId && pending.refundPayouts) {
        const std::optional<terminal::PendingRefundPayout> payout = pending.refundPayouts->peek(*p.ticketId);
        const bool targetsThis = payout && payout->targetId == p.id;
        // rfind from position 0 tests for a prefix: "package_x" passes, "x_package_" does not.
        facts.finishRecord = targetsThis && payout->op.rfind("package_", 0) == 0;
        // A record that exists but yields no payout cannot say which package it is for, so it
        // counts for this one. A readable record for another target does not.
        facts.payoutPendingHere = pending.refundPayouts->exists(*p.ticketId) && (!payout || targetsThis);
    }
    return facts;
}

// Finds the card sale behind a ticket and copies what a reversal needs into plain types. None
// means the ticket has no such sale; a failed lookup throws through the task. The shared pointer
// keeps the repository alive while the lookup is awaited.
QCoro::Task<std::optional<PackageCardSale>> packageCardSale(std::shared_ptr<card_transactions::CardTransactionRepository> cards,
                                                            std::int64_t ticketId) {
    auto looking = cards->saleForTicket(ticketId, std::nullopt, std::chrono::seconds(10));
    const std::optional<card_transactions::CardTransactionDto> sale = co_await std::move(looking);
    if (!sale)
        co_return std::nullopt;
    PackageCardSale out;
    // A missing order number becomes an empty string, whereas a missing transaction number or
    // terminal address leaves its field as PackageCardSale starts it.
    out.merchantOrderNo = sale->merchantOrderNo.value_or(QString()).toStdString();
    if (sale->transNo)
        out.transNo = sale->transNo->toStdString();
    if (sale->terminalIp)
        out.terminalIp = sale->terminalIp->toStdString();
    out.settled = sale->settled;
    out.amount = sale->amount;
    co_return out;
}

// The repository is a local of the coroutine, so it lives until the release has finished; a
// failure reaches the caller as an exception.
QCoro::Task<> releasePackageHold(std::shared_ptr<const ScreenServices> services, QString key, std::int64_t ticketId) {
    card_transactions::CardReversalHoldRepository holds(services->requireClient());
    auto releasing = holds.release(key.toStdString(), ticketId);
    co_await std::move(releasing);
}

QCoro::Task<PackageElevation> elevateForPackage(staff::PrivilegeElevation elevate) {
    PackageElevation out;
    // With no way to ask for a PIN the answer is the untouched default, without any prompt.
    if (!elevate)
        co_return out;
    auto asking = elevate(Permission::adjustPackage, QString());
    const std::optional<staff::PrivilegeGrant> grant = co_await std::move(asking);
    // The grant stays local to this coroutine; the caller gets only whether there was one and its
    // token.
    out.granted = grant.has_value();
    if (grant)
        out.token = grant->token();
    co_return out;
}

// Captures the raw pointer, so the roster must outlive the lookup. Without a roster, or for a
// device it does not know, there is no name.
DeviceNameLookup rosterNames(network::RosterStore* roster) {
    return [roster](const QString& id) -> std::optional<QString> {
        if (!roster)
            return std::nullopt;
        const auto name = roster->nameFor(id.toStdString());
        return name ? std::optional<QString>(QString::fromStdString(*name)) : std::nullopt;
    };
}

// The sale ticket's block: the primary's hold, this device's pending records, and the gift card
// refunds of the ticket still unrecorded.
QCoro::Task<PackageTicketBlock> packageTicketBlock(CustomersScreenNeeds n, std::int64_t ticketId) {
    // The primary is asked for all holds and the ticket's own is picked from them. If that request
    // fails the exception goes to the caller, so a failed listing is never read as "no hold".
    card_transactions::CardReversalHoldRepository holds(n.services->requireClient());
    auto listing = holds.list();
    const std::vector<models::CardReversalHoldDto> all = co_await std::move(listing);
    PackageTicketBlock block;
    block.hold = cardReversalHoldForTicket(all, ticketId);
    block.state.hasHold = block.hold.has_value();
    // Without the stores of pending records both flags are false.
    block.state.packagePending = n.pending && n.pending->packageReversalPendingForTicket(ticketId);
    block.state.refundPayoutPending = n.pending && n.pending->refundPayoutPendingForTicket(ticketId);
    // The gift card check is optional; when it is not provided the flag keeps its starting value.
    if (n.giftCardPending) {
        auto checking = n.giftCardPending(ticketId);
        block.state.giftCardPending = co_await std::move(checking);
    }
    co_return block;
}

// Builds the callbacks for the money side of packages. The needs come in by reference and may be
// gone when a callback runs, so each one captures its own copies. A port whose service is missing
// is left unset, which tells the user of the ports that the step is not available.
CustomersScreenViewModel::PackageMoneyPorts packageMoneyPorts(const CustomersScreenNeeds& n) {
    CustomersScreenViewModel::PackageMoneyPorts m;
    m.ticketBlock = [n](std::int64_t ticketId) { return packageTicketBlock(n, ticketId); };
    const PackageCardTerminalPort terms = n.terminal;
    const std::shared_ptr<const card_transactions::PendingCardReversalStores> pending = n.pending;
    const auto cards = n.cards;
    // The toast belongs to others and may go first; the QPointer then reads null and the message
    // is dropped.
    const QPointer<AppToast> toast = n.services->toast;
    const std::shared_ptr<const ScreenServices> services = n.services;
    network::RosterStore* roster = n.roster;
    router::StaffSessionGate* gate = n.staff;
    const staff::PrivilegeElevation elevate = n.elevate;
    const std::function<QDateTime()> clock = n.reversalClock;
    // A factory and not a ready set of ports: each call builds new ones over the same captured
    // services.
    m.reversal = [terms, pending, cards, toast, services, roster, gate, elevate, clock] {
        PackageReversalPorts p;
        if (pending)
            p.records = pending->cardRefunds;
        p.hasTerminal = terms.hasTerminal;
        // Set only with a repository at hand, since the lookup uses the pointer without a check.
        if (cards)
            p.saleForTicket = [cards](std::int64_t ticketId) { return packageCardSale(cards, ticketId); };
        if (terms.driveCard) {
            const auto drive = terms.driveCard;
            // Wraps the terminal's own port to add the error toast as its last argument; the
            // arguments before it pass through as they are.
            p.driveCard = [drive, toast](Money amount, QString key, QString kind, std::int64_t ticketId,
                                         std::optional<PackageCardSale> sale) {
                std::function<void(const QString&)> errorToast = [toast](const QString& text) {
                    if (toast)
                        toast->error(text);
                };
                return drive(amount, std::move(key), std::move(kind), ticketId, std::move(sale), std::move(errorToast));
            };
        }
        p.clearKeptMarker = terms.clearKeptMarker;
        p.giveBackLines = terms.giveBackLines;
        p.payout = terms.payout;
        p.releaseHold = [services](QString key, std::int64_t ticketId) {
            return releasePackageHold(services, std::move(key), ticketId);
        };
        // The roster is there so that a refusal can name the device by its name and not by its id.
        p.holdMessage = [roster](const std::exception_ptr& failure) { return packageHoldRefusal(failure, rosterNames(roster)); };
        p.canAdjust = [gate] { return gate && gate->canWithElevation(Permission::adjustPackage); };
        p.elevate = [elevate] { return elevateForPackage(elevate); };
        if (clock)
            p.clock = clock;
        return p;
    };
    m.finishPayout = terms.finishPayout;
    m.deviceName = rosterNames(n.roster);
    // A stale hold's clear, as the ticket screen clears one: the attestation, a manager's PIN for
    // settling the card batch, the primary's clear route.
    ClearHoldPorts clear;
    KitDialogs* dialogs = n.kitDialogs;
    // Uses the dialogs without a null check; the condition further down, which sets clearHold only
    // when there are dialogs, is what allows that.
    clear.confirm = [dialogs](QString message, QString reference) {
        return CardReversalHoldDialogs(*dialogs).confirmClearHold(std::move(message), std::move(reference));
    };
    clear.mounted = [] { return true; };
    const QPointer<staff::StaffSessionService> who = n.session;
    // Asked anew at each call, so it follows the staff signed in at that moment; a session service
    // that is gone answers no.
    clear.canSettleCardBatch = [who] { return who && who->canWithElevation(Permission::settleCardBatch); };
    clear.report = [services](obs::ObsEventDraft draft) { services->file(std::move(draft)); };
    clear.toast = services->toast;
    clear.deviceName = rosterNames(n.roster);
    // Clearing a hold needs the confirmation dialog, so without dialogs the port stays empty. The
    // ports are captured by copy and serve any number of clears.
    if (dialogs)
        m.clearHold = [clear, elevate, services](models::CardReversalHoldDto hold) {
            return clearHoldWithManagerPin(clear, elevate, services, std::move(hold));
        };
    return m;
}

// Reads the providers in one place, so that the factory below works from a plain struct and not
// from the context.
CustomersScreenNeeds customersScreenNeeds(const boot::ScreenScope& s) {
    namespace providers = boot::providers;
    CustomersScreenNeeds n;
    n.services = s.context.read(providers::screenServices);
    n.staff = s.context.read(providers::staffSession);
    n.dialogs = s.context.read(providers::customerDialogs);
    n.cart = s.context.read(providers::cartCustomer);
    n.receipts = s.context.read(providers::receiptService);
    n.elevate = s.context.read(providers::privilegeElevation);
    n.moneyFailures = s.context.read(providers::moneyFailures);
    n.logger = s.context.read(providers::obsLogger);
    n.session = s.context.read(providers::staffSessionService);
    n.pending = s.context.read(providers::pendingCardReversalStores);
    n.terminal = s.context.read(providers::packageCardTerminal);
    n.cards = s.context.read(providers::cardTransactionRepository);
    n.roster = s.context.read(providers::rosterStore);
    n.reversalClock = s.context.read(providers::cardReversalClock);
    n.giftCardPending = s.context.read(providers::cardSaleGiftCardRefundPending);
    n.kitDialogs = s.context.read(providers::kitDialogs);
    return n;
}

QVariantMap makeCustomersScreen(CustomersScreenNeeds n, const boot::ScreenScope& s) {
    // The owner of the screen's scope becomes the parent, so the view-model is deleted with it and
    // not by this function.
    auto* vm = new CustomersScreenViewModel(*n.services, s.owner);
    router::StaffSessionGate* gate = n.staff;
    vm->setExportPermission([gate] { return gate->canWithElevation(Permission::exportCustomers); });
    const staff::PrivilegeElevation elevate = n.elevate;
    vm->setCreditPermission([gate, elevate](std::function<QCoro::Task<>()> action) {
        return withPermission(Permission::manageGiftCards, gate, elevate, std::move(action));
    });
    vm->setPackagePermission([gate, elevate](std::function<QCoro::Task<>()> action) {
        return withPermission(Permission::adjustPackage, gate, elevate, std::move(action));
    });
    // The session is looked up when the id is asked for and not when the screen is made, so it
    // follows a change of staff. Nobody signed in gives no id.
    QPointer<staff::StaffSessionService> session = n.session;
    vm->setActorId([session]() -> std::optional<std::int64_t> {
        if (!session || !session->session())
            return std::nullopt;
        return session->session()->staff().id;
    });
    if (const auto pending = n.pending) {
        // Shares ownership of the stores, so they last as long as the callback that reads them.
        vm->setPackageFacts([pending](const CustomerPackageDto& p) { return packageFactsOf(*pending, p); });
        QPointer<CustomersScreenViewModel> page = vm;
        // Pending records can change while the page is open, and the package bars are worked out
        // from them. The view-model keeps the subscription, so it lasts as long as the page does;
        // the callback itself holds the page weakly, as a strong hold would tie the two together.
        vm->keep(std::make_shared<device::Subscription>(pending->revision->onChanged([page] {
            if (page)
                page->refreshPackageBars();
        })));
    }
    vm->setPackageMoney(packageMoneyPorts(n));
    StoreCreditDialogViewModel::Ports creditPorts;
    creditPorts.failures = n.moneyFailures;
    const std::shared_ptr<obs::ObsLogger> logger = n.logger;
    // The recorder is made once and captured by value together with its logger, so it does not
    // depend on the needs struct.
    creditPorts.userAction = [actions = obs::ObsUserAction(logger)](nlohmann::ordered_json data, std::string sentence) {
        actions.operation(data, sentence);
    };
    vm->setStoreCreditPorts(std::move(creditPorts));
    CustomerDialogPorts* ports = n.dialogs;
    // Two checks for the same dialog: a new customer is compared with everybody, while an edited
    // one passes its own id to be left out, or its unchanged phone would count as a match.
    vm->setConfirmSamePhone([ports](std::optional<QString> phone) { return keepAsNewCustomer(ports, std::move(phone)); });
    vm->setAlertPorts(ports->alertPorts());
    vm->profileEdit()->setConfirmSamePhone([ports](std::optional<QString> phone, std::optional<qint64> excludeId) {
        return keepEditedPhone(ports, std::move(phone), excludeId);
    });
    vm->setOpenBooking(ports->bookingForm());
    vm->overview()->setOpenAppointment(ports->openAppointment());
    // A copy for the callback below, which runs after the needs struct is gone.
    const ScreenServices services = *n.services;
    vm->setCartAlertSync([cart = n.cart, services](qint64 id) { syncCartCustomerAlerts(cart, services, id); });
    printing::ReceiptServiceProvider* receipts = n.receipts;
    // The receipt service is fetched at the moment of printing, not when the screen is made; the
    // coroutine then takes it as a shared pointer.
    vm->visits()->setPrintReceipt(
        [receipts](std::int64_t ticketId) { return printVisitReceipt(receipts->service(), ticketId); });
    // The customer is an optional argument: without it, or with a null one, no customer is chosen
    // beforehand.
    const QVariant id = s.arguments.value(QStringLiteral("customerId"));
    if (id.isValid() && !id.isNull())
        vm->setInitialCustomer(id.toLongLong());
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

} // namespace

// Makes the two objects that live as long as the module keeps them. The source comes first because
// the dialog ports take a reference to it.
void CustomersModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    network::ApiClientProvider* api = &c.read(providers::networkProviders)->apiClientProvider();
    // The client is asked for through the provider on each call, so the source does not hold on to
    // one client.
    source_ = objects_.keep(std::make_unique<CustomerDialogSource>([api] { return api->client(); }));
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    // The callback reports a failed dialog step as a warning, with the exception attached; it
    // holds the logger by shared pointer, so the logger is there whenever a failure comes.
    dialogs_ = objects_.keep(std::make_unique<CustomerDialogPorts>(
        *c.read(providers::kitDialogs), *source_, [logger](const std::string& message, std::exception_ptr error) {
            obs::ObsEventDraft draft;
            draft.type = "error";
            draft.severity = obs::ObsSeverity::warning;
            draft.message = message;
            draft.context = {{"reason", "add_customer_failed"}};
            draft.error = std::move(error);
            logger->reportError(std::move(draft));
        }));
}

void CustomersModule::publish(boot::AppContext& c) {
    // Passes on the pointer set in build(); before that there is nothing to publish.
    // customersScreenNeeds() reads it back under the same provider.
    c.override(boot::providers::customerDialogs, dialogs_);
}

void CustomersModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    // The two functions are handed over and not called here; the result type of the first is what
    // the second takes as its needs.
    screens.add(QStringLiteral("customers"), customersScreenNeeds, makeCustomersScreen);
}

} // namespace glimmerpad::customers
