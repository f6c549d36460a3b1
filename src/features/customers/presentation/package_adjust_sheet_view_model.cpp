/*
 * Collects one signed balance correction. The setters store an unsigned amount, a direction and a
 * reason, and emit changed so that bindings read the derived properties again. The sign is applied
 * just when amountText or result is read, and confirm or cancel ends the sheet with a single
 * closed signal.
 */
#include "features/customers/presentation/package_adjust_sheet_view_model.h"

#include "core/utils/money_format.h"

namespace glimmerpad::customers {

PackageAdjustSheetViewModel::PackageAdjustSheetViewModel(const ScreenServices& services, bool isValue, QObject* parent)
    : QObject(parent), isValue_(isValue) {
    services.onLanguageChange(this, [this] { emit changed(); });
}

QString PackageAdjustSheetViewModel::amountText() const {
    if (valueCents_ <= 0)
        return utils::formatMoney(0);
    return (adding_ ? QStringLiteral("+") : QString(QChar(0x2212))) + utils::formatMoney(double(valueCents_) / 100.0);
}

std::optional<PackageAdjustment> PackageAdjustSheetViewModel::result() const {
    if (!canConfirm())
        return std::nullopt;
    PackageAdjustment r;
    // Fills one delta and leaves the other empty: deducting 3 sessions gives sessionsDelta -3 and
    // no valueDelta.
    if (isValue_)
        r.valueDelta = Money::fromCents(adding_ ? valueCents_ : -valueCents_);
    else
        r.sessionsDelta = adding_ ? sessions_ : -sessions_;
    r.reason = reason_.trimmed();
    return r;
}

void PackageAdjustSheetViewModel::setAdding(bool adding) {
    if (adding_ == adding)
        return;
    adding_ = adding;
    emit changed();
}

void PackageAdjustSheetViewModel::setSessionsText(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
    sessionsText_ = digits;
    bool ok = false;
    const qlonglong n = digits.toLongLong(&ok);
    // A number too large for the type stays visible in sessionsText_ but counts as 0, which keeps
    // canConfirm false.
    sessions_ = ok ? n : 0;
    emit changed();
}

void PackageAdjustSheetViewModel::setAmountCents(const QVariant& cents) {
    if (!cents.isValid() || cents.isNull())
        return;
    // Negative cents become 0, because the direction lives in adding_ alone.
    valueCents_ = std::max<qint64>(0, cents.toLongLong());
    emit changed();
}

void PackageAdjustSheetViewModel::setReason(const QString& text) {
    if (reason_ == text)
        return;
    reason_ = text;
    emit changed();
}

void PackageAdjustSheetViewModel::confirm() {
    if (!canConfirm() || closed_)
        return;
    // Set before the signal, so a confirm or cancel called from a slot of closed does nothing.
    closed_ = true;
    emit closed(true);
}

void PackageAdjustSheetViewModel::cancel() {
    if (closed_)
        return;
    closed_ = true;
    emit closed(false);
}

} // namespace glimmerpad::customers
