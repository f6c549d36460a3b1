/*
 * Checks the rules that turn split rows into a confirmed payment, with no server or dialog
 * involved. splitLegSet joins locked payments and typed rows into the legs to price, and
 * confirmableSplit matches that set with a preview answer to give the payments to record. The
 * helpers build both ends: entry() makes a locked payment and answer() makes the preview reply as
 * parsed JSON. The remaining tests cover which tenders may still be added and whether a charged
 * card fits the new split.
 */
#include "features/checkout/data/split_payment.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using namespace checkout;

models::PaymentEntry entry(const char* method, std::int64_t cents) {
    models::PaymentEntry e;
    e.method = QString::fromUtf8(method);
    e.amount = Money::fromCents(cents);
    return e;
}

// Builds a preview reply in dollars from cents. A card leg of 2000 with a surcharge of 60 is
// applied and recorded as 20.00 but charged 20.60; a cash leg of 1999 with 1001 change is tendered
// as 30.00. The bill, remaining and total charge are fixed numbers, so the status is whatever the
// test passes and does not follow from the legs.
TenderPreviewResult answer(std::vector<std::pair<const char*, std::int64_t>> recorded, const char* status,
                           std::int64_t changeCents = 0, std::int64_t cardSurcharge = 0) {
    Json legs = Json::array();
    for (const auto& [method, cents] : recorded) {
        const std::int64_t adjust = std::string(method) == "credit_card" ? cardSurcharge : 0;
        Json leg{{"method", method}, {"applied", cents / 100.0}, {"adjustment", adjust / 100.0}, {"charge", (cents + adjust) / 100.0},
                 {"recorded", cents / 100.0}};
        if (std::string(method) == "cash")
            leg["tendered"] = (cents + changeCents) / 100.0;
        legs.push_back(leg);
    }
    return TenderPreviewResult::fromJson(glimmerpad::test::jsonView(Json{{"mode", "surcharge"}, {"rate", 0}, {"legs", legs}, {"surcharge", cardSurcharge / 100.0},
                                              {"cashDiscount", 0}, {"totalCharge", 0}, {"amountDue", 49.99},
                                              {"remaining", 0}, {"status", status}, {"changeDue", changeCents / 100.0}}));
}

TEST(SplitPaymentRules, LegsAreTheLockedOnesThenRowsHoldingMoney) {
    auto deposit = entry("online_deposit", 1000);
    auto egift = entry("egift_card", 500);
    egift.egiftDeductionId = 12;
    egift.maskedCardRef = "•••• 4321";
    const std::vector<SplitRow> rows{{"cash", Money::fromCents(2000)},
                                     {"credit_card", std::nullopt},
                                     {"store_credit", Money::fromCents(300)}};
    const auto set = splitLegSet({deposit, egift}, rows);
    ASSERT_EQ(set.legs.size(), 4u) << "the empty card row is not priced";
    EXPECT_EQ(set.legs[0].method, "online_deposit");
    EXPECT_EQ(set.legs[1].egiftDeductionId, 12);
    EXPECT_EQ(set.legs[2].tendered, Money::fromCents(2000)) << "cash sends what was handed over";
    EXPECT_FALSE(set.legs[2].storeCredit);
    EXPECT_TRUE(set.legs[3].storeCredit);
    // Locked legs have no row. The last two numbers are positions in `rows`, not in `legs`: the
    // skipped card row 1 leaves a gap, so store credit keeps index 2.
    EXPECT_EQ(set.rowIndexes, (std::vector<std::optional<int>>{std::nullopt, std::nullopt, 0, 2}));
    EXPECT_EQ(set.key, splitLegSet({deposit, egift}, rows).key);
    // This set has one cent more cash and no store credit row, while the line above shows that
    // equal input gives an equal key.
    EXPECT_NE(set.key, splitLegSet({deposit, egift}, {{"cash", Money::fromCents(2001)}}).key);
}

