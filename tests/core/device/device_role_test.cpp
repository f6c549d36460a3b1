/*
 * Checks how the device's role and id are stored, read at start and kept when writing fails. A
 * role notifier takes its first role from the preferences, and its switches write there before
 * they change the role in memory. The tests use an in-memory store for the rules, one that refuses
 * writes for failures, and an ini file for what must survive a restart. Opening a second store on
 * the same file plays the part of the next start.
 */
#include "core/device/device_preferences.h"
#include "core/device/device_role.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <regex>
#include <stdexcept>

using namespace glimmerpad::device;

namespace {

// A value that was never stored. The case loop skips set() for it, so it differs from an address
// stored as empty text.
std::optional<std::string> none() { return std::nullopt; }

// Refuses every write, as a full or read-only disk would.
struct RefusingPreferences : InMemoryDevicePreferences {
    // Off at first, so a test can bring the store into a known state before writes start to fail.
    bool refuse = false;
    // Throws before the base class is reached, so the value stored earlier stays as it was.
    void set(const std::string& key, const std::string& value) override {
        if (refuse)
            throw std::runtime_error("device preferences cannot be written");
        InMemoryDevicePreferences::set(key, value);
    }
};

} // namespace

TEST(DeviceRole, BootRoleFromTheStoredPreferences) {
    struct Case {
        const char* name;
        std::optional<std::string> role;
        std::optional<std::string> address;
        DeviceRole expected;
    };
    // The buffer role holds only with a usable address; a missing one, an empty one and the text
    // "null" all lead to primary. Secondary is kept even without an address. Role texts are
    // compared exactly, so "Secondary" is as unknown as "tablet" and gives primary.
    const std::vector<Case> cases = {
        {"nothing stored", none(), none(), DeviceRole::primary},
        {"primary", std::string("primary"), std::string("0.0.0.0"), DeviceRole::primary},
        {"secondary with an address", std::string("secondary"), std::string("192.168.1.5"), DeviceRole::secondary},
        {"secondary without an address", std::string("secondary"), none(), DeviceRole::secondary},
        {"buffer with a usable address", std::string("emergencyBuffer"), std::string("192.168.1.5"), DeviceRole::emergencyBuffer},
        {"buffer with address \"null\"", std::string("emergencyBuffer"), std::string("null"), DeviceRole::primary},
        {"buffer with an empty address", std::string("emergencyBuffer"), std::string(""), DeviceRole::primary},
        {"buffer without an address", std::string("emergencyBuffer"), none(), DeviceRole::primary},
        {"unknown role text", std::string("tablet"), std::string("192.168.1.5"), DeviceRole::primary},
        {"role in another case", std::string("Secondary"), std::string("192.168.1.5"), DeviceRole::primary},
    };
    for (const auto& c : cases) {
        InMemoryDevicePreferences prefs;
        if (c.role)
            prefs.set("device_role", *c.role);
        if (c.address)
            prefs.set("primary_device_ip", *c.address);
        // The notifier's constructor and the free function must agree on each row, since both
        // answer the same question.
        EXPECT_EQ(DeviceRoleNotifier(prefs).role(), c.expected) << c.name;
        EXPECT_EQ(bootRole(prefs), c.expected) << c.name;
    }
    // The resolution alone keeps an unknown or missing role as it is; only the mapping defaults it.
    EXPECT_EQ(resolveBootRoleString(none(), none()), none());
    EXPECT_EQ(resolveBootRoleString(std::string("tablet"), none()), std::string("tablet"));
    // Giving up the buffer role happens already in this text step, before the mapping to
    // DeviceRole.
    EXPECT_EQ(resolveBootRoleString(std::string("emergencyBuffer"), std::string("null")), std::string("primary"));
}

