/*
 * Builds the property maps that screens are created with, one function for each key, out of the
 * container, the page's arguments and an owner object. View-models made here are parented to that
 * owner, while the router, the staff session model and the cart panel are shared objects that are
 * only passed on. What is fetched with read is used without a check; what is fetched with readOr
 * has a fallback, and its feature stays unset when it is absent. The front desk, sales and walk-in
 * screens share frontDeskDeps, and registerScreenNeeds ties every function to its key.
 */
#include "app/router/screen_needs.h"
#include "core/network/lan/roster_store.h"

#include "app/boot/providers.h"
#include "app/router/app_router.h"
#include "app/router/screen_factory.h"
#include "shared/boot/shell_navigation.h"
#include "shared/boot/staff_session_gate.h"
#include "core/observability/obs_logger.h"
#include "core/printing/receipt_service.h"
#include "features/cart/data/append_privilege_notifier.h"
#include "features/cart/data/cart_notifier.h"
#include "features/cart/presentation/cart_module.h"
#include "features/cart/presentation/cart_panel_view_model.h"
#include "features/check_in/presentation/walk_in_check_in_view_model.h"
#include "features/customers/presentation/customer_cart_alerts.h"
#include "features/customers/presentation/customer_dialog_ports.h"
#include "features/customers/presentation/customer_dialogs.h"
#include "features/customers/presentation/customers_module.h"
#include "features/customers/presentation/customers_screen_view_model.h"
#include "features/front_desk/presentation/front_desk_screens.h"
#include "features/front_desk/presentation/front_desk_view_model.h"
#include "features/sales/presentation/catalogue_panel_view_model.h"
#include "features/session/presentation/session_closeout_view_model.h"
#include "features/session/presentation/session_module.h"
#include "features/session/presentation/session_screen_services.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/staff/data/time_clock_repository.h"
#include "features/staff/presentation/pin_screen_view_model.h"
#include "features/staff/presentation/staff_module.h"
#include "features/staff/presentation/staff_screen_services.h"
#include "features/staff/presentation/staff_session_model.h"
#include "features/staff/presentation/time_clock_manage_view_model.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"

