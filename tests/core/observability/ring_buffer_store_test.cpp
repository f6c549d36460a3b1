/*
 * Checks a log kept on disk as numbered files of JSON lines: how lines are appended, when a new
 * file begins, which old files go, and which lines a read from a given time returns. Appending is
 * asynchronous and returns a future, so the tests wait for it before they look at the files. Each
 * test works in its own temporary directory, often with files prepared by hand to reach a state
 * directly.
 */
#include "core/observability/ring_buffer_store.h"

#include "temp_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace glimmerpad::obs;
using glimmerpad::test::TempDir;

namespace {
// The marker text makes a missing file differ from an empty one in a failed comparison.
std::string readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

void writeFile(const QString& path, const std::string& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// Keeps the order in which segments() returns them, because that order is part of what is tested.
std::vector<std::int64_t> numbers(const RingBufferStore& ring) {
    std::vector<std::int64_t> out;
    for (const auto& s : ring.segments())
        out.push_back(s.number);
    return out;
}

std::string crumb(std::int64_t t, const std::string& kind = "nav") {
    return R"({"t":)" + std::to_string(t) + R"(,"seq":1,"kind":")" + kind + R"(","data":{}})";
}
} // namespace

// A store with no directory yet reads as empty. The nested directory appears with the first line,
// and the second line goes into the same file.
TEST(RingBufferStore, FirstLineCreatesTheDirectoryAndSegmentOne) {
    TempDir tmp;
    const QString dir = tmp.path() + "/obs/ring";
    RingBufferStore ring(dir);
    EXPECT_TRUE(ring.segments().empty());
    EXPECT_EQ(ring.readAll(0), "");
    ring.append(crumb(5)).waitForFinished();
    ring.append(crumb(6)).waitForFinished();
    EXPECT_EQ(readFile(dir + "/seg_1.jsonl"), crumb(5) + "\n" + crumb(6) + "\n");
    EXPECT_EQ(numbers(ring), std::vector<std::int64_t>{1});
}

// Starts with 16 segments, 3 to 18, of which the last is reported as full. The next line opens 19,
// and pruning back to 16 removes segment 3.
TEST(RingBufferStore, FullSegmentRotatesAndPrunesToSixteenIgnoringForeignFiles) {
    TempDir tmp;
    for (int n = 3; n <= 18; ++n)
        writeFile(tmp.file(QString("seg_%1.jsonl").arg(n)), crumb(n) + "\n");
    writeFile(tmp.file("seg_3.jsonl.bak"), "backup\n");
    writeFile(tmp.file("notes.txt"), "x\n");
    RingBufferStore ring(tmp.path());
    // Replaces the length lookup, so segment 18 counts as full without a large file being written.
    ring.fileLength = [](const QString& path) -> std::int64_t {
        return path.endsWith("seg_18.jsonl") ? RingBufferStore::kSegmentBytes : 10;
    };
    EXPECT_EQ(numbers(ring).front(), 3);
    EXPECT_EQ(numbers(ring).back(), 18) << "segment 10 sorts after segment 9";
    ring.append(crumb(100)).waitForFinished();
    const auto after = numbers(ring);
    ASSERT_EQ(after.size(), 16u);
    EXPECT_EQ(after.front(), 4);
    EXPECT_EQ(after.back(), 19);
    EXPECT_EQ(readFile(tmp.file("seg_19.jsonl")), crumb(100) + "\n");
    // The name begins like a segment's but does not end like one, so it must survive although
    // segment 3 itself is deleted.
    EXPECT_TRUE(QFile::exists(tmp.file("seg_3.jsonl.bak")));
    EXPECT_TRUE(QFile::exists(tmp.file("notes.txt")));
}

// A line is never split between files. The long one goes whole into segment 1, and the line after
// it finds that segment over its size and opens segment 2.
TEST(RingBufferStore, OversizedLineStaysInItsSegmentAndTheNextOneRotates) {
    TempDir tmp;
    RingBufferStore ring(tmp.path());
    const std::string big = R"({"t":7,"pad":")" + std::string(600000, 'x') + "\"}";
    ring.append(big).waitForFinished();
    ring.append(crumb(8)).waitForFinished();
    EXPECT_EQ(readFile(tmp.file("seg_1.jsonl")), big + "\n");
    EXPECT_EQ(readFile(tmp.file("seg_2.jsonl")), crumb(8) + "\n");
}

