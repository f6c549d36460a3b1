#pragma once

#include "core/models/checkout_models.h"
#include "features/cart/data/cart_model.h"
#include "features/cart/data/cart_notifier.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <optional>

namespace glimmerpad::checkin {

// A sale that redemptions pay in full: nothing is left to pay to the cent and the quote raised
// no certificate issue. The quote's dollars became whole cents when it was read, so anything
// under half a cent is nothing.
inline bool isZeroDuePackageComplete(bool redeemed, const std::optional<CartQuote>& quote) {
    return redeemed && quote && quote->amountDue <= Money() && quote->voucherIssues.empty() &&
           quote->voucherSaleIssues.empty();
}

// The cart holds a line paid by a package or a certificate.
inline bool cartHasRedemption(const CartState& s) {
    for (const auto& i : s.items)
        if (i.kind == CartItemKind::service && (i.redeemPackageId || i.voucherId))
            return true;
    return false;
}

// The cart's lines as the checkout reads them; products of one group are one line with a quantity.
inline models::CheckoutLines checkoutLinesOf(const CartState& cart) {
    models::CheckoutLines lines;
    std::map<std::string, std::size_t> productAt;
    for (const auto& item : cart.items) {
        const QString key = QStringLiteral("cart:") + QString::number(item.id);
        const auto staffName = item.assignedStaff ? std::optional<QString>(item.assignedStaff->name) : std::nullopt;
        switch (item.kind) {
        case CartItemKind::service: {
            models::CheckoutServiceLine s;
            s.key = key;
            s.name = item.service ? item.service->name : QString();
            s.price = item.unitPrice();
            s.staffId = item.staffId();
            s.staffName = staffName.value_or(QString());
            s.serviceId = item.service ? item.service->id : 0;
            s.ticketLineId = item.ticketLineId;
            s.isNew = !item.ticketLineId;
            s.customPrice = item.customPrice;
            s.customerPackageId = item.redeemPackageId;
            s.voucherId = item.voucherId;
            s.voucherCode = item.voucherSerial;
            s.voucherName = item.voucherName;
            if (item.redeemPackageId || item.voucherId)
                s.preRedeemPrice = item.customPrice ? *item.customPrice : item.service ? item.service->price : Money();
            lines.services.push_back(std::move(s));
            break;
        }
        case CartItemKind::product: {
            const std::string group = cartProductGroupKey(item);
            if (auto it = productAt.find(group); it != productAt.end()) {
                ++lines.products[it->second].quantity;
                break;
            }
            models::CheckoutProductLine p;
            p.key = key;
            p.name = item.product ? item.product->name : QString();
            p.price = item.unitPrice();
            p.quantity = 1;
            p.staffId = item.staffId();
            p.staffName = staffName;
            p.productId = item.product ? std::optional<std::int64_t>(item.product->id) : std::nullopt;
            p.ticketLineId = item.ticketLineId;
            p.isNew = !item.ticketLineId;
            p.customPrice = item.customPrice;
            productAt.emplace(group, lines.products.size());
            lines.products.push_back(std::move(p));
            break;
        }
        case CartItemKind::giftCard:
            lines.giftCards.push_back({key, item.giftCardCode.value_or(QString()), item.unitPrice()});
            break;
        case CartItemKind::package: {
            models::CheckoutPackageLine p;
            p.key = key;
            p.name = item.package ? item.package->name : QString();
            p.price = item.unitPrice();
            p.packageType = item.package ? item.package->type : QStringLiteral("sessions");
            p.staffId = item.staffId();
            p.staffName = staffName;
            p.ticketLineId = item.ticketLineId;
            p.packageId = item.package ? item.package->id : 0;
            lines.packages.push_back(std::move(p));
            break;
        }
        case CartItemKind::certificate: {
            models::CheckoutVoucherLine v;
            v.code = item.certificateSerial.value_or(QString());
            v.name = item.certificateDefinition ? item.certificateDefinition->name : QString();
            v.price = item.unitPrice();
            v.ticketLineId = item.ticketLineId;
            v.newPackageId = item.certificateDefinition ? std::optional<std::int64_t>(item.certificateDefinition->id)
                                                        : std::nullopt;
            lines.vouchers.push_back(std::move(v));
            break;
        }
        }
    }
    return lines;
}

// What the cart hands its checkout: the ticket the sale is on when it is on one already (a new sale
// gets its ticket only when the first payment needs it, so a checkout closed unpaid leaves nothing
// on the primary), the sale, and the write that puts the sale on its ticket and answers its id.
struct CartCheckoutOpening {
    std::optional<std::int64_t> ticketId;
    CartStatePtr sale;
    std::function<QCoro::Task<std::int64_t>()> ensureTicket;
};

// The checkout dialog as the cart opens it: answers, once the dialog has closed, whether the sale
// was paid.
using CartCheckoutOpener = std::function<QCoro::Task<bool>(CartCheckoutOpening opening)>;

} // namespace glimmerpad::checkin
