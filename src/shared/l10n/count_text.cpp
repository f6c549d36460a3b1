/*
 * Picks the wording first and fills the number in afterwards; 0 and -1 take the English plural.
 */
#include "shared/l10n/count_text.h"

#include "shared/l10n/app_localizations.h"

namespace glimmerpad {

QString countText(long long count, const QString& enOne, const QString& enMany, const QString& hant,
                  const QString& hans) {
    return tr3(count == 1 ? enOne : enMany, hant, hans).arg(count);
}

} // namespace glimmerpad
