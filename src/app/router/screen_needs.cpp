#include "app/router/screen_needs.h"
#include "core/network/lan/roster_store.h"

#include "app/boot/providers.h"
#include "app/router/app_router.h"
#include "app/router/screen_factory.h"
#include "app/router/staff_session_gate.h"
#include "core/observability/obs_logger.h"
#include "core/printing/auto_print.h"
#include "core/printing/receipt_service.h"
#include "features/card_transactions/data/card_reversal_hold_repository.h"
#include "features/card_transactions/presentation/card_reversal_hold_dialogs.h"
#include "features/cart/data/append_privilege_notifier.h"
#include "features/cart/data/cart_add_items.h"
#include "features/cart/data/cart_notifier.h"
#include "features/cart/presentation/cart_panel_view_model.h"
#include "features/check_in/presentation/walk_in_check_in_view_model.h"
#include "features/customers/data/customer_package_repository.h"
#include "features/customers/presentation/customer_cart_alerts.h"
#include "features/customers/presentation/customer_dialog_ports.h"
#include "features/customers/presentation/customer_dialogs.h"
#include "features/customers/presentation/customers_screen_view_model.h"
#include "features/front_desk/presentation/front_desk_screens.h"
#include "features/front_desk/presentation/front_desk_view_model.h"
#include "features/sales/presentation/catalogue_panel_view_model.h"
#include "features/session/presentation/session_closeout_view_model.h"
#include "features/session/presentation/session_screen_services.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/staff/data/time_clock_repository.h"
#include "features/staff/presentation/pin_screen_view_model.h"
#include "features/staff/presentation/staff_screen_services.h"
#include "features/staff/presentation/staff_session_model.h"
#include "features/staff/presentation/time_clock_manage_view_model.h"
#include "features/ticket/data/guest_name_repository.h"
#include "features/ticket/presentation/ticket_detail_dialogs.h"
#include "features/ticket/presentation/ticket_detail_view_model.h"
#include "features/ticket/presentation/ticket_reversal_dialogs.h"
#include "features/ticket/presentation/ticket_screen_view_model.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"

