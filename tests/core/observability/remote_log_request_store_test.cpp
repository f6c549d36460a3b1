// The primary's record of the cloud's log requests for other devices, and their bundle files.

#include "core/device/device_preferences.h"
#include "core/observability/remote_log_request_store.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace glimmerpad;
using obs::RemoteLogRequestStore;

namespace {

// The store reads the time through a lambda over "now", so a test ages entries by adding to that
// field. The lambda holds this, so a Logs object must not be copied or moved. The directory,
// preferences and clock are declared before the store that uses them.
struct Logs {
    test::TempDir dir;
    device::InMemoryDevicePreferences prefs;
    std::int64_t now = 1'741'186'800'000;
    RemoteLogRequestStore store{prefs, dir.path() + "/remote_logs", [this] { return now; }};

    bool fileOf(const std::string& command) { return QFile::exists(store.filePathFor(command)); }
    // Creates the directory first, because a test may place a file there before the store has made
    // it.
    void touch(const QString& name) {
        QDir().mkpath(dir.path() + "/remote_logs");
        QFile f(dir.path() + "/remote_logs/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

} // namespace

TEST(RemoteLogRequests, RegisteringKeepsOneEntryPerCommandAndAtMostFifty) {
    Logs l;
    const auto first = l.store.registerRequest("c0", "dev-a", 10, 20);
    l.now += 1000;
    // A known command id returns the existing record, although the device, range and time all
    // differ now.
    EXPECT_EQ(l.store.registerRequest("c0", "dev-b", std::nullopt, std::nullopt), first) << "the first one, unchanged";
    ASSERT_TRUE(l.store.storeBytes("c0", "dev-a", "gz", 11, 19));
    // Runs from 1 to 49, which with c0 makes exactly 50 entries, so nothing is dropped yet.
    for (int i = 1; i < RemoteLogRequestStore::kMaxRequests; ++i)
        l.store.registerRequest("c" + std::to_string(i), "dev-a", std::nullopt, std::nullopt);
    EXPECT_EQ(l.store.all().size(), 50u);
    EXPECT_TRUE(l.fileOf("c0"));
    l.store.registerRequest("c50", "dev-a", std::nullopt, std::nullopt);
    EXPECT_EQ(l.store.all().size(), 50u);
    EXPECT_FALSE(l.store.find("c0")) << "the oldest is dropped";
    EXPECT_FALSE(l.fileOf("c0")) << "with its file";
}

// A bundle needs a known command, the device it was asked from and a request still waiting. Each
// refusal leaves the store as it was.
TEST(RemoteLogRequests, BundlesAreStoredOnlyForTheirOwnWaitingRequest) {
    Logs l;
    l.store.registerRequest("c1", "dev-a", std::nullopt, std::nullopt);
    EXPECT_FALSE(l.store.storeBytes("c1", "dev-b", "gz", std::nullopt, std::nullopt));
    EXPECT_FALSE(l.store.storeBytes("nope", "dev-a", "gz", std::nullopt, std::nullopt));
    EXPECT_FALSE(l.fileOf("c1"));
    EXPECT_TRUE(l.store.storeBytes("c1", "dev-a", "gz", 5, 6));
    EXPECT_FALSE(l.store.storeBytes("c1", "dev-a", "again", 5, 6)) << "already received";
    const auto stored = *l.store.find("c1");
    EXPECT_TRUE(stored.received);
    EXPECT_EQ(stored.actualFromTs, 5);
    EXPECT_EQ(stored.toJson().dump(),
              R"({"commandId":"c1","deviceId":"dev-a","fromTs":null,"toTs":null,"createdAtMs":1741186800000,)"
              R"("received":true,"actualFromTs":5,"actualToTs":6})");
    EXPECT_TRUE(l.store.pendingFor("dev-a").empty());
}

// Entries that were received go after a day, those still waiting after 30 hours. A .gz file with
// no entry is removed, while files of other types are left alone.
TEST(RemoteLogRequests, PruningByAgeAndStrayFiles) {
    Logs l;
    l.store.registerRequest("got", "dev-a", std::nullopt, std::nullopt);
    l.store.registerRequest("waiting", "dev-a", std::nullopt, std::nullopt);
    l.store.storeBytes("got", "dev-a", "gz", std::nullopt, std::nullopt);
    l.touch("stray.gz");
    l.touch("notes.txt");

    // One millisecond more than a day.
    l.now += 86'400'001;
    EXPECT_TRUE(l.store.pendingFor("dev-a").empty()) << "expired for the device after a day";
    l.store.pruneExpired();
    EXPECT_FALSE(l.store.find("got"));
    EXPECT_FALSE(l.fileOf("got"));
    EXPECT_TRUE(l.store.find("waiting")) << "one that never arrived stays 30 hours";
    EXPECT_FALSE(QFile::exists(l.dir.path() + "/remote_logs/stray.gz"));
    EXPECT_TRUE(QFile::exists(l.dir.path() + "/remote_logs/notes.txt"));

    // Six more hours bring the age to 30 hours and one millisecond, just past the longer limit.
    l.now += 6 * 3'600'000;
    l.store.pruneExpired();
    EXPECT_TRUE(l.store.all().empty());
}
