#pragma once

// The sale as the checkout dialog takes it: five lists of checkout lines built from the cart's
// lines, each keyed "cart:" and the cart line id so the dialog's edits find their line again.

#include "core/models/checkout_models.h"
#include "features/cart/data/cart_model.h"

namespace glimmerpad::checkin {

// What a service line needs to know of a package the customer redeems.
struct CheckoutCustomerPackage {
    std::int64_t id = 0;
    QString name;
    std::optional<Money> redemptionBase;
    Money paidAmount;
    std::optional<std::int64_t> totalSessions;

    // The value of one session: the redemption base, else the price paid spread over the sessions.
    Money sessionValue() const;
};

// The store settings a checkout run reads once when it starts.
struct CheckoutCommissionSettings {
    QString commissionMode = QStringLiteral("staff_rate");
    double productCommissionRate = 0;
    QString productCommissionType = QStringLiteral("percent");
    Money productCommissionFlat;
};

QString cartLineKeyText(std::int64_t lineId);
// The cart line id of a "cart:" key; none for any other key.
std::optional<std::int64_t> cartLineIdOfKey(const QString& key);

std::vector<models::CheckoutServiceLine>
buildCheckoutLines(const std::vector<CartItem>& services, const std::optional<std::vector<CheckoutCustomerPackage>>& packages,
                   const CheckoutCommissionSettings& settings);
std::vector<models::CheckoutProductLine> buildCheckoutProductLines(const std::vector<CartItem>& products,
                                                                   const CheckoutCommissionSettings& settings);
std::vector<models::CheckoutGiftCardLine> buildCheckoutGiftCardLines(const std::vector<CartItem>& giftCards);
std::vector<models::CheckoutPackageLine> buildCheckoutPackageLines(const std::vector<CartItem>& packages);
std::vector<models::CheckoutVoucherLine> buildCheckoutVoucherLines(const std::vector<CartItem>& certificates);

// The cart's lines split by kind, in cart order, converted.
models::CheckoutLines buildCartCheckoutLines(const CartState& state,
                                             const std::optional<std::vector<CheckoutCustomerPackage>>& packages,
                                             const CheckoutCommissionSettings& settings);

} // namespace glimmerpad::checkin
