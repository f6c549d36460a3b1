#include "app/theme/theme_controller.h"

#include "shared/l10n/app_fonts.h"
#include "shared/platform/engine_singletons.h"

#include <QGuiApplication>

#include <array>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QPalette>
#include <QRegularExpression>

namespace glimmerpad {

namespace {

// The theme's complaints about what a QML file asks of it read as that file's warnings.
Q_LOGGING_CATEGORY(lcThemeQml, "qml")

// "file.qml:12" of the QML line that called the theme, or empty outside a script.
QString qmlCaller(const QObject* theme) {
    QJSEngine* js = qjsEngine(theme);
    if (!js)
        return {};
    static const QRegularExpression frame(QStringLiteral(R"(@(\S+\.qml:\d+))"));
    const QString stack = js->evaluate(QStringLiteral("new Error().stack")).toString();
    const QRegularExpressionMatch m = frame.match(stack);
    return m.hasMatch() ? m.captured(1) : QString();
}

QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(float(opacity));
    return c;
}

using Role = ThemeController::Role;
using Table = std::array<QColor, size_t(Role::Count)>;

Table buildTable(bool dark) {
    const AppPalette& p = AppPalette::of(dark);
    const AppThemeInputs& t = AppThemeInputs::of(dark);
    const DashboardThemeExtension x = dark ? DashboardThemeExtension::dark() : DashboardThemeExtension::light();
    Table c;
    auto set = [&](Role r, QColor v) { c[size_t(r)] = v; };
    set(Role::accent, p.accent);
    set(Role::primaryText, p.primaryText);
    set(Role::secondaryText, p.secondaryText);
    set(Role::tertiaryText, p.tertiaryText);
    set(Role::cardSurface, p.cardSurface);
    set(Role::raisedFill, p.raisedFill);
    set(Role::border, p.border);
    set(Role::success, p.success);
    set(Role::warning, p.warning);
    set(Role::danger, p.danger);
    set(Role::accentText, p.accentText);
    set(Role::softAccentFill, p.softAccentFill);
    set(Role::panelBackground, p.panelBackground);
    set(Role::pageBackground, p.pageBackground);
    set(Role::divider, p.divider);
    set(Role::controlOutline, p.controlOutline);
    set(Role::softSuccessFill, p.softSuccessFill);
    set(Role::controlText, p.controlText);
    set(Role::error, t.error);
    set(Role::accentTrack, t.accentTrack);
    set(Role::secondary, t.secondary);
    set(Role::surface, t.surface);
    set(Role::inputFill, t.inputFill);
    set(Role::hintText, t.hintText);
    set(Role::text, t.text);
    set(Role::mutedText, t.mutedText);
    set(Role::onPrimary, t.onPrimary());
    set(Role::onError, t.onError());
    set(Role::translucentCardFill, x.translucentCardFill);
    set(Role::cardOutline, x.cardOutline);
    set(Role::innerControlFill, x.innerControlFill);
    // Toast cards: green and red follow the variant, amber is the same in both.
    set(Role::toastSuccess, dark ? QColor(0x6BAF7A) : QColor(0x3E8465));
    set(Role::toastError, dark ? QColor(0xBF6B6B) : QColor(0xD1584F));
    set(Role::toastWarning, QColor(0xD97706));
    // Header notice bar tones.
    set(Role::noticeStandardFill, dark ? QColor(0x3A3120) : QColor(0xE6E3FB));
    set(Role::noticeStandardText, dark ? QColor(0xEBDDBE) : QColor(0x2E2A6B));
    set(Role::noticeWarningFill, dark ? QColor(0x4A3413) : QColor(0xFDF0D5));
    set(Role::noticeWarningText, dark ? QColor(0xF6D08A) : QColor(0x5C3A0E));
    set(Role::noticeErrorFill, dark ? QColor(0x4A2222) : QColor(0xFBE1DE));
    set(Role::noticeErrorText, dark ? QColor(0xF2BDB8) : QColor(0x6E1F19));
    // Visual kit.
    set(Role::glassFill, dark ? withAlpha(QColor(0x1A1411), 0.75) : withAlpha(QColor(0xFFFFFF), 0.75));
    set(Role::glassBorder, dark ? withAlpha(QColor(0xFFFFFF), 0.09) : withAlpha(QColor(Qt::black), 0.07));
    set(Role::ambientTop, dark ? QColor(0x1F1813) : QColor(0xF3F2F6));
    set(Role::ambientBottom, dark ? QColor(0x0F0C0A) : QColor(0xF3F2F6));
    set(Role::ambientTint, withAlpha(p.accent, dark ? 0.10 : 0.14));
    set(Role::allergyFill, dark ? QColor(0xA6564F) : QColor(0xC2645C));
    set(Role::selection, withAlpha(t.accent, 0.30));
    set(Role::navigationIndicator, withAlpha(t.accent, 0.15));
    set(Role::switchTrackOn, withAlpha(t.accentTrack, 0.40));
    set(Role::scrim, withAlpha(QColor(Qt::black), 0.45));
    set(Role::shadow, withAlpha(QColor(Qt::black), dark ? 0.45 : 0.18));
    // No colour at all: a fill or stroke that is not drawn.
    set(Role::clear, QColor(Qt::transparent));
    // The chosen row of a list (the time clock's staff column).
    set(Role::selectedRowFill, withAlpha(p.accent, 0.12));
    // The darker barriers under the PIN dialogs and the idle warning.
    set(Role::scrimStrong, withAlpha(QColor(Qt::black), 0.55));
    // The lighter barrier under the clock roster.
    set(Role::scrimLight, withAlpha(QColor(Qt::black), 0.40));
    // Text and marks on the brand panel and on an accent avatar.
    set(Role::onBrand, QColor(Qt::white));
    // The sign-in screen's brand panel, top and bottom of its gradient.
    set(Role::brandTop, dark ? QColor(0x2A241C) : QColor(0x7066E0));
    set(Role::brandBottom, dark ? QColor(0x14120F) : QColor(0x4B3FC4));
    // The cash-session pill and the shift popover while a session is open.
    set(Role::onShift, dark ? QColor(0x6BAF7A) : QColor(0x2F7A57));
    set(Role::onShiftFill, dark ? withAlpha(QColor(0x6BAF7A), 0.16) : QColor(0xE4F4EA));
    // The pill while no session is open or nothing is known.
    set(Role::offShiftText, dark ? QColor(0x9E9488) : QColor(0x3A3A3F));
    set(Role::offShiftFill, dark ? QColor(0x332F27) : QColor(0xF4F4F4));
    // Time off that carries no colour of its own.
    set(Role::leave, QColor(0xE8833A));
    // A pressed key of the sign-in keypad.
    set(Role::pressedFill, dark ? QColor(0x3A342C) : QColor(0xE4E1EE));
    // An empty PIN dot.
    set(Role::dotOutline, dark ? QColor(0x5A534A) : QColor(0xC9C6D6));
    // The frosted cards of the PIN dialogs and the idle warning.
    set(Role::sheetFill, dark ? withAlpha(QColor::fromRgbF(0.09f, 0.08f, 0.07f), 0.95) : withAlpha(QColor(Qt::white), 0.96));
    set(Role::sheetOutline, dark ? withAlpha(p.accent, 0.35) : QColor(0xE6E3F0));
    // The sign-in dialog kit (the trouble, owner reset and success dialogs): a light card in both variants.
    set(Role::signInCard, QColor(Qt::white));
    set(Role::signInCardOutline, QColor(0xECEAF3));
    set(Role::signInTitle, QColor(0x1C1B22));
    set(Role::signInBody, QColor(0x4A4857));
    set(Role::signInError, QColor(0xD1584F));
    set(Role::signInButtonTop, QColor(0x7F76EA));
    set(Role::signInButtonBottom, QColor(0x6256D6));
    set(Role::signInOutlineFill, QColor(Qt::white));
    set(Role::signInOutlinePressed, QColor(0xF4F3F8));
    set(Role::signInOutlineBorder, QColor(0xDAD7E6));
    set(Role::signInOutlineText, QColor(0x3B3950));
    // The boot-failure screen, shown before the theme setting could be read: the same in both.
    set(Role::bootBackground, QColor(Qt::black));
    set(Role::bootAlert, QColor(0xE53935));
    set(Role::bootText, QColor(Qt::white));
    set(Role::bootMutedText, withAlpha(QColor(Qt::white), 0.7));
    set(Role::bootFaintText, withAlpha(QColor(Qt::white), 0.5));
    set(Role::bootButton, QColor(Qt::white));
    set(Role::bootButtonText, QColor(Qt::black));
    // The catalogue lists: services and their rows, and the price of every catalogue row.
    set(Role::menuServiceAccent, dark ? QColor(0xC9A96E) : QColor(0x7066E0));
    set(Role::menuProductAccent, dark ? QColor(0x6BAF7A) : QColor(0x2E7D52));
    set(Role::stockHealthy, dark ? QColor(0x6BAF7A) : QColor(0x3E8465));
    set(Role::stockLow, dark ? QColor(0xD4854A) : QColor(0xD69A57));
    set(Role::stockOut, dark ? QColor(0xBF6B6B) : QColor(0xD1584F));
    // The fill of a money action that takes money back (void, refund), the same in both looks.
    set(Role::destructiveAction, QColor(0xE82E3D));
    // The report screens' tones: ink, body and muted text, hairlines, loading bars, a rise and a
    // fall, and the anomaly bar's accent.
    set(Role::reportInk, dark ? QColor(0xF0EAE0) : QColor(0x111111));
    set(Role::reportBody, dark ? QColor(0x9E9488) : QColor(0x3A3A3F));
    set(Role::reportMuted, dark ? QColor(0x5A554D) : QColor(0x6E6E73));
    set(Role::reportHairline, dark ? QColor(0x3D3830) : QColor(0xE6E5EE));
    set(Role::reportPlaceholder, dark ? QColor(0x332F27) : QColor(0xF4F4F4));
    set(Role::reportPositive, dark ? QColor(0x6BAF7A) : QColor(0x3E8465));
    set(Role::reportNegative, dark ? QColor(0xBF6B6B) : QColor(0xD1584F));
    set(Role::reportAnomaly, dark ? QColor(0xC9A96E) : QColor(0x7066E0));
    // The report screens' glass: key-figure tiles, section cards with their shadow, the faint stripe
    // of every other row, the header bar and the sticky section strip.
    set(Role::reportTileFill, dark ? withAlpha(Qt::white, 0.06) : withAlpha(Qt::white, 0.70));
    set(Role::reportTileBorder, dark ? withAlpha(Qt::white, 0.12) : withAlpha(Qt::white, 0.85));
    set(Role::reportCardFill, dark ? withAlpha(QColor(0x28251F), 0.75) : withAlpha(Qt::white, 0.72));
    set(Role::reportCardBorder, dark ? withAlpha(QColor(0xC9A96E), 0.18) : withAlpha(Qt::white, 0.85));
    set(Role::reportCardShadow, withAlpha(Qt::black, dark ? 0.20 : 0.06));
    set(Role::reportRowStripe, dark ? withAlpha(Qt::white, 0.02) : withAlpha(Qt::black, 0.015));
    set(Role::reportBarFill, dark ? withAlpha(QColor(0x1A1411), 0.75) : withAlpha(Qt::white, 0.75));
    set(Role::reportStripFill, dark ? withAlpha(QColor(0x1A1411), 0.97) : withAlpha(Qt::white, 0.97));
    // The appointment calendar: a conflict's stripe and mark, the overflow badge, staff avatars, the
    // VIP heart, the grid's lines, the shading of off-shift and closed time (drawn at 10 %), and the
    // time axis labels.
    set(Role::apptConflict, QColor(0xBF6B6B));
    set(Role::apptOverflow, QColor(0x645DB5));
    set(Role::apptAvatar, QColor(0x7066E0));
    set(Role::apptVip, QColor(0xC9A96E));
    set(Role::apptGridLine, dark ? QColor(0x3D3830) : QColor(0xE6E5EE));
    set(Role::apptShading, dark ? QColor(0x5A554D) : QColor(0x6E6E73));
    set(Role::apptAxisText, dark ? QColor(0x5A554D) : QColor(0x6E6E73));
    // The dashboard: its figures' accent, their warning (an overdue ticket, a full floor), a progress
    // bar's warning fill, the leave colour of the turn sheet and the quick sale card.
    set(Role::dashboardAccent, dark ? p.accent : QColor(0x5B57E0));
    set(Role::dashboardWarning, dark ? QColor(0xD4854A) : QColor(0x9D5C0F));
    set(Role::dashboardBarWarning, dark ? QColor(0xEAB308) : QColor(0x9D5C0F));
    set(Role::dashboardLeave, dark ? QColor(0xBF6B6B) : QColor(0xD1584F));
    set(Role::dashboardQuickSale, QColor(0x7066E0));
    set(Role::turnScheduled, dark ? QColor(0x5A554D) : QColor(0x6E6E73));
    set(Role::turnWaiting, dark ? QColor(0xD4854A) : QColor(0xD69A57));
    // The first-run pages: the brand colour (the call to action, a toggle that is on, the sidebar).
    set(Role::firstRunBrand, QColor(0x7066E0));
    // Their indigo: a hovered or pressed call to action, a focused field, outlines, a filled PIN dot.
    set(Role::firstRunIndigo, QColor(0x5B57E0));
    // A pressed back button's label and the current step's number.
    set(Role::firstRunDeepIndigo, QColor(0x2F2D6E));
    // A pressed outline button's label.
    set(Role::firstRunOutlinePressedText, QColor(0x46439D));
    // The lavender grey of a dimmed call to action, pressed fills, key rims, a toggle that is off.
    set(Role::firstRunMist, QColor(0xE6E5EE));
    // The palest lavender: a key's fill, a hovered outline button, a disabled field.
    set(Role::firstRunHaze, QColor(0xF6F5FA));
    // The white of the first-run cards and fields.
    set(Role::firstRunCard, QColor(Qt::white));
    // Near-black text of the first-run pages.
    set(Role::firstRunInk, QColor(0x111111));
    // Their dark grey body text.
    set(Role::firstRunBody, QColor(0x3A3A3F));
    // Their mid grey: hints, a field's resting border, disabled text.
    set(Role::firstRunMuted, QColor(0x6E6E73));
    // A dimmed call to action's label.
    set(Role::firstRunDimmedText, QColor(0x828282));
    // Their hairline borders and an empty PIN dot.
    set(Role::firstRunHairline, QColor(0xF4F4F4));
    // A disabled back button's border.
    set(Role::firstRunDisabledBorder, QColor(0xE5E7EB));
    // A hovered back button's border.
    set(Role::firstRunBackHoverBorder, QColor(0xCCCCFF));
    // A pressed back button's border.
    set(Role::firstRunBackPressedBorder, QColor(0xB4B4FF));
    // The first-run error red: a field's fault, a PIN entry in error.
    set(Role::firstRunError, QColor(0xD1584F));
    // The focus border of the sign-in fields.
    set(Role::firstRunSignInFocus, QColor(0x9B99FF));
    // The glow around a focused wizard field (drawn at 20 %).
    set(Role::firstRunFocusGlow, QColor(0x5A4FA0));
    // The success panel's picture card.
    set(Role::firstRunSuccessCard, QColor(0xE7E1FB));
    // The offline banner's fill.
    set(Role::firstRunOfflineFill, QColor(0xFAEEDC));
    // The offline banner's border and symbol.
    set(Role::firstRunAmber, QColor(0xD69A57));
    // The soft shadow under the first-run cards.
    set(Role::firstRunShadow, withAlpha(QColor(0x2F2D6E), 0.10));
    // The first-run backdrop: pale lavender in the light theme, a warm near-black gradient in the dark.
    set(Role::firstRunBgTop, dark ? QColor(0x1F1813) : QColor(0xF6F5FA));
    set(Role::firstRunBgBottom, dark ? QColor(0x0C0A08) : QColor(0xF6F5FA));
    // The faint glow spreading down from the top: lavender, or amber in the dark.
    set(Role::firstRunBgGlow, dark ? withAlpha(QColor(0xC9A96E), 0.10) : withAlpha(QColor(0xB9B2F5), 0.30));
    // The backdrop's large glow: pale lavender, or deep blue in the dark.
    set(Role::firstRunOrb, dark ? withAlpha(QColor(0x2B3A8C), 0.55) : withAlpha(QColor(0xC9C2F7), 0.75));
    // The dark backdrop's noise dots.
    set(Role::firstRunGrain, QColor(Qt::white));
    // The card of one step: white, or translucent dark glass.
    set(Role::firstRunGlassFill, dark ? withAlpha(QColor(0x221D18), 0.82) : QColor(Qt::white));
    set(Role::firstRunGlassBorder, dark ? withAlpha(QColor(0xC9A96E), 0.22) : withAlpha(QColor(0x2F2D6E), 0.06));
    set(Role::firstRunGlassShadow, dark ? withAlpha(QColor(Qt::black), 0.45) : withAlpha(QColor(0x2F2D6E), 0.08));
    // A step's title and subtitle, on the backdrop.
    set(Role::firstRunTitle, dark ? QColor(0xF0EAE0) : QColor(0x111111));
    set(Role::firstRunSubtitle, dark ? QColor(0x9E9488) : QColor(0x6E6E73));
    return c;
}

const Table& table(bool dark) {
    static const Table light = buildTable(false);
    static const Table darkTable = buildTable(true);
    return dark ? darkTable : light;
}

} // namespace

