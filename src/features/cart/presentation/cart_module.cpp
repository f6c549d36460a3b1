/*
 * Builds the cart feature's objects from the application's providers, wires their callbacks to
 * each other and publishes the results for other screens. build() has to run before publish(),
 * which hands out the pointers it created. The objects share the append target, which they read
 * through callbacks at the time of use; it changes through setAppendTarget so that the append
 * privilege, the line owners and the panel follow. The panel opens a checkout through
 * openCheckout, which gathers the dialog's inputs and line-edit callbacks from the same ports.
 */
#include "features/cart/presentation/cart_module.h"

#include "core/network/client/api_client.h"
#include "core/utils/name_utils.h"
#include "core/network/client/money_failure.h"
#include "core/network/providers/api_client_provider.h"
#include "core/observability/obs_logger.h"
#include "features/cart/data/api_cart_quote_source.h"
#include "features/cart/data/append_privilege_notifier.h"
#include "features/cart/data/cart_add_items.h"
#include "features/cart/data/cart_add_ons.h"
#include "features/cart/data/cart_checkout.h"
#include "features/cart/data/cart_customer_change.h"
#include "features/cart/data/cart_ticket_writer.h"
#include "features/cart/data/cart_zero_due.h"
#include "features/cart/presentation/cart_checkout_line_edits.h"
#include "features/cart/presentation/cart_customer_picker.h"
#include "features/cart/presentation/cart_open_price_gate.h"
#include "features/cart/presentation/cart_panel_view_model.h"
#include "features/cart/presentation/cart_staff_pick.h"
#include "features/cart/presentation/desk_dialogs.h"
#include "features/checkout/presentation/checkout_launcher.h"
#include "features/checkout/presentation/checkout_module.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "features/customers/data/customer_membership_repository.h"
#include "features/customers/data/customer_notes_repository.h"
#include "features/customers/data/customer_package_repository.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/presentation/customer_dialog_ports.h"
#include "features/customers/presentation/customer_dialogs.h"
#include "features/customers/presentation/customer_quick_add.h"
#include "features/customers/presentation/customers_module.h"
#include "features/settings/presentation/catalogue_module.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/staff_module.h"
#include "shared/boot/privilege_prompt.h"
#include "shared/boot/root_objects.h"
#include "shared/boot/shell_navigation.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"

#include <QDebug>
#include <QPointer>

