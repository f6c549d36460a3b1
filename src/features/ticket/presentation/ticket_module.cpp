/*
 * Wires tickets to the rest of the program: the checkout of a stored ticket, the tickets screen,
 * the ticket detail dialog and a void started elsewhere. ticketScreenNeeds turns the app context
 * into callbacks, which the screen and the dialog each hand to a view model. Some callbacks need a
 * view model that doesn't exist yet, so they read slots filled once it is made.
 * TicketModule::build prepares functions that publish and registerScreens hand out, so it has to
 * run before them. Coroutines take their inputs by value, since whoever started them may be gone
 * when they resume.
 */
#include "features/ticket/presentation/ticket_module.h"

#include "core/device/device_role.h"
#include "core/utils/name_utils.h"
#include "core/network/lan/roster_store.h"
#include "core/network/providers/api_client_provider.h"
#include "core/observability/capture/obs_user_action.h"
#include "core/observability/obs_logger.h"
#include "core/printing/auto_print.h"
#include "core/printing/receipt_service.h"
#include "features/card_transactions/data/card_reversal_hold_repository.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"
#include "features/card_transactions/presentation/card_transactions_module.h"
#include "features/card_transactions/presentation/card_reversal_hold_dialogs.h"
#include "features/card_transactions/presentation/card_reversal_hold_note.h"
#include "features/cart/data/cart_notifier.h"
#include "features/cart/data/cart_zero_due.h"
#include "features/gift_cards/data/gift_card_refund_records.h"
#include "features/gift_cards/presentation/gift_cards_module.h"
#include "features/cart/presentation/cart_module.h"
#include "features/checkout/data/checkout_benefits.h"
#include "features/checkout/presentation/checkout_launcher.h"
#include "features/checkout/presentation/checkout_module.h"
#include "features/customers/data/customer_package_repository.h"
#include "features/customers/presentation/customer_quick_add.h"
#include "features/customers/presentation/customers_module.h"
#include "features/resources/presentation/resources_module.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/data/time_clock_repository.h"
#include "features/staff/presentation/staff_module.h"
#include "features/terminal/presentation/terminal_module.h"
#include "features/terminal/presentation/terminal_services.h"
#include "features/ticket/data/guest_name_repository.h"
#include "features/ticket/data/ticket_resource_source.h"
#include "features/ticket/presentation/paid_void_gate.h"
#include "features/ticket/presentation/ticket_hosted_void.h"
#include "features/ticket/presentation/ticket_checkout_line_edits.h"
#include "features/ticket/presentation/ticket_detail_dialogs.h"
#include "shared/boot/privilege_prompt.h"
#include "shared/boot/root_objects.h"
#include "shared/boot/screen_needs.h"
#include "shared/boot/shell_navigation.h"
#include "shared/boot/staff_session_gate.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/open_price_gate.h"
#include "core/utils/voucher_messages.h"

#include <QDebug>
#include <QPointer>

