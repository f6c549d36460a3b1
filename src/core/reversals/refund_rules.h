#pragma once

// The refund's rules that need no rows: which requests are refused before anything is figured, what a
// refunded line is worth, which tender the refund is recorded under, what it takes from the customer's
// points, spend and store credit, and what its audit row says. Pure; the refund route reads their
// inputs and the refund steps write what they decide.

#include "core/network/http/http_types.h"
#include "core/reversals/refund_allocation.h"
#include "core/reversals/refund_request.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {

// The first refusal of a request: an unknown kind (409 "invalid_kind") or target (409
// "invalid_target"), a line refund without lines (409 "empty_refund"), a product quantity that is no
// whole number from 1 to 2^31 − 1 (400 "invalid_quantity").
std::optional<HttpResponse> refundRequestRefusal(const RefundRequest& request);

// A body quantity: a finite whole number from 1 to 2^31 − 1; none otherwise.
std::optional<std::int64_t> validRefundQuantity(double value);

// One refunded line as booked.
struct RefundLine {
    Money amount;
    std::optional<std::int64_t> customerPackageId;
    std::string name;
    std::optional<std::int64_t> productId;
    std::int64_t quantity = 1;
    std::int64_t sourceId = 0;
    std::string sourceType;
    std::optional<std::int64_t> voucherId;
};

// A service line: its price less its share of the sale's discount.
Money refundedServiceAmount(Money price, Money discountShare);
// Units of a product line: their price less their part of the line's discount share; the units that
// close the line take what the earlier ones left of it.
Money refundedProductAmount(Money unitPrice, std::int64_t lineQuantity, std::int64_t unitsBefore,
                            std::int64_t units, Money lineShare);

// The tender a refund is recorded under: its largest share's, the residual tender when it has none.
std::string refundRecordedMethod(const std::vector<RefundAllocation>& allocations, const std::string& residualMethod);

// The store credit a refund gives back: all of it for a store-credit refund, else the shares that go
// back to store credit.
Money refundStoreCredit(const std::string& target, Money amount, const std::vector<RefundAllocation>& allocations);

// What a refund takes from the ticket's customer.
struct RefundCustomerInput {
    std::int64_t pointsEarned = 0;   // on the ticket, before this refund
    std::int64_t pointsRedeemed = 0; // on the ticket
    double earnPointsPerDollar = 0;
    Money voucherLiveTotal;          // certificate-paid lines still drawn
    Money refundedVoucherValue;      // of those, the lines this refund gives back
    bool fullyRefunded = false;
    double ratio = 0;                // this refund over the cap
    double pointsBalance = 0;        // the customer's, as stored
    Money totalSpend;
    Money storeCredit;
    Money spendShare;                // the part of the spend base this refund takes back
    Money creditBack;
};
struct RefundCustomerFigures {
    std::int64_t pointsBalance = 0; // never below 0
    Money totalSpend;               // never below 0
    Money storeCredit;
    std::int64_t clawedBack = 0;
    std::int64_t returned = 0;
};
RefundCustomerFigures refundCustomerFigures(const RefundCustomerInput& in);

// The "after" image of the refund's audit row.
struct RefundAuditInput {
    std::int64_t refundId = 0;
    std::string kind;          // as asked
    bool amountRefund = false; // booked as an amount refund
    nlohmann::ordered_json serviceShares;
    std::int64_t productRowsUpTo = 0;
    nlohmann::ordered_json productShares; // null when none
    std::string target;
    std::string method;
    Money amount;
    const std::vector<RefundLine>* lines = nullptr;
    const std::vector<RefundAllocation>* allocations = nullptr;
    std::optional<std::string> payoutMethod; // on a deposit ticket, the method the cash shares go out by
    std::int64_t clawedBack = 0;
    std::int64_t returned = 0;
    Money refundedTotalAfter;
};
nlohmann::ordered_json refundAuditAfter(const RefundAuditInput& in);

} // namespace glimmerpad::network
