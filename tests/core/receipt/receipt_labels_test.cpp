/*
 * Pins the wording receipts print for payment methods, e-gift returns, line owners and redeemed
 * certificates, and the matching of payouts to refunds. A label is a pair: for both languages the
 * Chinese text comes first and the English second, for a single language the second is empty. The
 * refund tests work on plain values: payouts are tied to a refund by their shared instant, then by
 * amount when several refunds share it, and the breakdown sums one refund's payouts per method.
 */
#include "core/receipt/escpos_text_fixture.h"
#include "core/receipt/receipt_method_labels.h"
#include "core/receipt/refund_payment_assignment.h"
#include "support/money_testing.h"

#include <gtest/gtest.h>

namespace glimmerpad::receipt {
namespace {

using test::usd;

constexpr auto en = ReceiptLanguage::en;
constexpr auto zh = ReceiptLanguage::zh;
constexpr auto both = ReceiptLanguage::both;

TEST(ReceiptLabels, PaymentLabelsFollowTheReceiptLanguage) {
    struct Case {
        QString method;
        ReceiptLanguage language;
        TextPair expected;
    };
    // The custom: prefix is dropped and the name stands once even on a two-language receipt, since
    // it has no translation. An unknown method prints its own code, as bitcoin does.
    const Case cases[] = {
        {"credit_card", both, {"信用卡", QStringLiteral("Card")}},
        {"credit_card", zh, {"信用卡", std::nullopt}},
        {"credit_card", en, {"Card", std::nullopt}},
        {"stored_value", both, {"儲值金額", QStringLiteral("Stored Value")}},
        {"custom:Venmo", both, {"Venmo", std::nullopt}},
        {"custom:Venmo", zh, {"Venmo", std::nullopt}},
        {"bitcoin", both, {"bitcoin", std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method.toStdString() + " " + receiptLanguageName(c.language).toStdString());
        EXPECT_EQ(receiptPaymentLabel(c.method, c.language), c.expected);
    }
}

TEST(ReceiptLabels, ReservedPaymentNamesIgnoreCaseButNotSpaces) {
    // Names of either language are reserved whatever the receipt prints, and 现金 is reserved
    // although the printed label is 現金.
    for (const char* name : {"Cash", "CASH", "gift certificate", "Split", "split", "服務券", "现金", "E-GIFT", "信用卡"})
        EXPECT_TRUE(isReservedPaymentName(QString::fromUtf8(name))) << name;
    // The whole name is compared untrimmed, so an outer space or a further word such as App is
    // enough to make it free.
    for (const char* name : {" Cash", "Cash ", "Venmo", "Cash App", ""})
        EXPECT_FALSE(isReservedPaymentName(QString::fromUtf8(name))) << name;
}

TEST(ReceiptLabels, StatusOwnerAndCoverageTexts) {
    EXPECT_EQ(receiptEgiftReturnStatusLabel(both, "succeeded"), (TextPair{"已退回卡片", QStringLiteral("Returned to card")}));
    // An unknown status is repeated on both lines, whereas an unknown payment method leaves the
    // second one empty.
    EXPECT_EQ(receiptEgiftReturnStatusLabel(both, "stuck"), (TextPair{"stuck", QStringLiteral("stuck")}));
    // The index counts from 0 and the printed guest from 1, so index 1 gives Guest 2. The name is
    // used instead when the flag is false or there is no index.
    EXPECT_EQ(receiptLineOwnerLabel(both, 1, "Bea", true), (TextPair{"服務對象：客人 2", QStringLiteral("For: Guest 2")}));
    EXPECT_EQ(receiptLineOwnerLabel(en, 0, "Ann Lee", false), (TextPair{"For: Ann Lee", std::nullopt}));
    EXPECT_EQ(receiptLineOwnerLabel(en, std::nullopt, "Bea", true), (TextPair{"For: Bea", std::nullopt}));
    EXPECT_EQ(receiptCoveredByPackageLabel(both, "Glow 5", "$80.00"),
              (TextPair{"由 Glow 5 折抵（原價 $80.00）", QStringLiteral("Covered by Glow 5 (was $80.00)")}));
    // An empty price drops the whole bracketed part, not just the amount.
    EXPECT_EQ(receiptCoveredByPackageLabel(en, "Glow 5", ""), (TextPair{"Covered by Glow 5", std::nullopt}));
}

// For Spa the head takes 31 columns and the tail with its space 12, together 43. For Deluxe Facial
// Day the head takes 45 and the tail 14, and 59 does not fit.
TEST(ReceiptLabels, CertificateDetailsWrapAt46Columns) {
    // Fits on one line with its tail.
    EXPECT_EQ(receiptRedeemedWithVoucherLabel(en, "****1234", "Spa", "$5.00").first,
              "Gift Certificate: Spa #****1234 (was $5.00)");
    // The tail would pass 46 columns: it gets a line of its own.
    EXPECT_EQ(receiptRedeemedWithVoucherLabel(en, "****1234", "Deluxe Facial Day", "$120.00").first,
              "Gift Certificate: Deluxe Facial Day #****1234\n(was $120.00)");
    // Words move to the next line whole; a word too long for a line is cut after 46 columns.
    const QString word(60, 'w');
    // The 60 letters split into 46 and 14.
    EXPECT_EQ(wrapDetail("Gift " + word, ""), "Gift\n" + word.left(46) + "\n" + word.mid(46));
    // 23 Chinese characters fill a line.
    const QString chinese(30, QChar(0x6D17));
    // A Chinese character counts as two columns, so 30 of them split into 23 and 7.
    EXPECT_EQ(wrapDetail(chinese, ""), chinese.left(23) + "\n" + chinese.mid(23));
    EXPECT_EQ(receiptRedeemedWithVoucherLabel(zh, "", "護膚", "").first, "以服務券 護膚 核銷");
    EXPECT_EQ(receiptRedeemedWithVoucherLabel(zh, "", "護膚", "$5.00").first, "以服務券 護膚 核銷（原價 $5.00）");
    // Four narrow columns including the space, plus two characters of two columns each.
    EXPECT_EQ(printColumns(QStringLiteral("Tip 小費")), 8);
}

TEST(RefundPaymentAssignment, MatchesPayoutsToRefundsOfTheSameInstant) {
    // The ids run against the payout order used below, so matching by position instead of amount
    // would fail.
    const std::vector<AssignmentRefund> twoAtOnce{{usd(5.00), 100, 8}, {usd(10.00), 100, 7}};
    using Map = std::map<std::int64_t, std::vector<std::int64_t>>;
    EXPECT_EQ(assignRefundPayments({{21, 100, usd(10.00)}, {22, 100, usd(5.00)}}, twoAtOnce),
              (Map{{7, {21}}, {8, {22}}}));
    // The sums agree, 7.00 + 8.00 = 5.00 + 10.00, but a payout has to equal a refund on its own. A
    // refund without payouts still keeps its key, with an empty list.
    EXPECT_EQ(assignRefundPayments({{21, 100, usd(7.00)}, {22, 100, usd(8.00)}}, twoAtOnce), (Map{{7, {}}, {8, {}}}))
        << "amounts that do not match give nothing to either";
    EXPECT_EQ(assignRefundPayments({{21, 100, usd(10.00)}, {22, 100, usd(5.00)}, {23, 100, usd(1.00)}}, twoAtOnce),
              (Map{{7, {}}, {8, {}}}))
        << "a payout left over gives nothing to either";
    // Payouts come back in id order although 31 is given first. Payout 32 finds no refund at
    // instant 300 and is left out.
    EXPECT_EQ(assignRefundPayments({{31, 200, usd(15.00)}, {30, 200, usd(5.00)}, {32, 300, usd(9.00)}},
                                   {{usd(20.00), 200, 1}, {usd(3.00), 400, 2}}),
              (Map{{1, {30, 31}}, {2, {}}}))
        << "a lone refund takes every payout of its instant, whatever the amounts";
}

TEST(RefundPaymentAssignment, BreakdownListsMethodsInPaymentOrder) {
    const std::vector<BreakdownPayment> payments{
        {1, 50, usd(40.00), usd(0), "cash", std::nullopt},
        {2, 100, usd(-15.00), usd(0), "cash", std::nullopt},
        {3, 100, usd(-5.00), usd(0), "credit_card", std::nullopt},
        {4, 100, usd(-2.00), usd(0), "package", QStringLiteral("value")},
        {5, 100, usd(-1.00), usd(0), "cash", std::nullopt},
    };
    // The four payouts at instant 100 make up the refund's 23.00. Cash sums to 15.00 + 1.00 and
    // keeps the place of its first payout; the amounts turn positive. Payment 1 belongs to instant
    // 50 and does not count.
    const auto methods = refundMethodBreakdown(payments, {{usd(23.00), 100, 9}, {usd(4.00), 300, 10}}, 9, both);
    EXPECT_EQ(methods, (std::vector<ReceiptMethodAmount>{{usd(16.00), "現金", QStringLiteral("Cash")},
                                                         {usd(5.00), "信用卡", QStringLiteral("Card")},
                                                         {usd(2.00), "儲值金額", QStringLiteral("Stored Value")}}));
    EXPECT_TRUE(refundMethodBreakdown(payments, {{usd(23.00), 100, 9}, {usd(4.00), 300, 10}}, 10, both).empty())
        << "no payout at the refund's instant";
}

} // namespace
} // namespace glimmerpad::receipt
