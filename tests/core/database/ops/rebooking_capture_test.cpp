/*
 * Drives the capture of appointment and service changes and checks which events and checkpoints it
 * leaves in the store. Opening a stream first records the existing rows as a baseline and then
 * installs triggers, which turn later writes to the source tables into numbered events. Coverage
 * checkpoints vouch for a healthy stream up to a sequence number, and a clock anomaly or an
 * explicit invalidation quarantines it. The tests set the clock through an override table and pass
 * checkpoint times directly, so nothing waits for real time.
 */
#include "core/database/app_database.h"
#include "core/database/ops/rebooking_capture.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace glimmerpad::db {
namespace {

// A store with one appointment, an open capture stream and the database clock held by the override.
struct Capture : ::testing::Test {
    std::unique_ptr<AppDatabase> db = AppDatabase::inMemory(false);
    // Declared after the database because members are initialised in declaration order and this
    // one takes a reference to it. Destruction runs in reverse, so the database also outlives it.
    RebookingCapture capture{*db};
    const std::string stream = "0f8fad5b-d9cb-469f-a165-70867728950e";
    // Not const, because a test may move the opening time, which it must do before calling open().
    std::int64_t floor = 1'800'000'000;

    void SetUp() override {
        db->execute("INSERT INTO customers (id, name) VALUES (1, 'Ada')");
        // This row exists before the stream opens, so the baseline records it as event 1 and the
        // first captured change becomes event 2.
        db->execute("INSERT INTO appointments (id, customer_id, scheduled_at, status) VALUES (1, 1, 100, 'booked')");
    }
    void open() {
        capture.initializeBaseline(floor, "bootstrap", "store-1", stream);
        capture.installSourceTriggers();
    }
    // The fixed singleton key leaves one row in the table, so each call replaces the earlier
    // reading.
    void clock(std::int64_t seconds) {
        db->execute("INSERT OR REPLACE INTO rebooking_test_clock_override (singleton, seconds) VALUES (1, ?)", {seconds});
    }
    std::int64_t integer(const std::string& sql) { return std::get<std::int64_t>(*db->selectValue(sql)); }
    std::string text(const std::string& sql) { return std::get<std::string>(*db->selectValue(sql)); }
    std::int64_t lastRecordedAt() { return integer("SELECT recorded_at FROM rebooking_events ORDER BY id DESC LIMIT 1"); }
    std::int64_t checkpoints(const std::string& kind) {
        return integer("SELECT COUNT(*) FROM rebooking_checkpoints WHERE kind = '" + kind + "'");
    }
};

TEST_F(Capture, AClockRunningBackIsClampedWithinFiveMinutesAndQuarantinesBeyond) {
    open();
    // The limit is 300 seconds: 200 behind is still raised to the floor, and 301 is the first
    // whole second beyond it.
    clock(floor - 200);
    db->execute("UPDATE appointments SET status = 'confirmed' WHERE id = 1");
    EXPECT_EQ(lastRecordedAt(), floor) << "200 s behind: the floor";
    EXPECT_EQ(text("SELECT quality FROM rebooking_capture_state"), "healthy");

    clock(floor - 301);
    db->execute("UPDATE appointments SET status = 'arrived' WHERE id = 1");
    EXPECT_EQ(lastRecordedAt(), floor - 301) << "301 s behind: the raw reading";
    EXPECT_EQ(text("SELECT quality FROM rebooking_capture_state"), "quarantined");
    // The bad reading is stored with the event but does not pull the floor down.
    EXPECT_EQ(integer("SELECT floor_seconds FROM rebooking_capture_state"), floor);
    EXPECT_EQ(checkpoints("invalidate"), 1);
    // The sequence is 3 because the baseline took 1 and the confirmed status took 2, so the
    // checkpoint names the very event that showed the anomaly.
    EXPECT_EQ(text("SELECT invalidation_reason || ':' || at_stream_seq || ':' || observed_at FROM rebooking_checkpoints "
                   "WHERE kind = 'invalidate'"),
              "clock_anomaly:3:" + std::to_string(floor - 301));

    db->execute("UPDATE appointments SET status = 'completed' WHERE id = 1");
    EXPECT_EQ(integer("SELECT COUNT(*) FROM rebooking_events WHERE stream_id = '" + stream + "'"), 4)
        << "a quarantined stream still records";
    EXPECT_EQ(checkpoints("invalidate"), 1) << "only the first anomaly writes a checkpoint";

    db->execute("UPDATE appointments SET version = version + 1 WHERE id = 1");
    EXPECT_EQ(integer("SELECT COUNT(*) FROM rebooking_events"), 4) << "a column the capture does not watch";
    // The row is gone after this, so the event has to carry its last known status along with the
    // deletion mark.
    db->execute("DELETE FROM appointments WHERE id = 1");
    EXPECT_EQ(text("SELECT status || ':' || is_deleted FROM rebooking_events ORDER BY id DESC LIMIT 1"), "completed:1");
}

TEST_F(Capture, AServiceCompletedInTheFutureGivesAQuarantinedBaseline) {
    db->execute("INSERT INTO tickets (id, status) VALUES (1, 'completed')");
    db->execute("INSERT INTO categories (id, name, type) VALUES (1, 'Hair', 'service')");
    db->execute("INSERT INTO services (id, name, price, category_id) VALUES (1, 'Cut', 40, 1)");
    // Completed an hour after the opening time, which a sound clock could not have produced.
    db->execute("INSERT INTO ticket_services (id, ticket_id, service_id, service_name, price, status, completed_at) "
                "VALUES (1, 1, 1, 'Cut', 40, 'completed', ?)",
                {floor + 3600});
    open();
    EXPECT_EQ(text("SELECT quality FROM rebooking_capture_state"), "quarantined");
    // No coverage checkpoint was written for this baseline, so the state has none to point to and
    // holds 0.
    EXPECT_EQ(integer("SELECT checkpoint_id FROM rebooking_capture_state"), 0);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM rebooking_checkpoints"), 0);
    EXPECT_EQ(text("SELECT group_concat(kind || '#' || fact_id, ',') FROM (SELECT kind, fact_id FROM rebooking_events "
                   "ORDER BY id)"),
              "appointment_state#1,service_state#1")
        << "appointments first, then services";
}

TEST_F(Capture, AHealthyStreamIsVouchedForAtMostOnceAMinuteAndOncePerLocalDay) {
    // The opening at ten in the morning, local time, so that the next day is one calendar step away.
    floor = QDateTime(QDate(2027, 3, 10), QTime(10, 0)).toSecsSinceEpoch();
    open();
    EXPECT_EQ(checkpoints("coverage"), 1) << "the baseline's";
    clock(floor + 5);
    db->execute("UPDATE appointments SET status = 'confirmed' WHERE id = 1");
    // The baseline at the floor was the last verification. Event 2 is waiting, but 30 seconds is
    // too soon.
    capture.checkpoint(floor + 30);
    EXPECT_EQ(checkpoints("coverage"), 1) << "30 s after the last verification";
    // Exactly 60 seconds is enough, and the new checkpoint reaches through event 2.
    capture.checkpoint(floor + 60);
    EXPECT_EQ(checkpoints("coverage"), 2);
    EXPECT_EQ(integer("SELECT through_seq FROM rebooking_checkpoints ORDER BY id DESC LIMIT 1"), 2);
    // Ample time has passed, but event 2 is already covered, so another checkpoint on the same day
    // would add nothing.
    capture.checkpoint(floor + 600);
    EXPECT_EQ(checkpoints("coverage"), 2) << "nothing new";
    // One minute past midnight is only about fourteen hours after the opening, so it is the
    // calendar date that counts and not a span of 24 hours.
    const std::int64_t nextDay = QDateTime(QDate(2027, 3, 11), QTime(0, 1)).toSecsSinceEpoch();
    capture.checkpoint(nextDay);
    EXPECT_EQ(checkpoints("coverage"), 3) << "a new local day, even without new events";
    EXPECT_EQ(integer("SELECT checkpoint_id FROM rebooking_capture_state"), 3);

    capture.invalidate();
    // A further day on, a healthy stream would get a checkpoint for the new date, so only the
    // quarantine can hold it back.
    capture.checkpoint(nextDay + 86400);
    EXPECT_EQ(checkpoints("coverage"), 3) << "a quarantined stream is vouched for no more";
}

TEST_F(Capture, InstallingReplacesAnEarlierGenerationAndBootstrapOpensAStreamPerStore) {
    // Takes up a capture trigger's name beforehand. SQLite refuses a second trigger of the same
    // name, so installation has to deal with the one already there.
    db->execute("CREATE TRIGGER rebooking_capture_appointments_ins AFTER INSERT ON appointments BEGIN SELECT 1; END;");
    capture.bootstrapIfNeeded(floor, "store-1");
    const auto names = db->select("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                                  "'rebooking_capture%' ORDER BY name");
    EXPECT_EQ(names.size(), 6u);
    const std::string first = text("SELECT stream_id FROM rebooking_capture_state");
    EXPECT_TRUE(isCanonicalRebookingStreamId(first));
    capture.bootstrapIfNeeded(floor + 10, "store-1");
    EXPECT_EQ(text("SELECT stream_id FROM rebooking_capture_state"), first) << "the same store keeps its stream";
    // A different store id opens a new stream with its own baseline, and the first stream keeps
    // its single baseline event.
    capture.bootstrapIfNeeded(floor + 20, "store-2");
    EXPECT_NE(text("SELECT stream_id FROM rebooking_capture_state"), first);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM rebooking_events WHERE stream_id = '" + first + "'"), 1)
        << "the old stream's events stay";

    // The same id as the fixture's but in capitals: only the lowercase form is accepted.
    EXPECT_THROW(capture.initializeBaseline(floor, "bootstrap", "s", "0F8FAD5B-D9CB-469F-A165-70867728950E"),
                 std::invalid_argument);
    // Sequence numbers start at 1, so 0 names no event and is refused.
    EXPECT_THROW(makeEvidenceKey(first, 0), std::invalid_argument);
    EXPECT_EQ(makeEvidenceKey(first, 1), first + ":1");
}

} // namespace
} // namespace glimmerpad::db
