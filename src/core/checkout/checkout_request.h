#pragma once

// What a device asks of a checkout, read member by member before any row is read. A member of the
// wrong type, a missing list of legs or an amount the store cannot hold in cents is refused 400 with
// the member's path; the values the checkout answers with its own codes (an unknown tender, a leg's
// unbooked charge or e-gift deduction that is no integer, a gift card leg without a code) are kept as
// sent for the rules to refuse.

#include "core/network/http/json_body.h"
#include "core/sales/checkout_pricing_sources.h"
#include "core/utils/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {

// A card terminal's result sent with a card leg.
struct CheckoutCardResult {
    std::optional<Money> chargedAmount;
    std::optional<Money> tipAmount;
    std::string merchantOrderNo; // empty when the terminal gave none
    std::string transType = "sale";
    // The terminal's own fields as text (a number as its JSON text); none when not sent.
    std::optional<std::string> transNo, transStatus, authCode, refNo, cardLast4, cardBrand, payScenario,
        responseCode, transport, terminalIp, batchNo, merchantNo;
};

struct CheckoutLeg {
    std::string method; // empty when not a text
    Money amount;       // 0 when missing
    bool amountInWholeCents = true; // the amount as sent carried no fraction of a cent
    std::optional<std::string> code;
    std::optional<std::int64_t> customerPackageId;
    std::optional<std::int64_t> egiftDeductionId; // none when missing or no integer
    bool unbookedChargeSent = false;              // present and not null
    std::optional<std::int64_t> unbookedChargeId; // the integer sent, when it is one
    std::optional<Money> tendered;
    std::optional<CheckoutCardResult> card; // "credit_card" legs only
};

struct CheckoutTipShare {
    std::int64_t staffId = 0;
    std::int64_t cents = 0;
};

struct CheckoutRequest {
    std::vector<CheckoutLeg> legs;
    Money manualDiscount;
    std::string discountSource;
    std::int64_t redeemPoints = 0;
    bool taxExempt = false;
    std::optional<Money> quotedTotal;
    std::optional<std::vector<CheckoutTipShare>> tipShares; // none: split by the rules
    std::optional<std::int64_t> checkoutStaffId;
    // The cashier's tip, points and tier choices; the points balance is set once the customer is read.
    CheckoutCashierChoices choices;
};

// Reads a checkout body; an empty or broken body is 400 "invalid_json".
CheckoutRequest readCheckoutRequest(const std::string& body);

} // namespace glimmerpad::network
