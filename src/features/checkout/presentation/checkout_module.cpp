/*
 * Wires the checkout to the rest of the app. build() reads the app's providers, makes one set of
 * repositories and keeps a launcher whose services function is run for each dialog shown, so
 * successive sales share the repositories but get their own service set. publish() then puts the
 * launcher, the customer picker, the refusal texts and the quote lookup into the context for other
 * screens. It hands out the launcher that build() sets, so build() has to run first. The free
 * coroutines at the top do the asynchronous work behind several of those services.
 */
#include "features/checkout/presentation/checkout_module.h"

#include "core/network/client/money_failure.h"
#include "core/network/providers/api_client_provider.h"
#include "core/observability/obs_logger.h"
#include "core/printing/auto_print.h"
#include "core/printing/receipt_service.h"
#include "features/checkout/data/checkout_benefits.h"
#include "features/checkout/data/egift_repository.h"
#include "features/checkout/data/gift_card_repository.h"
#include "features/card_transactions/presentation/card_reversal_refusals.h"
#include "features/card_transactions/presentation/unbooked_charges_queue.h"
#include "features/checkout/data/checkout_quote.h"
#include "features/checkout/presentation/checkout_launcher.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "shared/boot/store_rates.h"
#include "features/customers/data/customer_package_repository.h"
#include "features/staff/data/staff_dto.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/data/time_clock_repository.h"
#include "features/staff/presentation/staff_module.h"
#include "shared/boot/privilege_prompt.h"
#include "shared/boot/root_objects.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"

#include <QPointer>

namespace glimmerpad::checkout {

namespace {

// A granted approval leaves its token for the next request; the checkout keeps it itself.
QCoro::Task<std::optional<std::string>> checkoutApproval(QPointer<staff::StaffSessionService> session,
                                                         router::PrivilegePrompt* prompt, Permission permission) {
    const bool granted = co_await prompt->ask(permission, QString(), router::PromptMode::elevate);
    // The session is tested after the wait, since it may have gone while the prompt was open.
    if (!granted || !session)
        co_return std::nullopt;
    auto token = session->heldElevationToken();
    // Taken out of the session once copied, so that a later request cannot pick up the same
    // approval as well.
    if (token)
        session->clearHeldElevationToken();
    // Still empty when approval was granted but the session held no token; the caller sees that
    // just as it sees a refusal.
    co_return token;
}

QCoro::Task<std::vector<models::CustomerPackageDto>> checkoutCustomerPackages(network::ApiClientProvider* api,
                                                                              std::int64_t customerId) {
    // The repository lives in the coroutine's frame, so it stays alive across the wait below.
    customers::CustomerPackageRepository repository(api->client());
    std::vector<models::CustomerPackageDto> out;
    for (const auto& p : co_await repository.forCustomer(customerId))
        out.push_back(p.forSale());
    co_return out;
}

QCoro::Task<std::vector<TipSplitStaffMember>> checkoutActiveStaff(network::ApiClientProvider* api) {
    std::vector<TipSplitStaffMember> out;
    for (const auto& member : co_await staff::fetchActiveStaff(api->client()))
        out.push_back({member.id, member.name});
    co_return out;
}

QCoro::Task<TipSplitStaffNow> checkoutStaffNow(QPointer<staff::StaffScheduleCache> schedule) {
    // With no schedule both sets come back empty, which reads as nobody off and nobody working
    // rather than as a failure.
    if (!schedule)
        co_return TipSplitStaffNow{};
    const auto sets = co_await schedule->staffWorkingAt(
        QString::fromStdString(staff::TimeClockRepository::instantText(QDateTime::currentDateTime())));
    co_return TipSplitStaffNow{sets.onTimeOff, sets.working};
}

// A named coroutine rather than a coroutine lambda: its parameters are copied into its own frame,
// whereas a lambda's captures stay in the lambda object and could be gone when the work resumes.
// The other service coroutines here follow the same pattern.
QCoro::Task<> printCheckoutReceipt(printing::ReceiptServiceProvider* receipts, std::int64_t ticketId) {
    co_await receipts->service()->print(ticketId);
}

} // namespace

// Until another picker is put in its place, asking for a customer completes with none chosen.
CheckoutModule::CheckoutModule(boot::RootObjects& objects)
    : objects_(objects), customerPicker_("checkoutCustomerPicker", []() -> QCoro::Task<std::optional<models::CustomerDto>> {
          co_return std::nullopt;
      }) {}

void CheckoutModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    network::ApiClientProvider* api = &c.read(providers::networkProviders)->apiClientProvider();
    // The repositories receive a function instead of a client, so the provider can be asked at the
    // time of a request and not just once at start-up.
    const ClientSource client = [api] { return api->client(); };
    auto quotes = std::make_shared<CheckoutQuoteRepository>(client);
    auto previews = std::make_shared<TenderPreviewRepository>(client);
    auto repository = std::make_shared<CheckoutRepository>(client);
    auto storeReads = std::make_shared<CheckoutStoreReads>(client);
    auto giftCards = std::make_shared<GiftCardRepository>(client);
    auto egift = std::make_shared<EgiftRepository>(client);
    network::MoneyFailureNotifier* failures = c.read(providers::moneyFailures);
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    printing::ReceiptServiceProvider* receipts = c.read(providers::receiptService);
    // The session, schedule and toast are held through QPointer and tested before use. The API
    // provider, receipts, prompt and failure notifier are captured as bare pointers, so they must
    // outlive the launcher.
    const QPointer<staff::StaffSessionService> session = c.read(providers::staffSessionService);
    router::PrivilegePrompt* prompt = c.read(providers::privilegePrompt);
    const CheckoutTerminalPort terminal = c.read(providers::checkoutTerminal);
    const auto picker = customerPicker_.reader();
    const QPointer<staff::StaffScheduleCache> schedule = c.read(providers::staffSchedule);
    const QPointer<AppToast> toast = c.read(providers::screenServices)->toast;

