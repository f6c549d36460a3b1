/*
 * Checks how a refund payout is read from JSON, which payout method applies, and what the option
 * list shows the cashier. A preview is parsed first, then the chosen method and the card state
 * together decide the effective method, and the model turns that into option maps with key, text
 * and flags. Cash is the fallback whenever the chosen method cannot be used. The expected texts
 * are English, so the fixture sets the process-wide language before each test.
 */
#include "features/terminal/presentation/refund_payout.h"
#include "json_view_of.h"
#include "shared/l10n/app_localizations.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace glimmerpad;
using glimmerpad::test::jsonView;

namespace {

// Scans the options in order and returns the first with this key. A missing key gives an empty
// map, whose flags read as false and whose texts are empty, so only a check for true or for a text
// proves that the option exists.
QVariantMap payoutOption(const RefundPayoutChoiceModel& m, const QString& key) {
    for (const QVariant& v : m.options())
        if (v.toMap().value("key").toString() == key)
            return v.toMap();
    return {};
}

} // namespace

class RefundPayoutChoice : public ::testing::Test {
protected:
    void SetUp() override { setActiveLanguage(AppLanguage::English); }
};

TEST_F(RefundPayoutChoice, PayoutPreviewIsReadLeniently) {
    // A root that is not an object gives no preview, without throwing. Exceptions are kept for an
    // object with a mistyped member.
    EXPECT_FALSE(RefundPayoutPreview::fromJson(jsonView("[]")));
    EXPECT_FALSE(RefundPayoutPreview::fromJson(jsonView(R"("payout")")));
    EXPECT_FALSE(RefundPayoutPreview::fromJson(jsonView("null")));
    // Entries that do not fit are dropped and the rest is kept: 5 and 3 are not strings, and
    // "Cheque" lacks the custom: prefix. The total 20 becomes 2000 cents.
    const auto p = RefundPayoutPreview::fromJson(jsonView(
        R"({"moneyTotal":20,"methods":["cash",5,"credit_card"],"cardAvailable":"true","customMethods":["custom:Check","Cheque",3]})"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->moneyTotal, Money::fromCents(2000));
    EXPECT_EQ(p->methods, (QStringList{"cash", "credit_card"}));
    EXPECT_FALSE(p->cardAvailable) << "only the value true counts";
    EXPECT_EQ(p->customMethods, QStringList{"custom:Check"});
    EXPECT_TRUE(p->offered());
    // 0.004 is less than half a cent, so the preview parses but has no payout to offer.
    EXPECT_FALSE(RefundPayoutPreview::fromJson(jsonView(R"({"moneyTotal":0.004})"))->offered());

    // A null member reads like an absent one: nothing throws, the lists stay empty and nothing is
    // offered.
    const auto nulls = RefundPayoutPreview::fromJson(
        jsonView(R"({"moneyTotal":null,"methods":null,"cardAvailable":null,"customMethods":null})"));
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->offered());
    EXPECT_TRUE(nulls->methods.isEmpty());
    EXPECT_FALSE(nulls->cardAvailable);
    const auto twice = RefundPayoutPreview::fromJson(jsonView(
        R"({"moneyTotal":5,"cardAvailable":false,"methods":["cash"],"moneyTotal":12.34,"cardAvailable":true,"methods":["custom:Gift \u00e9"]})"));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->moneyTotal, Money::fromCents(1234)) << "a member given twice counts as its last";
    EXPECT_TRUE(twice->cardAvailable);
    EXPECT_EQ(twice->methods, QStringList{QString::fromUtf8("custom:Gift \xc3\xa9")});

    // Unlike null or a bad list entry, a member of the wrong type makes the whole read throw. The
    // two large numbers are valid JSON but do not fit an amount in cents.
    for (const char* wrong : {R"({"moneyTotal":"20"})", R"({"methods":"cash"})", R"({"customMethods":{}})",
                              R"({"moneyTotal":1e300})", R"({"moneyTotal":123456789012345678901234567890})"}) {
        SCOPED_TRACE(wrong);
        EXPECT_THROW(RefundPayoutPreview::fromJson(jsonView(wrong)), std::invalid_argument)
            << "a mistyped member, or a total no amount of cents holds";
    }
}

