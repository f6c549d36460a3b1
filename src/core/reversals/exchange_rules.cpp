/*
 * Turns a priced and settled exchange into what is refused, recorded and audited, without touching
 * the database. A request is first held against the exchange's shape, and a refusal comes back as
 * a code instead of being thrown. The settlement's legs then give the recorded tender and the
 * store credit, and the customer's figures come out as end values ready to be stored, not as
 * changes to add.
 */
#include "core/reversals/exchange_rules.h"

#include "core/utils/money_format.h"

#include <algorithm>
#include <cmath>

namespace glimmerpad::network {


// The checks run in order and the first code wins, so a card refund beside a card sale is a
// conflict even when the exchange gives nothing back. A card sale sent without an amount counts as
// 0 and so fails against a difference of 10.80.
std::optional<std::string> exchangeRequestRefusal(const ExchangeRequest& request, const ExchangeShape& shape) {
    if (!shape.givesBack && shape.asksForNonCashPayout)
        return "payout_not_available";
    if (request.cardReversal) {
        if (request.card || shape.tookOnlineDeposit)
            return "payout_conflict";
        if (!shape.givesBack || request.netTarget == "store_credit")
            return "card_reversal_amount_mismatch";
    }
    // The terminal already took the money: a cent either way is rounding, more is another sale.
    if (request.card && !withinOneCent(request.card->amount, shape.netAmount))
        return "exchange_amount_mismatch";
    return std::nullopt;
}

std::string exchangeNetMethod(const std::vector<SettlementLeg>& legs, const std::string& residualMethod) {
    if (legs.empty())
        return residualMethod;
    // Only a strictly larger amount replaces the leg held, so of two equal legs the first names
    // the tender. Amounts are compared without their adjustments.
    const SettlementLeg* largest = &legs.front();
    for (const SettlementLeg& leg : legs)
        if (leg.amount > largest->amount)
            largest = &leg;
    return largest->method;
}

std::optional<Money> exchangeAddedCommission(const ExchangeReturnedLine& terms, Money price, std::int64_t quantity) {
    if (!terms.sellerStaffId)
        return std::nullopt;
    if (terms.commissionType.value_or("") == "flat")
        return terms.commissionFlat.value_or(Money()).times(quantity);
    return utils::amountAtRate(price.times(quantity), terms.commissionRate.value_or(0.0));
}

ExchangeCustomerFigures exchangeCustomerFigures(const ExchangeCustomerInput& in) {
    ExchangeCustomerFigures out;
    out.oldPoints = std::llround(in.pointsBalance);
    // Points are whole: the rate (points per dollar) applies to the dollar figure of the cents.
    out.pointsDelta = std::llround(in.earnPointsPerDollar * in.productNetAmount.dollars());
    // Only the balance is held at 0, not the change: 5 points with a change of −13 give a balance
    // of 0, while pointsDelta stays −13.
    out.newPoints = std::max<std::int64_t>(0, out.oldPoints + out.pointsDelta);
    out.totalSpend = max(Money::zero(), in.totalSpend + in.productNetAmount);
    out.storeCredit = in.creditAdded.isPositive() ? in.storeCredit + in.creditAdded : in.storeCredit;
    return out;
}

// A give-back's netAmount is negative, so its sign is turned to get the credit: −15.30 adds 15.30.
Money exchangeStoreCredit(const std::string& netTarget, Money netAmount, const std::vector<SettlementLeg>& legs) {
    if (netTarget == "store_credit")
        return -netAmount;
    Money sum;
    for (const SettlementLeg& leg : legs)
        if (leg.method == "store_credit")
            sum += leg.total();
    return sum;
}

nlohmann::ordered_json exchangeAuditAfter(std::int64_t exchangeId, const ExchangePricing& pricing, Money netAmount,
                                          const std::string& netMethod, const std::optional<std::string>& netTarget,
                                          std::int64_t pointsDelta) {
    using ojson = nlohmann::ordered_json;
    ojson returns = ojson::array();
    for (const ExchangeReturnedLine& r : pricing.returnSnaps)
        returns.push_back(ojson{{"name", r.name}, {"quantity", r.quantity}, {"amount", r.amount.dollars()}});
    ojson adds = ojson::array();
    for (const ExchangeAddedLine& a : pricing.addSnaps)
        adds.push_back(ojson{{"name", a.name}, {"quantity", a.quantity}, {"amount", a.amount.dollars()}});
    ojson after = ojson::object();
    after["exchangeId"] = exchangeId;
    after["returns"] = returns;
    after["adds"] = adds;
    after["returnedValue"] = pricing.returnedValue.dollars();
    after["addedValue"] = pricing.addedValue.dollars();
    after["netAmount"] = netAmount.dollars();
    after["netMethod"] = netMethod;
    after["netTarget"] = netTarget ? ojson(*netTarget) : ojson();
    after["pointsDelta"] = pointsDelta;
    return after;
}

} // namespace glimmerpad::network
