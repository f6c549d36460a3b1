/*
 * Loads the typefaces found in the resources and sets which Chinese faces stand in for glyphs the
 * two named families lack. ensureLoaded() ends by choosing the Traditional faces, so the active
 * language has to be applied after its first call.
 */
#include "shared/l10n/app_fonts.h"

#include "shared/l10n/locale_resolution.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFonts, "glimmerpad.fonts")

namespace glimmerpad {

void AppFonts::ensureLoaded() {
    // The static's initialiser runs on the first call only; later calls skip the whole block.
    static const bool loaded = [] {
        QDirIterator it(QStringLiteral(":/glimmerpad/assets/fonts"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")});
        int count = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFontDatabase::addApplicationFont(path) < 0)
                qCWarning(lcFonts) << "[AppFonts] could not load" << path;
            else
                ++count;
        }
        if (count == 0)
            qCWarning(lcFonts) << "[AppFonts] no bundled fonts found";
        applyLanguage(AppLanguage::TraditionalChinese);
        return true;
    }();
    Q_UNUSED(loaded);
}

void AppFonts::applyLanguage(AppLanguage language) {
    const bool simplified = language == AppLanguage::SimplifiedChinese;
    const QString sans = simplified ? QStringLiteral("Noto Sans CJK SC") : QStringLiteral("Noto Sans CJK TC");
    const QString serif = simplified ? QStringLiteral("Noto Serif CJK SC") : QStringLiteral("Noto Serif CJK TC");
    const QString inter = QString::fromLatin1(sansFamily);
    const QString fraunces = QString::fromLatin1(displayFamily);
    // insertSubstitutions adds to the end of a family's list, so without this a switch to
    // Simplified would leave the Traditional face ahead.
    QFont::removeSubstitutions(inter);
    QFont::removeSubstitutions(fraunces);
    QFont::insertSubstitutions(inter, {sans});
    QFont::insertSubstitutions(fraunces, {serif, sans});
}

} // namespace glimmerpad
