/*
 * Checks what a receipt is built into: first as lists of operations and their row or line texts,
 * then as encoded bytes, and last as whole printed receipts against golden files. Most tests take
 * a small ticket from a helper, change the fields under test and build it, so a difference in the
 * output comes from those fields. The golden test runs the full path from data to operations to
 * ESC/POS bytes and back to text through the renderer, so a change in any of these steps can fail
 * it.
 */
#include "core/receipt/escpos_text_fixture.h"
#include "core/receipt/receipt_ops_fixture.h"
#include "core/receipt/receipt_builder.h"
#include "core/receipt/receipt_encoder.h"
#include "core/receipt/receipt_method_labels.h"
#include "support/money_testing.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace glimmerpad::receipt {
namespace {

using test::usd;

// One item paid in cash, with no tax, tip, discount or card slip. Item, subtotal, total and
// payment are all 35.00, so the sums agree until a test changes them.
ReceiptData basicTicket() {
    ReceiptData d;
    d.storeName = "Lotus Nails";
    d.orderLabel = "#42";
    d.dateText = "03/05/2026 02:15 PM";
    d.cashierName = "Mia";
    d.items = {ReceiptItem{"Gel Manicure", 1, usd(35.00)}};
    d.subtotal = usd(35.00);
    d.total = usd(35.00);
    d.payments = {ReceiptPayment{"Cash", usd(35.00)}};
    return d;
}

// Compares the whole list with ==, so a missing, extra or moved operation fails as well as a
// changed one.
TEST(ReceiptBuilder, PlainEnglishReceiptIsTheseOperations) {
    const ReceiptOps ops = ReceiptBuilder::build(basicTicket(), ReceiptStrings::forLanguage("en"), ReceiptCopyKind::customer);
    // The ticket has no address or phone, so nothing stands between the feed after the store name
    // and the feed that closes the header.
    const ReceiptOps expected{
        TextOp{"Lotus Nails", ReceiptAlign::center, false, true},
        FeedOp{1},
        FeedOp{1},
        RowOp{"Order ", "#42"},
        TextOp{"03/05/2026 02:15 PM"},
        TextOp{"Cashier: Mia"},
        RuleOp{},
        RowOp{"Gel Manicure", "$35.00"},
        RuleOp{},
        RowOp{"Subtotal", "$35.00"},
        RuleOp{},
        RowOp{"TOTAL", "$35.00", true},
        RowOp{"Cash", "$35.00"},
        FeedOp{2},
        TextOp{"Thank you for visiting!", ReceiptAlign::center},
        FeedOp{2},
        CutOp{},
    };
    EXPECT_EQ(ops, expected);
}

TEST(ReceiptBuilder, TaxAndTipLabelsCarryTheirRates) {
    ReceiptData d = basicTicket();
    d.serviceTaxRatePercent = 8.875;
    // Differs from the service rate, so the package tax row below shows which of the two rates its
    // label takes.
    d.productTaxRatePercent = 6;
    d.serviceTax = usd(1.00);
    // Set but zero: the tax split still applies, while the product tax gets no row of its own.
    d.productTax = usd(0);
    d.packageTax = usd(0.50);
    d.tax = usd(1.50);
    // On this base 3.61 is 18.05%, only 0.05 points away from 18, while 3.62 is 18.1% and 3.70 is
    // 18.5%.
    d.tipBase = usd(20.00);
    struct Case {
        double tip;
        QString label;
    };
    // A tip under a tenth of a percent of the base away from a rate names it; 3.58 and 3.62 on 20.00
    // are exactly that far away and do not.
    for (const Case& c : {Case{3.60, "Tip (18%)"}, Case{3.61, "Tip (18%)"}, Case{3.59, "Tip (18%)"}, Case{3.58, "Tip"},
                          Case{3.62, "Tip"}, Case{3.70, "Tip"}, Case{5.00, "Tip (25%)"}}) {
        d.tip = usd(c.tip);
        const QStringList rows = test::rowTexts(ReceiptBuilder::build(d, ReceiptStrings::forLanguage("en"), ReceiptCopyKind::customer));
        // Two fixed decimals match the money text: 3.6 gives "Tip (18%) = $3.60".
        EXPECT_TRUE(rows.contains(c.label + " = $" + QString::number(c.tip, 'f', 2))) << rows.join("; ").toStdString();
        EXPECT_TRUE(rows.contains("Service Tax (8.875%) = $1.00"));
        EXPECT_TRUE(rows.contains("Package Tax (8.875%) = $0.50")) << "package tax takes the service tax rate";
        // Joined first, because contains() on a list compares whole entries, while on a string it
        // finds a part.
        EXPECT_FALSE(rows.join(";").contains("Product Tax"));
    }
    // Without the tax split the single tax row stands, and only when there is tax.
    d.productTax.reset();
    d.taxRatePercent = 7.125;
    EXPECT_TRUE(test::rowTexts(ReceiptBuilder::build(d, ReceiptStrings::forLanguage("en"), ReceiptCopyKind::customer))
                    .contains("Tax (7.125%) = $1.50"));
    // Service tax is still 1.00 here, yet a zero total tax leaves no tax row at all.
    d.tax = usd(0);
    EXPECT_FALSE(test::rowTexts(ReceiptBuilder::build(d, ReceiptStrings::forLanguage("en"), ReceiptCopyKind::customer))
                     .join(";")
                     .contains("Tax"));

    // A rate keeps up to three decimals and drops trailing zeros. 0.0004 rounds to "0", and
    // -0.0001 must not come out as "-0".
    for (const auto& [value, text] : std::vector<std::pair<double, QString>>{
             {10, "10"}, {8.25, "8.25"}, {7.125, "7.125"}, {8.5, "8.5"}, {0.0004, "0"}, {-0.0001, "0"}})
        EXPECT_EQ(ReceiptBuilder::formatTaxRatePercent(value), text) << value;
}

// A ticket with one card slip whose amounts add up: 33.33 plus 2.67 tax is 36.00. The tip base is
// the amount before tax.
ReceiptData cardTicket() {
    ReceiptData d = basicTicket();
    d.items = {ReceiptItem{"Gel Manicure", 1, usd(33.33)}};
    d.subtotal = usd(33.33);
    d.total = usd(36.00);
    d.tax = usd(2.67);
    d.tipBase = usd(33.33);
    d.suggestedTipPercents = {0.15, 0.2};
    d.payments = {ReceiptPayment{"Card", usd(36.00)}};
    d.cardSlips = {ReceiptCardSlip{"VISA", "4242", "A1B2C3", usd(36.00), std::nullopt, true}};
    return d;
}

TEST(ReceiptBuilder, OnlyTheMerchantCopyOfASingleUntippedSlipAsksForATip) {
    const ReceiptStrings en = ReceiptStrings::forLanguage("en");
    const QStringList merchant = test::lineTexts(ReceiptBuilder::build(cardTicket(), en, ReceiptCopyKind::merchant));
    const QStringList tipLines = merchant.filter("[ ]");
    // Each tip is a share of the 33.33 base and is added to 36.00: 15% is 4.9995, so $5.00 and
    // $41.00; 20% is 6.666, so $6.67 and $42.67.
    EXPECT_EQ(tipLines, (QStringList{"[ ] 15%   Tip $5.00   TOTAL $41.00", "[ ] 20%   Tip $6.67   TOTAL $42.67",
                                     "[ ] Other   Tip ________   TOTAL ________"}));
    EXPECT_TRUE(merchant.contains("X_______________________________"));
    EXPECT_TRUE(merchant.contains("Cardholder Signature"));

    // The same data with only the copy kind changed: the card and auth code lines stay, the tip
    // choices and the signature go.
    const QStringList customer = test::lineTexts(ReceiptBuilder::build(cardTicket(), en, ReceiptCopyKind::customer));
    EXPECT_TRUE(customer.filter("[ ]").isEmpty());
    EXPECT_FALSE(customer.contains("Cardholder Signature"));
    EXPECT_TRUE(customer.contains("VISA ****4242"));
    EXPECT_TRUE(customer.contains("Auth Code: A1B2C3"));

    ReceiptData tipped = cardTicket();
    // With a tip of 5.00 on the slip there is nothing left to choose, but the signature is still
    // asked for.
    tipped.cardSlips[0] = tipped.cardSlips[0].copyWith(usd(5.00));
    const QStringList alreadyTipped = test::lineTexts(ReceiptBuilder::build(tipped, en, ReceiptCopyKind::merchant));
    EXPECT_TRUE(alreadyTipped.filter("[ ]").isEmpty());
    EXPECT_TRUE(alreadyTipped.contains("Cardholder Signature"));

    ReceiptData noBase = cardTicket();
    // A percentage of zero suggests nothing, so the heading is followed directly by the free
    // choice.
    noBase.tipBase = usd(0);
    const QStringList heading = test::lineTexts(ReceiptBuilder::build(noBase, en, ReceiptCopyKind::merchant));
    const qsizetype at = heading.indexOf("Suggested Tip:");
    // indexOf() gives -1 when the heading is missing, and the check below would then read the
    // first line of the receipt.
    ASSERT_GE(at, 0);
    EXPECT_EQ(heading[at + 1], "[ ] Other   Tip ________   TOTAL ________");
}

TEST(ReceiptBuilder, QuantitiesAndAdjustmentsReadAsTheyShould) {
    ReceiptData d = basicTicket();
    // The amount covers the whole line: three at 90.00 print $90.00, not $270.00. The name in the
    // last field gets a line of its own and repeats the count.
    d.items = {ReceiptItem{"Pedicure", 3, usd(90.00), std::nullopt, std::nullopt, std::nullopt, QStringLiteral("修腳")},
               ReceiptItem{"Polish", 1, usd(8.00)}};
    // A refund of an amount rather than of items, so no item names are given. The minus sign goes
    // before the dollar sign.
    d.adjustments = {ReceiptAdjustment{{}, {}, ReceiptAdjustmentKind::refund, "03/05/2026", {}, usd(-20.00), {}, true}};
    const ReceiptOps ops = ReceiptBuilder::build(d, ReceiptStrings::forLanguage("en"), ReceiptCopyKind::customer);
    const QStringList rows = test::rowTexts(ops);
    EXPECT_TRUE(rows.contains("Pedicure  x3 = $90.00"));
    // A quantity of one is not printed.
    EXPECT_TRUE(rows.contains("Polish = $8.00"));
    EXPECT_TRUE(test::lineTexts(ops).contains("修腳  x3"));
    EXPECT_TRUE(rows.contains("Refund 03/05/2026 = -$20.00"));
    EXPECT_TRUE(test::lineTexts(ops).contains("  Amount refund"));
}

// A customer named with the drawer pulse and a cut prints as text; the receipt keeps its one cut.
TEST(ReceiptBuilder, AnOutsideNameNeverBecomesACommand) {
    ReceiptData d = basicTicket();
    // ESC and GS are dropped together with the letter after them, and NUL and 0x19 are dropped
    // too. 0xFA is a Latin-1 letter and stays, so "Annú0" is left. A QString keeps its own length,
    // so QChar(0) does not end it.
    d.customerName = QStringLiteral("Ann") + QChar(0x1B) + QStringLiteral("p") + QChar(0) + QChar(0x19) + QChar(0xFA) +
                     QChar(0x1D) + QStringLiteral("V0");
    d.items[0].name = QStringLiteral("Gel") + QChar(0x1B) + QStringLiteral("@ Manicure");
    const QByteArray bytes = ReceiptEncoder::encode(ReceiptBuilder::build(d, ReceiptStrings::forLanguage("en"), ReceiptCopyKind::customer));
    EXPECT_FALSE(bytes.contains(test::bytesOf({0x1B, 0x70}))) << test::hexBytes(bytes);
    // The one cut is the receipt's own at the end, and the one reset below is the encoder's at the
    // start.
    EXPECT_EQ(bytes.count(test::bytesOf({0x1D, 0x56})), 1);
    EXPECT_EQ(bytes.count(test::bytesOf({0x1B, 0x40})), 1);
    const QString text = test::renderEscPos(bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("Customer: Ann\u00FA0\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Gel Manicure"))) << text.toStdString();
}

