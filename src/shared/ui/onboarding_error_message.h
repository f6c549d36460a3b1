#pragma once

#include "core/utils/input_validation.h"

#include <QString>

namespace glimmerpad {

// The words of a first-run field's fault, in the active language.
QString onboardingErrorMessage(utils::OnboardingError error);

} // namespace glimmerpad
