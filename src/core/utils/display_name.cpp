#include "core/utils/display_name.h"

namespace glimmerpad::utils {

QString menuDisplayName(const QString& language, const std::optional<QString>& altLanguage, const QString& name,
                        const std::optional<QString>& nameAlt) {
    if (altLanguage && *altLanguage == language && nameAlt && !nameAlt->isEmpty()) {
        return *nameAlt;
    }
    return name;
}

} // namespace glimmerpad::utils