    // Captures by value because the launcher calls this long after build() has returned; a
    // reference to a local here would dangle.
    auto services = [=]() {
        CheckoutDialogServices s;
        s.quotes = quotes;
        s.previews = previews;
        s.checkout = repository;
        s.giftCards = giftCards;
        s.egift = egift;
        s.storeReads = storeReads;
        s.cardSaleRecorded = terminal.saleRecorded;
        // Without a configured terminal, cards are taken on a stand-alone machine and confirmed.
        s.hasTerminal = terminal.hasTerminal;
        s.terminalTransport = terminal.transport;
        // Every checkout charge keeps its marker on approval: the checkout removes it once the
        // primary has the sale, so a charge is never left unrecorded.
        s.terminalSale = terminal.sale;
        s.pendingSales = terminal.markers;
        s.autoPrint = [receipts](std::int64_t ticketId, bool hasCard, bool openDrawer) {
            // The order differs from the callback's: the ticket id comes first there and last
            // here. Integers and bools convert to each other silently, so swapped arguments would
            // still compile.
            printing::autoPrintCompletedTicket(*receipts, hasCard, openDrawer, ticketId);
        };
        s.openDrawer = [receipts] { printing::openCashDrawerOnCompletion(*receipts); };
        s.printReceipt = [receipts](std::int64_t ticketId) { return printCheckoutReceipt(receipts, ticketId); };
        s.staffId = [session]() -> std::optional<std::int64_t> {
            if (!session)
                return std::nullopt;
            if (const auto current = session->current())
                return current->staffId;
            return std::nullopt;
        };
        s.sessionActionToken = [session]() -> std::optional<std::string> {
            if (!session)
                return std::nullopt;
            // An empty token is turned into no token, so callers need to test only the optional.
            if (const auto current = session->current(); current && !current->actionToken.empty())
                return current->actionToken;
            return std::nullopt;
        };
        // Without a session every permission is refused.
        s.can = [session](Permission p) { return session && session->can(p); };
        s.askApproval = [session, prompt](Permission p) { return checkoutApproval(session, prompt, p); };
        s.customerPackages = [api](std::int64_t customerId) { return checkoutCustomerPackages(api, customerId); };
        s.pickCustomer = picker;
        s.serviceCategories = [api]() { return readServiceCategories(api->client()); };
        s.activeStaff = [api] { return checkoutActiveStaff(api); };
        s.staffNow = [schedule] { return checkoutStaffNow(schedule); };
        s.reportFailure = [failures](const network::MoneyFailure& f) { failures->report(f); };
        s.reportEvent = [logger](const network::ClientEvent& e) {
            obs::ObsEventDraft draft;
            draft.type = e.type;
            // Events from the checkout are logged as warnings whatever their type, although they
            // go through reportError().
            draft.severity = obs::ObsSeverity::warning;
            draft.message = e.message;
            draft.context = e.context;
            logger->reportError(std::move(draft));
        };
        s.toast = [toast](const QString& text, bool error) {
            if (!toast)
                return;
            if (error)
                toast->error(text);
            else
                toast->success(text);
        };
        return s;
    };
    // keep() takes over ownership from the unique_ptr; launcher_ merely refers to the kept object.
    launcher_ = objects_.keep(std::make_unique<CheckoutLauncher>(services));
    launcher_->setDialogs(c.read(providers::kitDialogs));
    // The rates the dialog shows beside what the primary charges: the store's, as last read.
    const auto rates = c.readOr(providers::storeRates, std::function<std::optional<boot::StoreRates>()>());
    // The provider is optional: without it no fill is set, and the launcher skips that step.
    if (rates)
        launcher_->setRates([rates](CheckoutDialogInputs& in) {
            // Read each time a sale is shown, so rates that changed since the last sale reach the
            // next one.
            const std::optional<boot::StoreRates> r = rates();
            if (!r)
                return;
            in.serviceTaxRate = r->serviceTaxRate;
            in.productTaxRate = r->productTaxRate;
            // Tips are replaced separately from the taxes: a store with tax rates but no tip rates
            // overwrites both taxes and leaves the sale's own tips in place.
            if (r->tipRates)
                in.tipRates = *r->tipRates;
        });
}

