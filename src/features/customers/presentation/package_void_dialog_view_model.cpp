/*
 * Holds the state behind a confirm-or-cancel dialog: a give-back sentence built from an amount
 * fixed at construction, a reason that can be edited, and a latch that lets the first of confirm
 * or cancel decide the outcome.
 */
#include "features/customers/presentation/package_void_dialog_view_model.h"

#include "shared/l10n/app_localizations.h"

#include <utility>

namespace glimmerpad::customers {

PackageVoidDialogViewModel::PackageVoidDialogViewModel(std::optional<Money> giveBackAmount, QStringList giveBackLines,
                                                       QObject* parent)
    : QObject(parent), amount_(giveBackAmount), lines_(std::move(giveBackLines)) {}

QString PackageVoidDialogViewModel::giveBack() const {
    if (!amount_)
        return {};
    // Works in whole cents, so no rounding comes in: -4505 gives 45 and a zero-padded 05, which
    // reads "-$45.05".
    const std::int64_t c = amount_->cents();
    const std::int64_t a = c < 0 ? -c : c;
    const QString money = (c < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + QString::number(a / 100) + u'.' +
                          QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
    return tr3(money + QStringLiteral(" goes back to the customer."), QStringLiteral("將退還 ") + money + QStringLiteral(" 給顧客。"),
               QStringLiteral("将退还 ") + money + QStringLiteral(" 给顾客。"));
}

void PackageVoidDialogViewModel::setReason(const QString& text) {
    // An unchanged text emits nothing, which keeps a two-way bound field from looping.
    if (text == reason_)
        return;
    reason_ = text;
    emit changed();
}

void PackageVoidDialogViewModel::confirm() {
    if (closed_)
        return;
    closed_ = true;
    emit closed(true);
}

void PackageVoidDialogViewModel::cancel() {
    if (closed_)
        return;
    closed_ = true;
    emit closed(false);
}

} // namespace glimmerpad::customers
