#pragma once

// Live status of staff and resources at the front desk, worked out on the device from the tickets
// in service, the duty sets and the current cash session. Pure functions: nothing here reads the
// primary or keeps state.

#include "core/models/ticket_with_details.h"
#include "features/resources/data/resource_repository.h"
#include "features/staff/data/staff_dto.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace glimmerpad::staff {
struct OnDutyStaffIds;
}

namespace glimmerpad::checkin {

enum class StaffStatus { busy, available, onLeave };

struct StaffStatusEntry {
    staff::StaffDto staff;
    StaffStatus status = StaffStatus::available;
    std::optional<QString> customerName; // busy only
    bool isStale = false;                // busy on a ticket of another cash session
    std::optional<QDateTime> strictEndAt; // busy only: end of the hands-on part of the line

    // Free for other work while the customer processes: the hands-on part has ended by `now`.
    bool releasedForProcessing(const QDateTime& now) const { return strictEndAt && *strictEndAt <= now; }
};

using resources::ResourceDto;

enum class ResourceUseState { free, inUse, full };

struct ResourceStatusEntry {
    ResourceDto resource;
    std::int64_t inUseCount = 0;
    bool isStale = false;
    // A resource of capacity 1 (or 0) is full as soon as one service uses it.
    ResourceUseState state() const {
        if (inUseCount < 1)
            return ResourceUseState::free;
        return inUseCount < resource.capacity ? ResourceUseState::inUse : ResourceUseState::full;
    }
};

// Stale only when both sessions are known and differ.
bool isTicketStale(std::optional<std::int64_t> currentSession, std::optional<std::int64_t> ticketSession);
std::vector<models::TicketWithDetails> currentSessionOnly(const std::vector<models::TicketWithDetails>& tickets,
                                                          std::optional<std::int64_t> currentSession);
std::optional<QDateTime> ticketServiceStrictEndAt(const models::TicketServiceDto& line);

std::vector<StaffStatusEntry> deriveStaffStatuses(const std::vector<staff::StaffDto>& staff,
                                                  std::optional<std::int64_t> currentSession,
                                                  const std::vector<models::TicketWithDetails>& tickets,
                                                  const std::set<std::int64_t>& onLeave);

// Staff to keep out of new work. Staff busy on a ticket of a prior session are never excluded.
std::set<std::int64_t> busyStaffIdsToExclude(bool allowBookingDuringProcessing, const QDateTime& now,
                                             const std::vector<StaffStatusEntry>& entries);

std::vector<ResourceStatusEntry> deriveResourceStatuses(
    std::optional<std::int64_t> currentSession, const std::vector<models::TicketWithDetails>& tickets,
    const std::vector<ResourceDto>& resources, const std::map<std::int64_t, std::vector<std::int64_t>>& serviceResources);

// The staff the strip shows: service providers in shift now, then those on leave now, then anyone
// else active who is named on a ticket in service. Each group keeps the order of `active`.
std::vector<staff::StaffDto> staffForDashboard(const std::vector<staff::StaffDto>& active,
                                               const staff::OnDutyStaffIds& duty,
                                               const std::vector<models::TicketWithDetails>& inService);

} // namespace glimmerpad::checkin
