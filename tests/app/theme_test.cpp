/*
 * Pins the colours, text styles and fonts the app draws with, the timed change between light and
 * dark, and the scaling of sizes to the window. The palette and theme-mode tests compare plain
 * values, while the later ones go through ThemeController or a small QML component compiled inside
 * a harness. Such a probe hands the Ui object to C++ as a property, so a test can change or read
 * the window scale that QML bindings depend on. Where a result arrives through the event loop, the
 * test polls for it instead of reading it at once.
 */
#include "app/host_bridge.h"
#include "app/theme/app_palette.h"
#include "app/theme/theme_controller.h"
#include "qml_harness.h"
#include "wait.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace glimmerpad;

TEST(Palette, VariantsCarryTheirAccentAndDangerAndMatchTheThemes) {
    EXPECT_EQ(AppPalette::of(true).accent, QColor(0xC9A96E));
    EXPECT_EQ(AppPalette::of(true).danger, QColor(0xBF6B6B));
    EXPECT_EQ(AppPalette::of(false).accent, QColor(0x7066E0));
    EXPECT_EQ(AppPalette::of(false).danger, QColor(0xD1584F));
    // These three colours are held by both AppPalette and AppThemeInputs, so a change that reaches
    // one of the two fails here. The trace names the variant.
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const AppPalette& p = AppPalette::of(dark);
        const AppThemeInputs& t = AppThemeInputs::of(dark);
        EXPECT_EQ(p.danger, t.error);
        EXPECT_EQ(p.accent, t.accent);
        EXPECT_EQ(p.pageBackground, t.pageBackground);
    }
    EXPECT_EQ(AppPalette::light().success, QColor(0x3E8465));
    EXPECT_EQ(AppPalette::dark().warning, QColor(0xD4854A));
    EXPECT_EQ(AppPalette::light().accentText, QColor(0x5B57E0));
}

TEST(Palette, DashboardExtensionBlendsOnlyWithItsOwnKind) {
    const DashboardThemeExtension light = DashboardThemeExtension::light();
    const DashboardThemeExtension dark = DashboardThemeExtension::dark();
    // QColor keeps alpha as an integer, so a fraction does not come back exactly: 0.65 stored in
    // eight bits is 166/255, about 0.651. Hence the tolerance.
    EXPECT_NEAR(light.translucentCardFill.alphaF(), 0.65, 0.01);
    EXPECT_NEAR(dark.cardOutline.alphaF(), 0.09, 0.01);

    // With no other extension to blend towards, the result keeps the light values even at the
    // halfway point.
    const DashboardThemeExtension unchanged = light.lerp(nullptr, 0.5);
    EXPECT_EQ(unchanged.cardOutline, light.cardOutline);
    // The two ends of the blend must give the end colours themselves. Comparing rgba() looks at
    // eight bits per channel, so finer rounding inside QColor does not matter.
    EXPECT_EQ(light.lerp(&dark, 0).innerControlFill.rgba(), light.innerControlFill.rgba());
    EXPECT_EQ(light.lerp(&dark, 1).innerControlFill.rgba(), dark.innerControlFill.rgba());
    // Halfway between an alpha of 0.65 in light and 0.05 in dark is 0.35.
    const QColor half = light.lerp(&dark, 0.5).translucentCardFill;
    EXPECT_NEAR(half.alphaF(), (0.65 + 0.05) / 2, 0.01);
}

TEST(Palette, ThemeModeIsDarkUntilTheSettingHasAValue) {
    using S = ThemeModeState::Status;
    // The third value steps in while the setting is loading or has failed. Dark is the answer when
    // neither it nor a loaded value exists.
    EXPECT_EQ(resolveThemeMode({S::Loading, {}, {}}), ThemeMode::Dark);
    EXPECT_EQ(resolveThemeMode({S::Failed, {}, {}}), ThemeMode::Dark);
    EXPECT_EQ(resolveThemeMode({S::Loaded, ThemeMode::Light, {}}), ThemeMode::Light);
    EXPECT_EQ(resolveThemeMode({S::Loading, {}, ThemeMode::Light}), ThemeMode::Light);
    EXPECT_EQ(resolveThemeMode({S::Failed, {}, ThemeMode::Light}), ThemeMode::Light);
}

TEST(Palette, TextStylesUseTheDisplayFaceOnlyForDisplayAndTitles) {
    const AppTextStyle large = appTextStyle(QStringLiteral("displayLarge"));
    EXPECT_EQ(large.family, QStringLiteral("Fraunces"));
    EXPECT_EQ(large.size, 32);
    EXPECT_EQ(large.weight, 600);
    EXPECT_DOUBLE_EQ(large.letterSpacing, -0.5);
    // The word "title" in a style's name does not decide its face: dialogTitle takes Fraunces,
    // titleLarge takes Inter.
    EXPECT_EQ(appTextStyle(QStringLiteral("dialogTitle")).family, QStringLiteral("Fraunces"));
    EXPECT_EQ(appTextStyle(QStringLiteral("titleLarge")).family, QStringLiteral("Inter"));
    EXPECT_TRUE(appTextStyle(QStringLiteral("bodyMedium")).muted);
}

