/*
 * Builds the card terminal feature and hands its entry points to the rest of the application.
 * build reads preferences, the logger, the network client and the session from the context,
 * creates the selector, marker store, drivers and dialog host, and gathers them in one
 * TerminalServices object. publish then wraps that object in ports of closures for checkout,
 * package refunds, batch close, tips, and voids and refunds. build has to run before publish,
 * which dereferences services_. Operations, recovery and payouts share one marker store, and the
 * host and the sign-in notice test a shared flag that the module's destructor turns false.
 */
#include "features/customers/presentation/customers_module.h"
#include "features/terminal/presentation/package_card_terminal.h"
#include "features/terminal/presentation/terminal_module.h"

#include "core/device/device_preferences.h"
#include "core/models/demo_store_mark.h"
#include "core/network/client/api_client.h"
#include "core/network/lan/roster_store.h"
#include "core/network/providers/api_client_provider.h"
#include "core/observability/obs_logger.h"
#include "core/sync/unrecorded_card_ops_changes.h"
#include "core/terminal/terminal_factories.h"
#include "core/utils/detach.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"
#include "features/card_transactions/presentation/card_batch_terminal.h"
#include "features/card_transactions/presentation/card_reversal_terminal.h"
#include "features/card_transactions/presentation/card_tip_terminal.h"
#include "features/card_transactions/presentation/card_transactions_module.h"
#include "features/checkout/presentation/checkout_module.h"
#include "features/staff/data/session_elevations.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/staff_module.h"
#include "features/terminal/data/terminal_primary_repository.h"
#include "features/terminal/presentation/api_card_reversal_holds.h"
#include "features/terminal/presentation/refund_payout_gate.h"
#include "features/terminal/presentation/terminal_messages.h"
#include "features/terminal/presentation/terminal_services.h"
#include "shared/boot/privilege_prompt.h"
#include "shared/boot/root_objects.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"

#include <QPointer>

namespace glimmerpad::terminal {

namespace {

using Json = nlohmann::ordered_json;

// The device preference that names the card vendor's cloud payments endpoint.
constexpr const char* kCloudBaseUrlKey = "codepay_cloud_base_url";

// Lets the payout driver commit through the primary repository without knowing its type. It shares
// ownership of the repository, which therefore lives at least as long as this object.
class ApiRefundPayoutCommits final : public RefundPayoutCommits {
public:
    explicit ApiRefundPayoutCommits(std::shared_ptr<TerminalPrimaryRepository> repo) : repo_(std::move(repo)) {}
    // The arguments come by value because a coroutine keeps its own copies of them in its frame,
    // while a reference could dangle once the caller moves on during the wait.
    QCoro::Task<> commit(std::string op, std::int64_t ticketId, std::optional<std::int64_t> targetId, Json body,
                         std::string key, std::optional<std::string> token) override {
        co_await repo_->commitPayout(std::move(op), ticketId, targetId, std::move(body), std::move(key), std::move(token));
    }

private:
    std::shared_ptr<TerminalPrimaryRepository> repo_;
};

// The signed-in staff member and their PIN elevations.
class SessionPayoutStaff final : public PayoutStaff {
public:
    SessionPayoutStaff(staff::StaffSessionService& session, router::PrivilegePrompt& prompt)
        : session_(&session), prompt_(&prompt) {}

