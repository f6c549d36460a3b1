/*
 * Works out how much of a ticket's card sales can still be reversed, from rows the caller has
 * read. cardSalesLeft() takes the reversals off each sale through cardSaleLeftAmount(), and its
 * list is what cardReversalSaleFor() chooses from. The other functions answer separate questions
 * about one sale or row.
 */
#include "core/pricing/card_sale_figures.h"

namespace glimmerpad::pricing {

Money cardSaleLeftAmount(const std::optional<CardReversal>& reversal, Money saleAmount) {
    if (reversal && reversal->kind == "void") {
        return Money::zero();
    }
    return max(Money::zero(), saleAmount - (reversal ? reversal->amount : Money::zero()));
}

std::vector<CardSaleLeft> cardSalesLeft(const std::vector<CardSaleRow>& sales,
                                        const std::map<std::string, CardReversal>& reversalsByOrderNo) {
    std::vector<CardSaleLeft> out;
    for (const auto& sale : sales) {
        const auto found = reversalsByOrderNo.find(sale.merchantOrderNo);
        const Money left = cardSaleLeftAmount(
            found == reversalsByOrderNo.end() ? std::nullopt : std::optional<CardReversal>(found->second), sale.amount);
        if (left.isPositive()) {
            out.push_back({sale.merchantOrderNo, sale.paymentId, left, sale.cardLast4});
        }
    }
    return out;
}

std::optional<CardSaleLeft> cardReversalSaleFor(const std::vector<CardSaleLeft>& sales,
                                                const std::optional<std::string>& merchantOrderNo, Money amount) {
    if (!amount.isPositive()) {
        return std::nullopt;
    }
    std::optional<CardSaleLeft> found;
    int matches = 0;
    for (const auto& sale : sales) {
        if (merchantOrderNo && sale.merchantOrderNo != *merchantOrderNo) {
            continue;
        }
        // A sale with 49.99 left takes a reversal of 50.00; one with 49.98 does not.
        if (sale.amount >= amount - Money::fromCents(1)) {
            found = sale;
            ++matches;
        }
    }
    // Two fitting sales give none instead of a guess; the order number then has to settle it.
    return matches == 1 ? found : std::nullopt;
}

bool cardSaleHasOtherPaidLeg(const std::vector<PaymentLeg>& legs, std::optional<std::int64_t> salePaymentId) {
    // Without a payment id any paid leg counts as another one, provided no leg has the id -1.
    const std::int64_t own = salePaymentId.value_or(-1);
    for (const auto& leg : legs) {
        if (leg.amount.isPositive() && leg.id != own) {
            return true;
        }
    }
    return false;
}

bool cardSaleFullyReversed(const std::optional<std::string>& reversalKind, const std::string& rowType,
                           Money saleAmount, Money reversedAmount) {
    if (rowType != "sale") {
        return false;
    }
    // After a void the amounts aren't compared: 10.00 voided of 50.00 is fully reversed, 10.00
    // refunded is not.
    if (reversalKind == "void") {
        return reversedAmount.isPositive();
    }
    return reversedAmount.isPositive() && reversedAmount >= saleAmount;
}

Money cardRowBaseAmount(std::optional<Money> effectiveTip, Money rowAmount) {
    return rowAmount - effectiveTip.value_or(Money::zero());
}

} // namespace glimmerpad::pricing
