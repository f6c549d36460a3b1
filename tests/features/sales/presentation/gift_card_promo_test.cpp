// The promotion picker of a gift card sale.

#include "features/sales/presentation/gift_card_promo_view_model.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "temp_dir.h"
#include "wait.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace glimmerpad::test {
namespace {

// The rules go in as 7, 9, 3 and come out by their first amount and then by id: 3 and 9 share
// $50.00, so 3 leads, and 7 with $100.00 is last. The dialog half of the test depends on this
// order, because its rows are found by position.
TEST(GiftCardPromo, OrdersPromotionsAndAnswersTheChosenIntent) {
    setActiveLanguage(AppLanguage::English);
    GiftCardPromoViewModel vm({{7, "Big", Money::fromCents(10000), Money::fromCents(2000)},
                               {9, "Small B", Money::fromCents(5000), Money::fromCents(500)},
                               {3, "Small A", Money::fromCents(5000), Money::fromCents(800)}});
    const auto rules = vm.rules();
    ASSERT_EQ(rules.size(), 3);
    EXPECT_EQ(rules[0].toMap()["name"], "Small A") << "equal thresholds in id order";
    EXPECT_EQ(rules[1].toMap()["name"], "Small B");
    EXPECT_EQ(rules[2].toMap()["amounts"], "$100.00 + $20.00");
    EXPECT_EQ(rules[2].toMap()["cardValue"], "$120.00");

    TempDir dir;
    QmlHarness harness(QSize(1280, 800));
    const QString path = dir.path() + "/PromoFrame.qml";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The frame opens the dialog through Qt.callLater, so it appears only after control is back in
    // the event loop; the test therefore waits for a row.
    file.write(R"(import QtQuick
import Glimmerpad
Rectangle {
    id: frame
    required property GiftCardPromoViewModel vm
    color: Theme.pageBackground
    GiftCardPromoDialog { vm: frame.vm; Component.onCompleted: Qt.callLater(open) }
}
)");
    file.close();
    ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(&vm)}}));
    // The suffix counts rows from 0 and is no rule id: row 2 is rule 7, as the id checked after
    // the click shows.
    ASSERT_TRUE(waitUntil([&] { return findVisibleItem(harness.view().contentItem(), "giftCardPromo-2") != nullptr; }));
    harness.shotEveryScript("gift_card_promo_dialog");
    QQuickItem* big = findVisibleItem(harness.view().contentItem(), "giftCardPromo-2");
    ASSERT_TRUE(big);
    harness.click(big);
    ASSERT_TRUE(waitUntil([&] { return vm.answered(); }));
    ASSERT_TRUE(vm.chosen());
    EXPECT_FALSE(vm.chosen()->plain);
    EXPECT_EQ(vm.chosen()->promoRuleId, 7);
    EXPECT_EQ(vm.chosen()->amount, Money::fromCents(10000));
    EXPECT_EQ(vm.chosen()->promoSummary(), QString::fromUtf8("Big  ·  $100.00 + $20.00 → $120.00"));

    // An empty rule list still lets staff enter their own amount, which gives a plain intent
    // without a summary. Cancelling leaves no intent at all.
    GiftCardPromoViewModel custom({});
    custom.chooseCustomAmount();
    ASSERT_TRUE(custom.chosen());
    EXPECT_TRUE(custom.chosen()->plain);
    EXPECT_TRUE(custom.chosen()->promoSummary().isEmpty());
    GiftCardPromoViewModel closed({});
    closed.cancel();
    EXPECT_FALSE(closed.chosen());
}

} // namespace
} // namespace glimmerpad::test
