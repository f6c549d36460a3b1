/*
 * Works out a refund from the values handed in, without touching the database. A request is first
 * refused or let through, then its lines are priced, a tender is picked, and the customer's new
 * balances and the audit image are built. The quantity check also serves the line pricing in the
 * refund steps, so both accept the same counts.
 */
#include "core/reversals/refund_rules.h"

#include "core/pricing/refund_cap.h"
#include "core/reversals/refund_conflict.h"

#include <algorithm>
#include <cmath>

namespace glimmerpad::network {

namespace {

// Points are whole: the rate (points per dollar) applies to the dollar figure of the cents.
std::int64_t refundRulePointsOn(Money amount, double rate) {
    // Half a point rounds away from zero: 12.50 at a rate of 1 gives 13 points.
    return amount.isPositive() && rate > 0 ? std::llround(amount.dollars() * rate) : 0;
}

} // namespace

std::optional<std::int64_t> validRefundQuantity(double value) {
    // The range is tested before the cast, which is undefined for a double the integer cannot
    // hold; 2.0 passes as 2, while 2.5, 0 and NaN give none.
    if (!std::isfinite(value) || value != std::trunc(value) || value < 1 || value > 2147483647.0)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::optional<HttpResponse> refundRequestRefusal(const RefundRequest& request) {
    if (request.kind != "line" && request.kind != "amount")
        return refundConflictResponse("invalid_kind");
    if (request.target != "original" && request.target != "store_credit")
        return refundConflictResponse("invalid_target");
    if (request.kind != "line")
        return std::nullopt;
    if (!request.lines)
        return refundConflictResponse("empty_refund");
    // A service line's quantity is ignored, and a product line without one passes because
    // refundLinesOf counts it as one unit.
    for (const auto& l : *request.lines)
        if (l.sourceType != "service" && l.quantity && !validRefundQuantity(*l.quantity))
            return HttpResponse::error(400, "invalid_quantity");
    return std::nullopt;
}

Money refundedServiceAmount(Money price, Money discountShare) {
    return price - discountShare;
}

Money refundedProductAmount(Money unitPrice, std::int64_t lineQuantity, std::int64_t unitsBefore,
                            std::int64_t units, Money lineShare) {
    Money amount = unitPrice.times(units);
    // Returning all units at once takes the line share as it stands: 3 units at 10.00 with a share
    // of 1.00 give 29.00. A partial or later return takes only its part of the share.
    if (lineQuantity > 0)
        amount -= unitsBefore == 0 && units == lineQuantity
                      ? lineShare
                      : pricing::returnedUnitsShare(lineQuantity, unitsBefore, units, lineShare);
    return amount;
}

std::string refundRecordedMethod(const std::vector<RefundAllocation>& allocations, const std::string& residualMethod) {
    if (allocations.empty())
        return residualMethod;
    const RefundAllocation* largest = &allocations.front();
    // Strictly greater, so of equal shares the first listed wins: cash 20.00 before credit_card
    // 20.00 records cash.
    for (const auto& a : allocations)
        if (a.amount > largest->amount)
            largest = &a;
    return largest->method;
}

Money refundStoreCredit(const std::string& target, Money amount, const std::vector<RefundAllocation>& allocations) {
    if (target == "store_credit")
        return amount;
    Money credit;
    for (const auto& a : allocations)
        if (a.method == "store_credit")
            credit += a.amount;
    return credit;
}

RefundCustomerFigures refundCustomerFigures(const RefundCustomerInput& in) {
    RefundCustomerFigures out;
    // Points earned on certificate-paid lines go back with those lines; the rest in proportion, or
    // whole when the ticket is refunded in full.
    const std::int64_t voucherPoints =
        std::min(in.pointsEarned, refundRulePointsOn(in.voucherLiveTotal, in.earnPointsPerDollar));
    std::int64_t basePoints = in.pointsEarned - voucherPoints;
    if (!in.fullyRefunded)
        basePoints = std::llround(static_cast<double>(basePoints) * in.ratio);
    // With 100 points earned, a rate of 1, a live certificate total of 20.00 and a ratio of 0.25,
    // 20 points belong to the certificate lines and 80 are shared; a partial refund giving back
    // the whole 20.00 claws back 20 + 20 = 40.
    const std::int64_t clawback =
        basePoints + std::min(voucherPoints, refundRulePointsOn(in.refundedVoucherValue, in.earnPointsPerDollar));
    std::int64_t balance = std::llround(in.pointsBalance);
    if (clawback > 0) {
        balance -= clawback;
        out.clawedBack = clawback;
    }
    if (in.fullyRefunded && in.pointsRedeemed > 0) {
        balance += in.pointsRedeemed;
        out.returned = in.pointsRedeemed;
    }
    // Clamped last, so returned points first offset the clawback: a balance of 30 less 40 plus 15
    // ends at 5, not 15. The clawedBack figure stays at 40 even where the balance stops at 0.
    out.pointsBalance = std::max<std::int64_t>(0, balance);
    out.totalSpend = max(Money::zero(), in.totalSpend - (in.spendShare + in.refundedVoucherValue));
    out.storeCredit = in.creditBack.isPositive() ? in.storeCredit + in.creditBack : in.storeCredit;
    return out;
}

nlohmann::ordered_json refundAuditAfter(const RefundAuditInput& in) {
    using ojson = nlohmann::ordered_json;
    ojson after = ojson::object();
    after["refundId"] = in.refundId;
    after["kind"] = in.kind;
    if (in.amountRefund) {
        after["commissionReversedCents"] = in.serviceShares;
        after["commissionProductRowsUpTo"] = in.productRowsUpTo;
    }
    if (!in.productShares.is_null())
        after["commissionReversedProductCents"] = in.productShares;
    after["target"] = in.target;
    after["method"] = in.method;
    after["amount"] = in.amount.dollars();
    // Written in place, not built apart and copied in: the lines are most of a refund's audit.
    ojson& lines = after["lines"] = ojson::array();
    for (const auto& l : *in.lines) {
        ojson& line = lines.emplace_back(ojson::object());
        line["sourceType"] = l.sourceType;
        line["name"] = l.name;
        line["quantity"] = l.quantity;
        line["amount"] = l.amount.dollars();
    }
    // ordered_json keeps an object's members in a vector, so adding a key can move the earlier
    // ones; the lines reference must not be used from here on.
    ojson& allocations = after["allocations"] = ojson::array();
    for (const auto& a : *in.allocations) {
        ojson& allocation = allocations.emplace_back(ojson::object());
        allocation["method"] = in.payoutMethod && a.method == "cash" ? *in.payoutMethod : a.method;
        allocation["amount"] = a.amount.dollars();
    }
    after["pointsClawedBack"] = in.clawedBack;
    after["pointsReturned"] = in.returned;
    after["refundedTotalAfter"] = in.refundedTotalAfter.dollars();
    return after;
}

} // namespace glimmerpad::network
