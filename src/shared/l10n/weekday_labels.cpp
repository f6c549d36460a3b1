/*
 * Words the label anew on each call, so a label already fetched keeps its old language after a
 * switch; 0 and 7 both give Sunday.
 */
#include "shared/l10n/weekday_labels.h"

#include "shared/l10n/app_localizations.h"

namespace glimmerpad {

QString weekdayShortLabel(int weekday) {
    switch (weekday) {
    case 1: return tr3("Mon", "週一", "周一");
    case 2: return tr3("Tue", "週二", "周二");
    case 3: return tr3("Wed", "週三", "周三");
    case 4: return tr3("Thu", "週四", "周四");
    case 5: return tr3("Fri", "週五", "周五");
    case 6: return tr3("Sat", "週六", "周六");
    default: return tr3("Sun", "週日", "周日");
    }
}

} // namespace glimmerpad
