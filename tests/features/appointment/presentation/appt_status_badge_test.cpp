// The calendar's status badge and action button as staff see them: each status's words and
// colours in both themes and every language, the buttons' fills, and a tap.

#include "app/theme/theme_controller.h"
#include "features/appointment/data/appt_item.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

// The five statuses, an unknown one, and the two kinds of button, as a detail sheet lays them out.
const QByteArray kApptPiecesPage = R"(import QtQuick
import Glimmerpad

Rectangle {
    id: page
    property int taps: 0
    property int cancelTaps: 0
    color: Theme.pageBackground
    Column {
        x: 24; y: 24
        spacing: 16
        Row {
            spacing: 8
            Repeater {
                model: ["scheduled", "checked_in", "completed", "cancelled", "no_show", "rebooked"]
                delegate: ApptStatusBadge {
                    required property string modelData
                    objectName: "badge_" + modelData
                    status: modelData
                }
            }
        }
        Row {
            spacing: 12
            ApptActionButton {
                objectName: "checkIn"
                width: 220
                label: Loc.tr3("Check in", "報到", "报到")
                icon: "check-circle"
                isPrimary: true
                onTap: page.taps += 1
            }
            ApptActionButton {
                objectName: "cancel"
                width: 220
                label: Loc.tr3("Cancel appointment", "取消預約", "取消预约")
                icon: "close"
                color: Theme.error
                onTap: page.cancelTaps += 1
            }
            ApptActionButton {
                objectName: "noShow"
                width: 220
                enabled: false
                label: Loc.tr3("No show", "未到", "未到")
                icon: "warning"
                color: Theme.warning
                onTap: page.taps += 100
            }
        }
    }
}
)";

// Writes the page to a temporary file and loads it from there. The directory is declared before
// the harness, so it is destroyed after it and the file outlives the view that came from it.
struct ApptPiecesPage {
    QTemporaryDir dir;
    test::QmlHarness harness{QSize(900, 260)};
    bool loaded = false;
    ApptPiecesPage() {
        // Set before the load, so the labels are first evaluated in English whatever ran earlier.
        setActiveLanguage(AppLanguage::English);
        QFile file(dir.filePath(QStringLiteral("ApptPiecesPage.qml")));
        file.open(QIODevice::WriteOnly);
        file.write(kApptPiecesPage);
        // Closing flushes the buffered text to disk; a load before this could read a partial page.
        file.close();
        loaded = harness.loadUrl(QUrl::fromLocalFile(file.fileName()));
    }
    // The language is set by a free function and not held by this page, so a test that ends in
    // Chinese, or stops early at a failed assertion, would otherwise pass it on to the next one.
    ~ApptPiecesPage() { setActiveLanguage(AppLanguage::English); }
    // The page in a language and a theme, drawn.
    bool show(AppLanguage language, bool dark) {
        setActiveLanguage(language);
        harness.theme().setDark(dark);
        return harness.waitForFrame();
    }
    QQuickItem* item(const QString& name) { return harness.findItem(name); }
    // The colour drawn at a point of an item, in its own coordinates.
    QColor pixelOf(QQuickItem* item, QPointF local) {
        // The grab is in device pixels while items are placed in logical ones, hence the scaling:
        // at a ratio of 2 the scene point (24, 24) is read from pixel (48, 48).
        const QImage image = harness.view().grabWindow();
        const QPointF at = item->mapToScene(local);
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(int(at.x() * ratio), int(at.y() * ratio));
    }
};

