#pragma once

// What the screens re-read when a bell notice tells of a change another device or the cloud made on
// the primary: no reply of this device names those domains, so the notification centre hands them
// to the bus through here.

#include "core/models/data_domain.h"

#include <QString>

#include <set>
#include <string>
#include <vector>

namespace glimmerpad::data {

class DomainBus;

// The domains of a run of notice types, each once: booking requests for new and customer reschedule
// requests, booking requests and appointments for the reschedule outcomes, appointments for the
// booking and appointment notices, tickets and reports for unbooked card charges; nothing for any
// other type.
models::DataDomainSet notificationDomainsFor(const std::vector<QString>& types);

// Tells the bus that the domains changed on the primary; nothing without a bus or domains.
void refreshNoticedDomains(DomainBus* bus, const models::DataDomainSet& domains);

// Tells the bus what a data import wrote on this primary, which no reply names: the domains of the
// tables it committed, every domain when they could not be told apart; nothing without a bus or
// without a write.
void refreshImportedDomains(DomainBus* bus, const std::set<std::string, std::less<>>& tables, bool tablesUnknown);

} // namespace glimmerpad::data