    // Once the session service is destroyed the pointer reads null and every permission is
    // refused.
    bool can(Permission permission) const override { return session_ && session_->can(permission); }
    // None covers two cases: the service is gone, or nobody is signed in.
    std::optional<std::int64_t> staffId() const override {
        if (!session_ || !session_->session())
            return std::nullopt;
        return session_->session()->staff().id;
    }
    // Hands out the held elevation token and forgets it, so one elevation serves one caller. A
    // caller that did not use the token up gives it back through restoreToken.
    std::optional<std::string> takeToken() override {
        if (!session_)
            return std::nullopt;
        // auto makes a copy here, so clearing the held token on the next step does not empty the
        // value being returned.
        auto token = session_->elevations().heldElevationToken();
        session_->elevations().clearHeldElevationToken();
        return token;
    }
    // The counterpart of takeToken. With the service gone there is nowhere to put the token, and
    // it is dropped.
    void restoreToken(const std::string& token) override {
        if (session_)
            session_->elevations().restoreHeldElevationToken(token);
    }
    std::optional<std::int64_t> lastElevatedStaffId() const override {
        return session_ ? session_->elevations().lastElevatedStaffId() : std::nullopt;
    }
    // Answers false without asking when the session or the prompt is missing. No member is read
    // after the wait, so the answer does not depend on this object's state by then.
    QCoro::Task<bool> askPrivilege(Permission permission) override {
        QPointer<staff::StaffSessionService> guard(session_);
        if (!guard || !prompt_)
            co_return false;
        co_return co_await prompt_->ask(permission, QString(), router::PromptMode::elevate);
    }

private:
    // Turns null by itself when the service is destroyed, which is what the null tests in the
    // methods above rely on.
    QPointer<staff::StaffSessionService> session_;
    // A plain pointer that does not notice destruction, so the prompt has to outlive the use of
    // this object.
    router::PrivilegePrompt* prompt_;
};

} // namespace

namespace {

// The sign-in notice is a courtesy: the next card operation settles the marker anyway.
QCoro::Task<> promptTerminalRecovery(std::shared_ptr<const TerminalServices> services, std::shared_ptr<bool> alive) {
    // The flag is tested before anything else, so a notice requested after the module's
    // destruction ends without doing any work.
    if (!*alive || !services->promptRecovery)
        co_return;
    // Whatever the recovery throws ends here, so a failed notice cannot disturb the sign-in that
    // started it.
    try {
        co_await services->promptRecovery();
    } catch (...) {
    }
}

// Tells whether the primary holds the sale of this ticket under exactly this order number. The
// order number is passed on as a copy, since it is needed again after the wait.
QCoro::Task<bool> checkoutSaleRecorded(std::shared_ptr<TerminalPrimaryRepository> repo, std::int64_t ticketId,
                                       std::string merchantOrderNo) {
    const auto sale = co_await repo->saleForTicket(ticketId, merchantOrderNo);
    // The number is compared once more on the answer: a sale found for the ticket but carrying
    // another order number counts as not recorded.
    co_return sale && sale->merchantOrderNo == QString::fromStdString(merchantOrderNo);
}

// Writes its answer into a flag shared with the selector. If the read throws, the assignment is
// not reached and the flag keeps its earlier value.
QCoro::Task<> readDemonstrationFlag(boot::AppSettingReader read, std::shared_ptr<bool> demonstration) {
    // Only the exact text "true" sets the flag. A missing setting, "1" or "TRUE" all give false.
    const std::optional<std::string> value = co_await read(models::kDemoStoreSetting);
    *demonstration = value == std::optional<std::string>("true");
}

} // namespace

// Creates the objects in order of dependency: repository, selector and marker store first, then
// operations, the reversal driver, the host and the payout driver. Later objects take the earlier
// ones as shared pointers, so moving a step up would hand on something not yet made.
void TerminalModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    device::DevicePreferences& prefs = *c.read(providers::sharedPreferences);
    std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    network::ApiClientProvider* api = &c.read(providers::networkProviders)->apiClientProvider();
    // The repository receives a function instead of a client, so each call of that function asks
    // the provider for its current client.
    auto repo = objects_.keep(std::make_shared<TerminalPrimaryRepository>([api] { return api->client(); }));

    TerminalEndpoints endpoints;
    // Read once while building; a preference changed later does not alter this value.
    endpoints.cloudBaseUrl = prefs.get(kCloudBaseUrlKey).value_or("");
    TerminalFactories factories = makeTerminalFactories(
            endpoints, *c.read(providers::secureStore),
            [repo]() {
                // The inner lambda captures nothing and takes the repository as a parameter.
                // Parameters are copied into the coroutine's frame, whereas captures stay in the
                // closure object, which may be gone while the coroutine is still suspended.
                return [](std::decay_t<decltype(repo)> repo) -> QCoro::Task<std::optional<std::string>> {
                    try {
                        // A failed lookup and an unknown merchant number look the same to the
                        // factories: both answer none.
                        co_return co_await repo->latestMerchantNo();
                    } catch (...) {
                        co_return std::nullopt;
                    }
                }(repo);
            },
            logger, c.readOr(providers::tourSandboxRunning, std::function<bool()>()));
    auto selector = objects_.keep(std::make_shared<TerminalSelector>(prefs, std::move(factories), logger));
    // The demonstration store takes cards on the sandbox terminal while no terminal is set up.
    auto demonstration = std::make_shared<bool>(false);
    // The selector gets a function, so it sees the flag's value at the moment it asks, including a
    // change made after build has returned.
    selector->setDemonstrationStore([demonstration] { return *demonstration; });
    // build cannot wait for a coroutine, so the setting is read in the background. Until the
    // answer arrives the flag is false and the store counts as an ordinary one.
    utils::detach(readDemonstrationFlag(c.read(providers::appSetting), demonstration), {});
    // One marker store serves the operations, the host, the payout driver and the sign-in
    // recovery, so they all look at the same unresolved operation.
    auto markers = objects_.keep(pendingSaleStoreProvider(prefs, logger));
    // The payout records are the card transactions feature's, with the counter of all pending records.
    auto records = c.read(providers::pendingCardReversalStores)->refundPayouts;
    auto primary = objects_.keep(std::shared_ptr<PrimarySaleLookup>(std::make_shared<ApiPrimarySaleLookup>(repo)));

