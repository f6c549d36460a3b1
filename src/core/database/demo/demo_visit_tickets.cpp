// The tickets of the demonstration book's visits: a customer who came was rung up, and one who is
// here has a ticket waiting, so no visit of the book is without the ticket the desk works on.

#include "core/database/demo/demo_seeds.h"
#include "core/database/demo/demo_support.h"

#include "core/database/tables/appointment_guests_table.h"
#include "core/database/tables/appointment_services_table.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/business_sessions_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/utils/cents_math.h"

#include <functional>
#include <map>

namespace glimmerpad::db {

using namespace demo;

namespace {

// The appointments of a status that no live ticket serves, in id order.
std::vector<Appointment> visitsWithoutTicket(AppDatabase& db, const std::string& status) {
    return db.appointments().select(
        Where("status = ? AND id NOT IN (SELECT appointment_id FROM tickets WHERE appointment_id IS NOT NULL "
              "AND status NOT IN ('voided', 'merged'))",
              {status}),
        "ORDER BY id");
}

// One ticket line of an appointment line: who it is for, what it is, who does it and when.
struct DemoVisitLine {
    std::int64_t customerId = 0;
    const Service* service = nullptr;
    std::int64_t staffId = 0;
    QDateTime start;
    QDateTime end;
};

class DemoVisitWriter {
public:
    explicit DemoVisitWriter(AppDatabase& db) : db_(db) {
        for (auto& s : db.services().selectAll("ORDER BY id"))
            services_.emplace(s.id, std::move(s));
        for (auto& m : db.staff().selectAll("ORDER BY id"))
            staff_.emplace(m.id, std::move(m));
    }

    // The lines in booked order, each for its guest (the booker when the guest is gone); each guest's
    // one after another from the start unless a line keeps a start of its own.
    std::vector<DemoVisitLine> linesOf(const Appointment& appointment) {
        std::map<std::int64_t, std::int64_t> guests;
        for (const auto& g : db_.appointmentGuests().select(
                 Where("appointment_id = ? AND removed_at IS NULL", {appointment.id})))
            guests[g.guestIndex] = g.customerId;
        std::vector<DemoVisitLine> out;
        const QDateTime start = localTime(appointment.scheduledAt);
        std::map<std::int64_t, QDateTime> next;
        for (const auto& line : db_.appointmentServices().select(Where("appointment_id = ?", {appointment.id}),
                                                                  "ORDER BY sort_order, id")) {
            const auto service = services_.find(line.serviceId);
            if (service == services_.end())
                continue;
            const auto guest = guests.find(line.guestIndex);
            DemoVisitLine out1;
            out1.customerId = line.guestIndex != 0 && guest != guests.end() ? guest->second : appointment.customerId;
            out1.service = &service->second;
            out1.staffId = line.staffId;
            const auto turn = next.find(line.guestIndex);
            out1.start = line.startOffsetMin ? start.addSecs(60 * *line.startOffsetMin)
                                             : turn == next.end() ? start : turn->second;
            out1.end = out1.start.addSecs(60 * std::max<std::int64_t>(1, service->second.durationMinutes));
            next[line.guestIndex] = out1.end;
            out.push_back(out1);
        }
        return out;
    }

    std::int64_t insertLine(std::int64_t ticketId, const DemoVisitLine& line, const std::string& status) {
        auto row = TicketServicesCompanion::insert(ticketId, line.service->id, line.service->name,
                                                   Money::fromDollarsChecked(line.service->price), status);
        row.customerId = line.customerId;
        if (status == "completed") {
            row.startedAt = stored(line.start);
            row.completedAt = stored(line.end);
        }
        const std::int64_t lineId = db_.ticketServices().insert(row);
        auto share = StaffAssignmentsCompanion::insert(lineId, line.staffId, 1.0);
        if (const auto member = staff_.find(line.staffId); member != staff_.end())
            share.commissionRate = member->second.defaultCommissionRate;
        db_.staffAssignments().insert(share);
        return lineId;
    }

