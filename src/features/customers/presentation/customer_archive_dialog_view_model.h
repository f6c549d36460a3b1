#pragma once

#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace glimmerpad::customers {

// The question before a customer is archived, with the customer's summary and what archiving does.
// Closed while the request runs, the archive goes on on the primary and nothing more is shown.
class CustomerArchiveDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The customers screen opens it")
    // The customer as the detail showed them when the question opened (initials, name, tier, member
    // since, points).
    Q_PROPERTY(QVariantMap customer READ customer CONSTANT)
    // Whether the line on upcoming appointments shows.
    Q_PROPERTY(bool appointmentsEnabled READ appointmentsEnabled CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    CustomerArchiveDialogViewModel(ScreenServices services, qint64 customerId, QVariantMap customer,
                                   bool appointmentsEnabled, QObject* parent = nullptr);
    ~CustomerArchiveDialogViewModel() override;

    QVariantMap customer() const { return customer_; }
    bool appointmentsEnabled() const { return appointmentsEnabled_; }
    bool busy() const { return busy_; }

    Q_INVOKABLE void confirm();
    Q_INVOKABLE void close();

    // The archive itself, awaitable by tests: true when the primary archived the customer while the
    // question was still open.
    QCoro::Task<bool> archive();
    // The answer the opener acts on.
    bool archived() const { return archived_; }

signals:
    void changed();
    void closed();

private:
    ScreenServices services_;
    qint64 customerId_;
    QVariantMap customer_;
    bool appointmentsEnabled_;
    bool busy_ = false;
    bool archived_ = false;
    bool closed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::customers
