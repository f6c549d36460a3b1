/*
 * Passes the serial field's edits to the shared voucher helpers; filter() packs the text and its
 * caret into one map because a call from QML returns a single value.
 */
#include "features/checkout/presentation/voucher_serial_format.h"

#include "core/utils/voucher_serial.h"

namespace glimmerpad::checkout {

QVariantMap VoucherSerialFormat::filter(const QString& text, int caret, bool composing) const {
    const utils::VoucherSerialEdit edit = utils::filterVoucherSerialEdit(text, caret, composing);
    return {{QStringLiteral("text"), edit.text}, {QStringLiteral("caret"), edit.caret}};
}

QString VoucherSerialFormat::canonical(const QString& text) const { return utils::canonicalVoucherSerial(text); }

} // namespace glimmerpad::checkout