namespace glimmerpad::router::needs {

QVariantMap router(const ScreenScope& s) {
    return {{QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

QVariantMap pinScreen(const ScreenScope& s) {
    auto* model = s.context.read(boot::providers::staffSessionModel);
    auto* vm =
        new staff::PinScreenViewModel(model, s.context.read(boot::providers::screenServices)->localizations, s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

QVariantMap privilegeRequired(const ScreenScope& s) {
    return {{QStringLiteral("router"), QVariant::fromValue(s.router)},
            {QStringLiteral("arguments"), s.arguments},
            {QStringLiteral("staff"), QVariant::fromValue(s.context.read(boot::providers::staffSessionModel))}};
}

QVariantMap timeClockManage(const ScreenScope& s) {
    auto* vm = new staff::TimeClockManageViewModel(*s.context.read(boot::providers::screenServices), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
}

QVariantMap sessionCloseout(const ScreenScope& s) {
    const auto services = s.context.read(boot::providers::sessionScreenServices);
    auto* vm = new session::SessionCloseoutViewModel(*services, s.arguments.value(QStringLiteral("sessionId")).toLongLong(),
                                                     s.arguments.value(QStringLiteral("close")).toBool(), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
}

namespace {

// The same-phone check of a new customer, where picking an existing one is not offered.
QCoro::Task<bool> keepAsNewCustomer(customers::CustomerDialogPorts* ports, std::optional<QString> phone) {
    const std::optional<SamePhoneChoice> choice = co_await ports->confirmSamePhone(std::move(phone), false);
    co_return choice.has_value();
}

// The same-phone check of an edited profile: the edited customer does not count.
QCoro::Task<bool> keepEditedPhone(customers::CustomerDialogPorts* ports, std::optional<QString> phone,
                                  std::optional<qint64> excludeId) {
    const std::optional<SamePhoneChoice> choice = co_await ports->confirmSamePhone(std::move(phone), false, excludeId);
    co_return choice.has_value();
}

// Holds the service until its print is done.
QCoro::Task<> printTicketReceipt(std::shared_ptr<printing::ReceiptService> service, std::int64_t ticketId) {
    co_await service->print(ticketId);
}

// The add-customer dialog with the name typed in the picker: the new customer's id, none when cancelled.
QCoro::Task<std::optional<std::int64_t>> addCustomerNamed(customers::CustomerDialogPorts* ports, KitDialogs* dialogs,
                                                          QString name) {
    auto* dialog = ports->newAddCustomerDialog();
    dialog->setName(name);
    // QStringLiteral's static data trips the compiler inside a coroutine.
    QVariantMap properties;
    properties.insert(QString::fromLatin1("vm"), QVariant::fromValue(dialog));
    const QVariant answer = co_await dialogs->showAt(customerDialogUrl("AddCustomerDialog.qml"), properties);
    dialog->deleteLater();
    if (!answer.isValid() || answer.toMap().isEmpty())
        co_return std::nullopt;
    co_return answer.toMap().value(QString::fromLatin1("customerId")).toLongLong();
}

QCoro::Task<> linkGuestOf(ScreenServices services, std::int64_t appointmentId, std::int64_t guestIndex,
                          std::int64_t customerId) {
    ticket::GuestNameRepository guests([services] { return services.requireClient(); });
    co_await guests.linkGuest(appointmentId, guestIndex, customerId);
}

QCoro::Task<std::vector<models::CustomerPackageDto>> packagesOf(ScreenServices services, std::int64_t customerId) {
    customers::CustomerPackageRepository repository(services.requireClient());
    const auto read = co_await repository.forCustomer(customerId);
    std::vector<models::CustomerPackageDto> out;
    out.reserve(read.size());
    for (const auto& p : read)
        out.push_back(p.forSale());
    co_return out;
}

QCoro::Task<std::optional<models::CardReversalHoldDto>> cardReversalHoldOf(ScreenServices services,
                                                                          std::int64_t ticketId) {
    card_transactions::CardReversalHoldRepository repository(services.requireClient());
    const std::vector<models::CardReversalHoldDto> holds = co_await repository.list();
    co_return cardReversalHoldForTicket(holds, ticketId);
}

using ElevateForRoute = std::function<QCoro::Task<std::optional<staff::PrivilegeGrant>>(Permission, QString)>;

// One manager's clear of a stale hold. A manager's PIN given for it lasts for this clear only, and
// its token goes with the request to the primary.
QCoro::Task<bool> clearHoldRun(ClearHoldPorts ports, ElevateForRoute elevate, ScreenServices services,
                               models::CardReversalHoldDto hold) {
    auto grant = std::make_shared<std::optional<staff::PrivilegeGrant>>();
    if (elevate)
        ports.elevate = [elevate, grant]() -> QCoro::Task<bool> {
            *grant = co_await elevate(Permission::settleCardBatch, QString());
            co_return grant->has_value();
        };
    ports.clear = [services, grant](std::int64_t ticketId) -> QCoro::Task<> {
        const std::optional<std::string> token = *grant ? (*grant)->token() : std::nullopt;
        card_transactions::CardReversalHoldRepository repository(services.requireClient());
        co_await repository.clear(ticketId, std::nullopt, token);
    };
    bool cleared = false;
    try {
        cleared = co_await clearCardReversalHold(std::move(ports), std::move(hold));
    } catch (...) {
        cleared = false;
    }
    if (*grant)
        (*grant)->end();
    co_return cleared;
}

QCoro::Task<std::map<std::int64_t, std::int64_t>> categoriesOf(QPointer<staff::StaffScheduleCache> cache) {
    if (!cache)
        throw std::runtime_error("no service categories");
    co_return co_await cache->serviceCategoryMap();
}

} // namespace

QVariantMap customers(const ScreenScope& s) {
    auto* vm = new customers::CustomersScreenViewModel(*s.context.read(boot::providers::screenServices), s.owner);
    if (auto* gate = s.context.readOr(boot::providers::staffSession, static_cast<StaffSessionGate*>(nullptr)))
        vm->setExportPermission([gate] { return gate->canWithElevation(Permission::exportCustomers); });
    if (auto* ports = s.context.readOr(boot::providers::customerDialogs, static_cast<customers::CustomerDialogPorts*>(nullptr))) {
        vm->setConfirmSamePhone([ports](std::optional<QString> phone) { return keepAsNewCustomer(ports, std::move(phone)); });
        vm->setAlertPorts(ports->alertPorts());
        vm->profileEdit()->setConfirmSamePhone([ports](std::optional<QString> phone, std::optional<qint64> excludeId) {
            return keepEditedPhone(ports, std::move(phone), excludeId);
        });
        vm->setOpenBooking(ports->bookingForm());
    }
    if (auto* cart = s.context.readOr(boot::providers::cart, static_cast<checkin::CartNotifier*>(nullptr))) {
        QPointer<checkin::CartNotifier> guard(cart);
        customers::CartCustomerPort port;
        port.selectedCustomerId = [guard]() -> std::optional<std::int64_t> {
            if (!guard || !guard->state()->selectedCustomer)
                return std::nullopt;
            return guard->state()->selectedCustomer->id;
        };
        port.refreshAlerts = [guard](std::int64_t id, const auto& update) {
            if (guard)
                guard->refreshCustomerAlerts(id, update);
        };
        const ScreenServices services = *s.context.read(boot::providers::screenServices);
        vm->setCartAlertSync([port, services](qint64 id) { customers::syncCartCustomerAlerts(port, services, id); });
    }
    if (auto* receipts = s.context.readOr(boot::providers::receiptService, static_cast<printing::ReceiptServiceProvider*>(nullptr)))
        vm->visits()->setPrintReceipt([receipts](std::int64_t ticketId) { return printTicketReceipt(receipts->service(), ticketId); });
    const QVariant id = s.arguments.value(QStringLiteral("customerId"));
    if (id.isValid() && !id.isNull())
        vm->setInitialCustomer(id.toLongLong());
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

QVariantMap tickets(const ScreenScope& s) {
    ticket::TicketScreenViewModel::Inputs inputs;
    const QVariant ticketId = s.arguments.value(QStringLiteral("ticketId"));
    if (ticketId.isValid() && !ticketId.isNull())
        inputs.initialTicketId = ticketId.toLongLong();
    const QVariant customerId = s.arguments.value(QStringLiteral("customerId"));
    if (customerId.isValid() && !customerId.isNull()) {
        inputs.customerId = customerId.toLongLong();
        const QVariant name = s.arguments.value(QStringLiteral("customerName"));
        if (name.typeId() == QMetaType::QString)
            inputs.customerName = name.toString();
    }
    inputs.showAllDates = s.arguments.value(QStringLiteral("showAllDates")).toBool();
    auto* vm = new ticket::TicketScreenViewModel(*s.context.read(boot::providers::screenServices), inputs, s.owner);
    if (auto* router = s.router)
        vm->setNavigate([router](QString route) { router->go(route); });
    if (auto* cart = s.context.readOr(boot::providers::cart, static_cast<checkin::CartNotifier*>(nullptr)))
        vm->setResetCart([cart] { cart->clear(); });
    if (const auto staffServices = s.context.readOr(boot::providers::staffScreenServices,
                                                    std::shared_ptr<const staff::StaffScreenServices>()))
        if (const QPointer<staff::StaffScheduleCache> cache = staffServices->scheduleCache) {
            ticket::TicketScreenViewModel::StaffAvailabilityPort port;
            port.of = [cache](std::int64_t staffId) -> QCoro::Task<staff::AvailabilityState> {
                if (!cache)
                    throw std::runtime_error("no staff schedules");
                co_return co_await cache->availability(staffId);
            };
            port.onChange = [cache](QObject* context, std::function<void()> reread) {
                if (cache)
                    QObject::connect(cache, &staff::StaffScheduleCache::changed, context, std::move(reread));
            };
            vm->setStaffAvailability(std::move(port));
        }
    ticket::TicketDetailPorts ports;
    std::function<QCoro::Task<std::optional<std::int64_t>>(QString)> addCustomer;
    {
        auto* customerDialogs = s.context.readOr(boot::providers::customerDialogs, static_cast<customers::CustomerDialogPorts*>(nullptr));
        KitDialogs* dialogs = s.context.read(boot::providers::screenServices)->dialogs;
        if (customerDialogs && dialogs)
            addCustomer = [customerDialogs, dialogs](QString name) { return addCustomerNamed(customerDialogs, dialogs, std::move(name)); };
    }
    ticket::addTicketDetailDialogs(ports, *s.context.read(boot::providers::screenServices), std::move(addCustomer));
    if (const auto logger = s.context.readOr(boot::providers::obsLogger, std::shared_ptr<obs::ObsLogger>()))
        ports.operation = [logger](QString operation, QString text) {
            logger->breadcrumb("user_action", {{"action", operation.toStdString()}, {"screen", "ticket_detail"}},
                               text.toStdString());
        };
    if (auto* gate = s.context.readOr(boot::providers::staffSession, static_cast<StaffSessionGate*>(nullptr)))
        ports.can = [gate](Permission p) { return gate->canWithElevation(p); };
    // The hold note names the device that holds a sale by its name in the cached device roster.
    if (auto* roster = s.context.readOr(boot::providers::rosterStore, static_cast<network::RosterStore*>(nullptr)))
        ports.deviceName = [roster](const QString& deviceId) -> std::optional<QString> {
            const auto name = roster->nameFor(deviceId.toStdString());
            return name ? std::optional<QString>(QString::fromStdString(*name)) : std::nullopt;
        };
    {
        QPointer<staff::StaffSessionModel> staffModel = s.context.readOr(boot::providers::staffSessionModel,
                                                                         static_cast<staff::StaffSessionModel*>(nullptr));
        ports.actor = [staffModel]() -> std::optional<std::int64_t> {
            if (!staffModel || !staffModel->service().session())
                return std::nullopt;
            return staffModel->service().session()->staff().id;
        };
        ports.takeHeldToken = [staffModel]() -> std::optional<std::string> {
            if (!staffModel)
                return std::nullopt;
            auto& session = staffModel->service();
            const auto token = session.heldElevationToken();
            session.clearHeldElevationToken();
            return token;
        };
    }
    if (auto* receipts = s.context.readOr(boot::providers::receiptService, static_cast<printing::ReceiptServiceProvider*>(nullptr)))
        ports.printReceipt = [receipts](std::int64_t ticketId) { return printTicketReceipt(receipts->service(), ticketId); };
    // An edit the signed-in staff may not make asks for a manager's PIN on the shared privilege
    // dialog; the approver's token goes with that edit.
    if (const auto session = s.context.readOr(boot::providers::sessionScreenServices,
                                              std::shared_ptr<const session::SessionScreenServices>()))
        if (session->elevate)
            ports.privilegeToken = ticket::privilegeTokenPort([session](Permission p) { return session->elevate(p, QString()); });
    {
        const ScreenServices screen = *s.context.read(boot::providers::screenServices);
        ports.linkGuest = [screen](std::int64_t appointmentId, std::int64_t guestIndex, std::int64_t customerId) {
            return linkGuestOf(screen, appointmentId, guestIndex, customerId);
        };
        ports.customerPackages = [screen](std::int64_t customerId) { return packagesOf(screen, customerId); };
        if (const auto staffServices = s.context.readOr(boot::providers::staffScreenServices,
                                                        std::shared_ptr<const staff::StaffScreenServices>()))
            if (QPointer<staff::StaffScheduleCache> cache = staffServices->scheduleCache)
                ports.serviceCategories = [cache] { return categoriesOf(cache); };
    }
    {
        ticket::TicketReversalDeps reversal;
        reversal.services = *s.context.read(boot::providers::screenServices);
        reversal.terminal = s.context.readOr(boot::providers::terminalServices,
                                             std::shared_ptr<const terminal::TerminalServices>());
        QPointer<staff::StaffSessionModel> staffModel = s.context.readOr(boot::providers::staffSessionModel,
                                                                         static_cast<staff::StaffSessionModel*>(nullptr));
        reversal.actor = [staffModel]() -> std::optional<std::int64_t> {
            if (!staffModel || !staffModel->service().session())
                return std::nullopt;
            return staffModel->service().session()->staff().id;
        };
        if (const auto session = s.context.readOr(boot::providers::sessionScreenServices,
                                                  std::shared_ptr<const session::SessionScreenServices>())) {
            reversal.can = [session](Permission p) { return session->can(p); };
            if (session->elevate)
                reversal.elevate = [session](Permission p) { return session->elevate(p, QString()); };
            reversal.operation = [session](std::string action, QString sentence, std::optional<std::int64_t> cents) {
                session->breadcrumb(action, "ticket_detail", sentence, cents);
            };
        }
        if (reversal.terminal && reversal.terminal->payouts && reversal.terminal->payouts->services().staff) {
            auto staff = reversal.terminal->payouts->services().staff;
            reversal.takeToken = [staff] { return staff->takeToken(); };
        }
        // A ticket split off opens in the panel in place of the shared one.
        reversal.openTicket = [screen = QPointer<ticket::TicketScreenViewModel>(vm)](std::int64_t id) {
            if (screen)
                screen->openTicket(id);
        };
        if (const auto staffServices = s.context.readOr(boot::providers::staffScreenServices,
                                                        std::shared_ptr<const staff::StaffScreenServices>())) {
            const QPointer<staff::StaffScheduleCache> cache = staffServices->scheduleCache;
            const ScreenServices clock = reversal.services;
            reversal.staffWorkingNow = [cache, clock]() -> QCoro::Task<staff::StaffWorkingSets> {
                if (!cache)
                    co_return staff::StaffWorkingSets{};
                co_return co_await cache->staffWorkingAt(
                    QString::fromStdString(staff::TimeClockRepository::instantText(clock.now())));
            };
        }
        if (auto* receipts = s.context.readOr(boot::providers::receiptService,
                                              static_cast<printing::ReceiptServiceProvider*>(nullptr))) {
            const QPointer<AppToast> toast = reversal.services.toast;
            reversal.autoPrint = [receipts, toast](std::int64_t ticketId, bool cardSale) {
                printing::autoPrintCompletedTicket(*receipts, cardSale, false, ticketId, [toast] {
                    if (toast)
                        toast->error(tr3(QString::fromUtf8(printing::AutoPrintFailedToast::english),
                                         QString::fromUtf8(printing::AutoPrintFailedToast::traditionalChinese),
                                         QString::fromUtf8(printing::AutoPrintFailedToast::simplifiedChinese)));
                });
            };
        }
        ports.openReversal = [reversal](std::int64_t ticketId, QString flow) {
            return ticket::openTicketReversal(reversal, ticketId, std::move(flow));
        };
        if (const auto terminal = reversal.terminal) {
            if (const auto records = terminal->payoutRecords)
                ports.refundPayoutPending = [records](std::int64_t ticketId) { return records->exists(ticketId); };
            if (terminal->payouts && terminal->host)
                ports.finishPendingRefund = [terminal](std::int64_t ticketId) {
                    return terminal->payouts->finishPendingRefundPayout(terminal->host, ticketId);
                };
            // The e-gift release question names a card sale of the ticket this device started.
            if (const auto markers = terminal->markers)
                ports.pendingCardSale = [markers](std::int64_t ticketId) -> std::optional<Money> {
                    const auto sale = markers->saleRecordOf(ticketId);
                    return sale ? std::optional(Money::fromCents(sale->amountCents)) : std::nullopt;
                };
            if (const auto selector = terminal->selector)
                ports.hasCardTerminal = [selector] { return selector->paymentTerminal() != nullptr; };
        }
    }
    {
        // Refund and Void of a card sale wait while any device holds a card reversal of it.
        const ScreenServices screen = *s.context.read(boot::providers::screenServices);
        ports.cardReversalHold = [screen](std::int64_t ticketId) { return cardReversalHoldOf(screen, ticketId); };
        if (screen.dialogs) {
            ClearHoldPorts clear;
            KitDialogs* dialogs = screen.dialogs;
            clear.confirm = [dialogs](QString message, QString reference) {
                return CardReversalHoldDialogs(*dialogs).confirmClearHold(std::move(message), std::move(reference));
            };
            clear.mounted = [panel = QPointer<ticket::TicketDetailViewModel>(vm->detail())] { return !panel.isNull(); };
            if (auto* gate = s.context.readOr(boot::providers::staffSession, static_cast<StaffSessionGate*>(nullptr)))
                clear.canSettleCardBatch = [gate] { return gate->canWithElevation(Permission::settleCardBatch); };
            clear.report = [screen](obs::ObsEventDraft draft) { screen.file(std::move(draft)); };
            clear.toast = screen.toast;
            ElevateForRoute elevate;
            if (const auto session = s.context.readOr(boot::providers::sessionScreenServices,
                                                      std::shared_ptr<const session::SessionScreenServices>()))
                elevate = session->elevate;
            ports.clearCardReversalHold = [clear, elevate, screen](models::CardReversalHoldDto hold) {
                return clearHoldRun(clear, elevate, screen, std::move(hold));
            };
        }
    }
    if (auto open = s.context.readOr(boot::providers::ticketCheckout, std::function<QCoro::Task<bool>(std::int64_t)>()))
        ports.openCheckout = std::move(open);
    if (auto add = s.context.readOr(boot::providers::cartAddItems, std::function<QCoro::Task<bool>(std::int64_t)>()))
        ports.addItems = std::move(add);
    vm->detail()->setPorts(std::move(ports));
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

namespace {

checkin::FrontDeskScreenDeps frontDeskDeps(const ScreenScope& s) {
    checkin::FrontDeskScreenDeps d;
    d.services = s.context.read(boot::providers::screenServices);
    d.cart = s.context.readOr(boot::providers::cart, static_cast<checkin::CartNotifier*>(nullptr));
    d.cartPanel = s.context.readOr(boot::providers::cartPanel, static_cast<checkin::CartPanelViewModel*>(nullptr));
    if (const auto logger = s.context.readOr(boot::providers::obsLogger, std::shared_ptr<obs::ObsLogger>())) {
        d.breadcrumb = [logger](const std::string& action, const std::string& screen, const QString& sentence,
                                std::optional<std::int64_t> customerId, std::optional<std::int64_t> amountCents) {
            nlohmann::ordered_json data{{"action", action}, {"screen", screen}};
            if (customerId)
                data["customerId"] = *customerId;
            if (amountCents)
                data["amountCents"] = *amountCents;
            logger->breadcrumb("user_action", data, sentence.toStdString());
        };
        d.userAction = [logger](const std::string& action, const std::string& screen, std::optional<std::int64_t> value) {
            nlohmann::ordered_json data{{"action", action}, {"screen", screen}};
            if (value)
                data["value"] = *value;
            logger->breadcrumb("user_action", data, "Tapped " + action + " on " + screen);
        };
        d.operation = [logger](const checkin::FrontDeskOperation& op) {
            // The members in the order every operation breadcrumb gives them.
            nlohmann::ordered_json data{{"action", op.action}, {"screen", op.screen}};
            if (op.ticketId)
                data["ticketId"] = *op.ticketId;
            if (op.customerId)
                data["customerId"] = *op.customerId;
            if (op.customerPackageId)
                data["customerPackageId"] = *op.customerPackageId;
            if (op.amountCents)
                data["amountCents"] = *op.amountCents;
            if (op.qty)
                data["qty"] = *op.qty;
            logger->breadcrumb("user_action", data, op.sentence.toStdString());
        };
    }
    d.pendingQueueTab = s.context.readOr(boot::providers::pendingQueueTab, static_cast<std::optional<QString>*>(nullptr));
    if (const auto staffServices = s.context.readOr(boot::providers::staffScreenServices,
                                                    std::shared_ptr<const staff::StaffScreenServices>()))
        d.schedule = staffServices->scheduleCache;
    d.customerDialogs = s.context.readOr(boot::providers::customerDialogs, static_cast<customers::CustomerDialogPorts*>(nullptr));
    QPointer<AppRouter> router = s.router;
    d.go = [router](const QString& route, const QVariant& argument) {
        if (router)
            router->go(route, argument);
    };
    d.resetCartForNewSale = s.context.readOr(boot::providers::resetCartForNewSale, std::function<void()>());
    if (auto* gate = s.context.readOr(boot::providers::staffSession, static_cast<StaffSessionGate*>(nullptr)))
        d.canEditOrderItems = [gate] { return gate->canWithElevation(Permission::editOrderItems); };
    // Reassigning staff without the right asks for a PIN of someone who holds it; the elevation
    // lasts while the start-service dialog is open.
    if (const auto session = s.context.readOr(boot::providers::sessionScreenServices,
                                              std::shared_ptr<const session::SessionScreenServices>())) {
        auto elevate = session->elevate;
        auto grants = std::make_shared<std::vector<staff::PrivilegeGrant>>();
        d.askEditOrderItems = [elevate, grants]() -> QCoro::Task<bool> {
            if (!elevate)
                co_return false;
            const std::optional<staff::PrivilegeGrant> grant = co_await elevate(Permission::editOrderItems, QString());
            if (!grant)
                co_return false;
            grants->push_back(*grant);
            co_return true;
        };
        d.endEditOrderItems = [grants] {
            for (const auto& g : *grants)
                g.end();
            grants->clear();
        };
    }
    return d;
}

} // namespace

QVariantMap frontDesk(const ScreenScope& s) {
    const auto deps = frontDeskDeps(s);
    return {{QStringLiteral("vm"), QVariant::fromValue(checkin::makeFrontDeskViewModel(deps, s.owner))},
            {QStringLiteral("catalogue"), QVariant::fromValue(checkin::makeCataloguePanelViewModel(deps, s.owner))},
            {QStringLiteral("cart"), QVariant::fromValue(s.context.read(boot::providers::cartPanel))},
            {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

QVariantMap sales(const ScreenScope& s) {
    const auto deps = frontDeskDeps(s);
    return {{QStringLiteral("catalogue"), QVariant::fromValue(checkin::makeCataloguePanelViewModel(deps, s.owner))},
            {QStringLiteral("cart"), QVariant::fromValue(s.context.read(boot::providers::cartPanel))},
            {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

QVariantMap walkIn(const ScreenScope& s) {
    const QVariant id = s.arguments.value(QStringLiteral("customerId"));
    const std::optional<std::int64_t> initial =
        id.isValid() && !id.isNull() ? std::optional<std::int64_t>(id.toLongLong()) : std::nullopt;
    return {{QStringLiteral("vm"), QVariant::fromValue(checkin::makeWalkInCheckInViewModel(frontDeskDeps(s), initial, s.owner))},
            {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

} // namespace glimmerpad::router::needs
