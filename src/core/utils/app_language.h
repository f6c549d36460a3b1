#pragma once

#include <QString>

namespace glimmerpad {

// Which of the three catalogues is active. The catalogue (shared/l10n) sets it; texts made below the
// screens take it as an argument. Never derived from QLocale.
enum class AppLanguage { English, TraditionalChinese, SimplifiedChinese };

// One of three inline texts, by language. Screens call the active catalogue's form (tr3 without a
// language, shared/l10n/app_localizations.h); code below the screens is given the language.
inline QString tr3(AppLanguage language, const QString& en, const QString& hant, const QString& hans) {
    switch (language) {
    case AppLanguage::TraditionalChinese:
        return hant;
    case AppLanguage::SimplifiedChinese:
        return hans;
    case AppLanguage::English:
        break;
    }
    return en;
}

} // namespace glimmerpad
