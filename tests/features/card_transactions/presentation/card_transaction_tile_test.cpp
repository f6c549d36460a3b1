// One row of the card journal as the screen draws it, in a column narrower than its card text.

#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QFontMetricsF>
#include <QQuickItem>
#include <gtest/gtest.h>

using namespace glimmerpad;

// The tile must wrap its card text when the column is too narrow, since an ellipsis would hide the
// last four digits, which come at the end.
TEST(CardTransactionTile, ANarrowCardColumnKeepsTheLastFourDigits) {
    setActiveLanguage(AppLanguage::English);
    test::QmlHarness harness(QSize(640, 120));
    const QVariantMap row{{"rowId", 7},           {"date", "12/29 02:41"},     {"typeLabel", "REFUND"},
                          {"typeIsSale", false},  {"reversalLabel", ""},       {"orderNumber", "—"},
                          {"card", "SANDBOX · 0000"}, {"auth", "Auth SANDBOX"}, {"terminal", ""},
                          {"amount", "—"},        {"tip", "—"},                {"tipMuted", true},
                          {"total", "$42.00"},    {"settled", false},          {"statusText", "Unsettled"},
                          {"selected", false}};
    ASSERT_TRUE(harness.load(QStringLiteral("features/card_transactions/presentation/CardTransactionTile.qml"),
                             {{QStringLiteral("model"), row}, {QStringLiteral("index"), 0},
                              {QStringLiteral("width"), 640}}));
    ASSERT_TRUE(harness.waitForFrame());
    QQuickItem* card = harness.findItem(QStringLiteral("cardTxCard"));
    ASSERT_TRUE(card);
    const QFontMetricsF metrics(card->property("font").value<QFont>());
    // Guards the test itself: if the text fitted on one line, the checks below would show nothing
    // about wrapping. The width is measured in the item's own font, so the guard holds with
    // whatever font is in use.
    ASSERT_GT(metrics.horizontalAdvance(QStringLiteral("SANDBOX · 0000")), card->width())
        << "the column is narrower than the text on one line";
    EXPECT_FALSE(card->property("truncated").toBool()) << "the digits go to a second line, not under an ellipsis";
    EXPECT_EQ(card->property("lineCount").toInt(), 2);
    harness.shot(QStringLiteral("card_tx_tile_narrow"));
}

// While a tip is keyed, the live values must take the place of the stored ones: the row still
// carries a $0.00 tip and an $80.00 total, but shows $12.50 and $92.50.
TEST(CardTransactionTile, WhileATipIsKeyedTheRowShowsItAndTheTotalItMakes) {
    setActiveLanguage(AppLanguage::English);
    test::QmlHarness harness(QSize(1000, 120));
    // The total is worked out before it reaches the tile: 80.00 + 12.50 = 92.50. The live tip
    // comes as a bare "12.50" and the tile puts the dollar sign before it, while the live total
    // brings its own.
    const QVariantMap row{{"rowId", 8},          {"date", "12/29 02:41"}, {"typeLabel", "SALE"},
                          {"typeIsSale", true},  {"reversalLabel", ""},   {"orderNumber", "#10"},
                          {"card", "Visa · 4417"}, {"auth", ""},          {"terminal", ""},
                          {"amount", "$80.00"},  {"tip", "$0.00"},        {"tipMuted", true},
                          {"total", "$80.00"},   {"settled", false},      {"statusText", "Unsettled"},
                          {"selected", true},    {"liveTip", "12.50"},    {"liveTotal", "$92.50"}};
    ASSERT_TRUE(harness.load(QStringLiteral("features/card_transactions/presentation/CardTransactionTile.qml"),
                             {{QStringLiteral("model"), row}, {QStringLiteral("index"), 0},
                              {QStringLiteral("width"), 1000}}));
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_EQ(harness.findItem(QStringLiteral("cardTxTip"))->property("text").toString(), QStringLiteral("$12.50"));
    EXPECT_EQ(harness.findItem(QStringLiteral("cardTxTotal"))->property("text").toString(), QStringLiteral("$92.50"));
}
