#pragma once

#include "features/cart/data/cart_checkout.h"
#include "features/cart/data/cart_customer_change.h"
#include "features/cart/data/cart_model.h"
#include "features/cart/data/check_in_repository.h"
#include "features/checkout/data/checkout_line_edits.h"
#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::boot {
class RootObjects;
}
namespace glimmerpad::checkout {
class CheckoutLauncher;
}

namespace glimmerpad::checkin {

class AppendPrivilegeNotifier;
class ApiCartLinePort;
class CartAddOns;
class CartAddItems;
class CartNotifier;
class CartPanelViewModel;
class CertificatePort;
struct CartState;

// The front desk's cart: one notifier for the program's life, priced by the primary's quote,
// written to its tickets, the panel that the front desk and the sales page host, the checkout of a
// written sale, and the customer picker the checkout dialog offers.
class CartModule final : public boot::FeatureModule {
public:
    explicit CartModule(boot::RootObjects& objects) : objects_(objects) {}

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;

private:
    void setAppendTarget(std::optional<std::int64_t> id);
    // The checkout dialog for the cart's written sale; true when it completed.
    QCoro::Task<bool> openCheckout(CartCheckoutOpening opening);
    // The callbacks through which the checkout dialog changes the cart's sale while it is paid.
    checkout::CheckoutLineEdits checkoutLineEdits(const models::CheckoutLines& initial,
                                                  std::vector<models::CustomerPackageDto> packages) const;

    boot::RootObjects& objects_;
    CartNotifier* cart_ = nullptr;
    CartPanelViewModel* panel_ = nullptr;
    // The existing ticket the cart adds to; none for a new sale.
    std::optional<std::int64_t> appendTo_;
    // Whom lines added to that ticket may be for; kept only while the cart adds to that ticket.
    std::optional<AppendLineOwners> lineOwners_;
    std::optional<QString> pendingQueueTab_;
    ApiCartLinePort* linePort_ = nullptr;
    CertificatePort* certificates_ = nullptr;
    std::function<std::shared_ptr<network::ApiClient>()> client_;
    std::function<QCoro::Task<CartCustomerChange>(std::optional<models::CustomerDto>)> changeCustomer_;
    std::function<void(const std::string&)> reportError_;
    checkout::CheckoutLauncher* launcher_ = nullptr;
    AppendPrivilegeNotifier* appendPrivilege_ = nullptr;
    CartAddItems* addItems_ = nullptr;
    CartAddOns* addOns_ = nullptr;
};

} // namespace glimmerpad::checkin

// What the cart publishes.
namespace glimmerpad::boot::providers {
// The gift certificate client's sale lines and redeemable look-up, published by the gift certificate
// feature before the cart is built; the cart and the stored ticket's checkout read it.
inline constexpr Provider<std::shared_ptr<checkin::CertificatePort>> certificatePort{"certificatePortProvider"};
// The cart of the front desk and its panel.
inline constexpr Provider<checkin::CartNotifier*> cart{"cartProvider"};
inline constexpr Provider<checkin::CartPanelViewModel*> cartPanel{"cartPanelProvider"};
// The add-ons a service line offers, over the catalogue's one links read.
inline constexpr Provider<checkin::CartAddOns*> cartAddOns{"cartAddOnsProvider"};
// The elevation the cart keeps while it adds to the ticket it was asked for.
inline constexpr Provider<checkin::AppendPrivilegeNotifier*> appendPrivilege{"appendPrivilegeProvider"};
// "Add Items" of an open ticket: loads it into the cart to add to it, asking for the right first.
// True when the cart took the ticket; fails with the ticket read's or the cart's error.
inline constexpr Provider<std::function<QCoro::Task<bool>(std::int64_t)>> cartAddItems{"cartAddItemsProvider"};
// The tab the dashboard's queue views open on next ("waiting" after a hold), or none.
inline constexpr Provider<std::optional<QString>*> pendingQueueTab{"pendingQueueTabProvider"};
// Empties the cart and forgets the ticket the next sale would be added to.
inline constexpr Provider<std::function<void()>> resetCartForNewSale{"resetCartForNewSaleProvider"};
} // namespace glimmerpad::boot::providers
