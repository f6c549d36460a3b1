/*
 * Builds the cart's objects, joins them through small functions and puts the results into the app
 * container. build() comes first: publishing, the checkout opener and the checkout line edits all
 * use objects it stores. The ticket that new lines are appended to is shared state: the closures
 * made in build() read it when they run, and every change goes through setAppendTarget(), which
 * keeps the privilege notifier, the line owners and the panel in step. Session, prompt, dialogs
 * and router are likewise looked up at the moment of use, so a missing one ends that action
 * quietly.
 */
#include "app/boot/modules/cart_module.h"

#include "app/boot/modules/network_module.h"
#include "app/boot/modules/observability_module.h"
#include "app/boot/modules/shell_module.h"
#include "app/boot/providers.h"
#include "app/router/app_router.h"
#include "core/network/client/api_client.h"
#include "core/network/providers/api_client_provider.h"
#include "features/cart/data/api_cart_quote_source.h"
#include "features/cart/data/append_privilege_notifier.h"
#include "features/cart/data/cart_add_items.h"
#include "features/cart/data/cart_add_ons.h"
#include "features/cart/data/cart_customer_change.h"
#include "features/cart/data/cart_ticket_writer.h"
#include "features/cart/data/cart_zero_due.h"
#include "features/cart/presentation/cart_checkout_line_edits.h"
#include "features/cart/presentation/cart_customer_picker.h"
#include "features/cart/presentation/cart_module.h"
#include "features/cart/presentation/cart_panel_view_model.h"
#include "features/cart/presentation/cart_staff_pick.h"
#include "features/customers/data/customer_membership_repository.h"
#include "features/customers/data/customer_notes_repository.h"
#include "features/customers/data/customer_package_repository.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/presentation/customer_dialog_ports.h"
#include "features/customers/presentation/customer_dialogs.h"
#include "features/staff/data/staff_session_service.h"
#include "features/ticket/data/ticket_repository.h"
#include "shared/boot/privilege_prompt.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"

