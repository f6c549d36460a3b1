/*
 * Gathers what the checkout dialog needs into a factory of callbacks and repositories, and gives
 * the cart a way to open that dialog. build() takes pointers out of the other modules and captures
 * them, so those modules must be built before it runs and what they point to must last as long as
 * the launcher uses it. Each run of the factory makes a new set of services around the same shared
 * repositories. The opener turns the cart's state into dialog inputs, waits for the dialog and
 * reports whether the sale completed.
 */
#include "app/boot/modules/checkout_module.h"
#include "features/terminal/data/terminal_primary_repository.h"

#include "app/boot/modules/cart_module.h"
#include "app/boot/modules/network_module.h"
#include "app/boot/modules/observability_module.h"
#include "app/boot/modules/printing_module.h"
#include "app/boot/modules/sign_in_module.h"
#include "app/boot/modules/sync_module.h"
#include "app/boot/modules/terminal_module.h"
#include "core/data/domain_bus.h"
#include "core/network/providers/api_client_provider.h"
#include "core/printing/auto_print.h"
#include "core/printing/receipt_service.h"
#include "features/cart/data/cart_checkout.h"
#include "features/checkout/data/checkout_benefits.h"
#include "features/checkout/presentation/checkout_launcher.h"
#include "features/checkout/presentation/checkout_module.h"
#include "features/customers/data/customer_package_repository.h"
#include "features/staff/data/staff_dto.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/data/time_clock_repository.h"
#include "features/terminal/presentation/terminal_operations.h"
#include "features/terminal/presentation/terminal_screen_host.h"
#include "features/terminal/presentation/terminal_services.h"
#include "shared/boot/app_context.h"
#include "shared/boot/privilege_prompt.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

