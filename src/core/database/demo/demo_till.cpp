/*
 * Builds the till side of the demonstration data: business sessions with their drawer figures,
 * time-clock entries, cash movements and card transactions. Sessions are derived from the
 * completed tickets already stored; tickets and then payments are linked to them, and only then
 * are the cash figures added up from those links. Cash movements need the sessions, and card
 * transactions need the card payments, so those rows must be there first. Each seeder first reads
 * what exists and leaves covered days, sessions or payments alone.
 */
#include "core/database/demo/demo_random.h"
#include "core/database/demo/demo_seeds.h"
#include "core/database/demo/demo_support.h"

#include "core/database/tables/business_sessions_table.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/database/tables/cash_movements_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/database/tables/time_clocks_table.h"

#include <map>

namespace glimmerpad::db {

using namespace demo;

// Formats the date part only and applies no cut-off, so callers pass the midnight of a business
// day. The zero padding makes text order equal date order, which the comparisons of session dates
// rely on.
QString demoBusinessDate(const QDateTime& t) {
    const QDate d = t.date();
    return QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day());
}

namespace {

std::string demoDayKey(const QDateTime& t) {
    return demoBusinessDate(t).toStdString();
}

// With no staff the result is empty and nothing is drawn, so the staff column of the row stays
// without a value.
std::optional<std::int64_t> pickDemoStaffId(const std::vector<StaffData>& staff, DemoRandom& random) {
    if (staff.empty())
        return std::nullopt;
    return random.pick(staff).id;
}

// Sets each linked ticket's session on its payments that have none, a chunk of tickets at a time.
void linkPaymentsToTicketSessions(AppDatabase& db, const std::vector<std::int64_t>& ticketIds) {
    forEachChunk(ticketIds, [&](const std::vector<std::int64_t>& ids) {
        CustomValues sessionOfTicket(PaymentsCompanion::tableInfo());
        // The session is looked up for each payment from its own ticket, so one statement serves
        // tickets of different sessions. The tickets must already carry their session when it
        // runs.
        sessionOfTicket.expression("sessionId", "(SELECT t.session_id FROM tickets t WHERE t.id = payments.ticket_id)");
        // A payment that already has a session keeps it, as a refund paid in another session than
        // the sale does.
        db.payments().update(sessionOfTicket, Where("session_id IS NULL") && whereIn("ticket_id", ids));
    });
}

// A session numbers its tickets 1, 2, 3, ... as they were created, as a sale at the desk is numbered:
// the tickets that join it here follow those it already numbered, so the next sale continues.
void numberDemoTickets(AppDatabase& db, std::int64_t sessionId, std::vector<const Ticket*> tickets) {
    // The list is a copy of the caller's, so sorting it here changes nothing outside. Equal
    // creation times fall back to the id, which keeps the order definite.
    std::sort(tickets.begin(), tickets.end(), [](const Ticket* a, const Ticket* b) {
        return a->createdAt != b->createdAt ? a->createdAt < b->createdAt : a->id < b->id;
    });
    // The highest number given so far in this session. If it is 4, the joining tickets get 5, 6
    // and so on; with none, they start at 1.
    const auto numbered = db.tickets().selectOne(Where("session_id = ? AND order_number IS NOT NULL", {sessionId}),
                                                 "ORDER BY order_number DESC LIMIT 1");
    std::int64_t next = numbered ? *numbered->orderNumber : 0;
    for (const Ticket* ticket : tickets) {
        TicketsCompanion change;
        change.orderNumber = ++next;
        db.tickets().update(change, Where("id = ?", {ticket->id}));
    }
}

} // namespace

