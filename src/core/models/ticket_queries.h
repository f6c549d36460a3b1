#pragma once

#include "core/models/ticket_with_details.h"

#include <functional>

namespace glimmerpad::models {

// Who a service line of a party ticket belongs to: a customer id (none for the main customer) and a label.
struct LineOwner {
    std::optional<Id> customerId;
    QString label;
    bool operator==(const LineOwner&) const = default;
};

// Maps a 1-based guest number to its label ("Guest 2" in English).
using GuestLabel = std::function<QString(std::int64_t guestNumber)>;

std::optional<Id> partyLineOwnerId(const TicketWithDetails& ticket, const TicketServiceDto& line);
std::vector<std::int64_t> ticketUnnamedGuests(const TicketWithDetails& ticket);
std::vector<LineOwner> ticketLineOwners(const TicketWithDetails& ticket, const GuestLabel& guestLabel,
                                        const QString& defaultLabel);
std::optional<QString> ticketLineOwnerName(const TicketServiceDto& line, const GuestLabel& guestLabel);

// Sold package lines grouped by package, price and seller, groups in the order of their first lines.
std::vector<std::vector<TicketPackageDto>> groupSoldPackages(const std::vector<TicketPackageDto>& lines);

// One total paid out through a store payment type.
struct CustomTotal {
    Money amount;
    QString method;
    bool operator==(const CustomTotal&) const = default;
};

// The readable elements of a "customTotals" list; anything else, a total no amount of cents holds
// among it, is skipped. Never fails.
std::vector<CustomTotal> parseCustomTotals(JsonView value);

// One card sale that a reversal may still reverse.
struct ReversalCardSale {
    QString merchantOrderNo;
    Money remaining;
    std::optional<QString> last4;

    // None when the value is not an object; a missing or mistyped required member raises JsonDecodeError.
    static std::optional<ReversalCardSale> fromJson(JsonView value);
};

// One line of a refund's planned allocation.
struct RefundAllocationPreviewEntry {
    QString method;
    Money amount;

    static RefundAllocationPreviewEntry fromJson(JsonView object);
};

} // namespace glimmerpad::models
