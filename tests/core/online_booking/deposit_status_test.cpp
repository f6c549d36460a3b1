// The cloud's deposit moves applied to a booking's rows: the status on every appointment and
// request, the refund total, the ledger of what the store keeps or gives back, and the refund
// intents recorded before the cloud is asked.

#include "core/appointments/appointment_fixture.h"
#include "core/device/device_preferences.h"
#include "core/observability/obs_logger.h"
#include "core/observability/pending_event_queue.h"
#include "core/online_booking/booking_intent_applier.h"
#include "core/online_booking/deposit_ledger.h"
#include "core/online_booking/deposit_refund_intents.h"
#include "core/settings/deposit_rules.h"
#include "temp_dir.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::ordered_json;
using online_booking::BookingIntentApplier;
using online_booking::BookingOutboxItem;
using online_booking::DepositLedger;
using online_booking::DepositRefundIntents;

// Drives the cloud's deposit events and the store's refund intents against a test database and
// reads back the rows they leave. A test inserts appointments, sends events through the shared
// applier, then compares the ledger, the deposit columns and the types of the logged events.
// Store, logger and applier last for one test, so rows and events from its steps add up. Intents
// are written directly through DepositRefundIntents; a later event on the same booking id either
// settles them or leaves them waiting.
struct Deposits : ::testing::Test {
    ApptStore s;
    TempDir tmp;
    device::InMemoryDevicePreferences prefs;
    // Members are initialised in the order they are declared: the logger needs tmp and prefs above
    // it, and the applier below takes the finished logger.
    std::shared_ptr<obs::ObsLogger> logger = obs::ObsLogger::open(tmp.path(), prefs, "dev-primary");
    BookingIntentApplier applier{"dev-primary", logger};
    // The same instant as kApptNow, carried in UTC whatever zone kApptNow itself has.
    QDateTime now = QDateTime::fromMSecsSinceEpoch(kApptNow.toMSecsSinceEpoch(), QTimeZone::utc());

    // The status decides whether there is a deposit: without one, amount and status are stored as
    // NULL and cents is ignored. Several calls with one bookingId make several appointments of the
    // same booking.
    std::int64_t appointment(const std::string& bookingId, std::optional<std::string> status, std::int64_t cents = 5000,
                             std::optional<std::int64_t> refund = std::nullopt) {
        return s.insert("INSERT INTO appointments (customer_id, scheduled_at, status, end_at, cloud_booking_id, "
                        "deposit_amount_cents, deposit_total_cents, deposit_status, deposit_refund_cents) VALUES (?, ?, "
                        "'scheduled', ?, ?, ?, 10000, ?, ?)",
                        {s.chloe, apptSecs(13, 10), apptSecs(13, 11), bookingId,
                         status ? db::SqlValue(cents) : db::SqlValue(nullptr),
                         status ? db::SqlValue(*status) : db::SqlValue(nullptr),
                         refund ? db::SqlValue(*refund) : db::SqlValue(nullptr)});
    }
    // Each item carries seq 1, and different events sent this way are still expected to take
    // effect. A replay therefore has to be recognised by what the rows already say, not by its
    // number.
    void updated(const std::string& bookingId, ordered_json deposit) {
        BookingOutboxItem item;
        item.seq = 1;
        item.intent = "deposit_updated";
        item.bookingId = bookingId;
        item.payload = {{"deposit", std::move(deposit)}};
        applier.apply(*s.db, item);
    }
    // Gives the rows in the order they were written, as "kind amount" or "kind amount source_key";
    // an empty source key is left off, hence "forfeit 2000" beside "reversal -1500
    // refund-total:4500".
    std::vector<std::string> ledger(const std::string& bookingId = "bk-1") {
        std::vector<std::string> out;
        for (const auto& row : s.db->select("SELECT kind, amount_cents, source_key FROM deposit_forfeits WHERE "
                                            "cloud_booking_id = ? ORDER BY id",
                                            {bookingId}))
            out.push_back(std::get<std::string>(row[0]) + " " + std::to_string(std::get<std::int64_t>(row[1])) +
                          (std::get<std::string>(row[2]).empty() ? "" : " " + std::get<std::string>(row[2])));
        return out;
    }
    // Flushes before peeking so that events logged just before are in the queue. An event without
    // a type shows up as an empty string instead of being skipped.
    std::vector<std::string> reported() {
        logger->flush();
        std::vector<std::string> out;
        for (const auto& e : logger->queue()->peek(1000).result())
            out.push_back(e.event.value("type", ""));
        return out;
    }
    // Marks a deposit as used on a bill: a paid ticket of the appointment with an online_deposit
    // payment. The amount is in dollars while the deposit columns are in cents, so 20.00 stands
    // beside a deposit of 5000.
    void credit(std::int64_t appointmentId, double dollars) {
        const std::int64_t ticket = s.insert("INSERT INTO tickets (appointment_id, status, created_at) VALUES (?, 'paid', 0)",
                                             {appointmentId});
        s.db->execute("INSERT INTO payments (ticket_id, method, amount, paid_at) VALUES (?, 'online_deposit', ?, 0)",
                      {ticket, dollars});
    }
};