namespace glimmerpad::checkin {

namespace {

// The customer the cart's quick add saved, as the directory lists them (a customer already on that
// phone keeps their own name and tags); the alerts always come from that customer's notes, by id.
QCoro::Task<std::optional<models::CustomerDto>> cartQuickAdd(customers::CustomerDialogPorts* ports, KitDialogs* dialogs,
                                                             ClientSource client, std::optional<QString> name) {
    // None here means no customer came out of the dialog, and nothing is searched or read.
    const std::optional<customers::QuickAddedCustomer> added =
        co_await customers::quickAddCustomer(*ports, *dialogs, std::move(name));
    if (!added)
        co_return std::nullopt;
    models::CustomerDto customer;
    customer.id = added->id;
    customer.name = added->name;
    if (!added->phone.isEmpty())
        customer.phone = added->phone;
    customers::CustomerRepository repository(client());
    // The phone is the search text when there is one, otherwise the name. The search may return
    // other customers as well, so only a row with the saved id replaces the record filled in
    // above. If no row has that id, the record stands with its id, name and any phone.
    const QString searchText = added->phone.isEmpty() ? added->name : added->phone;
    const std::vector<models::CustomerDto> matches = co_await repository.search(searchText);
    for (const auto& found : matches)
        if (found.id == added->id)
            customer = found;
    customers::CustomerNotesRepository notes(client());
    const auto noteList = co_await notes.list(added->id);
    const auto alerts = customers::customerAlertsOf(noteList);
    co_return customer.withAlerts(alerts.alertNotes, alerts.allergyNotes, alerts.isBlacklisted);
}

QCoro::Task<std::vector<models::CustomerDto>> cartSearchCustomers(ClientSource client, QString text) {
    customers::CustomerRepository repository(client());
    co_return co_await repository.search(std::move(text));
}

QCoro::Task<bool> cartCustomerAlerts(customers::CustomerDialogPorts* ports, std::int64_t customerId) {
    co_return co_await runCustomerAlertChain(customerId, ports->alertPorts());
}

// A manager approves: the approval covers the redemption writes that asked only. Its token is kept
// by the cart and the device's session drops the elevation at once.
QCoro::Task<std::optional<std::string>> cartRedeemApproval(QPointer<staff::StaffSessionService> session,
                                                           router::PrivilegePrompt* prompt) {
    if (!session)
        co_return std::nullopt;
    // Kept as a named local so that it stays in the coroutine's frame for as long as askPrivilege
    // is awaited. The prompt runs in elevate mode.
    const staff::PrivilegeAsk ask = [prompt](Permission p, PermissionSet, QString route) {
        return prompt->ask(p, std::move(route), router::PromptMode::elevate);
    };
    const std::optional<staff::PrivilegeGrant> grant =
        co_await staff::askPrivilege(*session, ask, Permission::editOrderItems);
    if (!grant)
        co_return std::nullopt;
    // The token is copied out before end() closes the grant. A caller gets none both when no
    // approval was given and when the grant carries no token.
    std::optional<std::string> token = grant->token();
    grant->end();
    co_return token;
}

// Differs from cartRedeemApproval in handing over the grant itself, not ended here, so its
// lifetime is up to the caller. A session that is already gone answers none without prompting.
QCoro::Task<std::optional<staff::PrivilegeGrant>> cartAddItemsPrivilege(QPointer<staff::StaffSessionService> session,
                                                                        router::PrivilegePrompt* prompt, Permission p,
                                                                        PermissionSet also, QString route) {
    if (!session)
        co_return std::nullopt;
    const staff::PrivilegeAsk ask = [prompt](Permission permission, PermissionSet, QString forRoute) {
        return prompt->ask(permission, std::move(forRoute), router::PromptMode::elevate);
    };
    co_return co_await staff::askPrivilege(*session, ask, p, also, std::move(route));
}

// Converts each package with forSale() before the cart sees it. A failed read is not caught here:
// openCheckout catches it and goes on without packages, and other callers have to expect the
// exception.
QCoro::Task<std::vector<models::CustomerPackageDto>> cartPackagesOf(ClientSource client, std::int64_t customerId) {
    customers::CustomerPackageRepository repository(client());
    std::vector<models::CustomerPackageDto> out;
    for (const auto& p : co_await repository.forCustomer(customerId))
        out.push_back(p.forSale());
    co_return out;
}

QCoro::Task<std::optional<models::MembershipTierDto>> cartTierOf(ClientSource client, std::int64_t customerId) {
    customers::CustomerMembershipRepository repository(client());
    co_return co_await repository.fetchCustomerTier(customerId);
}

// Takes the guarded pointer by value, so a panel destroyed before the call answers false, meaning
// no approval, instead of being dereferenced.
QCoro::Task<bool> cartRedeemApprovalForEdits(QPointer<CartPanelViewModel> panel) {
    if (!panel)
        co_return false;
    co_return co_await panel->ensureRedeemApprovalForEdits();
}

} // namespace

// Creation order matters: the cart, ports and editors come first because later objects store
// pointers to them, and the panel comes last because it takes over the filled-in dependencies.
// Many callbacks capture this module and read its members when they run, so the module must stay
// at the same address and outlive the objects that hold them.
void CartModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    network::ApiClientProvider* api = &c.read(providers::networkProviders)->apiClientProvider();
    // Asks the provider for its client on every use, so no repository is tied to the client that
    // existed when the cart was built.
    const ClientSource client = [api] { return api->client(); };
    client_ = client;
    network::MoneyFailureNotifier* failures = c.read(providers::moneyFailures);
    const QPointer<staff::StaffSessionService> session = c.read(providers::staffSessionService);
    router::PrivilegePrompt* prompt = c.read(providers::privilegePrompt);
    customers::CustomerDialogPorts* customerDialogs = c.read(providers::customerDialogs);
    staff::StaffScheduleCache* schedule = c.read(providers::staffSchedule);
    boot::ShellNavigation* navigation = c.read(providers::shellNavigation);
    const std::shared_ptr<const ScreenServices> screens = c.read(providers::screenServices);
    KitDialogs* dialogs = c.read(providers::kitDialogs);
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    launcher_ = c.read(providers::checkoutLauncher);

