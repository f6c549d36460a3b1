/*
 * Checks what appointments look like when read back, singly and as a filtered list, and how
 * recurring series are booked. Bookings go in through the fixture, and SQL updates then put rows
 * into states that are tedious or impossible to reach by requests, such as deleted staff or a
 * settled deposit. The replies are compared by value, by member order and by list order. The
 * recurring tests post a rule and read back the dates it produced, or the refusal with the store
 * unchanged.
 */
#include "core/appointments/appointment_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

// Keeps the order of the reply, so comparing the result with a list also checks how the
// appointments are sorted.
std::vector<std::int64_t> idsOf(const Reply& r) {
    std::vector<std::int64_t> out;
    for (const auto& a : r.body)
        out.push_back(a["id"].get<std::int64_t>());
    return out;
}

TEST(AppointmentList, FiltersByTimeStatusAndParticipant) {
    ApptStore store;
    const auto early = store.book(store.chloe, apptAt(13, 9), {store.line(store.cut, store.anna)});
    // Chloe is the booker of the early visit but a guest in this one, so the customer filter has
    // to look at both roles.
    const auto party = store.book(store.dan, apptAt(13, 11),
                                  {store.line(store.cut, store.anna), {{"serviceId", store.cut}, {"staffId", store.ben}, {"guestIndex", 1}}},
                                  {{"guests", {{{"guestIndex", 1}, {"customerId", store.chloe}}}}});
    const auto late = store.book(store.dan, apptAt(14, 9), {store.line(store.cut, store.anna)});
    // Checked in at 10:55 for an 11:00 start, so the check-in filter has a time of its own to
    // match.
    store.db->execute("UPDATE appointments SET status = 'checked_in', checked_in_at = ? WHERE id = ?", {apptSecs(13, 10, 55), party});
    store.db->execute("UPDATE appointments SET status = 'no_show' WHERE id = ?", {late});
    struct Case {
        std::string query;
        std::vector<std::int64_t> ids;
    };
    // An empty query returns every status, no-shows included, and an empty status value filters
    // nothing. Both time bounds are inclusive: the party starts exactly at "from" and the late
    // visit exactly at "to". The encoded space after the comma shows that status names are
    // trimmed.
    const Case cases[] = {
        {"", {early, party, late}},
        {"?from=" + apptAt(13, 11) + "&to=" + apptAt(14, 9), {party, late}},
        {"?checkedInFrom=" + apptAt(13, 10), {party}},
        {"?status=", {early, party, late}},
        {"?status=scheduled,%20checked_in", {early, party}},
        {"?customerId=" + std::to_string(store.chloe), {early, party}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const Reply r = store.get("/api/appointments" + c.query);
        ASSERT_EQ(r.status, 200) << r.raw;
        EXPECT_EQ(idsOf(r), c.ids);
    }
    // Chloe's seat in the party is given up: she no longer takes part.
    store.db->execute("UPDATE appointment_guests SET removed_at = 1 WHERE appointment_id = ?", {party});
    // Giving up the seat takes the party out of her list, while the visit she booked herself
    // stays.
    EXPECT_EQ(idsOf(store.get("/api/appointments?customerId=" + std::to_string(store.chloe))), (std::vector<std::int64_t>{early}));
    EXPECT_EQ(store.get("/api/appointments?from=yesterday").status, 400);
    EXPECT_EQ(store.get("/api/appointments/99999").body, json({{"error", "not_found"}}));
}

TEST(AppointmentReadModel, AnswersEveryMemberInItsOrder) {
    ApptStore store;
    const auto id = store.book(store.chloe, apptAt(13, 10), {store.line(store.perm, store.anna)});
    // Member order is part of the expectation. The ordered type keeps the order it is given,
    // whereas plain json sorts its keys and would make the comparison below meaningless.
    const nlohmann::ordered_json a = store.appointment(id);
    // The whole list is compared, so adding, dropping or moving a member in the reply breaks this
    // test.
    EXPECT_EQ(keysOf(a), (std::vector<std::string>{
                             "id", "customerId", "customerName", "customerPhone", "customerIsGuest", "customerTags",
                             "customerHasAlert", "customer", "scheduledAt", "endAt", "overrideMinutes", "checkedInAt", "status",
                             "notes", "cancelReason", "reminderSent", "deviceId", "seriesId", "occurrenceIndex",
                             "cloudBookingId", "depositAmountCents", "depositTotalCents", "depositStatus",
                             "depositRefundCents", "needsDepositDecision", "canRefundDeposit", "services", "resourceIds",
                             "guests", "partySize", "nextGuestIndex", "pendingRescheduleRequestId", "pendingRescheduleStart",
                             "pendingRescheduleEnd", "lastRescheduleRequest"}));
    EXPECT_EQ(keysOf(a["services"][0]),
              (std::vector<std::string>{"id", "serviceId", "serviceName", "staffId", "staffName", "durationMin", "startOffsetMin",
                                        "durationOverrideMin", "serviceBaseMin", "sortOrder", "guestIndex", "extraTimesJson",
                                        "customerPackageId", "priceType"}));
    EXPECT_EQ(a["customer"], json({{"id", store.chloe}, {"name", "Chloe"}, {"phone", "5550100"}}));
    // The end is 45 minutes after the start although the line reports 30, so the two values must
    // not be derived from each other.
    EXPECT_EQ(a["endAt"], apptAt(13, 10, 45)) << "the perm's processing time is part of the visit";
    EXPECT_EQ(a["services"][0]["durationMin"], 30);
    EXPECT_EQ(a["partySize"], 1);
    // Seat 0 is the booker, so a visit without guests has a party of one and offers seat 1 next.
    EXPECT_EQ(a["nextGuestIndex"], 1);
}

TEST(AppointmentReadModel, ToleratesMissingRowsAndShowsWhatTheBookingSays) {
    ApptStore store;
    const auto gone = store.service("Retired", 10, 0);
    // Zeroes both lengths so that the service offers no usable one; the expectation below is that
    // the base then reads 45 minutes.
    store.db->execute("UPDATE services SET estimated_minutes = 0, duration_minutes = 0 WHERE id = ?", {gone});
    const auto id = store.book(store.chloe, apptAt(13, 10),
                               {store.line(store.cut, store.anna), store.line(gone, store.ben),
                                {{"serviceId", store.colour}, {"staffId", store.cara}}});
    const auto lines = store.lineIds(id);
    // The override is set on the colour line, which must report 20 minutes instead of its usual
    // 60.
    store.db->execute("UPDATE appointment_services SET duration_override_min = 20 WHERE id = ?", {lines[2]});
    store.db->execute("DELETE FROM staff WHERE id = ?", {store.anna});
    store.db->execute("UPDATE appointments SET booked_name = 'Chlo' WHERE id = ?", {id});
    json a = store.appointment(id);
    // The name stored with the booking wins over the customer's own name, Chloe.
    EXPECT_EQ(a["customerName"], "Chlo");
    // The line of a deleted technician is kept, with null for both id and name. A deleted service,
    // further down, takes its line out of the reply.
    EXPECT_EQ(a["services"][0]["staffId"], nullptr);
    EXPECT_EQ(a["services"][0]["staffName"], nullptr);
    EXPECT_EQ(a["services"][1]["serviceBaseMin"], 45);
    EXPECT_EQ(a["services"][2]["durationMin"], 20);
    // Done after the first round of expectations, because removing this service shifts the line
    // positions they rely on.
    store.db->execute("DELETE FROM services WHERE id = ?", {gone});
    store.db->execute("UPDATE appointments SET booked_name = NULL, customer_id = 99999 WHERE id = ?", {id});
    a = store.appointment(id);
    EXPECT_EQ(a["services"].size(), 2u) << "a line whose service is gone is left out";
    // With no booked name and no customer row to fall back on, both members are null and the read
    // still succeeds.
    EXPECT_EQ(a["customerName"], nullptr);
    EXPECT_EQ(a["customer"], nullptr);
}

TEST(AppointmentReadModel, AdvisesOnDepositsAndShowsReschedulesTheIntakeKnows) {
    ApptStore store;
    const auto kept = store.book(store.chloe, apptAt(13, 10), {store.line(store.cut, store.anna)});
    const auto refunded = store.book(store.dan, apptAt(13, 10), {store.line(store.cut, store.ben)});
    const auto held = store.book(store.dan, apptAt(13, 12), {store.line(store.cut, store.ben)});
    // A cancelled visit whose deposit was retained can still be refunded. The amount kept after a
    // refund does not apply to it, so that member is absent and not null.
    store.db->execute("UPDATE appointments SET status = 'cancelled', cloud_booking_id = 'bk-1', deposit_amount_cents = 500, "
                      "deposit_status = 'retained' WHERE id = ?",
                      {kept});
    store.db->execute("UPDATE appointments SET status = 'cancelled', deposit_amount_cents = 500, deposit_refund_cents = 200, "
                      "deposit_status = 'refunded' WHERE id = ?",
                      {refunded});
    store.db->execute("UPDATE appointments SET deposit_amount_cents = 500, deposit_status = 'held' WHERE id = ?", {held});
    json a = store.appointment(kept);
    EXPECT_EQ(a["canRefundDeposit"], true);
    EXPECT_FALSE(a.contains("depositKeptAfterRefundCents"));
    // 500 cents were paid and 200 given back, which leaves 300 kept.
    EXPECT_EQ(store.appointment(refunded)["depositKeptAfterRefundCents"], 300);
    EXPECT_EQ(store.appointment(held)["needsDepositDecision"], true);
    // Once a ticket of the same booking took the deposit, it cannot be refunded from here.
    const auto ticket = store.insert("INSERT INTO tickets (status, appointment_id, created_at) VALUES ('completed', ?, 0)", {kept});
    // The payment is tied to the appointment through its ticket, and that alone turns the refund
    // permission from true to false.
    store.insert("INSERT INTO payments (ticket_id, method, amount, paid_at) VALUES (?, 'online_deposit', 5, 0)", {ticket});
    EXPECT_EQ(store.appointment(kept)["canRefundDeposit"], false);

    store.useServices = true;
    // Stands in for the intake's lookup, which gets a batch of appointments and answers with a map
    // keyed by appointment id. Only the held visit gets an entry. The lambda refers to the local
    // id, so it must not be called after this test ends.
    store.services.rescheduleRequestsOf = [&](db::AppDatabase&, const std::vector<db::Appointment>& rows) {
        std::map<std::int64_t, network::RescheduleRequestPair> out;
        db::BookingRequest request;
        request.id = 77;
        request.status = "pending";
        request.requestedStart = db::DateTime::fromSecsSinceEpoch(apptSecs(14, 10));
        request.requestedEnd = db::DateTime::fromSecsSinceEpoch(apptSecs(14, 10, 30));
        for (const auto& r : rows)
            if (r.id == held)
                out[r.id] = {request, request};
        return out;
    };
    a = store.appointment(held);
    EXPECT_EQ(a["pendingRescheduleRequestId"], 77);
    // The times come out as UTC ISO text with milliseconds, so the expected string is built in
    // that form.
    EXPECT_EQ(a["pendingRescheduleStart"],
              QDateTime::fromSecsSinceEpoch(apptSecs(14, 10), Qt::UTC).toString(Qt::ISODateWithMs).toStdString());
    EXPECT_EQ(a["lastRescheduleRequest"]["status"], "pending");
    // An appointment that the map does not mention gets null and not some other visit's request.
    EXPECT_EQ(store.appointment(kept)["pendingRescheduleRequestId"], nullptr);
}

TEST(AppointmentRecurring, BooksASeriesAndFlagsTheDatesThatAreTaken) {
    ApptStore store;
    store.needs(store.cut, store.room);
    // Takes Anna at 10:00 on the 20th, the second weekly date. A colour needs no room here, so the
    // clash comes from her time.
    store.book(store.dan, apptAt(20, 10), {store.line(store.colour, store.anna)});
    const Reply r = store.post("/api/appointments/recurring", {{"customerId", store.chloe},
                                                               {"scheduledAt", apptAt(13, 10)},
                                                               {"recurrence", "weekly"},
                                                               {"occurrences", 3},
                                                               {"notes", "standing"},
                                                               {"services", {store.line(store.cut, store.anna)}}});
    ASSERT_EQ(r.status, 201) << r.raw;
    ASSERT_EQ(r.body["occurrences"].size(), 3u);
    std::vector<bool> conflicts;
    for (const auto& o : r.body["occurrences"])
        conflicts.push_back(o["hasConflict"].get<bool>());
    // The dates are the 13th, 20th and 27th. The taken one is still booked and merely flagged, and
    // it does not stop the series.
    EXPECT_EQ(conflicts, (std::vector<bool>{false, true, false}));
    const auto taken = r.body["occurrences"][1]["appointmentId"].get<std::int64_t>();
    // The flagged date is booked without holding the room.
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM appointment_resources WHERE appointment_id = ?", {taken}), 0);
    EXPECT_EQ(r.body["occurrences"][2]["scheduledAt"], apptAt(27, 10));
    const auto seriesId = r.body["seriesId"].get<std::int64_t>();
    // The series records which device made it.
    EXPECT_EQ(store.text("SELECT device_id FROM recurring_appointment_series WHERE id = ?", {seriesId}), "dev-secondary");
    EXPECT_EQ(store.integer("SELECT occurrences FROM recurring_appointment_series WHERE id = ?", {seriesId}), 3);
}

TEST(AppointmentRecurring, MonthlyFromJanuaryThirtyFirst) {
    ApptStore store;
    const Reply r = store.post("/api/appointments/recurring", {{"customerId", store.chloe},
                                                               {"scheduledAt", apptAt(31, 10, 0, 1, 2024)},
                                                               {"recurrence", "monthly"},
                                                               {"endDate", "2024-04-30"},
                                                               {"services", {store.line(store.cut, store.anna)}}});
    ASSERT_EQ(r.status, 201) << r.raw;
    std::vector<std::string> starts;
    for (const auto& o : r.body["occurrences"])
        starts.push_back(o["scheduledAt"].get<std::string>());
    // Each month is counted from the first date and not from the one before. February is shortened
    // to the 29th, yet March returns to the 31st; stepping from February would have stayed on the
    // 29th.
    EXPECT_EQ(starts, (std::vector<std::string>{apptAt(31, 10, 0, 1, 2024), apptAt(29, 10, 0, 2, 2024),
                                                apptAt(31, 10, 0, 3, 2024), apptAt(30, 10, 0, 4, 2024)}));
}

TEST(AppointmentRecurring, RefusesPartiesOversizedOrdersAndMoreThanAYearOfDates) {
    ApptStore store;
    // One line over the limit of eight for a person, which a recurring order has to respect as
    // well.
    json nine = json::array();
    for (int i = 0; i < 9; ++i)
        nine.push_back(store.line(store.cut, store.anna));
    struct Case {
        const char* name;
        json patch;
        const char* error;
    };
    // Each patch replaces whole top-level members of a valid body, so one thing is wrong at a
    // time. The mere presence of "guests" is refused, even as an empty array.
    const Case cases[] = {
        {"guests, even none", {{"guests", json::array()}}, "recurring_party_unsupported"},
        {"a guest's line", {{"services", {{{"serviceId", store.cut}, {"staffId", store.anna}, {"guestIndex", 1}}}}}, "recurring_party_unsupported"},
        {"nine services", {{"services", nine}}, "too_many_services_per_guest"},
        {"367 dates", {{"occurrences", 367}}, "too_many_occurrences"},
        {"negative dates", {{"occurrences", -1}}, "invalid_occurrences"},
        {"an unknown rule", {{"recurrence", "daily"}}, "invalid_body"},
    };
    const auto before = store.footprint();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json body{{"customerId", store.chloe}, {"scheduledAt", apptAt(13, 10)}, {"recurrence", "weekly"},
                  {"services", {store.line(store.cut, store.anna)}}};
        body.update(c.patch);
        const Reply r = store.post("/api/appointments/recurring", body);
        EXPECT_EQ(r.status, 400) << r.raw;
        EXPECT_EQ(store.errorOf(r), c.error);
    }
    // No refused request may leave a series or some of its dates behind.
    EXPECT_EQ(store.footprint(), before);
    // The largest accepted count. The limit is on the number of dates and not on the time they
    // span: 366 weekly dates reach about seven years ahead. The empty service list is accepted
    // here.
    const Reply year = store.post("/api/appointments/recurring", {{"customerId", store.chloe},
                                                                  {"scheduledAt", apptAt(13, 10)},
                                                                  {"recurrence", "weekly"},
                                                                  {"occurrences", 366},
                                                                  {"services", json::array()}});
    EXPECT_EQ(year.status, 201);
    EXPECT_EQ(year.body["occurrences"].size(), 366u);
}

} // namespace
} // namespace glimmerpad::test
