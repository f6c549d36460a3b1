/*
 * Tests how a ticket's service lines become an elapsed time, a projected total and an overdue
 * flag. ticketSpanLines turns the ticket and the catalogue into lines with a length and a guest
 * group; projectTicketSpan lays such lines out against a given now. The first test feeds the
 * projection from a table, the second builds a ticket, checks its lines and then its live
 * progress.
 */
#include "features/dashboard/data/ticket_span.h"

#include <gtest/gtest.h>

namespace glimmerpad::dashboard {
namespace {

QDateTime spanAt(int hour, int minute) { return QDateTime(QDate(2026, 3, 5), QTime(hour, minute)); }

// The staff id repeats the line id, so lines with different ids belong to different staff. Offsets
// and guest groups keep their defaults unless a case sets them.
SpanLine spanLine(std::int64_t id, std::int64_t serviceId, std::int64_t minutes, const char* status,
                  std::optional<QDateTime> started = std::nullopt, std::optional<QDateTime> completed = std::nullopt) {
    SpanLine l;
    l.lineId = id;
    l.serviceId = serviceId;
    l.staffId = id;
    l.blockMin = minutes;
    l.status = QString::fromLatin1(status);
    l.startedAt = started;
    l.completedAt = completed;
    return l;
}

TEST(TicketSpan, TheProjectionOfThePartsExamples) {
    struct Case {
        const char* name;
        std::vector<SpanLine> lines;
        QDateTime now;
        std::optional<TicketSpan> span;
    };
    // Both lines share service 1, so the pending one does not wait for the other: at 10:05 it is
    // laid from now to 10:35, 35 minutes after the 10:00 start.
    SpanLine sideBySide = spanLine(2, 1, 30, "pending");
    SpanLine sameServiceFirst = spanLine(1, 1, 30, "in_service", spanAt(10, 0));
    // Offsets count from the actual start: with A begun at 10:05, B lies from 10:35 to 11:20,
    // which makes the total 75.
    SpanLine explicitA = spanLine(1, 1, 30, "in_service", spanAt(10, 5));
    explicitA.startOffsetMin = 0;
    SpanLine explicitB = spanLine(2, 2, 45, "pending");
    explicitB.startOffsetMin = 30;
    // Lines of different guests do not queue. Guest 12's half hour runs from 10:15 to 10:45,
    // inside guest 11's hour, so the total is 60 and not 90.
    SpanLine guestOne = spanLine(1, 1, 60, "in_service", spanAt(10, 0));
    guestOne.guestKey = 11;
    SpanLine guestTwo = spanLine(2, 2, 30, "pending");
    guestTwo.guestKey = 12;
    // Totals run from the first start to the last projected end. A completed line counts to its
    // real end, 40 minutes instead of 45, and is not overdue at 60 elapsed. B after A gives 30 +
    // 45 = 75; at 10:40 B can start no earlier than now, so it ends at 11:25 and the total is 85.
    const std::vector<Case> cases = {
        {"no lines", {}, spanAt(10, 0), std::nullopt},
        {"only voided", {spanLine(1, 1, 30, "voided", spanAt(9, 0))}, spanAt(10, 0), std::nullopt},
        {"nothing started", {spanLine(1, 1, 30, "pending")}, spanAt(10, 0), std::nullopt},
        {"in service, on time", {spanLine(1, 1, 45, "in_service", spanAt(10, 0))}, spanAt(10, 20), TicketSpan{20, 45, false}},
        {"in service, over", {spanLine(1, 1, 45, "in_service", spanAt(10, 0))}, spanAt(10, 50), TicketSpan{50, 45, true}},
        {"completed early", {spanLine(1, 1, 45, "completed", spanAt(10, 0), spanAt(10, 40))}, spanAt(11, 0), TicketSpan{60, 40, false}},
        {"B waits for A", {spanLine(1, 1, 30, "in_service", spanAt(10, 0)), spanLine(2, 2, 45, "pending")}, spanAt(10, 10),
         TicketSpan{10, 75, false}},
        {"B moved up to now", {spanLine(1, 1, 30, "in_service", spanAt(10, 0)), spanLine(2, 2, 45, "pending")}, spanAt(10, 40),
         TicketSpan{40, 85, false}},
        {"one service, two staff side by side", {sameServiceFirst, sideBySide}, spanAt(10, 5), TicketSpan{5, 35, false}},
        {"explicit offsets", {explicitA, explicitB}, spanAt(10, 10), TicketSpan{5, 75, false}},
        {"a party's guests apart", {guestOne, guestTwo}, spanAt(10, 15), TicketSpan{15, 60, false}},
        {"a clock behind the start", {spanLine(1, 1, 30, "in_service", spanAt(10, 30))}, spanAt(10, 0), TicketSpan{0, 30, false}},
        {"a voided line counts for nothing",
         {spanLine(1, 1, 30, "completed", spanAt(9, 0), spanAt(9, 30)), spanLine(2, 2, 500, "voided", spanAt(9, 0)),
          spanLine(3, 3, 30, "in_service", spanAt(9, 30))},
         spanAt(10, 30), TicketSpan{90, 60, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TicketSpan> span = projectTicketSpan(c.lines, c.now);
        // Must come before the fields are read, since both optionals are dereferenced below.
        ASSERT_EQ(span.has_value(), c.span.has_value());
        if (!span)
            continue;
        EXPECT_EQ(span->elapsedMin, c.span->elapsedMin);
        EXPECT_EQ(span->totalMin, c.span->totalMin);
        EXPECT_EQ(span->overdue, c.span->overdue);
    }
}

models::TicketServiceDto ticketLine(std::int64_t id, std::int64_t serviceId) {
    models::TicketServiceDto l;
    l.id = id;
    l.serviceId = serviceId;
    l.status = QStringLiteral("in_service");
    l.startedAt = spanAt(10, 0);
    models::StaffAssignmentDto a;
    a.staffId = 3;
    a.ratio = 1;
    l.assignments.push_back(a);
    return l;
}

TEST(TicketSpan, LinesOfATicketTheirMinutesAndGuests) {
    std::map<std::int64_t, models::ServiceDto> services;
    models::ServiceDto cut;
    cut.id = 1;
    cut.estimatedMinutes = 30;
    services[1] = cut;
    models::TicketWithDetails t;
    t.ticket.status = QStringLiteral("in_service");
    models::CustomerDto ann;
    ann.id = 11;
    t.customers.push_back(ann);
    models::TicketServiceDto overridden = ticketLine(1, 1);
    overridden.durationOverrideMin = 50;
    models::TicketServiceDto missing = ticketLine(2, 99);
    models::TicketServiceDto extras = ticketLine(3, 1);
    // The extra times add 5 + 20 + 10 to the catalogue's 30, whatever their kind, which makes the
    // 65 expected below.
    extras.extraTimesJson = QStringLiteral(R"([{"kind":"blocked","durationMinutes":5},{"kind":"processing","durationMinutes":20},{"kind":"extraServicing","durationMinutes":10}])");
    models::CustomerDto bo;
    bo.id = 12;
    extras.customer = bo;
    t.services = {overridden, missing, extras};

    std::vector<SpanLine> lines = ticketSpanLines(t, services);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].blockMin, 50) << "the line's own length wins";
    EXPECT_EQ(lines[1].blockMin, 45) << "a service missing from the catalogue";
    EXPECT_EQ(lines[2].blockMin, 65) << "every extra time lengthens the line";
    EXPECT_EQ(lines[0].staffId, 3);
    for (const SpanLine& l : lines)
        EXPECT_EQ(l.guestKey, 0) << "one person: one group whatever customers the lines name";

    // The party size is what switches guest groups on; two customers named on the lines were not
    // enough above.
    t.ticket.storedPartySize = 2;
    lines = ticketSpanLines(t, services);
    EXPECT_EQ(lines[0].guestKey, 11) << "a line naming nobody joins the first customer";
    EXPECT_EQ(lines[2].guestKey, 12);

    // All three lines started at 10:00 and overlap, so the longest one, 65 minutes, sets the
    // total.
    const std::optional<LiveServiceProgress> progress = liveServiceProgressFor(t, spanAt(10, 20), services);
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->totalMin, 65);
    EXPECT_NEAR(progress->fraction, 20.0 / 65.0, 1e-9);
    EXPECT_FALSE(liveServiceProgressFor(models::TicketWithDetails(), spanAt(10, 0), services));
}

} // namespace
} // namespace glimmerpad::dashboard