namespace {

QCoro::Task<std::vector<card_transactions::UnbookedQuotedCharge>> unbookedChargesOfQuote(network::ApiClientProvider* api,
                                                                                        std::int64_t ticketId) {
    // The quote repository of build() is local to that method, so this lookup makes its own for
    // the one request.
    CheckoutQuoteRepository quotes([api] { return api->client(); });
    CheckoutQuoteRequest request;
    request.ticketId = ticketId;
    // A failure is not caught here; it passes to whoever awaits the lookup, so it cannot be
    // mistaken for a ticket with no unbooked charges.
    const CheckoutQuoteResult quote = co_await quotes.quoteRequest(std::move(request));
    std::vector<card_transactions::UnbookedQuotedCharge> out;
    for (const auto& c : quote.unbookedCharges)
        out.push_back({c.id, c.applicable, c.reason});
    co_return out;
}

} // namespace

void CheckoutModule::publish(boot::AppContext& c) {
    c.override(boot::providers::checkoutLauncher, launcher_);
    c.override(boot::providers::checkoutCustomerPicker, customerPicker_);
    // The card transactions screen's void and refund word their refusals as the ticket screens do.
    CardReversalRefusalTexts refusals;
    // The roster travels in the options, so the refusal text can draw on the device names the
    // calling screen knows.
    refusals.preview = [](const std::exception_ptr& failure, const DeviceNameLookup& roster) {
        ticket::RefusalOptions options;
        options.roster = roster;
        return ticket::refundPreviewRefusalMessage(failure, options);
    };
    refusals.record = [](const std::exception_ptr& failure) { return ticket::cardReversalRecordRefusal(failure); };
    refusals.deposit = [](const std::string& code, const nlohmann::json& body) {
        return ticket::billDepositErrorText(code, body);
    };
    c.override(boot::providers::cardReversalRefusalTexts, refusals);
    // The unbooked charges queue's Apply asks the ticket's quote whether it still takes the charge.
    network::ApiClientProvider* api = &c.read(boot::providers::networkProviders)->apiClientProvider();
    // The lookup captures just the API provider, not this module, so it depends on the provider's
    // lifetime alone.
    c.override(boot::providers::unbookedChargeQuote,
               std::function<QCoro::Task<std::vector<card_transactions::UnbookedQuotedCharge>>(std::int64_t)>(
                   [api](std::int64_t ticketId) { return unbookedChargesOfQuote(api, ticketId); }));
}

} // namespace glimmerpad::checkout
