/*
 * Checks the money rules for paying back a refund and for deciding over a deposit: how a payout
 * preview is read from JSON, which payout method takes effect, how typed amounts become cents, and
 * which texts the dialogs show. The models are driven through their setters and read back without
 * any QML, and a confirmed decision is read from the argument of the finished signal. Amounts are
 * handed over as cents except where JSON, typed text or setAmount gives dollars. The expected
 * texts are mostly English, so the active language has to be set before a test reads them.
 */
#include "shared/l10n/app_localizations.h"
#include "shared/ui/deposit_refund.h"
#include "shared/ui/refund_payout.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace glimmerpad;
using nlohmann::ordered_json;

namespace {

// An unknown key gives an empty map, whose values read as false or as empty text. A check for true
// or for a given text therefore also proves that the option is there.
QVariantMap payoutOption(const RefundPayoutChoiceModel& m, const QString& key) {
    for (const QVariant& v : m.options())
        if (v.toMap().value("key").toString() == key)
            return v.toMap();
    return {};
}

} // namespace

class RefundAndDeposit : public ::testing::Test {
protected:
    // The active language outlives a test, so setting it here keeps these tests independent of the
    // order they run in.
    void SetUp() override { setActiveLanguage(AppLanguage::English); }
};

TEST_F(RefundAndDeposit, PayoutPreviewIsReadLeniently) {
    // JSON that is not an object gives no preview instead of throwing, unlike the wrongly typed
    // fields further down.
    EXPECT_FALSE(RefundPayoutPreview::fromJson(ordered_json::array()));
    EXPECT_FALSE(RefundPayoutPreview::fromJson("payout"));
    const auto p = RefundPayoutPreview::fromJson(ordered_json::parse(
        R"({"moneyTotal":20,"methods":["cash",5,"credit_card"],"cardAvailable":"true","customMethods":["custom:Check","Cheque",3]})"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->moneyTotal, Money::fromCents(2000));
    // Entries that are not strings are skipped one by one, so the 5 drops out and the two methods
    // around it stay.
    EXPECT_EQ(p->methods, (QStringList{"cash", "credit_card"}));
    EXPECT_FALSE(p->cardAvailable) << "only the value true counts";
    // A custom method needs the custom: prefix, so "Cheque" is dropped along with the number 3.
    EXPECT_EQ(p->customMethods, QStringList{"custom:Check"});
    EXPECT_TRUE(p->offered());
    // 0.004 dollars is 0.4 cents and rounds to 0, and a refund without money has no payout to
    // offer. The missing lists are accepted.
    EXPECT_FALSE(RefundPayoutPreview::fromJson(ordered_json::parse(R"({"moneyTotal":0.004})"))->offered());
    // Leniency ends at a field of the wrong type: a total given as a string, or methods given as a
    // string instead of a list, throws and is not read as absent.
    EXPECT_THROW(RefundPayoutPreview::fromJson(ordered_json::parse(R"({"moneyTotal":"20"})")), std::invalid_argument);
    EXPECT_THROW(RefundPayoutPreview::fromJson(ordered_json::parse(R"({"methods":"cash"})")), std::invalid_argument);
    EXPECT_THROW(RefundPayoutPreview::fromJson(ordered_json::parse(R"({"moneyTotal":1e300})")), std::invalid_argument)
        << "a total no amount of cents holds";
}

TEST_F(RefundAndDeposit, EffectivePayoutMethod) {
    using S = RefundPayoutCardState;
    const QStringList custom = {"custom:Voucher"};
    struct Case {
        const char* chosen;
        S state;
        const char* effective;
    };
    // A chosen card stands only while the state is available or recordOnly; the other three states
    // turn it into cash. A custom method depends on the offered list instead: Check is not in it
    // and becomes cash even with the card available, while Voucher stays although the card is
    // pending.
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
    // With nothing chosen yet, the card is preselected in a state that lets it stand, otherwise
    // cash.
    EXPECT_EQ(defaultRefundPayoutMethod(S::recordOnly), "credit_card");
    EXPECT_EQ(defaultRefundPayoutMethod(S::pending), "cash");
    EXPECT_EQ(RefundPayoutMethod{"custom:Check"}.customName(), QString("Check"));
    EXPECT_FALSE(RefundPayoutMethod{"cash"}.customName());
}

TEST_F(RefundAndDeposit, CardPayoutFallsBackToCashWhilePendingAndComesBack) {
    RefundPayoutChoiceModel m;
    m.setAmount(12.5);
    m.setCustomMethods({"custom:Check", "Cheque"});
    // The pick is stored apart from the effective method. That is why the pending state below can
    // show cash without losing the card choice.
    m.setChosen("credit_card");
    m.setCardState(RefundPayoutCardState::pending);
    EXPECT_EQ(m.effective(), "cash");
    const auto card = payoutOption(m, "refundPayoutCard");
    EXPECT_FALSE(card.value("enabled").toBool());
    EXPECT_FALSE(card.value("selected").toBool());
    EXPECT_EQ(card.value("explanation").toString(), "Finish the pending refund first.");
    EXPECT_TRUE(payoutOption(m, "refundPayoutCash").value("selected").toBool());
    EXPECT_EQ(payoutOption(m, "refundPayoutCash").value("explanation").toString(), "Hand $12.50 to the guest.");
    // The option's key is built from the method's name with the prefix replaced, so custom:Check
    // is found under Custom-Check.
    EXPECT_EQ(payoutOption(m, "refundPayoutCustom-Check").value("explanation").toString(),
              "Send $12.50 back by Check yourself. Recorded only.");
    // The three are cash, card and custom:Check.
    EXPECT_EQ(m.options().size(), 3) << "an entry without the prefix is no option";
    QSignalSpy picked(&m, &RefundPayoutChoiceModel::methodPicked);
    m.pick("credit_card");
    EXPECT_EQ(picked.count(), 0) << "a disabled card option does not react";
    m.setCardState(RefundPayoutCardState::available);
    EXPECT_EQ(m.effective(), "credit_card") << "the earlier pick comes back once card payout is possible again";
    // Disabling the whole choice makes the options unavailable but leaves the selection visible,
    // so the card still shows as picked.
    m.setEnabled(false);
    EXPECT_TRUE(payoutOption(m, "refundPayoutCard").value("selected").toBool());
    EXPECT_FALSE(payoutOption(m, "refundPayoutCash").value("enabled").toBool());
}

TEST_F(RefundAndDeposit, OlderPrimaryWithoutCardPayoutAndGiveBackLines) {
    RefundPayoutChoiceModel m;
    m.setCardState(RefundPayoutCardState::needsUpdate);
    EXPECT_EQ(payoutOption(m, "refundPayoutCard").value("explanation").toString(),
              "Update the main device to refund to a card.");
    EXPECT_EQ(m.effective(), "cash");
    // Only the custom entry yields a line, as that money has to be returned by hand outside the
    // program; the $3.00 in cash adds none.
    const QStringList lines = customGiveBackLines({{Money::fromCents(1250), "custom:Check"}, {Money::fromCents(300), "cash"}});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().startsWith("Give back $12.50 by Check. Recorded only"));
}

