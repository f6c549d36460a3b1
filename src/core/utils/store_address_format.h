#pragma once

#include <QStringList>

namespace glimmerpad::utils {

// The one-line store address as 0, 1 or 2 lines: the last two parts (city, state and code) on the second.
QStringList splitStoreAddressLines(const QString& address);

} // namespace glimmerpad::utils
