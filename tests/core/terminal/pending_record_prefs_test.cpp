// The device's pending money records by id: which ids come back, what an unreadable record does, and
// that a refund payout record written before this store reads back as it was.

#include "core/device/device_preferences.h"
#include "core/observability/obs_test_logger.h"
#include "core/terminal/pending_record_prefs.h"
#include "core/terminal/pending_refund_payout_store.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace glimmerpad::terminal {
namespace {

using Json = nlohmann::ordered_json;

// A minimal record, enough to exercise the generic store without the rules of a real money record.
struct Note {
    std::int64_t id = 0;
    std::string text;
};

PendingRecordPrefs<Note> notes(device::DevicePreferences& prefs, std::shared_ptr<obs::ObsLogger> logger = nullptr,
                               std::function<void()> changed = {}) {
    // The four texts are the key prefix, the label that opens log messages, the reason code in the
    // log context and the context key under which the id is logged.
    return PendingRecordPrefs<Note>(
        prefs, {"note_pending_", "note: pending record", "pending_note_unreadable", "ticketId"},
        [](const Json& v) {
            // A missing version reads as 0 and is refused like a wrong one. On a list, value()
            // itself throws, so the reader needs no separate type check.
            if (v.value("v", 0) != 1)
                throw std::invalid_argument("unsupported note");
            // at() throws when a field is missing, which makes a half-written record unreadable
            // instead of filling in defaults.
            return Note{v.at("id").get<std::int64_t>(), v.at("text").get<std::string>()};
        },
        [](const Note& n) { return Json{{"v", 1}, {"id", n.id}, {"text", n.text}}; }, std::move(logger),
        std::move(changed));
}

// The store promises no order for its ids, so the checks compare sorted copies.
std::vector<std::int64_t> sorted(std::vector<std::int64_t> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(PendingRecordPrefs, IdsOfEveryKeyOfThePrefixComeBackReadableOrNot) {
    device::InMemoryDevicePreferences prefs;
    int changes = 0;
    // The callback counts changes made through the store.
    auto store = notes(prefs, nullptr, [&] { ++changes; });
    store.save(0, {0, "zero"});
    store.save(-3, {-3, "minus three"});
    EXPECT_EQ(store.key(-3), "note_pending_-3");
    // Written past the store, so the counter does not move. The content is no valid note, yet id
    // 12 must still be listed, since the ids come from the keys alone.
    prefs.set("note_pending_12", "[]");
    // The reverse case: the content is a valid note but the key ends in no number. This key, the
    // bare prefix and 7x are all skipped, so an id must fill the whole rest of the key.
    prefs.set("note_pending_abc", R"({"v":1,"id":1,"text":"x"})");
    prefs.set("note_pending_", R"({"v":1,"id":1,"text":"x"})");
    prefs.set("note_pending_7x", "{}");
    prefs.set("other_pending_5", "{}");
    EXPECT_EQ(sorted(store.storedIds()), (std::vector<std::int64_t>{-3, 0, 12}));
    EXPECT_EQ(store.peek(-3)->text, "minus three");
    EXPECT_EQ(prefs.get("note_pending_0"), R"({"v":1,"id":0,"text":"zero"})") << "the record's own JSON, nothing added";
    store.clear(0);
    EXPECT_EQ(sorted(store.storedIds()), (std::vector<std::int64_t>{-3, 12}));
    // Two saves and one clear; the five direct writes to the preferences do not count.
    EXPECT_EQ(changes, 3);
}

TEST(PendingRecordPrefs, AnUnreadableRecordIsListedAndOnlyReadReportsIt) {
    test::ObsTestLogger obs;
    device::InMemoryDevicePreferences prefs;
    auto store = notes(prefs, obs.logger);
    struct Case {
        const char* name;
        std::int64_t id;
        const char* text;
    };
    const Case cases[] = {
        {"an empty text", 1, ""},
        {"a list", 2, "[]"},
        {"not JSON", 3, "{"},
        {"another version", 4, R"({"v":2,"id":4,"text":"x"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes raw text under the store's own key, since save() could not produce these broken
        // records.
        prefs.set(store.key(c.id), c.text);
        // Events pile up over the loop, so each round compares with the count at its start.
        const std::size_t before = obs.events().size();
        EXPECT_FALSE(store.peek(c.id));
        // An absent value from peek could also mean that no record exists; this call tells the two
        // apart.
        EXPECT_TRUE(store.hasUnreadable(c.id));
        EXPECT_EQ(obs.events().size(), before) << "peek and hasUnreadable say nothing";
        EXPECT_FALSE(store.read(c.id));
        const auto events = obs.events();
        // Exactly one new event, and a stop if there is none, because back() below needs an entry.
        ASSERT_EQ(events.size(), before + 1);
        const std::string message = events.back().value("message", "");
        // The doubled word is expected: the label already ends in "record" and the store appends
        // its own text after it.
        EXPECT_TRUE(message.starts_with("note: pending record record unreadable (")) << message;
        const Json context = events.back().value("context", Json::object());
        EXPECT_EQ(context.value("reason", ""), "pending_note_unreadable");
        EXPECT_EQ(context.value("ticketId", 0), c.id);
        obs.advance(61000); // past the logger's window for repeats of one message
    }
    // Reading a broken record does not delete it; all four ids remain listed for someone to deal
    // with.
    EXPECT_EQ(sorted(store.storedIds()), (std::vector<std::int64_t>{1, 2, 3, 4}));

    store.save(9, {9, "mine"});
    // A check refuses by throwing and accepts by returning, the same way the reader refuses a
    // record.
    const auto refuseOthers = [](const Note& n) {
        if (n.text != "theirs")
            throw std::invalid_argument("another note");
    };
    EXPECT_FALSE(store.peek(9, refuseOthers)) << "a record the check refuses does not read";
    EXPECT_TRUE(store.hasUnreadable(9, refuseOthers));
    // The same record without the check is fine, so being unreadable depends on the check passed
    // in and is not stored with the record.
    EXPECT_FALSE(store.hasUnreadable(9));
    EXPECT_FALSE(store.hasUnreadable(10)) << "no key, nothing unreadable";
}

TEST(PendingRecordPrefs, AFailedWriteReachesTheCallerAfterTheCounterMoved) {
    test::TempDir dir;
    // A directory where the preferences file should be: nothing can be stored there.
    device::FileDevicePreferences prefs(dir.path());
    int changes = 0;
    auto store = notes(prefs, nullptr, [&] { ++changes; });
    // The error must reach the caller: a money record that was not stored must not pass for one
    // that was.
    EXPECT_THROW(store.save(1, {1, "x"}), std::runtime_error);
    EXPECT_THROW(store.clear(1), std::runtime_error);
    // Both failed calls ran the callback, so a listener may be told of a change that never reached
    // the disk.
    EXPECT_EQ(changes, 2);
    // Plain remove() on the same broken file stays quiet, unlike the store's clear(); code that
    // must know whether a removal worked cannot rely on it.
    EXPECT_NO_THROW(prefs.remove("codepay_pending_sale")) << "the terminal markers' clears report nothing, as before";
}

TEST(DevicePreferences, ListsKeysByPrefixInTheFileAsInMemory) {
    test::TempDir dir;
    device::FileDevicePreferences file(dir.file("device_prefs.ini"));
    device::InMemoryDevicePreferences memory;
    // The casts give both pointers the base type, without which the braced list has no single
    // element type to loop over.
    for (device::DevicePreferences* prefs : {static_cast<device::DevicePreferences*>(&file),
                                            static_cast<device::DevicePreferences*>(&memory)}) {
        prefs->set("refund_payout_pending_4", "{}");
        prefs->set("refund_payout_pending_-2", "{}");
        // Near misses: this key is shorter than the prefix, and the next one shares just a part of
        // its wording.
        prefs->set("refund_payout", "{}");
        prefs->set("package_pending_reversal_4", "{}");
        std::vector<std::string> keys = prefs->keysWithPrefix("refund_payout_pending_");
        // Key order is not promised and may differ between the two stores. As text, "-2" sorts
        // before "4".
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, (std::vector<std::string>{"refund_payout_pending_-2", "refund_payout_pending_4"}));
        prefs->removeChecked("refund_payout_pending_4");
        EXPECT_FALSE(prefs->get("refund_payout_pending_4"));
        EXPECT_EQ(prefs->keysWithPrefix("refund_payout_pending_").size(), 1u);
    }
}

// A record as the device wrote it before the records moved onto the shared store.
TEST(PendingRefundPayoutStore, ARecordOfTheEarlierStoreReadsBackByteForByte) {
    // Holds every optional field as well, and an amount written as 25.0, so a lost field, a
    // changed key order or a reformatted number would show up in the comparison.
    const std::string stored =
        R"({"v":1,"op":"package_refund","ticketId":12,"idempotencyKey":"0f0c6d3e-5b1a-4c9e-9a57-2d1e8f3b7c11",)"
        R"("amountCents":2500,"stage":"approved","body":{"refundPayout":{"method":"credit_card","amount":25.0,)"
        R"("card":{"merchantOrderNo":"UR12T1","transNo":"T9"}}},"savedAt":"2026-12-18T08:00:00.000Z","targetId":3,)"
        R"("mon":"UR12T1","staffId":4,"lastRefusal":"refund_capacity_exceeded","terminalIp":"10.0.0.7"})";
    device::InMemoryDevicePreferences prefs;
    // Placed directly in the preferences, so the store meets the old text without having written
    // it.
    prefs.set("refund_payout_pending_12", stored);
    PendingRefundPayoutStore store(prefs);
    const auto record = store.read(12);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->toJson().dump(), stored);
    // The trailing Z must be read as UTC; taken as local time, the instant would shift by the
    // device's offset.
    EXPECT_EQ(record->savedAt.toMSecsSinceEpoch(), QDateTime(QDate(2026, 12, 18), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch());
    store.save(*record);
    // Reading and saving must leave the text alone, so that records already on a device survive a
    // round trip.
    EXPECT_EQ(prefs.get("refund_payout_pending_12"), stored) << "saved again, the same bytes";
    EXPECT_EQ(store.storedIds(), (std::vector<std::int64_t>{12}));
}

TEST(PendingRefundPayoutStore, TheReadersRefusalsNameWhatIsWrong) {
    // The shared fields without braces, version or operation; each case adds those around it, so
    // the cases differ in just the part under test.
    const std::string base = R"("ticketId":12,"idempotencyKey":"K","amountCents":2500,"stage":"planned","body":{},)"
                             R"("savedAt":"2026-12-18T08:00:00.000Z")";
    struct Case {
        const char* name;
        std::string text;
        const char* refusal; // nullptr: it reads
    };
    // The first two cases have the same fields and differ in the operation: a ticket refund reads
    // without a target, while a package refund is refused. A target given as text is refused too,
    // not converted to a number.
    const Case cases[] = {
        {"a ticket refund without a target", R"({"v":1,"op":"refund",)" + base + "}", nullptr},
        {"a package refund without its package", R"({"v":1,"op":"package_refund",)" + base + "}",
         "pending refund payout without its card"},
        {"a target in text", R"({"v":1,"op":"refund",)" + base + R"(,"targetId":"3"})", "targetId"},
        {"another version", R"({"v":2,"op":"refund",)" + base + "}", "unsupported pending refund payout"},
        {"a reopen", R"({"v":1,"op":"reopen",)" + base + "}", "unsupported pending refund payout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            PendingRefundPayout::fromJson(Json::parse(c.text));
            // Reached when the reader accepted the record, so the case must be one that expects no
            // refusal.
            EXPECT_EQ(c.refusal, nullptr);
        } catch (const std::invalid_argument& e) {
            // Stops with the reader's own message when a record that should read was refused. An
            // exception of another type is not caught here and fails the test.
            ASSERT_NE(c.refusal, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.refusal);
        }
    }
}

} // namespace
} // namespace glimmerpad::terminal