namespace glimmerpad::ticket {

namespace {

// --- The checkout of a stored ticket.

// A granted approval leaves its token for the next request; the checkout keeps it itself.
QCoro::Task<std::optional<std::string>> storedTicketApproval(QPointer<staff::StaffSessionService> session,
                                                             router::PrivilegePrompt* prompt, Permission permission) {
    auto asking = prompt->ask(permission, QString(), router::PromptMode::elevate);
    const bool granted = co_await std::move(asking);
    // The session is tested after the wait, because the QPointer turns null if the service goes
    // away while the prompt is open. Both a refusal and a lost session end as no token.
    if (!granted || !session)
        co_return std::nullopt;
    auto token = session->heldElevationToken();
    if (token)
        session->clearHeldElevationToken();
    co_return token;
}

// The repository is a local of the coroutine and so lives until the read is done. Each package
// goes through forSale() before it is handed on. A failed read throws, and the caller decides
// whether it can do without the packages.
QCoro::Task<std::vector<models::CustomerPackageDto>> storedTicketPackages(network::ClientBundleProvider* api,
                                                                          std::int64_t customerId) {
    customers::CustomerPackageRepository packages(api->client());
    auto reading = packages.forCustomer(customerId);
    std::vector<models::CustomerPackageDto> out;
    for (const auto& p : co_await std::move(reading))
        out.push_back(p.forSale());
    co_return out;
}

// The certificate behind a serial, through the certificate client; its refusals come worded.
QCoro::Task<std::optional<TicketCertificate>> storedTicketCertificate(std::shared_ptr<checkin::CertificatePort> port,
                                                                      QString serial) {
    // A missing port and an unknown serial give the same answer, none. Whatever the lookup throws
    // passes through to the caller.
    if (!port)
        co_return std::nullopt;
    auto looking = port->lookup(std::move(serial));
    const std::optional<checkin::CartVoucher> found = co_await std::move(looking);
    if (!found)
        co_return std::nullopt;
    co_return TicketCertificate{found->id, found->serviceId};
}

// Reads the ticket, builds the checkout's inputs from that one reading, shows the dialog and
// returns whether the sale was completed. A failed ticket read throws before any dialog opens;
// closing the checkout without completing gives false.
QCoro::Task<bool> openStoredTicketCheckout(StoredTicketCheckout deps, std::int64_t ticketId) {
    auto repository = std::make_shared<TicketRepository>(deps.api->client());
    auto reading = repository->fetchTicket(ticketId);
    models::TicketWithDetails stored = co_await std::move(reading);
    // Shared with the line-edit callbacks made further down, which may run as long as the checkout
    // is open. started keeps the ticket as read at opening, the same reading the inputs are built
    // from, so both begin from one state.
    auto run = std::make_shared<TicketCheckoutRun>();
    run->repository = repository;
    run->ticketId = ticketId;
    run->started = stored;
    const QPointer<staff::StaffSessionService> session = deps.session;
    // Permissions are asked at each use, not fixed at opening. Once the session service is gone
    // the answer is no.
    run->can = [session](Permission p) { return session && session->can(p); };
    router::PrivilegePrompt* prompt = deps.prompt;
    run->approve = [session, prompt](Permission p) { return storedTicketApproval(session, prompt, p); };
    const std::shared_ptr<checkin::CertificatePort> certificates = deps.certificates;
    run->certificates = [certificates](QString serial) { return storedTicketCertificate(certificates, std::move(serial)); };
    network::ClientBundleProvider* api = deps.api;
    run->packagesOf = [api](std::int64_t customerId) { return storedTicketPackages(api, customerId); };
    // On the heap because onCompleted moves into the launcher with the inputs and may be kept
    // there longer than this coroutine's frame. It turns true only through that callback.
    auto completed = std::make_shared<bool>(false);
    checkout::CheckoutDialogInputs in;
    // The ticket already exists, so its id is returned without a request. The inner lambda
    // captures nothing and gets the id as an argument: a coroutine's arguments are copied into its
    // frame, while captures stay in the closure, which may be destroyed before the coroutine ends.
    in.ensureTicket = [ticketId]() {
        return [](std::decay_t<decltype(ticketId)> ticketId) -> QCoro::Task<std::int64_t> {
            co_return ticketId;
        }(ticketId);
    };
    // The quote counts what the ticket itself already holds: its payments, its points and the online
    // deposit of its appointment.
    in.collectedFromTicketId = ticketId;
    in.hasAppointment = stored.ticket.appointmentId.has_value();
    const QString guest = tr3(QStringLiteral("Guest"), QStringLiteral("訪客"), QStringLiteral("访客"));
    // Only the first customer is used for the name, the id and the packages. Without one the name
    // is the word for a guest and customerId stays empty, which also skips the package read.
    in.customerName = stored.customers.empty() ? guest : stored.customers.front().name;
    in.initials = utils::initialsOf(in.customerName);
    if (!stored.customers.empty())
        in.customerId = stored.customers.front().id;
    in.lines = ticketCheckoutLines(stored);
    // The customer's packages, which the checkout offers to redeem; without them it still opens.
    if (in.customerId) {
        try {
            auto packages = storedTicketPackages(api, *in.customerId);
            in.customerPackages = co_await std::move(packages);
        } catch (...) {
            // Only logged: customerPackages keeps its initial value and the sale goes on.
            qDebug().noquote() << "[TicketCheckout] customer packages fetch failed";
        }
    }
    in.notes = stored.ticket.notes.value_or(QString());
    // Payments are added up one by one: $20 and $15 already paid add $35 to what counts as
    // collected. Points are passed on their own below, as zero when the ticket has none.
    for (const auto& payment : stored.payments)
        in.netCollected += payment.amount;
    in.pointsAlreadyApplied = stored.ticket.pointsValue.value_or(Money());
    in.edits = ticketCheckoutLineEdits(run);
    in.onCompleted = [completed] { *completed = true; };
    // From here on in is moved from, so nothing may be read out of it after the dialog.
    auto showing = deps.launcher->show(std::move(in));
    co_await std::move(showing);
    co_return *completed;
}

} // namespace

// The closure lives in the ticket panel's ports, which go with the page: the coroutine it starts
// holds its own copy of the inputs, so leaving the screen while the ticket is read is safe.
std::function<QCoro::Task<bool>(std::int64_t ticketId)> storedTicketCheckoutPort(StoredTicketCheckout deps) {
    return [deps](std::int64_t ticketId) { return openStoredTicketCheckout(deps, ticketId); };
}

namespace {

// --- The tickets screen's flows.

// Holds the service until its print is done.
QCoro::Task<> printTicketPanelReceipt(std::shared_ptr<printing::ReceiptService> service, std::int64_t ticketId) {
    co_await service->print(ticketId);
}

// The add-customer row of the panel's customer picker: the new customer's id, none when cancelled.
QCoro::Task<std::optional<std::int64_t>> ticketPickerQuickAdd(customers::CustomerDialogPorts* ports,
                                                              KitDialogs* dialogs, QString name) {
    const auto added = co_await customers::quickAddCustomer(*ports, *dialogs, std::optional<QString>(std::move(name)));
    co_return added ? std::optional<std::int64_t>(added->id) : std::nullopt;
}

QCoro::Task<> linkTicketGuest(ScreenServices services, std::int64_t appointmentId, std::int64_t guestIndex,
                              std::int64_t customerId) {
    // The repository gets a function instead of a client, so the client is asked of services when
    // the repository needs it. The captured copy of services keeps the lookup independent of the
    // screen.
    GuestNameRepository guests([services] { return services.requireClient(); });
    co_await guests.linkGuest(appointmentId, guestIndex, customerId);
}

// Does for the panel what storedTicketPackages does for the checkout, with the client taken from
// the screen services. Both pass each package through forSale(), so a change to that step belongs
// in both.
QCoro::Task<std::vector<models::CustomerPackageDto>> ticketCustomerPackages(ScreenServices services,
                                                                            std::int64_t customerId) {
    customers::CustomerPackageRepository repository(services.requireClient());
    const auto read = co_await repository.forCustomer(customerId);
    std::vector<models::CustomerPackageDto> out;
    out.reserve(read.size());
    for (const auto& p : read)
        out.push_back(p.forSale());
    co_return out;
}

// Reads the whole list of holds and picks out the one for this ticket. None means the list was
// read and has no such hold; a failed read throws, so the two can be told apart.
QCoro::Task<std::optional<models::CardReversalHoldDto>> ticketCardReversalHold(ScreenServices services,
                                                                               std::int64_t ticketId) {
    card_transactions::CardReversalHoldRepository repository(services.requireClient());
    const std::vector<models::CardReversalHoldDto> holds = co_await repository.list();
    co_return cardReversalHoldForTicket(holds, ticketId);
}

// One manager's clear of a stale hold. A manager's PIN given for it lasts for this clear only, and
// its token goes with the request to the primary.
QCoro::Task<bool> clearTicketHold(ClearHoldPorts ports, staff::PrivilegeElevation elevate, ScreenServices services,
                                  models::CardReversalHoldDto hold) {
    // One holder for three users: the elevate port writes the grant, the clear port reads its
    // token, and the end of this function closes it. It is shared because the ports are moved into
    // clearCardReversalHold.
    auto grant = std::make_shared<std::optional<staff::PrivilegeGrant>>();
    ports.elevate = [elevate, grant]() {
        // Captures are passed as arguments here and in the clear port, so that they live in the
        // coroutine's frame and not in a closure that may be gone before the coroutine resumes.
        return [](std::decay_t<decltype(elevate)> elevate, std::decay_t<decltype(grant)> grant) -> QCoro::Task<bool> {
            *grant = co_await elevate(Permission::settleCardBatch, QString());
            co_return grant->has_value();
        }(elevate, grant);
    };
    ports.clear = [services, grant](std::int64_t ticketId) {
        return [](std::decay_t<decltype(services)> services, std::decay_t<decltype(grant)> grant,
                  std::int64_t ticketId) -> QCoro::Task<> {
            // Without a grant the request goes out with no token. That is the case for staff who
            // were never asked for a PIN.
            const std::optional<std::string> token = *grant ? (*grant)->token() : std::nullopt;
            card_transactions::CardReversalHoldRepository repository(services.requireClient());
            co_await repository.clear(ticketId, std::nullopt, token);
        }(services, grant, std::move(ticketId));
    };
    bool cleared = false;
    // The exception is turned into false here so that the grant below is ended on failure too;
    // letting it escape would leave the manager's approval open.
    try {
        cleared = co_await clearCardReversalHold(std::move(ports), std::move(hold));
    } catch (...) {
        cleared = false;
    }
    // Runs after the clear has finished either way. Ending the grant earlier could take the token
    // away while the request still needs it.
    if (*grant)
        (*grant)->end();
    co_return cleared;
}

// Throws when the cache is gone, because an empty map would read as services without a category.
QCoro::Task<std::map<std::int64_t, std::int64_t>> ticketServiceCategories(QPointer<staff::StaffScheduleCache> cache) {
    if (!cache)
        throw std::runtime_error("no service categories");
    co_return co_await cache->serviceCategoryMap();
}

// As with the categories, a missing cache is an error and not an answer, so that nobody is shown
// as available or absent on no data.
QCoro::Task<staff::AvailabilityState> ticketStaffAvailability(QPointer<staff::StaffScheduleCache> cache,
                                                              std::int64_t staffId) {
    if (!cache)
        throw std::runtime_error("no staff schedules");
    co_return co_await cache->availability(staffId);
}

// Unlike the two reads above, a missing cache gives empty sets here and no error. The moment asked
// about is clock.now() at the time of the call, in the text form the time clock uses.
QCoro::Task<staff::StaffWorkingSets> ticketStaffWorkingNow(QPointer<staff::StaffScheduleCache> cache,
                                                           ScreenServices clock) {
    if (!cache)
        co_return staff::StaffWorkingSets{};
    co_return co_await cache->staffWorkingAt(
        QString::fromStdString(staff::TimeClockRepository::instantText(clock.now())));
}

// Takes the place of a real write: it puts the amount where askTicketOpenPrice can read it and
// reports success, so the gate can finish though nothing was saved.
QCoro::Task<bool> keepGatePrice(std::shared_ptr<std::optional<Money>> decided, Money amount) {
    *decided = amount;
    co_return true;
}

// The open-price gate over one line of the ticket: the amount staff entered, or $0 they kept; none
// when they cancelled. The panel writes the price itself, with the approval it needs.
QCoro::Task<std::optional<Money>> askTicketOpenPrice(KitDialogs* dialogs,
                                                     std::function<QCoro::Task<std::optional<Money>>(QString)> prompt,
                                                     QString serviceName) {
    if (!dialogs)
        co_return std::nullopt;
    auto decided = std::make_shared<std::optional<Money>>();
    // The gate works on a list of lines, so the one service goes in as a list of one.
    std::vector<OpenPriceGateLine> lines(1);
    lines.front().label = std::move(serviceName);
    // Called by the gate for an entered price. The line and the run are ignored, because with a
    // single line the amount is all there is to remember. decided is shared, as the closure moves
    // into the dialog.
    OpenPriceGateViewModel::Write keep = [decided](OpenPriceGateLine, Money amount, std::shared_ptr<OpenPriceWriteRun>) {
        return keepGatePrice(decided, amount);
    };
    auto asking = dialogs->confirmOpenPriceLines(std::move(lines), std::move(keep), std::move(prompt));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed)
        co_return std::nullopt;
    co_return *decided;
}

// The zero-due completion of a stored ticket: the covered lines are confirmed, then the ticket is
// completed with no payment. False when staff did not confirm.
struct TicketZeroDue {
    // Also used by the panel's quote port, so the amount due and the completion come from the same
    // object.
    std::shared_ptr<checkin::CartZeroDueCompleter> completer;
    ScreenServices services;
    // When null nobody can confirm, and completeTicketZeroDue returns false without completing.
    KitDialogs* dialogs = nullptr;
    // May be empty; the completion is then sent with no actor.
    std::function<std::optional<std::int64_t>()> actor;
    std::shared_ptr<obs::ObsLogger> logger;
    // When null no receipt is printed, and the completion still counts.
    printing::ReceiptServiceProvider* receipts = nullptr;
};

// A coroutine of its own so that the completer, held by value, stays alive until the amount has
// arrived, even if the ports that started it are gone.
QCoro::Task<std::optional<Money>> ticketDueWithoutDialog(std::shared_ptr<checkin::CartZeroDueCompleter> completer,
                                                          std::int64_t ticketId) {
    co_return co_await completer->dueWithoutDialog(ticketId);
}

// Builds one line per redeemed service, saying what covered it; services that are not redeemed are
// left out. With no redeemed service, for example when all prices are zero, a plain sentence
// stands in for the list.
QString zeroDueConfirmMessage(const models::TicketWithDetails& ticket) {
    QStringList lines;
    for (const auto& s : ticket.services)
        if (s.isRedeemed())
            lines << s.serviceName + QStringLiteral(" — ") +
                         utils::redeemedViaLabel(activeLanguage(), s.packageName, s.voucherId.has_value(), s.voucherCode,
                                                 s.voucherName);
    if (lines.isEmpty())
        return tr3("No payment is needed to complete this ticket.", "此訂單無需付款即可完成。", "此订单无需付款即可完成。");
    return tr3("This ticket is fully covered by package or Gift Certificate redemption — no payment is needed:",
               "此單據已由套卡或服務券完全折抵，無需付款：", "此单据已由套卡或服务券完全折抵，无需付款：") +
           QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}

// Reads the ticket anew, asks staff, completes, and only then leaves the breadcrumb and prints. If
// complete() throws, neither of the last two runs, so no record or receipt speaks of a completion
// that failed.
QCoro::Task<bool> completeTicketZeroDue(TicketZeroDue deps, std::int64_t ticketId) {
    TicketRepository tickets([services = deps.services] { return services.requireClient(); });
    auto reading = tickets.fetchTicket(ticketId);
    const models::TicketWithDetails ticket = co_await std::move(reading);
    // Redeemed by whatever means, package or certificate; it only chooses the button's wording and
    // matches the two forms of the message.
    const bool anyRedeemed = std::any_of(ticket.services.begin(), ticket.services.end(),
                                         [](const auto& s) { return s.isRedeemed(); });
    if (!deps.dialogs)
        co_return false;
    // Named first: GCC mishandles temporaries of a conditional inside a co_await expression.
    const QString title = tr3("Complete Ticket", "完成結帳", "完成结账");
    const QString message = zeroDueConfirmMessage(ticket);
    const QString confirmLabel = anyRedeemed ? tr3("Redeem & Complete", "套卡折抵並完成", "套卡折抵并完成")
                                             : tr3("No Payment Needed", "無需付款", "无需付款");
    auto asking = deps.dialogs->confirmSettings(title, message, confirmLabel, QString(), false,
                                                QStringLiteral("check-circle"));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed)
        co_return false;
    // A sale that sells or redeems a certificate is never held back for later.
    const bool neverBuffer = ticket.hasCertificateSale() ||
                             std::any_of(ticket.services.begin(), ticket.services.end(),
                                         [](const auto& s) { return s.voucherId.has_value(); });
    // A completion whose answer never came leaves its key behind, and a retry sends the same key,
    // so a server that honours idempotency keys treats both as one request. A fresh key on each
    // try could complete the ticket twice. Without an open attempt a new key is made.
    const std::string key = deps.completer->unansweredKey(ticketId).value_or(network::newIdempotencyKey());
    const std::optional<std::int64_t> actor = deps.actor ? deps.actor() : std::nullopt;
    auto completing = deps.completer->complete(ticketId, key, actor, neverBuffer);
    co_await std::move(completing);
    QString sentence = QStringLiteral("Completed ticket #") + QString::number(ticketId);
    if (!ticket.customers.empty())
        sentence += QStringLiteral(" for customer ") + ticket.customers.front().name;
    sentence += QStringLiteral(" with $0.00 due");
    obs::OperationRefs refs;
    // Set to 0 and not left empty, so the record says that the amount was zero and not that there
    // was none.
    refs.amountCents = 0;
    // The ticket is completed by now. A logging error let out here would make a finished sale look
    // failed and skip the receipt, so it is swallowed.
    try {
        obs::ObsUserAction(deps.logger).operation("zero_due_completed", "ticket_detail", sentence.toStdString(), refs);
    } catch (...) {
    }
    // Printing is started and not awaited, so its outcome doesn't change the result. The closure
    // holds its own handle to the toast and tests it when the failure arrives, which may be after
    // this coroutine has ended.
    if (deps.receipts)
        printing::autoPrintCompletedTicket(*deps.receipts, false, false, ticketId, [toast = deps.services.toast] {
            if (toast)
                toast->error(tr3(QString::fromUtf8(printing::AutoPrintFailedToast::english),
                                 QString::fromUtf8(printing::AutoPrintFailedToast::traditionalChinese),
                                 QString::fromUtf8(printing::AutoPrintFailedToast::simplifiedChinese)));
        });
    co_return true;
}

