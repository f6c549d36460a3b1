#pragma once

// A customer's visits: the completed tickets the customer is linked to, and the party tickets that
// hold the customer's own lines as a guest of someone else's appointment. What each visit bought,
// who served it, what it came to and who paid for a guest's visit.
//
// Store thread; the reads run in the caller's transaction when it holds one.

#include "core/database/table_layer.h"
#include "core/utils/money.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

struct CustomerVisitRow {
    std::int64_t ticketId = 0;
    std::int64_t atSeconds = 0; // the ticket's last update
    bool linked = false;        // the customer is linked to the ticket: an own visit, else a guest visit
};

struct CustomerVisitQuery {
    std::optional<std::int64_t> fromSeconds; // at or after
    std::optional<std::int64_t> beforeSeconds;
    std::optional<std::int64_t> limit;
};

// Newest first (by last update, then higher ticket id).
std::vector<CustomerVisitRow> selectCustomerVisits(db::AppDatabase& db, std::int64_t customerId,
                                                   const CustomerVisitQuery& query = {});
std::int64_t countCustomerVisits(db::AppDatabase& db, std::int64_t customerId);

struct CustomerVisitDetail {
    bool isGuestVisit = false;
    std::optional<std::string> paidBy; // who paid for a guest's visit, when asked for and known
    std::vector<std::string> services;
    std::vector<std::string> staff;
};

// An own visit lists every line of its ticket; a guest visit only the guest's services and packages
// and the staff who served them. Line names are read in batches of tickets.
std::map<std::int64_t, CustomerVisitDetail> customerVisitDetails(db::AppDatabase& db, std::int64_t customerId,
                                                                 const std::vector<CustomerVisitRow>& rows,
                                                                 bool withPayer = true);

// What each own visit came to after refunds and exchanges; guest visits have no amount.
std::map<std::int64_t, Money> customerVisitAmounts(db::AppDatabase& db, const std::vector<CustomerVisitRow>& rows,
                                                   const std::map<std::int64_t, CustomerVisitDetail>& details);

} // namespace glimmerpad::network
