/*
 * Loads one customer's package usage and turns it into rows for a dialog. The constructor sets up
 * a query, ties it to the packages data domain and starts the first load; each change of the query
 * is passed on as changed(), after which state() and rows() are read from the query's current
 * value. Nothing is cached here, so the two cannot disagree about what was loaded.
 */
#include "features/customers/presentation/package_usage_dialog_view_model.h"

#include "core/models/data_domain.h"
#include "features/customers/presentation/customer_visit_labels.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::customers {

// A missing order number or staff name shows as a dash, a missing service as empty text. Order 42
// becomes "#42".
QVariantMap packageUsageRowView(const CustomerPackageUsageDto& e) {
    QVariantMap m;
    m[QStringLiteral("id")] = qint64(e.id);
    m[QStringLiteral("when")] = customerEnglishDate(e.redeemedAt) + QStringLiteral("  ") + customerEnglishTime(e.redeemedAt);
    m[QStringLiteral("service")] = e.serviceName.value_or(QString());
    m[QStringLiteral("package")] = e.packageName;
    m[QStringLiteral("order")] = e.orderNumber ? QStringLiteral("#") + QString::number(*e.orderNumber) : QStringLiteral("—");
    m[QStringLiteral("staff")] = e.staffName ? *e.staffName : QStringLiteral("—");
    return m;
}

PackageUsageDialogViewModel::PackageUsageDialogViewModel(ScreenServices services, std::int64_t customerId, Source source,
                                                         QObject* parent)
    : QObject(parent), query_(new QueryOf<std::vector<CustomerPackageUsageDto>>(QStringLiteral("customerPackageUsage"), this)) {
    const ScreenServices s = services;
    const std::int64_t id = customerId;
    // The values go in as parameters so that they live in the coroutine's frame while the request
    // is running.
    query_->setFetch([s, source, id]() {
        return [](std::decay_t<decltype(s)> s, std::decay_t<decltype(source)> source,
                  std::decay_t<decltype(id)> id) -> QCoro::Task<std::vector<CustomerPackageUsageDto>> {
            // Chosen anew on each fetch, so the client is required only when a load runs and no
            // source was given.
            std::shared_ptr<CustomerPackageSource> from =
                source ? source() : std::make_shared<CustomerPackageRepository>(s.requireClient());
            co_return co_await from->usage(id);
        }(s, source, id);
    });
    query_->watch(services, {models::DataDomain::packages});
    connect(query_, &Query::changed, this, &PackageUsageDialogViewModel::changed);
    // Makes the view read its texts again without fetching the usage again.
    services.onLanguageChange(this, [this] { emit changed(); });
    // Comes last so that the fetch and the change signal are in place before the first result can
    // arrive.
    query_->reload();
}

// A value the query holds wins over a failure, so "error" appears only when there is nothing to
// show.
QString PackageUsageDialogViewModel::state() const {
    const auto& value = query_->value();
    if (!value)
        return query_->failed() ? QStringLiteral("error") : QStringLiteral("loading");
    return value->empty() ? QStringLiteral("empty") : QStringLiteral("rows");
}

// Empty while loading and after a failure too; state() tells these cases apart.
QVariantList PackageUsageDialogViewModel::rows() const {
    QVariantList out;
    if (const auto& value = query_->value())
        for (const auto& e : *value)
            out << packageUsageRowView(e);
    return out;
}

void PackageUsageDialogViewModel::close() {
    if (closed_)
        return;
    // Set before the signal, so a handler that calls close() again returns at once and closed() is
    // emitted a single time.
    closed_ = true;
    emit closed();
}

} // namespace glimmerpad::customers