TEST(DeviceRole, SwitchesStoreFirstAndKeepTheStateOnAFailedWrite) {
    RefusingPreferences prefs;
    DeviceRoleNotifier notifier(prefs);
    notifier.switchToSecondary("192.168.1.5");
    EXPECT_EQ(notifier.role(), DeviceRole::secondary);
    EXPECT_EQ(prefs.get("device_role"), "secondary");
    EXPECT_EQ(prefs.get("primary_device_ip"), "192.168.1.5");

    // Takes no address: the one written by the earlier switch has to stay in place, or the next
    // boot would fall back to primary.
    notifier.enterEmergencyBuffer();
    EXPECT_EQ(notifier.role(), DeviceRole::emergencyBuffer);
    EXPECT_EQ(prefs.get("device_role"), "emergencyBuffer");
    EXPECT_EQ(prefs.get("primary_device_ip"), "192.168.1.5") << "the address stays for the reconnect";
    EXPECT_EQ(bootRole(prefs), DeviceRole::emergencyBuffer);

    notifier.switchToPrimary();
    EXPECT_EQ(notifier.role(), DeviceRole::primary);
    // Becoming primary overwrites the old primary's address instead of removing the key.
    EXPECT_EQ(prefs.get("primary_device_ip"), "0.0.0.0");

    prefs.refuse = true;
    // The write throws and the caller sees the exception. Because storing comes before the change
    // in memory, the role is still primary afterwards.
    EXPECT_THROW(notifier.switchToSecondary("192.168.1.9"), std::runtime_error);
    EXPECT_EQ(notifier.role(), DeviceRole::primary);
}

TEST(DevicePreferencesFile, ValuesSurviveReopeningAndEachWriteIsOnDisk) {
    QTemporaryDir dir;
    // Without a temporary directory the checks below would fail for a reason that has nothing to
    // do with the store.
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("device.ini");
    FileDevicePreferences prefs(path);
    EXPECT_EQ(prefs.get("device_role"), std::nullopt);
    prefs.set("device_role", "secondary");
    prefs.set("primary_device_ip", "192.168.1.5");

    // Synced before set() returns: the file already holds the value while the store is still open.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Reads the raw bytes rather than asking a store, so a value held only in memory would not
    // pass.
    const QByteArray onDisk = file.readAll();
    EXPECT_TRUE(onDisk.contains("device_role=secondary")) << onDisk.toStdString();
    EXPECT_TRUE(onDisk.contains("primary_device_ip=192.168.1.5")) << onDisk.toStdString();

    FileDevicePreferences reopened(path);
    EXPECT_EQ(reopened.get("device_role"), "secondary");
    EXPECT_EQ(reopened.get("primary_device_ip"), "192.168.1.5");
    EXPECT_EQ(DeviceRoleNotifier(reopened).role(), DeviceRole::secondary);
    reopened.remove("primary_device_ip");
    // A third store on the same file no longer finds the key, although the one that removed it is
    // still open: removals reach the disk as well.
    EXPECT_EQ(FileDevicePreferences(path).get("primary_device_ip"), std::nullopt);
}

TEST(DevicePreferencesFile, AWriteThatCannotBeStoredFails) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An ordinary file takes the name the directory would need, so device.ini cannot be created
    // below it, whatever rights the test runs with.
    QFile blocker(dir.filePath("not-a-dir"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Opening the store does not throw; the failure shows at the first write.
    FileDevicePreferences prefs(dir.filePath("not-a-dir/device.ini"));
    DeviceRoleNotifier notifier(prefs);
    EXPECT_THROW(notifier.switchToSecondary("192.168.1.5"), std::runtime_error);
    EXPECT_EQ(notifier.role(), DeviceRole::primary);
}

TEST(DeviceId, CreatedOnceAndKeptAcrossStarts) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("device.ini");
    // Declared outside the block so the id outlives the first store, which is closed before the
    // file is opened again.
    std::string first;
    {
        FileDevicePreferences prefs(path);
        first = loadOrCreateDeviceId(prefs);
        EXPECT_EQ(loadOrCreateDeviceId(prefs), first);
    }
    // The third group must begin with 4 (the version) and the fourth with 8, 9, a or b (the
    // variant). regex_match covers the whole text, so surrounding braces or capital letters would
    // fail.
    static const std::regex uuidV4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(first, uuidV4)) << first;
    FileDevicePreferences restarted(path);
    EXPECT_EQ(loadOrCreateDeviceId(restarted), first);

    // An empty stored id is replaced, and the replacement is kept.
    restarted.set("device_id", "");
    // An empty id counts as none, so a new one is drawn rather than the empty text returned.
    const std::string replaced = loadOrCreateDeviceId(restarted);
    EXPECT_TRUE(std::regex_match(replaced, uuidV4)) << replaced;
    EXPECT_NE(replaced, first);
    EXPECT_EQ(FileDevicePreferences(path).get("device_id"), replaced);

    // This store starts empty and shares nothing with the file, like a second device.
    InMemoryDevicePreferences other;
    EXPECT_NE(loadOrCreateDeviceId(other), first) << "each device draws its own";
}
