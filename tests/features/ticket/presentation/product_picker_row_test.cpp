// The product row of the exchange dialog's picker: its price as a list amount, one line for the
// name, and colours that follow the dark flag it is given, not the theme around it.

#include "core/utils/money_format.h"
#include "app/theme/theme_controller.h"
#include "qml_harness.h"

#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace glimmerpad;

// The price text and the row are checked apart: the row gets a ready-made string and does no
// formatting of its own here.
TEST(ProductPickerRow, ShowsItsPriceAsAListAmountInColoursOfItsOwnFlag) {
    struct Price {
        double dollars;
        const char* text;
    };
    // The amount is rounded to cents before the whole-dollar test.
    const Price prices[] = {{12, "$12"}, {1234, "$1,234"}, {12.5, "$12.50"}, {0, "$0"}, {12.004, "$12"}, {12.996, "$13"}};
    for (const auto& p : prices) {
        SCOPED_TRACE(p.text);
        // Going through Money drops fractions of a cent first: 12.996 becomes 1300 cents and
        // prints as $13, while 12.5 stays 1250 cents and keeps its two decimals.
        EXPECT_EQ(utils::formatMoneyListAmount(Money::fromDollars(p.dollars)->dollars()), p.text);
    }

    struct Look {
        bool dark;
        bool themeDark;
        const char* accent;
        const char* name;
    };
    // The theme is set to the opposite of the row's own flag in both cases, so a row that took its
    // colours from the theme would fail.
    const Look looks[] = {{true, false, "#c9a96e", "#f0eae0"}, {false, true, "#7066e0", "#111111"}};
    for (const auto& l : looks) {
        SCOPED_TRACE(l.accent);
        test::QmlHarness harness(QSize(360, 80));
        harness.theme().setDark(l.themeDark);
        ASSERT_TRUE(harness.load("features/ticket/presentation/ProductPickerRow.qml",
                                 {{"dark", l.dark},
                                  {"name", "A conditioner with a name far too long to fit on the row at all"},
                                  {"priceText", "$1,234"},
                                  {"width", 300}}));
        // The signal is declared in QML and has no C++ member to point at, so the spy has to find
        // it by its text signature.
        QSignalSpy taps(harness.root(), SIGNAL(tapped()));
        auto* name = harness.findItem("productPickerRowName");
        auto* price = harness.findItem("productPickerRowPrice");
        ASSERT_TRUE(name && price);
        EXPECT_EQ(price->property("color").value<QColor>().name(), l.accent);
        EXPECT_EQ(harness.findItem("productPickerRowIcon")->property("color").value<QColor>().name(), l.accent);
        EXPECT_EQ(name->property("color").value<QColor>().name(), l.name);
        EXPECT_TRUE(name->property("truncated").toBool()) << "one line, cut at its end";
        EXPECT_EQ(name->property("lineCount").toInt(), 1);
        // The row is 300 wide, so the price must end within 10 of the right edge even though the
        // name is too long to fit.
        EXPECT_GE(price->x() + price->width(), 290.0) << "the price keeps its full width at the end";
        harness.click(harness.root());
        EXPECT_EQ(taps.count(), 1) << "a tap runs its action once";
        harness.shot(QString("product_picker_row_%1").arg(l.dark ? "dark" : "light"));
    }
}
