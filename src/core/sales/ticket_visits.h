#pragma once

// Who a ticket counts as a visit of, and what a visit bought: the party-guest visit rules as SQL
// fragments for the customer queries, and the names of a visit's lines and staff.

#include "core/database/app_database.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {

struct VisitLines {
    std::map<std::int64_t, std::vector<std::string>> services; // line, package, product and gift card names
    std::map<std::int64_t, std::vector<std::string>> staff;
};

// Names per ticket. With `onlyCustomerId` a ticket lists only that party member's services and
// packages and the staff who served them, and no products or gift cards.
VisitLines loadVisitLines(db::AppDatabase& db, const std::vector<std::int64_t>& ticketIds,
                          std::optional<std::int64_t> onlyCustomerId = std::nullopt);

// A boolean condition over a tickets row aliased `t`; both parameters are bound to the customer id.
std::string customerVisitTicketSql();
// A boolean condition over a ticket_services row aliased `ts`; all three parameters are the customer id.
std::string customerVisitLineSql();
// The ids of the tickets that are party-guest visits of a customer; one parameter, the customer id.
std::string guestVisitTicketIdsSql();
// The condition that the ticket aliased `ticketAlias` is a party-guest visit of the customer that the
// SQL expression `customerExpr` denotes. Both arguments are written in code, never taken from a request.
std::string guestVisitPredicateSql(const std::string& ticketAlias, const std::string& customerExpr);

// The customers for whom the ticket counts as a party-guest visit.
std::vector<std::int64_t> partyGuestVisitorIds(db::AppDatabase& db, std::int64_t ticketId);

// The name of the customer who paid for a guest's visit: the ticket's primary customer when that is
// a real (not placeholder) customer with a name.
std::optional<std::string> guestVisitPayerName(db::AppDatabase& db, std::int64_t ticketId);

} // namespace glimmerpad::network