    // The append target is given as a callback, not a value: it is set and cleared long after the
    // notifier is built, and a copy would stay at what it was here.
    cart_ = objects_.keep(std::make_unique<CartNotifier>(CartNotifier::Ports{
        std::make_shared<ApiCartQuoteSource>(client), [this] { return appendTo_; },
        [failures](const network::MoneyFailure& f) { failures->report(f); }, [] { return network::newIdempotencyKey(); }}));
    auto* checkIn = objects_.keep(std::make_unique<CheckInRepository>(client));
    auto* tickets = objects_.keep(std::make_unique<ApiCartTicketPort>(client));
    CertificatePort* certificates = c.read(providers::certificatePort).get();
    auto* linePort = objects_.keep(std::make_unique<ApiCartLinePort>(client));
    linePort_ = linePort;
    certificates_ = certificates;
    appendPrivilege_ = objects_.keep(std::make_unique<AppendPrivilegeNotifier>());
    appendPrivilege_->watch(cart_);
    auto* writer = objects_.keep(std::make_unique<CartTicketWriter>(CartTicketWriter::Deps{
        cart_, checkIn, tickets, certificates, &c.read(providers::networkProviders)->certificateTicketRegistry(),
        [linePort](std::int64_t ticketId) { return linePort->fetchTicket(ticketId); },
        [this](std::int64_t ticketId) -> std::optional<std::string> {
            // The grant is looked up by the ticket being written, so a grant held for another
            // ticket is not sent along. Without a grant, or with one that has no token, the writer
            // gets none.
            const auto grant = appendPrivilege_->forTicket(ticketId);
            return grant ? grant->token() : std::nullopt;
        }}));

    auto* rowEditor = objects_.keep(
        std::make_unique<CartRowEditor>(CartRowEditor::Deps{cart_, linePort, [this] { return appendTo_; }}));

    auto* addOns = objects_.keep(std::make_unique<CartAddOns>(c.read(providers::catalogueQueries)));
    addOns_ = addOns;

