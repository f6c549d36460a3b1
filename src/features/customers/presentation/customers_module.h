#pragma once

#include "features/staff/presentation/privilege_elevation.h"

#include "features/customers/presentation/customer_cart_alerts.h"
#include "features/customers/presentation/package_reversal_flow.h"
#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <cstdint>
#include <functional>
#include <memory>

namespace glimmerpad::boot {
class RootObjects;
}
namespace glimmerpad::printing {
class ReceiptServiceProvider;
}
namespace glimmerpad::router {
class StaffSessionGate;
}

namespace glimmerpad::network {
class MoneyFailureNotifier;
class RosterStore;
}
namespace glimmerpad::card_transactions {
struct PendingCardReversalStores;
class CardTransactionRepository;
}

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::customers {

class CustomerDialogPorts;
class CustomerDialogSource;

// What the customer directory ("/customers") is made with, read from the container for one page.
struct CustomersScreenNeeds {
    std::shared_ptr<const ScreenServices> services;
    // Whether the signed-in staff may export the directory.
    router::StaffSessionGate* staff = nullptr;
    CustomerDialogPorts* dialogs = nullptr;
    // The cart's side of an alert change: the cart module publishes it.
    CartCustomerPort cart;
    // The receipts of a visit.
    printing::ReceiptServiceProvider* receipts = nullptr;
    // A manager's PIN for store credit when the signed-in staff may not manage it.
    staff::PrivilegeElevation elevate;
    // The main screen's toasts of a failed money write.
    network::MoneyFailureNotifier* moneyFailures = nullptr;
    std::shared_ptr<obs::ObsLogger> logger;
    // The signed-in staff member, for the id a package change is recorded under.
    staff::StaffSessionService* session = nullptr;
    // This device's pending card refund records, which hold a package's changes back.
    std::shared_ptr<const card_transactions::PendingCardReversalStores> pending;
    // A package's card money back: the terminal, the card journal, the roster that names a hold's
    // device, the clock of the pending records, and the gift card refunds of a ticket still unrecorded.
    PackageCardTerminalPort terminal;
    std::shared_ptr<card_transactions::CardTransactionRepository> cards;
    network::RosterStore* roster = nullptr;
    std::function<QDateTime()> reversalClock;
    std::function<QCoro::Task<bool>(std::int64_t ticketId)> giftCardPending;
    KitDialogs* kitDialogs = nullptr;
};

// The shared customer dialogs (add customer, same phone, the alert chain) over the primary, for
// every screen that picks or creates a customer, and the customer directory's needs.
class CustomersModule final : public boot::FeatureModule {
public:
    explicit CustomersModule(boot::RootObjects& objects) : objects_(objects) {}

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;
    // "customers": the directory, opened on the location's customer when one is given.
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;

private:
    boot::RootObjects& objects_;
    CustomerDialogSource* source_ = nullptr;
    CustomerDialogPorts* dialogs_ = nullptr;
};

} // namespace glimmerpad::customers

// What the customers feature publishes, and what it is given.
namespace glimmerpad::boot::providers {
// The shared customer dialogs (add customer, same phone, the alert chain).
inline constexpr Provider<customers::CustomerDialogPorts*> customerDialogs{"customerDialogsProvider"};
// Which customer the front desk's cart holds, and the replacing of their alerts: the cart fills it.
inline constexpr Provider<customers::CartCustomerPort> cartCustomer{"cartCustomerProvider"};
// The card terminal's side of a package's money back: the terminal feature fills it.
inline constexpr Provider<customers::PackageCardTerminalPort> packageCardTerminal{"packageCardTerminalProvider"};
} // namespace glimmerpad::boot::providers
