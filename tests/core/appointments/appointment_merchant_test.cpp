/*
 * Drives bookings made on a merchant's behalf through creating, rescheduling, line edits and
 * status moves, against a database that each test builds afresh. A test takes a permissive request
 * from MerchantStore, changes one callback or adds one ack, and expects either an appointment id
 * or a refusal code. It then reads the tables by SQL to see what was written or left alone. State
 * carries over within a test, so later expectations rest on the bookings and updates made before
 * them.
 */
#include "core/appointments/appointment_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using network::MerchantAck;
using network::MerchantCheckArgs;
using network::MerchantCreateRequest;

// Merchant requests reach the operations over the registry's dependencies, as the cloud worker will.
struct MerchantStore : ApptStore {
    // Builds the operations on first use and keeps them, so all calls in one test go to the same
    // object.
    network::AppointmentMerchantOperations& handler() {
        if (!merchant) {
            network::ServerDeps deps = fx.deps();
            merchant = std::make_unique<network::AppointmentMerchantOperations>(deps.routes());
        }
        return *merchant;
    }
    // Yields a request that no callback objects to: every service can be provided, all staff are
    // on shift and the check returns no refusal. A test that overrides one callback can therefore
    // tie the refusal to that change. The default start is 10:00 on 13 March 2025.
    MerchantCreateRequest request(std::vector<network::MerchantLine> lines, int day = 13, int hour = 10) {
        MerchantCreateRequest r;
        r.canProvide = [](std::int64_t, std::int64_t) { return true; };
        r.check = [](const MerchantCheckArgs&) { return std::optional<std::string>(); };
        // Captures the store by pointer, so a request must not be used after its store is gone.
        r.resolveCustomer = [this] { return std::optional<std::int64_t>(chloe); };
        r.deviceId = "cloud";
        r.hasScheduleAt = [](std::int64_t, const QDateTime&) { return true; };
        r.offShiftAt = [](std::int64_t, const QDateTime&) { return false; };
        r.lines = std::move(lines);
        r.start = QDateTime(QDate(2025, 3, day), QTime(hour, 0), Qt::LocalTime);
        return r;
    }
    std::unique_ptr<network::AppointmentMerchantOperations> merchant;
};

TEST(MerchantOperations, CreateChoosesStaffForOpenLinesAndRefusesWhatTheStoreCannotDo) {
    MerchantStore store;
    // The first line names Ben and the second leaves the technician open, which lets one call
    // cover both ways of staffing a line.
    auto req = store.request({{store.cut, store.ben}, {store.cut, std::nullopt}});
    const auto created = store.handler().createForMerchant(req);
    ASSERT_TRUE(created.appointmentId) << created.refusal.value_or("");
    // Ben does the named line; the open one goes to the first free technician in display order.
    EXPECT_EQ(store.integer("SELECT staff_id FROM appointment_services WHERE appointment_id = ? AND sort_order = 0",
                            {*created.appointmentId}),
              store.ben);
    EXPECT_EQ(store.integer("SELECT staff_id FROM appointment_services WHERE appointment_id = ? AND sort_order = 1",
                            {*created.appointmentId}),
              store.anna);
    EXPECT_EQ(store.text("SELECT device_id FROM appointments WHERE id = ?", {*created.appointmentId}), "cloud");

    // Taken after the successful booking, so the comparison at the end shows that none of the
    // refused requests below left anything behind. Those requests use day 14, away from the
    // booking just made on day 13.
    const auto before = store.footprint();
    auto notProvided = store.request({{store.cut, store.cara}}, 14);
    notProvided.canProvide = [&](std::int64_t staff, std::int64_t) { return staff != store.cara; };
    EXPECT_EQ(store.handler().createForMerchant(notProvided).refusal, "service_not_provided");
    store.db->execute("UPDATE services SET is_active = 0 WHERE id = ?", {store.perm});
    EXPECT_EQ(store.handler().createForMerchant(store.request({{store.perm, std::nullopt}}, 14)).refusal, "internal_error");
    auto nobody = store.request({{store.cut, std::nullopt}}, 14);
    nobody.resolveCustomer = [] { return std::optional<std::int64_t>(); };
    EXPECT_EQ(store.handler().createForMerchant(nobody).refusal, "customer_invalid");
    auto past = store.request({{store.cut, std::nullopt}}, 14);
    // The open line has several possible technicians, so a search that kept trying them after this
    // refusal would raise the count above one.
    int checks = 0;
    past.check = [&](const MerchantCheckArgs&) {
        ++checks;
        return std::optional<std::string>("past_start");
    };
    EXPECT_EQ(store.handler().createForMerchant(past).refusal, "past_start");
    EXPECT_EQ(checks, 1) << "a start in the past ends the search at once";
    EXPECT_EQ(store.footprint(), before);
}