// The future must succeed although the directory vanished after earlier writes. Only the new line
// is in the file, since the older ones went with the directory.
TEST(RingBufferStore, DeletedDirectoryIsRecreatedByTheRetry) {
    TempDir tmp;
    const QString dir = tmp.path() + "/ring";
    RingBufferStore ring(dir);
    ring.append(crumb(1)).waitForFinished();
    ring.append(crumb(2)).waitForFinished();
    ASSERT_TRUE(QDir(dir).removeRecursively());
    auto f = ring.append(crumb(3));
    EXPECT_NO_THROW(f.waitForFinished());
    EXPECT_EQ(readFile(dir + "/seg_1.jsonl"), crumb(3) + "\n");
}

TEST(RingBufferStore, WriteThatCannotSucceedFailsItsFutureAndTheChainGoesOn) {
    TempDir tmp;
    // A plain file stands where a parent directory is needed, so creating the directory fails on
    // the retry too.
    writeFile(tmp.file("blocker"), "a file where the directory should be");
    RingBufferStore blocked(tmp.file("blocker") + "/ring");
    auto failed = blocked.append(crumb(1));
    EXPECT_ANY_THROW(failed.waitForFinished());
    RingBufferStore ring(tmp.path() + "/ok");
    EXPECT_NO_THROW(ring.append(crumb(2)).waitForFinished());
    QFile::remove(tmp.file("blocker"));
    // The same store is used again once the obstacle is gone, which shows that later writes still
    // run after one has failed.
    EXPECT_NO_THROW(blocked.append(crumb(3)).waitForFinished()) << "a failure does not break the chain";
}

// Lines without a usable time are left out, whether they are not JSON, hold a number too large for
// 64 bits or were cut off. The rest are copied byte for byte in file order.
TEST(RingBufferStore, ReadAllCopiesTimedLinesFromTheStart) {
    TempDir tmp;
    RingBufferStore ring(tmp.path());
    const std::string event =
        R"({"eventId":"e1","type":"error","severity":"warning","occurredAt":2000,"seq":3,"message":"m"})";
    const std::string reordered = R"({"type":"error","occurredAt":2500,"eventId":"e2"})";
    const std::string hugeDigits = R"({"t":99999999999999999999999})";
    for (const auto& line : {crumb(1000), event, reordered, std::string("not json"), hugeDigits, crumb(3000)})
        ring.append(line).waitForFinished();
    // A torn last line, as a crash mid-write leaves it.
    QFile seg(tmp.file("seg_1.jsonl"));
    ASSERT_TRUE(seg.open(QIODevice::Append));
    seg.write(R"({"t":4000,"ki)");
    seg.close();

    EXPECT_EQ(ring.readAll(0), crumb(1000) + "\n" + event + "\n" + reordered + "\n" + crumb(3000) + "\n");
    // The start is inclusive: the event at 2000 is returned for 2000, while the last line, at
    // 3000, is gone for 3001.
    EXPECT_EQ(ring.readAll(2000), event + "\n" + reordered + "\n" + crumb(3000) + "\n");
    EXPECT_EQ(ring.readAll(3001), "");
}

// The file's modification time decides first. Segment 1 was last written at 1000, before the start
// of 4000, so its line is not returned even though the line's own time is 5000.
TEST(RingBufferStore, ReadAllSkipsSegmentsLastWrittenBeforeTheStart) {
    TempDir tmp;
    writeFile(tmp.file("seg_1.jsonl"), crumb(5000) + "\n");   // a line whose own time is late
    writeFile(tmp.file("seg_2.jsonl"), crumb(6000) + "\n");
    QFile old(tmp.file("seg_1.jsonl"));
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime::fromMSecsSinceEpoch(1000), QFileDevice::FileModificationTime));
    old.close();
    RingBufferStore ring(tmp.path());
    EXPECT_EQ(ring.readAll(4000), crumb(6000) + "\n");
}

// The time is t or occurredAt, wherever it stands in the object, and it must be a whole number
// that fits 64 bits. The last row has a readable t but is cut off, so it counts as having no time.
TEST(RingBufferStore, LineTimestamp) {
    struct Case { const char* line; std::optional<std::int64_t> t; };
    const Case cases[] = {
        {R"({"t":12,"seq":1})", 12},
        {R"({"t":12})", 12},
        {R"({"eventId":"a","type":"b","severity":"c","occurredAt":77,"seq":1})", 77},
        {R"({"seq":1,"t":13})", 13},
        {R"({"occurredAt":14,"x":1})", 14},
        {R"({"t":"15"})", std::nullopt},
        {R"({"t":1.5})", std::nullopt},
        {R"({"t":123456789012345678901234567890})", std::nullopt},
        {R"([1,2])", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {R"({"t":16,"x":)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(RingBufferStore::lineTimestamp(c.line), c.t);
    }
}