// The user-action breadcrumb of a panel's operation: action, sentence and, when it moved money, cents.
void ticketPanelBreadcrumb(const std::shared_ptr<obs::ObsLogger>& logger, const std::string& action,
                           const QString& sentence, std::optional<std::int64_t> amountCents) {
    // An empty amountCents stays empty in the record, unlike the explicit zero of a zero-due
    // completion. Nothing is caught here, so a caller that must not fail has to guard the call
    // itself.
    obs::OperationRefs refs;
    refs.amountCents = amountCents;
    obs::ObsUserAction(logger).operation(action, "ticket_detail", sentence.toStdString(), refs);
}

// Reads the route's loosely typed arguments. Each one is optional, and one that is missing leaves
// its input at the default.
TicketScreenViewModel::Inputs ticketScreenInputs(const QVariantMap& arguments) {
    TicketScreenViewModel::Inputs inputs;
    const QVariant ticketId = arguments.value(QStringLiteral("ticketId"));
    // A missing key gives an invalid QVariant and a null one has no value; without both tests
    // toLongLong() would turn them into ticket 0.
    if (ticketId.isValid() && !ticketId.isNull())
        inputs.initialTicketId = ticketId.toLongLong();
    const QVariant customerId = arguments.value(QStringLiteral("customerId"));
    if (customerId.isValid() && !customerId.isNull()) {
        inputs.customerId = customerId.toLongLong();
        const QVariant name = arguments.value(QStringLiteral("customerName"));
        // A name counts only along with a customer id and only if it really is a string, so a
        // value of another type isn't converted into a name.
        if (name.typeId() == QMetaType::QString)
            inputs.customerName = name.toString();
    }
    // A missing argument reads as false.
    inputs.showAllDates = arguments.value(QStringLiteral("showAllDates")).toBool();
    return inputs;
}