TEST(MerchantOperations, TheRoomMustBeFreeUnlessTheMerchantAcceptsWithoutIt) {
    MerchantStore store;
    store.needs(store.colour, store.room);
    // Cara does Dan's colour, which takes the room at 10:00 but leaves Anna free. The refusal that
    // follows can then come from the room alone and not from staff.
    store.book(store.dan, apptAt(13, 10), {store.line(store.colour, store.cara)});
    EXPECT_EQ(store.handler().createForMerchant(store.request({{store.colour, store.anna}})).refusal, "resource_conflict");
    auto accepted = store.request({{store.colour, store.anna}});
    accepted.acks.insert(MerchantAck::resourceConflict);
    const auto created = store.handler().createForMerchant(accepted);
    ASSERT_TRUE(created.appointmentId);
    // Accepting the conflict books the visit without the room: no resource row is written, so the
    // room stays with Dan's booking.
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM appointment_resources WHERE appointment_id = ?", {*created.appointmentId}), 0);
}

TEST(MerchantOperations, AFullyBookedStoreCanBeDoubleBookedOnlyWhenAccepted) {
    MerchantStore store;
    // Occupies all three technicians at 10:00, so an open line has nobody free to go to.
    for (const auto staff : {store.anna, store.ben, store.cara})
        store.book(store.dan, apptAt(13, 10), {store.line(store.cut, staff)});
    // The same request is sent twice and differs only by the ack, which shows that the ack alone
    // turns the refusal into a booking.
    auto req = store.request({{store.cut, std::nullopt}, {store.colour, std::nullopt}});
    EXPECT_EQ(store.handler().createForMerchant(req).refusal, "fully_booked");
    req.acks.insert(MerchantAck::fullyBooked);
    const auto created = store.handler().createForMerchant(req);
    ASSERT_TRUE(created.appointmentId) << created.refusal.value_or("");
    // A named technician who is busy stays a conflict, even then.
    auto named = store.request({{store.cut, store.anna}});
    named.acks.insert(MerchantAck::fullyBooked);
    EXPECT_EQ(store.handler().createForMerchant(named).refusal, "staff_conflict");
}

TEST(MerchantOperations, TheStaffSearchStopsAfterTwoHundredCandidates) {
    // Three open lines before a named one that the store check always refuses: every branch fails at
    // its end. Five candidates make 5 + 25 + 125 evaluations and the search can name the reason; six
    // would take 258, so it gives up within its budget and answers a plain staff conflict.
    for (const int pool : {5, 6}) {
        SCOPED_TRACE(pool);
        MerchantStore store;
        // Takes the fixture's own staff out of the pool for open lines, so its size is exactly the
        // number of technicians inserted below. Anna can still be named on a line.
        store.db->execute("UPDATE staff SET provides_services = 0");
        for (int i = 0; i < pool; ++i)
            store.insert("INSERT INTO staff (name, pin, display_order) VALUES (?, ?, 10)",
                         {"Tech " + std::to_string(i), "t" + std::to_string(i)});
        auto req = store.request({{store.cut, std::nullopt}, {store.cut, std::nullopt}, {store.cut, std::nullopt},
                                  {store.colour, store.anna}});
        int evaluations = 0;
        req.check = [&](const MerchantCheckArgs& args) -> std::optional<std::string> {
            // Counts the checks that look at a single open line. Line ids here are positions in
            // the request, so 3 is the named line and is left out of the count. The pointer-like
            // test comes first because the id set may be absent.
            if (args.onlyLineIds && args.onlyLineIds->size() == 1 && !args.onlyLineIds->count(3))
                ++evaluations;
            // Refuses as soon as the named last line is part of the change, so no choice of staff
            // for the three open lines can succeed.
            if (args.staffChangedLineIds.count(3))
                return "service_time_unavailable";
            return std::nullopt;
        };
        const auto result = store.handler().createForMerchant(req);
        EXPECT_EQ(result.refusal, pool == 5 ? "service_time_unavailable" : "staff_conflict");
        // With five candidates the whole tree is walked, 5 + 25 + 125 = 155, and the exact count
        // proves that no branch was skipped. With six, only the upper bound matters.
        if (pool == 5)
            EXPECT_EQ(evaluations, 155);
        else
            EXPECT_LE(evaluations, 201);
    }
}

