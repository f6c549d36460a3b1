/*
 * Keeps the running theme of one QML engine and serves its colours as live properties. A colour
 * getter names a role; color() looks that role up in two prebuilt tables, dark and light, and
 * mixes the two entries while a switch is under way. The state behind this is small: the current
 * variant, the variant being left and how far the blend has come. setDark() sets all three, the
 * animation then moves only the blend, and each step emits colorsChanged so that bindings read
 * their colours again. Text styles are looked up by name instead, and textColor() joins the two
 * paths by picking text or mutedText. Spacing and radius values are constants and have no signal.
 */
#pragma once

#include "app/theme/app_palette.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QVariantAnimation>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <array>

// Forward declarations are enough here, because the class names both engines only as pointers or
// references; the source file includes the full headers.
class QJSEngine;
class QQmlEngine;

namespace glimmerpad {

// The active theme as QML sees it: every colour role of both variants, the text styles, and
// the switch between light and dark (animated over 200 ms, linearly, by blending every role).
// `animateChanges` is the switch of all the screens' motion: the theme's blend, every Behavior of
// the kit and the screens, entrances and loading pulses consult it. Screen tests turn it off, so a
// frame shows a settled screen at once (event feedback such as a shake and the toasts keep theirs).
// Each QML engine has its own (its QML singleton, owned by the engine); the shell sets the mode of
// the one its screens show in.
class ThemeController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(bool animateChanges READ animateChanges WRITE setAnimateChanges NOTIFY animateChangesChanged)
    Q_PROPERTY(QString sansFamily READ sansFamily CONSTANT)
    Q_PROPERTY(QString displayFamily READ displayFamily CONSTANT)
    Q_PROPERTY(int space3xs READ space3xs CONSTANT)
    Q_PROPERTY(int space2xs READ space2xs CONSTANT)
    Q_PROPERTY(int spaceXs READ spaceXs CONSTANT)
    Q_PROPERTY(int spaceSm READ spaceSm CONSTANT)
    Q_PROPERTY(int spaceMd READ spaceMd CONSTANT)
    Q_PROPERTY(int spaceLg READ spaceLg CONSTANT)
    Q_PROPERTY(int spaceXl READ spaceXl CONSTANT)
    Q_PROPERTY(int space2xl READ space2xl CONSTANT)
    Q_PROPERTY(int space3xl READ space3xl CONSTANT)
    Q_PROPERTY(int space4xl READ space4xl CONSTANT)
    Q_PROPERTY(int space5xl READ space5xl CONSTANT)
    Q_PROPERTY(int space6xl READ space6xl CONSTANT)
    Q_PROPERTY(int radiusXs READ radiusXs CONSTANT)
    Q_PROPERTY(int radiusSm READ radiusSm CONSTANT)
    Q_PROPERTY(int radiusMd READ radiusMd CONSTANT)
    Q_PROPERTY(int radiusLg READ radiusLg CONSTANT)
    Q_PROPERTY(int radiusXl READ radiusXl CONSTANT)
    Q_PROPERTY(int radius2xl READ radius2xl CONSTANT)
    Q_PROPERTY(int radius3xl READ radius3xl CONSTANT)
    Q_PROPERTY(int radius4xl READ radius4xl CONSTANT)
    Q_PROPERTY(QColor accent READ accent NOTIFY colorsChanged)
    Q_PROPERTY(QColor primaryText READ primaryText NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY colorsChanged)
    Q_PROPERTY(QColor tertiaryText READ tertiaryText NOTIFY colorsChanged)
    Q_PROPERTY(QColor cardSurface READ cardSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor raisedFill READ raisedFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor border READ border NOTIFY colorsChanged)
    Q_PROPERTY(QColor success READ success NOTIFY colorsChanged)
    Q_PROPERTY(QColor warning READ warning NOTIFY colorsChanged)
    Q_PROPERTY(QColor danger READ danger NOTIFY colorsChanged)
    Q_PROPERTY(QColor accentText READ accentText NOTIFY colorsChanged)
    Q_PROPERTY(QColor softAccentFill READ softAccentFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor panelBackground READ panelBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor divider READ divider NOTIFY colorsChanged)
    Q_PROPERTY(QColor controlOutline READ controlOutline NOTIFY colorsChanged)
    Q_PROPERTY(QColor softSuccessFill READ softSuccessFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor controlText READ controlText NOTIFY colorsChanged)
    Q_PROPERTY(QColor error READ error NOTIFY colorsChanged)
    Q_PROPERTY(QColor accentTrack READ accentTrack NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY colorsChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY colorsChanged)
    Q_PROPERTY(QColor inputFill READ inputFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor hintText READ hintText NOTIFY colorsChanged)
    Q_PROPERTY(QColor text READ text NOTIFY colorsChanged)
    Q_PROPERTY(QColor mutedText READ mutedText NOTIFY colorsChanged)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onError READ onError NOTIFY colorsChanged)
    Q_PROPERTY(QColor translucentCardFill READ translucentCardFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor cardOutline READ cardOutline NOTIFY colorsChanged)
    Q_PROPERTY(QColor innerControlFill READ innerControlFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor toastSuccess READ toastSuccess NOTIFY colorsChanged)
    Q_PROPERTY(QColor toastError READ toastError NOTIFY colorsChanged)
    Q_PROPERTY(QColor toastWarning READ toastWarning NOTIFY colorsChanged)
    Q_PROPERTY(QColor noticeStandardFill READ noticeStandardFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor noticeStandardText READ noticeStandardText NOTIFY colorsChanged)
    Q_PROPERTY(QColor noticeWarningFill READ noticeWarningFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor noticeWarningText READ noticeWarningText NOTIFY colorsChanged)
    Q_PROPERTY(QColor noticeErrorFill READ noticeErrorFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor noticeErrorText READ noticeErrorText NOTIFY colorsChanged)
    Q_PROPERTY(QColor glassFill READ glassFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor glassBorder READ glassBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor ambientTop READ ambientTop NOTIFY colorsChanged)
    Q_PROPERTY(QColor ambientBottom READ ambientBottom NOTIFY colorsChanged)
    Q_PROPERTY(QColor ambientTint READ ambientTint NOTIFY colorsChanged)
    Q_PROPERTY(QColor allergyFill READ allergyFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor selection READ selection NOTIFY colorsChanged)
    Q_PROPERTY(QColor navigationIndicator READ navigationIndicator NOTIFY colorsChanged)
    Q_PROPERTY(QColor switchTrackOn READ switchTrackOn NOTIFY colorsChanged)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY colorsChanged)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY colorsChanged)
    Q_PROPERTY(QColor clear READ clear NOTIFY colorsChanged)
    Q_PROPERTY(QColor selectedRowFill READ selectedRowFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor scrimStrong READ scrimStrong NOTIFY colorsChanged)
    Q_PROPERTY(QColor scrimLight READ scrimLight NOTIFY colorsChanged)
    Q_PROPERTY(QColor onBrand READ onBrand NOTIFY colorsChanged)
    Q_PROPERTY(QColor brandTop READ brandTop NOTIFY colorsChanged)
    Q_PROPERTY(QColor brandBottom READ brandBottom NOTIFY colorsChanged)
    Q_PROPERTY(QColor onShift READ onShift NOTIFY colorsChanged)
    Q_PROPERTY(QColor onShiftFill READ onShiftFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor offShiftText READ offShiftText NOTIFY colorsChanged)
    Q_PROPERTY(QColor offShiftFill READ offShiftFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor leave READ leave NOTIFY colorsChanged)
    Q_PROPERTY(QColor pressedFill READ pressedFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor dotOutline READ dotOutline NOTIFY colorsChanged)
    Q_PROPERTY(QColor sheetFill READ sheetFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor sheetOutline READ sheetOutline NOTIFY colorsChanged)
    Q_PROPERTY(QColor signInCard READ signInCard NOTIFY colorsChanged)
    Q_PROPERTY(QColor signInCardOutline READ signInCardOutline NOTIFY colorsChanged)
    Q_PROPERTY(QColor signInTitle READ signInTitle NOTIFY colorsChanged)
    Q_PROPERTY(QColor signInBody READ signInBody NOTIFY colorsChanged)
    Q_PROPERTY(QColor signInError READ signInError NOTIFY colorsChanged)
    Q_PROPERTY(QColor signInButtonTop READ signInButtonTop NOTIFY colorsChanged)
    Q_PROPERTY(QColor signInButtonBottom READ signInButtonBottom NOTIFY colorsChanged)
    Q_PROPERTY(QColor signInOutlineFill READ signInOutlineFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor signInOutlinePressed READ signInOutlinePressed NOTIFY colorsChanged)
    Q_PROPERTY(QColor signInOutlineBorder READ signInOutlineBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor signInOutlineText READ signInOutlineText NOTIFY colorsChanged)
    Q_PROPERTY(QColor bootBackground READ bootBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor bootAlert READ bootAlert NOTIFY colorsChanged)
    Q_PROPERTY(QColor bootText READ bootText NOTIFY colorsChanged)
    Q_PROPERTY(QColor bootMutedText READ bootMutedText NOTIFY colorsChanged)
    Q_PROPERTY(QColor bootFaintText READ bootFaintText NOTIFY colorsChanged)
    Q_PROPERTY(QColor bootButton READ bootButton NOTIFY colorsChanged)
    Q_PROPERTY(QColor bootButtonText READ bootButtonText NOTIFY colorsChanged)
    Q_PROPERTY(QColor menuServiceAccent READ menuServiceAccent NOTIFY colorsChanged)
    Q_PROPERTY(QColor menuProductAccent READ menuProductAccent NOTIFY colorsChanged)
    Q_PROPERTY(QColor stockHealthy READ stockHealthy NOTIFY colorsChanged)
    Q_PROPERTY(QColor stockLow READ stockLow NOTIFY colorsChanged)
    Q_PROPERTY(QColor stockOut READ stockOut NOTIFY colorsChanged)
    Q_PROPERTY(QColor destructiveAction READ destructiveAction NOTIFY colorsChanged)
    Q_PROPERTY(QColor reportInk READ reportInk NOTIFY colorsChanged)
    Q_PROPERTY(QColor reportBody READ reportBody NOTIFY colorsChanged)
    Q_PROPERTY(QColor reportMuted READ reportMuted NOTIFY colorsChanged)
    Q_PROPERTY(QColor reportHairline READ reportHairline NOTIFY colorsChanged)
    Q_PROPERTY(QColor reportPlaceholder READ reportPlaceholder NOTIFY colorsChanged)
    Q_PROPERTY(QColor reportPositive READ reportPositive NOTIFY colorsChanged)
    Q_PROPERTY(QColor reportNegative READ reportNegative NOTIFY colorsChanged)
    Q_PROPERTY(QColor reportAnomaly READ reportAnomaly NOTIFY colorsChanged)
    Q_PROPERTY(QColor reportTileFill READ reportTileFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor reportTileBorder READ reportTileBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor reportCardFill READ reportCardFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor reportCardBorder READ reportCardBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor reportCardShadow READ reportCardShadow NOTIFY colorsChanged)
    Q_PROPERTY(QColor reportRowStripe READ reportRowStripe NOTIFY colorsChanged)
    Q_PROPERTY(QColor reportBarFill READ reportBarFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor reportStripFill READ reportStripFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor apptConflict READ apptConflict NOTIFY colorsChanged)
    Q_PROPERTY(QColor apptOverflow READ apptOverflow NOTIFY colorsChanged)
    Q_PROPERTY(QColor apptAvatar READ apptAvatar NOTIFY colorsChanged)
    Q_PROPERTY(QColor apptVip READ apptVip NOTIFY colorsChanged)
    Q_PROPERTY(QColor apptGridLine READ apptGridLine NOTIFY colorsChanged)
    Q_PROPERTY(QColor apptShading READ apptShading NOTIFY colorsChanged)
    Q_PROPERTY(QColor apptAxisText READ apptAxisText NOTIFY colorsChanged)
    Q_PROPERTY(QColor dashboardAccent READ dashboardAccent NOTIFY colorsChanged)
    Q_PROPERTY(QColor dashboardWarning READ dashboardWarning NOTIFY colorsChanged)
    Q_PROPERTY(QColor dashboardBarWarning READ dashboardBarWarning NOTIFY colorsChanged)
    Q_PROPERTY(QColor dashboardLeave READ dashboardLeave NOTIFY colorsChanged)
    Q_PROPERTY(QColor dashboardQuickSale READ dashboardQuickSale NOTIFY colorsChanged)
    // The turn sheet's cells: a booked one's grey and a waiting one's amber.
    Q_PROPERTY(QColor turnScheduled READ turnScheduled NOTIFY colorsChanged)
    Q_PROPERTY(QColor turnWaiting READ turnWaiting NOTIFY colorsChanged)
    // The first-run pages (onboarding, sign-in, connecting to a primary).
    Q_PROPERTY(QColor firstRunBrand READ firstRunBrand NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunIndigo READ firstRunIndigo NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunDeepIndigo READ firstRunDeepIndigo NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunOutlinePressedText READ firstRunOutlinePressedText NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunMist READ firstRunMist NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunHaze READ firstRunHaze NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunCard READ firstRunCard NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunInk READ firstRunInk NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunBody READ firstRunBody NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunMuted READ firstRunMuted NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunDimmedText READ firstRunDimmedText NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunHairline READ firstRunHairline NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunDisabledBorder READ firstRunDisabledBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunBackHoverBorder READ firstRunBackHoverBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunBackPressedBorder READ firstRunBackPressedBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunError READ firstRunError NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunSignInFocus READ firstRunSignInFocus NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunFocusGlow READ firstRunFocusGlow NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunSuccessCard READ firstRunSuccessCard NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunOfflineFill READ firstRunOfflineFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunAmber READ firstRunAmber NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunShadow READ firstRunShadow NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunBgTop READ firstRunBgTop NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunBgBottom READ firstRunBgBottom NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunBgGlow READ firstRunBgGlow NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunOrb READ firstRunOrb NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunGrain READ firstRunGrain NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunGlassFill READ firstRunGlassFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunGlassBorder READ firstRunGlassBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunGlassShadow READ firstRunGlassShadow NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunTitle READ firstRunTitle NOTIFY colorsChanged)
    Q_PROPERTY(QColor firstRunSubtitle READ firstRunSubtitle NOTIFY colorsChanged)

