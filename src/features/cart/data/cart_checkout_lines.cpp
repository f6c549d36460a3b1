/*
 * Converts the cart's lines into the five lists the checkout works with. buildCartCheckoutLines()
 * sorts the lines by kind and hands each group to its own builder. Service lines also get their
 * commission resolved and their redemption values filled in, and products of one group are merged
 * into a single line. The builders only read their arguments, and the cart line id in a key lets a
 * checkout line be traced back with cartLineIdOfKey().
 */
#include "features/cart/data/cart_checkout_lines.h"

#include "core/utils/commission_resolve.h"
#include "core/utils/name_utils.h"

#include <map>

namespace glimmerpad::checkin {

Money CheckoutCustomerPackage::sessionValue() const {
    // A base that is set wins even when it is zero, because the test is for presence and not for
    // amount.
    if (redemptionBase)
        return *redemptionBase;
    // 300 dollars paid for 6 sessions gives 50 a session. Without a count, or with a count of 0,
    // the division is skipped and the whole amount paid stands for one session.
    if (totalSessions && *totalSessions >= 1)
        return paidAmount.mulDiv(1, *totalSessions);
    return paidAmount;
}

QString cartLineKeyText(std::int64_t lineId) {
    return QStringLiteral("cart:") + QString::number(lineId);
}

std::optional<std::int64_t> cartLineIdOfKey(const QString& key) {
    if (!key.startsWith(QLatin1String("cart:")))
        return std::nullopt;
    bool ok = false;
    const qlonglong id = key.mid(5).toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(id) : std::nullopt;
}

std::vector<models::CheckoutServiceLine>
buildCheckoutLines(const std::vector<CartItem>& services, const std::optional<std::vector<CheckoutCustomerPackage>>& packages,
                   const CheckoutCommissionSettings& settings) {
    std::vector<models::CheckoutServiceLine> out;
    for (const auto& i : services) {
        models::CheckoutServiceLine l;
        l.key = cartLineKeyText(i.id);
        l.name = i.service ? i.service->name : QString();
        l.staffName = i.assignedStaff ? i.assignedStaff->name : QString();
        l.staffInitials = utils::initialsOf(l.staffName);
        l.price = i.unitPrice();
        l.staffId = i.staffId();
        // The cart's staff records carry no commission settings of their own.
        const auto c = utils::resolveLineCommission(
            settings.commissionMode,
            i.service && i.service->commissionFlat ? std::optional(i.service->commissionFlat->dollars()) : std::nullopt,
            i.service ? i.service->commissionType : std::nullopt, std::nullopt, QStringLiteral("percent"),
            i.service ? i.service->defaultCommissionRate : 0, 0);
        l.commissionType = c.type;
        l.commissionRate = c.rate;
        // The flat amount went into the resolver as dollars and comes back as dollars, so it is
        // turned into Money again here.
        l.commissionFlat = Money::fromDollarsChecked(c.flat);
        const CheckoutCustomerPackage* package = nullptr;
        if (i.redeemPackageId && packages)
            for (const auto& p : *packages)
                if (p.id == *i.redeemPackageId)
                    package = &p;
        // When the packages were not given, or none has the redeemed id, the line still carries
        // customerPackageId below but has no redemption base or package name.
        if (package) {
            l.redemptionBase = package->sessionValue();
            l.packageName = package->name;
        }
        l.customerPackageId = i.redeemPackageId;
        const Money catalogue = i.service ? i.service->price : Money();
        // A voucher line not yet on a ticket takes its custom price as the price before
        // redemption; other redeemed lines take the catalogue price. With a catalogue price of 80
        // and a custom price of 60, a new voucher line gets 60, while a package line without a
        // voucher, or a voucher line already on a ticket, gets 80. A line that redeems nothing
        // leaves the field unset.
        if (i.voucherId && !i.ticketLineId)
            l.preRedeemPrice = i.customPrice.value_or(catalogue);
        else if (i.redeemPackageId || i.voucherId)
            l.preRedeemPrice = catalogue;
        l.voucherId = i.voucherId;
        l.voucherCode = i.voucherSerial;
        l.voucherName = i.voucherName;
        l.voucherRedemptionValue = i.voucherValue;
        l.serviceId = i.service ? i.service->id : 0;
        l.origin = QStringLiteral("svc");
        l.ticketLineId = i.ticketLineId;
        l.isNew = !i.ticketLineId;
        // The custom price goes along for lines that redeem nothing and for new voucher lines,
        // matching the choice of preRedeemPrice above. It is held back from a package redemption
        // without a voucher and from a voucher line already on its ticket.
        if ((!i.redeemPackageId && !i.voucherId) || (i.voucherId && !i.ticketLineId))
            l.customPrice = i.customPrice;
        l.hasUnansweredWrite = i.unansweredWrite.has_value();
        out.push_back(std::move(l));
    }
    return out;
}

std::vector<models::CheckoutProductLine> buildCheckoutProductLines(const std::vector<CartItem>& products,
                                                                   const CheckoutCommissionSettings& settings) {
    std::vector<models::CheckoutProductLine> out;
    std::map<std::string, std::size_t> groupAt;
    for (const auto& i : products) {
        const std::string key = cartProductGroupKey(i);
        // Three cart lines with one group key become one line with quantity 3, which keeps the
        // key, staff and ticket line id of the first.
        if (const auto found = groupAt.find(key); found != groupAt.end()) {
            ++out[found->second].quantity;
            continue;
        }
        models::CheckoutProductLine l;
        l.key = cartLineKeyText(i.id);
        l.name = i.product ? i.product->name : QString();
        // This is the catalogue price; an override travels separately in customPrice, unlike the
        // service lines, whose price is unitPrice().
        l.price = i.product ? i.product->price : Money();
        l.quantity = 1;
        l.staffId = i.staffId();
        if (i.assignedStaff) {
            l.staffName = i.assignedStaff->name;
            l.staffInitials = utils::initialsOf(i.assignedStaff->name);
        }
        l.commissionRate = settings.productCommissionRate;
        l.commissionType = settings.productCommissionType;
        l.commissionFlat = settings.productCommissionFlat;
        l.productId = i.product ? std::optional(i.product->id) : std::nullopt;
        l.ticketLineId = i.ticketLineId;
        l.isNew = !i.ticketLineId;
        l.customPrice = i.customPrice;
        // The size is read before the push, so it is the index the new line is about to get. An
        // index stays valid when the vector grows, which a pointer or reference to the line might
        // not.
        groupAt.emplace(key, out.size());
        out.push_back(std::move(l));
    }
    return out;
}

std::vector<models::CheckoutGiftCardLine> buildCheckoutGiftCardLines(const std::vector<CartItem>& giftCards) {
    std::vector<models::CheckoutGiftCardLine> out;
    for (const auto& i : giftCards)
        out.push_back({cartLineKeyText(i.id), i.giftCardCode.value_or(QString()), i.giftCardAmount.value_or(Money())});
    return out;
}

std::vector<models::CheckoutPackageLine> buildCheckoutPackageLines(const std::vector<CartItem>& packages) {
    std::vector<models::CheckoutPackageLine> out;
    for (const auto& i : packages) {
        models::CheckoutPackageLine l;
        l.key = cartLineKeyText(i.id);
        // A line without a package falls back to a default CartPackage, so the reads below need no
        // checks of their own.
        const CartPackage p = i.package.value_or(CartPackage{});
        l.name = p.name;
        l.price = p.price;
        l.packageType = p.type;
        l.staffId = i.staffId();
        if (i.assignedStaff) {
            l.staffName = i.assignedStaff->name;
            l.staffInitials = utils::initialsOf(i.assignedStaff->name);
        }
        l.commissionType = p.saleCommissionType;
        l.commissionRate = p.saleCommissionRate.value_or(0);
        l.commissionFlat = p.saleCommissionFlat.value_or(Money());
        // Only a package not yet on a ticket is marked as a new sale through newPackageId;
        // packageId is set either way.
        if (!i.ticketLineId)
            l.newPackageId = p.id;
        l.ticketLineId = i.ticketLineId;
        l.packageId = p.id;
        out.push_back(std::move(l));
    }
    return out;
}

std::vector<models::CheckoutVoucherLine> buildCheckoutVoucherLines(const std::vector<CartItem>& certificates) {
    std::vector<models::CheckoutVoucherLine> out;
    for (const auto& i : certificates) {
        models::CheckoutVoucherLine l;
        l.code = i.certificateSerial.value_or(QString());
        l.name = i.certificateDefinition ? i.certificateDefinition->name : QString();
        l.price = i.unitPrice();
        l.ticketLineId = i.ticketLineId;
        // As with packages, newPackageId is left out once the line is on a ticket, and also when
        // the certificate has no definition to take an id from.
        if (!i.ticketLineId && i.certificateDefinition)
            l.newPackageId = i.certificateDefinition->id;
        out.push_back(std::move(l));
    }
    return out;
}

models::CheckoutLines buildCartCheckoutLines(const CartState& state,
                                             const std::optional<std::vector<CheckoutCustomerPackage>>& packages,
                                             const CheckoutCommissionSettings& settings) {
    // The kind's numeric value picks the bucket, so CartItemKind must number service, product,
    // giftCard, package and certificate from 0 to 4 in that order. Reordering the enum or adding a
    // kind means changing this array and the calls below. Cart order is kept inside each bucket,
    // which decides which product line leads its group.
    std::vector<CartItem> byKind[5];
    for (const auto& i : state.items)
        byKind[static_cast<int>(i.kind)].push_back(i);
    models::CheckoutLines lines;
    lines.services = buildCheckoutLines(byKind[0], packages, settings);
    lines.products = buildCheckoutProductLines(byKind[1], settings);
    lines.giftCards = buildCheckoutGiftCardLines(byKind[2]);
    lines.packages = buildCheckoutPackageLines(byKind[3]);
    lines.vouchers = buildCheckoutVoucherLines(byKind[4]);
    return lines;
}

} // namespace glimmerpad::checkin
