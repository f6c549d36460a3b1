#pragma once

#include "app/boot/boot_database.h"
#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::data {
class DomainBus;
}
namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::device {
class DevicePreferences;
class DeviceRoleNotifier;
class PrimaryAddressProvider;
}
namespace glimmerpad::router {
class OnboardingState;
}

namespace glimmerpad::boot {

// The device itself: its preferences and the role they give, the store database with the device's
// id and model, the onboarding flag and language read from the store, and the data-domain bus every
// screen's queries and every repository's writes meet on.
class DeviceModule final : public RootModule {
public:
    explicit DeviceModule(RootObjects& objects) : objects_(objects) {}

    // The preferences the environment made; they outlive the root (the event logger reads the role
    // from them for as long as anything holds it).
    void buildPreferences(std::shared_ptr<device::DevicePreferences> prefs);
    // Opens the store. False when it could not be opened (error() says why): nothing else is built.
    QCoro::Task<bool> openStore(BootDatabaseHooks hooks);
    // Every app setting once: the onboarding flag and the language.
    QCoro::Task<> readSettings();
    void buildDomainBus();
    void publish(AppContext& context) override;

    device::DevicePreferences& preferences() const { return *prefs_; }
    device::DeviceRoleNotifier& roles() const { return *roles_; }
    device::PrimaryAddressProvider& primaryAddress() const { return *primaryAddress_; }
    db::AppDatabase& database() const { return *database_; }
    db::AppDatabase* databaseOrNull() const { return database_; }
    router::OnboardingState& onboarding() const { return *onboarding_; }
    router::OnboardingState* onboardingOrNull() const { return onboarding_; }
    data::DomainBus& domainBus() const { return *bus_; }
    data::DomainBus* domainBusOrNull() const { return bus_; }
    const std::string& deviceId() const { return deviceId_; }
    const std::optional<std::string>& localeSetting() const { return localeSetting_; }
    // "cloud_sync_interval_seconds" as the store held it at start-up (the cloud tick's period).
    const std::optional<std::string>& cloudSyncIntervalSetting() const { return cloudSyncIntervalSetting_; }
    std::exception_ptr error() const { return error_; }

private:
    RootObjects& objects_;
    std::shared_ptr<device::DevicePreferences> prefs_;
    device::DeviceRoleNotifier* roles_ = nullptr;
    device::PrimaryAddressProvider* primaryAddress_ = nullptr;
    db::AppDatabase* database_ = nullptr;
    router::OnboardingState* onboarding_ = nullptr;
    data::DomainBus* bus_ = nullptr;
    std::string deviceId_, deviceModel_;
    std::optional<std::string> localeSetting_;
    std::optional<std::string> cloudSyncIntervalSetting_;
    std::exception_ptr error_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~DeviceModule() override { *alive_ = false; }
};

} // namespace glimmerpad::boot
