/*
 * Works out who the service lines of a decoded ticket belong to, groups its sold packages, and
 * decodes a few small payloads about totals, reversals and refunds. The ownership functions read
 * the party guests of the ticket header together with the customer on each line, and take the
 * guest wording from the caller, so no display language is fixed here. They hold no state and
 * leave the ticket as it is.
 */
#include "core/models/ticket_queries.h"

namespace glimmerpad::models {

// An empty result covers both a line without a customer and a line whose customer is not among the
// party guests. It is the same empty id that the first entry of ticketLineOwners carries.
std::optional<Id> partyLineOwnerId(const TicketWithDetails& ticket, const TicketServiceDto& line) {
    if (!line.customer) {
        return std::nullopt;
    }
    for (const auto& guest : ticket.ticket.partyGuests) {
        if (guest.customerId == line.customer->id) {
            return guest.customerId;
        }
    }
    return std::nullopt;
}

// A ticket with no guestIndex lists its whole party, so each unnamed guest is reported. One with a
// guestIndex reports that index alone, and only when its first customer is an unnamed guest.
// Without an appointment the result is empty.
std::vector<std::int64_t> ticketUnnamedGuests(const TicketWithDetails& ticket) {
    std::vector<std::int64_t> out;
    if (!ticket.ticket.appointmentId) {
        return out;
    }
    if (!ticket.ticket.guestIndex) {
        for (const auto& guest : ticket.ticket.partyGuests) {
            if (guest.isGuest) {
                out.push_back(guest.guestIndex);
            }
        }
        return out;
    }
    if (!ticket.customers.empty() && ticket.customers.front().isGuest) {
        out.push_back(*ticket.ticket.guestIndex);
    }
    return out;
}

// The main customer comes first, then the guests in stored order. An unnamed guest with guestIndex
// 1 is labelled through guestLabel(2). A ticket without party guests gives an empty list, not a
// list of one.
std::vector<LineOwner> ticketLineOwners(const TicketWithDetails& ticket, const GuestLabel& guestLabel,
                                        const QString& defaultLabel) {
    std::vector<LineOwner> owners;
    const auto& guests = ticket.ticket.partyGuests;
    if (guests.empty()) {
        return owners;
    }
    owners.reserve(guests.size() + 1);
    owners.push_back({std::nullopt, ticket.customers.empty() ? defaultLabel : ticket.customers.front().name});
    for (const auto& guest : guests) {
        // A guest flagged isGuest gets the numbered label even when a customer name is present.
        const bool named = !guest.isGuest && guest.customerName && !guest.customerName->isEmpty();
        owners.push_back({guest.customerId, named ? *guest.customerName : guestLabel(guest.guestIndex + 1)});
    }
    return owners;
}

std::optional<QString> ticketLineOwnerName(const TicketServiceDto& line, const GuestLabel& guestLabel) {
    if (!line.customer) {
        return std::nullopt;
    }
    if (line.customer->isGuest && line.customer->guestIndex) {
        return guestLabel(*line.customer->guestIndex + 1);
    }
    return line.customer->name;
}

std::vector<std::vector<TicketPackageDto>> groupSoldPackages(const std::vector<TicketPackageDto>& lines) {
    std::vector<std::vector<TicketPackageDto>> groups;
    for (const auto& line : lines) {
        // A group is created with its first line in it, so front() always has an element. Two
        // lines of package 5 sold by the same seller at different prices form two groups.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const std::vector<TicketPackageDto>& g) {
            const auto& first = g.front();
            return first.packageId == line.packageId && first.price == line.price &&
                   first.sellerStaffId == line.sellerStaffId;
        });
        if (it == groups.end()) {
            groups.push_back({line});
        } else {
            it->push_back(line);
        }
    }
    return groups;
}

std::vector<CustomTotal> parseCustomTotals(models::JsonView value) {
    std::vector<CustomTotal> out;
    if (!value.isList()) {
        return out;
    }
    for (const models::JsonView element : value.elements()) {
        if (!element.isObject()) {
            continue;
        }
        auto method = element.find("method");
        auto total = element.find("total");
        if (!method || !method->isText() || !total || !total->isNumber()) {
            continue;
        }
        // An amount that Money cannot hold drops this element only; the later ones are still read.
        const auto amount = Money::fromDollars(total->asDouble());
        if (!amount) {
            continue;
        }
        out.push_back({*amount, json::qtext(*method)});
    }
    return out;
}

std::optional<ReversalCardSale> ReversalCardSale::fromJson(models::JsonView value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    ReversalCardSale s;
    s.merchantOrderNo = json::text(value, "merchantOrderNo");
    s.remaining = json::money(value, "remaining");
    s.last4 = json::optText(value, "last4");
    return s;
}

RefundAllocationPreviewEntry RefundAllocationPreviewEntry::fromJson(models::JsonView object) {
    json::requireObject(object, "allocation entry");
    return {json::text(object, "method"), json::money(object, "amount")};
}

} // namespace glimmerpad::models