ThemeController::ThemeController(QObject* parent) : QObject(parent) {
    AppFonts::ensureLoaded();
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    animation_.setDuration(200);
    animation_.setEasingCurve(QEasingCurve::Linear);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        blend_ = v.toDouble();
        emit colorsChanged();
    });
}

ThemeController* ThemeController::create(QQmlEngine*, QJSEngine*) {
    // The engine owns what its singleton's create() answers.
    return new ThemeController();
}

ThemeController* ThemeController::of(QQmlEngine& engine) {
    return engineSingleton<ThemeController>(engine, "Theme");
}

void ThemeController::setDark(bool dark) {
    if (dark == dark_)
        return;
    // A switch in the middle of another starts from the variant that was being left.
    fromDark_ = dark_;
    dark_ = dark;
    animation_.stop();
    if (animate_) {
        blend_ = 0.0;
        animation_.start();
    } else {
        blend_ = 1.0;
    }
    emit darkChanged();
    emit colorsChanged();
}

void ThemeController::setAnimateChanges(bool on) {
    if (on == animate_)
        return;
    animate_ = on;
    if (!on && animation_.state() == QAbstractAnimation::Running) {
        animation_.stop();
        blend_ = 1.0;
        emit colorsChanged();
    }
    emit animateChangesChanged();
}