namespace glimmerpad::boot {

namespace {

// Takes the first letter of the first two words, so "ana maria lopez" gives "AM" and a single word
// gives one letter. Repeated or outer spaces make no empty words, and a name that is blank gives
// "?".
QString initialsOf(const QString& name) {
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    QString out = words[0].left(1).toUpper();
    if (words.size() > 1)
        out += words[1].left(1).toUpper();
    return out;
}

} // namespace

void CheckoutModule::build(NetworkModule& network, ObservabilityModule& obs, PrintingModule& printing,
                           SignInModule& signIn, SyncModule& sync, TerminalModule& terminal,
                           router::PrivilegePrompt& prompt, QPointer<AppToast> toast, CartModule& cart,
                           data::DomainBus* bus, staff::StaffScheduleCache* schedule) {
    network::ApiClientProvider* api = &network.providers().apiClientProvider();
    // The provider is asked for its client at each use instead of once here, so the repositories
    // below do not hold on to the client that was current at build time.
    const checkout::ClientSource client = [api] { return api->client(); };
    auto quotes = std::make_shared<checkout::CheckoutQuoteRepository>(client);
    auto previews = std::make_shared<checkout::TenderPreviewRepository>(client);
    auto repository = std::make_shared<checkout::CheckoutRepository>(client);
    auto storeReads = std::make_shared<checkout::CheckoutStoreReads>(client);
    // No area of the primary serves gift card lookups or e-gift deductions yet.
    auto giftCards = std::make_shared<checkout::UnavailableGiftCards>();
    auto egift = std::make_shared<checkout::UnavailableEgift>();
    network::MoneyFailureNotifier* failures = &network.moneyFailures();
    const ObservabilityModule* o = &obs;
    printing::ReceiptServiceProvider* receipts = printing.receipts();
    staff::StaffSessionService* session = &signIn.session();
    router::PrivilegePrompt* privilege = &prompt;
    std::shared_ptr<terminal::PendingSaleStore> pendingSales = sync.pendingSales();
    const std::shared_ptr<const terminal::TerminalServices> terminals = terminal.services();

    // This is a copy of the cart's picker as it stands now, so the cart must have its picker
    // before this build runs; one set later would not reach the checkout.
    const auto picker = cart.customerPicker();
    QPointer<data::DomainBus> tickets = bus;
    const QPointer<staff::StaffScheduleCache> staffSchedule = schedule;
    // Everything is captured by value because the launcher keeps this factory after build() has
    // returned. The bus, the staff schedule and the toast are held as QPointers, which turn null
    // when their object is destroyed, and are tested before each use.
    auto services = [=]() {
        checkout::CheckoutDialogServices s;
        s.quotes = quotes;
        s.previews = previews;
        s.checkout = repository;
        s.giftCards = giftCards;
        s.egift = egift;
        s.storeReads = storeReads;
        s.pendingSales = pendingSales;
        // True only when the primary returns an object for this ticket that carries the same order
        // number. A missing sale or a reply of another shape gives false, and a missing field
        // reads as an empty string instead of throwing.
        s.cardSaleRecorded = [api](std::int64_t ticketId, std::string merchantOrderNo) -> QCoro::Task<bool> {
            terminal::TerminalPrimaryRepository journal([api] { return api->client(); });
            const auto sale = co_await journal.saleForTicket(ticketId, merchantOrderNo);
            co_return sale && sale->is_object() && sale->value("merchantOrderNo", std::string()) == merchantOrderNo;
        };
        // Both the operations and the selector are needed for integrated card sales. If either is
        // missing, the other branch reports no terminal and leaves terminalSale unset, so callers
        // have to look at hasTerminal first.
        if (terminals && terminals->operations && terminals->selector) {
            // Without a configured terminal, cards are taken on a stand-alone machine and confirmed.
            const auto selector = terminals->selector;
            // Evaluated at each call, so the answer follows the selector's present choice and not
            // the one at the time the dialog opened.
            s.hasTerminal = [selector] { return selector->paymentTerminal() != nullptr; };
            s.terminalTransport = [selector] {
                return QString::fromLatin1(terminal::transportName(selector->config().transport));
            };
            // Every checkout charge keeps its marker on approval: the checkout removes it once the
            // primary has the sale, so a charge is never left unrecorded.
            // An e-gift sale reused from an earlier attempt is parked before its marker is cleared.
            s.terminalSale = [ops = terminals->operations, host = terminals->host](
                                 Money charge, std::int64_t ticketId, Money tip, std::set<std::string>* reused,
                                 bool egift) {
                // The order of arguments differs from the callback's: the tip arrives third but is
                // passed last, after the set of reused sales.
                return ops->runTerminalSale(host, charge, ticketId, egift, true, true, reused, tip);
            };
            // Replaces the sync module's store assigned above, so it has to come after that
            // assignment. Without a terminal the sync module's store stays in place.
            s.pendingSales = terminals->markers;
        } else {
            s.hasTerminal = [] { return false; };
            s.terminalTransport = [] { return QStringLiteral("none"); };
        }
        // Without a receipt provider, this and the two callbacks below do nothing, so a sale can
        // still complete where nothing prints.
        s.autoPrint = [receipts](std::int64_t ticketId, bool hasCard, bool openDrawer) {
            if (receipts)
                printing::autoPrintCompletedTicket(*receipts, hasCard, openDrawer, ticketId);
        };
        s.openDrawer = [receipts] {
            if (receipts)
                printing::openCashDrawerOnCompletion(*receipts);
        };
        s.printReceipt = [receipts](std::int64_t ticketId) -> QCoro::Task<> {
            if (receipts)
                co_await receipts->service()->print(ticketId);
        };
        // The session is read when the callback runs, so a change of staff member while the dialog
        // is open is seen. Nobody signed in gives no id.
        s.staffId = [session]() -> std::optional<std::int64_t> {
            if (const auto current = session->current())
                return current->staffId;
            return std::nullopt;
        };
        // An empty token counts as no token, so callers never receive an empty string to send.
        s.sessionActionToken = [session]() -> std::optional<std::string> {
            if (const auto current = session->current(); current && !current->actionToken.empty())
                return current->actionToken;
            return std::nullopt;
        };
        s.can = [session](Permission p) { return session->can(p); };
        // A granted approval leaves its token for the next request; the checkout keeps it itself.
        s.askApproval = [session, privilege](Permission p) -> QCoro::Task<std::optional<std::string>> {
            const bool granted = co_await privilege->ask(p, QString(), router::PromptMode::elevate);
            if (!granted)
                co_return std::nullopt;
            // The token is copied out before the session's copy is cleared. Clearing it keeps a
            // later, unrelated request from picking up this approval. An approval granted without
            // a held token returns none, which the caller cannot tell from a refusal.
            auto token = session->heldElevationToken();
            if (token)
                session->clearHeldElevationToken();
            co_return token;
        };
        s.customerPackages = [api](std::int64_t customerId) -> QCoro::Task<std::vector<models::CustomerPackageDto>> {
            customers::CustomerPackageRepository repository(api->client());
            std::vector<models::CustomerPackageDto> out;
            for (const auto& p : co_await repository.forCustomer(customerId))
                out.push_back(p.forSale());
            co_return out;
        };
        s.pickCustomer = picker;
        s.serviceCategories = [api]() { return checkout::readServiceCategories(api->client()); };
        s.activeStaff = [api]() -> QCoro::Task<std::vector<checkout::TipSplitStaffMember>> {
            std::vector<checkout::TipSplitStaffMember> out;
            for (const auto& member : co_await staff::fetchActiveStaff(api->client()))
                out.push_back({member.id, member.name});
            co_return out;
        };
        // Asks who is working or on time off at the moment of the call. If the schedule cache is
        // gone, both sets come back empty instead of failing.
        s.staffNow = [staffSchedule]() -> QCoro::Task<checkout::TipSplitStaffNow> {
            if (!staffSchedule)
                co_return checkout::TipSplitStaffNow{};
            const auto sets = co_await staffSchedule->staffWorkingAt(
                QString::fromStdString(staff::TimeClockRepository::instantText(QDateTime::currentDateTime())));
            co_return checkout::TipSplitStaffNow{sets.onTimeOff, sets.working};
        };
        s.reportFailure = [failures](const network::MoneyFailure& f) { failures->report(f); };
        s.reportEvent = [o](const network::ClientEvent& e) { o->reportWarning(e.type, e.message, e.context, nullptr); };
        // An e-gift change on the primary: the ticket screens that opened checkout read again.
        s.ticketChanged = [tickets](std::int64_t) {
            if (tickets)
                tickets->invalidateDomains({data::DataDomain::tickets});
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
    // The launcher receives the factory itself, not a finished set of services. objects_ owns the
    // launcher, and launcher_ only points to it.
    launcher_ = objects_.keep(std::make_unique<checkout::CheckoutLauncher>(services));

    checkout::CheckoutLauncher* launcher = launcher_;
    // The cart is captured by reference and read when a checkout opens, so it must outlive this
    // opener, and appendTo() gives the target of that moment.
    cart.setCheckoutOpener([launcher, &cart](std::int64_t ticketId, checkin::CartStatePtr sale) -> QCoro::Task<bool> {
        // The flag is shared between this coroutine and the completion callback, so the callback
        // stays valid even if it is held longer than the coroutine runs. It stays false when the
        // dialog closes without completing.
        auto completed = std::make_shared<bool>(false);
        checkout::CheckoutDialogInputs in;
        // The ticket is already written when the cart opens the checkout, so there is nothing to
        // create and its id is returned at once.
        in.ensureTicket = [ticketId]() -> QCoro::Task<std::int64_t> { co_return ticketId; };
        in.existingTicketId = ticketId;
        // For a new sale appendTo() is empty, which leaves no source ticket and sets
        // hasAppointment to false. When the cart adds to ticket 42, both fields reflect that
        // ticket.
        in.collectedFromTicketId = cart.appendTo();
        in.hasAppointment = cart.appendTo().has_value();
        const QString guest = tr3(QStringLiteral("Guest"), QStringLiteral("訪客"), QStringLiteral("访客"));
        in.customerName = sale->selectedCustomer ? sale->selectedCustomer->name : guest;
        in.initials = initialsOf(in.customerName);
        in.customerId = sale->customerId();
        in.lines = checkin::checkoutLinesOf(*sale);
        in.notes = sale->notes;
        in.onCompleted = [completed] { *completed = true; };
        // Needs in.lines filled in first, since the edit callbacks start from those lines. The
        // inputs are moved away by show() below, so nothing may read them after that.
        in.edits = cart.checkoutLineEdits(in.lines);
        in.ensureRedeemApproval = cart.redeemApproval();
        co_await launcher->show(std::move(in));
        co_return *completed;
    });

}

// Must follow build(); before it launcher_ is still null, and null is what would be published.
void CheckoutModule::publish(AppContext& c) {
    c.override(providers::checkoutLauncher, launcher_);
}

} // namespace glimmerpad::boot
