#pragma once

// How the demonstration store links itself to the stand-in cloud on this machine: its onboarding
// names this nonce, which the stand-in answers with its demonstration store and a fresh device token.

namespace glimmerpad::utils {

inline constexpr const char* kDemoOnboardNonce = "glimmerpad-demonstration-store";
inline constexpr const char* kDemoCloudStoreId = "demo-store";
// The demonstration store's online booking slug, which its data and the stand-in cloud both hold.
inline constexpr const char* kDemoBookingSlug = "glimmer-grace-salon";
// The stand-in cloud's account of the demonstration store's owner, who signs in (for the owner's PIN
// reset) with the store's own address.
inline constexpr const char* kDemoOwnerAccountId = "account_demo_owner";
inline constexpr const char* kDemoOwnerEmail = "hello@glimmergrace.example";

} // namespace glimmerpad::utils