// Makes the view model and takes needs apart by moving its pieces in. The view model is a child of
// s.owner and goes with it, which is why the slots below hold it through a QPointer.
QVariantMap makeTicketScreen(TicketScreenNeeds needs, const boot::ScreenScope& s) {
    auto* vm = new TicketScreenViewModel(*needs.services, ticketScreenInputs(s.arguments), s.owner);
    boot::ShellNavigation* navigation = needs.navigation;
    vm->setNavigate([navigation](QString route) { navigation->go(route); });
    vm->setResetCart(std::move(needs.resetCart));
    vm->setStaffAvailability(std::move(needs.staffAvailability));
    // A ticket split off opens in the panel in place of the shared one.
    needs.openTicket.fill([screen = QPointer<TicketScreenViewModel>(vm)](std::int64_t id) {
        if (screen)
            screen->openTicket(id);
    });
    // The clear-hold ports got this slot's reader before the panel existed. It answers whether the
    // panel object is still alive, not whether it can be seen.
    needs.panelShown.fill([panel = QPointer<TicketDetailViewModel>(vm->detail())] { return !panel.isNull(); });
    // Handed over after both slots are filled, so that no port can run against an empty one.
    // needs.detail is moved from afterwards.
    vm->detail()->setPorts(std::move(needs.detail));
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

} // namespace

