#pragma once

#include "core/device/change_listeners.h"
#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"

#include <QMetaObject>

#include <functional>
#include <memory>

namespace glimmerpad {
class ShareSheet;
}
namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::settings {

class BookingUrlProvider;
class CloudUserStatusNotifier;
class DeviceRoleController;
class RegisterController;
class LocaleNotifier;
class PrimaryLeaseLostBannerViewModel;
class SettingsProviders;
class SettingsRepository;
class StoreSettingsFreshness;
class StoreSettingsStore;
class StoreInfoProvider;
class StoreInfoRepository;
class StoreMediaRepository;

// The device's settings: the settings repository over the current API client (a new one, and a
// fresh load of the store settings and the language, whenever the client is rebuilt), the one
// StoreSettingsStore, the freshness service that keeps it current (rebuilt when the device role
// changes), the store settings providers, and the display language, which switches the running
// program's texts whenever it changes; the store profile's repository and shared read; and the store's
// cloud account: its status and the one "Enable cloud upload" flow, which the other features reach
// through the published cloud account.
class SettingsModule final : public boot::FeatureModule {
public:
    explicit SettingsModule(boot::RootObjects& objects);
    ~SettingsModule() override;

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;
    // Stops the freshness timers and lets every answer still on its way go unapplied.
    void stop() override;

private:
    boot::RootObjects& objects_;
    std::shared_ptr<SettingsRepository> repository_;
    std::function<std::shared_ptr<SettingsRepository>()> repositoryOf_;
    StoreSettingsStore* store_ = nullptr;
    StoreSettingsFreshness* freshness_ = nullptr;
    SettingsProviders* providers_ = nullptr;
    LocaleNotifier* locale_ = nullptr;
    std::shared_ptr<StoreInfoRepository> storeInfoRepository_;
    std::function<std::shared_ptr<StoreInfoRepository>()> storeInfoRepositoryOf_;
    StoreInfoProvider* storeInfo_ = nullptr;
    std::shared_ptr<StoreMediaRepository> storeMediaRepository_;
    std::function<std::shared_ptr<StoreMediaRepository>()> storeMediaRepositoryOf_;
    BookingUrlProvider* bookingUrl_ = nullptr;
    DeviceRoleController* roleController_ = nullptr;
    // Made on first use and kept until the program ends.
    RegisterController* register_ = nullptr;
    std::function<RegisterController*()> registerOf_;
    CloudUserStatusNotifier* userStatus_ = nullptr;
    PrimaryLeaseLostBannerViewModel* leaseLostBanner_ = nullptr;
    QMetaObject::Connection resumeWatch_;
    device::Subscription clientWatch_, roleWatch_, healthWatch_, linkWatch_;
};

} // namespace glimmerpad::settings

// What the settings feature publishes.
namespace glimmerpad::boot::providers {
// The platform's share sheet that the settings pages hand links and images to (none where the
// host gives none); the composition root sets it from the host's platform services.
inline constexpr Provider<std::shared_ptr<ShareSheet>> shareSheet{"shareSheetProvider"};
// The repository of the current API client (a new one after each rebuild of the client).
inline constexpr Provider<std::function<std::shared_ptr<settings::SettingsRepository>()>> settingsRepository{
    "settingsRepositoryProvider"};
inline constexpr Provider<settings::StoreSettingsStore*> storeSettingsStore{"storeSettingsStoreProvider"};
inline constexpr Provider<settings::StoreSettingsFreshness*> storeSettingsFreshness{"storeSettingsFreshnessProvider"};
inline constexpr Provider<settings::SettingsProviders*> settingsProviders{"settingsProviders"};
inline constexpr Provider<settings::LocaleNotifier*> localeNotifier{"localeProvider"};
// Whether the store's theme is the dark one, as its settings hold it now.
inline constexpr Provider<std::function<bool()>> storeThemeIsDark{"storeThemeIsDarkProvider"};
// The store profile's repository over the current API client, and the profile the screens share.
inline constexpr Provider<std::function<std::shared_ptr<settings::StoreInfoRepository>()>> storeInfoRepository{
    "storeInfoRepositoryProvider"};
inline constexpr Provider<settings::StoreInfoProvider*> storeInfo{"storeInfoProvider"};
// The store images' repository over the current API client, filing its events with the logger.
inline constexpr Provider<std::function<std::shared_ptr<settings::StoreMediaRepository>()>> storeMediaRepository{
    "storeMediaRepositoryProvider"};
// The store's online booking page address, read once and kept.
inline constexpr Provider<settings::BookingUrlProvider*> bookingUrl{"bookingUrlProvider"};
// The device's role work as the settings pages start it (today the manual cloud sync pass).
inline constexpr Provider<settings::DeviceRoleController*> deviceRoleController{"deviceRoleControllerProvider"};
} // namespace glimmerpad::boot::providers