namespace glimmerpad::boot {

// Order matters in here: each object is made after the ones it points at, and the two dependency
// structs are filled completely before they are moved into the add-items runner and the panel at
// the end. The references to the other modules are kept as pointers in the closures, so those
// modules must outlive the cart's objects.
void CartModule::build(NetworkModule& network, ObservabilityModule& obs, ShellModule& shell, QPointer<AppToast> toast) {
    network::ApiClientProvider* api = &network.providers().apiClientProvider();
    // Asks the provider on every call instead of holding one client, so a request made after the
    // provider changes its client goes out through the new one.
    const checkin::ClientSource client = [api] { return api->client(); };
    network::MoneyFailureNotifier* failures = &network.moneyFailures();
    // The append target is handed over as a function, not a value: the cart is built once, but the
    // target changes with every ticket that is opened for more lines.
    cart_ = objects_.keep(std::make_unique<checkin::CartNotifier>(checkin::CartNotifier::Ports{
        std::make_shared<checkin::ApiCartQuoteSource>(client), [this] { return appendTo_; },
        [failures](const network::MoneyFailure& f) { failures->report(f); },
        [] { return network::newIdempotencyKey(); }}));
    auto* checkIn = objects_.keep(std::make_unique<checkin::CheckInRepository>(client));
    auto* tickets = objects_.keep(std::make_unique<checkin::ApiCartTicketPort>(client));
    auto* certificates = objects_.keep(std::make_unique<checkin::UnavailableCertificates>());
    auto* linePort = objects_.keep(std::make_unique<checkin::ApiCartLinePort>(client));
    client_ = client;
    linePort_ = linePort;
    certificates_ = certificates;
    shell_ = &shell;
    appendPrivilege_ = objects_.keep(std::make_unique<checkin::AppendPrivilegeNotifier>());
    appendPrivilege_->watch(cart_);
    // The writer's last function looks up the grant by ticket id, so an approval given for one
    // ticket is not sent with a write to another. Without a grant it yields no token.
    auto* writer = objects_.keep(std::make_unique<checkin::CartTicketWriter>(checkin::CartTicketWriter::Deps{
        cart_, checkIn, tickets, certificates, &network.providers().certificateTicketRegistry(),
        [linePort](std::int64_t ticketId) { return linePort->fetchTicket(ticketId); },
        [this](std::int64_t ticketId) -> std::optional<std::string> {
            const auto grant = appendPrivilege_->forTicket(ticketId);
            return grant ? grant->token() : std::nullopt;
        }}));

    auto* rowEditor = objects_.keep(std::make_unique<checkin::CartRowEditor>(checkin::CartRowEditor::Deps{
        cart_, linePort, [this] { return appendTo_; }, nullptr}));

    auto* addOnCatalogue = objects_.keep(std::make_unique<checkin::ApiAddOnCatalogue>(client));
    auto* addOns = objects_.keep(std::make_unique<checkin::CartAddOns>(addOnCatalogue));

    checkin::CartPanelViewModel::Deps d;
    d.rowEditor = rowEditor;
    d.addOns = addOns;
    d.cart = cart_;
    d.writer = writer;
    d.appendToTicketId = [this] { return appendTo_; };
    // The panel changes the target through setAppendTarget() and not by writing the field, because
    // the privilege notifier and the line owners have to follow it.
    d.setAppendToTicketId = [this](std::optional<std::int64_t> id) { setAppendTarget(id); };
    d.appendLineOwners = [this] { return lineOwners_; };
    // The router is made after the cart: read it when a ticket is opened.
    const ShellModule* shellModule = &shell;
    // The dashboard's queue views read it when they are set up.
    d.openQueueTab = [this](const QString& tab) { pendingQueueTab_ = tab; };
    d.openTicket = [shellModule](std::int64_t ticketId) {
        if (router::AppRouter* router = shellModule->router())
            router->go(QStringLiteral("/tickets"), QVariant::fromValue(static_cast<qlonglong>(ticketId)));
    };
    // The toast belongs to the engine and may be gone before the cart is. The QPointer then reads
    // null and the message is dropped.
    d.toast = [toast](const QString& text, bool error) {
        if (!toast)
            return;
        if (error)
            toast->error(text);
        else
            toast->success(text);
    };
    const ObservabilityModule* o = &obs;
    d.reportError = [o](const std::string& reason) {
        o->reportWarning("error", "cart: " + reason, {{"reason", reason}, {"screen", "checkin"}}, nullptr);
    };
    // Kept as a member as well, since d is moved away at the end of build() and
    // checkoutLineEdits() needs the same reporter later.
    reportError_ = d.reportError;
    d.newKey = [] { return network::newIdempotencyKey(); };
    auto* completer = objects_.keep(std::make_unique<checkin::CartZeroDueCompleter>(client));
    d.completeZeroDue = [this, completer](std::int64_t ticketId, std::string key) -> QCoro::Task<> {
        // Stays empty when nobody has a staff session, and the completion is then sent without a
        // staff id.
        std::optional<std::int64_t> staffId;
        if (session_ && session_->session())
            staffId = session_->session()->staff().id;
        // A sale that redeems a certificate is never held back for later.
        bool neverBuffer = false;
        // One voucher is enough. Items with voucher ids none, 5, none take the flag through false,
        // true, true. It is worked out before the await, so changes to the cart while the request
        // runs don't alter it.
        for (const auto& i : cart_->state()->items)
            neverBuffer = neverBuffer || i.voucherId.has_value();
        co_await completer->complete(ticketId, std::move(key), staffId, neverBuffer);
    };
    d.appendTargetNeedsCheckoutDialog = [completer](std::int64_t ticketId) -> QCoro::Task<bool> {
        co_return co_await completer->appendTargetNeedsCheckoutDialog(ticketId);
    };
    checkin::CartCustomerSearchViewModel::Deps search;
    // The repository is a local of the coroutine, so it lives in the coroutine's frame until the
    // awaited search has answered.
    search.search = [api](QString text) -> QCoro::Task<std::vector<models::CustomerDto>> {
        customers::CustomerRepository repository(api->client());
        co_return co_await repository.search(std::move(text));
    };
    search.alerts = [this](std::int64_t customerId) -> QCoro::Task<bool> {
        // With no customer dialogs there is nothing to show the alerts in, so the answer is true
        // without running the chain.
        if (!customerDialogs_)
            co_return true;
        co_return co_await runCustomerAlertChain(customerId, customerDialogs_->alertPorts());
    };
    // Stored as a member because two callers share it: the customer search block here and the
    // checkout's line edits. Both therefore release package redemptions and report failures in the
    // same way.
    changeCustomer_ = [this, client, failures](std::optional<models::CustomerDto> customer)
        -> QCoro::Task<checkin::CartCustomerChange> {
        checkin::CartCustomerChangePorts ports;
        ports.unredeem = [client](std::int64_t ticketId, std::int64_t lineId) -> QCoro::Task<> {
            auto r = network::ApiClient::make(
                "PATCH", "/api/tickets/" + std::to_string(ticketId) + "/services/" + std::to_string(lineId) + "/redemption",
                nlohmann::ordered_json{{"customerPackageId", nullptr}});
            co_await client()->send(std::move(r));
        };
        ports.appendToTicketId = [this] { return appendTo_; };
        ports.reportFailure = [failures](const network::MoneyFailure& f) { failures->report(f); };
        co_return co_await checkin::changeCartCustomer(*cart_, std::move(customer), std::move(ports));
    };
    search.change = changeCustomer_;
    // Shows the add-customer dialog, then builds the full record from two reads: a search for the
    // listed data and the notes for the alerts. It gives nothing when the dialogs are unavailable
    // or the dialog is closed without an answer.
    search.quickAdd = [this, shellModule, client](std::optional<QString> name)
        -> QCoro::Task<std::optional<models::CustomerDto>> {
        const auto services = shellModule->screenServices();
        if (!customerDialogs_ || !services || !services->dialogs)
            co_return std::nullopt;
        auto* dialog = customerDialogs_->newAddCustomerDialog();
        if (name)
            dialog->setName(*name);
        // QStringLiteral's static data trips the compiler inside a coroutine.
        QVariantMap properties;
        properties.insert(QString::fromLatin1("vm"), QVariant::fromValue(dialog));
        const QVariant answer = co_await services->dialogs->showAt(customerDialogUrl("AddCustomerDialog.qml"), properties);
        const QString typedName = dialog->name().trimmed();
        const QString typedPhone = dialog->phone().trimmed();
        // The typed name and phone are copied out first. Releasing the dialog before the answer is
        // checked covers both the cancelled and the completed path.
        dialog->deleteLater();
        if (!answer.isValid() || answer.toMap().isEmpty())
            co_return std::nullopt;
        const std::int64_t id = answer.toMap().value(QString::fromLatin1("customerId")).toLongLong();
        // The record as the directory lists it (a customer already on that phone keeps their own
        // name and tags); its alerts always come from that customer's notes, read by id.
        models::CustomerDto customer;
        // What was typed serves as the fallback: it stays when the search below doesn't return
        // this id.
        customer.id = id;
        customer.name = typedName;
        if (!typedPhone.isEmpty())
            customer.phone = typedPhone;
        customers::CustomerRepository repository(client());
        // The phone is the narrower key, so the name is searched only when no phone was typed.
        const std::vector<models::CustomerDto> matches =
            co_await repository.search(typedPhone.isEmpty() ? typedName : typedPhone);
        // Matched by id, because a search by name or phone can return other customers too.
        for (const auto& found : matches)
            if (found.id == id)
                customer = found;
        customers::CustomerNotesRepository notes(client());
        const auto noteList = co_await notes.list(id);
        const auto alerts = customers::customerAlertsOf(noteList);
        co_return customer.withAlerts(alerts.alertNotes, alerts.allergyNotes, alerts.isBlacklisted);
    };
    // The picker searches, alerts and quick-adds as the block does; what the choice is for is the caller's.
    customerPicker_ = [shellModule, base = search]() -> QCoro::Task<std::optional<models::CustomerDto>> {
        const auto services = shellModule->screenServices();
        co_return co_await checkin::showCustomerPickerDialog(services ? services->dialogs : nullptr, base);
    };
    // Set only after the picker has taken its copy of search, so that copy has no picker function
    // of its own and the picker can't open itself again.
    search.pickFromDialog = customerPicker_;
    d.pickStaff = [this, shellModule](std::function<QString()> title, std::optional<std::int64_t> category,
                                      std::optional<std::int64_t> current,
                                      bool serviceRow) -> QCoro::Task<std::optional<std::optional<staff::StaffDto>>> {
        const auto services = shellModule->screenServices();
        checkin::CartStaffPickRequest request;
        request.title = std::move(title);
        request.categoryId = category;
        request.currentStaffId = current;
        // The two flags are always opposite: a service row shows who is busy, while any other row
        // tags who is off shift.
        request.showBusy = serviceRow;
        request.tagOffShift = !serviceRow;
        co_return co_await checkin::pickCartRowStaff(services ? services->dialogs : nullptr, schedule_, request);
    };
    // True only with a signed-in session that holds the permission itself. Otherwise the approval
    // has to come from ask below.
    d.redeemApproval.holdsEditOrderItems = [this] {
        return session_ && session_->signedIn() && session_->can(Permission::editOrderItems);
    };
    d.redeemApproval.now = [] { return QDateTime::currentDateTimeUtc(); };
    d.redeemApproval.ask = [this]() -> QCoro::Task<std::optional<std::string>> {
        if (!session_ || !prompt_)
            co_return std::nullopt;
        router::PrivilegePrompt* prompt = prompt_;
        const staff::PrivilegeAsk ask = [prompt](Permission p, PermissionSet, QString route) {
            return prompt->ask(p, std::move(route), router::PromptMode::elevate);
        };
        const std::optional<staff::PrivilegeGrant> grant =
            co_await staff::askPrivilege(*session_, ask, Permission::editOrderItems);
        if (!grant)
            co_return std::nullopt;
        // The approval covers these redemption writes only: its token is kept by the cart and the
        // device's session drops the elevation at once.
        std::optional<std::string> token = grant->token();
        // The token is copied out before this call, since the grant is finished afterwards and
        // only the copy goes back to the cart.
        grant->end();
        co_return token;
    };
    d.customerSearch = objects_.keep(std::make_unique<checkin::CartCustomerSearchViewModel>(std::move(search)));

    checkin::CartAddItems::Deps add;
    add.cart = cart_;
    add.privilege = appendPrivilege_;
    add.holds = [this](Permission p) { return session_ && session_->signedIn() && session_->can(p); };
    // Unlike the redemption approval above, this returns the grant itself without ending it, so
    // whoever receives it decides how long it lasts.
    add.askPrivilege = [this](Permission p, PermissionSet also,
                              QString route) -> QCoro::Task<std::optional<staff::PrivilegeGrant>> {
        if (!session_ || !prompt_)
            co_return std::nullopt;
        router::PrivilegePrompt* prompt = prompt_;
        const staff::PrivilegeAsk ask = [prompt](Permission permission, PermissionSet, QString forRoute) {
            return prompt->ask(permission, std::move(forRoute), router::PromptMode::elevate);
        };
        co_return co_await staff::askPrivilege(*session_, ask, p, also, std::move(route));
    };
    add.fetchTicket = [linePort](std::int64_t ticketId) { return linePort->fetchTicket(ticketId); };
    add.appendTo = [this] { return appendTo_; };
    // Shares the panel's setter, and has to be copied before d is moved into the panel below.
    add.setAppendTo = d.setAppendToTicketId;
    add.language = [] { return activeLanguage(); };
    add.setLineOwners = [this](checkin::AppendLineOwners owners) {
        lineOwners_ = std::move(owners);
        // The add-items runner is built just before the panel, so the panel is still null until
        // build() finishes. The owners are stored first because the panel reads them back through
        // appendLineOwners.
        if (panel_)
            panel_->appendContextChanged();
    };
    add.openSales = [shellModule] {
        if (router::AppRouter* router = shellModule->router())
            router->go(QStringLiteral("/sales"));
    };
    addItems_ = objects_.keep(std::make_unique<checkin::CartAddItems>(std::move(add)));
    panel_ = objects_.keep(std::make_unique<checkin::CartPanelViewModel>(std::move(d)));
}

// The single way to change the append target; an empty id means that no ticket is being appended
// to. The panel is told last, so it reads the new target and owners together.
void CartModule::setAppendTarget(std::optional<std::int64_t> id) {
    appendTo_ = id;
    appendPrivilege_->appendTargetChanged(id);
    // Owners describe the lines of one ticket. With owners for ticket 7, a move to ticket 9 or to
    // none drops them, while setting 7 again keeps them.
    if (lineOwners_ && lineOwners_->ticketId != id)
        lineOwners_.reset();
    if (panel_)
        panel_->appendContextChanged();
}

void CartModule::setCheckoutOpener(
    std::function<QCoro::Task<bool>(std::int64_t, std::shared_ptr<const checkin::CartState>)> opener) {
    panel_->setCheckoutOpener(std::move(opener));
}

// Makes a fresh run for one checkout. The append target is copied as it stands now, unlike in
// build(), where closures read it live, so a later change of target doesn't redirect edits already
// under way. The run is shared, and its functions live as long as the edits hold it.
checkout::CheckoutLineEdits CartModule::checkoutLineEdits(const models::CheckoutLines& initial) const {
    auto run = std::make_shared<checkin::CartCheckoutRun>();
    run->initialLines = initial;
    checkin::CartCheckoutRunDeps& d = run->deps;
    d.cart = cart_;
    d.lines = linePort_;
    d.appendTo = appendTo_;
    d.certificates = certificates_;
    d.changeCustomer = changeCustomer_;
    d.reportError = reportError_;
    const auto client = client_;
    // Shared by the two functions below, which keep the repository alive after this method
    // returns.
    auto tickets = std::make_shared<ticket::TicketRepository>(client);
    d.setLineRedemption = [tickets](std::int64_t ticketId, std::int64_t lineId, std::optional<std::int64_t> packageId,
                                    std::optional<QString> code, bool clearsVoucher,
                                    std::optional<std::string> token) {
        return tickets->setLineRedemption(ticketId, lineId, packageId, std::move(code), clearsVoucher, std::move(token));
    };
    d.editNotes = [tickets](std::int64_t ticketId, QString notes) { return tickets->editNotes(ticketId, std::move(notes)); };
    d.packagesOf = [client](std::int64_t customerId) -> QCoro::Task<std::vector<models::CustomerPackageDto>> {
        customers::CustomerPackageRepository repository(client());
        std::vector<models::CustomerPackageDto> out;
        for (const auto& p : co_await repository.forCustomer(customerId))
            out.push_back(p.forSale());
        co_return out;
    };
    d.tierOf = [client](std::int64_t customerId) -> QCoro::Task<std::optional<models::MembershipTierDto>> {
        customers::CustomerMembershipRepository repository(client());
        co_return co_await repository.fetchCustomerTier(customerId);
    };
    // The edits can outlast the panel. Once it is gone there is no held token to give.
    QPointer<checkin::CartPanelViewModel> panel = panel_;
    d.heldRedeemToken = [panel]() -> std::optional<std::string> {
        return panel ? panel->redeemTokenForEdits() : std::nullopt;
    };
    const ShellModule* shell = shell_;
    // The ticket id is ignored: whole domains are marked stale, because one changed line can touch
    // packages, vouchers, gift cards and reports as well as the ticket. Without services or a bus
    // nothing is sent.
    d.ticketChanged = [shell](std::int64_t) {
        const auto services = shell ? shell->screenServices() : nullptr;
        if (services && services->bus)
            services->bus->invalidateDomains({models::DataDomain::tickets, models::DataDomain::membership,
                                              models::DataDomain::catalogue, models::DataDomain::packages,
                                              models::DataDomain::resources, models::DataDomain::reporting,
                                              models::DataDomain::giftCards, models::DataDomain::sessions,
                                              models::DataDomain::vouchers});
    };
    return checkin::cartCheckoutLineEdits(std::move(run));
}

// The returned function can be kept beyond the panel's life; it then refuses with false.
std::function<QCoro::Task<bool>()> CartModule::redeemApproval() const {
    QPointer<checkin::CartPanelViewModel> panel = panel_;
    return [panel]() -> QCoro::Task<bool> {
        if (!panel)
            co_return false;
        co_return co_await panel->ensureRedeemApprovalForEdits();
    };
}

// Needs build() to have run, since the pointers are read here. The published functions hold this
// module, so it must outlive whoever calls them.
void CartModule::publish(AppContext& c) {
    c.override(providers::cart, cart_);
    c.override(providers::cartPanel, panel_);
    c.override(providers::appendPrivilege, appendPrivilege_);
    c.override(providers::cartAddItems, std::function<QCoro::Task<bool>(std::int64_t)>([this](std::int64_t ticketId) {
                   return addItems_->run(ticketId);
               }));
    // Publishes the field's address, so readers see the tab chosen last and not the value at
    // start-up.
    c.override(providers::pendingQueueTab, &pendingQueueTab_);
    // Emptying the cart alone would leave the next sale's lines going to the old ticket, so the
    // target is cleared too, and the line owners go with it.
    c.override(providers::resetCartForNewSale, std::function<void()>([this] {
                   cart_->clear();
                   setAppendTarget(std::nullopt);
               }));
}

} // namespace glimmerpad::boot
