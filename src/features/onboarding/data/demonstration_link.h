#pragma once

// The demonstration store registered by the road of a new store's wizard: under the demonstration
// nonce (which the stand-in cloud answers with its demonstration store), its identity through the
// store's own routes and the device token kept, then this device's certificate claimed as the
// store's primary one. It never meets the wizard: its seed marks onboarding complete.

#include "features/onboarding/data/cloud_store_registrar.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::onboarding {

// None when registered; otherwise the registrar's code ("offline", "onboard_failed"). A failure to
// read the profile or to store the answer is thrown; a failed claim is only reported by the claim.
QCoro::Task<std::optional<std::string>> registerDemonstrationStore(std::shared_ptr<settings::StoreInfoRepository> storeInfo,
                                                                    std::unique_ptr<CloudStoreRegistrar> registrar,
                                                                    std::function<QCoro::Task<bool>()> claim);

} // namespace glimmerpad::onboarding
