#pragma once

#include <QString>

#include <optional>

namespace glimmerpad::utils {

// The menu name to show: the alternate name when its language is the active one and it is not empty.
QString menuDisplayName(const QString& language, const std::optional<QString>& altLanguage, const QString& name,
                        const std::optional<QString>& nameAlt);

} // namespace glimmerpad::utils
