#pragma once

#include <QString>

namespace glimmerpad {

// A count in words in the active language: English takes its singular for exactly one, the Chinese
// forms have none. Every text holds %1 where the count goes.
QString countText(long long count, const QString& enOne, const QString& enMany, const QString& hant,
                  const QString& hans);

} // namespace glimmerpad
