#pragma once

// The ticket list with its filters, search and sort, the counts per status, and the audit trail of one
// ticket. Every value from a request travels as a bound parameter.

#include "core/sales/ticket_hydration.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {

struct HttpRequest;

struct TicketListQuery {
    std::vector<std::string> statuses;
    std::optional<std::int64_t> customerId;
    std::optional<std::int64_t> staffId;
    std::optional<db::DateTime> from;  // created at or after
    std::optional<db::DateTime> until; // created before
    std::string sort = "newest";       // "newest", "oldest", "amountHigh", "amountLow"
    std::string q;                     // trimmed and lower-cased
};

// Reads the list's query parameters. An unreadable customerId, staffId or date throws
// std::invalid_argument (the request then fails as a server error, as the route's callers expect).
TicketListQuery readTicketListQuery(const HttpRequest& request);

// The tickets the query selects, in the query's order, as the list route answers them: the reply's
// JSON text.
std::string listTicketsJson(db::AppDatabase& db, const TicketListQuery& query);

// How well a ticket matches a trimmed, lower-cased search text: 4 (certificate code or order number)
// down to 1 (contained somewhere), 0 for no match.
int ticketSearchRank(const HydratedTicket& ticket, const QString& query);

// Party size per main party ticket that still has unsplit guests: the booker plus those guests.
std::map<std::int64_t, std::int64_t> ticketPartySizes(db::AppDatabase& db, const std::vector<HydratedTicket>& tickets);

struct TicketCountsQuery {
    std::optional<db::DateTime> from;
    std::optional<db::DateTime> until;
    std::optional<std::int64_t> customerId;
    std::vector<std::int64_t> serviceIds;
    std::vector<std::int64_t> staffIds;
};

// Dates apply only when both are given (an unreadable one throws std::invalid_argument); the ids are
// read leniently and dropped when they are not integers.
TicketCountsQuery readTicketCountsQuery(const HttpRequest& request);

// {"waiting", "in_service", "ready", "completed", "voided", then any other status found}: one statement.
nlohmann::ordered_json ticketCountsJson(db::AppDatabase& db, const TicketCountsQuery& query);

// The ticket's audit entries, oldest first; none when there is no such ticket.
std::optional<nlohmann::ordered_json> ticketAuditJson(db::AppDatabase& db, std::int64_t ticketId);

} // namespace glimmerpad::network