// The whole receipts, encoded and read back as printed text.
ReceiptData fullTicket(ReceiptLanguage language) {
    // The second text is optional, which is why the code below tests it before adding a card
    // number to it.
    const auto pair = [language](const char* english, const char* chinese) {
        return textPair(language, QString::fromUtf8(english), QString::fromUtf8(chinese));
    };
    ReceiptData d;
    d.storeName = "Lotus Nails & Spa";
    d.storeAddress = "12 Main St, Suite 4, Springfield, IL 62704";
    d.storePhone = "2175550100";
    d.orderLabel = "#1042";
    d.dateText = "03/05/2026 02:15 PM";
    d.cashierName = "Mia Chen";
    d.customerName = "Ann Lee";
    // A catalogue name with a Chinese alternative: both names only on a bilingual receipt.
    const TextPair manicure =
        language == ReceiptLanguage::both ? TextPair{"凝膠美甲", QStringLiteral("Gel Manicure")} : TextPair{"Gel Manicure", {}};
    const TextPair covered = receiptCoveredByPackageLabel(language, "Glow 5", "$45.00");
    // The amounts add up to the subtotal: 70.00 + 0.00 + 12.00 + 50.00 = 132.00. The item at 0.00
    // carries the package label as its detail.
    d.items = {
        ReceiptItem{manicure.first, 2, usd(70.00), std::nullopt, std::nullopt, std::nullopt, manicure.second},
        ReceiptItem{"Spa Pedicure", 1, usd(0.00), std::nullopt, std::nullopt, covered.first, std::nullopt, covered.second},
        ReceiptItem{"Cuticle Oil", 1, usd(12.00)},
    };
    const TextPair topUp = pair("Gift Card Top-up", "禮品卡儲值");
    const TextPair number = pair("Card Number", "卡號");
    d.items.push_back(ReceiptItem{topUp.first, 1, usd(50.00), std::nullopt, std::nullopt, number.first + ": ****9876",
                                  topUp.second,
                                  number.second ? std::optional<QString>(*number.second + ": ****9876") : std::nullopt});
    const TextPair bonus = pair("Promo Bonus", "促銷贈送");
    const TextPair value = pair("Card Value", "卡面金額");
    // A bonus of 5.00 on the 50.00 top-up makes a card value of 55.00.
    d.giftCardBonusLines = {ReceiptGiftCardBonus{usd(5.00), usd(55.00), bonus.first, bonus.second, value.first, value.second}};
    d.subtotal = usd(132.00);
    d.discount = usd(10.00);
    d.serviceTaxRatePercent = 8.875;
    d.productTaxRatePercent = 8.875;
    // 8.875% of the 70.00 manicure is 6.2125 and of the 12.00 oil is 1.065, which round to 6.21
    // and 1.07.
    d.serviceTax = usd(6.21);
    d.productTax = usd(1.07);
    d.tax = usd(7.28);
    // 12.60 is exactly 18% of the 70.00 tip base.
    d.tip = usd(12.60);
    d.tipBase = usd(70.00);
    // 132.00 - 10.00 + 7.28 + 12.60 = 141.88.
    d.total = usd(141.88);
    const TextPair cash = receiptPaymentLabel("cash", language);
    const TextPair card = receiptPaymentLabel("credit_card", language);
    // Of the 100.00 in cash 60.00 counts towards the bill, hence the change of 40.00; 60.00 +
    // 81.88 makes up the total.
    d.payments = {ReceiptPayment{cash.first, usd(100.00), usd(60.00), cash.second}, ReceiptPayment{card.first, usd(81.88), std::nullopt, card.second}};
    d.change = usd(40.00);
    const TextPair giftBalance = pair("Gift Card Balance", "禮品卡餘額");
    d.balanceLines = {ReceiptBalanceLine{number.first + ": ****9876",
                                         number.second ? std::optional<QString>(*number.second + ": ****9876") : std::nullopt,
                                         giftBalance.first, giftBalance.second, "$155.00"}};
    const TextPair kept = pair("Deposit kept", "保留定金");
    d.depositKept = ReceiptDepositKept{usd(20.00), kept.first, kept.second};
    const TextPair refundCash = receiptPaymentLabel("cash", language);
    d.adjustments = {
        ReceiptAdjustment{{}, {}, ReceiptAdjustmentKind::refund, "03/06/2026", {"Cuticle Oil"}, usd(-12.00),
                          {ReceiptMethodAmount{usd(12.00), refundCash.first, refundCash.second}}, false},
        ReceiptAdjustment{{"Polish Red"}, {"Polish Blue"}, ReceiptAdjustmentKind::exchange, "03/07/2026",
                          {"Polish Red", "Polish Blue"}, usd(2.00), {}, false},
    };
    d.totalRefunded = usd(12.00);
    // The total less the 12.00 refund is 129.88, and without the 12.60 tip that is 117.28.
    d.remainingRefundable = usd(117.28);
    d.netTotal = usd(129.88);
    d.pointsEarned = 141;
    d.pointsRedeemed = 0;
    d.suggestedTipPercents = {0.18, 0.2};
    d.cardSlips = {ReceiptCardSlip{"VISA", "4242", "A1B2C3", usd(81.88), std::nullopt, true}};
    return d;
}