namespace glimmerpad::router {

namespace needs {

// Makes nothing under the owner, so the holder the factory created for this page stays empty.
QVariantMap router(const ScreenScope& s) {
    return {{QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

QVariantMap pinScreen(const ScreenScope& s) {
    // The session model is the same one privilegeRequired hands out, so both screens see one staff
    // session; only the view-model is new for each page.
    auto* model = s.context.read(boot::providers::staffSessionModel);
    auto* vm =
        new staff::PinScreenViewModel(model, s.context.read(boot::providers::screenServices)->localizations, s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

// The arguments go through as a whole map, so a new argument from the route's reader reaches the
// screen without a change here.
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
    // A missing argument reads as the default of its type: no sessionId gives session 0, and no
    // "close" gives false, which is view mode.
    auto* vm = new session::SessionCloseoutViewModel(*services, s.arguments.value(QStringLiteral("sessionId")).toLongLong(),
                                                     s.arguments.value(QStringLiteral("close")).toBool(), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
}

namespace {

// The same-phone check of a new customer, where picking an existing one is not offered.
QCoro::Task<bool> keepAsNewCustomer(customers::CustomerDialogPorts* ports, std::optional<QString> phone) {
    const std::optional<SamePhoneChoice> choice = co_await ports->confirmSamePhone(std::move(phone), false);
    // The choice itself is not looked at: with picking ruled out, any answer means keep the
    // number, and an empty one means do not.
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
    // The pointer is a parameter taken by value, so the coroutine's frame owns a share of the
    // service across the wait; a reference would not keep it alive.
    co_await service->print(ticketId);
}

} // namespace

// Wires each optional service into the view-model on its own, so a container without, say, a cart
// still gives a working directory with that one hook unset. The initial customer is set last, when
// the hooks are in place.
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
        // The port is copied into a callback that the view-model keeps. If the cart is destroyed
        // first, the guard turns null: no customer counts as selected, and a refresh does nothing.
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
        // Copied, so that the callback below holds its own services and not a reference into this
        // function's scope.
        const ScreenServices services = *s.context.read(boot::providers::screenServices);
        vm->setCartAlertSync([port, services](qint64 id) { customers::syncCartCustomerAlerts(port, services, id); });
    }
    // The provider is captured rather than a service, so each print asks for the service current
    // at that time; the coroutine then keeps that one until it is done.
    if (auto* receipts = s.context.readOr(boot::providers::receiptService, static_cast<printing::ReceiptServiceProvider*>(nullptr)))
        vm->visits()->setPrintReceipt([receipts](std::int64_t ticketId) { return printTicketReceipt(receipts->service(), ticketId); });
    // A missing or null customerId opens the directory with no customer chosen. An id of 0 is
    // neither, so it would be passed on as customer 0.
    const QVariant id = s.arguments.value(QStringLiteral("customerId"));
    if (id.isValid() && !id.isNull())
        vm->setInitialCustomer(id.toLongLong());
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

namespace {

// Gathers what the makers of the front desk, sales and walk-in screens take. The screen services
// are required; the other members stay null or empty when the container lacks their source. The
// callbacks capture copies and never the scope, which is a local of ScreenFactory::propertiesFor
// and gone by the time they run.
checkin::FrontDeskScreenDeps frontDeskDeps(const ScreenScope& s) {
    checkin::FrontDeskScreenDeps d;
    d.services = s.context.read(boot::providers::screenServices);
    d.cart = s.context.readOr(boot::providers::cart, static_cast<checkin::CartNotifier*>(nullptr));
    d.cartPanel = s.context.readOr(boot::providers::cartPanel, static_cast<checkin::CartPanelViewModel*>(nullptr));
    if (const auto logger = s.context.readOr(boot::providers::obsLogger, std::shared_ptr<obs::ObsLogger>())) {
        d.breadcrumb = [logger](const std::string& action, const std::string& screen, const QString& sentence,
                                std::optional<std::int64_t> customerId, std::optional<std::int64_t> amountCents) {
            // A list of pairs that each begin with a string becomes a JSON object, and the ordered
            // type keeps the keys as they were added. An absent value leaves its key out instead
            // of writing null: customer 7 without an amount gives action, screen and customerId 7.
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
            // The sentence is built here, as this callback is given none: action "pay" on screen
            // "sales" reads "Tapped pay on sales".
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
    // Passed as a pointer to the optional and not as its value, so a tab stored there after this
    // call is still seen.
    d.pendingQueueTab = s.context.readOr(boot::providers::pendingQueueTab, static_cast<std::optional<QString>*>(nullptr));
    if (const auto staffServices = s.context.readOr(boot::providers::staffScreenServices,
                                                    std::shared_ptr<const staff::StaffScreenServices>()))
        d.schedule = staffServices->scheduleCache;
    d.customerDialogs = s.context.readOr(boot::providers::customerDialogs, static_cast<customers::CustomerDialogPorts*>(nullptr));
    QPointer<QObject> router = s.router;
    boot::ShellNavigation* navigation = s.navigation;
    d.go = [router, navigation](const QString& route, const QVariant& argument) {
        // The navigation pointer is raw and would not turn null by itself. The factory passes the
        // same AppRouter as router and as navigation, so the guarded router tells whether
        // navigation may still be used. A scope built with two different objects would lose that
        // protection.
        if (router)
            navigation->go(route, argument);
    };
    d.resetCartForNewSale = s.context.readOr(boot::providers::resetCartForNewSale, std::function<void()>());
    // Without a staff session the callback stays empty, which is different from one that answers
    // false.
    if (auto* gate = s.context.readOr(boot::providers::staffSession, static_cast<StaffSessionGate*>(nullptr)))
        d.canEditOrderItems = [gate] { return gate->canWithElevation(Permission::editOrderItems); };
    // Reassigning staff without the right asks for a PIN of someone who holds it; the elevation
    // lasts while the start-service dialog is open.
    if (const auto session = s.context.readOr(boot::providers::sessionScreenServices,
                                              std::shared_ptr<const session::SessionScreenServices>())) {
        auto elevate = session->elevate;
        // Shared, because each callback below holds its own copy of what it captures: a grant
        // added by the asking one must be found by the ending one. Each call of frontDeskDeps
        // starts a new list, so one page cannot end the grants of another.
        auto grants = std::make_shared<std::vector<staff::PrivilegeGrant>>();
        // Answers true only once a grant is in the list. A missing elevate function and an empty
        // grant both answer false and record nothing, so there is nothing to end for them.
        d.askEditOrderItems = [elevate, grants]() -> QCoro::Task<bool> {
            if (!elevate)
                co_return false;
            const std::optional<staff::PrivilegeGrant> grant = co_await elevate(Permission::editOrderItems, QString());
            if (!grant)
                co_return false;
            grants->push_back(*grant);
            co_return true;
        };
        // Ends every grant collected since the last call, then empties the list, so that calling
        // it again does not end a grant twice. After two successful requests, one call ends both.
        d.endEditOrderItems = [grants] {
            for (const auto& g : *grants)
                g.end();
            grants->clear();
        };
    }
    return d;
}

} // namespace

// One set of dependencies serves both makers, so the view-model and the catalogue hold the same
// callbacks and the same list of grants. The cart panel is fetched with read here, although
// frontDeskDeps lets it be absent, because the screen takes it as a property.
QVariantMap frontDesk(const ScreenScope& s) {
    const auto deps = frontDeskDeps(s);
    return {{QStringLiteral("vm"), QVariant::fromValue(checkin::makeFrontDeskViewModel(deps, s.owner))},
            {QStringLiteral("catalogue"), QVariant::fromValue(checkin::makeCataloguePanelViewModel(deps, s.owner))},
            {QStringLiteral("cart"), QVariant::fromValue(s.context.read(boot::providers::cartPanel))},
            {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

// Takes the same dependencies as the front desk but makes only the catalogue from them; the cart
// panel is the container's own, so it is the same panel on both screens.
QVariantMap sales(const ScreenScope& s) {
    const auto deps = frontDeskDeps(s);
    return {{QStringLiteral("catalogue"), QVariant::fromValue(checkin::makeCataloguePanelViewModel(deps, s.owner))},
            {QStringLiteral("cart"), QVariant::fromValue(s.context.read(boot::providers::cartPanel))},
            {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

QVariantMap walkIn(const ScreenScope& s) {
    const QVariant id = s.arguments.value(QStringLiteral("customerId"));
    // Missing and null both become an empty optional, which keeps "no customer" apart from an id
    // of 0; an id of 15 arrives as 15.
    const std::optional<std::int64_t> initial =
        id.isValid() && !id.isNull() ? std::optional<std::int64_t>(id.toLongLong()) : std::nullopt;
    return {{QStringLiteral("vm"), QVariant::fromValue(checkin::makeWalkInCheckInViewModel(frontDeskDeps(s), initial, s.owner))},
            {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

} // namespace needs

namespace {
// What the screens of the interim table read of the container, before each feature's module
// registers its own: nothing the check walks.
struct NoPorts {};
} // namespace

void registerScreenNeeds(boot::ScreenNeedsRegistry& registry) {
    // The keys must be spelled exactly as the needsKey of the route rows, since
    // ScreenFactory::propertiesFor asks the registry by that text. A new maker needs a row here as
    // well as its function.
    const std::pair<const char*, QVariantMap (*)(const ScreenScope&)> rows[] = {
        {"router", needs::router},           {"pinScreen", needs::pinScreen},
        {"privilegeRequired", needs::privilegeRequired}, {"timeClockManage", needs::timeClockManage},
        {"sessionCloseout", needs::sessionCloseout},     {"customers", needs::customers},
        {"frontDesk", needs::frontDesk},
        {"sales", needs::sales},             {"walkIn", needs::walkIn},
    };
    // The first function reads a screen's ports and the second makes its properties. The ports are
    // empty here, so each maker reads the container itself when a page is made. The function
    // pointer is copied into the lambda because the rows are a local array that ends with this
    // call.
    for (const auto& [key, make] : rows)
        registry.add(QString::fromLatin1(key), [](const ScreenScope&) { return NoPorts{}; },
                     [make = make](NoPorts, const ScreenScope& s) { return make(s); });
}

} // namespace glimmerpad::router
