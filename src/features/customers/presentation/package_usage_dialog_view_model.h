#pragma once

#include "features/customers/data/customer_package_repository.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace glimmerpad::customers {

// One usage entry as the dialog writes it: English date and time, the service over its package,
// the order and the staff member ("—" for what is unknown).
QVariantMap packageUsageRowView(const CustomerPackageUsageDto& entry);

// Every package session a customer has used, read from the primary and again whenever the
// packages change; a list once shown stays while a new read fails.
class PackageUsageDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The customers screen opens it")
    // "loading", "error", "empty" or "rows".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    using Source = std::function<std::shared_ptr<CustomerPackageSource>()>;
    PackageUsageDialogViewModel(ScreenServices services, std::int64_t customerId, Source source, QObject* parent = nullptr);

    QString state() const;
    QVariantList rows() const;
    Query* query() const { return query_; }

    Q_INVOKABLE void close();

signals:
    void changed();
    void closed();

private:
    QueryOf<std::vector<CustomerPackageUsageDto>>* query_;
    bool closed_ = false;
};

} // namespace glimmerpad::customers
