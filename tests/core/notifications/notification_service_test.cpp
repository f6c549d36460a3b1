// The bell store: one bell per event, paging by a cursor, retractions, e-gift bells, the change
// stream with its batches, and the English texts read back.

#include "core/database/app_database.h"
#include "core/database/ops/ops_fixture.h"
#include "core/notifications/bell_write_batch.h"
#include "core/notifications/notification_service.h"
#include "core/notifications/notification_text.h"
#include "wait.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QTimer>

#include <stdexcept>

using namespace glimmerpad;
using namespace glimmerpad::notifications;

namespace {

class Bells : public test::StoreTest {
protected:
    std::int64_t clockSeconds = 1'700'000'000;
    NotificationService service{db(), [this] { return db::DateTime::fromSecsSinceEpoch(clockSeconds); }};

    std::vector<std::int64_t> ids(const std::vector<db::AppNotification>& rows) {
        std::vector<std::int64_t> out;
        for (const auto& r : rows)
            out.push_back(r.id);
        return out;
    }
    void raise(const std::string& type, const std::string& key) { service.createForAppointment(1, key, "T", type); }
};

// Counts the events of one change stream.
struct EventCounter {
    explicit EventCounter(db::AppDatabase& db) : stream(NotificationService(db).changes()) {
        QObject::connect(stream.get(), &BellChanges::changed, [this] { ++events; });
    }
    std::unique_ptr<BellChanges> stream;
    int events = 0;
};

void drainPosted() {
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(Bells, ARepeatedEventLeavesTheFirstBellAsItWas) {
    service.createForBooking("Amy · Mar 5", 7, "cb-1", "New online booking request");
    service.markAllRead();
    clockSeconds += 60;
    service.createForBooking("changed body", 8, "cb-1", "New online booking request");
    auto rows = db().appNotifications().selectAll();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].body, "Amy · Mar 5");
    EXPECT_TRUE(rows[0].isRead);
    EXPECT_EQ(rows[0].createdAt.storedSeconds(), 1'700'000'000);
    EXPECT_EQ(rows[0].relatedId, 7);

    // The same key under another type is another bell; after a clear the event raises a new one.
    service.createForConfirmedBooking(9, "body", "cb-1", "Online booking confirmed");
    EXPECT_EQ(count("app_notifications"), 2);
    EXPECT_EQ(service.clearAll(), 2);
    service.createForBooking("again", 8, "cb-1", "New online booking request");
    rows = service.fetchUnread();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].body, "again");
}

