#pragma once

#include <QString>

#include <array>
#include <vector>

namespace glimmerpad::models {

// A group of cached screen data that a write can make stale.
enum class DataDomain {
    tickets,
    appointments,
    staff,
    staffSchedule,
    catalogue,
    membership,
    resources,
    reporting,
    waitlist,
    giftCards,
    sessions,
    bookingRequests,
    packages,
    onlineDeposits,
    vouchers,
};

inline constexpr std::array<DataDomain, 15> kAllDataDomains{
    DataDomain::tickets,   DataDomain::appointments, DataDomain::staff,          DataDomain::staffSchedule,
    DataDomain::catalogue, DataDomain::membership,   DataDomain::resources,      DataDomain::reporting,
    DataDomain::waitlist,  DataDomain::giftCards,    DataDomain::sessions,       DataDomain::bookingRequests,
    DataDomain::packages,  DataDomain::onlineDeposits, DataDomain::vouchers,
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
