/*
 * Checks the switch for the notification sound, which is stored as text in the device preferences
 * and is on unless "false" is stored there.
 */
#include "core/device/device_preferences.h"
#include "core/device/notification_sound_service.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <stdexcept>

using namespace glimmerpad::device;

namespace {

// A disk that refuses writes once asked to.
struct FullDiskPreferences : InMemoryDevicePreferences {
    // Off at first, so the test can store a setting before the disk starts to refuse.
    bool full = false;
    void set(const std::string& key, const std::string& value) override {
        if (full)
            throw std::runtime_error("device preferences cannot be written");
        InMemoryDevicePreferences::set(key, value);
    }
};

} // namespace

TEST(NotificationSoundService, OnUntilTurnedOffAndKeptAcrossStarts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("device_prefs.ini"));
    {
        // The block closes this store, so the next one has only the file to read from.
        FileDevicePreferences prefs(path);
        NotificationSoundService sound(prefs);
        EXPECT_TRUE(sound.enabled()) << "never set";
        sound.setEnabled(false);
        EXPECT_FALSE(sound.enabled());
        EXPECT_EQ(prefs.get("notification_sound_enabled"), std::optional<std::string>("false"));
    }
    FileDevicePreferences reopened(path);
    NotificationSoundService again(reopened);
    EXPECT_FALSE(again.enabled()) << "the next start reads it back";
    again.setEnabled(true);
    EXPECT_TRUE(again.enabled());
    EXPECT_EQ(reopened.get("notification_sound_enabled"), std::optional<std::string>("true"));
}

TEST(NotificationSoundService, AWriteThatCannotBeStoredFailsAndChangesNothing) {
    FullDiskPreferences prefs;
    NotificationSoundService sound(prefs);
    // Off is stored first because on is the default; otherwise a failed switch to on could not be
    // told from one that worked.
    sound.setEnabled(false);
    prefs.full = true;
    EXPECT_THROW(sound.setEnabled(true), std::runtime_error);
    EXPECT_FALSE(sound.enabled());
    prefs.full = false;
    // Written past the service, which still answers by the new text: enabled() goes by the store,
    // not by a copy of its own.
    prefs.set("notification_sound_enabled", "garbled");
    EXPECT_TRUE(sound.enabled()) << "only a stored false turns it off";
}
