#pragma once

#include "core/models/customer_dto.h"
#include "core/models/customer_package.h"
#include "features/customers/data/customer_spend_repository.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace glimmerpad {

// A customer's spend summary; fails when it cannot be read.
using CustomerSpendLoader = std::function<QCoro::Task<models::CustomerSpendSummaryDto>(std::int64_t customerId)>;

// The card's summary reads through the primary's spend summary route.
CustomerSpendLoader customerSpendLoader(std::shared_ptr<customers::CustomerSpendRepository> repository);

// The recent-visit lines of the customer card: the first two visits, each its first service
// ("—" without one) and the day it was served ("Mar 5").
QVariantList customerCardVisitLines(const models::CustomerSpendSummaryDto& summary);

// The compact customer card of the booking form.
class CustomerInfoCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QColor avatarBackground READ avatarBackground NOTIFY changed)
    Q_PROPERTY(QColor avatarForeground READ avatarForeground NOTIFY changed)
    Q_PROPERTY(bool hasTier READ hasTier NOTIFY changed)
    Q_PROPERTY(QString tierName READ tierName NOTIFY changed)
    Q_PROPERTY(QString tierColorHex READ tierColorHex NOTIFY changed)
    Q_PROPERTY(bool isVip READ isVip NOTIFY changed)
    Q_PROPERTY(bool hasAllergy READ hasAllergy NOTIFY changed)
    // Each line: service, date. Empty while the summary loads, after a failure or without visits.
    Q_PROPERTY(QVariantList recentVisits READ recentVisits NOTIFY changed)
    // "Mar 5", empty without a birthday.
    Q_PROPERTY(QString birthday READ birthday NOTIFY changed)

public:
    explicit CustomerInfoCardModel(QObject* parent = nullptr) : QObject(parent) {}

    void setSpendLoader(CustomerSpendLoader loader) { loader_ = std::move(loader); }
    void setCustomer(models::CustomerDto customer);

    QString name() const { return ui_.name; }
    QString initials() const { return ui_.initials; }
    QColor avatarBackground() const;
    QColor avatarForeground() const;
    bool hasTier() const { return ui_.tier.has_value(); }
    QString tierName() const { return ui_.tier ? ui_.tier->name : QString(); }
    QString tierColorHex() const { return ui_.tier ? ui_.tier->colorHex : QString(); }
    bool isVip() const { return ui_.isVip; }
    bool hasAllergy() const { return ui_.hasAllergy(); }
    QVariantList recentVisits() const { return visits_; }
    QString birthday() const;

    Q_INVOKABLE void remove() { emit removeRequested(); }
    // The gallery's sample: a gold-tier VIP with an allergy, a birthday and three recent visits.
    Q_INVOKABLE void showSample();

signals:
    void changed();
    void removeRequested();

private:
    QCoro::Task<> loadSummary();

    CustomerSpendLoader loader_;
    std::optional<models::CustomerDto> customer_;
    models::CustomerUiModel ui_;
    QVariantList visits_;
    int generation_ = 0;
};

} // namespace glimmerpad
