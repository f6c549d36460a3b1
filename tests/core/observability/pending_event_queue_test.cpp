/*
 * Checks PendingEventQueue against the exact text of its file, one JSON line per event. Tests
 * either append through the queue or write the file by hand, then read it back with peek() or as
 * raw text. They cover the refusal of known ids, damaged lines, the limits on count and bytes with
 * the order in which events are dropped, and the removal of old events. Changes run through
 * futures, which a test waits on before it looks at the file.
 */
#include "core/observability/pending_event_queue.h"

#include "temp_dir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace glimmerpad::obs;
using glimmerpad::test::TempDir;
using nlohmann::ordered_json;

namespace {
constexpr std::int64_t kNow = 1'700'000'000'000;

ordered_json queuedEvent(const std::string& id, std::int64_t at = kNow, std::size_t pad = 0) {
    ordered_json e{{"eventId", id}, {"type", "error"}, {"severity", "error"}, {"occurredAt", at}};
    if (pad)
        e["message"] = std::string(pad, 'm');
    return e;
}

// The result is compared byte for byte with the queue's file, so the keys must be added in the
// order the queue writes them, with forwardedBy last and only when given.
std::string queueLine(const std::string& source, const ordered_json& e, const char* by = nullptr) {
    ordered_json l{{"sourceDeviceId", source}, {"event", e}};
    if (by)
        l["forwardedBy"] = by;
    return l.dump() + "\n";
}

// Opening for writing replaces earlier content but creates no folders, which is why tests create
// the parent directory first.
void writeText(const QString& path, const std::string& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// The marker text keeps a file that can't be opened apart from an empty one.
std::string readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

std::vector<std::string> ids(PendingEventQueue& q) {
    std::vector<std::string> out;
    for (const auto& e : q.peek(100000).result())
        out.push_back(e.eventId());
    return out;
}

struct QueueFixture : ::testing::Test {
    TempDir tmp;
    QString path = tmp.path() + "/obs/pending/events.jsonl";
    // The path must be declared before the queue that is built from it. The two limits are spelled
    // out only to reach the last parameter, the fixed clock.
    PendingEventQueue queue{path, "me", PendingEventQueue::kEventLimit, PendingEventQueue::kByteLimit,
                            [] { return kNow; }};
};
} // namespace

TEST_F(QueueFixture, AppendsLinesAndRefusesKnownIds) {
    EXPECT_EQ(queue.append(queuedEvent("a"), "me").result(), 1);
    // The second "b" repeats an id from the same batch and "a" is already stored, so 2 of the 4
    // are taken. Ids are compared across source devices: "a" came from "me" and is refused from
    // "sec1".
    EXPECT_EQ(queue.appendAll({queuedEvent("b"), queuedEvent("b"), queuedEvent("a"), queuedEvent("c")}, "sec1", std::string("me")).result(), 2);
    EXPECT_EQ(queue.append(queuedEvent("c"), "me").result(), 0);
    ordered_json noId{{"type", "x"}};
    EXPECT_EQ(queue.appendAll({noId, noId}, "me").result(), 2) << "events without id are always taken";
    EXPECT_EQ(readText(path), queueLine("me", queuedEvent("a")) + queueLine("sec1", queuedEvent("b"), "me") + queueLine("sec1", queuedEvent("c"), "me")
                                  + queueLine("me", noId) + queueLine("me", noId));
    const auto peeked = queue.peek(2).result();
    ASSERT_EQ(peeked.size(), 2u);
    EXPECT_EQ(peeked[1].sourceDeviceId, "sec1");
    EXPECT_EQ(peeked[1].forwardedBy, std::optional<std::string>("me"));
    EXPECT_EQ(peeked[0].forwardedBy, std::nullopt);
    EXPECT_EQ(queue.count().result(), 5);
}

TEST_F(QueueFixture, RemovesByIdButNeverByAnEmptyOne) {
    ordered_json noId{{"type", "x"}};
    queue.appendAll({queuedEvent("a"), queuedEvent("b"), noId, queuedEvent("c")}, "me").waitForFinished();
    // The empty id must not match the event that has none, and "zzz" matches nothing, so only "a"
    // and "c" go.
    queue.removeByEventIds({"a", "", "c", "zzz"}).waitForFinished();
    EXPECT_EQ(readText(path), queueLine("me", queuedEvent("b")) + queueLine("me", noId));
}

TEST_F(QueueFixture, DamagedLinesAreSkippedAndGoneAfterARewrite) {
    QFileInfo(path).dir().mkpath(".");
    // Between "a" and "c" lie broken JSON, a source device that is not text, a bad forwardedBy and
    // an empty line. Only the bad forwardedBy leaves its event usable, so "b" survives without
    // that field.
    writeText(path, queueLine("me", queuedEvent("a")) + "{\"broken\n" + R"({"sourceDeviceId":5,"event":{}})" "\n"
                        + R"({"sourceDeviceId":"s","event":{"eventId":"b"},"forwardedBy":7})" "\n\n"
                        + queueLine("me", queuedEvent("c")));
    EXPECT_EQ(ids(queue), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(queue.peek(3).result()[1].forwardedBy, std::nullopt) << "a forwardedBy that is not text is absent";
    queue.removeByEventIds({"c"}).waitForFinished();
    EXPECT_EQ(readText(path), queueLine("me", queuedEvent("a")) + queueLine("s", ordered_json{{"eventId", "b"}}));
}

TEST_F(QueueFixture, OverTheEventLimitDropsOldestForwardedFirst) {
    QFileInfo(path).dir().mkpath(".");
    std::string text;
    for (int i = 0; i < 500; ++i) {
        const bool forwarded = i % 5 < 2;   // 200 forwarded, spread through the file
        text += queueLine(forwarded ? "sec" : "me", queuedEvent("e" + std::to_string(i)), forwarded ? "me" : nullptr);
    }
    writeText(path, text);
    // This is event 501, one over the limit, and the queue is cut to 450 rather than 500, so 51
    // events go. All of them come from the 200 forwarded ones, which leaves 149, beside 300 own
    // events and the new one.
    EXPECT_EQ(queue.append(queuedEvent("new"), "me").result(), 1);
    const auto kept = queue.peek(1000).result();
    ASSERT_EQ(kept.size(), 450u);
    int forwardedLeft = 0, ownLeft = 0;
    for (const auto& e : kept)
        (e.sourceDeviceId == "me" ? ownLeft : forwardedLeft)++;
    EXPECT_EQ(ownLeft, 301) << "none of this device's own events were dropped";
    EXPECT_EQ(forwardedLeft, 149);
    // The 51 dropped forwarded events are the oldest: e0, e1, e5, e6, ... e125 (51st is e125).
    EXPECT_EQ(kept.front().eventId(), "e2");
    EXPECT_EQ(kept.back().eventId(), "new");
}

TEST_F(QueueFixture, OverTheEventLimitWithOwnEventsKeepsTheNewest) {
    QFileInfo(path).dir().mkpath(".");
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += queueLine("me", queuedEvent("e" + std::to_string(i)));
    writeText(path, text);
    // With nothing forwarded to drop, the 51 oldest own events go, e0 to e50, and e51 becomes the
    // first.
    queue.append(queuedEvent("new"), "me").waitForFinished();
    const auto kept = ids(queue);
    ASSERT_EQ(kept.size(), 450u);
    EXPECT_EQ(kept.front(), "e51");
    EXPECT_EQ(kept.back(), "new");
}

TEST_F(QueueFixture, OverTheByteLimitIsCutToOneMebibyte) {
    // Three events of 600 KiB stay below the limit of 2 MiB, and the fourth goes over it. The cut
    // goes down to 1 MiB, where only one such event fits, so just the newest is left.
    for (int i = 0; i < 4; ++i)
        queue.append(queuedEvent("big" + std::to_string(i), kNow, 600 * 1024), "me").waitForFinished();   // 2.4 MiB at the 4th
    const QFileInfo info(path);
    EXPECT_LE(info.size(), 1048576);
    EXPECT_EQ(ids(queue), (std::vector<std::string>{"big3"}));

    TempDir other;
    PendingEventQueue single(other.path() + "/q.jsonl", "me");
    // This event alone is over the byte limit, so dropping older ones can't help.
    EXPECT_EQ(single.append(queuedEvent("huge", kNow, 2200000), "me").result(), 1);
    EXPECT_EQ(ids(single), (std::vector<std::string>{"huge"})) << "the last event is always kept";
}

TEST_F(QueueFixture, CompactDropsWeekOldEventsAndKeepsUndatedOnes) {
    QFileInfo(path).dir().mkpath(".");
    ordered_json undated{{"eventId", "u"}, {"occurredAt", "yesterday"}};
    const std::int64_t day = 86'400'000;
    // The event 8 days old goes, while the one exactly 7 days old is still kept. The undated event
    // stays because its time is text and gives no age, and the garbage line disappears with the
    // rewrite.
    writeText(path, queueLine("me", queuedEvent("old", kNow - 8 * day)) + queueLine("me", undated) + "garbage\n"
                        + queueLine("me", queuedEvent("edge", kNow - 7 * day)) + queueLine("me", queuedEvent("new", kNow)));
    PendingEventQueue::compactOnStartup(std::make_shared<PendingEventQueue>(path, "me", 500, 2097152, [] { return kNow; }));
    queue.compact().waitForFinished();
    EXPECT_EQ(readText(path),
              queueLine("me", undated) + queueLine("me", queuedEvent("edge", kNow - 7 * day)) + queueLine("me", queuedEvent("new", kNow)));
}
