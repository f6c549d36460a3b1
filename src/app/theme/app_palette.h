#pragma once

#include "shared/l10n/app_fonts.h"

#include <QColor>
#include <QString>

#include <optional>

namespace glimmerpad {

// The fixed colour roles screens use where the toolkit's own theme has no fitting role.
// Exactly two instances exist, one per theme variant.
struct AppPalette {
    QColor accent;
    QColor primaryText;
    QColor secondaryText;
    QColor tertiaryText;
    QColor cardSurface;
    QColor raisedFill;
    QColor border;
    QColor success;
    QColor warning;
    QColor danger;
    QColor accentText;
    QColor softAccentFill;
    QColor panelBackground;
    QColor pageBackground;
    QColor divider;
    QColor controlOutline;
    QColor softSuccessFill;
    QColor controlText;

    static const AppPalette& light();
    static const AppPalette& dark();
    static const AppPalette& of(bool dark) { return dark ? AppPalette::dark() : AppPalette::light(); }
};

// Translucent colours of the front desk's sale rows.
struct DashboardThemeExtension {
    QColor translucentCardFill;
    QColor cardOutline;
    QColor innerControlFill;

    static DashboardThemeExtension light();
    static DashboardThemeExtension dark();

    // Blends every colour towards `other` at fraction t; anything that is not an extension of
    // this kind leaves this one unchanged.
    DashboardThemeExtension lerp(const DashboardThemeExtension* other, double t) const;
};

QColor lerpColor(const QColor& a, const QColor& b, double t);

// The twelve inputs from which both themes are built with one recipe.
struct AppThemeInputs {
    QColor pageBackground;
    bool isDark = false;
    QColor error;
    QColor accent;
    QColor accentTrack;
    QColor secondary;
    QColor surface;
    QColor border;
    QColor inputFill;
    QColor hintText;
    QColor text;
    QColor mutedText;

    static const AppThemeInputs& light();
    static const AppThemeInputs& dark();
    static const AppThemeInputs& of(bool dark) { return dark ? AppThemeInputs::dark() : AppThemeInputs::light(); }

    QColor onPrimary() const { return isDark ? pageBackground : QColor(Qt::white); }
    QColor onError() const { return isDark ? QColor(Qt::black) : QColor(Qt::white); }
};

// One text style of the theme: family, design size, weight, letter spacing, and whether it is
// drawn in the muted text colour instead of the text colour.
struct AppTextStyle {
    QString family;
    double size = 0;
    int weight = 400;
    double letterSpacing = 0;
    bool muted = false;
    bool italic = false;
    bool underline = false;
};

// The named styles: displayLarge, displayMedium, headlineMedium, titleLarge, titleMedium,
// titleSmall (a row's figure or number), bodyLarge, bodyMedium, labelLarge, plus the component
// styles appBarTitle, dialogTitle, navigationLabel, filledButton, textButton, inputLabel,
// floatingLabel, hint, prefix, suffix; and the styles of the staff screens: listTitle, caption,
// captionStrong, sectionHeading (the checkout's upper-case section titles), chip, bodyCompact,
// labelStrong (a short strong label: chips, bands), bodyMediumItalic, rowAction, link, popoverName,
// sheetTitle, countdown, dialogButton, dialogButtonQuiet, brandName, brandWelcome, lead, fineprint,
// pinTitle, keypadDigit, numpadDigit, codeInput, captionMono (fixed-pitch); and weights of those
// sizes: chipStrong, chipBold, captionBold, captionSpaced (a spaced-out column heading), labelMedium,
// badgeBold, overline (a small spaced-out section title), the report screens' reportSectionTitle,
// reportStripTitle, reportTileLabel and reportRailGroup, bodyStrong, bodyCompactBold, leadStrong,
// leadBold, bodyBold, priceLarge, heading, headingStrong, headingBold, headline, figureBold,
// amountDisplay, linkStrong, chipLink (a small tappable name), badgeStrong (a count or tag in a small
// badge), badgeHeavy, vipLabel; glyphMedium, glyphLarge and glyphHuge for a symbol drawn as a
// picture. Unknown names answer the body style (bodyLarge).
AppTextStyle appTextStyle(const QString& name);
// The named style, or null for a name the theme does not have.
const AppTextStyle* findAppTextStyle(const QString& name);

enum class ThemeMode { System, Light, Dark };

// The theme-mode setting as the settings layer publishes it.
struct ThemeModeState {
    enum class Status { Loading, Loaded, Failed };
    Status status = Status::Loading;
    std::optional<ThemeMode> value;       // the value when loaded
    std::optional<ThemeMode> lastLoaded;  // the last value that was loaded before this state
};

// While loading or after a failure the last loaded value counts; with none yet, dark.
ThemeMode resolveThemeMode(const ThemeModeState& state);

} // namespace glimmerpad