// The language here selects only the fixed strings. Item names and payment labels were chosen when
// the data was made, so both need the same language.
QString printed(const ReceiptData& d, ReceiptLanguage language, ReceiptCopyKind copy) {
    return test::renderEscPos(ReceiptEncoder::encode(ReceiptBuilder::build(d, ReceiptStrings::forLanguage(language), copy)));
}

TEST(ReceiptBuilder, GoldenTicketReceipts) {
    test::expectGoldenReceipt("ticket_en_customer",
                              printed(fullTicket(ReceiptLanguage::en), ReceiptLanguage::en, ReceiptCopyKind::customer));
    test::expectGoldenReceipt("ticket_en_merchant_tip_section",
                              printed(fullTicket(ReceiptLanguage::en), ReceiptLanguage::en, ReceiptCopyKind::merchant));
    test::expectGoldenReceipt("ticket_both_merchant_tip_section",
                              printed(fullTicket(ReceiptLanguage::both), ReceiptLanguage::both, ReceiptCopyKind::merchant));
    ReceiptData split = fullTicket(ReceiptLanguage::both);
    // 40.00 and 41.88 together make the 81.88 card payment. The second slip has an empty auth
    // code.
    split.cardSlips = {ReceiptCardSlip{"VISA", "4242", "A1B2C3", usd(40.00), std::nullopt, false},
                       ReceiptCardSlip{"MASTERCARD", "5100", "", usd(41.88), std::nullopt, false}};
    test::expectGoldenReceipt("ticket_both_merchant_two_slips", printed(split, ReceiptLanguage::both, ReceiptCopyKind::merchant));
    test::expectGoldenReceipt("ticket_zh_customer",
                              printed(fullTicket(ReceiptLanguage::zh), ReceiptLanguage::zh, ReceiptCopyKind::customer));
}

} // namespace
} // namespace glimmerpad::receipt