    CartPanelViewModel::Deps d;
    d.rowEditor = rowEditor;
    d.addOns = addOns;
    d.cart = cart_;
    d.writer = writer;
    d.appendToTicketId = [this] { return appendTo_; };
    d.setAppendToTicketId = [this](std::optional<std::int64_t> id) { setAppendTarget(id); };
    d.appendLineOwners = [this] { return lineOwners_; };
    d.packagesOf = [client](std::int64_t customerId) { return cartPackagesOf(client, customerId); };
    // The panel's redemption write carries no certificate code and no approval token; the
    // checkout's version in checkoutLineEdits passes both through.
    d.setLineRedemption = [linePort](std::int64_t ticketId, std::int64_t lineId,
                                     std::optional<std::int64_t> packageId, bool clearsVoucher) {
        return linePort->setLineRedemption(ticketId, lineId, packageId, std::nullopt, clearsVoucher);
    };
    // The dashboard's queue views read it when they are set up.
    d.openQueueTab = [this](const QString& tab) { pendingQueueTab_ = tab; };
    // The cast fixes the type stored in the QVariant. std::int64_t can be long or long long
    // depending on the platform, and a reader asking for one exact type would otherwise depend on
    // that.
    d.openTicket = [navigation](std::int64_t ticketId) {
        navigation->go(QStringLiteral("/tickets"), QVariant::fromValue(static_cast<qlonglong>(ticketId)));
    };
    const QPointer<AppToast> toast = screens->toast;
    // The callback can be called after the toast object is gone, in which case the message is
    // dropped.
    d.toast = [toast](const QString& text, bool error) {
        if (!toast)
            return;
        if (error)
            toast->error(text);
        else
            toast->success(text);
    };
    d.reportError = [logger](const std::string& reason) {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::warning;
        draft.message = "cart: " + reason;
        draft.context = {{"reason", reason}, {"screen", "checkin"}};
        logger->reportError(std::move(draft));
    };
    // Kept in the module as well, because d is moved into the panel below while openCheckout and
    // checkoutLineEdits still need the reporter.
    reportError_ = d.reportError;
    d.newKey = [] { return network::newIdempotencyKey(); };
    auto* completer = objects_.keep(std::make_unique<CartZeroDueCompleter>(client));
    // The staff id is read when the sale completes, not when the cart is built, so it names
    // whoever is signed in then; with no session it stays empty.
    d.completeZeroDue = [this, completer, session](std::int64_t ticketId, std::string key) {
        std::optional<std::int64_t> staffId;
        if (session && session->session())
            staffId = session->session()->staff().id;
        // A sale that redeems a certificate is never held back for later.
        bool neverBuffer = false;
        // One item with a voucher id is enough. For three items where only the second has one, the
        // flag goes false, true, true, and later items cannot turn it back.
        for (const auto& i : cart_->state()->items)
            neverBuffer = neverBuffer || i.voucherId.has_value();
        return completer->complete(ticketId, std::move(key), staffId, neverBuffer);
    };
    d.appendTargetNeedsCheckoutDialog = [completer](std::int64_t ticketId) {
        // The inner lambda captures nothing and takes the completer and ticket id as parameters.
        // The closure is a temporary, so captured values would be gone once the coroutine resumed.
        return [](std::decay_t<decltype(completer)> completer, std::int64_t ticketId) -> QCoro::Task<bool> {
            co_return co_await completer->appendTargetNeedsCheckoutDialog(ticketId);
        }(completer, std::move(ticketId));
    };
    // Before checkout every open-priced service line needs its price: the gate asks for the ones
    // still at $0, writes a line already on a ticket there first, and a price set before is changed
    // only with the right to override prices (asked once per dialog).
    CartOpenPriceGatePorts gate;
    // The dialog gets two callbacks along with the lines: one that writes the prices, and one that
    // asks for an amount under the subtitle it is given.
    gate.confirm = [dialogs](std::vector<OpenPriceGateLine> lines, OpenPriceGateViewModel::Write apply) {
        OpenPriceGateViewModel::Prompt amount = [dialogs](QString subtitle) {
            return askDeskAmount(dialogs, tr3("Enter amount", "輸入金額", "输入金额"), std::move(subtitle));
        };
        return dialogs->confirmOpenPriceLines(std::move(lines), std::move(apply), std::move(amount));
    };
    // Checked at each call, so signing out or switching staff takes effect at once. A missing
    // session counts as not holding the permission.
    gate.approval.holdsOverridePrice = [session] {
        return session && session->signedIn() && session->can(Permission::overridePrice);
    };
    gate.approval.askOverridePrice = [prompt] {
        return prompt->ask(Permission::overridePrice, QString(), router::PromptMode::elevate);
    };
    gate.approval.takeHeldToken = [session]() -> std::optional<std::string> {
        if (!session)
            return std::nullopt;
        // Read first and then cleared, so the token is handed over once: a second call finds
        // nothing held unless a new elevation has been given since.
        std::optional<std::string> token = session->heldElevationToken();
        session->clearHeldElevationToken();
        return token;
    };
    gate.serverTicketOf = [rowEditor](const CartItem& line) { return rowEditor->serverTicketOf(line); };
    gate.overrideServiceLinePrice = [linePort](std::int64_t ticketId, std::int64_t lineId, Money price,
                                               std::optional<std::string> token) {
        return linePort->overrideServicePrice(ticketId, lineId, price, std::move(token));
    };
    // Copies the reporter instead of referring to d, which is local to build() and is moved from
    // later. The failure is both logged under a fixed reason and shown to staff in words made from
    // the exception.
    gate.priceWriteFailed = [report = d.reportError, toast](const std::exception_ptr& error) {
        if (report)
            report("open_price_gate_price_failed");
        if (toast)
            toast->error(ticket::ticketEditErrorMessage(error));
    };
    // The whole gate is copied into the callback, since the local one ends with build() but the
    // panel may ask for prices at any later checkout.
    d.openPriceGate = [this, gate] { return passCartOpenPriceGate(*cart_, gate); };
    CartCustomerSearchViewModel::Deps search;
    search.search = [client](QString text) { return cartSearchCustomers(client, std::move(text)); };
    search.alerts = [customerDialogs](std::int64_t customerId) { return cartCustomerAlerts(customerDialogs, customerId); };
    // One function serves both the cart's search and the checkout's customer change, so the two
    // follow the same rules. The ports are made anew for each call, and the append target is read
    // while the change runs. Taking a redemption off a line is written as a redemption with no
    // package.
    changeCustomer_ = [this, linePort, failures](std::optional<models::CustomerDto> customer) {
        CartCustomerChangePorts ports;
        ports.unredeem = [linePort](std::int64_t ticketId, std::int64_t lineId) {
            return linePort->setLineRedemption(ticketId, lineId, std::nullopt);
        };
        ports.appendToTicketId = [this] { return appendTo_; };
        ports.reportFailure = [failures](const network::MoneyFailure& f) { failures->report(f); };
        return changeCartCustomer(*cart_, std::move(customer), std::move(ports));
    };
    search.change = changeCustomer_;
    search.quickAdd = [customerDialogs, dialogs, client](std::optional<QString> name) {
        return cartQuickAdd(customerDialogs, dialogs, client, std::move(name));
    };
    // The picker searches, alerts and quick-adds as the block does; what the choice is for is the caller's.
    const auto picker = [dialogs, base = search]() { return showCustomerPickerDialog(dialogs, base); };
    // Set only after the picker has copied the search dependencies, so that copy does not contain
    // the picker itself. The same function then fills the checkout's picker slot, and
    // showCustomerPickerDialog drops the copied cart change, leaving the choice to whoever asked.
    search.pickFromDialog = picker;
    c.read(providers::checkoutCustomerPicker).fill(picker);
    d.pickStaff = [dialogs, schedule](std::function<QString()> title, std::optional<std::int64_t> category,
                                      std::optional<std::int64_t> current, bool serviceRow) {
        // Everything the coroutine needs is passed as a parameter, because the closure is a
        // temporary and only the coroutine's frame survives while the staff dialog is open. In the
        // nested optional, an empty outer value is distinct from an outer value holding no staff
        // member.
        return [](std::decay_t<decltype(dialogs)> dialogs, std::decay_t<decltype(schedule)> schedule,
                  std::function<QString()> title, std::optional<std::int64_t> category,
                  std::optional<std::int64_t> current,
                  bool serviceRow) -> QCoro::Task<std::optional<std::optional<staff::StaffDto>>> {
            CartStaffPickRequest request;
            request.title = std::move(title);
            request.categoryId = category;
            request.currentStaffId = current;
            // The two marks exclude each other: a service row shows who is busy and does not tag
            // staff who are off shift, and any other row does the reverse.
            request.showBusy = serviceRow;
            request.tagOffShift = !serviceRow;
            co_return co_await pickCartRowStaff(dialogs, schedule, request);
        }(dialogs, schedule, std::move(title), std::move(category), std::move(current), std::move(serviceRow));
    };
    d.redeemApproval.holdsEditOrderItems = [session] {
        return session && session->signedIn() && session->can(Permission::editOrderItems);
    };
    d.redeemApproval.now = [] { return QDateTime::currentDateTimeUtc(); };
    d.redeemApproval.ask = [session, prompt] { return cartRedeemApproval(session, prompt); };
    d.customerSearch = objects_.keep(std::make_unique<CartCustomerSearchViewModel>(std::move(search)));

