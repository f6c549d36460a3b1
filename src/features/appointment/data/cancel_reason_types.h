#pragma once

// The store's appointment cancel reasons on the primary (/api/cancel-reason-types): the list the
// cancel confirmation offers and the cancel reasons page edits, and the reasons offered while they
// are not known. Failures are the API client's, raised unchanged.

#include "core/models/reference_types.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::appointment {

class CancelReasonTypeRepository {
public:
    explicit CancelReasonTypeRepository(std::function<std::shared_ptr<network::ApiClient>()> client)
        : client_(std::move(client)) {}

    // In the primary's order; an empty body is an empty list.
    QCoro::Task<std::vector<models::ReasonTypeDto>> fetchAll();
    // The primary places it last whatever sort order is sent.
    QCoro::Task<> create(QString name, std::int64_t sortOrder);
    QCoro::Task<> update(std::int64_t id, QString name);
    QCoro::Task<> remove(std::int64_t id);

private:
    std::function<std::shared_ptr<network::ApiClient>()> client_;
};

// The names in the order of the reply (possibly none).
QCoro::Task<QStringList> fetchCancelReasonNames(std::shared_ptr<network::ApiClient> client);

// "Customer Request", "Staff Unavailable", "Rescheduling", "Other": English in every language.
QStringList defaultCancelReasons();

// The reason the confirmation would answer: the one chosen while it is among the reasons, else the
// first, else "Cancelled without reason".
QString resolveCancelReason(const std::optional<QString>& chosen, const QStringList& reasons);

} // namespace glimmerpad::appointment
