/*
 * Holds the fixed values of the light and dark themes and the small functions that pick or blend
 * them. The palettes are the base: the theme inputs take most of their colours from them, while
 * the dashboard colours are separate translucent layers that can be blended from one theme to the
 * other. Text styles are looked up by name in one table, with a fallback for unknown names. The
 * palettes, theme inputs and text styles are built on first use and then stay unchanged, so
 * references and pointers to them remain valid while the program runs.
 */
#include "app/theme/app_palette.h"

#include <QHash>

namespace glimmerpad {

namespace {

// The opacity runs from 0 to 1 and is the only source of alpha, since fromRgb() ignores any alpha
// bits in the number. For example, 0xFFFFFF with 0.65 is white at 65 percent, about 166 of 255.
QColor rgba(QRgb rgb, double opacity) {
    QColor c = QColor::fromRgb(rgb);
    c.setAlphaF(float(opacity));
    return c;
}

} // namespace

// The colours are filled in by position, and they all have the same type, so two swapped lines
// would still compile and only show up as wrong colours on screen. Keep the order the same as in
// dark(). QColor ignores the top byte of a plain RGB number, so 0x7066E0 is fully opaque although
// that byte is zero.
const AppPalette& AppPalette::light() {
    static const AppPalette p{
        QColor(0x7066E0), // accent
        QColor(0x1D1B26), // primary text: near black
        QColor(0x5F5D6B), // secondary text: dark grey
        QColor(0x9A98A6), // tertiary text: mid grey
        QColor(0xFFFFFF), // card surface
        QColor(0xF1F0F5), // raised fill: light grey
        QColor(0xE4E2EE), // border: light grey-lavender
        QColor(0x3E8465), // success
        QColor(0xD69A57), // warning
        QColor(0xD1584F), // danger
        QColor(0x5B57E0), // accent text
        QColor(0xECEAFD), // soft accent fill: pale violet
        QColor(0xF4F3F9), // panel background: lavender grey
        QColor(0xF4F3F9), // page background: lavender grey
        QColor(0xE4E2EE), // divider
        QColor(0xDCD9F3), // control outline: pale lavender
        QColor(0xE3F2EA), // soft success fill: pale green
        QColor(0x5F5D6B), // control text and icons
    };
    return p;
}

// Same order of fields as light(), but some roles share a colour here that differ there: accent
// and accent text are both 0xC9A96E, and the control outline equals the border and divider. Code
// that tells such roles apart by colour would work only in the light theme.
const AppPalette& AppPalette::dark() {
    static const AppPalette p{
        QColor(0xC9A96E), // accent: gold
        QColor(0xF3ECE2), // primary text: warm off-white
        QColor(0xA89C8F), // secondary text: taupe
        QColor(0x7A6E63), // tertiary text: dark taupe
        QColor(0x241D18), // card surface: dark brown
        QColor(0x2C241E), // raised fill: dark brown
        QColor(0x40362E), // border: brown-grey
        QColor(0x6BAF7A), // success
        QColor(0xD4854A), // warning
        QColor(0xBF6B6B), // danger
        QColor(0xC9A96E), // accent text
        QColor(0x38321F), // soft accent fill: dark olive brown
        QColor(0x1E1814), // panel background: dark brown
        QColor(0x15110E), // page background: near-black brown
        QColor(0x40362E), // divider
        QColor(0x40362E), // control outline
        QColor(0x1E3428), // soft success fill: dark green
        QColor(0xF3ECE2), // control text and icons
    };
    return p;
}

// Calling AppPalette::light() inside the initializer makes sure that the palette exists first,
// whichever function the program calls first. The danger and accent colours, 0xD1584F and
// 0x7066E0, are written out again instead of being read from the palette, so a change to either
// there must be repeated here.
const AppThemeInputs& AppThemeInputs::light() {
    static const AppThemeInputs t{
        AppPalette::light().pageBackground, false, QColor(0xD1584F), QColor(0x7066E0),
        QColor(0xB4AEF3), QColor(0xA49DF0), AppPalette::light().cardSurface, AppPalette::light().border,
        AppPalette::light().raisedFill, AppPalette::light().tertiaryText, AppPalette::light().primaryText,
        AppPalette::light().secondaryText,
    };
    return t;
}

// Follows the field order of light(), with the flag set to true. Here too the danger and accent
// colours, 0xBF6B6B and 0xC9A96E, repeat the palette's numbers and must be changed together with
// them.
const AppThemeInputs& AppThemeInputs::dark() {
    static const AppThemeInputs t{
        AppPalette::dark().pageBackground, true, QColor(0xBF6B6B), QColor(0xC9A96E),
        QColor(0x8C7446), QColor(0xE2CE9E), AppPalette::dark().cardSurface, AppPalette::dark().border,
        AppPalette::dark().raisedFill, AppPalette::dark().tertiaryText, AppPalette::dark().primaryText,
        AppPalette::dark().secondaryText,
    };
    return t;
}

// Returned by value, so a caller may change or blend its copy without touching the theme. Being
// translucent, these colours take on part of whatever is painted beneath them.
DashboardThemeExtension DashboardThemeExtension::light() {
    return {rgba(0xFFFFFF, 0.65), rgba(0x000000, 0.07), rgba(0xFFFFFF, 0.60)};
}

// The layers are all white at low opacity, which lightens the dark page slightly. The outline is
// white too, because the light theme's black at 7 percent would hardly show on a near-black
// background.
DashboardThemeExtension DashboardThemeExtension::dark() {
    return {rgba(0xFFFFFF, 0.05), rgba(0xFFFFFF, 0.09), rgba(0xFFFFFF, 0.06)};
}

// Mixes each channel on its own, alpha included, so 0 gives a and 1 gives b. Halfway from black at
// 7 percent to white at 9 percent, each colour channel is 0.5 and the alpha is 0.08. The value of
// t is not clamped here, so callers should keep it between 0 and 1.
QColor lerpColor(const QColor& a, const QColor& b, double t) {
    const auto mix = [t](float x, float y) { return float(x + (y - x) * t); };
    QColor c;
    c.setRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
              mix(a.alphaF(), b.alphaF()));
    return c;
}

