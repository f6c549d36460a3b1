#include "core/database/demo/demo_seeds.h"
#include "core/database/demo/demo_support.h"
#include "core/database/tables/business_sessions_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/utils/cents_math.h"

#include <algorithm>

namespace glimmerpad::db {

using namespace demo;

namespace {

struct DemoOpenTicket {
    std::string status;        // "in_service" or "waiting"
    double at = 0;             // when it was opened (and its service started), as a share of the room left today
    std::size_t customer = 0;
    std::size_t staff = 0;
    bool overdue = false;      // booked shorter than it has run
};

// One ticket of today's open session with one service line, numbered next.
void insertDemoOpenTicket(AppDatabase& db, const BusinessSession& session, const DemoOpenTicket& spec, const QDateTime& from,
                          const QDateTime& now, const Customer& customer, const StaffData& member, const Service& service) {
    // Opened after every ticket of the session so far, so the numbers follow the opening times.
    const std::int64_t room = std::max<std::int64_t>(0, from.secsTo(now));
    const QDateTime opened = from.addSecs(static_cast<std::int64_t>(static_cast<double>(room) * spec.at));
    const auto numbered = db.tickets().selectOne(Where("session_id = ? AND order_number IS NOT NULL", {session.id}),
                                                 "ORDER BY order_number DESC");
    const Money price = Money::fromDollarsChecked(service.price);
    const std::int64_t taxCents = utils::mulDivCents(price.cents(), 8, 100);
    auto ticket = TicketsCompanion::insert(spec.status);
    ticket.subtotal = price;
    ticket.tax = Money::fromCents(taxCents);
    ticket.total = Money::fromCents(price.cents() + taxCents);
    ticket.sessionId = session.id;
    ticket.orderNumber = (numbered ? *numbered->orderNumber : 0) + 1;
    ticket.createdAt = stored(opened);
    ticket.updatedAt = stored(opened);
    const std::int64_t ticketId = db.tickets().insert(ticket);
    auto link = TicketCustomersCompanion::insert(ticketId);
    link.customerId = customer.id;
    db.ticketCustomers().insert(link);

    const bool serving = spec.status == "in_service";
    auto line = TicketServicesCompanion::insert(ticketId, service.id, service.name, price, serving ? "in_service" : "pending");
    line.customerId = customer.id;
    if (serving)
        line.startedAt = stored(opened);
    // Booked for half the time it has run: past its planned end.
    if (spec.overdue)
        line.durationOverrideMin = std::max<std::int64_t>(1, opened.secsTo(now) / 120);
    const std::int64_t lineId = db.ticketServices().insert(line);
    auto share = StaffAssignmentsCompanion::insert(lineId, member.id, 1.0);
    share.commissionRate = member.defaultCommissionRate;
    db.staffAssignments().insert(share);
}

} // namespace

void seedDemoOpenTicketsIfEmpty(AppDatabase& db, const QDateTime& nowIn) {
    if (db.tickets().countWhere(Where("status IN ('waiting', 'in_service')")) > 0)
        return;
    const QDateTime now = localTime(nowIn);
    const auto session = db.businessSessions().selectOne(Where("status = 'open'"), "ORDER BY id DESC");
    const auto customers = db.customers().select(Where("is_guest = 0"), "ORDER BY id");
    // Served by the staff who work today first, then by the others when fewer than three do.
    auto staff = staffWorkingOn(db, serviceStaff(db), now.date());
    for (auto& member : serviceStaff(db))
        if (std::none_of(staff.begin(), staff.end(), [&](const StaffData& s) { return s.id == member.id; }))
            staff.push_back(std::move(member));
    const auto service = db.services().selectOne(Where("price > 0 AND duration_minutes > 0"), "ORDER BY duration_minutes DESC, id");
    if (!session || customers.size() < 4 || staff.size() < 3 || !service)
        return;
    const auto latest = db.tickets().selectOne(Where("session_id = ?", {session->id}), "ORDER BY created_at DESC, id DESC");
    QDateTime from = midnightOf(now);
    if (latest)
        from = laterOf(from, localTime(latest->createdAt).addSecs(60));
    if (from > now)
        from = now;
    // One past its planned length, one in service, one waiting, opened in that order.
    const DemoOpenTicket open[] = {
        {"in_service", 0.0, 2, 2, true},
        {"in_service", 0.6, 1, 1, false},
        {"waiting", 0.8, 3, 0, false},
    };
    db.transaction([&] {
        for (const DemoOpenTicket& spec : open)
            insertDemoOpenTicket(db, *session, spec, from, now, customers[spec.customer], staff[spec.staff], *service);
    });
}

} // namespace glimmerpad::db
