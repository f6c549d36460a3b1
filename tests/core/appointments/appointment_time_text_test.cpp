// Date-times in appointment requests: the whole text reads or the request is refused, so a clock,
// offset or local time that does not exist is never booked at the start of its day.

#include "appointment_fixture.h"
#include "core/appointments/appointment_text.h"
#include "scoped_time_zone.h"

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::json;

namespace {

// New York: on 14 March 2027 the clocks go from 02:00 straight to 03:00.
constexpr const char* kZone = "America/New_York";

// Reads the process's local zone at the moment of the call, so it gives New York instants only
// while a ScopedTimeZone for that zone is alive. Called earlier, the expected values would depend
// on the machine. Seconds are zero: 10:30 on 1 June 2027 becomes 14:30 UTC, as summer time is four
// hours behind.
std::int64_t localMs(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime).toMSecsSinceEpoch();
}

} // namespace

TEST(AppointmentTimeText, ReadsWholeTextsAndRefusesTheRest) {
    // Has to stand before the table, because the localMs calls in its rows run while the array is
    // built and must see the same zone as the parser.
    ScopedTimeZone zone(kZone);
    struct Case {
        const char* text;
        std::optional<std::int64_t> ms; // none: refused
    };
    // An offset is taken off the clock time to reach UTC, so 10:00 at +05:30 is 04:30 UTC. On 14
    // March 03:30 is read and 02:30 is refused, which puts one row inside the skipped hour and one
    // just after it.
    const Case cases[] = {
        {"2027-06-01", localMs(2027, 6, 1, 0, 0)},
        {"2027-06-01T10:30:00", localMs(2027, 6, 1, 10, 30)},
        {"2027-06-01T10:30:00.000", localMs(2027, 6, 1, 10, 30)},
        {"2027-06-01T10:00:00Z", QDateTime(QDate(2027, 6, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch()},
        {"2027-06-01T10:00:00+05:30", QDateTime(QDate(2027, 6, 1), QTime(4, 30), Qt::UTC).toMSecsSinceEpoch()},
        {"2027-03-14T03:30:00", localMs(2027, 3, 14, 3, 30)},
        {"2027-06-01T10:60:00", std::nullopt},
        {"2027-06-01T10:00:61", std::nullopt},
        {"2027-06-01T25:00:00", std::nullopt},
        {"2027-06-01T10:00:00+25:00", std::nullopt},
        {"2027-06-01T09:30:00+99:00", std::nullopt},
        {"2027-03-14T02:30:00", std::nullopt}, // skipped by the change to summer time
        {"2027-06-01x", std::nullopt},
        {"2027-02-30", std::nullopt},
        {"tomorrow", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = network::parseApptDateTime(c.text);
        // ASSERT rather than EXPECT, since the dereference below needs a value on both sides. A
        // mismatch ends the whole test, so the rows after it are not tried.
        ASSERT_EQ(parsed.has_value(), c.ms.has_value());
        if (c.ms) {
            EXPECT_EQ(parsed->toMSecsSinceEpoch(), *c.ms);
        }
    }
}

TEST(AppointmentTimeText, BookingsAndMovesRefuseTimesThatDoNotExistAndWriteNothing) {
    ScopedTimeZone zone(kZone);
    ApptStore store;
    const json services = json::array({store.line(store.cut, store.anna)});
    const char* bad[] = {"2027-06-01T10:60:00", "2027-06-01T10:00:61", "2027-06-01T10:00:00+25:00", "2027-03-14T02:30:00"};
    // Taken once before the loop and compared once after it, so a write left by one of the refused
    // bookings would show whichever text caused it.
    const auto before = store.footprint();
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        const Reply single =
            store.post("/api/appointments", {{"customerId", store.chloe}, {"scheduledAt", text}, {"services", services}});
        EXPECT_EQ(single.status, 400) << single.raw;
        EXPECT_EQ(single.body.value("field", std::string()), "scheduledAt") << single.raw;
        // The start is valid here, so the 400 has to come from endDate, which the field member
        // confirms.
        const Reply series = store.post("/api/appointments/recurring", {{"customerId", store.chloe},
                                                                        {"scheduledAt", "2027-06-01T10:00:00"},
                                                                        {"recurrence", "weekly"},
                                                                        {"endDate", text},
                                                                        {"services", services}});
        EXPECT_EQ(series.status, 400) << series.raw;
        EXPECT_EQ(series.body.value("field", std::string()), "endDate") << series.raw;
        // The list filter is held to the same rule: an unreadable from is answered with 400, not
        // with a list that ignores it.
        const Reply filtered = store.get(std::string("/api/appointments?from=") + text);
        EXPECT_EQ(filtered.status, 400) << filtered.raw;
    }
    EXPECT_EQ(store.footprint(), before);

    // A date alone still books midnight, and a UTC text is converted.
    const Reply midnight = store.post("/api/appointments",
                                      {{"customerId", store.chloe}, {"scheduledAt", "2027-06-01"}, {"services", services}});
    ASSERT_EQ(midnight.status, 201) << midnight.raw;
    // The column holds whole seconds and localMs gives milliseconds, hence the division.
    EXPECT_EQ(store.integer("SELECT scheduled_at FROM appointments WHERE id = ?", {midnight.body.value("id", std::int64_t{0})}),
              localMs(2027, 6, 1, 0, 0) / 1000);
    // 14:00 UTC is 10:00 in New York. Read as local time it would be stored as 18:00 UTC, and the
    // check below would fail.
    const Reply utc = store.post("/api/appointments",
                                 {{"customerId", store.dan}, {"scheduledAt", "2027-06-02T14:00:00Z"}, {"services", services}});
    ASSERT_EQ(utc.status, 201) << utc.raw;
    const std::int64_t id = utc.body.value("id", std::int64_t{0});
    EXPECT_EQ(store.integer("SELECT scheduled_at FROM appointments WHERE id = ?", {id}),
              QDateTime(QDate(2027, 6, 2), QTime(14, 0), Qt::UTC).toSecsSinceEpoch());

    // A move to an offset out of range leaves the appointment where it was.
    const Reply moved = store.patch(id, {{"scheduledAt", "2027-06-02T09:30:00+99:00"}});
    EXPECT_EQ(moved.status, 400) << moved.raw;
    EXPECT_EQ(moved.body.value("field", std::string()), "scheduledAt") << moved.raw;
    EXPECT_EQ(store.integer("SELECT scheduled_at FROM appointments WHERE id = ?", {id}),
              QDateTime(QDate(2027, 6, 2), QTime(14, 0), Qt::UTC).toSecsSinceEpoch());
}