// Gives each past day of the gap with completed tickets a closed session, closes sessions left
// open, finds or opens the one of today, and links tickets and payments. The close-out figures
// come last because they are summed from those links.
void seedDemoBusinessSessionsIfEmpty(AppDatabase& db, const QDateTime& nowIn, DemoRandom& random,
                                     const QDateTime& gapStartIn) {
    const QDateTime now = localTime(nowIn);
    const QDateTime gapStart = localTime(gapStartIn);
    // Sessions are dated by business day, as the desk dates them: before the cut-off, the day still
    // running is yesterday's, and its session is the one open now.
    const QTime cutoff = demoCutoff(db);
    const QDateTime today = utils::localMidnight(demoBusinessDay(now, cutoff));
    // The way from a stored time to its session: local time, then business day by the cut-off,
    // then the date as text. Tickets are matched by this key throughout.
    const auto businessKey = [&](const DateTime& at) { return demoDayKey(utils::localMidnight(demoBusinessDay(localTime(at), cutoff))); };
    const std::string todayKey = demoDayKey(today);
    // This list is read once and does not show the sessions opened or closed below, so those are
    // tracked separately.
    const auto existing = db.businessSessions().selectAll("ORDER BY id");
    const auto managerStaff = managers(db);
    std::set<std::string> existingDates;
    for (const auto& session : existing)
        existingDates.insert(session.businessDate);

    const int n = utils::calendarDaysBetween(gapStart, today);
    const auto completed = db.tickets().select(Where("status = ?", {std::string("completed")}), "ORDER BY id");
    std::vector<int> daysToOpen;
    std::set<int> seen;
    for (const auto& ticket : completed) {
        const int g = utils::calendarDaysBetween(utils::localMidnight(demoBusinessDay(localTime(ticket.createdAt), cutoff)), today);
        // Today is handled further down, so only days 1 to n count. The set lets each day through
        // once: three tickets from two days ago give a single 2. Days that already have a session
        // are not opened again.
        if (g >= 1 && g <= n && seen.insert(g).second &&
            !existingDates.count(demoDayKey(utils::addCalendarDays(today, -g))))
            daysToOpen.push_back(g);
    }

    // Holds the sessions tickets may join: those opened or closed here and the open one of today.
    // Tickets of a day not in it stay unlinked.
    std::map<std::string, std::int64_t> sessionOfDay;
    // The closed sessions whose figures are worked out at the end. The session of today is not
    // among them, as its drawer is still in use.
    std::vector<std::int64_t> figures;
    for (const int g : daysToOpen) {
        const QDate day = utils::addCalendarDays(today, -g).date();
        const QDateTime opened = wallClock(day, 8, random.uniform(0, 29));
        const QDateTime closed = wallClock(day, 18, random.uniform(0, 44));
        // A float from 100 to 300 in steps of 50.
        const double startingFloat = 100 + 50 * random.uniform(0, 4);
        const auto openedBy = pickDemoStaffId(managerStaff, random);
        const auto closedBy = pickDemoStaffId(managerStaff, random);
        auto row = BusinessSessionsCompanion::insert("closed", demoDayKey(opened), stored(opened), "manual");
        row.closedAt = stored(closed);
        row.closeTrigger = std::string("manual");
        row.openedByStaffId = openedBy;
        row.closedByStaffId = closedBy;
        row.startingFloat = Money::fromDollarsChecked(startingFloat);
        row.createdAt = stored(opened);
        row.updatedAt = stored(closed);
        const std::int64_t id = db.businessSessions().insert(row);
        // The opening is at eight on the business day itself, so its date is the same key that the
        // tickets of that day produce.
        sessionOfDay[demoDayKey(opened)] = id;
        figures.push_back(id);
    }

    // A session left open on an earlier day is closed in the evening of its day, so that at most one
    // session is ever open.
    std::set<std::int64_t> closedNow;
    if (!(gapStart > today)) {
        for (const auto& session : existing) {
            // Both dates are padded text, so the plain comparison puts earlier days first.
            if (session.status != "open" || !(session.businessDate < todayKey))
                continue;
            const QDate day = QDate::fromString(QString::fromStdString(session.businessDate), Qt::ISODate);
            const QDateTime opened = localTime(session.openedAt);
            // A business date that cannot be read as a date gives no evening to close in, so the
            // opening time is used.
            QDateTime closeAt = day.isValid() ? wallClock(day, 18, random.uniform(0, 44)) : opened;
            // A session never closes before it opened: one opened at 19:30 with a drawn closing of
            // 18:20 closes at 19:30.
            closeAt = laterOf(closeAt, opened);
            BusinessSessionsCompanion change;
            change.status = std::string("closed");
            change.closedAt = stored(closeAt);
            change.closedByStaffId = pickDemoStaffId(managerStaff, random);
            change.closeTrigger = std::string("manual");
            change.updatedAt = stored(closeAt);
            db.businessSessions().update(change, Where("id = ?", {session.id}));
            sessionOfDay[session.businessDate] = session.id;
            figures.push_back(session.id);
            // The list read at the start still shows this session as open, so the check for other
            // open sessions needs this set.
            closedNow.insert(session.id);
        }
    }

    const auto openToday = std::find_if(existing.begin(), existing.end(), [&](const BusinessSession& s) {
        return s.businessDate == todayKey && s.status == "open";
    });
    const bool anyToday = std::any_of(existing.begin(), existing.end(),
                                      [&](const BusinessSession& s) { return s.businessDate == todayKey; });
    // Looks for any session still open after the step above, whatever its date, since a second one
    // must not be opened beside it.
    const bool otherOpen = std::any_of(existing.begin(), existing.end(), [&](const BusinessSession& s) {
        return s.status == "open" && !closedNow.count(s.id);
    });
    // An open session of today is reused. A new one is opened only when today has none, open or
    // closed, and no other is open; otherwise the unlinked tickets of today stay as they are.
    if (openToday != existing.end()) {
        sessionOfDay[todayKey] = openToday->id;
    } else if (!anyToday && !otherOpen) {
        // Opened at eight, or earlier when the day's first sale or now comes before that.
        QDateTime opened = std::min(wallClock(today.date(), 8, 0), now);
        // The first sale at 7:40 moves the opening from 8:00 to 7:40, so no sale that joins the
        // session lies before it.
        for (const auto& ticket : completed)
            if (!ticket.sessionId && businessKey(ticket.createdAt) == todayKey)
                opened = std::min(opened, localTime(ticket.createdAt));
        const auto openedBy = pickDemoStaffId(managerStaff, random);
        auto row = BusinessSessionsCompanion::insert("open", todayKey, stored(opened), "manual");
        row.openedByStaffId = openedBy;
        row.startingFloat = Money::fromDollarsChecked(150.0 + 50 * random.uniform(0, 3));
        row.createdAt = stored(opened);
        row.updatedAt = stored(opened);
        sessionOfDay[todayKey] = db.businessSessions().insert(row);
    }

    // Completed tickets join the session of their day, with their payments.
    std::map<std::int64_t, std::vector<const Ticket*>> ticketsOfSession;
    for (const auto& ticket : completed) {
        // A ticket that already belongs to a session keeps it and its number.
        if (ticket.sessionId)
            continue;
        const auto session = sessionOfDay.find(businessKey(ticket.createdAt));
        // The pointers lead into the list of completed tickets, which must stay unchanged until
        // the numbering below is done.
        if (session != sessionOfDay.end())
            ticketsOfSession[session->second].push_back(&ticket);
    }
    std::vector<std::int64_t> linked;
    for (auto& [sessionId, tickets] : ticketsOfSession) {
        std::vector<std::int64_t> ticketIds;
        for (const Ticket* ticket : tickets)
            ticketIds.push_back(ticket->id);
        forEachChunk(ticketIds, [&](const std::vector<std::int64_t>& ids) {
            TicketsCompanion change;
            change.sessionId = sessionId;
            db.tickets().update(change, whereIn("id", ids));
        });
        linked.insert(linked.end(), ticketIds.begin(), ticketIds.end());
        numberDemoTickets(db, sessionId, tickets);
    }
    // Runs after all tickets have their session, because the payments copy it from the ticket
    // rows.
    linkPaymentsToTicketSessions(db, linked);

    // Close-out figures: the float and the cash sales; card payments stay out of the drawer.
    for (const std::int64_t sessionId : figures) {
        const auto session = db.businessSessions().selectOne(Where("id = ?", {sessionId}));
        if (!session)
            continue;
        const auto tickets = db.tickets().select(
            Where("session_id = ? AND status = ?", {sessionId, std::string("completed")}), "ORDER BY id");
        // Goes by the session of the payment and not of the ticket, so a cash refund counts in the
        // drawer it was paid from, with its negative amount.
        const auto cashPayments = db.payments().select(
            Where("session_id = ? AND method = ?", {sessionId, std::string("cash")}), "ORDER BY id");
        Money cash;
        for (const auto& payment : cashPayments)
            cash += payment.amount;
        Money sales;
        for (const auto& ticket : tickets)
            sales += ticket.total;
        const Money expected = session->startingFloat.value_or(Money()) + cash;
        // The count is off by up to five whole dollars either way. With a float of 200.00 and cash
        // of 340.00, 540.00 is expected; a draw of -3 counts 537.00 and leaves a variance of
        // -3.00.
        const Money counted = expected + Money::fromCents(100 * random.uniform(-5, 5));
        BusinessSessionsCompanion change;
        change.expectedCash = expected;
        change.countedCash = counted;
        change.cashVariance = counted - expected;
        change.ticketCount = static_cast<std::int64_t>(tickets.size());
        // Gross and net both take the sum of the ticket totals, whatever the method of payment.
        change.grossSales = sales;
        change.netSales = sales;
        db.businessSessions().update(change, Where("id = ?", {sessionId}));
    }
}

