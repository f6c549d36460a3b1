#pragma once

#include "app/boot/composition_root.h"
#include "app/host_bridge.h"
#include "core/database/app_database.h"
#include "core/database/ops/app_settings_store.h"
#include "core/device/device_preferences.h"
#include "core/storage/secure_credential_store.h"
#include "device_keys.h"
#include "temp_dir.h"

#include <QFile>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::test {

// A root a test is done with. A request it had in flight may still finish on a later turn of the
// event loop, through the objects it was sent with, in whatever test runs then: its root is
// stopped and kept until the test program ends.
inline void retire(std::unique_ptr<boot::CompositionRoot> root) {
    if (!root)
        return;
    root->shutdown();
    static auto* kept = new std::vector<std::unique_ptr<boot::CompositionRoot>>();
    kept->push_back(std::move(root));
}

// What start-up is given in a test: a data directory of its own, in-memory preferences, a
// credential store with ready-made keys, a store in memory (or a file of the test's making) and a
// server on 127.0.0.1 at a port the listener picks.
struct BootEnvironment {
    TempDir dir;
    HostBridge bridge;
    std::shared_ptr<device::InMemoryDevicePreferences> prefs = std::make_shared<device::InMemoryDevicePreferences>();
    // The preferences of every root this test built: the event logger of a root reads them for as
    // long as a request it reports on is still in flight.
    std::vector<std::shared_ptr<device::InMemoryDevicePreferences>> earlierPrefs;
    std::map<std::string, std::string> appSettings;   // written into a store in memory
    bool storeFile = false;                           // the store file glimmerpad.db in the directory instead
    std::uint16_t port = 0;
    std::function<std::unique_ptr<storage::SecureCredentialStore>(const QString&)> secureStore;
    utils::TimerFactory timers;
    router::StaffSessionGate* staffSession = nullptr;
    router::PrivilegePrompt* privilegePrompt = nullptr;
    network::CloudTlsTrust cloudTrust;

    boot::RootEnvironment environment() {
        boot::RootEnvironment e;
        e.bridge = &bridge;
        e.dataDirectory = dir.path();
        auto p = prefs;
        earlierPrefs.push_back(p);
        e.preferences = [p](const QString&) { return p; };
        e.secureStore = secureStore ? secureStore : [](const QString&) {
            auto store = std::make_unique<storage::InMemorySecureStore>();
            useCachedLanKey(*store, "shell");
            useCachedCertificate(*store, "shell");
            return std::unique_ptr<storage::SecureCredentialStore>(std::move(store));
        };
        if (!storeFile) {
            const auto settings = appSettings;
            e.database.makeDatabase = [settings] {
                auto store = db::AppDatabase::inMemory(false);
                for (const auto& [key, value] : settings)
                    db::AppSettingsStore(*store).set(db::TextSetting{key}, value);
                return store;
            };
        }
        e.database.deviceModel = [] { return std::string("Test desk"); };
        e.server.bindAddress = "127.0.0.1";
        e.server.port = port;
        e.timers = timers;
        e.endProcess = [](int) {};
        e.staffSession = staffSession;
        e.privilegePrompt = privilegePrompt;
        e.cloudTrust = cloudTrust;
        return e;
    }

    QString storePath() const { return dir.file(QStringLiteral("glimmerpad.db")); }
    void writeStoreFile(const QByteArray& bytes) const {
        QFile f(storePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

} // namespace glimmerpad::test
