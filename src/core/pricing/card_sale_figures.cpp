#include "core/pricing/card_sale_figures.h"

#include "core/pricing/money_rounding.h"

namespace glimmerpad::pricing {

double cardSaleLeftAmount(const std::optional<CardReversal>& reversal, double saleAmount) {
    if (reversal && reversal->kind == "void") {
        return 0.0;
    }
    const std::int64_t left = cents(saleAmount - (reversal ? reversal->amount : 0.0));
    return left > 0 ? dollars(left) : 0.0;
}

std::vector<CardSaleLeft> cardSalesLeft(const std::vector<CardSaleRow>& sales,
                                        const std::map<std::string, CardReversal>& reversalsByOrderNo) {
    std::vector<CardSaleLeft> out;
    for (const auto& sale : sales) {
        const auto found = reversalsByOrderNo.find(sale.merchantOrderNo);
        const double left = cardSaleLeftAmount(
            found == reversalsByOrderNo.end() ? std::nullopt : std::optional<CardReversal>(found->second), sale.amount);
        if (cents(left) > 0) {
            out.push_back({sale.merchantOrderNo, sale.paymentId, left, sale.cardLast4});
        }
    }
    return out;
}

std::optional<CardSaleLeft> cardReversalSaleFor(const std::vector<CardSaleLeft>& sales,
                                                const std::optional<std::string>& merchantOrderNo, double amount) {
    const std::int64_t wanted = cents(amount);
    if (wanted < 1) {
        return std::nullopt;
    }
    std::optional<CardSaleLeft> found;
    int matches = 0;
    for (const auto& sale : sales) {
        if (merchantOrderNo && sale.merchantOrderNo != *merchantOrderNo) {
            continue;
        }
        if (cents(sale.amount) >= wanted - 1) {
            found = sale;
            ++matches;
        }
    }
    return matches == 1 ? found : std::nullopt;
}

bool cardSaleHasOtherPaidLeg(const std::vector<PaymentLeg>& legs, std::optional<std::int64_t> salePaymentId) {
    const std::int64_t own = salePaymentId.value_or(-1);
    for (const auto& leg : legs) {
        if (leg.amount > 0 && leg.id != own) {
            return true;
        }
    }
    return false;
}

bool cardSaleFullyReversed(const std::optional<std::string>& reversalKind, const std::string& rowType,
                           double saleAmount, double reversedAmount) {
    if (rowType != "sale") {
        return false;
    }
    if (reversalKind == "void") {
        return reversedAmount > 0;
    }
    return reversedAmount > 0 && cents(reversedAmount) >= cents(saleAmount);
}

double cardRowBaseAmount(std::optional<double> effectiveTip, double rowAmount) {
    return round2(rowAmount - effectiveTip.value_or(0.0));
}

} // namespace glimmerpad::pricing
