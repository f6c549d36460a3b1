/*
 * Turns the active staff, their duty and the open tickets into one status per shown member. The
 * coroutine only reads, one await after another, and leaves the folding to a plain function that
 * works on values already fetched.
 */
#include "features/dashboard/data/dashboard_staff_status.h"

#include "features/cart/data/front_desk_repository.h"
#include "features/front_desk/data/queue_card_figures.h"
#include "features/staff/data/staff_schedule_cache.h"

namespace glimmerpad::dashboard {

std::vector<checkin::StaffStatusEntry> dashboardStaffStatuses(const std::vector<staff::StaffDto>& active,
                                                              const staff::OnDutyStaffIds& duty,
                                                              const std::vector<models::TicketWithDetails>& activeTickets,
                                                              std::optional<std::int64_t> currentSession) {
    // The same reduced list feeds both the choice of staff and their statuses, so the two cannot
    // disagree on which tickets are in service.
    const std::vector<models::TicketWithDetails> working = checkin::inServiceTickets(activeTickets);
    return checkin::deriveStaffStatuses(checkin::staffForDashboard(active, duty, working), currentSession, working,
                                        duty.onLeaveNow);
}

QCoro::Task<std::vector<checkin::StaffStatusEntry>> loadDashboardStaffStatuses(std::shared_ptr<checkin::FrontDeskRepository> repository,
                                                                               QPointer<staff::StaffScheduleCache> schedule) {
    const std::vector<models::TicketWithDetails> tickets = co_await repository->activeTickets();
    const std::optional<std::int64_t> session = co_await repository->currentSessionId();
    const std::vector<staff::StaffDto> active = co_await repository->activeStaff();
    staff::OnDutyStaffIds duty;
    // Tested here and not earlier: the QPointer turns null if the cache is destroyed during one of
    // the awaits above.
    if (schedule) {
        duty = co_await schedule->onDutyStaffIds();
    } else {
        // On this path onLeaveNow stays empty, so nobody is passed on as being on leave.
        for (const auto& s : active)
            duty.inShiftNow.insert(s.id);
    }
    co_return dashboardStaffStatuses(active, duty, tickets, session);
}

} // namespace glimmerpad::dashboard
