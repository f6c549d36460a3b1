#pragma once

#include "core/utils/app_language.h"

#include <QString>

namespace glimmerpad::utils {

// The label of a payment method in the active language; a custom tender shows its name, an unknown
// method string itself.
QString paymentMethodLabel(AppLanguage language, const QString& method);

} // namespace glimmerpad::utils
