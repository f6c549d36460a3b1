/*
 * Maps data domains to text and implements a small set of them that iterates in insertion order.
 * Both the list constructor and later additions go through insert, which keeps the stored vector
 * free of repeats.
 */
#include "core/models/data_domain.h"

#include <algorithm>

namespace glimmerpad::models {

QString dataDomainName(DataDomain domain) {
    // There is no default label, so a compiler's switch warning can point out an enumerator added
    // without a name. The empty string below is reached only for a value outside the enum.
    switch (domain) {
    case DataDomain::tickets: return QStringLiteral("tickets");
    case DataDomain::appointments: return QStringLiteral("appointments");
    case DataDomain::staff: return QStringLiteral("staff");
    case DataDomain::staffSchedule: return QStringLiteral("staffSchedule");
    case DataDomain::catalogue: return QStringLiteral("catalogue");
    case DataDomain::membership: return QStringLiteral("membership");
    case DataDomain::resources: return QStringLiteral("resources");
    case DataDomain::reporting: return QStringLiteral("reporting");
    case DataDomain::waitlist: return QStringLiteral("waitlist");
    case DataDomain::giftCards: return QStringLiteral("giftCards");
    case DataDomain::sessions: return QStringLiteral("sessions");
    case DataDomain::bookingRequests: return QStringLiteral("bookingRequests");
    case DataDomain::packages: return QStringLiteral("packages");
    case DataDomain::onlineDeposits: return QStringLiteral("onlineDeposits");
    case DataDomain::vouchers: return QStringLiteral("vouchers");
    case DataDomain::timeClock: return QStringLiteral("timeClock");
    }
    return {};
}

QString dataDomainText(DataDomain domain) { return QStringLiteral("DataDomain.") + dataDomainName(domain); }

DataDomainSet::DataDomainSet(std::initializer_list<DataDomain> domains) {
    // Repeats are dropped at their later position: tickets, staff, tickets is stored as tickets,
    // staff.
    for (DataDomain d : domains) {
        insert(d);
    }
}

void DataDomainSet::insert(DataDomain domain) {
    if (!contains(domain)) {
        order_.push_back(domain);
    }
}

bool DataDomainSet::contains(DataDomain domain) const {
    // A linear scan is enough, since without repeats the vector holds at most one entry per
    // domain.
    return std::find(order_.begin(), order_.end(), domain) != order_.end();
}

} // namespace glimmerpad::models