// Deposit 5000 held, refunded 3000: the store keeps 2000; the cloud then reports a refund total of
// 4500: 1500 more went back; the same event again books nothing.
TEST_F(Deposits, PartRefundsBookWhatTheStoreKeepsOnce) {
    const std::int64_t id = appointment("bk-1", "held");
    updated("bk-1", {{"status", "refunded"}, {"refundCents", 3000}});
    EXPECT_EQ(ledger(), (std::vector<std::string>{"forfeit 2000"}));
    EXPECT_EQ(s.integer("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {id}), 3000);
    // refundCents is a running total, not a further amount: 4500 - 3000 = 1500 is what gets
    // reversed. It is sent as 4500.0 because a whole number written as a float must be accepted.
    updated("bk-1", {{"status", "refunded"}, {"refundCents", 4500.0}});
    EXPECT_EQ(ledger(), (std::vector<std::string>{"forfeit 2000", "reversal -1500 refund-total:4500"}));
    // The ledger's sum equals the deposit less everything refunded: 2000 - 1500 = 5000 - 4500 =
    // 500.
    EXPECT_EQ(s.integer("SELECT SUM(amount_cents) FROM deposit_forfeits"), 500) << "what the store still keeps";
    // Now an integer instead of a float; both spellings have to count as the same total, or the
    // replay would book again.
    updated("bk-1", {{"status", "refunded"}, {"refundCents", 4500}});
    EXPECT_EQ(ledger().size(), 2u) << "a replay writes nothing";
    EXPECT_EQ(s.integer("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {id}), 4500);
}

// Each case has a booking of its own, so its ledger holds that case's rows alone, while the log
// gathers events from the whole table and is counted once after the loop.
TEST_F(Deposits, StatusMovesAndTheirLedgerRows) {
    struct Case {
        const char* name;
        const char* before;
        ordered_json event;
        std::vector<std::string> rows;
        // No value means the column must still be NULL, which is not the same as a refund of 0.
        std::optional<std::int64_t> refund;
    };
    // The deposit is 5000 throughout. A refund of all 5000 leaves 5000 - 5000 = 0 to keep, so no
    // row is written. Leaving "retained" books a reversal even though no forfeit row was put in
    // first: the stored status alone says that the store had kept the money. A dropped refund,
    // 6000 or 1250.5, writes no ledger row either, although the status becomes "refunded".
    const Case cases[] = {
        {"captured then retained keeps it all", "captured", {{"status", "retained"}}, {"forfeit 5000"}, std::nullopt},
        {"retained then part refunded gives part back", "retained", {{"status", "refunded"}, {"refundCents", 2000}},
         {"reversal -2000"}, 2000},
        {"held then refunded in full books nothing", "held", {{"status", "refunded"}, {"refundCents", 5000}}, {}, 5000},
        {"a refund above the deposit is dropped, the status kept", "captured",
         {{"status", "refunded"}, {"refundCents", 6000}}, {}, std::nullopt},
        {"a refund that is not whole cents is dropped", "captured", {{"status", "refunded"}, {"refundCents", 1250.5}}, {},
         std::nullopt},
        {"a refund on a kept status is not read", "held", {{"status", "captured"}, {"refundCents", 100}}, {}, std::nullopt},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string booking = "bk-case-" + std::to_string(++n);
        const std::int64_t id = appointment(booking, c.before);
        updated(booking, c.event);
        EXPECT_EQ(ledger(booking), c.rows);
        // Holds for the dropped refunds too: a bad amount must not stop the status from moving.
        EXPECT_EQ(s.text("SELECT deposit_status FROM appointments WHERE id = ?", {id}), c.event["status"].get<std::string>());
        if (c.refund)
            EXPECT_EQ(s.integer("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {id}), *c.refund);
        else
            EXPECT_TRUE(s.isNull("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {id}));
    }
    // The two are 6000 and 1250.5. The 100 sent along with "captured" is not read, so it is not
    // reported as invalid.
    const auto events = reported();
    EXPECT_EQ(std::count(events.begin(), events.end(), "booking_deposit_refund_invalid"), 2);

    // The same "retained" twice: one forfeit.
    appointment("bk-twice", "captured");
    updated("bk-twice", {{"status", "retained"}});
    updated("bk-twice", {{"status", "retained"}});
    EXPECT_EQ(ledger("bk-twice"), (std::vector<std::string>{"forfeit 5000"}));
}

TEST_F(Deposits, EveryRowOfTheBookingMovesAndTheFirstWithADepositDecides) {
    // The lowest id of the booking has no deposit amount, so a lookup that simply took the first
    // row would find nothing to forfeit.
    const std::int64_t first = appointment("bk-1", std::nullopt);
    const std::int64_t second = appointment("bk-1", "captured");
    s.db->execute("INSERT INTO booking_requests (cloud_booking_id, requested_start, requested_end, timezone, services_json, "
                  "status, created_at, deposit_amount_cents, deposit_total_cents, deposit_status) VALUES ('bk-1', 0, 0, "
                  "'UTC', '[]', 'accepted', 0, 5000, 10000, 'captured')");
    // The key belongs to no single store, so the test compares it before and after the event and
    // expects no fixed value; it has to be read before updated() runs.
    const std::string keyBefore = network::DepositStatusRevision::key();
    updated("bk-1", {{"status", "retained"}});
    // Both appointments count, including the first, which had no deposit status until now.
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM appointments WHERE deposit_status = 'retained'"), 2);
    EXPECT_EQ(s.text("SELECT deposit_status FROM booking_requests"), "retained");
    EXPECT_EQ(s.integer("SELECT appointment_id FROM deposit_forfeits"), second);
    (void)first;
    EXPECT_NE(network::DepositStatusRevision::key(), keyBefore) << "views of deposits are told";

    // An unknown status word, a deposit without a status, and a booking without rows: none of them
    // may move the appointments.
    updated("bk-1", {{"status", "paid"}});
    updated("bk-1", {{"refundCents", 100}});
    updated("bk-none", {{"status", "captured"}});
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM appointments WHERE deposit_status = 'retained'"), 2);
    const auto events = reported();
    // Comparing sets ignores repeats but still shows that the valid "retained" event above logged
    // no other type.
    EXPECT_EQ(std::set<std::string>(events.begin(), events.end()),
              (std::set<std::string>{"booking_deposit_status_unknown", "booking_deposit_orphan_update"}));
}

TEST_F(Deposits, ADepositTakenAtCheckoutIsLeftToTheBill) {
    const std::int64_t id = appointment("bk-1", "captured");
    credit(id, 20.00);
    EXPECT_TRUE(network::depositEverCreditedAtCheckout(*s.db, id));
    // Without the payment on the ticket this would book 5000 - 2000 = 3000 as a forfeit. Here the
    // ledger stays empty and only the appointment's deposit columns follow the cloud.
    updated("bk-1", {{"status", "refunded"}, {"refundCents", 2000}});
    EXPECT_TRUE(ledger().empty());
    EXPECT_EQ(s.text("SELECT deposit_status FROM appointments WHERE id = ?", {id}), "refunded");

    s.db->execute("INSERT INTO deposit_forfeits (cloud_booking_id, kind, source_key, amount_cents, created_at) VALUES "
                  "('bk-1', 'surplus', 'ticket:9', 300, 0), ('bk-2', 'forfeit', '', 100, 0)");
    // bk-1 is asked for twice and answered once; bk-2 has a ledger row, but not one of the surplus
    // kind.
    EXPECT_EQ(online_booking::bookingsWithDepositSurplus(*s.db, {"bk-1", "bk-2", "bk-1"}), (std::set<std::string>{"bk-1"}));
    EXPECT_TRUE(online_booking::bookingsWithDepositSurplus(*s.db, {}).empty());
    // No value and 0 differ: with a bill's row in the ledger the cloud's events no longer tell the
    // kept amount, while bk-3 has no rows and so a plain 0.
    EXPECT_EQ(DepositLedger(*s.db).keptByCloudEvents("bk-1"), std::nullopt) << "a bill booked this deposit too";
    EXPECT_EQ(DepositLedger(*s.db).keptByCloudEvents("bk-2"), 100);
    EXPECT_EQ(DepositLedger(*s.db).keptByCloudEvents("bk-3"), 0);
    // Each call is wrong in one way only: a zero amount with a known kind, then a good amount with
    // an unknown kind.
    EXPECT_THROW(DepositLedger(*s.db).record(0, std::nullopt, "bk-3", "forfeit", ""), std::invalid_argument);
    EXPECT_THROW(DepositLedger(*s.db).record(5, std::nullopt, "bk-3", "tip", ""), std::invalid_argument);
}

// The refund was recorded and sent, then the program stopped before the cloud answered: the next
// status event, without an amount of its own, settles the intent with the amount that was sent.
TEST_F(Deposits, AnIntentWrittenBeforeACrashIsSettledByTheNextEvent) {
    const std::int64_t id = appointment("bk-1", "captured");
    // With no refund stored and none reported by the cloud, the total is just this refund, 0 +
    // 2000.
    const auto put = DepositRefundIntents::put(*s.db, "bk-1", 2000, std::nullopt, "dep-1", now);
    ASSERT_TRUE(put.written);
    EXPECT_EQ(put.totalCents, 2000);
    EXPECT_EQ(s.integer("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {id}), 2000) << "shown at once";
    DepositRefundIntents::markAttempted(*s.db, "bk-1", now);
    // id + 99 has no intent and is left out of the answer.
    EXPECT_EQ(DepositRefundIntents::appointmentsWithIntent(*s.db, {id, id + 99}), (std::set<std::int64_t>{id}));
    // A booking holds one intent at a time: 500 more is refused although 2000 + 500 would still
    // fit the deposit of 5000.
    EXPECT_EQ(DepositRefundIntents::put(*s.db, "bk-1", 500, std::nullopt, "dep-1", now).refusal,
              "deposit_refund_in_progress");

    // What survives the crash is the store file.
    BookingIntentApplier restarted("dev-primary");
    BookingOutboxItem item;
    item.intent = "deposit_updated";
    item.bookingId = "bk-1";
    item.payload = {{"deposit", {{"status", "refunded"}}}};
    restarted.apply(*s.db, item);
    // The column already held 2000 from put(), yet the event must not pass for a replay: the
    // intent is removed and 5000 - 2000 = 3000 is booked below.
    EXPECT_EQ(s.integer("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {id}), 2000);
    EXPECT_FALSE(DepositRefundIntents::read(*s.db, "bk-1")) << "settled";
    EXPECT_EQ(ledger(), (std::vector<std::string>{"forfeit 3000"}));
    EXPECT_TRUE(DepositRefundIntents::appointmentsWithIntent(*s.db, {id}).empty());
}

TEST_F(Deposits, AStaleEchoLeavesTheIntent) {
    const std::int64_t id = appointment("bk-1", "refunded", 5000, 3000);
    // The store knows of 3000 and the cloud of 2500, so the new total is max(3000, 2500) + 1000 =
    // 4000.
    const auto put = DepositRefundIntents::put(*s.db, "bk-1", 1000, 2500, "dep-1", now);
    EXPECT_EQ(put.totalCents, 4000) << "the larger of the stored and the cloud's refund, and this one";
    // "prior" keeps what the column held before put() raised it, 3000 and not the cloud's 2500.
    EXPECT_EQ(ordered_json::parse(*DepositRefundIntents::rawValue(*s.db, "bk-1"))["prior"], 3000);
    updated("bk-1", {{"status", "refunded"}, {"refundCents", 3000}});
    EXPECT_TRUE(DepositRefundIntents::read(*s.db, "bk-1")) << "the echo of the earlier refund settles nothing";
    EXPECT_EQ(s.integer("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {id}), 4000)
        << "a lower total never replaces a higher one";
}

TEST_F(Deposits, RefundIntentsRefuseUndoAndDiscard) {
    const std::int64_t id = appointment("bk-1", "captured");
    ASSERT_TRUE(DepositRefundIntents::put(*s.db, "bk-1", 5000, std::nullopt, "dep-1", now).written);
    // With no refund before, "prior" is left out altogether, and undoing the intent then means
    // NULL, not 0.
    EXPECT_FALSE(ordered_json::parse(*DepositRefundIntents::rawValue(*s.db, "bk-1")).contains("prior"));
    DepositRefundIntents::markAttempted(*s.db, "bk-1", now);
    // Undoes the effect but not the intent: the column goes back and the sent time is cleared,
    // while read() still finds the intent until cancel() removes it.
    DepositRefundIntents::markNotApplied(*s.db, "bk-1");
    EXPECT_TRUE(s.isNull("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {id})) << "put back";
    const auto kept = DepositRefundIntents::read(*s.db, "bk-1");
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->sentAt);
    EXPECT_FALSE(DepositRefundIntents::discardCorrupt(*s.db, "bk-1")) << "a readable intent stays";
    DepositRefundIntents::cancel(*s.db, "bk-1");
    EXPECT_FALSE(DepositRefundIntents::anyExist(*s.db));

    // A request of the booking in a refund state of its own.
    s.db->execute("INSERT INTO booking_requests (cloud_booking_id, requested_start, requested_end, timezone, services_json, "
                  "status, created_at, deposit_status) VALUES ('bk-2', 0, 0, 'UTC', '[]', 'pending', 0, 'refund_failed')");
    // bk-2 has no appointment, only a request, so the refusal has to come from the request's own
    // deposit status, which is handed back with it.
    const auto refused = DepositRefundIntents::put(*s.db, "bk-2", 100, std::nullopt, std::nullopt, now);
    EXPECT_EQ(refused.refusal, "wrong_state");
    EXPECT_EQ(refused.status, "refund_failed");
    // bk-1 is "captured" with no intent left, as when its first put() was accepted, so only the
    // callback can refuse; its text comes back unchanged as the refusal.
    EXPECT_EQ(DepositRefundIntents::put(*s.db, "bk-1", 100, std::nullopt, std::nullopt, now,
                                        [] { return std::optional<std::string>("deposit_credited_at_checkout"); })
                  .refusal,
              "deposit_credited_at_checkout");
    EXPECT_FALSE(DepositRefundIntents::anyExist(*s.db));

    // Unreadable values: a bare "{}", and a key that differs only in case is no intent.
    s.db->execute("INSERT INTO app_settings (key, value) VALUES ('deposit_tab_refund:bk-3', '{}'), "
                  "('DEPOSIT_TAB_REFUND:bk-4', '{}')");
    const auto all = DepositRefundIntents::all(*s.db);
    // SQLite's LIKE ignores ASCII case by default, so matching the key prefix with it would count
    // the upper-case row as well.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(all[0].corrupt);
    // An unreadable value still blocks a new refund for its booking until discardCorrupt() removes
    // it.
    EXPECT_EQ(DepositRefundIntents::put(*s.db, "bk-3", 100, std::nullopt, std::nullopt, now).refusal,
              "deposit_refund_in_progress");
    EXPECT_TRUE(DepositRefundIntents::discardCorrupt(*s.db, "bk-3"));
    EXPECT_TRUE(DepositRefundIntents::bookingsWithIntent(*s.db, {}).empty());
}

} // namespace
} // namespace glimmerpad::test