void ThemeController::setMode(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::Light: setDark(false); break;
    case ThemeMode::Dark: setDark(true); break;
    case ThemeMode::System:
        setDark(QGuiApplication::palette().color(QPalette::Window).lightness() < 128);
        break;
    }
}

QColor ThemeController::colorOf(Role role, bool dark) {
    return table(dark)[size_t(role)];
}

QColor ThemeController::color(Role role) const {
    const QColor to = colorOf(role, dark_);
    if (blend_ >= 1.0)
        return to;
    return lerpColor(colorOf(role, fromDark_), to, blend_);
}

AppTextStyle ThemeController::styleFor(const QString& name) const {
    if (const AppTextStyle* s = findAppTextStyle(name))
        return *s;
    const QString where = qmlCaller(this);
    const QString message = QStringLiteral("Theme has no text style \"%1\"; it is drawn as bodyLarge").arg(name);
    qCWarning(lcThemeQml).noquote() << (where.isEmpty() ? message : where + QStringLiteral(": ") + message);
    return appTextStyle(name);
}

QVariantMap ThemeController::textStyle(const QString& name) const {
    const AppTextStyle s = styleFor(name);
    return {{QStringLiteral("family"), s.family},
            {QStringLiteral("size"), s.size},
            {QStringLiteral("weight"), s.weight},
            {QStringLiteral("letterSpacing"), s.letterSpacing},
            {QStringLiteral("muted"), s.muted},
            {QStringLiteral("italic"), s.italic},
            {QStringLiteral("underline"), s.underline}};
}

} // namespace glimmerpad

namespace glimmerpad {

QFont ThemeController::font(const QString& name, double scale) const {
    // Every text of a page asks on its creation, most of them for a few styles at one scale.
    struct Made {
        QString name;
        double scale = 0;
        QFont font;
    };
    static thread_local std::array<Made, 16> recent;
    static thread_local size_t next = 0;
    for (const Made& m : recent)
        if (m.scale == scale && m.name == name && findAppTextStyle(name))
            return m.font;
    const AppTextStyle s = styleFor(name);
    QFont f(s.family);
    f.setPixelSize(qMax(1, qRound(s.size * scale)));
    f.setWeight(QFont::Weight(s.weight));
    if (s.letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing * scale);
    f.setItalic(s.italic);
    f.setUnderline(s.underline);
    if (findAppTextStyle(name)) {
        recent[next] = Made{name, scale, f};
        next = (next + 1) % recent.size();
    }
    return f;
}

QColor ThemeController::withAlpha(const QColor& color, double alpha) const {
    QColor c = color;
    c.setAlphaF(float(alpha));
    return c;
}

QColor ThemeController::textColor(const QString& name) const {
    return styleFor(name).muted ? mutedText() : text();
}

} // namespace glimmerpad
