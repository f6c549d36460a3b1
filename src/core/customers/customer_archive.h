#pragma once

// Archiving a customer: a soft delete that keeps the row and its history but hands the customer's
// future party places to placeholder guests and cancels the customer's future solo bookings, with
// their online deposits refunded in full.

#include "core/database/table_layer.h"

#include <cstdint>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

inline constexpr const char* kArchivedCustomerCancelReason = "Customer deleted";

// Inside the caller's transaction; `at` is a whole second. False (writing nothing) when no customer
// has the id. Placeholders created for handed-over places carry `deviceId`.
bool archiveCustomer(db::AppDatabase& db, std::int64_t customerId, std::optional<std::int64_t> actor,
                     const std::string& deviceId, const db::DateTime& at);

} // namespace glimmerpad::network
