#pragma once

#include "core/models/json_read.h"
#include "core/utils/money.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::models {

// The tenders of the checkout dialog, in the dialog's order.
enum class CheckoutPaymentMethod { card, cash, gift, package, storeCredit, split, onlineDeposit, egift };

// The wire string of a tender ("credit_card", "cash", ...).
QString methodString(CheckoutPaymentMethod method);

// The built-in method strings: every tender but split, in the order above. Built once.
const std::vector<QString>& kCheckoutTenderMethods();
bool isCheckoutTenderMethod(const QString& method);

// Custom tenders are the store's payment types: "custom:" + the type's name as stored.
std::optional<QString> customTenderName(const QString& method);
bool isCustomTender(const QString& method);
QString customTenderMethod(const QString& name);

struct CheckoutServiceLine {
    QString key;
    QString name;
    QString staffName;
    QString staffInitials;
    Money price;
    std::optional<std::int64_t> staffId;
    double commissionRate = 0;
    QString commissionType = QStringLiteral("percent");
    Money commissionFlat;
    std::optional<Money> redemptionBase;
    std::optional<std::int64_t> customerPackageId;
    std::optional<Money> preRedeemPrice;
    std::optional<QString> packageName;
    std::optional<std::int64_t> voucherId;
    std::optional<QString> voucherCode;
    std::optional<QString> voucherName;
    std::optional<Money> voucherRedemptionValue;
    std::int64_t serviceId = 0;
    QString origin; // "svc" from the cart, "ts" from a stored ticket
    std::optional<std::int64_t> ticketLineId;
    bool isNew = false;
    std::optional<Money> customPrice;
    bool hasUnansweredWrite = false;

    CheckoutServiceLine withPrice(Money newPrice) const;
};

struct CheckoutProductLine {
    QString key;
    QString name;
    Money price;
    std::int64_t quantity = 0;
    std::optional<std::int64_t> staffId;
    std::optional<QString> staffName;
    std::optional<QString> staffInitials;
    double commissionRate = 0;
    QString commissionType = QStringLiteral("percent");
    Money commissionFlat;
    std::optional<std::int64_t> productId;
    std::optional<std::int64_t> ticketLineId;
    bool isNew = false;
    std::optional<Money> customPrice;

    CheckoutProductLine withPrice(Money newPrice) const;
};

struct CheckoutPackageLine {
    QString key;
    QString name;
    Money price;
    QString packageType;
    std::optional<std::int64_t> staffId;
    std::optional<QString> staffName;
    std::optional<QString> staffInitials;
    QString commissionType = QStringLiteral("percent");
    double commissionRate = 0;
    Money commissionFlat;
    std::optional<std::int64_t> newPackageId;
    std::optional<std::int64_t> ticketLineId;
    std::int64_t packageId = 0;

    CheckoutPackageLine withPrice(Money newPrice) const;
};

struct CheckoutGiftCardLine {
    QString key;
    QString code;
    Money amount;
};

struct CheckoutVoucherLine {
    QString code;
    QString name;
    Money price;
    std::optional<std::int64_t> ticketLineId;
    std::optional<std::int64_t> newPackageId;
};

// The sale handed to checkout, from the cart or from a stored ticket.
struct CheckoutLines {
    std::vector<CheckoutServiceLine> services;
    std::vector<CheckoutProductLine> products;
    std::vector<CheckoutGiftCardLine> giftCards;
    std::vector<CheckoutPackageLine> packages;
    std::vector<CheckoutVoucherLine> vouchers;
};

// One tender of a checkout.
struct PaymentEntry {
    QString method;
    Money amount;
    std::optional<QString> code;
    std::optional<Money> tendered;
    std::optional<Json> card;
    std::optional<std::int64_t> customerPackageId;
    std::optional<std::int64_t> egiftDeductionId;
    // Kept on the device for the checkout dialog; never sent.
    std::optional<QString> egiftLookupId;
    std::optional<QString> maskedCardRef;
    std::optional<std::int64_t> egiftTicketId;
    std::optional<std::int64_t> unbookedChargeId;

    // "method" and "amount", then each sent member only when present.
    Json toJson() const;
};

// What a refund could pay out, as the reversal preview answers it.
struct RefundPayoutPreview {
    Money moneyTotal;
    std::vector<QString> methods;
    bool cardAvailable = false;
    std::vector<QString> customMethods;

    // None when the value is not an object; a mistyped list or total, or a total no amount of cents
    // holds, raises JsonDecodeError.
    static std::optional<RefundPayoutPreview> fromJson(JsonView value);
    // The preview when it moves at least a cent, otherwise none.
    static std::optional<RefundPayoutPreview> offered(const std::optional<RefundPayoutPreview>& preview);
};

} // namespace glimmerpad::models
