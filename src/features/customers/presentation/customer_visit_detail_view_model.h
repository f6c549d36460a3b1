#pragma once

#include "core/models/ticket_with_details.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace glimmerpad::customers {

// Whether a payment moved money: its amount or its adjustment is more than half a cent from zero.
bool paymentMovedMoney(const models::PaymentDto& payment);

// What the visit detail drawer shows of one ticket, in the active language: the header (when, which
// order), the service staff, the lines with their notes, the money breakdown, the payments that moved
// money and the visit notes. Dates and times in English.
QVariantMap visitBodyView(const models::TicketWithDetails& ticket);

// One visit in the side drawer, loaded by its ticket, with a reprint of its receipt. The drawer
// answers the ticket to open on the tickets screen, or nothing when it was closed.
class CustomerVisitDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The visits tab opens it")
    // "loading", "error" or "ready".
    Q_PROPERTY(QString state READ state NOTIFY visitChanged)
    Q_PROPERTY(QVariantMap body READ body NOTIFY visitChanged)

public:
    using FetchTicket = std::function<QCoro::Task<models::TicketWithDetails>(std::int64_t ticketId)>;

    CustomerVisitDetailViewModel(const ScreenServices& services, std::int64_t ticketId, FetchTicket fetch,
                                 QObject* parent = nullptr);
    ~CustomerVisitDetailViewModel() override;

    QString state() const;
    QVariantMap body() const;
    std::int64_t ticketId() const { return ticketId_; }

    Q_INVOKABLE void printReceipt();
    // Closes the drawer without opening the ticket; once.
    Q_INVOKABLE void close();

signals:
    void visitChanged();
    void printRequested();
    void closed();

private:
    QCoro::Task<> load(FetchTicket fetch);

    std::int64_t ticketId_;
    std::optional<models::TicketWithDetails> ticket_;
    bool failed_ = false;
    bool closed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::customers
