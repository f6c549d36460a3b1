#include "core/checkout/checkout_request.h"

#include "core/database/tables/store_settings_table.h"
#include "core/sales/request_readers.h"

#include <cmath>
#include <limits>

namespace glimmerpad::network {

namespace {

// The member's text, or empty text for any other value: an unknown tender is the checkout's own refusal.
std::string checkoutReqTextOrEmpty(const JsonBody& leg, const char* key) {
    if (!leg.has(key))
        return {};
    const auto& value = leg.json().at(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// A whole number in 64 bits as sent, else none.
std::optional<std::int64_t> checkoutReqInteger(const JsonBody& leg, const char* key) {
    if (!leg.has(key))
        return std::nullopt;
    const auto& value = leg.json().at(key);
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    if (!value.is_number_integer())
        return std::nullopt;
    return value.get<std::int64_t>();
}

CheckoutCardResult checkoutReqCard(const JsonBody& card) {
    CheckoutCardResult out;
    out.chargedAmount = card.optionalMoney("chargedAmount");
    out.tipAmount = card.optionalMoney("tipAmount");
    out.merchantOrderNo = card.optionalText("merchantOrderNo").value_or("");
    out.transType = card.optionalText("transType").value_or("sale");
    out.transNo = optionalTextForm(card, "transNo");
    out.transStatus = optionalTextForm(card, "transStatus");
    out.authCode = optionalTextForm(card, "authCode");
    out.refNo = optionalTextForm(card, "refNo");
    out.cardLast4 = optionalTextForm(card, "cardLast4");
    out.cardBrand = optionalTextForm(card, "cardBrand");
    out.payScenario = optionalTextForm(card, "payScenario");
    out.responseCode = optionalTextForm(card, "responseCode");
    out.transport = optionalTextForm(card, "transport");
    out.terminalIp = optionalTextForm(card, "terminalIp");
    out.batchNo = optionalTextForm(card, "batchNo");
    out.merchantNo = optionalTextForm(card, "merchantNo");
    return out;
}

CheckoutLeg checkoutReqLeg(const JsonBody& leg) {
    CheckoutLeg out;
    out.method = checkoutReqTextOrEmpty(leg, "method");
    out.amount = leg.optionalMoney("amount").value_or(Money());
    // A leg must be sent in whole cents: the amount as a number is judged too, not only as money.
    const double scaled = leg.optionalNumber("amount").value_or(0) * 100.0;
    out.amountInWholeCents = std::fabs(scaled - std::round(scaled)) < 0.000001;
    if (out.method == "gift_card" && leg.has("code") && leg.json().at("code").is_string())
        out.code = leg.json().at("code").get<std::string>();
    out.customerPackageId = leg.optionalInt("customerPackageId");
    out.egiftDeductionId = checkoutReqInteger(leg, "egiftDeductionId");
    out.unbookedChargeSent = leg.has("unbookedChargeId");
    out.unbookedChargeId = checkoutReqInteger(leg, "unbookedChargeId");
    out.tendered = leg.optionalMoney("tendered");
    // A terminal result on another tender records nothing.
    if (const auto card = leg.optionalObject("card"); card && out.method == "credit_card")
        out.card = checkoutReqCard(*card);
    return out;
}

} // namespace

CheckoutRequest readCheckoutRequest(const std::string& text) {
    const JsonBody body = readSaleBody(text);
    CheckoutRequest out;
    const JsonList payments = body.requiredArray("payments");
    for (std::size_t i = 0; i < payments.size(); ++i)
        out.legs.push_back(checkoutReqLeg(payments.object(i)));
    if (const auto discount = body.optionalObject("discount")) {
        out.manualDiscount = discount->optionalMoney("amount").value_or(Money());
        out.discountSource = discount->optionalText("source").value_or("");
    }
    if (const auto loyalty = body.optionalObject("loyalty"))
        out.redeemPoints = optionalTruncated(*loyalty, "redeemPoints").value_or(0);
    out.taxExempt = body.optionalBool("taxExempt").value_or(false);
    // The total the device was shown: a sum of lines, so a figure rather than a single amount.
    out.quotedTotal = body.optionalFigure("quotedTotal");
    if (const auto shares = body.optionalArray("tipAllocations")) {
        out.tipShares.emplace();
        for (std::size_t i = 0; i < shares->size(); ++i) {
            const JsonBody share = shares->object(i);
            const double cents = share.requiredNumber("amountCents");
            if (!(std::fabs(cents) <= double(kMaxSingleAmount.cents())))
                share.refuse("amountCents");
            out.tipShares->push_back({share.requiredInt("staffId"), std::llround(cents / 100.0 * 100.0)});
        }
    }
    out.checkoutStaffId = body.optionalInt("checkoutStaffId");
    // The balance and the store's loyalty switch are applied once the customer is read.
    out.choices = parseCheckoutCashierChoices(body, 0, db::StoreSetting{});
    return out;
}

} // namespace glimmerpad::network
