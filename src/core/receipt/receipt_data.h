#pragma once

#include "core/utils/money.h"

#include <QString>

#include <optional>
#include <vector>

namespace glimmerpad::receipt {

// Everything one ticket receipt prints. Texts in pairs follow the receipt language: the first in
// the receipt's language, the second (bilingual receipts only) in English. Money in whole cents;
// rates are percents or fractions as their names say.

struct ReceiptItem {
    QString name{};
    int quantity = 1;
    Money amount{};
    std::optional<QString> ownerLabel{};
    std::optional<QString> ownerLabelSecondary{};
    std::optional<QString> detail{};            // may hold line breaks
    std::optional<QString> nameSecondary{};
    std::optional<QString> detailSecondary{};   // may hold line breaks
    bool operator==(const ReceiptItem&) const = default;
};

struct ReceiptPayment {
    QString label{};
    Money amount{};                             // tendered in this method, net of reopen refunds
    std::optional<Money> appliedAmount{};         // cash only: the part applied when more was tendered
    std::optional<QString> labelSecondary{};
    bool operator==(const ReceiptPayment&) const = default;
};

struct ReceiptCardSlip {
    QString cardBrand = QStringLiteral("Card");
    QString cardLast4{};
    QString authCode{};
    Money amount{};
    std::optional<Money> tipAmount{};   // the tip already on the sale
    bool showTipSection = true;

    // An omitted tipAmount keeps the old one, an explicit none clears it; an omitted
    // showTipSection keeps the old one.
    ReceiptCardSlip copyWith(std::optional<std::optional<Money>> tipAmount,
                             std::optional<bool> showTipSection = std::nullopt) const;
    bool operator==(const ReceiptCardSlip&) const = default;
};

struct ReceiptMethodAmount {
    Money amount{};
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
    Money amount{};                            // refund: negative; exchange: its net amount
    std::vector<ReceiptMethodAmount> methods{};  // refund: per payout method
    bool amountOnly = false;
    bool operator==(const ReceiptAdjustment&) const = default;
};

struct ReceiptGiftCardBonus {
    Money amount{};      // the promo bonus
    Money cardValue{};   // line amount plus bonus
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
    Money amount{};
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
    Money subtotal{};
    std::optional<Money> discount{};
    std::optional<double> taxRatePercent{};
    Money tax{};
    std::optional<double> serviceTaxRatePercent{};
    std::optional<double> productTaxRatePercent{};
    std::optional<Money> serviceTax{};   // none when a line has no stored tax
    std::optional<Money> productTax{};
    Money packageTax{};
    std::optional<Money> surcharge{};
    std::optional<Money> cashDiscount{};
    std::optional<double> surchargeRatePercent{};
    std::optional<double> cashDiscountRatePercent{};
    Money tip{};
    Money tipBase{};
    Money total{};
    std::vector<ReceiptPayment> payments{};
    Money change{};
    std::vector<ReceiptAdjustment> adjustments{};   // refunds, then exchanges
    std::optional<Money> netTotal{};
    Money totalRefunded{};
    std::optional<Money> remainingRefundable{};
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