public:
    // Each enumerator is also the index of its colour in the tables of theme_controller.cpp, and
    // Count, which must stay last, gives their size. A new role needs four things: an enumerator
    // before Count, a set() line in buildTable(), a getter and a Q_PROPERTY. Without the set()
    // line the entry stays a default-constructed, invalid QColor, and the compiler does not
    // complain. The order is otherwise free, since both sides use the names. The enum is not
    // registered with the meta-object system, so QML reaches colours through the properties.
    enum class Role { accent, primaryText, secondaryText, tertiaryText, cardSurface, raisedFill, border, success, warning, danger, accentText, softAccentFill, panelBackground, pageBackground, divider, controlOutline, softSuccessFill, controlText, error, accentTrack, secondary, surface, inputFill, hintText, text, mutedText, onPrimary, onError, translucentCardFill, cardOutline, innerControlFill, toastSuccess, toastError, toastWarning, noticeStandardFill, noticeStandardText, noticeWarningFill, noticeWarningText, noticeErrorFill, noticeErrorText, glassFill, glassBorder, ambientTop, ambientBottom, ambientTint, allergyFill, selection, navigationIndicator, switchTrackOn, scrim, shadow, clear, selectedRowFill, scrimStrong, scrimLight, onBrand, brandTop, brandBottom, onShift, onShiftFill, offShiftText, offShiftFill, leave, pressedFill, dotOutline, sheetFill, sheetOutline, signInCard, signInCardOutline, signInTitle, signInBody, signInError, signInButtonTop, signInButtonBottom, signInOutlineFill, signInOutlinePressed, signInOutlineBorder, signInOutlineText, bootBackground, bootAlert, bootText, bootMutedText, bootFaintText, bootButton, bootButtonText, menuServiceAccent, menuProductAccent, stockHealthy, stockLow, stockOut, destructiveAction, reportInk, reportBody, reportMuted, reportHairline, reportPlaceholder, reportPositive, reportNegative, reportAnomaly, reportTileFill, reportTileBorder, reportCardFill, reportCardBorder, reportCardShadow, reportRowStripe, reportBarFill, reportStripFill, apptConflict, apptOverflow, apptAvatar, apptVip, apptGridLine, apptShading, apptAxisText, dashboardAccent, dashboardWarning, dashboardBarWarning, dashboardLeave, dashboardQuickSale, turnScheduled, turnWaiting, firstRunBrand, firstRunIndigo, firstRunDeepIndigo, firstRunOutlinePressedText, firstRunMist, firstRunHaze, firstRunCard, firstRunInk, firstRunBody, firstRunMuted, firstRunDimmedText, firstRunHairline, firstRunDisabledBorder, firstRunBackHoverBorder, firstRunBackPressedBorder, firstRunError, firstRunSignInFocus, firstRunFocusGlow, firstRunSuccessCard, firstRunOfflineFill, firstRunAmber, firstRunShadow, firstRunBgTop, firstRunBgBottom, firstRunBgGlow, firstRunOrb, firstRunGrain, firstRunGlassFill, firstRunGlassBorder, firstRunGlassShadow, firstRunTitle, firstRunSubtitle, Count };

    // Loads the application's fonts first, so a controller exists only after that call has been
    // made. It then sets the animation up to run from 0 to 1 and connects its value to blend_;
    // every value it reports emits colorsChanged. Nothing is started here: the new object is
    // settled on the dark variant.
    explicit ThemeController(QObject* parent = nullptr);
    // Uses neither pointer and returns a new controller without a parent on every call, so whoever
    // receives it must take ownership. To reach the theme an engine already has, call of()
    // instead.
    static ThemeController* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);
    // The engine's own (made when first asked for).
    static ThemeController* of(QQmlEngine& engine);

    // The variant being switched to, not what is on screen at the moment. Right after an animated
    // setDark(false) this is already false, while blend_ is 0 and color() still answers the dark
    // colours.
    bool dark() const { return dark_; }
    // setMode() ends here for all three modes; for System it reads the window colour at the time
    // of the call and counts a lightness of 127 as dark and 128 as light. Asking for the current
    // variant returns early, without a signal or a restart of the blend. Otherwise the variants
    // and the blend are set before darkChanged and colorsChanged go out, so a binding that reacts
    // to either one reads matching state. With animateChanges off, blend_ goes straight to 1 and
    // the animation is not started.
    void setDark(bool dark);
    bool animateChanges() const { return animate_; }
    // Turning it off during a blend stops the animation, sets blend_ to 1 and emits colorsChanged
    // before animateChangesChanged, so the colours are settled by the time listeners hear of the
    // new setting. The explicit 1 is needed because a stopped animation leaves blend_ at its last
    // step. Turning it on starts nothing; the next setDark() that changes the variant is the first
    // to animate.
    void setAnimateChanges(bool on);

    // Applies the theme-mode setting; System follows the platform's colour scheme.
    void setMode(ThemeMode mode);

    // The namespace must be spelled out: inside the class the plain name would find this method
    // rather than the constant from app_fonts.h. fromLatin1 turns that constant into the QString
    // which QML expects.
    QString sansFamily() const { return QString::fromLatin1(glimmerpad::sansFamily); }
    // Qualified for the same reason as sansFamily(). Both are CONSTANT properties, so a binding
    // reads the family once and is not told of any later change.
    QString displayFamily() const { return QString::fromLatin1(glimmerpad::displayFamily); }

    // The spacing scale (gaps, paddings, margins) and the corner radius scale, in design units of
    // the 1280 x 800 canvas: a screen scales them as it scales any size, `spacing: Ui.w(Theme.spaceSm)`,
    // `radius: Ui.r(Theme.radiusLg)`. A pill or a circle takes half its height, not a token.
    static constexpr int space3xs() { return 2; }
    // These are static and constexpr, so C++ code can use a token without a theme object, even in
    // a constant expression, while QML reads the same number as a property of Theme.
    static constexpr int space2xs() { return 4; }
    static constexpr int spaceXs() { return 6; }
    static constexpr int spaceSm() { return 8; }
    static constexpr int spaceMd() { return 10; }
    static constexpr int spaceLg() { return 12; }
    static constexpr int spaceXl() { return 14; }
    static constexpr int space2xl() { return 16; }
    // From here the spacing grows by 4 a step instead of 2: 16 is followed by 20, 24, 28 and 32.
    static constexpr int space3xl() { return 20; }
    static constexpr int space4xl() { return 24; }
    static constexpr int space5xl() { return 28; }
    static constexpr int space6xl() { return 32; }
    // The radius scale shares its numbers with the spacing scale under the same suffixes, except
    // here: radiusXs is 4 while spaceXs is 6. The two are therefore not interchangeable by name.
    static constexpr int radiusXs() { return 4; }
    static constexpr int radiusSm() { return 8; }
    static constexpr int radiusMd() { return 10; }
    static constexpr int radiusLg() { return 12; }
    static constexpr int radiusXl() { return 14; }
    // As with the spacing, 16 is the last value reached by a step of 2; the two larger radii are
    // 20 and 24.
    static constexpr int radius2xl() { return 16; }
    static constexpr int radius3xl() { return 20; }
    static constexpr int radius4xl() { return 24; }

    // The three below take a style's name; an unknown name prints a QML warning naming it and the
    // line that asked, and answers the body style.
    // {family, size, weight, letterSpacing, muted} of a named text style, in design units.
    Q_INVOKABLE QVariantMap textStyle(const QString& name) const;
    // The font of a named text style at a scale (pass Ui.sx, so the binding follows resizes).
    Q_INVOKABLE QFont font(const QString& name, double scale = 1.0) const;
    // The colour a named text style is drawn in.
    Q_INVOKABLE QColor textColor(const QString& name) const;
    // A colour of the theme at another opacity (a tinted fill or outline of a role).
    Q_INVOKABLE QColor withAlpha(const QColor& color, double alpha) const;

    // The colour to draw now. At a blend of 1 or more it returns the current variant's entry
    // without mixing; below that it passes the entry of fromDark_, the entry of dark_ and blend_
    // to lerpColor(). For example, 50 ms into a 200 ms switch blend_ is about 0.25, so a quarter
    // of the way has been covered. Role::Count is not a colour and must not be passed, as the
    // table lookup does not check its index.
    QColor color(Role role) const;
    // The settled colour of one variant, whatever the controller is showing: toastSuccess is
    // 0x6BAF7A for dark and 0x3E8465 for light even in mid-blend. Both tables are built together
    // on the first call and kept for the life of the process, shared by all controllers. A later
    // change to the inputs they were built from would not reach them.
    static QColor colorOf(Role role, bool dark);

    // Taken from AppPalette. AppThemeInputs has an accent of its own, which has no getter here but
    // is the base of selection and navigationIndicator; changing one of the two accents leaves the
    // other as it was.
    QColor accent() const { return color(Role::accent); }
    QColor primaryText() const { return color(Role::primaryText); }
    QColor secondaryText() const { return color(Role::secondaryText); }
    QColor tertiaryText() const { return color(Role::tertiaryText); }
    QColor cardSurface() const { return color(Role::cardSurface); }
    QColor raisedFill() const { return color(Role::raisedFill); }
    QColor border() const { return color(Role::border); }
    QColor success() const { return color(Role::success); }
    QColor warning() const { return color(Role::warning); }
    QColor danger() const { return color(Role::danger); }
    QColor accentText() const { return color(Role::accentText); }
    QColor softAccentFill() const { return color(Role::softAccentFill); }
    QColor panelBackground() const { return color(Role::panelBackground); }
    // Both AppPalette and AppThemeInputs hold a pageBackground, and this is the palette's. The one
    // in the inputs shows up only through onPrimary, in the dark variant.
    QColor pageBackground() const { return color(Role::pageBackground); }
    QColor divider() const { return color(Role::divider); }
    QColor controlOutline() const { return color(Role::controlOutline); }
    QColor softSuccessFill() const { return color(Role::softSuccessFill); }
    QColor controlText() const { return color(Role::controlText); }
    // The roles from here to onError come from AppThemeInputs, not from the palette.
    QColor error() const { return color(Role::error); }
    QColor accentTrack() const { return color(Role::accentTrack); }
    QColor secondary() const { return color(Role::secondary); }
    QColor surface() const { return color(Role::surface); }
    QColor inputFill() const { return color(Role::inputFill); }
    QColor hintText() const { return color(Role::hintText); }
    // The colour textColor() answers for a style that is not marked muted, which makes it the
    // usual text colour of the named styles.
    QColor text() const { return color(Role::text); }
    // The other answer of textColor(), for styles whose muted flag is set.
    QColor mutedText() const { return color(Role::mutedText); }
    // Computed by the inputs, not stored in them: the dark variant uses its own page background,
    // the light one uses white.
    QColor onPrimary() const { return color(Role::onPrimary); }
    // Chosen by variant like onPrimary, but from fixed colours: black in dark, white in light.
    QColor onError() const { return color(Role::onError); }
    // This and the next two come from DashboardThemeExtension. Its own lerp() is not used for
    // them; the table holds the settled values and color() blends them like any other role.
    QColor translucentCardFill() const { return color(Role::translucentCardFill); }
    QColor cardOutline() const { return color(Role::cardOutline); }
    QColor innerControlFill() const { return color(Role::innerControlFill); }
    QColor toastSuccess() const { return color(Role::toastSuccess); }
    QColor toastError() const { return color(Role::toastError); }
    QColor toastWarning() const { return color(Role::toastWarning); }
    QColor noticeStandardFill() const { return color(Role::noticeStandardFill); }
    QColor noticeStandardText() const { return color(Role::noticeStandardText); }
    QColor noticeWarningFill() const { return color(Role::noticeWarningFill); }
    QColor noticeWarningText() const { return color(Role::noticeWarningText); }
    QColor noticeErrorFill() const { return color(Role::noticeErrorFill); }
    QColor noticeErrorText() const { return color(Role::noticeErrorText); }
    // The 75 % opacity is already part of the colour, in both variants. Passing it through
    // withAlpha() replaces that opacity; it does not multiply it.
    QColor glassFill() const { return color(Role::glassFill); }
    QColor glassBorder() const { return color(Role::glassBorder); }
    // In the light variant this equals ambientBottom (0xF3F2F6), so a gradient between the two is
    // flat; only the dark variant has two different ends.
    QColor ambientTop() const { return color(Role::ambientTop); }
    QColor ambientBottom() const { return color(Role::ambientBottom); }
    // The palette's accent at 10 % in dark and 14 % in light, so a change to that accent carries
    // over to this tint.
    QColor ambientTint() const { return color(Role::ambientTint); }
    QColor allergyFill() const { return color(Role::allergyFill); }
    // The accent of the theme inputs at 30 %; navigationIndicator uses the same base at 15 %.
    QColor selection() const { return color(Role::selection); }
    QColor navigationIndicator() const { return color(Role::navigationIndicator); }
    // Differs from accentTrack only in opacity: the same base colour at 40 %.
    QColor switchTrackOn() const { return color(Role::switchTrackOn); }
    // Black at 45 %, between scrimLight at 40 % and scrimStrong at 55 %. The three do not depend
    // on the variant, so a barrier keeps its tone through a theme switch.
    QColor scrim() const { return color(Role::scrim); }
    QColor shadow() const { return color(Role::shadow); }
    // Fully transparent in both variants, so blending has no visible effect on it. It is a valid
    // colour with zero opacity, unlike a default-constructed QColor, which is invalid.
    QColor clear() const { return color(Role::clear); }
    // Tinted from the palette's accent at 12 %, whereas navigationIndicator starts from the accent
    // of the theme inputs.
    QColor selectedRowFill() const { return color(Role::selectedRowFill); }
    QColor scrimStrong() const { return color(Role::scrimStrong); }
    QColor scrimLight() const { return color(Role::scrimLight); }
    QColor onBrand() const { return color(Role::onBrand); }
    QColor brandTop() const { return color(Role::brandTop); }
    QColor brandBottom() const { return color(Role::brandBottom); }
    QColor onShift() const { return color(Role::onShift); }
    // The dark fill is the onShift green at 16 %, so the surface below shows through; the light
    // one is an opaque pale green. Opacity therefore changes along with the colour when the theme
    // is switched.
    QColor onShiftFill() const { return color(Role::onShiftFill); }
    QColor offShiftText() const { return color(Role::offShiftText); }
    QColor offShiftFill() const { return color(Role::offShiftFill); }
    // One orange for both variants, kept apart from dashboardLeave, which has a different red for
    // each.
    QColor leave() const { return color(Role::leave); }
    QColor pressedFill() const { return color(Role::pressedFill); }
    QColor dotOutline() const { return color(Role::dotOutline); }
    QColor sheetFill() const { return color(Role::sheetFill); }
    // In dark this is the palette's accent at 35 %, in light an opaque lavender grey.
    QColor sheetOutline() const { return color(Role::sheetOutline); }
    QColor signInCard() const { return color(Role::signInCard); }
    QColor signInCardOutline() const { return color(Role::signInCardOutline); }
    QColor signInTitle() const { return color(Role::signInTitle); }
    QColor signInBody() const { return color(Role::signInBody); }
    // The same red as the light variant's toastError, but it does not change in dark, because the
    // card it is drawn on stays white there too.
    QColor signInError() const { return color(Role::signInError); }
    QColor signInButtonTop() const { return color(Role::signInButtonTop); }
    QColor signInButtonBottom() const { return color(Role::signInButtonBottom); }
    QColor signInOutlineFill() const { return color(Role::signInOutlineFill); }
    QColor signInOutlinePressed() const { return color(Role::signInOutlinePressed); }
    QColor signInOutlineBorder() const { return color(Role::signInOutlineBorder); }
    QColor signInOutlineText() const { return color(Role::signInOutlineText); }
    QColor bootBackground() const { return color(Role::bootBackground); }
    QColor bootAlert() const { return color(Role::bootAlert); }
    QColor bootText() const { return color(Role::bootText); }
    // White at 70 %, with bootFaintText at 50 %. Over the black bootBackground they come out as
    // greys of about 179 and 128 out of 255, and they depend on that background to look so.
    QColor bootMutedText() const { return color(Role::bootMutedText); }
    QColor bootFaintText() const { return color(Role::bootFaintText); }
    QColor bootButton() const { return color(Role::bootButton); }
    QColor bootButtonText() const { return color(Role::bootButtonText); }
    QColor menuServiceAccent() const { return color(Role::menuServiceAccent); }
    QColor menuProductAccent() const { return color(Role::menuProductAccent); }
    // Has the same values as toastSuccess, and stockOut the same as toastError, but they are
    // entries of their own: changing a toast colour does not recolour the stock marks.
    QColor stockHealthy() const { return color(Role::stockHealthy); }
    QColor stockLow() const { return color(Role::stockLow); }
    QColor stockOut() const { return color(Role::stockOut); }
    QColor destructiveAction() const { return color(Role::destructiveAction); }
    QColor reportInk() const { return color(Role::reportInk); }
    QColor reportBody() const { return color(Role::reportBody); }
    // Lies nearer to the background than reportBody in both variants: darker than it in dark,
    // lighter than it in light.
    QColor reportMuted() const { return color(Role::reportMuted); }
    QColor reportHairline() const { return color(Role::reportHairline); }
    QColor reportPlaceholder() const { return color(Role::reportPlaceholder); }
    QColor reportPositive() const { return color(Role::reportPositive); }
    QColor reportNegative() const { return color(Role::reportNegative); }
    QColor reportAnomaly() const { return color(Role::reportAnomaly); }
    // White in both variants, at 6 % in dark and 70 % in light, so only the opacity moves during a
    // switch. reportTileBorder works the same way, with 12 % and 85 %.
    QColor reportTileFill() const { return color(Role::reportTileFill); }
    QColor reportTileBorder() const { return color(Role::reportTileBorder); }
    QColor reportCardFill() const { return color(Role::reportCardFill); }
    QColor reportCardBorder() const { return color(Role::reportCardBorder); }
    QColor reportCardShadow() const { return color(Role::reportCardShadow); }
    // White at 2 % on dark and black at 1.5 % on light: the stripe lightens a dark row and darkens
    // a light one.
    QColor reportRowStripe() const { return color(Role::reportRowStripe); }
    QColor reportBarFill() const { return color(Role::reportBarFill); }
    // At 97 % nearly opaque, so rows passing under the sticky strip hardly show, while
    // reportBarFill lets a quarter of what lies beneath it through.
    QColor reportStripFill() const { return color(Role::reportStripFill); }
    QColor apptConflict() const { return color(Role::apptConflict); }
    QColor apptOverflow() const { return color(Role::apptOverflow); }
    QColor apptAvatar() const { return color(Role::apptAvatar); }
    QColor apptVip() const { return color(Role::apptVip); }
    QColor apptGridLine() const { return color(Role::apptGridLine); }
    // Stored fully opaque, in the same grey as apptAxisText. Whoever draws the shading has to
    // apply the 10 % opacity, for instance with withAlpha(); used as it is, the colour would cover
    // the grid.
    QColor apptShading() const { return color(Role::apptShading); }
    QColor apptAxisText() const { return color(Role::apptAxisText); }
    // Follows the palette's accent only in the dark variant; the light one is a fixed indigo, so
    // changing the light palette's accent does not reach the dashboard figures.
    QColor dashboardAccent() const { return color(Role::dashboardAccent); }
    QColor dashboardWarning() const { return color(Role::dashboardWarning); }
    // Equal to dashboardWarning in light (0x9D5C0F) and different only in dark, where the bar is
    // yellow and the figures are orange.
    QColor dashboardBarWarning() const { return color(Role::dashboardBarWarning); }
    QColor dashboardLeave() const { return color(Role::dashboardLeave); }
    QColor dashboardQuickSale() const { return color(Role::dashboardQuickSale); }
    QColor turnScheduled() const { return color(Role::turnScheduled); }
    QColor turnWaiting() const { return color(Role::turnWaiting); }
    // The first-run roles from here to firstRunShadow have one value for both variants, so a theme
    // switch does not touch them. The ones from firstRunBgTop on follow the variant, apart from
    // firstRunGrain.
    QColor firstRunBrand() const { return color(Role::firstRunBrand); }
    QColor firstRunIndigo() const { return color(Role::firstRunIndigo); }
    QColor firstRunDeepIndigo() const { return color(Role::firstRunDeepIndigo); }
    QColor firstRunOutlinePressedText() const { return color(Role::firstRunOutlinePressedText); }
    QColor firstRunMist() const { return color(Role::firstRunMist); }
    QColor firstRunHaze() const { return color(Role::firstRunHaze); }
    QColor firstRunCard() const { return color(Role::firstRunCard); }
    // Fixed near-black for text on firstRunCard, which stays white in dark as well. Text placed
    // straight on the backdrop needs firstRunTitle, which turns light in the dark variant.
    QColor firstRunInk() const { return color(Role::firstRunInk); }
    QColor firstRunBody() const { return color(Role::firstRunBody); }
    QColor firstRunMuted() const { return color(Role::firstRunMuted); }
    QColor firstRunDimmedText() const { return color(Role::firstRunDimmedText); }
    QColor firstRunHairline() const { return color(Role::firstRunHairline); }
    QColor firstRunDisabledBorder() const { return color(Role::firstRunDisabledBorder); }
    QColor firstRunBackHoverBorder() const { return color(Role::firstRunBackHoverBorder); }
    QColor firstRunBackPressedBorder() const { return color(Role::firstRunBackPressedBorder); }
    QColor firstRunError() const { return color(Role::firstRunError); }
    QColor firstRunSignInFocus() const { return color(Role::firstRunSignInFocus); }
    // Opaque in the table; its 20 % is applied where the glow is drawn. firstRunShadow is the
    // opposite case and already carries its 10 %, so the two cannot be used alike.
    QColor firstRunFocusGlow() const { return color(Role::firstRunFocusGlow); }
    QColor firstRunSuccessCard() const { return color(Role::firstRunSuccessCard); }
    QColor firstRunOfflineFill() const { return color(Role::firstRunOfflineFill); }
    QColor firstRunAmber() const { return color(Role::firstRunAmber); }
    QColor firstRunShadow() const { return color(Role::firstRunShadow); }
    // Equal to firstRunBgBottom in light, which makes that backdrop a single colour; the gradient
    // appears only in dark.
    QColor firstRunBgTop() const { return color(Role::firstRunBgTop); }
    QColor firstRunBgBottom() const { return color(Role::firstRunBgBottom); }
    QColor firstRunBgGlow() const { return color(Role::firstRunBgGlow); }
    QColor firstRunOrb() const { return color(Role::firstRunOrb); }
    QColor firstRunGrain() const { return color(Role::firstRunGrain); }
    // Opaque white in light but 82 % opaque in dark, where the backdrop and its glow show through
    // the card. firstRunCard is the plain white that does not follow the variant.
    QColor firstRunGlassFill() const { return color(Role::firstRunGlassFill); }
    QColor firstRunGlassBorder() const { return color(Role::firstRunGlassBorder); }
    QColor firstRunGlassShadow() const { return color(Role::firstRunGlassShadow); }
    // Shares its two values with reportInk: 0xF0EAE0 in dark and 0x111111 in light, the latter
    // also being firstRunInk.
    QColor firstRunTitle() const { return color(Role::firstRunTitle); }
    QColor firstRunSubtitle() const { return color(Role::firstRunSubtitle); }