    // An earlier sale the recovery drops leaves the unrecorded card operations too.
    const std::shared_ptr<sync::UnrecordedCardOpsChanges> unrecorded =
        c.readOr(providers::unrecordedCardOpsChanges, std::shared_ptr<sync::UnrecordedCardOpsChanges>());
    // The provider is optional, so the pointer may be null and is tested on every call.
    const std::function<void()> saleDropped = [unrecorded] {
        if (unrecorded)
            unrecorded->raise();
    };
    // The services are filled by position, so their order must follow the struct's declaration.
    // The two waits are 180000 ms, or 3 minutes, and 660000 ms, or 11 minutes.
    auto operations = objects_.keep(std::make_shared<TerminalOperations>(
        TerminalOperationServices{selector, markers, primary, logger, epochMs, std::chrono::milliseconds(180000),
                                  std::chrono::milliseconds(660000)}));
    // The sign-in recovery below gets the same callback, so a sale dropped on either path raises
    // the same change.
    operations->setOnSaleDropped(saleDropped);
    auto holds = std::shared_ptr<CardReversalHolds>(std::make_shared<ApiCardReversalHolds>(repo));
    network::RosterStore* roster = c.read(providers::rosterStore);
    auto reversals = objects_.keep(std::make_shared<CardReversalDriver>(
        operations, holds,
        [roster](const QString& deviceId) -> std::optional<QString> {
            // A device the roster does not know gives none instead of an empty name.
            const auto name = roster->nameFor(deviceId.toStdString());
            return name ? std::optional<QString>(QString::fromStdString(*name)) : std::nullopt;
        },
        logger));

    // These closures ask the selector on each call, so a terminal set up or removed after build is
    // taken into account.
    reversals->setTerminalConfigured([selector] { return selector->paymentTerminal() != nullptr; });
    reversals->setTransportName([selector] { return std::string(transportName(selector->config().transport)); });
    reversals->setSaleLookup(primaryCardSaleLookup(repo));

    staff::StaffSessionService* session = c.read(providers::staffSessionService);
    auto payoutStaff =
        std::shared_ptr<PayoutStaff>(std::make_shared<SessionPayoutStaff>(*session, *c.read(providers::privilegePrompt)));
    KitDialogs* dialogs = c.read(providers::kitDialogs);
    // The toast is tracked, so it can disappear before the module does and the host then gets
    // null.
    const QPointer<AppToast> toast = c.read(providers::screenServices)->toast;
    const std::shared_ptr<bool> alive = alive_;
    TerminalScreenHost::Parts parts;
    // The dialogs pointer is not tracked; the flag alone keeps it from being handed out after the
    // module is destroyed.
    parts.dialogs = [dialogs, alive]() -> KitDialogs* { return *alive ? dialogs : nullptr; };
    parts.toast = [toast, alive]() -> AppToast* { return *alive ? toast.data() : nullptr; };
    parts.markers = markers;
    parts.records = records;
    parts.orderNumberOf = [repo](std::int64_t ticketId) { return repo->ticketOrderNumber(ticketId); };
    parts.staff = payoutStaff;
    // The order matters: with the flag false the session pointer is not touched. The operations
    // test this after their recovery step, so a sign-out during that step keeps a new card
    // operation from starting.
    parts.mounted = [alive, session] { return *alive && session->signedIn(); };
    auto host = objects_.keep(std::make_shared<TerminalScreenHost>(std::move(parts)));

