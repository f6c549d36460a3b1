/*
 * Reads a customer's spend summary and a single visit's ticket, each with one GET whose body is
 * decoded into a DTO.
 */
#include "features/customers/data/customer_spend_repository.h"

#include "core/network/client/api_client.h"

namespace glimmerpad::customers {

QCoro::Task<models::CustomerSpendSummaryDto> CustomerSpendRepository::spendSummary(std::int64_t customerId) {
    const network::ApiReply reply =
        co_await client_->get("/api/customers/" + std::to_string(customerId) + "/spend-summary");
    co_return models::json::decodeObject<models::CustomerSpendSummaryDto>(reply.body, "spend summary");
}

// A free function, so a caller with a client needs no repository; a failed request or decode
// reaches whoever awaits the task.
QCoro::Task<models::TicketWithDetails> fetchVisitTicket(std::shared_ptr<network::ApiClient> client, std::int64_t ticketId) {
    const network::ApiReply reply = co_await client->get("/api/tickets/" + std::to_string(ticketId));
    co_return models::json::decodeObject<models::TicketWithDetails>(reply.body, "ticket");
}

} // namespace glimmerpad::customers