// Builds the callbacks for one ticket panel, for the tickets screen and the detail dialog alike.
// No view model exists yet, so code here must reach one through the openTicket and panelShown
// readers, which the caller fills. The closures capture single services by value and never s, a
// reference that is good only during this call.
TicketScreenNeeds ticketScreenNeeds(const boot::ScreenScope& s,
                                    std::function<QCoro::Task<bool>(std::int64_t ticketId)> checkout) {
    namespace providers = boot::providers;
    const boot::AppContext& c = s.context;
    TicketScreenNeeds n;
    n.services = c.read(providers::screenServices);
    const ScreenServices& screen = *n.services;
    n.navigation = c.read(providers::shellNavigation);
    checkin::CartNotifier* cart = c.read(providers::cart);
    n.resetCart = [cart] { cart->clear(); };
    // A QPointer, because the callbacks may outlive the cache; each helper it is passed to decides
    // what a missing cache means.
    const QPointer<staff::StaffScheduleCache> schedule = c.read(providers::staffSchedule);
    n.staffAvailability.of = [schedule](std::int64_t staffId) { return ticketStaffAvailability(schedule, staffId); };
    // The connection is tied to context, so Qt drops it when that object is destroyed and reread
    // can't run for a screen that is gone. Without a cache nothing is connected.
    n.staffAvailability.onChange = [schedule](QObject* context, std::function<void()> reread) {
        if (schedule)
            QObject::connect(schedule, &staff::StaffScheduleCache::changed, context, std::move(reread));
    };
    router::StaffSessionGate* gate = c.read(providers::staffSession);
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    // Asked afresh in each callback, so a change of staff while the panel is open takes effect at
    // once, and a destroyed service gives none or false.
    const QPointer<staff::StaffSessionService> who = c.read(providers::staffSessionService);
    const staff::PrivilegeElevation elevate = c.read(providers::privilegeElevation);
    printing::ReceiptServiceProvider* receipts = c.read(providers::receiptService);

    // Refers to a member of n, so the assignments below fill the result itself.
    TicketDetailPorts& ports = n.detail;
    // The panel's own dialogs, and the customer picker whose add row opens the add-customer dialog
    // with the name typed in it.
    KitDialogs* dialogs = c.read(providers::kitDialogs);
    customers::CustomerDialogPorts* customerDialogs = c.read(providers::customerDialogs);
    // Has to come before ports.askAmount is copied for openPrice further down, since that copy
    // won't see a later change.
    addTicketDetailDialogs(
        ports, screen,
        [customerDialogs, dialogs](QString name) { return ticketPickerQuickAdd(customerDialogs, dialogs, std::move(name)); },
        c.read(providers::cartAddOns));
    ports.resources = std::make_shared<ResourceClientTicketSource>(c.read(providers::resourceRepository));
    ports.operation = [actions = obs::ObsUserAction(logger)](QString operation, QString text) {
        actions.operation(operation.toStdString(), "ticket_detail", text.toStdString());
    };
    // This asks the gate's canWithElevation, while reversal.can below asks the signed-in session's
    // own can. The two may answer differently for the same permission, so they are not
    // interchangeable.
    ports.can = [gate](Permission p) { return gate->canWithElevation(p); };
    // The hold note names the device that holds a sale by its name in the cached device roster.
    network::RosterStore* roster = c.read(providers::rosterStore);
    ports.deviceName = [roster](const QString& deviceId) -> std::optional<QString> {
        // The roster works with std::string, hence the conversions both ways. An id it doesn't
        // know gives none, and the note has to do without a name.
        const auto name = roster->nameFor(deviceId.toStdString());
        return name ? std::optional<QString>(QString::fromStdString(*name)) : std::nullopt;
    };
    ports.actor = [who]() -> std::optional<std::int64_t> {
        // The service can be there with nobody signed in, so the session is tested as well before
        // its staff is read.
        if (!who || !who->session())
            return std::nullopt;
        return who->session()->staff().id;
    };
    ports.takeHeldToken = [who]() -> std::optional<std::string> {
        if (!who)
            return std::nullopt;
        // Copied out before it is cleared, so one approval serves one request: a second call finds
        // nothing unless a new token was left.
        const auto token = who->heldElevationToken();
        who->clearHeldElevationToken();
        return token;
    };
    // The service is fetched from the provider for each print and passed on as a shared pointer,
    // which keeps it alive until that print ends.
    ports.printReceipt = [receipts](std::int64_t ticketId) {
        return printTicketPanelReceipt(receipts->service(), ticketId);
    };
    // An edit the signed-in staff may not make asks for a manager's PIN on the shared privilege
    // dialog; the approver's token goes with that edit.
    ports.privilegeToken = privilegeTokenPort([elevate](Permission p) { return elevate(p, QString()); });
    ports.linkGuest = [screen](std::int64_t appointmentId, std::int64_t guestIndex, std::int64_t customerId) {
        return linkTicketGuest(screen, appointmentId, guestIndex, customerId);
    };
    ports.customerPackages = [screen](std::int64_t customerId) { return ticketCustomerPackages(screen, customerId); };
    ports.serviceCategories = [schedule] { return ticketServiceCategories(schedule); };
    ports.openCheckout = std::move(checkout);
    ports.addItems = c.read(providers::cartAddItems);
    ports.redeemVoucher = c.read(providers::voucherRedeemDialog);
    ports.certificateRefundPending = c.read(providers::certificateRefundPendingForTicket);
    // Go To Payments asks the price of an open-priced line still at $0 first, and completes a ticket
    // the redemptions pay in full without the checkout dialog.
    ports.openPrice = [dialogs, ask = ports.askAmount](QString serviceName) {
        auto prompt = [ask](QString subtitle) {
            return ask(tr3("Enter amount", "輸入金額", "输入金额"), std::move(subtitle), Money());
        };
        return askTicketOpenPrice(dialogs, std::move(prompt), std::move(serviceName));
    };
    TicketZeroDue zeroDue;
    // One completer for the quote and the completion. It is also the object asked for the key of
    // an unanswered attempt, so making a new one for each call could lose that key between a try
    // and its retry.
    zeroDue.completer = std::make_shared<checkin::CartZeroDueCompleter>([screen] { return screen.requireClient(); });
    zeroDue.services = screen;
    zeroDue.dialogs = dialogs;
    // Copies ports.actor, which must therefore be set above this line; reversal.actor below relies
    // on the same.
    zeroDue.actor = ports.actor;
    zeroDue.logger = logger;
    zeroDue.receipts = receipts;
    ports.zeroDueQuote = [completer = zeroDue.completer](std::int64_t ticketId) {
        return ticketDueWithoutDialog(completer, ticketId);
    };
    // The whole of zeroDue is copied into the closure, so its fields have to be filled before this
    // point.
    ports.completeZeroDue = [zeroDue](std::int64_t ticketId) { return completeTicketZeroDue(zeroDue, ticketId); };

    // Refers to n.reversal, so the flow's inputs also reach whoever receives n, apart from the
    // copy captured in openReversal.
    TicketReversalDeps& reversal = n.reversal;
    reversal.services = screen;
    reversal.terminal = c.read(providers::terminalServices);
    reversal.actor = ports.actor;
    reversal.can = [who](Permission p) { return who && who->signedIn() && who->can(p); };
    reversal.elevate = [elevate](Permission p) { return elevate(p, QString()); };
    reversal.operation = [logger](std::string action, QString sentence, std::optional<std::int64_t> cents) {
        ticketPanelBreadcrumb(logger, action, sentence, cents);
    };
    // The card terminal feature builds every part of its services: none of them is empty here.
    const std::shared_ptr<const terminal::TerminalServices> terminal = reversal.terminal;
    // The reversal takes its token from the staff part of the payout services, and not from the
    // session service as ports.takeHeldToken does. Only that part is captured, not the whole
    // terminal.
    const auto payoutStaff = terminal->payouts->services().staff;
    reversal.takeToken = [payoutStaff] { return payoutStaff->takeToken(); };
    // Only the reader is given out; opening a split-off ticket works once the caller has filled
    // the slot.
    reversal.openTicket = n.openTicket.reader();
    reversal.staffWorkingNow = [schedule, screen] { return ticketStaffWorkingNow(schedule, screen); };
    const QPointer<AppToast> toast = screen.toast;
    // Whether it was a card sale is passed on from the reversal flow; the zero-due completion
    // gives false in that place, as it takes no payment. A failed print is reported by toast if
    // the toast still exists.
    reversal.autoPrint = [receipts, toast](std::int64_t ticketId, bool cardSale) {
        printing::autoPrintCompletedTicket(*receipts, cardSale, false, ticketId, [toast] {
            if (toast)
                toast->error(tr3(QString::fromUtf8(printing::AutoPrintFailedToast::english),
                                 QString::fromUtf8(printing::AutoPrintFailedToast::traditionalChinese),
                                 QString::fromUtf8(printing::AutoPrintFailedToast::simplifiedChinese)));
        });
    };
    // Takes a copy of reversal with all its callbacks, so a field set after this line would be
    // missing from the panel's refunds and voids.
    ports.openReversal = [reversal](std::int64_t ticketId, QString flow) {
        return openTicketReversal(reversal, ticketId, std::move(flow));
    };
    const auto records = terminal->payoutRecords;
    ports.refundPayoutPending = [records](std::int64_t ticketId) { return records->exists(ticketId); };
    const auto pendingStores = c.read(providers::pendingCardReversalStores);
    ports.packageReversalPending = [pendingStores](std::int64_t ticketId) {
        return pendingStores->packageReversalPendingForTicket(ticketId);
    };
    const std::shared_ptr<card_transactions::PendingCardRefundStore> giftCardRefunds =
        c.read(providers::pendingCardReversalStores)->cardRefunds;
    const std::shared_ptr<gift_cards::GiftCardAdminRepository> giftCardClient = c.read(providers::giftCardAdminRepository);
    // The ticket comes in as a value because the check needs its contents and not just its id; the
    // store and the client are kept alive by the closure.
    ports.giftCardRefundPending = [giftCardRefunds, giftCardClient](models::TicketWithDetails ticket) {
        return gift_cards::giftCardRefundPendingForTicket(giftCardRefunds, giftCardClient, ticket);
    };
    // The closure holds the shared terminal services, so payouts and host both stay valid for as
    // long as the port can be called.
    ports.finishPendingRefund = [terminal](std::int64_t ticketId) {
        return terminal->payouts->finishPendingRefundPayout(terminal->host, ticketId);
    };
    // The e-gift release question names a card sale of the ticket this device started.
    const auto markers = terminal->markers;
    ports.pendingCardSale = [markers](std::int64_t ticketId) -> std::optional<Money> {
        // The record keeps cents: 4550 becomes a Money of $45.50. Without a record for the ticket
        // the answer is none, not zero.
        const auto sale = markers->saleRecordOf(ticketId);
        return sale ? std::optional(Money::fromCents(sale->amountCents)) : std::nullopt;
    };
    const auto selector = terminal->selector;
    // Asked at each call, so a terminal chosen or removed while the panel is open is noticed.
    ports.hasCardTerminal = [selector] { return selector->paymentTerminal() != nullptr; };

    // Refund and Void of a card sale wait while any device holds a card reversal of it.
    ports.cardReversalHold = [screen](std::int64_t ticketId) { return ticketCardReversalHold(screen, ticketId); };
    // What is the same for each clear is set once here. elevate and clear stay unset, because
    // clearTicketHold builds those two around a grant that belongs to a single clear.
    ClearHoldPorts clear;
    clear.confirm = [dialogs](QString message, QString reference) {
        return CardReversalHoldDialogs(*dialogs).confirmClearHold(std::move(message), std::move(reference));
    };
    // Reads the slot filled by the caller, so a clear that ends after the panel is gone can find
    // that out.
    clear.mounted = n.panelShown.reader();
    clear.canSettleCardBatch = [gate] { return gate->canWithElevation(Permission::settleCardBatch); };
    clear.report = [screen](obs::ObsEventDraft draft) { screen.file(std::move(draft)); };
    clear.toast = screen.toast;
    // Passes a fresh copy of clear each time, so the ports and the grant of one clear don't carry
    // over into the next.
    ports.clearCardReversalHold = [clear, elevate, screen](models::CardReversalHoldDto hold) {
        return clearTicketHold(clear, elevate, screen, std::move(hold));
    };
    return n;
}