TEST_F(RefundPayoutChoice, EffectivePayoutMethod) {
    using S = RefundPayoutCardState;
    // Only Voucher is configured, so custom:Check turns into cash in the table below even with the
    // card available, while custom:Voucher holds even when the card is pending.
    const QStringList custom = {"custom:Voucher"};
    struct Case {
        const char* chosen;
        S state;
        const char* effective;
    };
    // A chosen card holds only in the states available and recordOnly; the other three states give
    // cash.
    const Case cases[] = {
        {"credit_card", S::available, "credit_card"},
        {"credit_card", S::recordOnly, "credit_card"},
        {"credit_card", S::pending, "cash"},
        {"credit_card", S::needsUpdate, "cash"},
        {"credit_card", S::aboveCollected, "cash"},
        {"custom:Check", S::available, "cash"},
        {"custom:Voucher", S::pending, "custom:Voucher"},
        {"cash", S::available, "cash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(effectiveRefundPayoutMethod(QString::fromLatin1(c.chosen), c.state, custom),
                  QString::fromLatin1(c.effective));
    }
    EXPECT_EQ(defaultRefundPayoutMethod(S::recordOnly), "credit_card");
    EXPECT_EQ(defaultRefundPayoutMethod(S::pending), "cash");
    EXPECT_EQ(RefundPayoutMethod{"custom:Check"}.customName(), QString("Check"));
    EXPECT_FALSE(RefundPayoutMethod{"cash"}.customName());
}

TEST_F(RefundPayoutChoice, CardPayoutFallsBackToCashWhilePendingAndComesBack) {
    RefundPayoutChoiceModel m;
    m.setAmount(12.5);
    m.setCustomMethods({"custom:Check", "Cheque"});
    // The pick is stored apart from the effective method, so the pending state set next hides it
    // without erasing it.
    m.setChosen("credit_card");
    m.setCardState(RefundPayoutCardState::pending);
    EXPECT_EQ(m.effective(), "cash");
    const auto card = payoutOption(m, "refundPayoutCard");
    EXPECT_FALSE(card.value("enabled").toBool());
    EXPECT_FALSE(card.value("selected").toBool());
    EXPECT_EQ(card.value("explanation").toString(), "Finish the pending refund first.");
    EXPECT_TRUE(payoutOption(m, "refundPayoutCash").value("selected").toBool());
    EXPECT_EQ(payoutOption(m, "refundPayoutCash").value("explanation").toString(), "Hand $12.50 to the guest.");
    // The key of a custom option is built from the name after the prefix: custom:Check gives
    // refundPayoutCustom-Check.
    EXPECT_EQ(payoutOption(m, "refundPayoutCustom-Check").value("explanation").toString(),
              "Send $12.50 back by Check yourself. Recorded only.");
    EXPECT_EQ(m.options().size(), 3) << "an entry without the prefix is no option";
    QSignalSpy picked(&m, &RefundPayoutChoiceModel::methodPicked);
    m.pick("credit_card");
    EXPECT_EQ(picked.count(), 0) << "a disabled card option does not react";
    m.setCardState(RefundPayoutCardState::available);
    EXPECT_EQ(m.effective(), "credit_card") << "the earlier pick comes back once card payout is possible again";
    // Disabling the whole choice blocks the options but keeps the selection visible.
    m.setEnabled(false);
    EXPECT_TRUE(payoutOption(m, "refundPayoutCard").value("selected").toBool());
    EXPECT_FALSE(payoutOption(m, "refundPayoutCash").value("enabled").toBool());
}

TEST_F(RefundPayoutChoice, OlderPrimaryWithoutCardPayoutAndGiveBackLines) {
    RefundPayoutChoiceModel m;
    m.setCardState(RefundPayoutCardState::needsUpdate);
    EXPECT_EQ(payoutOption(m, "refundPayoutCard").value("explanation").toString(),
              "Update the main device to refund to a card.");
    EXPECT_EQ(m.effective(), "cash");
    // Of the two payouts only the custom one gives a line; the 300 cents in cash add none.
    const QStringList lines = customGiveBackLines({{Money::fromCents(1250), "custom:Check"}, {Money::fromCents(300), "cash"}});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().startsWith("Give back $12.50 by Check. Recorded only"));
}
