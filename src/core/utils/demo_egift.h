#pragma once

// The e-gift payment of the demonstration store, which its data and the stand-in cloud's demonstration
// store both hold: a deduction of 20.00 from the $100 demonstration card, taken by the cloud under
// this operation key and id and spent at a checkout, so that the card shows 80.00 in the cloud and the
// store's ledger names the same cloud operation.

#include <cstdint>

namespace glimmerpad::utils {

// The $100 demonstration card, as the cloud keeps its number, and as the store shows it.
inline constexpr const char* kDemoEgiftCardNumber = "6000100000000100";
inline constexpr const char* kDemoEgiftCardMaskedRef = "****0100";
inline constexpr std::int64_t kDemoEgiftCardStartCents = 10000;

inline constexpr std::int64_t kDemoEgiftDeductionCents = 2000;
inline constexpr const char* kDemoEgiftDeductionKey = "pos-egift-deduct-5d0c7e6a-2b41-4f3e-9a87-0c1d2e3f4a5b";
inline constexpr const char* kDemoEgiftOperationId = "egop_demo000000000100";

} // namespace glimmerpad::utils
