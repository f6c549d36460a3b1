#pragma once

// What pricing a sale reads besides the pure rules: the line amounts of a stored ticket, what was
// already collected on it, the cashier's choices of a request body, the online-deposit credit of its
// appointment, and the customer's store credit.

#include "core/network/http/json_body.h"
#include "core/pricing/checkout_pricing.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
struct StoreSetting;
} // namespace glimmerpad::db

namespace glimmerpad::network {

struct PricingBuckets {
    Money giftCards;
    Money packages; // "value" packages
    std::vector<std::int64_t> productLineIds;
    std::vector<Money> productLinePrices; // price × quantity
    std::vector<std::int64_t> serviceLineIds;
    std::vector<Money> serviceLinePrices;
    std::vector<std::int64_t> taxablePackageLineIds;
    std::vector<Money> taxablePackageLinePrices; // package lines, then certificate lines
    std::vector<std::int64_t> voucherLineIds;
};

struct BucketPackageLine {
    std::int64_t id = 0;
    Money price;
    std::string type; // the definition's type
};
struct BucketProductLine {
    std::int64_t id = 0;
    Money price;
    std::int64_t quantity = 1;
};
struct BucketLine {
    std::int64_t id = 0;
    Money price;
};

// The rows' amounts in the pricing's buckets (a product line's price × quantity as one amount).
PricingBuckets bucketsFromRows(const std::vector<Money>& giftCardAmounts,
                               const std::vector<BucketPackageLine>& packages,
                               const std::vector<BucketProductLine>& products, const std::vector<BucketLine>& services,
                               const std::vector<BucketLine>& certificates);

// Fails (std::runtime_error) when a package line's definition is missing.
PricingBuckets bucketsFromTicket(db::AppDatabase& db, std::int64_t ticketId);

struct CheckoutCashierChoices {
    std::optional<double> tipRate;
    bool tipIsCustom = false;
    Money customTipAmount;
    std::int64_t redeemPointsRequested = 0;
    std::optional<double> tierDiscountRate;
    std::int64_t pointsBalance = 0;
};

// The tip, points and tier choices of a checkout or quote body; a member of the wrong type is refused
// (400 with its path).
CheckoutCashierChoices parseCheckoutCashierChoices(const JsonBody& body, std::int64_t pointsBalance,
                                                   const db::StoreSetting& settings);

struct CollectedAmounts {
    Money netCollected;
    Money pointsAlreadyApplied;
};
CollectedAmounts alreadyCollected(db::AppDatabase& db, std::optional<std::int64_t> ticketId);

std::optional<Money> customerStoreCredit(db::AppDatabase& db, std::optional<std::int64_t> customerId);

// The customer of the ticket's first customer row.
std::optional<std::int64_t> primaryCustomerOf(db::AppDatabase& db, std::int64_t ticketId);

enum class DepositCreditKind { none, notCaptured, credit };

struct DepositCredit {
    DepositCreditKind kind = DepositCreditKind::none;
    std::int64_t creditedCents = 0;
    std::int64_t surplusCents = 0;
    std::int64_t remainingCents = 0;
    bool retained = false;
    bool heldElsewhere = false;
};

// Whether a refund of the appointment's online deposit is under way; a checkout may then not credit
// the deposit. Empty: no refund can be under way.
using DepositRefundUnderWay = std::function<bool(db::AppDatabase&, std::int64_t appointmentId)>;

struct DepositCreditRead {
    std::optional<std::int64_t> appointmentId;
    std::optional<std::string> cloudBookingId;
    DepositCredit credit;
};

// Whether the deposit credit this checkout would take waits on a refund of that deposit under way.
bool depositCreditBlockedByRefund(db::AppDatabase& db, const DepositCreditRead& deposit,
                                  const DepositRefundUnderWay& underWay);

// How much of an appointment's online deposit this checkout may credit.
DepositCredit depositCredit(std::int64_t creditedCents, std::int64_t amountDueCents, std::int64_t depositCents,
                            const std::optional<std::string>& status, bool anotherTicketAhead, bool lastOpenTicket);
DepositCreditRead readDepositCredit(db::AppDatabase& db, std::optional<std::int64_t> ticketId, Money amountDue);
std::int64_t amountDueAfterDepositCents(const DepositCredit& credit, Money amountDue);
nlohmann::ordered_json depositQuoteFields(const DepositCredit& credit, Money amountDue);

// The input of priceCheckout from the sources.
pricing::CheckoutPricingInput pricingInputFrom(const PricingBuckets& buckets, const db::StoreSetting& settings,
                                               const CheckoutCashierChoices& choices, const CollectedAmounts& collected,
                                               Money manualDiscount, std::optional<double> tierRate, bool taxExempt);

} // namespace glimmerpad::network