// Answers by ticket id for callers that have no ticket at hand, by reading it and passing it to
// the same check the panel uses. Both reads may throw, which a caller must not take for false.
QCoro::Task<bool> ticketGiftCardRefundPending(std::shared_ptr<card_transactions::PendingCardRefundStore> store,
                                              std::shared_ptr<gift_cards::GiftCardAdminRepository> repository,
                                              std::function<std::shared_ptr<network::ApiClient>()> client,
                                              std::int64_t ticketId) {
    // With no gift card refund stored nothing can be pending, so the answer is given without
    // reading the ticket from the server. A missing store counts the same.
    if (!store || store->storedIds(card_transactions::CardRefundKind::giftCard).empty())
        co_return false;
    TicketRepository tickets(std::move(client));
    auto reading = tickets.fetchTicket(ticketId);
    const models::TicketWithDetails ticket = co_await std::move(reading);
    auto checking = gift_cards::giftCardRefundPendingForTicket(store, repository, ticket);
    co_return co_await std::move(checking);
}

namespace {

// Waits until the dialog is closed and then disposes of owner, and with it the view model and
// whatever else is parented there.
QCoro::Task<> showTicketDetailDialog(KitDialogs* dialogs, QPointer<QObject> owner, QPointer<TicketDetailViewModel> vm) {
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm.data()));
    co_await dialogs->showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/ticket/presentation/TicketDetailDialog.qml")),
                             properties);
    // Tested because owner may already be gone after the wait. deleteLater puts the deletion off
    // to the event loop, so handlers of the closing dialog that are still running keep their
    // objects.
    if (owner)
        owner->deleteLater();
}

