/*
 * Checks how one block state is read in three ways. A sale is blocked while the state is loading,
 * after a failure, under a hold, or when a refund is pending on this device. A pending refund
 * alone does not count as held, and it is the case that brings a local note.
 */
#include "features/card_transactions/presentation/card_reversal_hold.h"
#include "shared/l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace glimmerpad;

TEST(CardReversalHold, HeldBlockedAndTheLocalNote) {
    setActiveLanguage(AppLanguage::English);
    CardReversalBlockValue loading;
    EXPECT_TRUE(cardReversalHeld(loading)) << "hidden while the state loads";
    EXPECT_TRUE(cardReversalBlocked({true, std::nullopt})) << "hidden after a failure";
    CardReversalBlockState clear;
    EXPECT_FALSE(cardReversalBlocked({false, clear}));
    CardReversalBlockState held;
    held.hasHold = true;
    EXPECT_TRUE(cardReversalHeld({false, held}));
    CardReversalBlockState pending;
    // Both are pending at once, so the note has to choose between them.
    pending.packagePending = true;
    pending.giftCardPending = true;
    EXPECT_FALSE(cardReversalHeld({false, pending}));
    EXPECT_TRUE(cardReversalBlocked({false, pending}));
    EXPECT_TRUE(cardReversalLocalPendingNote(pending)->startsWith("A gift card on this ticket"))
        << "the gift card text comes first";
    EXPECT_TRUE(cardReversalLocalPendingNote(pending, true)->startsWith("A gift card sold with this card payment"));
    EXPECT_FALSE(cardReversalLocalPendingNote(held)) << "the hold itself has no local note";
    EXPECT_FALSE(cardReversalLocalPendingNote(std::nullopt));
}
