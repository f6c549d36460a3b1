#include "app/theme/theme_controller.h"

#include "shared/l10n/app_fonts.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QPalette>

namespace glimmerpad {

namespace {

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
    return c;
}

const Table& table(bool dark) {
    static const Table light = buildTable(false);
    static const Table darkTable = buildTable(true);
    return dark ? darkTable : light;
}

} // namespace

ThemeController::ThemeController() {
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    animation_.setDuration(200);
    animation_.setEasingCurve(QEasingCurve::Linear);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        blend_ = v.toDouble();
        emit colorsChanged();
    });
}

ThemeController& ThemeController::instance() {
    static ThemeController* theme = [] {
        AppFonts::ensureLoaded();
        return new ThemeController();
    }();
    return *theme;
}

ThemeController* ThemeController::create(QQmlEngine*, QJSEngine*) {
    ThemeController* theme = &instance();
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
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

QVariantMap ThemeController::textStyle(const QString& name) const {
    const AppTextStyle s = appTextStyle(name);
    return {{QStringLiteral("family"), s.family},
            {QStringLiteral("size"), s.size},
            {QStringLiteral("weight"), s.weight},
            {QStringLiteral("letterSpacing"), s.letterSpacing},
            {QStringLiteral("muted"), s.muted}};
}

} // namespace glimmerpad

namespace glimmerpad {

QFont ThemeController::font(const QString& name, double scale) const {
    const AppTextStyle s = appTextStyle(name);
    QFont f(s.family);
    f.setPixelSize(qMax(1, qRound(s.size * scale)));
    f.setWeight(QFont::Weight(s.weight));
    if (s.letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing * scale);
    return f;
}

QColor ThemeController::textColor(const QString& name) const {
    return appTextStyle(name).muted ? mutedText() : text();
}

} // namespace glimmerpad