// Opens the panel outside the tickets screen. It does the work of makeTicketScreen for a bare
// TicketDetailViewModel: build the needs, create the view model, fill the slots, set the ports,
// then show.
QCoro::Task<> openTicketDetailDialog(const boot::AppContext* context,
                                     std::function<QCoro::Task<bool>(std::int64_t ticketId)> checkout,
                                     std::int64_t ticketId) {
    KitDialogs* dialogs = context->read(boot::providers::kitDialogs);
    // Tested before anything is created, since the owner made below is released only after a
    // dialog has been shown.
    if (!dialogs)
        co_return;
    // Everything the panel uses lives under one object that goes with the dialog.
    auto* owner = new QObject();
    // The scope has no route arguments; owner stands where a screen's page object would, so
    // objects given that parent live as long as the dialog.
    const boot::ScreenScope scope{*context, context->read(boot::providers::shellNavigation), nullptr, {}, owner};
    TicketScreenNeeds needs = ticketScreenNeeds(scope, std::move(checkout));
    auto* vm = new TicketDetailViewModel(*needs.services, std::make_shared<TicketRepository>(needs.services->client), owner);
    // A split-off ticket replaces the one in this same dialog. The QPointer makes a late call do
    // nothing once the dialog is closed.
    needs.openTicket.fill([panel = QPointer<TicketDetailViewModel>(vm)](std::int64_t id) {
        if (panel)
            panel->show(id);
    });
    needs.panelShown.fill([panel = QPointer<TicketDetailViewModel>(vm)] { return !panel.isNull(); });
    vm->setPorts(std::move(needs.detail));
    // Comes after setPorts, so that loading the ticket finds its callbacks in place.
    vm->show(ticketId);
    // Passes owner on for disposal; neither owner nor vm may be used here after this wait.
    co_await showTicketDetailDialog(dialogs, owner, vm);
}

} // namespace

TicketModule::TicketModule(boot::RootObjects&) {}

