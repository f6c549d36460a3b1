#pragma once

#include <QString>

#include <optional>
#include <string>

namespace glimmerpad::staff {

// The staff routes' refusals in the staff's words and the active language: the reply's "error"
// text in; none for one that only a fault of this program can cause (those read as the general
// refusal of errorTextForStaff).
std::optional<QString> staffRefusalText(const std::string& error);

} // namespace glimmerpad::staff
