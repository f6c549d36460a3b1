#include "features/customers/presentation/customer_visit_detail_view_model.h"

#include "core/utils/date_time_text.h"
#include "core/models/payment_method_label.h"
#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::customers {

QVariantMap visitDetailView(const CustomerVisitRowDto& row) {
    QStringList methods;
    for (const QString& m : row.payMethods)
        methods << utils::paymentMethodLabel(activeLanguage(), m);
    QVariantMap m;
    m[QStringLiteral("ticketId")] = qint64(row.ticketId);
    m[QStringLiteral("date")] = dateTimeText(row.visitDate, DateTimePattern::DateTime, activeLanguage());
    m[QStringLiteral("services")] = row.serviceNames.join(QStringLiteral("\n"));
    m[QStringLiteral("staff")] = row.staffNames.join(QStringLiteral(", "));
    m[QStringLiteral("payMethods")] = methods.join(QStringLiteral(", "));
    m[QStringLiteral("total")] = utils::formatMoney(row.totalAmount.dollars());
    m[QStringLiteral("paidBy")] = row.paidBy.value_or(QString());
    return m;
}

CustomerVisitDetailViewModel::CustomerVisitDetailViewModel(const ScreenServices& services, CustomerVisitRowDto row,
                                                           QObject* parent)
    : QObject(parent), row_(std::move(row)) {
    services.onLanguageChange(this, [this] { emit visitChanged(); });
}

void CustomerVisitDetailViewModel::close() {
    if (closed_)
        return;
    closed_ = true;
    emit closed();
}

} // namespace glimmerpad::customers
