#pragma once

// The rows a ticket's tip is split over and written to, shared by the checkout, the tip adjustment
// and the void.

#include "core/pricing/tip_allocation.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
struct Ticket;
} // namespace glimmerpad::db

namespace glimmerpad::network {

// The revenue each staff member earned on a ticket, with their share of each line.
std::vector<pricing::TipWeightLine> tipWeightLinesOf(db::AppDatabase& db, std::int64_t ticketId);

// Writes one allocation row per non-zero amount.
void writeTipAllocations(db::AppDatabase& db, const pricing::TipAllocations& allocations, std::int64_t createdAtMs,
                         std::int64_t sessionId, const std::string& source, std::int64_t ticketId);

// One tickets row as the flat JSON map of the tip-adjust answer and its audit images.
nlohmann::ordered_json ticketRowToMap(const db::Ticket& ticket);

} // namespace glimmerpad::network