// Prepares the four functions the module offers: the checkout of a stored ticket, the detail
// dialog, the hosted void and the gift card refund check. Each holds what it needs by value or
// shared pointer and none captures this, so they keep working as copies in the context or the
// screen registry.
void TicketModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    StoredTicketCheckout deps;
    deps.launcher = c.read(providers::checkoutLauncher);
    deps.api = &c.read(providers::networkProviders)->apiClientProvider();
    deps.session = c.read(providers::staffSessionService);
    deps.prompt = c.read(providers::privilegePrompt);
    deps.certificates = c.read(providers::certificatePort);
    checkout_ = storedTicketCheckoutPort(deps);
    // A local copy for the closure, so that it doesn't capture the module itself.
    const auto checkout = checkout_;
    detailDialog_ = [checkout](const boot::AppContext* context, std::int64_t ticketId) {
        return openTicketDetailDialog(context, checkout, ticketId);
    };

    HostedVoidDeps hosted;
    // Wired like the reversal in ticketScreenNeeds, apart from openTicket, which is left unset
    // since no panel stands behind this void. A change to who may void, where the token comes from
    // or how receipts print belongs in both places.
    TicketReversalDeps& reversal = hosted.reversal;
    reversal.services = *c.read(providers::screenServices);
    reversal.terminal = c.read(providers::terminalServices);
    const QPointer<staff::StaffSessionService> who = c.read(providers::staffSessionService);
    reversal.actor = [who]() -> std::optional<std::int64_t> {
        if (!who || !who->session())
            return std::nullopt;
        return who->session()->staff().id;
    };
    reversal.can = [who](Permission p) { return who && who->signedIn() && who->can(p); };
    // The elevation is copied out of the context, as c is a reference that the stored closures
    // must not hold on to.
    const staff::PrivilegeElevation elevate = c.read(providers::privilegeElevation);
    reversal.elevate = [elevate](Permission p) { return elevate(p, QString()); };
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    reversal.operation = [logger](std::string action, QString sentence, std::optional<std::int64_t> cents) {
        ticketPanelBreadcrumb(logger, action, sentence, cents);
    };
    const std::shared_ptr<const terminal::TerminalServices> terminal = reversal.terminal;
    // Needs terminal to be there: it is read at once and not at the first void, so the terminal
    // services must be available when the module is built.
    const auto payoutStaff = terminal->payouts->services().staff;
    reversal.takeToken = [payoutStaff] { return payoutStaff->takeToken(); };
    const QPointer<staff::StaffScheduleCache> schedule = c.read(providers::staffSchedule);
    // A copy, so the closure has its own services and doesn't refer to hosted, which is a local of
    // this function.
    const ScreenServices screen = reversal.services;
    reversal.staffWorkingNow = [schedule, screen] { return ticketStaffWorkingNow(schedule, screen); };
    printing::ReceiptServiceProvider* receipts = c.read(providers::receiptService);
    const QPointer<AppToast> toast = screen.toast;
    reversal.autoPrint = [receipts, toast](std::int64_t ticketId, bool cardSale) {
        printing::autoPrintCompletedTicket(*receipts, cardSale, false, ticketId, [toast] {
            if (toast)
                toast->error(tr3(QString::fromUtf8(printing::AutoPrintFailedToast::english),
                                 QString::fromUtf8(printing::AutoPrintFailedToast::traditionalChinese),
                                 QString::fromUtf8(printing::AutoPrintFailedToast::simplifiedChinese)));
        });
    };
    device::DeviceRoleNotifier* role = c.read(providers::deviceRole);
    // Read at each check, so the gate sees the role the device has at that moment. Only the
    // emergencyBuffer role counts as the primary being out of reach.
    hosted.primaryUnreachable = [role] { return role->role() == device::DeviceRole::emergencyBuffer; };
    const auto pendingStores = c.read(providers::pendingCardReversalStores);
    const auto certificatePending = c.read(providers::certificateRefundPendingForTicket);
    const auto payoutRecords = terminal->payoutRecords;
    // Collects the three kinds of local record for one ticket. hasHold is left at its default,
    // because checkSale sets it from the list of holds.
    hosted.localPending = [pendingStores, certificatePending, payoutRecords](std::int64_t ticketId) {
        CardReversalBlockState state;
        state.packagePending = pendingStores->packageReversalPendingForTicket(ticketId);
        state.refundPayoutPending = payoutRecords->exists(ticketId);
        state.certificatePending = certificatePending(ticketId);
        return state;
    };
    // Takes its copy of hosted here, so all fields must be set above. Each call passes on a
    // further copy that the coroutine keeps while it runs.
    hostedVoid_ = [hosted](std::int64_t ticketId, std::function<void(bool)> checking) {
        return runHostedTicketVoid(hosted, ticketId, std::move(checking));
    };

    const std::shared_ptr<card_transactions::PendingCardRefundStore> giftCardRefunds =
        c.read(providers::pendingCardReversalStores)->cardRefunds;
    const std::shared_ptr<gift_cards::GiftCardAdminRepository> giftCards = c.read(providers::giftCardAdminRepository);
    const std::shared_ptr<const ScreenServices> services = c.read(providers::screenServices);
    // The client is looked up through services when the ticket is read, not when the module is
    // built, so the closure doesn't pin one client.
    giftCardRefundPending_ = [giftCardRefunds, giftCards, services](std::int64_t ticketId) {
        return ticketGiftCardRefundPending(giftCardRefunds, giftCards, [services] { return services->requireClient(); }, ticketId);
    };
}

// Hands out copies of what build made. Called earlier it would publish the members while they are
// still unset.
void TicketModule::publish(boot::AppContext& c) {
    c.override(boot::providers::ticketHostedVoid, hostedVoid_);
    c.override(boot::providers::ticketDetailDialog, detailDialog_);
    c.override(boot::providers::cardSaleGiftCardRefundPending, giftCardRefundPending_);
}

void TicketModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    // Copied when the screen is registered, so here too build must have set checkout_ first. The
    // registered function then runs for each opening of the screen and passes the same checkout to
    // a fresh set of needs.
    const auto checkout = checkout_;
    screens.add(
        QStringLiteral("tickets"), [checkout](const boot::ScreenScope& s) { return ticketScreenNeeds(s, checkout); },
        makeTicketScreen);
}

} // namespace glimmerpad::ticket