    std::int64_t insertTicket(TicketsCompanion ticket, const Appointment& appointment, const QDateTime& at) {
        ticket.appointmentId = appointment.id;
        ticket.createdAt = stored(at);
        ticket.updatedAt = stored(at);
        const std::int64_t ticketId = db_.tickets().insert(ticket);
        auto link = TicketCustomersCompanion::insert(ticketId);
        link.customerId = appointment.customerId;
        db_.ticketCustomers().insert(link);
        return ticketId;
    }

private:
    AppDatabase& db_;
    std::map<std::int64_t, Service> services_;
    std::map<std::int64_t, StaffData> staff_;
};

std::int64_t servicesCents(const std::vector<DemoVisitLine>& lines) {
    std::int64_t cents = 0;
    for (const auto& line : lines)
        cents += Money::fromDollarsChecked(line.service->price).cents();
    return cents;
}

// The ticket of a visit priced at its lines, taxed as every sale of the store.
TicketsCompanion visitTicket(const std::string& status, std::int64_t net) {
    const std::int64_t tax = utils::mulDivCents(net, 8, 100);
    auto ticket = TicketsCompanion::insert(status);
    ticket.subtotal = Money::fromCents(net);
    ticket.tax = Money::fromCents(tax);
    ticket.surcharge = Money();
    ticket.tip = Money();
    ticket.total = Money::fromCents(net + tax);
    return ticket;
}

using VisitWrite = std::function<void(DemoVisitWriter&, const Appointment&, const std::vector<DemoVisitLine>&)>;

// Writes, in one transaction, each appointment of the status that has lines and no live ticket.
void forEachVisitWithoutTicket(AppDatabase& db, const std::string& status, const VisitWrite& write) {
    const auto visits = visitsWithoutTicket(db, status);
    if (visits.empty())
        return;
    DemoVisitWriter writer(db);
    db.transaction([&] {
        for (const auto& appointment : visits) {
            const auto lines = writer.linesOf(appointment);
            if (!lines.empty())
                write(writer, appointment, lines);
        }
    });
}

} // namespace

void seedDemoVisitTicketsIfMissing(AppDatabase& db, const QDateTime& nowIn) {
    const QDateTime now = localTime(nowIn);
    const QDateTime dayStart = demoBusinessDayStart(now, demoCutoff(db));
    forEachVisitWithoutTicket(db, "completed", [&](DemoVisitWriter& writer, const Appointment& appointment,
                                                   const std::vector<DemoVisitLine>& lines) {
        // A visit booked in the small hours of a business day that has since turned is rung up
        // when the day turned, in the session now open.
        QDateTime start = localTime(appointment.scheduledAt);
        if (start < dayStart && !(start < midnightOf(now)))
            start = dayStart;
        QDateTime paidAt = start;
        for (const auto& line : lines)
            paidAt = laterOf(paidAt, line.end);
        if (paidAt > now)
            paidAt = laterOf(start, now);
        // Paid in cash at the booked price.
        const TicketsCompanion ticket = visitTicket("completed", servicesCents(lines));
        const Money total = ticket.total.value();
        const std::int64_t ticketId = writer.insertTicket(ticket, appointment, start);
        for (const auto& line : lines)
            writer.insertLine(ticketId, line, "completed");
        db.payments().insert(PaymentsCompanion::insert(ticketId, "cash", total, stored(paidAt)));

        const auto customer = db.customers().selectOne(Where("id = ?", {appointment.customerId}));
        if (!customer)
            return;
        CustomersCompanion update;
        update.totalSpend = customer->totalSpend + total;
        update.visitCount = customer->visitCount + 1;
        update.lastVisitAt = stored(customer->lastVisitAt ? laterOf(localTime(*customer->lastVisitAt), start) : start);
        update.updatedAt = stored(laterOf(localTime(customer->updatedAt), start));
        db.customers().update(update, Where("id = ?", {customer->id}));
    });
}

void seedDemoCheckedInTicketsIfMissing(AppDatabase& db, const QDateTime& nowIn) {
    const QDateTime now = localTime(nowIn);
    const auto session = db.businessSessions().selectOne(Where("status = 'open'"), "ORDER BY id DESC");
    forEachVisitWithoutTicket(db, "checked_in", [&](DemoVisitWriter& writer, const Appointment& appointment,
                                                    const std::vector<DemoVisitLine>& lines) {
        // Checked in after the session's last ticket so far, so that the numbers follow the times;
        // its ticket waits in the queue.
        QDateTime at = localTime(appointment.scheduledAt);
        TicketsCompanion ticket = visitTicket("waiting", servicesCents(lines));
        if (session) {
            at = laterOf(at, localTime(session->openedAt));
            if (const auto latest = db.tickets().selectOne(Where("session_id = ?", {session->id}),
                                                           "ORDER BY created_at DESC, id DESC"))
                at = laterOf(at, localTime(latest->createdAt).addSecs(60));
            ticket.sessionId = session->id;
            const auto numbered = db.tickets().selectOne(
                Where("session_id = ? AND order_number IS NOT NULL", {session->id}), "ORDER BY order_number DESC");
            ticket.orderNumber = (numbered ? *numbered->orderNumber : 0) + 1;
        }
        at = std::min(at, now);
        const std::int64_t ticketId = writer.insertTicket(ticket, appointment, at);
        for (const auto& line : lines)
            writer.insertLine(ticketId, line, "pending");
        AppointmentsCompanion change;
        change.checkedInAt = stored(at);
        db.appointments().update(change, Where("id = ?", {appointment.id}));
    });
}

} // namespace glimmerpad::db
