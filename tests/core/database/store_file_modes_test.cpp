// Only the program's own account may read the store (it holds the staff's PIN digests), its log,
// the device's preferences and the data directory that holds them, whatever the umask and whatever
// the modes an older release left.

#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/device/device_preferences.h"
#include "core/storage/app_paths.h"

#include "support/temp_dir.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>

using namespace glimmerpad;

namespace {

int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 0777);
}

// The umask of a careless account for the scope.
struct OpenUmask {
    OpenUmask() : previous(::umask(022)) {}
    ~OpenUmask() { ::umask(previous); }
    mode_t previous;
};

// Opens the program's store in `dataDir` and writes one row, so the log holds a commit.
void openAndWrite(const QString& dataDir) {
    const QByteArray previous = qgetenv("GLIMMERPAD_DATA_DIR");
    qputenv("GLIMMERPAD_DATA_DIR", dataDir.toUtf8());
    auto db = db::openStoreDatabase();
    test::waitFor(db->run([](db::AppDatabase& d) {
        d.execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES ('mode_probe', '1')");
    }));
    EXPECT_EQ(modeOf(dataDir), 0700);
    for (const char* name : {"glimmerpad.db", "glimmerpad.db-wal", "glimmerpad.db-shm"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(modeOf(QDir(dataDir).filePath(QLatin1String(name))), 0600);
    }
    if (previous.isEmpty())
        qunsetenv("GLIMMERPAD_DATA_DIR");
    else
        qputenv("GLIMMERPAD_DATA_DIR", previous);
}

} // namespace

TEST(StoreFileModes, ANewStoreAndItsDirectoryAreTheOwnersAlone) {
    OpenUmask umask;
    test::TempDir root;
    openAndWrite(root.file("data"));
}

TEST(StoreFileModes, AnOlderStoreLeftReadableByAllIsMendedAtOpen) {
    OpenUmask umask;
    test::TempDir root;
    const QString dataDir = root.file("data");
    openAndWrite(dataDir);
    // As an older release left them.
    ASSERT_EQ(::chmod(QFile::encodeName(dataDir).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(QDir(dataDir).filePath("glimmerpad.db")).constData(), 0644), 0);
    ASSERT_EQ(modeOf(QDir(dataDir).filePath("glimmerpad.db")), 0644);
    openAndWrite(dataDir);
}

TEST(StoreFileModes, DevicePreferencesAreTheOwnersAlone) {
    OpenUmask umask;
    test::TempDir dir;
    const QString fresh = dir.file("device_prefs.ini");
    device::FileDevicePreferences(fresh).set("device_role", "primary");
    EXPECT_EQ(modeOf(fresh), 0600);

    const QString older = dir.file("older_prefs.ini");
    {
        QFile f(older);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\ndevice_role=primary\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(older).constData(), 0644), 0);
    device::FileDevicePreferences prefs(older);
    EXPECT_EQ(modeOf(older), 0600);
    EXPECT_EQ(prefs.get("device_role").value_or(""), "primary");
    prefs.remove("device_role");
    EXPECT_EQ(modeOf(older), 0600);
}

#endif