// Gives each staff member some worked days in the gap, with at most one entry added for a day.
// Only past days are used, so a gap without one adds nothing.
void seedDemoTimeClockIfEmpty(AppDatabase& db, const QDateTime& nowIn, DemoRandom& random,
                              const QDateTime& gapStartIn) {
    const QDateTime gapStart = localTime(gapStartIn);
    const QDateTime today = midnightOf(nowIn);
    const int n = utils::calendarDaysBetween(gapStart, today);
    if (n < 1)
        return;
    const auto staff = db.staff().selectAll("ORDER BY id");
    if (staff.empty())
        return;
    std::set<std::string> existing;
    // Staff id and local date joined as text mark a day already worked. The check below builds the
    // same key.
    for (const auto& entry : db.timeClocks().select(Where("clocked_in_at >= ?", {sqlTime(gapStart)}), "ORDER BY id"))
        existing.insert(std::to_string(entry.staffId) + "|" + demoDayKey(localTime(entry.clockedInAt)));

    db.transaction([&] {
        for (const auto& member : staff) {
            // Each day is drawn on its own: a chance of 0.4 in the last seven days and 0.15 before
            // that.
            std::vector<int> picked;
            for (int i = 1; i <= n; ++i)
                if (random.chance(i <= 7 ? 0.4 : 0.15))
                    picked.push_back(i);
            for (const int i : picked) {
                const QDate day = utils::addCalendarDays(today, -i).date();
                // Noon only serves to name the day; the key holds the date and no time.
                if (existing.count(std::to_string(member.id) + "|" + demoDayKey(wallClock(day, 12, 0))))
                    continue;
                const int inHour = random.uniform(8, 10);
                const QDateTime in = wallClock(day, inHour, random.nextInt(60));
                // Clocking out falls between 17:00 and 19:59 and clocking in between 8:00 and
                // 10:59, so an entry always ends after it begins and on the same day.
                const int outHour = random.uniform(17, 19);
                const QDateTime out = wallClock(day, outHour, random.nextInt(60));
                auto row = TimeClocksCompanion::insert(member.id, stored(in));
                row.clockedOutAt = stored(out);
                row.deviceId = std::string();
                row.manual = false;
                db.timeClocks().insert(row);
            }
        }
    });
}

