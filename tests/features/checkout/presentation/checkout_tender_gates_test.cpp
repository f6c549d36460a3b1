// The gates in front of every tender: while the price is being confirmed or is out of date, while
// an e-gift deduction is open on the ticket, or while the online deposit is not charged, no tender
// starts (nothing priced, asked, charged or recorded) and the tender lock is left free.

#include "features/checkout/presentation/checkout_dialog_fixture.h"
#include "features/checkout/presentation/checkout_egift_banner_view_model.h"

namespace glimmerpad::test {
namespace {

using namespace checkout;
using M = models::CheckoutPaymentMethod;

// One deduction held open on the ticket.
struct OpenEgift : EgiftPort {
    // Answers for whichever ticket is asked about, so the deduction of $10.00 belongs to the
    // ticket the dialog is opened on.
    QCoro::Task<std::optional<EgiftDeductionDto>> openDeduction(std::int64_t ticketId) override {
        EgiftDeductionDto d;
        d.deductionId = 3;
        d.ticketId = ticketId;
        d.status = "succeeded";
        d.amount = Money::fromCents(1000);
        d.maskedRef = "****1234";
        co_return d;
    }
    // Refuses each release, so the deduction stays open for the whole test. The co_return after
    // the throw is not reached but has to stay: it makes the function a coroutine, so that the
    // refusal arrives through the awaited task and not out of the call itself.
    QCoro::Task<EgiftDeductionDto> release(std::int64_t) override {
        throw StoredValueRefusal(kStoredValueUnavailable);
        co_return EgiftDeductionDto{};
    }
};

TEST(CheckoutTenderGates, NoTenderStartsWhileTheSaleCannotBePaid) {
    struct Case {
        const char* name;
        std::function<void(CheckoutRig&, nlohmann::ordered_json&)> quote;
        // The cases fill these flags by position, so their order must not change. The two deposit
        // cases leave all three off and block through the quote alone.
        bool holdQuote = false;
        bool staleAfterSave = false;
        bool egiftOpen = false;
    };
    const Case cases[] = {
        {"the price is being confirmed", [](auto&, auto&) {}, true},
        {"the price shown is out of date", [](auto&, auto&) {}, false, true},
        {"an e-gift deduction is open", [](auto&, auto&) {}, false, false, true},
        {"the online deposit is not charged",
         [](auto&, auto& q) { q["depositCredit"] = {{"kind", "not_captured"}, {"amount", 20.0}, {"surplus", 0}}; }},
        {"a deposit refund is still being checked", [](auto&, auto& q) { q["depositRefundInProgress"] = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckoutRig rig;
        // The rig is given a terminal, a custom tender and a gift card with $100.00 on it, so that
        // a tender which starts nothing was stopped by the gate and not by missing equipment.
        rig.useTerminal();
        rig.store = std::make_shared<FakeStoreReads>();
        rig.store->tenders = {"Venmo"};
        rig.giftCards->cards["GC-1234"] = GiftCardDto{7, "GC-1234", Money::fromCents(10000), true};
        rig.quotes->reply = [&](const auto&) {
            auto q = quoteReply(49.99);
            // Every tender would otherwise have something to pay with.
            q["storeCredit"] = {{"balance", 100.0}, {"payableNow", 49.99}};
            q["valueCards"] = {{{"id", 41}, {"name", "Facial Series"}, {"remainingValue", 120.0}, {"payableNow", 49.99}}};
            c.quote(rig, q);
            return q;
        };
        auto in = rig.inputs();
        in.existingTicketId = 77;
        auto services = rig.services();
        if (c.egiftOpen)
            services.egift = std::make_shared<OpenEgift>();
        // Built by hand because the services may have been changed for the e-gift case; start()
        // therefore has to be called here as well.
        CheckoutDialogViewModel vm(std::move(in), std::move(services));
        vm.start();
        ASSERT_TRUE(CheckoutRig::settle(vm));
        // Waits up to two seconds for the tender lock to clear after opening. The held and
        // out-of-date cases pass at once, since their own state is set up just below.
        ASSERT_TRUE(detail::runEventsUntil([&] { return !vm.tenderLocked() || c.holdQuote || c.staleAfterSave; }, 2000));
        if (c.staleAfterSave) {
            // The first quote has already succeeded, so a price is on show; making the next one
            // fail is what leaves that price out of date.
            rig.quotes->reply = [](const auto&) -> nlohmann::ordered_json { throw std::runtime_error("down"); };
            test::waitFor(vm.fireQuote(true));
            ASSERT_TRUE(vm.quoteStale());
        }
        // The hold comes after the first quote has settled, so that the retry is the one left
        // outstanding. It is not awaited, as it cannot finish before the release at the end.
        if (c.holdQuote) {
            rig.quotes->hold = true;
            vm.retryQuote();
        }
        if (c.egiftOpen) {
            // The banner may not exist yet on the first passes, so the pointer is tested before
            // its property is read.
            ASSERT_TRUE(detail::runEventsUntil(
                [&] { return vm.egiftBanner() && vm.egiftBanner()->property("shown").toBool(); }, 2000));
        }

        // The tenders run one after another on the same dialog, and each is awaited without
        // answering a prompt, so each has to end by itself.
        for (const M method : {M::cash, M::card, M::gift, M::package, M::storeCredit, M::split})
            test::waitFor(vm.runPayByMethod(method));
        test::waitFor(vm.runPayByCustom("Venmo"));
        test::waitFor(vm.runCompleteZeroDue());
        // Lets queued events run first, so that an effect posted by a tender would be seen by the
        // checks below.
        QCoreApplication::processEvents();
        EXPECT_TRUE(vm.prompt().isEmpty()) << vm.prompt().toStdString();
        EXPECT_TRUE(rig.previews->asked.empty());
        EXPECT_TRUE(rig.giftCards->asked.empty());
        EXPECT_TRUE(rig.terminal->calls.empty());
        EXPECT_TRUE(rig.checkout->attempts.empty());
        EXPECT_FALSE(vm.tenderInFlight()) << "the lock is never left taken";
        EXPECT_EQ(rig.completed, 0);
        // The held quote is let go and finished while the rig and the case are still alive,
        // because the reply callback refers to both.
        if (c.holdQuote) {
            rig.quotes->hold = false;
            rig.quotes->release();
            ASSERT_TRUE(CheckoutRig::settle(vm));
        }
    }
}

} // namespace
} // namespace glimmerpad::test
