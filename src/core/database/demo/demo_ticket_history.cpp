/*
 * Fills a demonstration database with made-up sales between the start of a gap and now: completed
 * tickets with lines, staff shares and payments, then voided tickets, refunds and notes. The
 * seeders share only the database and the random source handed to them. Refunds and notes read
 * back the completed tickets created since the gap start, so the history has to be written before
 * them. Refunds also use the business sessions and the session set on each ticket, so they find a
 * place in a session only once those exist.
 */
#include "core/database/demo/demo_random.h"
#include "core/database/demo/demo_seeds.h"
#include "core/database/demo/demo_support.h"

#include "core/database/tables/business_sessions_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/refund_lines_table.h"
#include "core/database/tables/refunds_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/database/tables/ticket_notes_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"

#include <cmath>
#include <map>

namespace glimmerpad::db {

using namespace demo;

namespace {

// A product line of a history ticket being built.
struct DemoProductLine {
    // Held by value, because the picked product is moved in from a list that ends before the line
    // is written.
    Product product;
    int quantity;
};

// What the seeded tickets of one customer add up to. It is gathered while tickets are written and
// added to the customer's row once at the end.
struct DemoVisits {
    double spend = 0;
    std::int64_t visits = 0;
    // Invalid until the first ticket is counted, and the code that updates it tests for that.
    QDateTime lastVisit;
};

// How many history tickets a day gets: busier in the last week, quieter further back.
int historyTicketsOnDay(int dayOffset, DemoRandom& random) {
    // Today is day 0 and falls in this band, so it gets as many tickets as a day of the last week.
    // The next band covers days 8 to 30.
    if (dayOffset <= 7)
        return random.uniform(4, 7);
    if (dayOffset <= 30)
        return random.uniform(2, 4);
    return random.uniform(1, 2);
}

// `dayStart` is when the business day of now began (demoBusinessDayStart): a sale of today is never
// older, so that it is dated in the session of its business day.
QDateTime historyStartTime(int dayOffset, const QDateTime& now, const QDateTime& today, const QDateTime& dayStart,
                           DemoRandom& random) {
    // A past sale starts between 9:00 and 17:59, which lies inside the hours that the session
    // seeder gives a past day (opened by 8:29, closed from 18:00 on).
    if (dayOffset > 0) {
        const QDate day = utils::addCalendarDays(today, -dayOffset).date();
        const int hour = random.uniform(9, 17);
        return wallClock(day, hour, random.nextInt(60));
    }
    // From ten o'clock at least one whole hour since nine has passed. At 14:20 the hour is drawn
    // from 9 to 13, so the latest start is 13:59 and never lies after now.
    if (now.time().hour() >= 10) {
        const int hour = random.uniform(9, now.time().hour() - 1);
        return wallClock(today.date(), hour, random.nextInt(60));
    }
    // Before ten the sale is placed 15 to 59 minutes back instead, but held at the start of the
    // business day when that would reach into the day before.
    return laterOf(now.addSecs(-60LL * random.uniform(15, 59)), dayStart);
}

// A ticket of today was paid before now: when its services begun at the drawn time would still be
// running, the drawn time is when it was paid, and it began that long before (not before its business
// day began).
QDateTime todaysFinishedStart(const QDateTime& drawn, const std::vector<Service>& lines, const QDateTime& now,
                              const QDateTime& dayStart) {
    // The services run one after another, so the length of the sale is the sum of their durations.
    std::int64_t minutes = 0;
    for (const auto& service : lines)
        minutes += service.durationMinutes;
    // With now at 14:20 and 60 minutes of services, a drawn 13:40 would end at 14:40, so the sale
    // starts at 12:40 and ends at 13:40. A drawn 13:00 ends at 14:00 and stays.
    if (!(drawn.addSecs(60 * minutes) > now))
        return drawn;
    // When the day start wins here, the services can still reach past now. The caller therefore
    // also caps the end of each line at now.
    return laterOf(drawn.addSecs(-60 * minutes), dayStart);
}

// The ticket row, dated at its start, and its customer link.
std::int64_t insertDemoTicket(AppDatabase& db, TicketsCompanion ticket, const QDateTime& at, std::int64_t customerId) {
    // Both stamps take the time of the sale rather than of the seeding, because the gap queries
    // and the matching of tickets to sessions go by the creation time.
    ticket.createdAt = stored(at);
    ticket.updatedAt = stored(at);
    // The ticket goes in first, because the customer link, the lines and the payment all need its
    // id.
    const std::int64_t ticketId = db.tickets().insert(ticket);
    auto link = TicketCustomersCompanion::insert(ticketId);
    link.customerId = customerId;
    db.ticketCustomers().insert(link);
    return ticketId;
}

// One service line with its staff shares, as every demonstration ticket writes it.
std::int64_t insertDemoServiceLine(AppDatabase& db, std::int64_t ticketId, std::int64_t customerId,
                                   const Service& service, const QDateTime& start, const QDateTime& end) {
    // The line is "completed" whatever the status of its ticket, so a voided ticket carries a
    // completed line too. Name and price are written on the line, where the refund seeder reads
    // them.
    auto line = TicketServicesCompanion::insert(ticketId, service.id, service.name,
                                                Money::fromDollarsChecked(service.price), "completed");
    line.customerId = customerId;
    line.startedAt = stored(start);
    line.completedAt = stored(end);
    return db.ticketServices().insert(line);
}

// The ratio is the member's part of the line, 1.0 being all of it. The commission rate is written
// on the share from the member's default.
void insertDemoShare(AppDatabase& db, std::int64_t lineId, const StaffData& member, double ratio) {
    auto share = StaffAssignmentsCompanion::insert(lineId, member.id, ratio);
    share.commissionRate = member.defaultCommissionRate;
    db.staffAssignments().insert(share);
}

// Splits one line among the staff. The list must not be empty, since someone is picked from it;
// the history seeder returns early in that case.
void insertHistoryShares(AppDatabase& db, std::int64_t lineId, const std::vector<StaffData>& staff,
                         DemoRandom& random) {
    // With a single staff member the first test decides and no chance is drawn. Otherwise about
    // seven lines in ten go to one person.
    if (staff.size() < 2 || random.chance(0.7)) {
        insertDemoShare(db, lineId, random.pick(staff), 1.0);
        return;
    }
    // Two people half and half, or three at 40/30/30; with only two people the split stays two-way,
    // so that the shares always add up to the whole line.
    const bool threeWay = !random.nextBool() && staff.size() >= 3;
    // Either list adds up to 1, so the whole line is shared out.
    const std::vector<double> ratios = threeWay ? std::vector<double>{0.4, 0.3, 0.3} : std::vector<double>{0.5, 0.5};
    // Taking people from the front of a shuffled copy keeps anyone from getting two shares of a
    // line. The index stays in range, as there are at least two people here and three ratios only
    // with three or more.
    const auto people = random.shuffled(staff);
    for (std::size_t i = 0; i < ratios.size(); ++i)
        insertDemoShare(db, lineId, people[i], ratios[i]);
}

// Refunds and notes both start from this list. Voided tickets are left out by the status, and the
// order by id gives the random picks a fixed list to work on.
std::vector<Ticket> demoCompletedTicketsSince(AppDatabase& db, const QDateTime& gapStart) {
    return db.tickets().select(Where("status = ? AND created_at >= ?", {std::string("completed"), sqlTime(gapStart)}),
                               "ORDER BY id");
}

// A voided ticket of one service line, dated on a past day of the gap.
void insertDemoVoidedTicket(AppDatabase& db, int gapDays, const std::vector<Customer>& customers,
                            const std::vector<Service>& services, const std::vector<StaffData>& staff,
                            const QDateTime& today, DemoRandom& random, bool withCashDiscount) {
    static const std::vector<std::string> kReasons{"Customer cancelled", "Entered by mistake", "Duplicate ticket",
                                                   "Price dispute", "Service not rendered"};
    const Customer& customer = random.pick(customers);
    // The offset starts at 1, so a voided ticket never falls on today. The gap must be at least
    // one day long for this range to hold anything.
    const QDate day = utils::addCalendarDays(today, -random.uniform(1, gapDays)).date();
    const QDateTime at = wallClock(day, random.uniform(9, 17), 0);
    const Service& service = random.pick(services);
    const std::string& reason = random.pick(kReasons);

    // Each amount is rounded to cents before the next is built on it, so the stored total equals
    // the stored subtotal plus the stored tax.
    const double subtotal = round2(service.price);
    const double tax = round2(subtotal * kDemoTaxRate);
    const double total = round2(subtotal + tax);
    auto ticket = TicketsCompanion::insert("voided");
    ticket.voidReason = reason;
    ticket.subtotal = Money::fromDollarsChecked(subtotal);
    ticket.tax = Money::fromDollarsChecked(tax);
    ticket.total = Money::fromDollarsChecked(total);
    // On a subtotal of 80.00 this is 2.40. The voided-ticket seeder looks for such an amount to
    // tell whether a ticket of this kind exists already.
    if (withCashDiscount)
        ticket.cashDiscount = Money::fromDollarsChecked(0.03 * subtotal); // shown, not taken off the total
    const std::int64_t ticketId = insertDemoTicket(db, ticket, at, customer.id);
    const std::int64_t lineId =
        insertDemoServiceLine(db, ticketId, customer.id, service, at, at.addSecs(60LL * service.durationMinutes));
    // One person gets the whole line, and no payment is written for a voided ticket.
    insertDemoShare(db, lineId, random.pick(staff), 1.0);
}

} // namespace

// Writes the completed tickets of the gap, today included, and then raises the spend and visit
// figures of the customers who were picked. It does not look for tickets that are already there,
// so every call adds another set.
void seedDemoHistoryIfEmpty(AppDatabase& db, const QDateTime& nowIn, DemoRandom& random, const QDateTime& gapStart) {
    const QDateTime now = localTime(nowIn);
    const QDateTime today = midnightOf(now);
    const QDateTime dayStart = demoBusinessDayStart(now, demoCutoff(db));
    // Zero means the gap starts today and only today gets tickets; a negative number means it
    // starts after today, and nothing is written.
    const int n = utils::calendarDaysBetween(localTime(gapStart), today);
    if (n < 0)
        return;
    const auto customers = db.customers().selectAll("ORDER BY id");
    const auto services = db.services().selectAll("ORDER BY id");
    const auto products = db.products().selectAll("ORDER BY id");
    const auto staff = serviceStaff(db);
    // Products may be missing, in which case the tickets carry services only. Without a customer,
    // a service or a staff member no ticket can be made.
    if (customers.empty() || services.empty() || staff.empty())
        return;

    // One entry for each ticket, holding its day: five tickets today and four yesterday give 0
    // five times, then 1 four times. Tickets are thus inserted from today backwards and their ids
    // do not follow their dates, which is why a session numbers its tickets by creation time.
    std::vector<int> days;
    for (int d = 0; d <= n; ++d)
        days.insert(days.end(), static_cast<std::size_t>(historyTicketsOnDay(d, random)), d);

    // The doubled zero is a weight: two of the six entries mean no tip.
    static const std::vector<double> kTipRates{0.0, 0.0, 0.10, 0.15, 0.18, 0.20};
    std::map<std::int64_t, DemoVisits> visits;
    // The map is sorted by customer id, so the order in which customers first came up is kept
    // apart for the updates at the end.
    std::vector<std::int64_t> visitOrder;

    for (const int d : days) {
        const Customer& customer = random.pick(customers);
        QDateTime start = historyStartTime(d, now, today, dayStart, random);

        // Shuffling and then cutting gives one to three different services, or fewer when the list
        // is shorter.
        auto lines = random.shuffled(services);
        lines.resize(std::min<std::size_t>(lines.size(), static_cast<std::size_t>(random.uniform(1, 3))));
        // The services have to be drawn before this, since their durations decide whether the sale
        // would still be running.
        if (d == 0)
            start = todaysFinishedStart(start, lines, now, dayStart);
        double servicesSum = 0;
        for (const auto& service : lines)
            servicesSum += service.price;
        servicesSum = round2(servicesSum);

        std::vector<DemoProductLine> productLines;
        // About four tickets in ten also sell one or two different products, each once or twice.
        // With no products the chance is not drawn at all.
        if (!products.empty() && random.chance(0.4)) {
            auto picked = random.shuffled(products);
            picked.resize(std::min<std::size_t>(picked.size(), static_cast<std::size_t>(random.uniform(1, 2))));
            for (auto& product : picked)
                productLines.push_back({std::move(product), random.uniform(1, 2)});
        }
        double productsSum = 0;
        for (const auto& line : productLines)
            productsSum += line.product.price * line.quantity;
        productsSum = round2(productsSum);

        const double gross = round2(servicesSum + productsSum);
        double discount = 0;
        std::optional<std::string> discountSource;
        if (random.chance(0.2)) {
            // The rate runs from 5 to 20 percent. A draw of 0.5 gives 12.5 percent, which takes
            // 15.00 off a gross of 120.00.
            discount = round2((0.05 + 0.15 * random.nextDouble()) * gross);
            discountSource = random.nextBool() ? "manual:Manual" : "coupon:DEMO20";
        }
        const std::string method = random.nextBool() ? "cash" : "credit_card";
        // Only card sales can carry a surcharge, about one in ten of them. It is taken on the
        // gross before the discount, so 120.00 gives 6.00.
        const double surcharge = method == "credit_card" && random.chance(0.1) ? round2(0.05 * gross) : 0.0;
        // With services of 100.00, products of 20.00 and a discount of 15.00, net is 105.00 and
        // subtotal 85.00. Tax is taken on the 105.00, while a 20 percent tip is taken on the 85.00
        // and comes to 17.00.
        const double net = round2(gross - discount);
        const double subtotal = round2(net - productsSum); // the whole discount comes off the services
        const double tax = round2(kDemoTaxRate * net);
        const double tip = round2(random.pick(kTipRates) * subtotal);
        const double total = round2(net + tax + tip); // the surcharge stands beside the total

        auto ticket = TicketsCompanion::insert("completed");
        ticket.subtotal = Money::fromDollarsChecked(subtotal);
        ticket.tax = Money::fromDollarsChecked(tax);
        ticket.surcharge = Money::fromDollarsChecked(surcharge);
        ticket.tip = Money::fromDollarsChecked(tip);
        ticket.total = Money::fromDollarsChecked(total);
        if (discount > 0)
            ticket.discountAmount = Money::fromDollarsChecked(discount);
        if (discountSource)
            ticket.discountSource = *discountSource;
        if (!productLines.empty())
            ticket.productsSubtotal = Money::fromDollarsChecked(productsSum);
        const std::int64_t ticketId = insertDemoTicket(db, ticket, start, customer.id);

        // The services follow each other without a pause. From 10:15, services of 45 and 30
        // minutes run to 11:00 and 11:30.
        QDateTime lineStart = start;
        for (const auto& service : lines) {
            // A sale of today is finished by now: only a ticket begun just after its day began is cut short.
            const QDateTime lineEnd = std::min(lineStart.addSecs(60LL * service.durationMinutes), now);
            const std::int64_t lineId = insertDemoServiceLine(db, ticketId, customer.id, service, lineStart, lineEnd);
            insertHistoryShares(db, lineId, staff, random);
            // After the last service this holds the end of the sale, which becomes the time of the
            // payment.
            lineStart = lineEnd;
        }
        for (const auto& line : productLines) {
            auto row =
                TicketProductsCompanion::insert(ticketId, line.product.id, line.product.name,
                                                Money::fromDollarsChecked(line.product.price));
            row.quantity = std::int64_t{line.quantity};
            db.ticketProducts().insert(row);
        }
        // The payment covers the total, and the surcharge goes beside it as the adjustment, in the
        // same way as on the ticket.
        auto payment = PaymentsCompanion::insert(ticketId, method, Money::fromDollarsChecked(total), stored(lineStart));
        payment.adjustment = Money::fromDollarsChecked(surcharge);
        db.payments().insert(payment);

        // A customer is entered in the order list only when the map did not hold the id yet, so
        // each one is updated once however many tickets they got.
        auto [entry, fresh] = visits.try_emplace(customer.id);
        if (fresh)
            visitOrder.push_back(customer.id);
        entry->second.spend = round2(entry->second.spend + total);
        entry->second.visits += 1;
        // Times within a day are drawn at random, so a later ticket in the loop can have the later
        // start and the two must be compared. The first start is taken as it is.
        entry->second.lastVisit = entry->second.lastVisit.isValid() ? laterOf(entry->second.lastVisit, start) : start;
    }

    for (const std::int64_t customerId : visitOrder) {
        // The row is read again so that the seeded figures are added to what is stored now. A
        // customer who is no longer found is passed over.
        const auto current = db.customers().selectOne(Where("id = ?", {customerId}));
        if (!current)
            continue;
        const DemoVisits& seeded = visits[customerId];
        // A visit already on record that is later than the seeded ones is kept.
        const QDateTime last =
            current->lastVisitAt ? laterOf(localTime(*current->lastVisitAt), seeded.lastVisit) : seeded.lastVisit;
        CustomersCompanion update;
        update.totalSpend = current->totalSpend + Money::fromDollarsChecked(seeded.spend);
        update.visitCount = current->visitCount + seeded.visits;
        update.lastVisitAt = stored(last);
        // The update time moves only forward, even though the seeded visits lie in the past.
        update.updatedAt = stored(laterOf(localTime(current->updatedAt), seeded.lastVisit));
        db.customers().update(update, Where("id = ?", {customerId}));
    }
}

void seedDemoVoidedTicketsIfEmpty(AppDatabase& db, const QDateTime& now, DemoRandom& random,
                                  const QDateTime& gapStart) {
    const QDateTime today = midnightOf(now);
    const int n = utils::calendarDaysBetween(localTime(gapStart), today);
    // A voided ticket needs a past day, so a gap that starts today gets none.
    if (n < 1)
        return;
    const auto customers = db.customers().selectAll("ORDER BY id");
    const auto services = db.services().selectAll("ORDER BY id");
    const auto staff = serviceStaff(db);
    if (customers.empty() || services.empty() || staff.empty())
        return;

    // 3.5 voided tickets per 60 days on average.
    const double expected = n * 3.5 / 60.0;
    // The whole part is certain and the fraction is the chance of one more. A gap of 30 days
    // expects 1.75 tickets, so it gets one, and a second with a chance of 0.75.
    const double whole = std::floor(expected);
    const int count = static_cast<int>(whole) + (random.chance(expected - whole) ? 1 : 0);
    const bool haveCashDiscount =
        db.tickets().countWhere(Where("status = ? AND ROUND(cash_discount, 2) > 0", {std::string("voided")})) > 0;

    for (int i = 0; i < count; ++i)
        insertDemoVoidedTicket(db, n, customers, services, staff, today, random, false);
    // This ticket comes on top of the count, so even a short gap whose count is zero leaves one
    // voided ticket with a cash discount.
    if (!haveCashDiscount)
        insertDemoVoidedTicket(db, n, customers, services, staff, today, random, true);
}

namespace {

// The session a refund drawn at `at` is paid in, with `at` moved inside the hours it was open: the
// session of the refund's business day, else the refunded ticket's own; never before the ticket was
// paid nor after now. Without either, the refund stays where it was drawn, in the ticket's session.
std::optional<std::int64_t> placeDemoRefund(const std::vector<BusinessSession>& sessions, QTime cutoff,
                                            const QDateTime& paidAt, const QDateTime& now,
                                            std::optional<std::int64_t> ticketSession, QDateTime& at) {
    // The key is taken from the drawn time before anything moves it, so all sessions are compared
    // with the same business day.
    const std::string key = demoBusinessDate(utils::localMidnight(demoBusinessDay(at, cutoff))).toStdString();
    const auto fits = [&](const BusinessSession& s, bool sameDay) {
        // A ticket without a session is compared as -1.
        if (sameDay ? s.businessDate != key : s.id != ticketSession.value_or(-1))
            return false;
        const QDateTime from = laterOf(localTime(s.openedAt), paidAt);
        const QDateTime until = s.closedAt ? std::min(localTime(*s.closedAt), now) : now;
        // The window is empty when, for example, the session closed before the ticket was paid.
        // The clamp below needs its lower bound not to exceed the upper one.
        if (until < from)
            return false;
        // This changes the caller's time, and only when the session is accepted. A refund drawn at
        // 19:00 for a session closed at 18:20 moves to 18:20.
        at = std::clamp(at, from, until);
        return true;
    };
    // All sessions are tried by date before any is tried as the ticket's own, and the lowest id
    // that fits wins.
    for (const bool sameDay : {true, false})
        for (const auto& session : sessions)
            if (fits(session, sameDay))
                return session.id;
    return ticketSession;
}

} // namespace

// Refunds part of one service line on a small share of the completed tickets. Each refund is
// written as a refund row, a refund line and a negative payment that agree in time and session.
void seedDemoRefundsIfEmpty(AppDatabase& db, const QDateTime& nowIn, DemoRandom& random, const QDateTime& gapStart) {
    const QDateTime now = localTime(nowIn);
    const auto candidates = demoCompletedTicketsSince(db, gapStart);
    if (candidates.empty())
        return;
    const auto staff = db.staff().selectAll("ORDER BY id");
    const auto sessions = db.businessSessions().selectAll("ORDER BY id");
    const QTime cutoff = demoCutoff(db);

    const double share = 0.05 + 0.03 * random.nextDouble();
    // The share is 5 to 8 percent. At 6 percent, 100 tickets give 6 refunds; 5 tickets give 0.3,
    // which rounds to 0 and is raised to 1.
    const auto k = std::max<long long>(1, std::llround(static_cast<double>(candidates.size()) * share));
    auto chosen = random.shuffled(candidates);
    chosen.resize(std::min<std::size_t>(chosen.size(), static_cast<std::size_t>(k)));
    // A surcharged ticket is refunded whenever one exists, so the surcharge share shows in the data.
    for (const auto& ticket : candidates) {
        if (!ticket.surcharge.isPositive())
            continue;
        // The ticket may have been drawn already and must not be refunded twice. Only the first
        // surcharged ticket is looked at, so at most one is added to the count.
        if (std::none_of(chosen.begin(), chosen.end(), [&](const Ticket& t) { return t.id == ticket.id; }))
            chosen.push_back(ticket);
        break;
    }

    std::vector<std::int64_t> chosenIds;
    for (const auto& ticket : chosen)
        chosenIds.push_back(ticket.id);
    std::map<std::int64_t, std::vector<Payment>> paymentsOf;
    // Payments are fetched for groups of tickets and sorted by ticket here, rather than with a
    // query for each ticket.
    forEachChunk(chosenIds, [&](const std::vector<std::int64_t>& ids) {
        for (auto& payment : db.payments().select(whereIn("ticket_id", ids), "ORDER BY id"))
            paymentsOf[payment.ticketId].push_back(std::move(payment));
    });

    static const std::vector<std::string> kReasons{"Customer dissatisfied", "Service not as expected",
                                                   "Wrong service charged", "Goodwill gesture"};
    for (const auto& ticket : chosen) {
        const auto lines = db.ticketServices().select(Where("ticket_id = ?", {ticket.id}), "ORDER BY id");
        if (lines.empty())
            continue;
        const TicketService& line = random.pick(lines);
        const Money price = line.price;
        const Money total = ticket.total;
        // Half the line price is paid back, 22.50 on a line of 45.00. If halving leaves nothing,
        // the full price is used; the amount is then held to the ticket total, and a ticket with
        // nothing to give back is skipped.
        Money amount = price.mulDiv(1, 2);
        if (!amount.isPositive())
            amount = price;
        if (amount > total)
            amount = total;
        if (!amount.isPositive())
            continue;

        // The money goes back the way it came in, judged by the first payment with a positive
        // amount. Cash stands when there is none.
        std::string method = "cash";
        for (const auto& payment : paymentsOf[ticket.id])
            if (payment.amount.isPositive()) {
                method = payment.method;
                break;
            }
        const int days = random.uniform(1, 3);
        const int hours = random.uniform(0, 5);
        QDateTime at = utils::addCalendarDays(localTime(ticket.createdAt), days).addSecs(3600LL * hours);
        // A recent sale can draw a time still to come, so the refund is then dated now.
        if (at > now)
            at = now;
        // The last positive payment sets the earliest moment for the refund, with the creation of
        // the ticket as the lower limit.
        QDateTime paidAt = localTime(ticket.createdAt);
        for (const auto& payment : paymentsOf[ticket.id])
            if (payment.amount.isPositive())
                paidAt = laterOf(paidAt, localTime(payment.paidAt));
        // This may move the refund time, so it has to run before that time is written on the
        // refund and its payment.
        const std::optional<std::int64_t> sessionId = placeDemoRefund(sessions, cutoff, paidAt, now, ticket.sessionId, at);
        const Money surcharge = ticket.surcharge;
        // The surcharge goes back in proportion to the amount. With 30.00 refunded of a total of
        // 120.00 and a surcharge of 6.00, the share is 1.50.
        const Money surchargeShare = method == "credit_card" && surcharge.isPositive() && total.isPositive()
                                         ? surcharge.mulDiv(amount.cents(), total.cents())
                                         : Money();

        // The refund row holds the amount with the surcharge share, 31.50 in that case, while its
        // line holds the 30.00 alone.
        auto refund = RefundsCompanion::insert(ticket.id, "line", "original", method,
                                               amount + surchargeShare, stored(at));
        refund.reason = random.pick(kReasons);
        if (!staff.empty())
            refund.actorStaffId = random.pick(staff).id;
        refund.sessionId = sessionId;
        const std::int64_t refundId = db.refunds().insert(refund);
        db.refundLines().insert(
            RefundLinesCompanion::insert(refundId, "service", line.id, line.serviceName, 1, amount));

        // Amount and adjustment are both negative, -30.00 and -1.50, so together they undo exactly
        // what the refund row states.
        auto payment = PaymentsCompanion::insert(ticket.id, method, -amount, stored(at));
        payment.sessionId = sessionId;
        payment.adjustment = -surchargeShare;
        db.payments().insert(payment);
    }
}

// Gives about a quarter of the completed tickets of the gap one note each, dated at the creation
// of the ticket.
void seedDemoTicketNotesIfEmpty(AppDatabase& db, DemoRandom& random, const QDateTime& gapStart) {
    const auto tickets = demoCompletedTicketsSince(db, gapStart);
    if (tickets.empty())
        return;
    const auto staff = db.staff().selectAll("ORDER BY id");
    struct NoteSeed {
        const char* type;
        const char* content;
    };
    static const std::vector<NoteSeed> kNotes{
        {"customer_request", "Please use fragrance-free products."},
        {"customer_request", "Prefers a quieter station."},
        {"stylist_note", "Color formula: 6N + 10 vol."},
        {"stylist_note", "Client likes extra blow-dry volume."},
        {"internal", "Comp'd add-on as goodwill."},
        {"internal", "Rebook in 4 weeks."},
    };
    db.transaction([&] {
        for (const auto& ticket : tickets) {
            if (!random.chance(0.25))
                continue;
            const NoteSeed& note = random.pick(kNotes);
            // The author is stored as text: a staff id, or "0" when there are no staff.
            const std::string author = staff.empty() ? std::string("0") : std::to_string(random.pick(staff).id);
            db.ticketNotes().insert(
                TicketNotesCompanion::insert(ticket.id, note.content, note.type, author, ticket.createdAt));
        }
    });
}

} // namespace glimmerpad::db
