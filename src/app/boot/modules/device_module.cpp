/*
 * Brings up the device's local state in steps and then publishes it to the container. Preferences
 * come first, since opening the store uses them; the settings are read from the opened store, and
 * publish() comes last because it copies the pointers made by the earlier steps. The two
 * coroutines share a life flag with the module, which lets them stop when the module is destroyed
 * while they wait. The helpers at the top wrap single database jobs that publish() offers as
 * callbacks.
 */
#include "app/boot/modules/device_module.h"

#include "app/boot/providers.h"
#include "app/router/onboarding_redirect.h"
#include "shared/boot/local_data_tools.h"
#include "core/data/domain_bus.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/ops/app_settings_store.h"
#include "core/database/ops/first_run_defaults.h"
#include "core/cloud_sync/restore/restore_residue.h"
#include "core/settings/store_settings_repository.h"
#include "core/device/device_preferences.h"
#include "core/device/device_role.h"
#include "core/device/notification_sound_service.h"

namespace glimmerpad::boot {

namespace {

// Not a coroutine itself: GCC 12 destroys a lambda that captures a string twice when the lambda is
// made inside a co_await expression.
QCoro::Task<std::optional<std::string>> readStoreSetting(db::AppDatabase* database, std::string key) {
    // The job owns the key, because it can still be waiting to run after this function has
    // returned.
    return database->run(
        [key = std::move(key)](db::AppDatabase& d) { return db::AppSettingsStore(d).get(db::TextSetting{key}); });
}

// The four reference seeds of a new store, in one transaction; each writes only into an empty table.
void seedFirstRunRows(db::AppDatabase& d) {
    d.transaction([&] {
        db::seedDefaultRolesIfEmpty(d);
        db::seedDefaultTimeOffTypesIfEmpty(d);
        db::seedVoidReasonTypesIfEmpty(d);
        db::seedDefaultMembershipTiersIfEmpty(d);
    });
}

QCoro::Task<> runFirstRunSeeds(db::AppDatabase* database) {
    return database->run(seedFirstRunRows);
}

QCoro::Task<std::optional<std::string>> clearResidue(db::AppDatabase* database, std::shared_ptr<obs::ObsLogger> logger) {
    // Moving the shared pointer into the job keeps the logger alive until the job has run.
    return database->run([logger = std::move(logger)](db::AppDatabase& d) {
        return cloudsync::clearRestoreResidueIfAny(d, logger);
    });
}

// Not coroutines themselves, for the same reason as readStoreSetting.
QCoro::Task<> writeTimezone(db::AppDatabase* database, std::string timezone) {
    return database->run([timezone = std::move(timezone)](db::AppDatabase& d) {
        db::StoreSettingsCompanion patch;
        // Only the timezone is set in the patch; its other fields keep their defaults.
        patch.timezone = timezone;
        network::StoreSettingsRepository(d).update(patch);
    });
}

} // namespace

// Must run before the other steps: the role and address objects are made from these preferences,
// and openStore() passes them on.
void DeviceModule::buildPreferences(std::shared_ptr<device::DevicePreferences> prefs) {
    prefs_ = objects_.keep(std::move(prefs));
    roles_ = objects_.keep(std::make_unique<device::DeviceRoleNotifier>(*prefs_));
    primaryAddress_ = objects_.keep(std::make_unique<device::PrimaryAddressProvider>(*prefs_));
}

QCoro::Task<bool> DeviceModule::openStore(BootDatabaseHooks hooks) {
    // This copy lives in the coroutine's own frame, so it can be read after the wait even if the
    // module is gone. No member may be touched before it has been checked.
    const std::shared_ptr<bool> alive = alive_;
    BootResult boot = co_await bootDatabase(prefs_, std::move(hooks));
    // Here false comes with no error recorded, because the module no longer exists; the caller
    // must not ask it for error().
    if (!*alive)
        co_return false;
    // The id and model are dereferenced only after this test. On failure database_ stays null,
    // which databaseOrNull() shows.
    if (!boot.ok()) {
        error_ = boot.error;
        co_return false;
    }
    deviceId_ = *boot.deviceId;
    deviceModel_ = *boot.deviceModel;
    database_ = objects_.keep(std::move(boot.db));
    co_return true;
}

// The store thread's read of the settings, named: a lambda made inside a co_await goes wrong.
static auto readAppSettingRows(db::AppDatabase& d) {
    return d.select("SELECT key, value FROM app_settings");
}

// Needs an openStore() that returned true, since database_ is dereferenced straight away.
QCoro::Task<> DeviceModule::readSettings() {
    const std::shared_ptr<bool> alive = alive_;
    const auto rows = co_await database_->run(readAppSettingRows);
    if (!*alive)
        co_return;
    // Stays empty when the store has no such row, and that absence is passed on below for
    // onboardingCompleteFromSetting to judge.
    std::optional<std::string> onboarded;
    for (const auto& row : rows) {
        // Rows whose key or value is not text are skipped, as std::get would throw on them. A
        // "locale_code" row holding NULL therefore leaves localeSetting_ empty.
        if (row.size() < 2 || !std::holds_alternative<std::string>(row[0]) || !std::holds_alternative<std::string>(row[1]))
            continue;
        const std::string& key = std::get<std::string>(row[0]);
        if (key == "onboarding_complete")
            onboarded = std::get<std::string>(row[1]);
        else if (key == "locale_code")
            localeSetting_ = std::get<std::string>(row[1]);
        else if (key == "cloud_sync_interval_seconds")
            cloudSyncIntervalSetting_ = std::get<std::string>(row[1]);
    }
    onboarding_ = objects_.keep(std::make_unique<router::OnboardingState>(router::onboardingCompleteFromSetting(onboarded)));
}

void DeviceModule::buildDomainBus() {
    bus_ = objects_.keep(std::make_unique<data::DomainBus>());
}

// Preferences are dereferenced at once and the other pointers are copied as they stand, so a step
// skipped beforehand would be published as null.
void DeviceModule::publish(AppContext& c) {
    c.override(providers::sharedPreferences, prefs_.get());
    c.override(providers::notificationSoundService,
               objects_.keep(std::make_unique<device::NotificationSoundService>(*prefs_)));
    c.override(providers::database, database_);
    c.override(providers::onboardingComplete, onboarding_);
    // The callbacks capture the state object and not the module, so they do not depend on the
    // module's own lifetime.
    router::OnboardingState* onboarding = onboarding_;
    c.override(providers::markOnboarded, std::function<void()>([onboarding] { onboarding->setComplete(true); }));
    c.override(providers::markNotOnboarded, std::function<void()>([onboarding] { onboarding->setComplete(false); }));
    c.override(providers::deviceIdSync, deviceId_);
    c.override(providers::deviceModelSync, deviceModel_);
    c.override(providers::deviceRole, roles_);
    c.override(providers::primaryDeviceIp, primaryAddress_);
    c.override(providers::domainBus, bus_);
    // Copied for the same reason: the store callbacks below need only the database to remain
    // alive.
    db::AppDatabase* database = database_;
    c.override(providers::appSetting, AppSettingReader([database](std::string key) {
                   return readStoreSetting(database, std::move(key));
               }));
    c.override(providers::firstRunSeeds, std::function<QCoro::Task<>()>([database] { return runFirstRunSeeds(database); }));
    c.override(providers::restoreResidueCleaner,
               std::function<QCoro::Task<std::optional<std::string>>(std::shared_ptr<obs::ObsLogger>)>(
                   [database](std::shared_ptr<obs::ObsLogger> logger) { return clearResidue(database, std::move(logger)); }));
    c.override(providers::localStoreTimezone, std::function<QCoro::Task<>(std::string)>([database](std::string timezone) {
                   return writeTimezone(database, std::move(timezone));
               }));
}

} // namespace glimmerpad::boot