DashboardThemeExtension DashboardThemeExtension::lerp(const DashboardThemeExtension* other, double t) const {
    // With nothing to blend towards, the result is this set unchanged, whatever t is.
    if (!other)
        return *this;
    // Filled by position, so the three results must stay in the order in which light() and dark()
    // list their colours.
    return {lerpColor(translucentCardFill, other->translucentCardFill, t),
            lerpColor(cardOutline, other->cardOutline, t),
            lerpColor(innerControlFill, other->innerControlFill, t)};
}

// Gives null for a name that is not in the table; the match is exact and case-sensitive, so
// "BodyLarge" does not find "bodyLarge". Each entry gives family, size and weight, then optional
// values that fall back to the struct's defaults when left out. Those are positional, so setting a
// late flag means writing out the ones before it, as "link" does with 0, false, false, true. Keys
// must be unique: a repeated one would silently replace the earlier entry.
const AppTextStyle* findAppTextStyle(const QString& name) {
    static const QHash<QString, AppTextStyle> styles = {
        {QStringLiteral("displayLarge"), {displayFamily, 32, 600, -0.5}},
        {QStringLiteral("displayMedium"), {displayFamily, 24, 600}},
        {QStringLiteral("headlineMedium"), {displayFamily, 20, 500}},
        {QStringLiteral("titleLarge"), {sansFamily, 17, 600, 0.1}},
        {QStringLiteral("titleMedium"), {sansFamily, 15, 500}},
        {QStringLiteral("titleSmall"), {sansFamily, 14, 500}},
        {QStringLiteral("bodyLarge"), {sansFamily, 15, 400}},
        {QStringLiteral("bodyMedium"), {sansFamily, 13, 400, 0, true}},
        {QStringLiteral("labelLarge"), {sansFamily, 14, 600, 0.5}},
        {QStringLiteral("appBarTitle"), {displayFamily, 22, 600}},
        {QStringLiteral("dialogTitle"), {displayFamily, 20, 600}},
        // A settings page title: its size is the page's, 26 unless it asks for another.
        {QStringLiteral("settingsTitle"), {displayFamily, 26, 700}},
        {QStringLiteral("navigationLabel"), {sansFamily, 11, 400}},
        {QStringLiteral("filledButton"), {sansFamily, 14, 700, 0.5}},
        {QStringLiteral("textButton"), {sansFamily, 14, 500, 0, true}},
        {QStringLiteral("inputLabel"), {sansFamily, 13, 400, 0, true}},
        {QStringLiteral("floatingLabel"), {sansFamily, 12, 500}},
        {QStringLiteral("hint"), {sansFamily, 13, 400}},
        {QStringLiteral("prefix"), {sansFamily, 14, 400, 0, true}},
        {QStringLiteral("suffix"), {sansFamily, 13, 400, 0, true}},
        // The staff screens.
        {QStringLiteral("listTitle"), {sansFamily, 15, 600}},
        {QStringLiteral("caption"), {sansFamily, 12, 400}},
        {QStringLiteral("captionStrong"), {sansFamily, 12, 600}},
        {QStringLiteral("sectionHeading"), {sansFamily, 12, 700, 0.8}},
        {QStringLiteral("captionLarge"), {sansFamily, 12.5, 400}},
        {QStringLiteral("chip"), {sansFamily, 11, 400}},
        {QStringLiteral("bodyCompact"), {sansFamily, 14, 400}},
        {QStringLiteral("labelStrong"), {sansFamily, 13, 600}},
        {QStringLiteral("bodyMediumItalic"), {sansFamily, 13, 400, 0, false, true}},
        {QStringLiteral("rowAction"), {sansFamily, 14, 600}},
        {QStringLiteral("link"), {sansFamily, 14, 400, 0, false, false, true}},
        {QStringLiteral("popoverName"), {displayFamily, 18, 700}},
        {QStringLiteral("sheetTitle"), {sansFamily, 20, 700}},
        {QStringLiteral("countdown"), {sansFamily, 26, 700}},
        {QStringLiteral("dialogButton"), {sansFamily, 15, 600}},
        {QStringLiteral("dialogButtonQuiet"), {sansFamily, 15, 500}},
        {QStringLiteral("toastTitle"), {sansFamily, 15, 700}},
        {QStringLiteral("brandName"), {sansFamily, 22, 700}},
        {QStringLiteral("brandWelcome"), {displayFamily, 44, 400}},
        {QStringLiteral("lead"), {sansFamily, 16, 400}},
        {QStringLiteral("fineprint"), {sansFamily, 11, 400}},
        {QStringLiteral("pinTitle"), {sansFamily, 28, 700}},
        {QStringLiteral("keypadDigit"), {sansFamily, 26, 500}},
        {QStringLiteral("numpadDigit"), {sansFamily, 24, 600}},
        {QStringLiteral("codeInput"), {sansFamily, 22, 700}},
        // Text read character by character (a stored entry that could not be read), in the system's
        // fixed-pitch face.
        {QStringLiteral("captionMono"), {QStringLiteral("monospace"), 12, 400}},
        // Weights of the sizes above, for badges, table cells and triggers.
        {QStringLiteral("chipStrong"), {sansFamily, 11, 600}},
        {QStringLiteral("chipBold"), {sansFamily, 11, 700}},
        {QStringLiteral("chipLink"), {sansFamily, 11, 400, 0, false, false, true}},
        {QStringLiteral("captionBold"), {sansFamily, 12, 700}},
        {QStringLiteral("captionSpaced"), {sansFamily, 12, 600, 1}},
        {QStringLiteral("reportSectionTitle"), {displayFamily, 18, 600}},
        {QStringLiteral("reportStripTitle"), {displayFamily, 15, 600}},
        {QStringLiteral("reportTileLabel"), {sansFamily, 11, 600, 1.2}},
        {QStringLiteral("reportRailGroup"), {sansFamily, 11, 800, 1.6}},
        {QStringLiteral("labelMedium"), {sansFamily, 13, 500}},
        {QStringLiteral("badgeBold"), {sansFamily, 10, 800}},
        {QStringLiteral("overline"), {sansFamily, 10, 700, 1.4}},
        {QStringLiteral("bodyStrong"), {sansFamily, 13, 600}},
        {QStringLiteral("bodyCompactBold"), {sansFamily, 14, 700}},
        {QStringLiteral("leadStrong"), {sansFamily, 16, 600}},
        {QStringLiteral("leadBold"), {sansFamily, 16, 700}},
        {QStringLiteral("bodyBold"), {sansFamily, 13, 700}},
        {QStringLiteral("priceLarge"), {sansFamily, 17, 700}},
        {QStringLiteral("heading"), {sansFamily, 18, 400}},
        {QStringLiteral("headingStrong"), {sansFamily, 18, 600}},
        {QStringLiteral("headingBold"), {sansFamily, 18, 700}},
        {QStringLiteral("headline"), {sansFamily, 20, 400}},
        {QStringLiteral("glyphMedium"), {sansFamily, 24, 400}},
        {QStringLiteral("figureBold"), {sansFamily, 24, 700}},
        {QStringLiteral("glyphLarge"), {sansFamily, 30, 400}},
        {QStringLiteral("amountDisplay"), {sansFamily, 34, 700}},
        {QStringLiteral("glyphHuge"), {sansFamily, 56, 400}},
        {QStringLiteral("linkStrong"), {sansFamily, 13, 600, 0, false, false, true}},
        {QStringLiteral("badgeStrong"), {sansFamily, 10, 600}},
        {QStringLiteral("badgeHeavy"), {sansFamily, 10, 900}},
        {QStringLiteral("vipLabel"), {sansFamily, 10, 900, 0.6}},
        // The hint card of a tour step and the tour mode strip.
        {QStringLiteral("tourProgress"), {sansFamily, 20, 400}},
        {QStringLiteral("tourTitle"), {sansFamily, 28, 800}},
        {QStringLiteral("tourBody"), {sansFamily, 24, 400}},
        {QStringLiteral("tourBanner"), {sansFamily, 16, 600}},
        // The first-run pages (onboarding, sign-in, connecting to a primary): display titles in the
        // serif, the rest in the body face.
        {QStringLiteral("firstRunDisplay"), {displayFamily, 38, 600}},
        {QStringLiteral("firstRunDisplayDark"), {displayFamily, 30, 700}},
        {QStringLiteral("firstRunStatement"), {displayFamily, 30, 600}},
        {QStringLiteral("firstRunCardTitle"), {sansFamily, 20, 700}},
        {QStringLiteral("firstRunStep"), {sansFamily, 18, 600}},
        {QStringLiteral("firstRunLead"), {sansFamily, 18, 600}},
        {QStringLiteral("firstRunField"), {sansFamily, 15, 400}},
        {QStringLiteral("firstRunBrand"), {sansFamily, 15, 700}},
        {QStringLiteral("firstRunBody"), {sansFamily, 14, 400}},
        {QStringLiteral("firstRunOutline"), {sansFamily, 14, 600}},
        {QStringLiteral("firstRunButton"), {sansFamily, 13, 600}},
        {QStringLiteral("firstRunTagline"), {sansFamily, 13, 400}},
        {QStringLiteral("firstRunSmall"), {sansFamily, 12, 600}},
        {QStringLiteral("firstRunLink"), {sansFamily, 13, 600, 0, false, false, true}},
        {QStringLiteral("firstRunKeyDigit"), {sansFamily, 24, 700}},
        {QStringLiteral("firstRunKeyClear"), {sansFamily, 18, 600}},
    };
    // constFind() never inserts, and the table is not modified after it is built, so the address
    // of the entry stays valid for callers that keep it.
    const auto it = styles.constFind(name);
    return it == styles.cend() ? nullptr : &it.value();
}

// Always gives a usable style: an unknown name, such as a misspelled one, gets "bodyLarge", which
// is the sans family at size 15 and weight 400. Callers that must notice an unknown name should
// use findAppTextStyle() and test for null.
AppTextStyle appTextStyle(const QString& name) {
    if (const AppTextStyle* s = findAppTextStyle(name))
        return *s;
    // The result is used without a test, so "bodyLarge" has to remain in the table under exactly
    // this name.
    return *findAppTextStyle(QStringLiteral("bodyLarge"));
}

// Takes the loaded value if there is one, then the last value that was loaded, then dark. If the
// state is not Loaded but lastLoaded is Light, the result stays Light, so the screen does not
// flash dark in between. With nothing ever loaded, the result is Dark.
ThemeMode resolveThemeMode(const ThemeModeState& state) {
    if (state.status == ThemeModeState::Status::Loaded && state.value)
        return *state.value;
    // Also reached when the status is Loaded but no value came with it.
    return state.lastLoaded.value_or(ThemeMode::Dark);
}

} // namespace glimmerpad
