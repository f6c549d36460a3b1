/*
 * Fetches the tickets of some statuses with a single GET and decodes the reply into models.
 * Decoding is all or nothing: one unreadable entry fails the whole call instead of being skipped.
 * fetchActiveTickets is the same request with the group of active statuses filled in.
 */
#include "features/staff/data/active_tickets.h"

#include "core/network/client/api_client.h"
#include "core/utils/ticket_status.h"

namespace glimmerpad::ticket {

QCoro::Task<std::vector<models::TicketWithDetails>> fetchTicketsWithStatuses(std::shared_ptr<network::ApiClient> client,
                                                                             QStringList statuses) {
    network::ApiRequest request = network::ApiClient::make("GET", "/api/tickets", std::nullopt);
    request.queryParameters["status"] = utils::ticketStatusKey(statuses).toStdString();
    const auto reply = co_await client->send(std::move(request));
    std::vector<models::TicketWithDetails> out;
    // A body of nothing but whitespace is tested for before parsing, because it isn't valid JSON
    // and would otherwise raise the "must be a list" error.
    if (reply.body.find_first_not_of(" \t\r\n") == std::string::npos)
        co_return out;
    const auto document = models::JsonDocument::tryParse(reply.body);
    if (!document || !document->root().isList())
        throw models::JsonDecodeError("tickets", "must be a list");
    const models::JsonView list = document->root();
    out.reserve(list.size());
    std::size_t index = 0;
    for (const models::JsonView item : list.elements()) {
        try {
            out.push_back(models::TicketWithDetails::fromJson(item));
        } catch (const models::JsonDecodeError& e) {
            // Adds the position to the error, counted from zero: a fault in the third ticket is
            // reported within "tickets[2]".
            throw e.within("tickets[" + std::to_string(index) + "]");
        }
        ++index;
    }
    co_return out;
}

QCoro::Task<std::vector<models::TicketWithDetails>> fetchActiveTickets(std::shared_ptr<network::ApiClient> client) {
    co_return co_await fetchTicketsWithStatuses(std::move(client), utils::activeTicketStatuses());
}

} // namespace glimmerpad::ticket
