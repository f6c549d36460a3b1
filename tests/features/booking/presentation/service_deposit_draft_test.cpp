// The deposit part of the service form: the typed amount as stored, the draft's checks and the
// refusals it takes back from the primary, and the card with its amount field.

#include "features/booking/presentation/service_deposit_draft.h"

#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace glimmerpad;
using booking::ServiceDepositDraft;

namespace {

// Searches depth first by objectName and skips an invisible item together with everything inside
// it. A null result therefore means absent or hidden, which the card test uses to check that a
// field isn't shown. The item passed in must not be null, as it is read at once.
QQuickItem* depositCardItem(QQuickItem* item, const QString& name) {
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = depositCardItem(child, name))
            return found;
    return nullptr;
}

} // namespace

TEST(ParseDepositValue, ReadsAPercentAsAWholeNumberAndAnAmountAsCents) {
    struct Case {
        std::optional<QString> mode;
        QString text;
        std::optional<std::int64_t> value;
    };
    // Percent takes whole numbers, so "12.5" gives nothing, and spaces around a number are
    // ignored. A fixed amount is read as dollars: "12.50" gives 1250 and ".5" gives 50. Without a
    // mode the text is read as an amount too, so "30" gives 3000.
    const Case cases[] = {
        {"percent", "25", 25},       {"percent", " 7 ", 7},       {"percent", "12.5", std::nullopt},
        {"percent", "", std::nullopt}, {"fixed", "12.50", 1250},  {"fixed", "10", 1000},
        {"fixed", ".5", 50},         {"fixed", "abc", std::nullopt}, {"fixed", "   ", std::nullopt},
        {std::nullopt, "30", 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.mode.value_or("none") + " " + c.text).toStdString());
        EXPECT_EQ(booking::parseDepositValue(c.mode, c.text), c.value);
    }
}

// The constructor takes the stored mode, the required mark and the stored value. A stored mode
// switches the own amount on, and either the mark or an own amount is enough to show the card.
TEST(ServiceDepositDraft, StartsFromTheServiceAndChecksItsOwnAmount) {
    // Required without an own amount: the card shows, nothing to check.
    ServiceDepositDraft marked(std::nullopt, true, std::nullopt);
    EXPECT_TRUE(marked.cardShown());
    EXPECT_FALSE(marked.overrideOn());
    EXPECT_EQ(marked.overrideValue(), std::make_pair(std::optional<QString>(), std::optional<std::int64_t>()));
    EXPECT_TRUE(marked.validate());

    ServiceDepositDraft fresh(std::nullopt, false, std::nullopt);
    EXPECT_FALSE(fresh.cardShown());

    ServiceDepositDraft fixed(QString("fixed"), false, 1250);
    EXPECT_TRUE(fixed.cardShown());
    EXPECT_TRUE(fixed.overrideOn());
    // The stored value is turned back into what a user would type: 1250 cents become "12.50",
    // while a percent of 25 stays "25".
    EXPECT_EQ(fixed.valueText(), "12.50");
    EXPECT_EQ(ServiceDepositDraft(QString("percent"), false, 25).valueText(), "25");

    // Typed per mode: switching back shows what was typed under that mode.
    fixed.setMode(QString("percent"));
    EXPECT_EQ(fixed.valueText(), "");
    fixed.setValueText("10");
    fixed.setMode(QString("fixed"));
    EXPECT_EQ(fixed.valueText(), "12.50");
    fixed.setMode(QString("percent"));
    EXPECT_EQ(fixed.valueText(), "10");
    // overrideValue reads the text of the current mode, so "10" under percent gives 10 and not the
    // 1000 it would give as a fixed amount.
    EXPECT_EQ(fixed.overrideValue(), std::make_pair(std::optional<QString>("percent"), std::optional<std::int64_t>(10)));

    struct Case {
        std::optional<QString> mode;
        QString text;
        bool ok;
        bool modeMissing;
        bool valueInvalid;
    };
    // The rows sit on the limits: one cent is enough for a fixed amount and 0 is not, and 100
    // passes as a percent while 101 does not. Without a mode just modeMissing is raised, although
    // the amount is empty as well.
    const Case cases[] = {
        {std::nullopt, "", false, true, false}, {QString("fixed"), "0", false, false, true},
        {QString("fixed"), "", false, false, true}, {QString("fixed"), "0.01", true, false, false},
        {QString("percent"), "100", true, false, false}, {QString("percent"), "101", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.mode.value_or("none") + " " + c.text).toStdString());
        // A new draft for each row, since typed texts are remembered per mode and would carry
        // over.
        ServiceDepositDraft d(std::nullopt, false, std::nullopt);
        // The own amount has to be on, because validate doesn't check one that is switched off and
        // the failing rows would pass.
        d.setOverride(true);
        d.setMode(c.mode);
        d.setValueText(c.text);
        EXPECT_EQ(d.validate(), c.ok);
        EXPECT_EQ(d.modeMissing(), c.modeMissing);
        EXPECT_EQ(d.valueInvalid(), c.valueInvalid);
    }
    // Typing clears the amount's error at once; switching the own amount off saves without one.
    ServiceDepositDraft d(QString("fixed"), false, std::nullopt);
    d.setValueText("0");
    EXPECT_FALSE(d.validate());
    d.setValueText("1");
    EXPECT_FALSE(d.valueInvalid());
    d.setValueText("0");
    EXPECT_FALSE(d.validate());
    // The "0" that was just refused no longer counts: with the own amount off validate passes and
    // overrideValue has no mode.
    d.setOverride(false);
    EXPECT_TRUE(d.validate());
    EXPECT_EQ(d.overrideValue().first, std::nullopt);
}

