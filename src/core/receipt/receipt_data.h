#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace glimmerpad::receipt {

// Everything one ticket receipt prints. Texts in pairs follow the receipt language: the first in
// the receipt's language, the second (bilingual receipts only) in English. Money in dollars.

struct ReceiptItem {
    QString name{};
    int quantity = 1;
    double amount = 0;
    std::optional<QString> ownerLabel{};
    std::optional<QString> ownerLabelSecondary{};
    std::optional<QString> detail{};            // may hold line breaks
    std::optional<QString> nameSecondary{};
    std::optional<QString> detailSecondary{};   // may hold line breaks
    bool operator==(const ReceiptItem&) const = default;
};

struct ReceiptPayment {
    QString label{};
    double amount = 0;                          // tendered in this method, net of reopen refunds
    std::optional<double> appliedAmount{};        // cash only: the part applied when more was tendered
    std::optional<QString> labelSecondary{};
    bool operator==(const ReceiptPayment&) const = default;
};

struct ReceiptCardSlip {
    QString cardBrand = QStringLiteral("Card");
    QString cardLast4{};
    QString authCode{};
    double amount = 0;
    std::optional<double> tipAmount{};   // the tip already on the sale
    bool showTipSection = true;

    // An omitted tipAmount keeps the old one, an explicit none clears it; an omitted
    // showTipSection keeps the old one.
    ReceiptCardSlip copyWith(std::optional<std::optional<double>> tipAmount,
                             std::optional<bool> showTipSection = std::nullopt) const;
    bool operator==(const ReceiptCardSlip&) const = default;
};

struct ReceiptMethodAmount {
    double amount = 0;
    QString label{};
    std::optional<QString> labelSecondary{};
    bool operator==(const ReceiptMethodAmount&) const = default;
};

enum class ReceiptAdjustmentKind { refund, exchange };

struct ReceiptAdjustment {
    std::vector<QString> returnedItems{};
    std::vector<QString> addedItems{};
    ReceiptAdjustmentKind kind = ReceiptAdjustmentKind::refund;
    QString dateText{};                          // MM/dd/yyyy
    std::vector<QString> items{};
    double amount = 0;                         // refund: negative; exchange: its net amount
    std::vector<ReceiptMethodAmount> methods{};  // refund: per payout method
    bool amountOnly = false;
    bool operator==(const ReceiptAdjustment&) const = default;
};

struct ReceiptGiftCardBonus {
    double amount = 0;      // the promo bonus
    double cardValue = 0;   // line amount plus bonus
    QString label{};
    std::optional<QString> labelSecondary{};
    QString valueLabel{};
    std::optional<QString> valueLabelSecondary{};
    bool operator==(const ReceiptGiftCardBonus&) const = default;
};

struct ReceiptBalanceLine {
    QString detail{};
    std::optional<QString> detailSecondary{};
    QString label{};
    std::optional<QString> labelSecondary{};
    QString value{};   // already formatted
    bool operator==(const ReceiptBalanceLine&) const = default;
};

struct ReceiptDepositKept {
    double amount = 0;
    QString label{};
    std::optional<QString> labelSecondary{};
    bool operator==(const ReceiptDepositKept&) const = default;
};

struct ReceiptData {
    QString storeName{};
    QString storeAddress{};
    QString storePhone{};
    std::optional<QString> logoPath{};
    QString orderLabel{};    // "#" + order number, or the ticket id
    QString dateText{};      // MM/dd/yyyy hh:mm a
    QString cashierName{};
    QString customerName{};
    std::vector<ReceiptItem> items{};
    double subtotal = 0;
    std::optional<double> discount{};
    std::optional<double> taxRatePercent{};
    double tax = 0;
    std::optional<double> serviceTaxRatePercent{};
    std::optional<double> productTaxRatePercent{};
    std::optional<double> serviceTax{};   // none when a line has no stored tax
    std::optional<double> productTax{};
    double packageTax = 0;
    std::optional<double> surcharge{};
    std::optional<double> cashDiscount{};
    std::optional<double> surchargeRatePercent{};
    std::optional<double> cashDiscountRatePercent{};
    double tip = 0;
    double tipBase = 0;
    double total = 0;
    std::vector<ReceiptPayment> payments{};
    double change = 0;
    std::vector<ReceiptAdjustment> adjustments{};   // refunds, then exchanges
    std::optional<double> netTotal{};
    double totalRefunded = 0;
    std::optional<double> remainingRefundable{};
    std::optional<int> pointsEarned{};
    std::optional<int> pointsRedeemed{};
    std::vector<ReceiptCardSlip> cardSlips{};
    std::vector<double> suggestedTipPercents{};   // fractions
    bool taxExempt = false;
    std::vector<ReceiptGiftCardBonus> giftCardBonusLines{};
    std::vector<ReceiptBalanceLine> balanceLines{};
    std::vector<ReceiptBalanceLine> egiftReturnLines{};
    std::optional<ReceiptDepositKept> depositKept{};
    bool operator==(const ReceiptData&) const = default;
};

} // namespace glimmerpad::receipt