// Within one step of each channel: the software renderer's rounding.
::testing::AssertionResult sameColour(const QColor& seen, const QColor& expected) {
    // Alpha is not compared, since a grabbed pixel is already blended with what lies beneath it.
    if (std::abs(seen.red() - expected.red()) <= 1 && std::abs(seen.green() - expected.green()) <= 1 &&
        std::abs(seen.blue() - expected.blue()) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "drawn " << seen.name().toStdString() << ", expected "
                                         << expected.name().toStdString();
}

// A colour at an opacity over an opaque background.
QColor over(const QColor& top, double alpha, const QColor& below) {
    // Blends one channel and rounds to the nearest step. Red 134 at 0.22 over red 40 gives 29.48 +
    // 31.2 = 60.68, so 61.
    auto mix = [&](int a, int b) { return int(std::lround(a * alpha + b * (1 - alpha))); };
    return QColor(mix(top.red(), below.red()), mix(top.green(), below.green()), mix(top.blue(), below.blue()));
}

// One page serves all the looks, so this also covers badges that change theme and language while
// they are on screen.
TEST(ApptStatusBadge, EachStatusShowsItsEnglishWordInItsColoursInBothThemesAndEveryLanguage) {
    ApptPiecesPage page;
    ASSERT_TRUE(page.loaded);
    // The accent is used to work out the dark tint, while the light tint is compared as written.
    struct Case {
        const char* wire;
        const char* label;
        const char* accent;
        const char* lightTint;
    };
    // "rebooked" is not a known status and expects the same word and colours as "scheduled", so an
    // unfamiliar value still draws a readable badge.
    const Case cases[] = {
        {"scheduled", "Scheduled", "#8680f0", "#eae9f6"},   {"checked_in", "Checked-in", "#d5b526", "#f9f4de"},
        {"completed", "Completed", "#3e8465", "#e2ede8"},   {"cancelled", "Cancelled", "#939cb7", "#f0f1f5"},
        {"no_show", "No Show", "#d1584f", "#f8e6e5"},       {"rebooked", "Scheduled", "#8680f0", "#eae9f6"},
    };
    // English is drawn in both themes and each Chinese script in one, which reaches both themes
    // and all three languages in four passes rather than six.
    const std::pair<AppLanguage, bool> looks[] = {{AppLanguage::English, false},
                                                  {AppLanguage::English, true},
                                                  {AppLanguage::TraditionalChinese, false},
                                                  {AppLanguage::SimplifiedChinese, true}};
    for (const auto& [language, dark] : looks) {
        ASSERT_TRUE(page.show(language, dark));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.wire) + (dark ? " dark" : " light") + " language " +
                         std::to_string(int(language)));
            QQuickItem* badge = page.item(QStringLiteral("badge_") + QLatin1String(c.wire));
            ASSERT_TRUE(badge);
            EXPECT_EQ(test::visibleText(badge), QLatin1String(c.label)) << "the calendar's words in every language";
            // In the dark the pill is the accent at 0.22 over #28251f, so the expected colour is
            // computed. A changed accent moves the dark expectation but not the light one, which
            // has its own literal.
            const QColor tint = dark ? QColor(over(QColor(c.accent), 0.22, QColor("#28251f"))) : QColor(c.lightTint);
            // Inside the pill, above its label.
            EXPECT_TRUE(sameColour(page.pixelOf(badge, QPointF(badge->width() / 2, 2)), tint));
            EXPECT_GT(badge->height(), 12 + 2 * 4 - 1) << "four pixels above and below a 12-pixel label";
        }
    }
}

// Colours are checked in both themes first, then the labels, and the taps last, because the
// counters add up over the life of the page.
TEST(ApptStatusBadge, TheButtonsShowTheirFillsAndLabelsAndOnlyAnEnabledOneAnswersATap) {
    ApptPiecesPage page;
    ASSERT_TRUE(page.loaded);
    QQuickItem* checkIn = page.item(QStringLiteral("checkIn"));
    QQuickItem* cancel = page.item(QStringLiteral("cancel"));
    QQuickItem* noShow = page.item(QStringLiteral("noShow"));
    ASSERT_TRUE(checkIn && cancel && noShow);
    // The page sets a width and no height, so 56 is the button's own.
    EXPECT_EQ(checkIn->height(), 56);

    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ASSERT_TRUE(page.show(AppLanguage::English, dark));
        const ThemeController& theme = page.harness.theme();
        // Sampled six pixels in from the left edge at half height, to read the fill and not the
        // icon or label.
        EXPECT_TRUE(sameColour(page.pixelOf(checkIn, QPointF(6, checkIn->height() / 2)), QColor("#7066e0")))
            << "the primary button is the calendar's colour in both themes";
        // The expected colour is built from the theme after show has switched it, so the same line
        // holds for light and dark.
        EXPECT_TRUE(sameColour(page.pixelOf(cancel, QPointF(6, cancel->height() / 2)),
                               over(theme.error(), 0.1, theme.pageBackground())))
            << "the others are their colour at a tenth";
    }
    EXPECT_EQ(test::visibleText(checkIn), "Check in");
    // The button found at the start is read again after the switch, so its label must follow the
    // language without the page being reloaded.
    ASSERT_TRUE(page.show(AppLanguage::TraditionalChinese, false));
    EXPECT_EQ(test::visibleText(cancel), QStringLiteral("取消預約"));
    ASSERT_TRUE(page.show(AppLanguage::SimplifiedChinese, false));
    EXPECT_EQ(test::visibleText(cancel), QStringLiteral("取消预约"));
    ASSERT_TRUE(page.show(AppLanguage::English, false));
    page.harness.shotEveryScript(QStringLiteral("appt_status_badge_and_buttons"));

    // Each button leaves its own trace: the disabled one would add 100, making taps 101, and the
    // cancel button counts separately, so a tap that reached the wrong handler shows in the
    // totals.
    page.harness.click(checkIn);
    page.harness.click(cancel);
    page.harness.click(noShow);
    // The clicks must be delivered and handled before the counters are read.
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(page.harness.root()->property("taps").toInt(), 1) << "a disabled button does nothing";
    EXPECT_EQ(page.harness.root()->property("cancelTaps").toInt(), 1);
}

} // namespace
