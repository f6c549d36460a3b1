#pragma once

// Taking a sold gift certificate back by voiding the whole ticket that sold it: the sale ticket is
// read, a confirmation lists everything on it (not only the certificate), and the ticket's own
// void flow runs it.

#include "core/models/ticket_with_details.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>

namespace glimmerpad::obs {
struct ObsEventDraft;
}

namespace glimmerpad::vouchers {

struct CertificateVoidPorts {
    std::function<QCoro::Task<models::TicketWithDetails>(std::int64_t ticketId)> fetchTicket;
    // The confirmation (a tap outside dismisses it): true for "Continue to void".
    std::function<QCoro::Task<bool>(QVariantMap dialog)> confirm;
    // The ticket's own void flow, with its gate and refusals; it says while it checks the sale.
    std::function<QCoro::Task<bool>(std::int64_t ticketId, std::function<void(bool checking)> checking)> hostedVoid;
    // Told while the sale is being checked ("Checking this sale…").
    std::function<void(bool checking)> checking;
    std::function<bool()> mounted;
    // Reads again what a void may change.
    std::function<void()> refresh;
    std::function<void(QString)> toastError;
    std::function<void(obs::ObsEventDraft)> report;
};

// The confirmation's content: "title", "intro", "lines" ([{label, amount}]), "total", "refunded"
// (empty when nothing was refunded), and the two button labels.
QVariantMap certificateSaleVoidDialog(const models::TicketWithDetails& ticket);

QCoro::Task<> runCertificateSaleVoid(CertificateVoidPorts ports, std::int64_t ticketId);

} // namespace glimmerpad::vouchers
