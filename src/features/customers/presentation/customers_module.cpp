#include "features/customers/presentation/customers_module.h"

#include "core/network/providers/api_client_provider.h"
#include "core/observability/obs_logger.h"
#include "core/network/client/money_failure.h"
#include "core/printing/receipt_service.h"
#include "features/staff/data/staff_session_service.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"
#include "features/card_transactions/presentation/card_transactions_module.h"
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
    if (gate && gate->canWithElevation(permission)) {
        co_await action();
        co_return true;
    }
    if (!elevate)
        co_return false;
    const std::optional<staff::PrivilegeGrant> grant = co_await elevate(permission, QString());
    if (!grant)
        co_return false;
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    grant->end();
    if (failure)
        std::rethrow_exception(failure);
    co_return true;
}

// What this device's pending card refund records say of one package.
PackageBarFacts packageFactsOf(const card_transactions::PendingCardReversalStores& pending, const CustomerPackageDto& p) {
    PackageBarFacts facts;
    facts.stored = pending.packageReversals && (pending.packageReversals->peek(p.id) || pending.packageReversals->hasUnreadable(p.id));
    if (p.ticketId && pending.refundPayouts) {
        const std::optional<terminal::PendingRefundPayout> payout = pending.refundPayouts->peek(*p.ticketId);
        const bool targetsThis = payout && payout->targetId == p.id;
        facts.finishRecord = targetsThis && payout->op.rfind("package_", 0) == 0;
        facts.payoutPendingHere = pending.refundPayouts->exists(*p.ticketId) && (!payout || targetsThis);
    }
    return facts;
}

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
    return n;
}

QVariantMap makeCustomersScreen(CustomersScreenNeeds n, const boot::ScreenScope& s) {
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
    QPointer<staff::StaffSessionService> session = n.session;
    vm->setActorId([session]() -> std::optional<std::int64_t> {
        if (!session || !session->session())
            return std::nullopt;
        return session->session()->staff().id;
    });
    if (const auto pending = n.pending) {
        vm->setPackageFacts([pending](const CustomerPackageDto& p) { return packageFactsOf(*pending, p); });
        QPointer<CustomersScreenViewModel> page = vm;
        vm->keep(std::make_shared<device::Subscription>(pending->revision->onChanged([page] {
            if (page)
                page->refreshPackageBars();
        })));
    }
    StoreCreditDialogViewModel::Ports creditPorts;
    creditPorts.failures = n.moneyFailures;
    const std::shared_ptr<obs::ObsLogger> logger = n.logger;
    creditPorts.userAction = [logger](nlohmann::ordered_json data, std::string sentence) {
        if (logger)
            logger->breadcrumb("user_action", data, sentence);
    };
    vm->setStoreCreditPorts(std::move(creditPorts));
    CustomerDialogPorts* ports = n.dialogs;
    vm->setConfirmSamePhone([ports](std::optional<QString> phone) { return keepAsNewCustomer(ports, std::move(phone)); });
    vm->setAlertPorts(ports->alertPorts());
    vm->profileEdit()->setConfirmSamePhone([ports](std::optional<QString> phone, std::optional<qint64> excludeId) {
        return keepEditedPhone(ports, std::move(phone), excludeId);
    });
    vm->setOpenBooking(ports->bookingForm());
    vm->overview()->setOpenAppointment(ports->openAppointment());
    const ScreenServices services = *n.services;
    vm->setCartAlertSync([cart = n.cart, services](qint64 id) { syncCartCustomerAlerts(cart, services, id); });
    printing::ReceiptServiceProvider* receipts = n.receipts;
    vm->visits()->setPrintReceipt(
        [receipts](std::int64_t ticketId) { return printVisitReceipt(receipts->service(), ticketId); });
    const QVariant id = s.arguments.value(QStringLiteral("customerId"));
    if (id.isValid() && !id.isNull())
        vm->setInitialCustomer(id.toLongLong());
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

} // namespace

void CustomersModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    network::ApiClientProvider* api = &c.read(providers::networkProviders)->apiClientProvider();
    source_ = objects_.keep(std::make_unique<CustomerDialogSource>([api] { return api->client(); }));
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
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
    c.override(boot::providers::customerDialogs, dialogs_);
}

void CustomersModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    screens.add(QStringLiteral("customers"), customersScreenNeeds, makeCustomersScreen);
}

} // namespace glimmerpad::customers
