#include "features/onboarding/data/demonstration_link.h"

#include "core/utils/demo_cloud_link.h"
#include "features/settings/data/store_info.h"

namespace glimmerpad::onboarding {

QCoro::Task<std::optional<std::string>> registerDemonstrationStore(std::shared_ptr<settings::StoreInfoRepository> storeInfo,
                                                                    std::unique_ptr<CloudStoreRegistrar> registrar,
                                                                    std::function<QCoro::Task<bool>()> claim) {
    const std::optional<std::string> stored = co_await storeInfo->getOnboardNonce();
    if (!stored)
        co_await storeInfo->setOnboardNonce(utils::kDemoOnboardNonce);
    const settings::StoreInfo profile = co_await storeInfo->get();
    const std::optional<std::string> failure = co_await registrar->registerStore(
        StoreRegistrationProfile::of(profile.storeName, profile.storeAddress, profile.storeEmail, profile.storePhone));
    if (failure)
        co_return failure;
    // The registration took the new store's road, which leaves the account anonymous; the stand-in's
    // demonstration store belongs to its demonstration owner, who signs in with the store's address:
    // its account is registered, and the desk asks nobody to activate it.
    co_await storeInfo->setUserStatus("registered");
    if (claim)
        (void)co_await claim();
    co_return std::nullopt;
}

} // namespace glimmerpad::onboarding