TEST_F(Bells, PagingByCursorNeitherRepeatsNorSkipsRowsOfTheSameSecond) {
    // Five bells: two in one second, three in the next.
    for (int i = 0; i < 5; ++i) {
        clockSeconds = 1'700'000'000 + (i < 2 ? 0 : 1);
        raise("merchant_appointment_created", "m" + std::to_string(i));
    }
    service.markAllRead(); // read bells are paged too
    std::vector<std::int64_t> seen;
    std::optional<db::DateTime> before;
    std::optional<std::int64_t> beforeId;
    for (int page = 0; page < 5; ++page) {
        const auto rows = service.fetchPage(before, beforeId, 2);
        if (rows.empty())
            break;
        for (const auto& r : rows)
            seen.push_back(r.id);
        before = rows.back().createdAt;
        beforeId = rows.back().id;
    }
    EXPECT_EQ(seen, (std::vector<std::int64_t>{5, 4, 3, 2, 1}));

    // A cursor time without an id leaves out every row of that second.
    const auto older = service.fetchPage(db::DateTime::fromSecsSinceEpoch(1'700'000'001), std::nullopt, 10);
    EXPECT_EQ(ids(older), (std::vector<std::int64_t>{2, 1}));
}

TEST_F(Bells, ClearAndMarkCountOnlyWhatChanged) {
    raise("customer_reschedule_request", "r1");
    raise("merchant_appointment_edited", "m1");
    raise("merchant_appointment_edited", "m2");
    EXPECT_EQ(service.markRead(2), 1);
    EXPECT_EQ(service.markAllRead(), 2);
    EXPECT_EQ(service.markAllRead(), 0);
    EXPECT_EQ(service.clearAll(), 2);
    EXPECT_EQ(ids(db().appNotifications().selectAll()), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(service.retractCustomerRescheduleRequest("r1"), 1);
    EXPECT_EQ(count("app_notifications"), 0);
}

TEST_F(Bells, RescheduleRetractionMatchesTheExactPrefixOnly) {
    service.createForBooking("x", 1, "cb_1", "New online booking request");
    service.createForBooking("x", 1, "cb_1", "R", "cb_1:rescheduled:2025-03-05T15:00:00.000Z");
    service.createForBooking("x", 2, "cbX1", "R", "cbX1:rescheduled:2025-03-05T15:00:00.000Z"); // "_" as a wildcard
    service.createForBooking("x", 3, "CB_1", "R", "CB_1:rescheduled:2025-03-05T15:00:00.000Z"); // case differs
    service.createForConfirmedBooking(4, "x", "cb_1", "R", "cb_1:rescheduled:2025-03-05T15:00:00.000Z");
    service.createForCancelledBooking(4, "x", "cb_1");

    EXPECT_EQ(service.retractBookingRequestNotification("cb_1"), 2);
    std::vector<std::string> left;
    for (const auto& r : db().appNotifications().selectAll("ORDER BY id"))
        left.push_back(r.type + " " + r.dedupKey.value_or(""));
    EXPECT_EQ(left, (std::vector<std::string>{"booking_request cbX1:rescheduled:2025-03-05T15:00:00.000Z",
                                              "booking_request CB_1:rescheduled:2025-03-05T15:00:00.000Z",
                                              "booking_confirmed cb_1:rescheduled:2025-03-05T15:00:00.000Z",
                                              "booking_cancelled cb_1"}));
}

TEST_F(Bells, AnEgiftBellIsRaisedAgainOnlyWhenItsTextChanges) {
    const EgiftNotice held{
        "An e-gift payment is held while the card payment is unclear. Finish the checkout or release it.",
        "deduction:4", 12};
    EXPECT_TRUE(service.notifyEgiftAttention(held, db::DateTime::fromSecsSinceEpoch(100)));
    service.markAllRead();
    EXPECT_FALSE(service.notifyEgiftAttention(held, db::DateTime::fromSecsSinceEpoch(200)));
    EXPECT_TRUE(service.fetchUnread().empty());

    EgiftNotice failed = held;
    failed.body = "An e-gift return failed. Pay it back in cash from the ticket.";
    failed.ticketId = 13;
    EXPECT_TRUE(service.notifyEgiftAttention(failed, db::DateTime::fromSecsSinceEpoch(300)));
    const auto rows = service.fetchUnread();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(rows[0].title, "E-gift needs attention");
    EXPECT_EQ(rows[0].dedupKey, "deduction:4");
    EXPECT_EQ(rows[0].body, failed.body);
    EXPECT_EQ(rows[0].relatedId, 13);
    EXPECT_EQ(rows[0].createdAt.storedSeconds(), 300);
}

TEST_F(Bells, ACustomerRequestBellNamesTheBookingAndNeedsTheAppointment) {
    db().execute("INSERT INTO customers (name) VALUES ('Mei Chen')");
    db().execute(
        "INSERT INTO appointments (customer_id, scheduled_at, status, booked_name) VALUES (1, 0, 'scheduled', '  ')");
    const auto instant = db::DateTime::fromSecsSinceEpoch(1'741'186'800);
    service.createForCustomerRequest(1, instant, "req-9", "Customer asked for a new time",
                                     "customer_reschedule_request");
    const auto rows = service.fetchUnread();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].body, "Mei Chen" + std::string(kBellSeparator) + bellTime(instant));
    EXPECT_EQ(rows[0].dedupKey, "req-9");
    EXPECT_THROW(service.createForCustomerRequest(99, instant, "req-10", "t", "customer_reschedule_request"),
                 std::runtime_error);
    EXPECT_EQ(count("app_notifications"), 1);
}

namespace {
// The database is the test's own, which waits for the page to end.
QCoro::Task<int> bellsAcrossAWait(db::AppDatabase* db, std::function<void()> bell) {
    db->transaction([&] { bell(); });
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(5);
    co_await timer;
    db->transaction([&] { bell(); });
    co_return 2;
}
} // namespace

TEST(BellChangeStream, EventsFollowCommitsAndBatches) {
    auto store = db::AppDatabase::inMemory(false);
    db::AppDatabase& db = *store;
    NotificationService service(db);
    EventCounter counter(db);
    int key = 0;
    auto bell = [&] {
        service.createForAppointment(1, "k" + std::to_string(++key), "T", "merchant_appointment_created");
    };

    // Only after the commit; a rolled-back write (a savepoint's too) gives nothing.
    db.transaction([&] {
        bell();
        EXPECT_EQ(counter.events, 0);
    });
    EXPECT_EQ(counter.events, 1);
    EXPECT_THROW(db.transaction([&] {
        bell();
        throw std::runtime_error("undo");
    }),
                 std::runtime_error);
    db.transaction([&] {
        db.execute("UPDATE store_settings SET store_name = 'x' WHERE id = 1");
        try {
            db.transaction([&] {
                bell();
                throw std::runtime_error("undo the savepoint");
            });
        } catch (const std::runtime_error&) {
        }
    });
    drainPosted();
    EXPECT_EQ(counter.events, 1);

    // A write outside a transaction is told once it has finished.
    bell();
    drainPosted();
    EXPECT_EQ(counter.events, 2);

    // Nested batches: one event when the outermost ends; a batch without writes gives none.
    BellWriteBatch::runNow([&] {
        db.transaction([&] { bell(); });
        BellWriteBatch::runNow([&] { db.transaction([&] { bell(); }); });
        db.transaction([&] { bell(); });
        EXPECT_EQ(counter.events, 2);
    });
    EXPECT_EQ(counter.events, 3);
    BellWriteBatch::runNow([&] { db.transaction([&] { service.markAllRead(); }); });
    EXPECT_EQ(counter.events, 4);
    BellWriteBatch::runNow([&] { db.transaction([&] { service.markAllRead(); }); });
    EXPECT_EQ(counter.events, 4) << "nothing changed, nothing told";

    // A failing batch still tells the change it made before failing, then passes the failure on.
    EXPECT_THROW(BellWriteBatch::runNow([&] {
                     db.transaction([&] { bell(); });
                     throw std::runtime_error("page failed");
                 }),
                 std::runtime_error);
    EXPECT_EQ(counter.events, 5);
    EXPECT_EQ(BellWriteBatch::depth(), 0);

    // An asynchronous batch spanning a wait on the event loop.
    auto page = [&]() -> QCoro::Task<int> { return bellsAcrossAWait(&db, bell); };
    EXPECT_EQ(test::waitFor(BellWriteBatch::run(page)), 2);
    EXPECT_EQ(counter.events, 6);
}

TEST(BellTexts, BodiesReadBackAsWritten) {
    EXPECT_EQ(bellGuestsSuffix(0), "");
    EXPECT_EQ(bellGuestsSuffix(1), "");
    EXPECT_EQ(bellGuestsSuffix(2), " \u00b7 2 guests");
    EXPECT_EQ(bellName(std::string("  Ann "), std::string("Bo")), "Ann");
    EXPECT_EQ(bellName(std::string(" "), std::nullopt), "Online Guest");
    EXPECT_EQ(bellName(std::nullopt, std::string("Bo")), "Bo");
    EXPECT_EQ(bellIsoUtc(db::DateTime::fromMsSinceEpoch(1'741'186'800'123)), "2025-03-05T15:00:00.123Z");

    const std::string plain = unbookedChargeBellBody("tip_adjust", std::nullopt);
    EXPECT_EQ(plain, "Card tip adjust is not on any bill. Review it under Credit Card.");
    const auto read = readUnbookedChargeBell(plain);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kindWire, "tip_adjust");
    EXPECT_FALSE(read->amount);
    const auto withAmount = readUnbookedChargeBell(unbookedChargeBellBody("refund", std::string("$12.50")));
    ASSERT_TRUE(withAmount);
    EXPECT_EQ(withAmount->kindWire, "refund");
    EXPECT_EQ(withAmount->amount, "$12.50");

    const std::string late = unbookedBookedAfterCloseBellBody(std::string("$8.00"), "refunded", 42);
    EXPECT_EQ(late, "Card sale of $8.00 was booked on ticket #42 after it was marked refunded under Credit Card. "
                    "Check the terminal: it may have been given back too.");
    const auto lateRead = readUnbookedBookedAfterCloseBell(late);
    ASSERT_TRUE(lateRead);
    EXPECT_EQ(lateRead->amount, "$8.00");
    EXPECT_EQ(lateRead->stateWord, "refunded");
    EXPECT_EQ(lateRead->ticketNumber, 42);

    EXPECT_FALSE(readUnbookedChargeBell(late));
    EXPECT_FALSE(readUnbookedChargeBell("Note: " + plain));
    EXPECT_FALSE(readUnbookedChargeBell(plain + " "));
    EXPECT_FALSE(readUnbookedChargeBell("Card saleXis not on any bill. Review it under Credit Card."));
}
