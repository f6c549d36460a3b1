#pragma once

#include "core/models/customer_package.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::customers {

// A customer's spend summary on the primary. Failures are the client's errors (network::ApiError)
// or a JsonDecodeError for a reply of another shape.
class CustomerSpendRepository {
public:
    explicit CustomerSpendRepository(std::shared_ptr<network::ApiClient> client) : client_(std::move(client)) {}

    QCoro::Task<models::CustomerSpendSummaryDto> spendSummary(std::int64_t customerId);

private:
    std::shared_ptr<network::ApiClient> client_;
};

} // namespace glimmerpad::customers