// Adds two to five pay-ins or pay-outs to each session dated in or after the gap's first day.
void seedDemoCashMovementsIfEmpty(AppDatabase& db, const QDateTime& nowIn, DemoRandom& random,
                                  const QDateTime& gapStart) {
    const QDateTime now = localTime(nowIn);
    std::set<std::int64_t> withMovements;
    // A session with even one movement is left alone, so running this again adds none to the
    // sessions it has filled.
    for (const auto& movement : db.cashMovements().selectAll("ORDER BY id"))
        withMovements.insert(movement.sessionId);
    const std::string gapKey = demoDayKey(localTime(gapStart));
    const auto sessions = db.businessSessions().selectAll("ORDER BY id");
    if (sessions.empty())
        return;
    const auto staff = db.staff().selectAll("ORDER BY id");

    static const std::vector<std::string> kPayOutReasons{"Supplies", "Petty cash", "Tips payout", "Refund"};
    static const std::vector<std::string> kPayInReasons{"Float top-up", "Owner deposit", "Change supply"};
    db.transaction([&] {
        for (const auto& session : sessions) {
            // The gap start is compared by date only, so a session of that very day is included
            // whatever its opening time.
            if (session.businessDate < gapKey || withMovements.count(session.id))
                continue;
            const int count = 2 + random.uniform(0, 3);
            for (int i = 0; i < count; ++i) {
                const bool payIn = random.nextBool();
                const double amount = 50.0 * random.uniform(1, 4);
                const QDateTime opened = localTime(session.openedAt);
                const int hours = random.uniform(1, 8);
                // Opened at 8:00 with now at 12:30, a draw of 6 hours gives 14:00, which is still
                // to come. The 270 minutes so far times 6/9 make 180, so the movement is dated
                // 11:00. Hours go up to 8 and the divisor is 9, so the result stays before now.
                QDateTime at = opened.addSecs(3600LL * hours);
                // The drawer of a session still open has seen only the movements up to now: those of
                // the hours still to come are spread, in the same order, between its opening and now.
                if (at > now && opened < now)
                    at = opened.addSecs(opened.secsTo(now) * hours / 9);
                auto row = CashMovementsCompanion::insert(session.id, payIn ? "pay_in" : "pay_out",
                                                          Money::fromDollarsChecked(amount), stored(at));
                // The reason comes from the list that fits the direction of the movement.
                row.reason = random.pick(payIn ? kPayInReasons : kPayOutReasons);
                row.staffId = pickDemoStaffId(staff, random);
                db.cashMovements().insert(row);
            }
        }
    });
}