    CartAddItems::Deps add;
    add.cart = cart_;
    add.privilege = appendPrivilege_;
    add.holds = [session](Permission p) { return session && session->signedIn() && session->can(p); };
    add.askPrivilege = [session, prompt](Permission p, PermissionSet also, QString route) {
        return cartAddItemsPrivilege(session, prompt, p, also, std::move(route));
    };
    add.fetchTicket = [linePort](std::int64_t ticketId) { return linePort->fetchTicket(ticketId); };
    add.appendTo = [this] { return appendTo_; };
    // Copied while d is still whole; d is moved into the panel below. Sharing the callback means
    // adding items changes the target through setAppendTarget, just as the panel does.
    add.setAppendTo = d.setAppendToTicketId;
    add.language = [] { return activeLanguage(); };
    // The panel is created after the add-items object, so its pointer is tested before use. New
    // owners are stored first, because the panel reads them back through its appendLineOwners
    // callback.
    add.setLineOwners = [this](AppendLineOwners owners) {
        lineOwners_ = std::move(owners);
        if (panel_)
            panel_->appendContextChanged();
    };
    add.openSales = [navigation] { navigation->go(QStringLiteral("/sales")); };
    addItems_ = objects_.keep(std::make_unique<CartAddItems>(std::move(add)));
    panel_ = objects_.keep(std::make_unique<CartPanelViewModel>(std::move(d)));
    // Set after construction because the opener belongs to this module, which in turn uses the
    // panel when it gathers the checkout's inputs.
    panel_->setCheckoutOpener([this](CartCheckoutOpening opening) { return openCheckout(std::move(opening)); });
}