TEST(SplitPaymentRules, OnlyAnExactOrCashOverpaidAnswerMayBeConfirmed) {
    auto gift = entry("gift_card", 1000);
    gift.code = "GC-1";
    const std::vector<SplitRow> rows{{"credit_card", Money::fromCents(2000)}, {"cash", Money::fromCents(3000)}};
    const auto set = splitLegSet({gift}, rows);

    // Both refused answers carry the same legs and differ in status alone, so the refusal rests on
    // the status.
    EXPECT_FALSE(confirmableSplit(set, answer({{"gift_card", 1000}, {"credit_card", 2000}, {"cash", 1999}}, "underpaid"), {gift}));
    EXPECT_FALSE(confirmableSplit(set, answer({{"gift_card", 1000}, {"credit_card", 2000}, {"cash", 1999}}, "overpaidBlocked"), {gift}));

    // The legs record 1000 + 2000 + 1999 = 4999. The cash row handed over 3000, so 3000 - 1999 =
    // 1001 goes back, and the card is charged 2000 + 60 = 2060.
    const auto ok = confirmableSplit(
        set, answer({{"gift_card", 1000}, {"credit_card", 2000}, {"cash", 1999}}, "overpaidCash", 1001, 60), {gift});
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->cardCharge, Money::fromCents(2060)) << "the card is charged its surcharge too";
    EXPECT_EQ(ok->change, Money::fromCents(1001));
    ASSERT_EQ(ok->payments.size(), 3u);
    EXPECT_EQ(ok->payments[0].code, QString("GC-1")) << "a locked leg keeps its fields";
    EXPECT_EQ(ok->payments[1].amount, Money::fromCents(2000));
    EXPECT_FALSE(ok->payments[1].card);
    EXPECT_EQ(ok->payments[2].amount, Money::fromCents(1999));
    EXPECT_EQ(ok->payments[2].tendered, Money::fromCents(3000));

    // A leg that records nothing is left out; a card recording nothing charges nothing.
    const auto zeroCard =
        confirmableSplit(set, answer({{"gift_card", 1000}, {"credit_card", 0}, {"cash", 3999}}, "exact"), {gift});
    ASSERT_TRUE(zeroCard);
    EXPECT_FALSE(zeroCard->cardCharge);
    ASSERT_EQ(zeroCard->payments.size(), 2u);
    // With the card leg left out, cash moves up from index 2 to index 1.
    EXPECT_EQ(zeroCard->payments[1].method, "cash");
}

TEST(SplitPaymentRules, EachTenderIsOfferedOnceAndStoreCreditOnlyWhenHeld) {
    const QStringList custom{"custom:Venmo"};
    EXPECT_EQ(availableSplitTenders(Money(), custom, {}, {}), (QStringList{"credit_card", "cash", "custom:Venmo"}));
    // One cent of credit is enough to offer it, and it comes before the custom tenders.
    EXPECT_EQ(availableSplitTenders(Money::fromCents(1), custom, {}, {}),
              (QStringList{"credit_card", "cash", "store_credit", "custom:Venmo"}));
    // Cash is gone because a locked payment uses it, and the custom tender because a row has it,
    // even though that row holds no amount yet.
    EXPECT_EQ(availableSplitTenders(Money(), custom, {entry("cash", 100)}, {{"custom:Venmo", std::nullopt}}),
              (QStringList{"credit_card"}));
    EXPECT_TRUE(availableSplitTenders(Money(), {}, {}, {{"credit_card", std::nullopt}, {"cash", std::nullopt}}).isEmpty());
}

TEST(SplitPaymentRules, ACardAlreadyChargedMustBeChargedExactlyAgain) {
    SplitPaymentResult r;
    r.payments = {entry("credit_card", 4999)};
    r.cardCharge = Money::fromCents(4999);
    EXPECT_FALSE(splitChargesExactly(r, 5000));
    EXPECT_TRUE(splitChargesExactly(r, 4999));
    // The charge still says 4999 from above, so the refusal comes from the missing card payment.
    r.payments = {entry("cash", 4999)};
    EXPECT_FALSE(splitChargesExactly(r, 4999)) << "no card leg";
}

} // namespace
} // namespace glimmerpad::test