    RefundPayoutServices ps;
    ps.records = records;
    ps.markers = markers;
    ps.commits = std::make_shared<ApiRefundPayoutCommits>(repo);
    ps.reversals = reversals;
    ps.holds = holds;
    // Built like the merchant number lookup: repository, ticket and reason travel as parameters,
    // so they stay alive in the coroutine's frame until the hold is cleared.
    ps.clearHold = [repo](std::int64_t ticketId, QString reason) {
        return [](std::decay_t<decltype(repo)> repo, std::int64_t ticketId, QString reason) -> QCoro::Task<> {
            // Kept in a local so that the holds object stays referenced throughout the wait on the
            // next step.
            const auto holds = repo->holds();
            co_await holds->clear(ticketId, reason);
        }(repo, std::move(ticketId), std::move(reason));
    };
    ps.staff = payoutStaff;
    ps.logger = logger;
    // Judged by the configured transport, whereas the reversal driver and the checkout ask whether
    // the selector yields a terminal object.
    ps.terminalConfigured = [selector] { return selector->config().transport != TerminalTransport::none; };
    ps.transportName = [selector] { return std::string(transportName(selector->config().transport)); };
    ps.dejavooTerminalIp = [selector] { return selector->dejavooTerminalIp(); };
    ps.clock = c.read(providers::cardReversalClock);
    auto payouts = objects_.keep(std::make_shared<RefundPayoutDriver>(std::move(ps)));

    auto services = std::make_shared<TerminalServices>();
    services->selector = selector;
    services->markers = markers;
    services->payoutRecords = records;
    services->operations = operations;
    services->reversals = reversals;
    services->payouts = payouts;
    services->host = host;
    // Does the sign-in recovery with its own recovery object but the shared markers and host. The
    // captures are passed on as parameters so that they outlive the closure during the wait.
    services->promptRecovery = [selector, markers, primary, logger, host, saleDropped]() {
        return [](std::decay_t<decltype(selector)> selector, std::decay_t<decltype(markers)> markers,
                  std::decay_t<decltype(primary)> primary, std::decay_t<decltype(logger)> logger,
                  std::decay_t<decltype(host)> host, std::function<void()> saleDropped) -> QCoro::Task<> {
            // Lives in the coroutine's frame, so it remains valid until the prompt has been
            // answered.
            PendingSaleRecovery recovery(
                markers, primary,
                [selector](const std::optional<std::string>& address) { return selector->cardTerminalAt(address); },
                logger, saleDropped);
            co_await recovery.promptAtLogin(host);
        }(selector, markers, primary, logger, host, saleDropped);
    };
    // Set only once the object is complete; from here on it is shared as const. The repository and
    // the staff object are kept beside it because publish needs them too.
    services_ = services;
    repo_ = repo;
    payoutStaff_ = payoutStaff;
}

namespace {

// The void or refund of the card transactions screen: its hold, its terminal step, and the marker
// of an approval kept until the screen's record of it is booked.
QCoro::Task<CardReversalStepResult> heldReversalStep(std::shared_ptr<CardReversalDriver> drivers,
                                                     std::shared_ptr<TerminalScreenHost> host, Money amount,
                                                     QString holdKey, std::string origMon,
                                                     std::optional<std::string> terminalIp,
                                                     std::optional<std::string> transNo, QString purpose,
                                                     std::int64_t ticketId, ReversalType type) {
    // The host, the driver and the texts are owned by this frame, so the step can outlast the port
    // call that started it.
    const HeldOperation held =
        co_await drivers->runHeldTerminalReversal(host, amount, std::move(holdKey), std::move(origMon),
                                                  std::move(terminalIp), std::move(transNo), std::move(purpose),
                                                  ticketId, type, true, std::nullopt, true);
    // Passes on only the refusal and the terminal's result, which is all the screen's port
    // carries.
    co_return CardReversalStepResult{held.refusal, held.result};
}

} // namespace

