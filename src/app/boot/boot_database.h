#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::device {
class DevicePreferences;
}

namespace glimmerpad::boot {

// The store database opened by start-up, or what stopped it.
struct BootResult {
    std::unique_ptr<db::AppDatabase> db;
    std::optional<std::string> deviceId;
    std::optional<std::string> deviceModel;
    std::exception_ptr error;

    bool ok() const { return db != nullptr; }
};

struct BootDatabaseHooks {
    // Makes the store database; its open sequence (creation or upgrade, then the open-time
    // installation) runs when bootDatabase opens it. glimmerpad.db in the data directory when empty.
    std::function<std::unique_ptr<db::AppDatabase>()> makeDatabase;
    // The device model; the platform's when empty.
    std::function<std::string()> deviceModel;
    // GLIMMERPAD_DEMO_STORE=1: fills a store that has no staff and has not been onboarded with the
    // demonstration data set; true when it did, and the next sign-in offers the welcome tour again.
    // Empty until the demonstration data lands; then the variable is only reported.
    std::function<QCoro::Task<bool>(db::AppDatabase&)> seedDemonstrationStore;
};

// Opens the store, reads (or creates) the device id and reads the device model. Never throws: a
// failure comes back as the result's error, printed with the "[boot]" line. The preferences are shared:
// the caller may be gone by the time the store has opened.
QCoro::Task<BootResult> bootDatabase(std::shared_ptr<device::DevicePreferences> prefs, BootDatabaseHooks hooks = {});

} // namespace glimmerpad::boot