TEST(Theme, BundledDisplayFaceAndInterAreAvailable) {
    const ThemeController theme; // loads the bundled faces
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Fraunces")));
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Inter")));
    // A listed family could still be replaced when a font is matched. QFontInfo reports the face
    // really picked for this weight, so a substitute would show up here.
    QFont display(QStringLiteral("Fraunces"));
    display.setWeight(QFont::DemiBold);
    EXPECT_EQ(QFontInfo(display).family(), QStringLiteral("Fraunces"));
}

TEST(Theme, SwitchingVariantBlendsOver200MsAndEndsOnTheNewColours) {
    ThemeController theme;
    // Without animation setDark takes effect at once, which gives the blend below a known dark
    // start.
    theme.setAnimateChanges(false);
    theme.setDark(true);
    EXPECT_EQ(theme.accent(), QColor(0xC9A96E));
    EXPECT_EQ(theme.pageBackground(), AppPalette::dark().pageBackground);

    theme.setAnimateChanges(true);
    theme.setDark(false);
    // Read straight after setDark, before an event loop has turned, so the blend cannot have
    // reached its end yet.
    const QColor during = theme.accent();
    EXPECT_NE(during, QColor(0x7066E0)) << "the change is animated, not immediate";
    test::QmlHarness idle(QSize(10, 10));  // keeps an event loop turning animations
    // Waiting for the end, not for a fixed time: a loaded machine can let 260 ms pass without
    // the blend's last step having run.
    EXPECT_TRUE(test::waitUntil([&] { return theme.accent() == QColor(0x7066E0); })) << "ends on the new accent";
    EXPECT_EQ(theme.toastWarning(), QColor(0xD97706));
    theme.setAnimateChanges(false);
}

TEST(Ui, SizesFollowTheWindowAgainstTheDesignCanvas) {
    test::QmlHarness harness(QSize(1920, 1080));
    QQmlEngine& engine = *harness.view().engine();
    QQmlComponent probe(&engine);
    // The component is compiled from inline source under a made-up URL. If that fails, create()
    // returns null and errorString() tells why.
    probe.setData("import QtQuick\nimport Glimmerpad\nItem {\n"
                  " property real wide: Ui.w(100)\n property real tall: Ui.h(100)\n"
                  " property real round: Ui.r(100)\n property int text: Ui.font(16)\n"
                  " property QtObject ui: Ui\n}\n",
                  QUrl(QStringLiteral("qrc:/probe/Probe.qml")));
    // The caller owns what create() returns. Being declared last, the item is destroyed before the
    // component and the harness with its engine.
    std::unique_ptr<QObject> item(probe.create());
    ASSERT_TRUE(item) << probe.errorString().toStdString();
    QObject* ui = item->property("ui").value<QObject*>();
    ASSERT_TRUE(ui);

    // 1280 by 800 is the size at which the scale is 1, so 100 stays 100 and a 16 font stays 16.
    ui->setProperty("windowSize", QSizeF(1280, 800));
    EXPECT_DOUBLE_EQ(item->property("wide").toDouble(), 100);
    EXPECT_EQ(item->property("text").toInt(), 16);

    // The width factor is 1920/1280 = 1.5 and the height factor 1080/800 = 1.35. Widths and fonts
    // follow the first, giving 150 and 24; heights follow the second, and r() gives 135, matching
    // the smaller of the two.
    ui->setProperty("windowSize", QSizeF(1920, 1080));
    EXPECT_DOUBLE_EQ(item->property("wide").toDouble(), 150);
    EXPECT_DOUBLE_EQ(item->property("tall").toDouble(), 135);
    EXPECT_DOUBLE_EQ(item->property("round").toDouble(), 135);
    EXPECT_EQ(item->property("text").toInt(), 24);
}

TEST(Ui, TheRootWindowReportsItsSize) {
    test::QmlHarness harness(QSize(1920, 1200));
    ASSERT_TRUE(harness.load(QStringLiteral("app/AppRoot.qml")));
    // A QML singleton belongs to its engine, so the probe must use the harness's engine to see the
    // Ui that the loaded root window reports to.
    QQmlComponent probe(harness.view().engine());
    probe.setData("import QtQuick\nimport Glimmerpad\nQtObject { property QtObject ui: Ui }\n",
                  QUrl(QStringLiteral("qrc:/probe/Probe.qml")));
    std::unique_ptr<QObject> holder(probe.create());
    ASSERT_TRUE(holder) << probe.errorString().toStdString();
    QObject* ui = holder->property("ui").value<QObject*>();
    ASSERT_TRUE(ui);
    // Nothing here sets windowSize by hand; 1920/1280 and 1200/800 both give 1.5 from the real
    // window.
    EXPECT_DOUBLE_EQ(ui->property("sx").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(ui->property("sy").toDouble(), 1.5);
    harness.view().resize(1280, 800);
    // The new size reaches Ui through window events, so it has to be waited for.
    EXPECT_TRUE(test::waitUntil([&] { return ui->property("sx").toDouble() == 1.0; }));
}
