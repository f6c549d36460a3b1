#include "core/pricing/refund_cap.h"

#include "core/pricing/money_rounding.h"

#include <algorithm>
#include <cmath>

namespace glimmerpad::pricing {

double packageAdjustmentShare(double cashDiscount, double packageTax, double productsSubtotal, double subtotal,
                              double surcharge, double tax, double taxablePrepaidSubtotal) {
    const double difference = surcharge - cashDiscount;
    if (cents(difference) == 0) {
        return 0.0;
    }
    const double packagePart = taxablePrepaidSubtotal + packageTax;
    if (!(packagePart > 0)) {
        return 0.0;
    }
    const double base = subtotal + productsSubtotal + tax + packagePart;
    if (!(base > 0)) {
        return 0.0;
    }
    return round2(difference * std::clamp(packagePart / base, 0.0, 1.0));
}

double ticketExchangeCollected(const std::vector<double>& exchangeNets) {
    double sum = 0;
    for (double net : exchangeNets) {
        if (net > 0) {
            sum += net;
        }
    }
    return sum;
}

double ticketRefundCap(const std::vector<double>& exchangeNets, const TicketMoney& t, double taxablePrepaidSubtotal) {
    const double packageSubtotal = t.packageSubtotal.value_or(0.0);
    const double packageTax = t.packageTax.value_or(0.0);
    const double share = packageSubtotal > 0 || packageTax > 0
                             ? packageAdjustmentShare(t.cashDiscount, packageTax, t.productsSubtotal.value_or(0.0),
                                                      t.subtotal, t.surcharge, t.tax, taxablePrepaidSubtotal)
                             : 0.0;
    return t.total - packageSubtotal - packageTax - t.giftCardSubtotal.value_or(0.0) - t.pointsValue.value_or(0.0) -
           t.tip + t.surcharge - t.cashDiscount - share + ticketExchangeCollected(exchangeNets);
}

double ticketRefundedTotal(const std::vector<double>& exchangeNets, const std::vector<RefundAmount>& refunds) {
    double sum = 0;
    for (const auto& refund : refunds) {
        if (refund.kind != "reopen" && refund.kind != "package" && refund.kind != "gift_card" &&
            refund.kind != "voucher") {
            sum += refund.amount;
        }
    }
    for (double net : exchangeNets) {
        if (net < 0) {
            sum -= net;
        }
    }
    return sum;
}

double ticketRefundRemainder(double cap, double refunded) {
    return std::max(round2(cap - refunded), 0.0);
}

double remainingLineTax(std::int64_t quantity, std::int64_t remaining, double lineAmount) {
    if (quantity < 1) {
        return 0.0;
    }
    const double units = static_cast<double>(std::clamp<std::int64_t>(remaining, 0, quantity));
    return std::round(units * static_cast<double>(cents(lineAmount)) / static_cast<double>(quantity)) / 100.0;
}

double returnedUnitsShare(std::int64_t quantity, std::int64_t returnedBefore, std::int64_t returnedNow,
                          double lineAmount) {
    return round2(remainingLineTax(quantity, quantity - returnedBefore, lineAmount) -
                  remainingLineTax(quantity, quantity - returnedBefore - returnedNow, lineAmount));
}

} // namespace glimmerpad::pricing
