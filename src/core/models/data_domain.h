#pragma once

#include <QString>

#include <array>
#include <vector>

namespace glimmerpad::models {

// A group of cached screen data that a write can make stale. A query subscribes to every domain
// whose data it shows (DomainBus); a write invalidates every domain it changed.
enum class DataDomain {
    tickets,          // ticket lists, counts and queues, card reversal holds, unbooked charges (not one
                      // ticket's detail, which is invalidated by its id)
    appointments,     // appointment lists; the membership customer list and the booking request
                      // queries subscribe to it as well
    staff,            // the staff lists
    staffSchedule,    // weekly schedules, time off, schedule bundles, availability
    catalogue,        // services, products, categories, service availability and add-on links
    membership,       // the membership customer list, customer spend, visits and notes, membership tiers
    resources,        // resources, the services' resources, the resources tickets hold
    reporting,        // every report
    waitlist,         // the waitlist and its offers
    giftCards,        // gift cards, their transactions, promotion rules
    sessions,         // the current session, the session history and summaries
    bookingRequests,  // pending and closed booking requests, customer reschedules
    packages,         // the package catalogue and gift certificates, the customers' packages, their
                      // usage and transactions
    onlineDeposits,   // the online deposits page and its attention badge
    vouchers,         // sold gift certificates
    timeClock,        // who is clocked in now and the time clock records
};

inline constexpr std::array<DataDomain, 16> kAllDataDomains{
    DataDomain::tickets,   DataDomain::appointments, DataDomain::staff,          DataDomain::staffSchedule,
    DataDomain::catalogue, DataDomain::membership,   DataDomain::resources,      DataDomain::reporting,
    DataDomain::waitlist,  DataDomain::giftCards,    DataDomain::sessions,       DataDomain::bookingRequests,
    DataDomain::packages,  DataDomain::onlineDeposits, DataDomain::vouchers,       DataDomain::timeClock,
};

// "tickets", "staffSchedule", ...
QString dataDomainName(DataDomain domain);
// "DataDomain.tickets"
QString dataDomainText(DataDomain domain);

// A set of domains that keeps the order it was given in (and drops repeats of a domain).
class DataDomainSet {
public:
    DataDomainSet() = default;
    DataDomainSet(std::initializer_list<DataDomain> domains);
    void insert(DataDomain domain);
    bool contains(DataDomain domain) const;
    auto begin() const { return order_.begin(); }
    auto end() const { return order_.end(); }
    std::size_t size() const { return order_.size(); }

private:
    std::vector<DataDomain> order_;
};

} // namespace glimmerpad::models
