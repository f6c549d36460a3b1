#pragma once

#include <QString>

namespace glimmerpad::utils {

// Avatar initials: the first character of the first one or two words, upper-cased; "?" for a blank name.
QString initialsOf(const QString& name);

} // namespace glimmerpad::utils
