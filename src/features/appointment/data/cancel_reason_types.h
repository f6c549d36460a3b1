#pragma once

// The store's appointment cancel reasons (GET /api/cancel-reason-types), as the cancel confirmation
// offers them, and the reasons it offers while they are not known.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::appointment {

// The names in the order of the reply (possibly none).
QCoro::Task<QStringList> fetchCancelReasonNames(std::shared_ptr<network::ApiClient> client);

// "Customer Request", "Staff Unavailable", "Rescheduling", "Other": English in every language.
QStringList defaultCancelReasons();

// The reason the confirmation would answer: the one chosen while it is among the reasons, else the
// first, else "Cancelled without reason".
QString resolveCancelReason(const std::optional<QString>& chosen, const QStringList& reasons);

} // namespace glimmerpad::appointment
