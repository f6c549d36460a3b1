#pragma once

#include "core/models/customer_package.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace glimmerpad {

// A customer's packages as the sale screens read them; fails when they cannot be read.
using CustomerPackagesLoader =
    std::function<QCoro::Task<std::vector<models::CustomerPackageDto>>(std::int64_t customerId)>;

// What both package controls share: the customer's packages, read once per customer, and the
// sessions this sale already stages. A customer id of -1 counts as no customer.
class CustomerPackagesSource : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(qint64 customerId READ customerId WRITE setCustomerId NOTIFY customerChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)

public:
    explicit CustomerPackagesSource(QObject* parent = nullptr) : QObject(parent) {}

    void setLoader(CustomerPackagesLoader loader);
    qint64 customerId() const { return customerId_; }
    void setCustomerId(qint64 id);
    bool hasCustomer() const { return customerId_ >= 0; }
    // A value is there (a failed read leaves none).
    bool loaded() const { return packages_.has_value(); }
    const std::vector<models::CustomerPackageDto>& packages() const;

    const models::StagedSessions& staged() const { return staged_; }
    void setStaged(models::StagedSessions staged);
    // For QML: {packageId: sessions}.
    Q_INVOKABLE void setStagedMap(const QVariantMap& staged);

    // The gallery's sample packages, without a read.
    void setSample(std::vector<models::CustomerPackageDto> packages);

signals:
    void customerChanged();
    void changed();

private:
    QCoro::Task<> load();

    CustomerPackagesLoader loader_;
    qint64 customerId_ = -1;
    std::optional<std::vector<models::CustomerPackageDto>> packages_;
    models::StagedSessions staged_;
    int generation_ = 0;
};

// The wrap of the customer's redeemable packages for a service line: one chip each, enabled when
// it can take one more redemption or is the one already chosen.
class CustomerRedeemablePackagesPanelModel : public CustomerPackagesSource {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 selectedPackageId READ selectedPackageId WRITE setSelectedPackageId NOTIFY changed)
    // Each chip: packageId, label, periodPackage, selected, enabled.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)

public:
    explicit CustomerRedeemablePackagesPanelModel(QObject* parent = nullptr);

    // -1: none selected.
    qint64 selectedPackageId() const { return selected_; }
    void setSelectedPackageId(qint64 id);
    QVariantList chips() const;

    std::function<void(const models::CustomerPackageDto&)> onSelect;
    Q_INVOKABLE void tap(qint64 packageId);
    Q_INVOKABLE void showSample();

signals:
    void packageSelected(qint64 packageId);

private:
    qint64 selected_ = -1;
};

// The "Use package" toggle on a cart service line.
class PackageRedeemChipModel : public CustomerPackagesSource {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 serviceId READ serviceId WRITE setServiceId NOTIFY changed)
    // -1: the service has no category.
    Q_PROPERTY(qint64 categoryId READ categoryId WRITE setCategoryId NOTIFY changed)
    Q_PROPERTY(qint64 selectedPackageId READ selectedPackageId WRITE setSelectedPackageId NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)

public:
    explicit PackageRedeemChipModel(QObject* parent = nullptr);

    qint64 serviceId() const { return serviceId_; }
    void setServiceId(qint64 id);
    qint64 categoryId() const { return categoryId_; }
    void setCategoryId(qint64 id);
    qint64 selectedPackageId() const { return selected_; }
    void setSelectedPackageId(qint64 id);

    bool shown() const;
    bool active() const { return selected_ >= 0; }
    QString label() const;

    // Clears the selection when one is set, else takes the first eligible package.
    Q_INVOKABLE void tap();
    Q_INVOKABLE void showSample(bool active);

signals:
    // The package chosen for the line, or -1 when the selection was cleared.
    void selectionChanged(qint64 packageId);

private:
    std::vector<models::CustomerPackageDto> eligible() const;

    qint64 serviceId_ = 0;
    qint64 categoryId_ = -1;
    qint64 selected_ = -1;
};

} // namespace glimmerpad
