#pragma once

// The one wire form of a ticket that the primary serves, read on every device as TicketWithDetails.
// Member order, null rules and the members left out are what those readers rely on.

#include "core/sales/ticket_hydration.h"
#include "core/sales/ticket_totals.h"
#include "core/pricing/membership_tier.h"
#include "core/utils/json_sink.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace glimmerpad::network {

// A customer's alert notes: allergies, blacklist notes and pinned notes of other types. The ticket
// and appointment read models, the customer search and the customer directory all read them here.
struct CustomerAlerts {
    std::vector<std::string> allergyNotes;
    std::int64_t blacklistCount = 0;
    std::vector<std::string> alertNotes;    // pinned notes that are neither allergies nor blacklist entries
    std::vector<std::string> allAlertNotes; // every alert note, blacklist entries included, in the same order

    std::int64_t count() const {
        return static_cast<std::int64_t>(allergyNotes.size()) + blacklistCount +
               static_cast<std::int64_t>(alertNotes.size());
    }
    // {"allergyNotes", "isBlacklisted", "alertNotes" (joined by line feeds, null when none), "alertCount"}
    nlohmann::ordered_json toJson() const;
    // The same members into the object a sink of core/utils/json_sink.h has open.
    template <class W> void writeMembers(W& w) const {
        w.member("allergyNotes", allergyNotes);
        w.member("isBlacklisted", blacklistCount > 0);
        if (alertNotes.empty()) {
            w.member("alertNotes", nullptr);
        } else {
            std::string joined;
            for (std::size_t i = 0; i < alertNotes.size(); ++i)
                joined += (i ? "\n" : "") + alertNotes[i];
            w.member("alertNotes", std::move(joined));
        }
        w.member("alertCount", count());
    }
};

// Customers with at least one live alert note, each list pinned notes first, then newest first;
// others are absent. One read for any number of customers.
std::map<std::int64_t, CustomerAlerts> loadCustomerAlerts(db::AppDatabase& db,
                                                          const std::vector<std::int64_t>& customerIds);

// The commission settings a ticket's lines are written with: one context serves a whole list reply.
struct TicketCommissionContext {
    struct ServiceCommission {
        double flat = 0;
        double rate = 0;
        std::string type;
    };
    std::string mode;
    std::map<std::int64_t, ServiceCommission> services;
    std::string productType;
    double productRate = 0;
    double productFlat = 0;
    std::map<std::int64_t, std::string> sellerNames;
};

TicketCommissionContext buildCommissionContext(db::AppDatabase& db, const std::vector<const HydratedTicket*>& tickets);

// A customer's tags column as a list; anything but a JSON list of texts gives an empty list.
std::vector<std::string> decodeTags(const std::optional<std::string>& text);

// (refund cap, what a completed ticket may still refund).
std::pair<Money, Money> refundPosition(const HydratedTicket& ticket);
// What the ticket may still refund whatever its status: the cap less what was refunded, never below 0.
Money refundRemainderOf(const HydratedTicket& ticket);

// The guest indexes of the appointments' split guest tickets that are still live.
std::map<std::int64_t, std::set<std::int64_t>> splitGuestIndexes(db::AppDatabase& db,
                                                                 const std::vector<std::int64_t>& appointmentIds);

// The unsplit active guests of a party's main ticket; none for any other ticket or without guests.
std::optional<nlohmann::ordered_json> partyGuestsJson(db::AppDatabase& db, const db::Ticket& ticket);

// {"splitTickets": [...]} on a party's main ticket, {"splitFromTicketId", "splitFromOrderNumber"} on a
// split guest ticket, or an empty object.
nlohmann::ordered_json splitLinksJson(db::AppDatabase& db, const db::Ticket& ticket);

// Online booking deposit kept per owner ticket, in cents; other tickets are absent.
std::map<std::int64_t, std::int64_t> loadDepositKeptCents(db::AppDatabase& db,
                                                          const std::vector<std::int64_t>& ticketIds);

// "ok", "package_used" or "package_void_late" for a ticket that sold customer packages; none when it
// sold none or is voided or merged.
std::optional<std::string> packageSaleVoidState(db::AppDatabase& db, const db::Ticket& ticket);

// The ticket object. `current` is given by the detail (its current* members are null otherwise);
// `display` is worked out when null; `tiers` (ascending minimum spend) only by the list.
nlohmann::ordered_json ticketToJson(const HydratedTicket& ticket, const std::map<std::int64_t, CustomerAlerts>& alerts,
                                    const TicketCommissionContext& commission, const EffectiveTotals* current,
                                    const DisplayFigures* display,
                                    const std::vector<pricing::MembershipTierRow>* tiers);

// The list form of a ticket (ticketToJson with these figures and tiers, no current* figures) as
// text, with "partySize" last when given: the list of thousands of tickets is written without a DOM.
void writeListedTicketJson(utils::JsonTextSink& w, const HydratedTicket& ticket,
                           const std::map<std::int64_t, CustomerAlerts>& alerts,
                           const TicketCommissionContext& commission, const DisplayFigures& display,
                           const std::vector<pricing::MembershipTierRow>& tiers, std::optional<std::int64_t> partySize);

// The detail form of a ticket with its detail-only members, as GET /api/tickets/<id> answers it.
nlohmann::ordered_json ticketDetailJson(db::AppDatabase& db, const db::Ticket& ticket);

// The detail form of the ticket with this id; JSON null when there is no such ticket (never throws
// for a missing ticket; a failed read propagates). For replies of other ticket routes.
nlohmann::ordered_json ticketJsonById(db::AppDatabase& db, std::int64_t ticketId);

} // namespace glimmerpad::network
