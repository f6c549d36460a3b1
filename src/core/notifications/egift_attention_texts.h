/*
 * Fixed bell texts as named constants, plus one array that lists them for code that has to test a
 * stored body against the whole set. They are plain C strings, so compare their contents, not the
 * pointers. Rewording one means that bodies already stored with the old text no longer match.
 */
#pragma once

// The bodies of the "egift_attention" bells, as the primary stores them. The e-gift service writes
// exactly these texts, and every device recognises them exactly (case and spaces included) to show
// its own wording.

#include <array>

namespace glimmerpad::notifications {

inline constexpr const char* kEgiftRestoredPaymentOpen =
    "A restored e-gift payment is still open. Finish the checkout or release it.";
inline constexpr const char* kEgiftPaymentHeldCardUnclear =
    "An e-gift payment is held while the card payment is unclear. Finish the checkout or release it.";
inline constexpr const char* kEgiftRequestUnanswered =
    "An e-gift request has had no answer for 24 hours. It keeps retrying.";
inline constexpr const char* kEgiftPaymentUnconfirmable =
    "An e-gift payment cannot be confirmed from this device. Check the card with the cloud.";
inline constexpr const char* kEgiftReturnFailed = "An e-gift return failed. Pay it back in cash from the ticket.";
// Adjacent literals join into one string; the space that ends a piece is part of the stored text.
inline constexpr const char* kEgiftCardLinkedPayCash =
    "An e-gift card was linked to a customer account, so the money cannot go back on it. Pay it back in cash from the "
    "ticket.";
inline constexpr const char* kEgiftPaymentLinkedAskCloud =
    "An e-gift payment cannot be confirmed: the card was linked to a customer account. Ask the cloud team what was "
    "taken.";
// This text and the next forbid a cash payout because the earlier request may already have gone
// through, unlike the two above that ask for cash.
inline constexpr const char* kEgiftReturnLinkedAskCloud =
    "An e-gift card was linked to a customer account. Ask the cloud team whether the return already went through. Do "
    "not pay cash.";
inline constexpr const char* kEgiftCloudConflict =
    "The cloud refused an e-gift request as a conflict with an earlier one that may have gone through. Do not pay "
    "cash; ask the cloud team.";

// A new text must be added here and the size raised with it: too many entries fail to compile, but
// a size larger than the list leaves null pointers at the end.
inline constexpr std::array<const char*, 9> kEgiftAttentionBodies{
    kEgiftRestoredPaymentOpen,  kEgiftPaymentHeldCardUnclear, kEgiftRequestUnanswered,
    kEgiftPaymentUnconfirmable, kEgiftReturnFailed,           kEgiftCardLinkedPayCash,
    kEgiftPaymentLinkedAskCloud, kEgiftReturnLinkedAskCloud,  kEgiftCloudConflict,
};

} // namespace glimmerpad::notifications