signals:
    // Sent once for each real change of variant, when the switch begins and not when the blend
    // ends. No signal of this class marks the end of the blend.
    void darkChanged();
    void animateChangesChanged();
    // The single notify signal of every colour property, so one emission makes all bindings that
    // read a theme colour run again. During an animated switch that happens at each step of the
    // animation. A QML binding subscribes by reading a colour property; calling textColor() alone
    // does not subscribe it.
    void colorsChanged();

private:
    // The named style; an unknown name is a QML warning that names it and the calling line, and
    // answers the body style.
    AppTextStyle styleFor(const QString& name) const;

    // The variant in force or being blended towards. As it starts out true, a first setDark(true)
    // does nothing and sends no signal, while a first setDark(false) is a real switch and animates
    // if animate_ is on.
    bool dark_ = true;  // the first frames are dark until the setting has a value
    bool animate_ = true;
    // Starts at 1, so a new controller shows settled colours without any animation having run. The
    // animation writes it on each step; setDark() and setAnimateChanges() set it by hand, because
    // stopping the animation does not move it to either end.
    double blend_ = 1.0;  // 0: the previous variant, 1: the current one
    // The variant the blend starts from, read by color() only while blend_ is below 1. It equals
    // dark_ until the first switch; from then on it is the opposite of dark_, since setDark()
    // ignores a call that changes nothing.
    bool fromDark_ = true;
    // Held by value, so it ends together with the controller and its callback cannot outlive the
    // blend_ it writes to.
    QVariantAnimation animation_;
};

} // namespace glimmerpad