TEST_F(RefundAndDeposit, PartAmounts) {
    struct Case {
        const char* typed;
        std::optional<std::int64_t> cents;
        std::optional<PartAmountProblem> problem;
    };
    using P = PartAmountProblem;
    // The limit is 5000 cents. Rounding to whole cents comes before the check for a positive
    // amount: 0.004 becomes 0 and is refused, 0.005 becomes 1 and passes. The limit itself is
    // allowed, 5001 is not, and blanks around the number are ignored. A row holds either cents or
    // a problem, never both.
    const Case cases[] = {
        {"", {}, P::unreadable}, {"abc", {}, P::unreadable}, {"0.004", {}, P::notPositive},
        {"0.005", 1, {}},        {"50.00", 5000, {}},        {"50.01", {}, P::tooHigh},
        {" 7.5 ", 750, {}},      {"-1", {}, P::notPositive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto r = checkPartAmount(QString::fromLatin1(c.typed), 5000);
        EXPECT_EQ(r.cents, c.cents);
        EXPECT_EQ(r.problem, c.problem);
    }
}

TEST_F(RefundAndDeposit, DepositDecisionLabelsAndNotes) {
    DepositRefundDialogModel d;
    d.setRemainingCents(4000);
    d.setDepositStatus("captured");
    d.setKind(DepositRefundDialogModel::NoShow);
    // Nothing has been chosen yet: a no-show starts on keeping the deposit, so confirming without
    // a choice refunds nothing.
    EXPECT_EQ(d.choice(), DepositRefundDialogModel::Keep);
    EXPECT_EQ(d.title(), QString::fromUtf8("Mark no-show — deposit $40.00"));
    EXPECT_EQ(d.confirmLabel(), "Mark no-show and keep deposit");
    d.setChoice(DepositRefundDialogModel::Full);
    EXPECT_EQ(d.fullLabel(), "Refund in full ($40.00)");
    EXPECT_EQ(d.confirmLabel(), "Mark no-show and refund $40.00");
    EXPECT_TRUE(d.notes().contains(
        "The refund reaches the customer's card in minutes to days. The customer is told what you chose."));
    // A full refund leaves nothing to refund later, so the note about a later refund must be
    // absent.
    EXPECT_FALSE(d.notes().contains("You can still refund later from Online Transactions (within 120 days)."));

    d.setChoice(DepositRefundDialogModel::Part);
    EXPECT_EQ(d.partError(), QString()) << "an empty field shows no error";
    EXPECT_FALSE(d.confirmEnabled());
    // Without a readable part amount there is no sum to name, so the label stays on keeping the
    // deposit while the button is disabled.
    EXPECT_EQ(d.confirmLabel(), "Mark no-show and keep deposit");
    d.setPartText("60");
    EXPECT_EQ(d.partError(), "Can't be more than $40.00");
    d.setPartText("15");
    EXPECT_TRUE(d.confirmEnabled());
    EXPECT_EQ(d.notes().size(), 2) << "part of the deposit: the refund note and the later note";
    QSignalSpy finished(&d, &DepositRefundDialogModel::finished);
    d.confirm();
    ASSERT_EQ(finished.count(), 1);
    // The answer carries the refund in cents: "15" typed becomes 1500.
    EXPECT_EQ(finished.front().front().toLongLong(), 1500);
}

TEST_F(RefundAndDeposit, VoidWithoutRefundOffersKeepOnly) {
    DepositRefundDialogModel d;
    d.setRemainingCents(2500);
    d.setDepositStatus("held");
    d.setCanRefund(false);
    d.setKind(DepositRefundDialogModel::VoidTicket);
    EXPECT_EQ(d.choice(), DepositRefundDialogModel::Keep);
    d.setChoice(DepositRefundDialogModel::Full);
    EXPECT_EQ(d.choice(), DepositRefundDialogModel::Keep) << "no refund row to choose";
    EXPECT_EQ(d.confirmLabel(), "Void and keep deposit");
    const QStringList notes = d.notes();
    EXPECT_TRUE(notes.front().startsWith("This deposit can't be refunded from here"));
    EXPECT_TRUE(notes.contains("If the card hasn't been charged yet, the hold is simply released."));
    QSignalSpy finished(&d, &DepositRefundDialogModel::finished);
    d.confirm();
    // Keeping the deposit is answered as a refund of 0 cents, so the receiver needs no separate
    // signal for it.
    EXPECT_EQ(finished.front().front().toLongLong(), 0);
}

TEST_F(RefundAndDeposit, OnlineDepositRefundDialog) {
    OnlineDepositRefundDialogModel d;
    d.setKeepAllowed(true);
    // With nothing refundable and keeping allowed, keeping is the only choice left and is selected
    // without a setChoice call.
    d.setRefundableCents(0);
    EXPECT_TRUE(d.keepOnly());
    EXPECT_EQ(d.choice(), DepositRefundDialogModel::Keep);
    EXPECT_EQ(d.confirmLabel(), "Keep the deposit");

    OnlineDepositRefundDialogModel r;
    r.setRefundableCents(3000);
    r.setBookingLive(true);
    EXPECT_EQ(r.choice(), DepositRefundDialogModel::Full);
    EXPECT_EQ(r.headline(), "Charged $30.00");
    r.setChoice(DepositRefundDialogModel::Keep);
    EXPECT_EQ(r.choice(), DepositRefundDialogModel::Full) << "keeping is not allowed here";
    r.setChoice(DepositRefundDialogModel::Part);
    // The deposit decision dialog stays silent on an empty field; this one asks for an amount
    // straight away.
    EXPECT_EQ(r.partError(), "Enter an amount.") << "shown at once for an empty field";
    EXPECT_EQ(r.confirmLabel(), "Refund");
    EXPECT_FALSE(r.confirmEnabled());
    r.setPartText("0");
    EXPECT_EQ(r.partError(), "Enter more than $0.00.");
    r.setPartText("31");
    EXPECT_EQ(r.partError(), "No more than $30.00.");
    r.setPartText("10");
    EXPECT_EQ(r.confirmLabel(), "Refund $10.00");
    // The kept amount is the refundable sum less the typed part: 3000 - 1000 = 2000 cents.
    EXPECT_EQ(r.keptNote(), "You keep $20.00. It is booked as income now and does NOT reduce this booking's bill.");
    // The refundable cents are what is still left, not the original charge. An earlier refund of
    // $5.00 is therefore not taken off the $30.00 again; it only changes the wording.
    r.setRefundedCents(500);
    EXPECT_EQ(r.headline(), "Left to refund $30.00");
    EXPECT_EQ(r.subline(), "Already refunded $5.00");
    EXPECT_TRUE(r.keptNote().startsWith("You still keep $20.00."));
    QSignalSpy finished(&r, &OnlineDepositRefundDialogModel::finished);
    r.confirm();
    r.confirm();
    EXPECT_EQ(finished.count(), 1) << "answers once";
}

TEST_F(RefundAndDeposit, DepositStatusLabelsAndBadgeTexts) {
    EXPECT_EQ(DepositStatusTexts::badgeText("retained", 5000, -1, -1, false), "Deposit kept $50.00");
    EXPECT_EQ(DepositStatusTexts::colorRoleOf("retained"), "warning");
    // The kept part is named only when it is above zero: 3000 adds "Kept $30.00", and 0 in the
    // next case adds nothing.
    EXPECT_EQ(DepositStatusTexts::badgeText("refunded", -1, 2000, 3000, false),
              QString::fromUtf8("Deposit refunded $20.00 · Kept $30.00"));
    EXPECT_EQ(DepositStatusTexts::badgeText("refunded", -1, 2000, 0, false), "Deposit refunded $20.00");
    EXPECT_EQ(DepositStatusTexts::badgeText("voided", 5000, -1, -1, false), "Deposit released");
    EXPECT_EQ(DepositStatusTexts::badgeText("held", 5000, -1, -1, true), "Deposit on hold");
    // An undecided deposit has no badge text, yet its pill below still asks for the decision.
    EXPECT_EQ(DepositStatusTexts::badgeText("decision_pending", 5000, -1, -1, false), QString());
    EXPECT_EQ(DepositStatusTexts::pillLabelOf("decision_pending"), "Needs decision");
    EXPECT_EQ(DepositStatusTexts::pillColorRoleOf("decision_pending"), "warning");
    // The pill shows an unknown status as it came, in a neutral colour role, while labelOf falls
    // back to the words for a kept deposit.
    EXPECT_EQ(DepositStatusTexts::pillLabelOf("mystery_state"), "mystery_state");
    EXPECT_EQ(DepositStatusTexts::pillColorRoleOf("mystery_state"), "secondaryText");
    EXPECT_EQ(DepositStatusTexts::labelOf("mystery_state"), "Deposit kept");
    EXPECT_EQ(DepositStatusTexts::shortLabelOf("refunded_externally"), "Refunded on terminal");
    EXPECT_EQ(DepositStatusTexts::roleColor("accent", false), QColor("#7066E0"));
    EXPECT_EQ(DepositStatusTexts::roleColor("accent", true), QColor("#C9A96E"));
    // Labels are looked up in the active language at the time of the call, so the same status now
    // reads in Chinese. English is set back afterwards because later tests share the setting.
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(DepositStatusTexts::shortLabelOf("refunded_externally"), QString::fromUtf8("已在刷卡机退款"));
    setActiveLanguage(AppLanguage::English);
}
