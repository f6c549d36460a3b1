/*
 * Runs the gift card, store credit and value card tenders from the tap to the recorded payment,
 * against a rig of fakes. A gift card is looked up by its code first, and a value card may have to
 * be picked; the chosen tender is then priced by a preview, which decides what follows. A leg that
 * covers the bill is confirmed and recorded, one that covers part of it opens the split dialog
 * with that leg locked, and a failed or empty preview records nothing. Fakes are set before the
 * checkout is opened, and each test waits for it to settle before paying, since the tenders depend
 * on the quote.
 */
#include "features/checkout/presentation/checkout_dialog_fixture.h"
#include "features/checkout/presentation/split_payment_view_model.h"

namespace glimmerpad::test {
namespace {

using namespace checkout;
using models::CheckoutPaymentMethod;

// The whole balance is payable now. The tests use $80.00, more than the $49.99 bill, so the quote
// itself never limits the tender.
nlohmann::ordered_json withStoreCredit(double balance) {
    auto q = quoteReply(49.99);
    q["storeCredit"] = {{"balance", balance}, {"payableNow", balance}};
    return q;
}

// A stored-value tender that covers the bill is confirmed with what it records and completes with
// exactly that leg; the gift card's confirmation names the card and what stays on it.
TEST(CheckoutStoredValue, AGiftCardOrStoreCreditThatCoversTheBillIsConfirmedAndCompleted) {
    struct Case {
        const char* name;
        CheckoutPaymentMethod method;
        // The method string expected both in the preview request and in the recorded payment.
        const char* wire;
        const char* subLine;
    };
    // In the gift card's line the first dash is a separator and the second stands where the
    // remaining amount would be. Store credit has no such line.
    const Case cases[] = {
        {"gift card", CheckoutPaymentMethod::gift, "gift_card", "GC-1234 — — remaining"},
        {"store credit", CheckoutPaymentMethod::storeCredit, "store_credit", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckoutRig rig;
        rig.quotes->reply = [](const auto&) { return withStoreCredit(80); };
        rig.giftCards->cards["GC-1234"] = GiftCardDto{9, "GC-1234", Money::fromCents(10000), true};
        auto vm = rig.open();
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        vm->runPayByMethod(c.method);
        // Only the gift card asks for a code; store credit goes straight on to its preview.
        if (c.method == CheckoutPaymentMethod::gift) {
            ASSERT_TRUE(CheckoutRig::promptShown(*vm, "giftCard"));
            vm->answerPrompt(QStringLiteral("GC-1234"));
        }
        ASSERT_TRUE(CheckoutRig::promptShown(*vm, "confirmPayment"));
        EXPECT_TRUE(vm->tenderInFlight());
        EXPECT_EQ(vm->promptData().value("amountText").toString(), "$49.99");
        EXPECT_EQ(vm->promptData().value("subLine").toString(), QString::fromUtf8(c.subLine));
        // One preview with a single leg: the tender is priced once, before the cashier is asked to
        // confirm.
        ASSERT_EQ(rig.previews->asked.size(), 1u);
        ASSERT_EQ(rig.previews->asked[0].legs.size(), 1u);
        EXPECT_EQ(rig.previews->asked[0].legs[0].method, c.wire);
        vm->answerPrompt(true);
        ASSERT_TRUE(CheckoutRig::promptShown(*vm, "complete"));
        ASSERT_EQ(rig.checkout->attempts.size(), 1u);
        const auto& legs = rig.checkout->attempts[0].body.payments;
        ASSERT_EQ(legs.size(), 1u);
        EXPECT_EQ(legs[0].method, c.wire);
        EXPECT_EQ(legs[0].amount, Money::fromCents(4999));
        // The card's code travels with a gift card leg, and a store credit leg must not have one.
        EXPECT_EQ(legs[0].code.has_value(), c.method == CheckoutPaymentMethod::gift);
    }
}

// What the primary answers decides: a failed or malformed preview is a money failure under the
// tender's own operation, a leg that records nothing is refused with the tender's text, and in
// every case nothing is recorded and the tender lock comes back.
TEST(CheckoutStoredValue, APreviewThatFailsOrRecordsNothingChargesNothing) {
    struct Case {
        const char* name;
        CheckoutPaymentMethod method;
        std::exception_ptr failure;
        // The most the preview lets a leg record. A default Money makes it record nothing, and
        // nullopt leaves the fake without a cap.
        std::optional<Money> cap;
        const char* operation;   // a money failure under it, or none
        const char* toast;
    };
    const Case cases[] = {
        {"gift card preview lost", CheckoutPaymentMethod::gift, lostAnswer(), std::nullopt, "checkout.giftCard", ""},
        {"store credit preview lost", CheckoutPaymentMethod::storeCredit, lostAnswer(), std::nullopt,
         "checkout.storeCredit", ""},
        {"gift card records nothing", CheckoutPaymentMethod::gift, nullptr, Money(), nullptr,
         "This gift card has no available balance."},
        {"store credit records nothing", CheckoutPaymentMethod::storeCredit, nullptr, Money(), nullptr,
         "This customer has no store credit available for this bill."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckoutRig rig;
        rig.quotes->reply = [](const auto&) { return withStoreCredit(80); };
        rig.giftCards->cards["GC-1234"] = GiftCardDto{9, "GC-1234", Money::fromCents(10000), true};
        // One entry for the one preview each case asks for; a null pointer lets that preview
        // succeed.
        rig.previews->failures = {c.failure};
        // The card holds $100.00 and the customer $80.00 of store credit, so a refusal here can
        // come only from the preview, not from the balances. Setting both caps is harmless, as a
        // case uses one tender.
        if (c.cap) {
            rig.previews->caps["gift_card"] = *c.cap;
            rig.previews->caps["store_credit"] = *c.cap;
        }
        auto vm = rig.open();
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        vm->runPayByMethod(c.method);
        if (c.method == CheckoutPaymentMethod::gift) {
            ASSERT_TRUE(CheckoutRig::promptShown(*vm, "giftCard"));
            vm->answerPrompt(QStringLiteral("GC-1234"));
        }
        // Both parts are needed: the lock is also free before the tender starts, and the preview
        // is already counted while the lock is still held.
        ASSERT_TRUE(detail::runEventsUntil([&] { return rig.previews->asked.size() == 1 && !vm->tenderInFlight(); }, 2000));
        // The two outcomes exclude each other: a lost answer is reported as a money failure, while
        // a leg that records nothing gets a plain refusal and no report.
        if (c.operation) {
            ASSERT_EQ(rig.failures.size(), 1u);
            EXPECT_EQ(rig.failures[0].operation, c.operation);
        } else {
            EXPECT_TRUE(rig.failures.empty());
            EXPECT_EQ(rig.lastToast(), c.toast);
        }
        EXPECT_TRUE(vm->prompt().isEmpty());
        EXPECT_TRUE(rig.checkout->attempts.empty());
    }
}

// A card the primary found but names by no id cannot be charged: it is a money failure to look at,
// and nothing is priced or recorded.
TEST(CheckoutStoredValue, AGiftCardWithoutAnIdIsAMoneyFailureAndChargesNothing) {
    CheckoutRig rig;
    // The card has a number and enough balance for the bill; the missing id is what stops it.
    rig.giftCards->cards["GC-5678"] = GiftCardDto{std::nullopt, "GC-5678", Money::fromCents(10000), true};
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    vm->runPayByMethod(CheckoutPaymentMethod::gift);
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "giftCard"));
    vm->answerPrompt(QStringLiteral("GC-5678"));
    ASSERT_TRUE(detail::runEventsUntil([&] { return !rig.failures.empty(); }, 2000));
    EXPECT_EQ(rig.failures[0].operation, "checkout.giftCard");
    // The tender stops between lookup and preview, so there is no leg that could be confirmed.
    EXPECT_TRUE(rig.previews->asked.empty());
    EXPECT_TRUE(rig.checkout->attempts.empty());
    EXPECT_TRUE(vm->prompt().isEmpty());
    EXPECT_FALSE(vm->tenderInFlight());
}

TEST(CheckoutStoredValue, TheGiftCardCodeIsTrimmedOrReadFromASwipeAndRefusedWhenTooShort) {
    struct Case {
        const char* typed;
        const char* looksUp;   // the number looked up, or none when refused
        const char* error;
    };
    // In the swiped form the number is the part between the semicolon and the equals sign. The
    // third entry has a question mark but not that form, so it is looked up as typed, inner space
    // included. Blanks count as no number after trimming and get their own message, while 123 is
    // one character short and 1234 just passes.
    const Case cases[] = {
        {"  GC-1234  ", "GC-1234", ""},
        {";6000123412341234=2512?", "6000123412341234", ""},
        {"6000-1234 ?", "6000-1234 ?", ""},
        {"", nullptr, "Enter a card number"},
        {"   ", nullptr, "Enter a card number"},
        {"123", nullptr, "Gift card number must be at least 4 characters."},
        {"1234", "1234", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CheckoutRig rig;
        auto vm = rig.open();
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        vm->payByMethod("gift_card");
        ASSERT_TRUE(CheckoutRig::promptShown(*vm, "giftCard"));
        vm->submitGiftCardCode(QString::fromUtf8(c.typed));
        if (c.looksUp) {
            ASSERT_TRUE(detail::runEventsUntil([&] { return !rig.giftCards->asked.empty(); }, 2000));
            EXPECT_EQ(rig.giftCards->asked[0], QString::fromUtf8(c.looksUp));
        } else {
            // A refused code must not close the prompt, so the cashier can correct it in place.
            EXPECT_EQ(vm->prompt(), "giftCard") << "the dialog stays open";
            EXPECT_EQ(vm->promptData().value("error").toString(), QString::fromUtf8(c.error));
            vm->giftCardCodeEdited();
            EXPECT_FALSE(vm->promptData().contains("error")) << "typing clears the error";
            vm->dismissPrompt();
            // Gives a lookup started by mistake the time to show up before the check that none was
            // made.
            QCoreApplication::processEvents();
            EXPECT_TRUE(rig.giftCards->asked.empty());
        }
    }
}

// Card i gets the id 40 + i and $100.00 times i of remaining value, so two cards are 41 with
// $100.00 and 42 with $200.00. The first one has an eligible amount of 0, the others the full
// $49.99.
nlohmann::ordered_json withValueCards(int count) {
    auto q = quoteReply(49.99);
    q["valueCards"] = nlohmann::ordered_json::array();
    for (int i = 1; i <= count; ++i)
        q["valueCards"].push_back({{"id", 40 + i}, {"name", "Card " + std::to_string(i)}, {"remainingValue", 100.0 * i}, {"payableNow", 49.99},
                                   {"eligibleAmount", i == 1 ? 0.0 : 49.99}});
    return q;
}

TEST(CheckoutStoredValue, TheValueCardPickerOpensUnlessThereIsExactlyOneCard) {
    // Two cards: the picker lists both, and the chosen one pays.
    CheckoutRig rig;
    rig.quotes->reply = [](const auto&) { return withValueCards(2); };
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    EXPECT_TRUE(vm->storedValueOffered());
    vm->payByMethod("package");
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "valueCard"));
    EXPECT_EQ(vm->promptData().value("title").toString(), "Stored Value");
    const auto tiles = vm->promptData().value("cards").toList();
    ASSERT_EQ(tiles.size(), 2);
    // A card that applies to nothing on this ticket is still listed, with its $0.00 shown.
    EXPECT_EQ(tiles[0].toMap().value("eligibleText").toString(), "Applies to $0.00 of this ticket");
    EXPECT_EQ(tiles[1].toMap().value("remainingText").toString(), "$200.00");
    // The answer is the position in the list, counted from 0, so 1 picks Card 2 with the id 42.
    vm->answerPrompt(1);
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "confirmPayment"));
    EXPECT_EQ(vm->promptData().value("subLine").toString(), QString::fromUtf8("Card 2 — — remaining"));
    ASSERT_EQ(rig.previews->asked.size(), 1u);
    EXPECT_EQ(rig.previews->asked[0].legs[0].valueCardId, 42);
    vm->answerPrompt(true);
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "complete"));
    const auto& legs = rig.checkout->attempts.at(0).body.payments;
    ASSERT_EQ(legs.size(), 1u);
    EXPECT_EQ(legs[0].method, "package");
    // The same id is named valueCardId in the preview leg and customerPackageId in the recorded
    // payment.
    EXPECT_EQ(legs[0].customerPackageId, 42);

    // Dismissed: nothing is priced.
    CheckoutRig again;
    again.quotes->reply = [](const auto&) { return withValueCards(2); };
    auto vm2 = again.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm2));
    vm2->payByMethod("package");
    ASSERT_TRUE(CheckoutRig::promptShown(*vm2, "valueCard"));
    vm2->dismissPrompt();
    EXPECT_TRUE(detail::runEventsUntil([&] { return vm2->prompt().isEmpty(); }, 2000));
    EXPECT_TRUE(again.previews->asked.empty());
    EXPECT_FALSE(vm2->tenderInFlight());

    // One card: no picker; a card covering part of the bill opens the split with its leg fixed.
    CheckoutRig one;
    one.quotes->reply = [](const auto&) { return withValueCards(1); };
    // The card has $100.00 left, but the preview lets it record just $20.00 of the $49.99, and
    // that is what leads to the split.
    one.previews->caps["package"] = Money::fromCents(2000);
    one.previews->bill = Money::fromCents(4999);
    auto vm3 = one.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm3));
    vm3->payByMethod("package");
    // With a single card this is the first prompt to appear; a picker would have stopped the wait
    // at valueCard.
    ASSERT_TRUE(CheckoutRig::promptShown(*vm3, "splitPayment"));
    EXPECT_EQ(one.lastToast(), "$20.00 applied from stored value");
    ASSERT_NE(vm3->splitPaymentDialog(), nullptr);
    EXPECT_EQ(vm3->splitPaymentDialog()->lockedRows()[0].toMap().value("label").toString(), "Stored Value");
    vm3->dismissPrompt();
    EXPECT_TRUE(detail::runEventsUntil([&] { return !vm3->tenderInFlight(); }, 2000)) << "cancelling the split releases the lock";
    // The $20.00 was only priced, so leaving the split takes nothing from the card.
    EXPECT_TRUE(one.checkout->attempts.empty());
}

} // namespace
} // namespace glimmerpad::test
