/*
 * Holds the entries of the balance adjustment sheet and tells QML when one of them changes. The
 * amount is kept without a sign and isAdd_ apart from it, so switching between adding and
 * deducting keeps the typed figure; the two are joined only for display and in result.
 */
#include "features/gift_cards/presentation/adjust_balance_sheet_view_model.h"

#include "core/utils/money_format.h"

namespace glimmerpad::gift_cards {

void AdjustBalanceSheetViewModel::setAdd(bool add) {
    if (add == isAdd_)
        return;
    isAdd_ = add;
    emit changed();
}

// A negative figure becomes 0, since the sign belongs to isAdd_ alone.
void AdjustBalanceSheetViewModel::setAmountCents(qint64 cents) {
    const Money amount = Money::fromCents(cents < 0 ? 0 : cents);
    if (amount == amount_)
        return;
    amount_ = amount;
    emit changed();
}

void AdjustBalanceSheetViewModel::setReason(const QString& reason) {
    if (reason == reason_)
        return;
    reason_ = reason;
    emit changed();
}

QString AdjustBalanceSheetViewModel::amountText() const {
    if (amount_ <= Money::zero())
        return utils::formatCents(0);
    return (isAdd_ ? QStringLiteral("+") : QString(QChar(0x2212))) + utils::formatCents(amount_.cents());
}

bool AdjustBalanceSheetViewModel::canConfirm() const { return amount_ > Money::zero() && !reason_.trimmed().isEmpty(); }

QVariant AdjustBalanceSheetViewModel::keypadInitial() const {
    return amount_ > Money::zero() ? QVariant(amount_.dollars()) : QVariant();
}

void AdjustBalanceSheetViewModel::takeKeypad(const QVariant& cents) {
    if (!cents.isValid() || cents.isNull())
        return;
    setAmountCents(cents.toLongLong());
}

QVariantMap AdjustBalanceSheetViewModel::result() const {
    if (!canConfirm())
        return {};
    // Deducting 2500 cents gives amountCents -2500, so the receiver must not apply the sign again.
    return {{QStringLiteral("amountCents"), qint64(signedAmount().cents())}, {QStringLiteral("reason"), reason_.trimmed()}};
}

} // namespace glimmerpad::gift_cards