TEST(ServiceDepositDraft, ARefusalLandsOnTheFieldItNamesOrOnTheCard) {
    ServiceDepositDraft own(QString("percent"), false, 50);
    // A refusal of a field the draft is using marks that field and leaves the card's own error
    // text empty.
    own.applyServerError({"deposit_value_out_of_range", "bookingDepositValue"});
    EXPECT_TRUE(own.valueInvalid());
    EXPECT_EQ(own.otherErrorText(), "");
    // A new refusal replaces the earlier one, so the mark moves from the amount to the mode.
    own.applyServerError({"deposit_mode_required", "bookingDepositMode"});
    EXPECT_TRUE(own.modeMissing());
    EXPECT_FALSE(own.valueInvalid());

    ServiceDepositDraft storeAmount(std::nullopt, true, std::nullopt);
    storeAmount.applyServerError({"deposit_value_out_of_range", "bookingDepositValue"});
    EXPECT_FALSE(storeAmount.valueInvalid()) << "no own amount to mark";
    // With no field to mark, the refusal becomes the card's text. It has the wording for a fixed
    // amount, as this draft has no percent mode.
    EXPECT_EQ(storeAmount.otherErrorText(), "Enter an amount above $0.");
    storeAmount.applyServerError({"deposit_scope_selected_empty", "bookingDepositServicesScope"});
    EXPECT_TRUE(storeAmount.otherErrorText().startsWith("The store rule is set to Selected services"));
    storeAmount.setRequired(false);
    EXPECT_EQ(storeAmount.otherErrorText(), "") << "changing the mark clears the card's error";
}

TEST(ServiceDepositCard, ShowsTheServicesMarkAndItsOwnAmountField) {
    // Declared before the harness and so destroyed after it, because the QML card holds a pointer
    // to this draft.
    ServiceDepositDraft draft(std::nullopt, false, std::nullopt);
    test::QmlHarness harness(QSize(720, 900));
    ASSERT_TRUE(harness.load("features/booking/presentation/ServiceDepositCard.qml",
                             {{"draft", QVariant::fromValue(&draft)}, {"depositsOn", false}, {"width", 680}}));
    QQuickItem* root = harness.root();
    EXPECT_FALSE(root->isVisible()) << "the store takes no deposits and the service had none";
    root->setProperty("depositsOn", true);
    root->setProperty("priceType", "open");
    // Lets the property changes take effect before visibility is read.
    QCoreApplication::processEvents();
    ASSERT_TRUE(root->isVisible());
    QQuickItem* required = depositCardItem(root, "depositRequiredSwitch");
    ASSERT_TRUE(required);
    EXPECT_FALSE(required->isEnabled()) << "an open-priced service can't be marked";
    root->setProperty("priceType", "fixed");
    harness.click(depositCardItem(root, "depositRequiredSwitch"));
    EXPECT_TRUE(draft.required());

    EXPECT_FALSE(depositCardItem(root, "depositOverrideValueField"));
    harness.click(depositCardItem(root, "depositOverrideSwitch"));
    ASSERT_TRUE(draft.overrideOn());
    EXPECT_FALSE(depositCardItem(root, "depositOverrideValueField")) << "no field before a mode is chosen";
    // This check is what raises the missing mode, and the card then shows its error.
    EXPECT_FALSE(draft.validate());
    EXPECT_TRUE(depositCardItem(root, "depositOverrideModeError"));

    // Percent: at most three digits and no point; fixed: eight digits, a point and two decimals.
    struct Case {
        const char* chip;
        const char* typed;
        const char* kept;
    };
    // Keys that don't fit are dropped one by one, and the rest is kept: "1.5" as a percent loses
    // its point and becomes "15", and "12.345" as an amount loses its last digit.
    const Case cases[] = {{"settingsChip_0", "1234", "123"}, {"settingsChip_0", "1.5", "15"},
                          {"settingsChip_1", "1234567890", "12345678"}, {"settingsChip_1", "12.345", "12.34"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The chip names carry just an index, so the search starts inside the mode chips instead
        // of at the root.
        harness.click(depositCardItem(depositCardItem(root, "depositOverrideMode"), c.chip));
        QQuickItem* field = depositCardItem(root, "depositOverrideValueField");
        ASSERT_TRUE(field);
        QQuickItem* input = depositCardItem(field, "glassFieldInput");
        // The draft remembers text per mode, so the second percent row would otherwise start from
        // "123".
        input->setProperty("text", "");
        input->forceActiveFocus();
        // Sends one key for each character, so the limits are met in the middle of typing, as with
        // a real user.
        for (const char* k = c.typed; *k; ++k)
            QTest::keyClick(&harness.view(), *k);
        EXPECT_EQ(draft.valueText(), c.kept);
    }
    // The last row left the mode at fixed, hence the wording for an amount below.
    draft.setValueText("0");
    EXPECT_FALSE(draft.validate());
    EXPECT_EQ(depositCardItem(root, "glassFieldError")->property("text"), "Enter an amount above $0.");
    // The chips and the field sit below the switches, not over them.
    QQuickItem* chips = depositCardItem(root, "depositOverrideMode");
    QQuickItem* overrideSwitch = depositCardItem(root, "depositOverrideSwitch");
    // Both tops are mapped to the scene, since y values relative to different parents can't be
    // compared.
    EXPECT_GT(chips->mapToScene(QPointF(0, 0)).y(), overrideSwitch->mapToScene(QPointF(0, 0)).y());
    harness.shotEveryLook("service_deposit_card");
}
