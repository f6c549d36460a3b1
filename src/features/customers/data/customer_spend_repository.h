#pragma once

#include "core/models/customer_package.h"
#include "core/models/ticket_with_details.h"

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

// One visit's ticket with its lines, payments and summary figures; the client is held by the call.
QCoro::Task<models::TicketWithDetails> fetchVisitTicket(std::shared_ptr<network::ApiClient> client, std::int64_t ticketId);

} // namespace glimmerpad::customers
