#pragma once

#include "core/models/customer_dto.h"
#include "features/customers/data/customer_membership_repository.h"
#include "features/customers/data/customer_notes_repository.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace glimmerpad::customers {

// How the booking form opens from a customer: a booked appointment or a walk-in check-in.
enum class BookingMode { appointment, walkin };

struct CustomerBookingRequest {
    BookingMode mode = BookingMode::appointment;
    models::CustomerDto customer;
    std::optional<std::int64_t> packageId; // a package to book with, preselected
};

// Opens the booking form and finishes when it closes.
using OpenBooking = std::function<QCoro::Task<>(CustomerBookingRequest)>;

// The customer as the booking form takes it: the directory row with the alerts of its notes.
models::CustomerDto bookingCustomerOf(const CustomerMembershipDto& row, const std::vector<CustomerNoteDto>& notes);

} // namespace glimmerpad::customers
