#pragma once

#include "features/customers/data/customer_membership_repository.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::customers {

// What the visit detail drawer shows of one visit: its ticket id, date and time, services (one a
// line), staff, payment methods in the active language, total and who paid.
QVariantMap visitDetailView(const CustomerVisitRowDto& row);

// One visit in the side drawer of the visits tab, with a reprint of its receipt. The drawer answers
// the ticket to open on the tickets screen, or nothing when it was closed.
class CustomerVisitDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The visits tab opens it")
    Q_PROPERTY(QVariantMap visit READ visit NOTIFY visitChanged)

public:
    CustomerVisitDetailViewModel(const ScreenServices& services, CustomerVisitRowDto row, QObject* parent = nullptr);

    QVariantMap visit() const { return visitDetailView(row_); }
    std::int64_t ticketId() const { return row_.ticketId; }

    Q_INVOKABLE void printReceipt() { emit printRequested(); }
    // Closes the drawer without opening the ticket; once.
    Q_INVOKABLE void close();

signals:
    void visitChanged();
    void printRequested();
    void closed();

private:
    CustomerVisitRowDto row_;
    bool closed_ = false;
};

} // namespace glimmerpad::customers