TEST(MerchantOperations, RescheduleEditAndStatusMovesAnswerCodes) {
    MerchantStore store;
    const auto id = store.book(store.chloe, apptAt(13, 10), {store.line(store.cut, store.anna)});
    const auto blocker = store.book(store.dan, apptAt(13, 12), {store.line(store.cut, store.anna)});
    const auto at = [](int hour) { return QDateTime(QDate(2025, 3, 13), QTime(hour, 0), Qt::LocalTime); };
    const network::MerchantCheck ok = [](const MerchantCheckArgs&) { return std::optional<std::string>(); };
    // Anna's other booking sits at 12:00. The check and the move must answer alike, and the
    // refused move leaves the visit at 10:00 for the next call.
    EXPECT_EQ(store.handler().checkRescheduleForMerchant(id, at(12), ok), "staff_conflict");
    EXPECT_EQ(store.handler().rescheduleForMerchant(id, at(12), ok, "cloud"), "staff_conflict");
    // The last argument accepts the staff conflict, so the same move now goes through and the
    // visit shares 12:00 with the blocker.
    EXPECT_EQ(store.handler().rescheduleForMerchant(id, at(12), ok, "cloud", true), std::nullopt);
    EXPECT_EQ(store.integer("SELECT scheduled_at FROM appointments WHERE id = ?", {id}), apptSecs(13, 12));
    const network::MerchantCheck hours = [](const MerchantCheckArgs&) { return std::optional<std::string>("outside_store_hours"); };
    EXPECT_EQ(store.handler().rescheduleForMerchant(id, at(15), hours, "cloud"), "outside_store_hours");

    const auto lineId = store.lineIds(id).front();
    // Cancelling the blocker removes Anna's overlap at 12:00, so the edit below can fail on the
    // room alone.
    store.db->execute("UPDATE appointments SET status = 'cancelled' WHERE id = ?", {blocker});
    store.needs(store.cut, store.room);
    store.book(store.dan, apptAt(13, 12), {store.line(store.colour, store.cara)}, {{"resourceIds", {store.room}}});
    // The visit was booked before a cut needed the room, so its hold from 12:00 to 12:30 is
    // inserted by hand. It overlaps the hold that Dan's booking has on the same room.
    store.db->execute("INSERT INTO appointment_resources (appointment_id, resource_id, start_at, end_at) VALUES (?, ?, ?, ?)",
                      {id, store.room, apptSecs(13, 12), apptSecs(13, 12, 30)});
    const nlohmann::json longer{{"lineId", lineId}, {"durationOverrideMin", 60}};
    EXPECT_EQ(store.handler().editLineForMerchant(id, longer, ok, "cloud"), "resource_conflict");
    // The refused edit must not leave the 60 minutes on the line.
    EXPECT_TRUE(store.isNull("SELECT duration_override_min FROM appointment_services WHERE id = ?", {lineId}));

    store.db->execute("UPDATE appointments SET deposit_amount_cents = 2500, deposit_status = 'captured' WHERE id = ?", {id});
    // A refund of 3000 is more than the 2500 captured and is refused; 1000 fits and is stored with
    // the cancellation.
    EXPECT_EQ(store.handler().moveStatusForMerchant(id, "cancelled", "cloud", std::nullopt, 3000), "invalid_deposit_refund");
    EXPECT_EQ(store.handler().moveStatusForMerchant(id, "cancelled", "cloud", std::string("owner"), 1000), std::nullopt);
    EXPECT_EQ(store.integer("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {id}), 1000);
    // Cancelling gives up the room hold. Reviving would need it back, but Dan's booking still has
    // the room at 12:00.
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM appointment_resources WHERE appointment_id = ?", {id}), 0);
    EXPECT_EQ(store.handler().reviveStrict(id, "cloud"), "resource_conflict") << "the room is taken at its time";
    // The failed revival left the visit cancelled, and a cancelled visit cannot be moved, whatever
    // the new time.
    EXPECT_EQ(store.handler().checkRescheduleForMerchant(id, at(9), ok), "invalid_status");
}

} // namespace
} // namespace glimmerpad::test
