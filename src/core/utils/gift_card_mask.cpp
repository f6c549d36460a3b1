#include "core/utils/gift_card_mask.h"

namespace glimmerpad::utils {

QString maskGiftCardCode(const QString& code, const QString& maskChar) {
    const qsizetype n = code.size();
    if (n >= 6) {
        return maskChar.repeated(4) + code.right(4);
    }
    if (n == 5) {
        return maskChar.repeated(3) + code.right(2);
    }
    if (n == 4) {
        return maskChar.repeated(3) + code.right(1);
    }
    return maskChar.repeated(n);
}

} // namespace glimmerpad::utils