// Writes an approved sale for each card payment of the gap that has no card transaction yet.
void seedDemoCardTransactionsIfEmpty(AppDatabase& db, DemoRandom& random, const QDateTime& gapStart) {
    std::set<std::int64_t> journaled;
    // Card transactions without a payment cover none, so they are left out of the set.
    for (const auto& entry : db.cardTransactions().selectAll("ORDER BY id"))
        if (entry.paymentId)
            journaled.insert(*entry.paymentId);
    // The positive amount keeps out the negative payments written for refunds, since the rows made
    // here are all sales.
    const auto payments = db.payments().select(
        Where("method = ? AND amount > 0 AND paid_at >= ?", {std::string("credit_card"), sqlTime(gapStart)}),
        "ORDER BY id");
    if (payments.empty())
        return;

    static const std::vector<std::string> kBrands{"Visa", "Mastercard", "Amex", "Discover"};
    db.transaction([&] {
        for (const auto& payment : payments) {
            if (journaled.count(payment.id))
                continue;
            // Starting at 1000 keeps the number at four digits without padding; the approval
            // number below keeps six in the same way.
            const int last4 = random.uniform(1000, 9999);
            const std::string& brand = random.pick(kBrands);
            const int auth = random.uniform(100000, 999998);
            // The reference is built from the payment id, so each payment gets its own. Amount and
            // time are those of the payment, which keeps the two rows in step.
            auto row = CardTransactionsCompanion::insert("DEMO-CARD-" + std::to_string(payment.id), payment.amount,
                                                         payment.paidAt);
            row.ticketId = payment.ticketId;
            row.paymentId = payment.id;
            row.transType = std::string("sale");
            row.transStatus = std::string("approved");
            row.authCode = "A" + std::to_string(auth);
            // The terminal's number of the sale, which a void or a refund through the card cloud quotes.
            row.transNo = "DEMO-TN-" + std::to_string(payment.id);
            row.cardLast4 = std::to_string(last4);
            row.cardBrand = brand;
            db.cardTransactions().insert(row);
        }
    });
}

} // namespace glimmerpad::db
