#pragma once

// The store's ticket void reasons on the primary (/api/void-reason-types): the list the void
// dialog offers and the void reasons page edits. Failures are the API client's, raised unchanged.

#include "core/models/reference_types.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::settings {

class VoidReasonTypeRepository {
public:
    explicit VoidReasonTypeRepository(std::function<std::shared_ptr<network::ApiClient>()> client)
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

} // namespace glimmerpad::settings
