/*
 * Turns the date, staff and payment of a visit into the short texts a list row shows. Dates and
 * times ask for English outright, while the payment texts go through tr3 or the active language
 * and so change with it.
 */
#include "features/customers/presentation/customer_visit_labels.h"

#include "core/models/payment_method_label.h"
#include "core/utils/date_time_text.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::customers {

QString customerEnglishDate(const QDateTime& at) { return dateTimeText(at, DateTimePattern::Date, AppLanguage::English); }

QString customerEnglishTime(const QDateTime& at) { return dateTimeText(at, DateTimePattern::Time, AppLanguage::English); }

QString visitStaffLabel(const QStringList& names) {
    QStringList kept;
    // Blank names are dropped but a kept name is not trimmed: "Amy", " ", "Bo" gives "Amy, Bo".
    for (const QString& n : names)
        if (!n.trimmed().isEmpty())
            kept << n;
    return kept.isEmpty() ? QStringLiteral("—") : kept.join(QStringLiteral(", "));
}

QString visitPaidByLabel(const std::optional<QString>& payer) {
    const QString name = payer ? *payer : tr3("Guest", "訪客", "访客");
    return tr3(QStringLiteral("Paid by ") + name, QString::fromUtf8("由 ") + name + QString::fromUtf8(" 付款"),
               QString::fromUtf8("由 ") + name + QString::fromUtf8(" 付款"));
}

QString visitPayByLabel(const QStringList& methods) {
    if (methods.isEmpty())
        return QStringLiteral("—");
    // Counts entries of the list, not distinct methods.
    if (methods.size() == 1)
        return utils::paymentMethodLabel(activeLanguage(), methods.front());
    return tr3("Multi Payments", "多種付款", "多种付款");
}

} // namespace glimmerpad::customers
