#pragma once

#include "shared/l10n/app_localizations.h"
#include "shared/utils/app_language.h"

namespace glimmerpad::staff {

// The active catalogue as the staff data layer's texts take it.
inline utils::AppLanguage staffLanguage() {
    switch (AppLocalizations::instance().appLanguage()) {
    case AppLanguage::TraditionalChinese:
        return utils::AppLanguage::traditionalChinese;
    case AppLanguage::SimplifiedChinese:
        return utils::AppLanguage::simplifiedChinese;
    default:
        return utils::AppLanguage::english;
    }
}

} // namespace glimmerpad::staff
