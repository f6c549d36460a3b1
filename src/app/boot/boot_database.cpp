/*
 * Opens the store first, then collects the device id and model in locals, with the optional
 * demonstration seeding last. The result is filled only after every step has succeeded, so a
 * caller gets a full set or just an error.
 */
#include "app/boot/boot_database.h"

#include "core/database/app_database.h"
#include "core/device/device_preferences.h"
#include "core/device/device_role.h"
#include "core/observability/obs_event.h"
#include "features/tour/data/tour_prefs.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBoot, "glimmerpad.boot")

namespace glimmerpad::boot {

QCoro::Task<BootResult> bootDatabase(std::shared_ptr<device::DevicePreferences> prefs, BootDatabaseHooks hooks) {
    BootResult result;
    try {
        auto database = hooks.makeDatabase ? hooks.makeDatabase() : std::make_unique<db::AppDatabase>();
        // The first statement runs creation or the upgrade ladder and the open-time installation.
        co_await database->open();
        std::string deviceId = device::loadOrCreateDeviceId(*prefs);
        std::string model = hooks.deviceModel ? hooks.deviceModel() : device::detectDeviceModel();
        // Only the exact text "1" asks for the demonstration data; "true" or "01" does not.
        if (qEnvironmentVariable("GLIMMERPAD_DEMO_STORE") == u"1") {
            if (hooks.seedDemonstrationStore) {
                const bool seeded = co_await hooks.seedDemonstrationStore(*database);
                if (seeded)
                    tour::TourPrefs(*prefs).resetWelcomePrompt();
            } else
                qCWarning(lcBoot) << "[boot] GLIMMERPAD_DEMO_STORE is set, but this build has no demonstration data";
        }
        result.db = std::move(database);
        result.deviceId = std::move(deviceId);
        result.deviceModel = std::move(model);
    } catch (...) {
        // Unwinding has already destroyed the local database by now. Starting from an empty result
        // keeps db null, which is all ok() looks at, and leaves the error as its one filled field.
        result = BootResult{};
        result.error = std::current_exception();
        qCCritical(lcBoot).noquote() << "[boot] DB init/migration/seed failed:"
                                     << QString::fromStdString(obs::failureText(result.error));
    }
    co_return result;
}

} // namespace glimmerpad::boot
