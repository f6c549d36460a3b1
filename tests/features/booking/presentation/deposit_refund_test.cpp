/*
 * Exercises the two dialog models for refunding a deposit and the texts that describe a deposit's
 * status. The models are driven through their setters as a dialog would do it: amounts and status
 * first, then a choice and a typed part, with labels, notes and errors read back in between.
 * confirm ends the exchange by emitting finished, which carries the refund in cents for
 * DepositRefundDialogModel. The expected texts are English, so the fixture sets the language
 * first.
 */
#include "features/booking/presentation/deposit_refund.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/deposit_status_texts.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace glimmerpad;

class DepositRefundDialogs : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so a language left behind elsewhere can't change the
    // expected texts.
    void SetUp() override { setActiveLanguage(AppLanguage::English); }
};

TEST_F(DepositRefundDialogs, PartAmounts) {
    struct Case {
        const char* typed;
        std::optional<std::int64_t> cents;
        std::optional<PartAmountProblem> problem;
    };
    using P = PartAmountProblem;
    // The limit is 5000 cents. Rounding comes before the check for a positive amount: "0.005"
    // becomes 1 cent and is accepted, while "0.004" becomes 0 and is notPositive. "50.00" equals
    // the limit and passes, "50.01" is one cent over, and the spaces around "7.5" are ignored.
    const Case cases[] = {
        {"", {}, P::unreadable}, {"abc", {}, P::unreadable}, {"0.004", {}, P::notPositive},
        {"0.005", 1, {}},        {"50.00", 5000, {}},        {"50.01", {}, P::tooHigh},
        {" 7.5 ", 750, {}},      {"-1", {}, P::notPositive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto r = checkPartAmount(QString::fromLatin1(c.typed), 5000);
        // In every row one of cents and problem is set and the other is empty.
        EXPECT_EQ(r.cents, c.cents);
        EXPECT_EQ(r.problem, c.problem);
    }
}

TEST_F(DepositRefundDialogs, DepositDecisionLabelsAndNotes) {
    DepositRefundDialogModel d;
    d.setRemainingCents(4000);
    d.setDepositStatus("captured");
    d.setKind(DepositRefundDialogModel::NoShow);
    // Nothing has been chosen yet, so this is the starting choice for a no-show.
    EXPECT_EQ(d.choice(), DepositRefundDialogModel::Keep);
    EXPECT_EQ(d.title(), QString::fromUtf8("Mark no-show — deposit $40.00"));
    EXPECT_EQ(d.confirmLabel(), "Mark no-show and keep deposit");
    d.setChoice(DepositRefundDialogModel::Full);
    EXPECT_EQ(d.fullLabel(), "Refund in full ($40.00)");
    EXPECT_EQ(d.confirmLabel(), "Mark no-show and refund $40.00");
    EXPECT_TRUE(d.notes().contains(
        "The refund reaches the customer's card in minutes to days. The customer is told what you chose."));
    // The note about refunding later goes away with a full refund, as nothing of the deposit would
    // be left to return.
    EXPECT_FALSE(d.notes().contains("You can still refund later from Online Transactions (within 120 days)."));

    d.setChoice(DepositRefundDialogModel::Part);
    EXPECT_EQ(d.partError(), QString()) << "an empty field shows no error";
    EXPECT_FALSE(d.confirmEnabled());
    // Without a usable amount the label falls back to the keep wording, although the choice is
    // Part and confirming is blocked.
    EXPECT_EQ(d.confirmLabel(), "Mark no-show and keep deposit");
    d.setPartText("60");
    EXPECT_EQ(d.partError(), "Can't be more than $40.00");
    d.setPartText("15");
    EXPECT_TRUE(d.confirmEnabled());
    EXPECT_EQ(d.notes().size(), 2) << "part of the deposit: the refund note and the later note";
    QSignalSpy finished(&d, &DepositRefundDialogModel::finished);
    d.confirm();
    ASSERT_EQ(finished.count(), 1);
    // The "15" typed as dollars goes out as 1500 cents.
    EXPECT_EQ(finished.front().front().toLongLong(), 1500);
}

TEST_F(DepositRefundDialogs, VoidWithoutRefundOffersKeepOnly) {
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
    // Keeping the deposit is reported as a refund of 0 cents, so the receiver still gets an
    // answer.
    EXPECT_EQ(finished.front().front().toLongLong(), 0);
}

TEST_F(DepositRefundDialogs, OnlineDepositRefundDialog) {
    OnlineDepositRefundDialogModel d;
    d.setKeepAllowed(true);
    // With nothing refundable and keeping allowed, Keep is the one choice left.
    d.setRefundableCents(0);
    EXPECT_TRUE(d.keepOnly());
    EXPECT_EQ(d.choice(), DepositRefundDialogModel::Keep);
    EXPECT_EQ(d.confirmLabel(), "Keep the deposit");

    // setKeepAllowed isn't called on this model, so the choice starts at Full and can't be moved
    // to Keep.
    OnlineDepositRefundDialogModel r;
    r.setRefundableCents(3000);
    r.setBookingLive(true);
    EXPECT_EQ(r.choice(), DepositRefundDialogModel::Full);
    EXPECT_EQ(r.headline(), "Charged $30.00");
    r.setChoice(DepositRefundDialogModel::Keep);
    EXPECT_EQ(r.choice(), DepositRefundDialogModel::Full) << "keeping is not allowed here";
    r.setChoice(DepositRefundDialogModel::Part);
    // DepositRefundDialogModel stays silent about an empty part field, while this model reports
    // it. The two also word the upper limit differently.
    EXPECT_EQ(r.partError(), "Enter an amount.") << "shown at once for an empty field";
    EXPECT_EQ(r.confirmLabel(), "Refund");
    EXPECT_FALSE(r.confirmEnabled());
    r.setPartText("0");
    EXPECT_EQ(r.partError(), "Enter more than $0.00.");
    r.setPartText("31");
    EXPECT_EQ(r.partError(), "No more than $30.00.");
    r.setPartText("10");
    EXPECT_EQ(r.confirmLabel(), "Refund $10.00");
    // $30.00 refundable less the typed $10.00 leaves $20.00 kept.
    EXPECT_EQ(r.keptNote(), "You keep $20.00. It is booked as income now and does NOT reduce this booking's bill.");
    r.setRefundedCents(500);
    // The refundable 3000 is what is left after earlier refunds, so the $5.00 isn't subtracted
    // from it: the headline still says $30.00.
    EXPECT_EQ(r.headline(), "Left to refund $30.00");
    EXPECT_EQ(r.subline(), "Already refunded $5.00");
    EXPECT_TRUE(r.keptNote().startsWith("You still keep $20.00."));
    QSignalSpy finished(&r, &OnlineDepositRefundDialogModel::finished);
    r.confirm();
    r.confirm();
    EXPECT_EQ(finished.count(), 1) << "answers once";
}

TEST_F(DepositRefundDialogs, DepositStatusLabelsAndBadgeTexts) {
    // In these calls -1 takes the place of an amount that isn't given. A retained deposit shows
    // the second argument, a refunded one the third, with the fourth as the kept part.
    EXPECT_EQ(DepositStatusTexts::badgeText("retained", 5000, -1, -1, false), "Deposit kept $50.00");
    EXPECT_EQ(DepositStatusTexts::colorRoleOf("retained"), "warning");
    EXPECT_EQ(DepositStatusTexts::badgeText("refunded", -1, 2000, 3000, false),
              QString::fromUtf8("Deposit refunded $20.00 · Kept $30.00"));
    // A kept part of 0 drops the second half of the text.
    EXPECT_EQ(DepositStatusTexts::badgeText("refunded", -1, 2000, 0, false), "Deposit refunded $20.00");
    EXPECT_EQ(DepositStatusTexts::badgeText("voided", 5000, -1, -1, false), "Deposit released");
    EXPECT_EQ(DepositStatusTexts::badgeText("held", 5000, -1, -1, true), "Deposit on hold");
    // A pending decision has no badge text, yet its pill has a label.
    EXPECT_EQ(DepositStatusTexts::badgeText("decision_pending", 5000, -1, -1, false), QString());
    EXPECT_EQ(DepositStatusTexts::pillLabelOf("decision_pending"), "Needs decision");
    EXPECT_EQ(DepositStatusTexts::pillColorRoleOf("decision_pending"), "warning");
    // For an unknown status the pill shows the raw code in a neutral colour, while labelOf falls
    // back to "Deposit kept".
    EXPECT_EQ(DepositStatusTexts::pillLabelOf("mystery_state"), "mystery_state");
    EXPECT_EQ(DepositStatusTexts::pillColorRoleOf("mystery_state"), "secondaryText");
    EXPECT_EQ(DepositStatusTexts::labelOf("mystery_state"), "Deposit kept");
    EXPECT_EQ(DepositStatusTexts::shortLabelOf("refunded_externally"), "Refunded on terminal");
    // The flag picks between two colours for the same role.
    EXPECT_EQ(DepositStatusTexts::roleColor("accent", false), QColor("#7066E0"));
    EXPECT_EQ(DepositStatusTexts::roleColor("accent", true), QColor("#C9A96E"));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(DepositStatusTexts::shortLabelOf("refunded_externally"), QString::fromUtf8("已在刷卡机退款"));
    setActiveLanguage(AppLanguage::English);
}
