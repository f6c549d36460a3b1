/*
 * Turns notice types and imported table names into data domains and passes them to the bus.
 * Notices take two steps, first the mapping and then refreshNoticedDomains(); an import does both
 * in refreshImportedDomains(), which goes through the same function unless its tables are unknown.
 */
#include "core/data/notice_domains.h"

#include "core/data/changed_domains.h"
#include "core/data/domain_bus.h"

namespace glimmerpad::data {

using models::DataDomain;

// Matching is exact, and the set absorbs repeats: "booking_request" with "booking_restore_failed"
// inserts bookingRequests twice but yields just bookingRequests and appointments.
models::DataDomainSet notificationDomainsFor(const std::vector<QString>& types) {
    static const QStringList requests{QStringLiteral("booking_request"), QStringLiteral("customer_reschedule_request")};
    static const QStringList outcomes{
        QStringLiteral("booking_reschedule_declined"), QStringLiteral("booking_restore_failed"),
        QStringLiteral("booking_reschedule_cloud_declined"), QStringLiteral("booking_reschedule_expired_after_accept"),
        QStringLiteral("booking_reschedule_restored_after_accept")};
    static const QStringList bookings{
        QStringLiteral("booking_confirmed"), QStringLiteral("merchant_appointment_created"),
        QStringLiteral("merchant_appointment_edited"), QStringLiteral("customer_appointment_cancelled"),
        QStringLiteral("customer_appointment_rescheduled")};
    models::DataDomainSet out;
    for (const QString& type : types) {
        if (requests.contains(type)) {
            out.insert(DataDomain::bookingRequests);
        } else if (outcomes.contains(type)) {
            out.insert(DataDomain::bookingRequests);
            out.insert(DataDomain::appointments);
        } else if (bookings.contains(type)) {
            out.insert(DataDomain::appointments);
        } else if (type == QLatin1String("unbooked_card_charge")) {
            out.insert(DataDomain::tickets);
            out.insert(DataDomain::reporting);
        }
    }
    return out;
}

void refreshNoticedDomains(DomainBus* bus, const models::DataDomainSet& domains) {
    if (bus && domains.size() > 0)
        bus->invalidateDomains(domains);
}

void refreshImportedDomains(DomainBus* bus, const std::set<std::string, std::less<>>& tables, bool tablesUnknown) {
    if (!bus)
        return;
    // Tested before the table set, so an import with unknown tables refreshes everything even when
    // that set is empty. Known tables that no screen shows map to no domain, and
    // refreshNoticedDomains() then tells the bus nothing.
    if (tablesUnknown)
        bus->invalidateAllDomains();
    else if (!tables.empty())
        refreshNoticedDomains(bus, domainsOfTables(tables));
}

} // namespace glimmerpad::data
