#pragma once

// How the demonstration store links itself to the stand-in cloud on this machine: its onboarding
// names this nonce, which the stand-in answers with its demonstration store and a fresh device token.

namespace glimmerpad::utils {

inline constexpr const char* kDemoOnboardNonce = "glimmerpad-demonstration-store";
inline constexpr const char* kDemoCloudStoreId = "demo-store";

} // namespace glimmerpad::utils