// The one place where the append target changes. The new value is stored before anyone is told,
// since the panel reads it back through a callback when its context changes. Assigning appendTo_
// directly would leave the privilege, the owners and the panel on the old ticket.
void CartModule::setAppendTarget(std::optional<std::int64_t> id) {
    appendTo_ = id;
    appendPrivilege_->appendTargetChanged(id);
    // Line owners belong to a single ticket. Owners of ticket 41 stay when the target is set to 41
    // again, but are dropped for 42 and also for no target, because an id never equals an empty
    // optional.
    if (lineOwners_ && lineOwners_->ticketId != id)
        lineOwners_.reset();
    if (panel_)
        panel_->appendContextChanged();
}

// Gathers the dialog's inputs from the sale snapshot in the opening, waits until the launcher is
// done, and answers whether the sale was completed. The answer is false when the dialog ends
// without calling onCompleted.
QCoro::Task<bool> CartModule::openCheckout(CartCheckoutOpening opening) {
    // Shared with the onCompleted callback, so the flag stays valid however long the dialog keeps
    // that callback.
    auto completed = std::make_shared<bool>(false);
    const CartStatePtr sale = opening.sale;
    checkout::CheckoutDialogInputs in;
    in.ensureTicket = std::move(opening.ensureTicket);
    in.existingTicketId = opening.ticketId;
    // A sale started without an append target leaves this empty and hasAppointment false; with a
    // target, both are set from it.
    in.collectedFromTicketId = appendTo_;
    in.hasAppointment = appendTo_.has_value();
    const QString guest = tr3(QStringLiteral("Guest"), QStringLiteral("訪客"), QStringLiteral("访客"));
    in.customerName = sale->selectedCustomer ? sale->selectedCustomer->name : guest;
    in.initials = utils::initialsOf(in.customerName);
    in.customerId = sale->customerId();
    in.lines = checkoutLinesOf(*sale);
    // The customer's packages: what the checkout offers to redeem and how it names redeemed lines.
    // A failed read still opens the checkout, without them.
    if (in.customerId) {
        try {
            auto reading = cartPackagesOf(client_, *in.customerId);
            in.customerPackages = co_await std::move(reading);
        } catch (...) {
            qDebug().noquote() << "[CartPanel] customer packages fetch failed";
            if (reportError_)
                reportError_("customer_packages_fetch");
        }
        // Runs after a failed read too, with an empty package list. It has to come before the
        // edits are made below, because they take these lines as the run's starting lines.
        nameRedeemedLines(in.lines, in.customerPackages);
    }
    in.notes = sale->notes;
    in.onCompleted = [completed] { *completed = true; };
    // Passes a copy of the packages, so the dialog's own list in the same inputs stays filled.
    in.edits = checkoutLineEdits(in.lines, in.customerPackages);
    QPointer<CartPanelViewModel> panel = panel_;
    // Goes through a guarded pointer, as the panel may be gone when the dialog asks; the request
    // is then answered with false.
    in.ensureRedeemApproval = [panel] { return cartRedeemApprovalForEdits(panel); };
    co_await launcher_->show(std::move(in));
    co_return *completed;
}