// No closure made here captures the module itself. Each copies the shared pointers it needs, so a
// port still held after the module's destruction finds living objects and an unmounted host.
void TerminalModule::publish(boot::AppContext& c) {
    namespace providers = boot::providers;
    c.override(providers::terminalServices, services_);
    const std::shared_ptr<const TerminalServices> services = services_;
    const std::shared_ptr<bool> alive = alive_;
    c.override(providers::terminalRecoveryPrompt,
               std::function<QCoro::Task<>()>([services, alive] { return promptTerminalRecovery(services, alive); }));

    // The checkout's side: without a configured terminal, cards are taken on a stand-alone machine.
    checkout::CheckoutTerminalPort port;
    const auto selector = services_->selector;
    port.hasTerminal = [selector] { return selector->paymentTerminal() != nullptr; };
    port.transport = [selector] { return QString::fromLatin1(transportName(selector->config().transport)); };
    // The port and the operation order their arguments differently, so they are matched by hand
    // here. The two true values keep the marker when an e-gift sale is reused and when a sale is
    // approved.
    port.sale = [ops = services_->operations, host = services_->host](Money charge, std::int64_t ticketId, Money tip,
                                                                      std::set<std::string>* reused, bool egift) {
        return ops->runTerminalSale(host, charge, ticketId, egift, true, true, reused, tip);
    };
    // The same store the sale writes to, so the checkout can find the marker that an approval
    // leaves behind.
    port.markers = services_->markers;
    const auto repo = repo_;
    // The work sits in a free coroutine that takes the repository by value, so this closure may be
    // destroyed before the answer arrives.
    port.saleRecorded = [repo](std::int64_t ticketId, std::string merchantOrderNo) {
        return checkoutSaleRecorded(repo, ticketId, std::move(merchantOrderNo));
    };
    // Passed as a copy and not moved, because the tip and reversal ports below still take
    // hasTerminal from it.
    c.override(providers::checkoutTerminal, port);
    // A customer package's card money back.
    c.override(providers::packageCardTerminal, packageCardTerminalPort(services_));

    // The card transactions screen's batch close.
    card_transactions::CardBatchTerminal batch;
    batch.close = [ops = services_->operations, host = services_->host] { return ops->runTerminalBatchClose(host); };
    batch.scope = [selector] { return QString::fromStdString(selector->cardBatchScope()); };
    batch.failureMessage = [](const PaymentResult& result) { return terminalFailureMessage(result); };
    c.override(providers::cardBatchTerminal, batch);

    // The card transactions screen's tip adjustment.
    CardTipTerminalPort tip;
    tip.hasTerminal = port.hasTerminal;
    tip.transport = [selector] { return std::string(transportName(selector->config().transport)); };
    // The sale's own terminal address is passed along, since the adjustment goes to that terminal
    // when the address is known.
    tip.tipAdjust = [ops = services_->operations, host = services_->host](
                        std::string merchantOrderNo, std::optional<std::string> saleTerminalIp, Money cardAmount,
                        Money tipAmount, std::optional<std::string> transNo) {
        return ops->runTerminalTipAdjust(host, std::move(merchantOrderNo), std::move(saleTerminalIp), cardAmount,
                                         tipAmount, std::move(transNo));
    };
    tip.failureMessage = [](const PaymentResult& result) { return terminalFailureMessage(result); };
    c.override(providers::cardTipTerminal, tip);

    // The card transactions screen's void and refund, under the primary's hold, keeping an
    // approval's marker until the screen's record of it is booked.
    CardReversalTerminal reversal;
    reversal.hasTerminal = port.hasTerminal;
    reversal.transport = tip.transport;
    reversal.reverse = [drivers = services_->reversals, host = services_->host](
                           Money amount, QString holdKey, std::string origMon, std::optional<std::string> terminalIp,
                           std::optional<std::string> transNo, QString purpose, std::int64_t ticketId,
                           ReversalType type) {
        return heldReversalStep(drivers, host, amount, std::move(holdKey), std::move(origMon), std::move(terminalIp),
                                std::move(transNo), std::move(purpose), ticketId, type);
    };
    reversal.clearKeptMarker = [drivers = services_->reversals](const std::string& merchantOrderNo) {
        drivers->clearKeptMarker(merchantOrderNo);
    };
    reversal.failureText = tip.failureMessage;
    // Uses the payout driver's staff object, so both work with the same session and the same held
    // elevation token.
    reversal.payoutManager = [staff = payoutStaff_] { return requirePayoutManager(staff); };
    c.override(providers::cardReversalTerminal, reversal);
}

} // namespace glimmerpad::terminal
