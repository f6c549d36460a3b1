#pragma once

#include "core/models/customer_dto.h"
#include "core/utils/money.h"
#include "shared/boot/app_context.h"
#include "shared/boot/late_slot.h"
#include "shared/boot/root_module.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace glimmerpad::boot {
class RootObjects;
}
namespace glimmerpad::terminal {
class PendingSaleStore;
struct PaymentResult;
}

namespace glimmerpad::checkout {

class CheckoutLauncher;

// What the checkout takes of this device's card terminal: the card terminal's module builds it.
struct CheckoutTerminalPort {
    static constexpr bool checkedPorts = true;
    // Whether a terminal is configured, and the name of its transport ("none" without one).
    std::function<bool()> hasTerminal;
    std::function<QString()> transport;
    // A sale behind the operation dialog; it keeps its marker on approval. `egift` flags the marker:
    // the card pays the rest of a bill an e-gift paid in part.
    std::function<QCoro::Task<std::optional<terminal::PaymentResult>>(Money charge, std::int64_t ticketId, Money tip,
                                                                      std::set<std::string>* reused, bool egift)>
        sale;
    // The device's card sale markers.
    std::shared_ptr<terminal::PendingSaleStore> markers;
    // Whether the primary's card journal holds the ticket's sale of that merchant order number.
    std::function<QCoro::Task<bool>(std::int64_t ticketId, std::string merchantOrderNo)> saleRecorded;
};

// The checkout dialog: its clients over the API client, the receipts, the staff session and the card
// terminal, and the launcher that shows it above every screen. The cart and the tickets screen open
// it through the launcher with the sale.
class CheckoutModule final : public boot::FeatureModule {
public:
    explicit CheckoutModule(boot::RootObjects& objects);

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;

private:
    boot::RootObjects& objects_;
    CheckoutLauncher* launcher_ = nullptr;
    // The customer picker of the dialog's line edits: the cart's, which is built later and fills it.
    boot::LateSlot<QCoro::Task<std::optional<models::CustomerDto>>()> customerPicker_;
};

} // namespace glimmerpad::checkout

// What the checkout publishes, and what it is given.
namespace glimmerpad::boot::providers {
// Shows the checkout dialog of one sale above every screen.
inline constexpr Provider<checkout::CheckoutLauncher*> checkoutLauncher{"checkoutLauncherProvider"};
// The customer picker the dialog's "attach customer" opens; the cart fills it (the customer chosen,
// alerts passed; none when closed without a choice).
inline constexpr Provider<LateSlot<QCoro::Task<std::optional<models::CustomerDto>>()>> checkoutCustomerPicker{
    "checkoutCustomerPickerProvider"};
// The card terminal's side of the checkout, which the card terminal's module publishes.
inline constexpr Provider<checkout::CheckoutTerminalPort> checkoutTerminal{"checkoutTerminalProvider"};
} // namespace glimmerpad::boot::providers