// Starts a new run for each checkout, holding the starting lines, the packages and the ports that
// the callbacks share. The append target is copied here, unlike in the panel's callbacks, so a
// later setAppendTarget does not redirect a checkout already under way. The shared pointer lets
// the callbacks keep the run after this method returns.
checkout::CheckoutLineEdits CartModule::checkoutLineEdits(const models::CheckoutLines& initial,
                                                          std::vector<models::CustomerPackageDto> packages) const {
    auto run = std::make_shared<CartCheckoutRun>();
    run->initialLines = initial;
    run->customerPackages = std::move(packages);
    CartCheckoutRunDeps& d = run->deps;
    d.cart = cart_;
    d.lines = linePort_;
    d.appendTo = appendTo_;
    d.certificates = certificates_;
    d.changeCustomer = changeCustomer_;
    d.reportError = reportError_;
    // The callbacks below capture this port, or the client source, by value and not the module, so
    // they do not reach back into its members.
    ApiCartLinePort* lines = linePort_;
    d.setLineRedemption = [lines](std::int64_t ticketId, std::int64_t lineId, std::optional<std::int64_t> packageId,
                                  std::optional<QString> code, bool clearsVoucher, std::optional<std::string> token) {
        return lines->setLineRedemption(ticketId, lineId, packageId, std::move(code), clearsVoucher, std::move(token));
    };
    d.editNotes = [lines](std::int64_t ticketId, QString notes) { return lines->editNotes(ticketId, std::move(notes)); };
    const ClientSource client = client_;
    d.packagesOf = [client](std::int64_t customerId) { return cartPackagesOf(client, customerId); };
    d.tierOf = [client](std::int64_t customerId) { return cartTierOf(client, customerId); };
    QPointer<CartPanelViewModel> panel = panel_;
    // Asks the panel for its token at each write, so an approval given during the checkout is
    // picked up by the next certificate write. With the panel gone, no token is sent.
    d.heldRedeemToken = [panel]() -> std::optional<std::string> {
        return panel ? panel->redeemTokenForEdits() : std::nullopt;
    };
    return cartCheckoutLineEdits(std::move(run));
}

// Needs build() to have run, since it publishes the pointers created there. What goes out are
// pointers and callbacks, not copies, so the module has to outlive those who read these providers.
void CartModule::publish(boot::AppContext& c) {
    namespace providers = boot::providers;
    c.override(providers::cart, cart_);
    c.override(providers::cartPanel, panel_);
    c.override(providers::cartAddOns, addOns_);
    c.override(providers::appendPrivilege, appendPrivilege_);
    // A local copy of the pointer lets the published callback capture just the add-items object.
    CartAddItems* addItems = addItems_;
    c.override(providers::cartAddItems, std::function<QCoro::Task<bool>(std::int64_t)>(
                                            [addItems](std::int64_t ticketId) { return addItems->run(ticketId); }));
    c.override(providers::pendingQueueTab, &pendingQueueTab_);
    // The sale and its append target go together: with only the lines cleared, the next sale would
    // still be added to the old ticket. Using setAppendTarget also drops the line owners and tells
    // the privilege and the panel.
    c.override(providers::resetCartForNewSale, std::function<void()>([this] {
                   cart_->clear();
                   setAppendTarget(std::nullopt);
               }));
    // The customer screens' alert changes reach the customer the cart holds.
    QPointer<CartNotifier> guard(cart_);
    customers::CartCustomerPort port;
    // Answers none both when the cart is gone and when it has no customer, so the customer screens
    // need not tell the two apart.
    port.selectedCustomerId = [guard]() -> std::optional<std::int64_t> {
        if (!guard || !guard->state()->selectedCustomer)
            return std::nullopt;
        return guard->state()->selectedCustomer->id;
    };
    // Passes the customer's id along with the update, so the notifier can tell whom the alerts
    // concern; once the cart is gone the update is dropped.
    port.refreshAlerts = [guard](std::int64_t id, const auto& update) {
        if (guard)
            guard->refreshCustomerAlerts(id, update);
    };
    c.override(providers::cartCustomer, port);
}

} // namespace glimmerpad::checkin
