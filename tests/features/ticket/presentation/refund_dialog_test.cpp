/*
 * Drives RefundDialogViewModel without a screen, with time and server answers both in the test's
 * hands. A pick or an edit starts a pause, advancing the manual timers by 400 ms ends it, and the
 * request then appears in the list of asked previews. The test answers or fails that entry by its
 * index and settles, so that the view model has taken the outcome in before anything is checked.
 * An entry can be answered only after the pause has run out, since it does not exist earlier.
 */
#include "features/ticket/presentation/refund_dialog_view_model.h"
#include "manual_timers.h"
#include "wait.h"
#include "json_view_of.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

using namespace glimmerpad;
using namespace glimmerpad::ticket;
using namespace std::chrono_literals;

namespace {

// Product 50 has three units: one is gone through the line refund and one through the exchange
// return, so a single unit is left to pick. The services get the ids 31 to 33.
models::TicketWithDetails refundDialogTicket() {
    models::TicketWithDetails t;
    t.ticket.id = 7;
    t.ticket.status = QStringLiteral("completed");
    t.ticket.refundableRemaining = Money::fromCents(12000);
    for (int i = 0; i < 3; ++i) {
        models::TicketServiceDto s;
        s.id = 31 + i;
        s.serviceName = QStringLiteral("Service %1").arg(i);
        s.price = Money::fromCents(2000);
        t.services.push_back(s);
    }
    models::TicketProductLine p;
    p.id = 50;
    p.name = QStringLiteral("Cuticle oil");
    p.price = Money::fromCents(1500);
    p.quantity = 3;
    t.products.push_back(p);
    models::RefundDto r;
    r.kind = QStringLiteral("line");
    r.lines.push_back(models::RefundLineDto{QStringLiteral("product"), 50, QStringLiteral("Cuticle oil"), 1});
    t.refunds.push_back(r);
    models::ExchangeDto e;
    e.lines.push_back(models::ExchangeLineDto{QStringLiteral("return"), QStringLiteral("product"), 50, QString(), 1, 9});
    t.exchanges.push_back(e);
    models::PaymentDto pay;
    pay.method = QStringLiteral("credit_card");
    pay.amount = Money::fromCents(12000);
    t.payments.push_back(pay);
    return t;
}

// A preview port whose answers the test releases one by one, in any order.
struct RefundPreviews {
    // The three shared pointers link the copy kept in the list with the coroutine that waits on
    // it, so the list may grow and move its entries while previews are still waiting.
    struct Pending {
        RefundPreviewRequest request;
        std::shared_ptr<std::optional<std::string>> answer = std::make_shared<std::optional<std::string>>();
        std::shared_ptr<bool> fail = std::make_shared<bool>(false);
        // Set once the port has come back, with its answer or its failure.
        std::shared_ptr<bool> back = std::make_shared<bool>(false);
    };
    std::vector<Pending> asked;
    // The returned function keeps a pointer to this object, which must therefore stay in place for
    // as long as the dialog can ask for previews.
    std::function<QCoro::Task<ReversalPreviewResult>(RefundPreviewRequest)> port() {
        return [this](RefundPreviewRequest r) -> QCoro::Task<ReversalPreviewResult> {
            Pending p;
            p.request = r;
            // Recorded before the coroutine starts, so the size of the list counts the requests
            // sent, answered or not, and an index is the order of sending.
            asked.push_back(p);
            return answeredOrFailed(p.answer, p.fail, p.back);
        };
    }
    // Waits in steps of 2 ms of real time, not on the manual timers, so the event loop must run
    // before an answer gets through. A failure wins if an answer is set as well. The parameters
    // are taken by value because the coroutine outlives the call that made it.
    static QCoro::Task<ReversalPreviewResult> answeredOrFailed(std::shared_ptr<std::optional<std::string>> answer,
                                                               std::shared_ptr<bool> fail, std::shared_ptr<bool> back) {
        // Marks the preview as come back however it ends, with its answer or its failure.
        struct Back {
            std::shared_ptr<bool> back;
            ~Back() { *back = true; }
        } mark{std::move(back)};
        while (!*answer && !*fail)
            co_await QCoro::sleepFor(2ms);
        if (*fail)
            throw std::runtime_error("offline");
        co_return ReversalPreviewResult::fromJson(glimmerpad::test::jsonView(nlohmann::ordered_json::parse(**answer)));
    }
    // An index that was not asked for yet throws, so a request that was never sent shows up as a
    // test failure.
    void answer(std::size_t i, std::string json) { *asked.at(i).answer = std::move(json); }
    // Every preview the test answered or failed has come back.
    bool idle() const {
        // A preview with neither an answer nor a failure does not count as busy. That lets a test
        // settle one answer while an older request is still open.
        return std::all_of(asked.begin(), asked.end(), [](const Pending& p) { return *p.back || (!*p.answer && !*p.fail); });
    }
};

// The timers and previews are declared before the view model and so are destroyed after it, which
// keeps the ports it holds valid to its end. The payout member is read when the port is called, so
// a test can set it after construction, but must do so before confirming a refund that offers a
// payout.
struct RefundDialogFixture {
    test::ManualTimers timers;
    RefundPreviews previews;
    std::vector<QString> toasts;
    std::function<QCoro::Task<terminal::RefundPayoutEnd>()> payout;
    std::unique_ptr<RefundDialogViewModel> vm;

    explicit RefundDialogFixture(models::TicketWithDetails t = refundDialogTicket()) {
        RefundDialogInputs in;
        in.ticket = std::move(t);
        in.preview = previews.port();
        in.payout = [this](RefundResult, RefundPayoutMethod, Money) { return payout(); };
        in.cardState = [](const RefundPayoutPreview&) { return RefundPayoutCardState::available; };
        in.toast = [this](QString, QString text) { toasts.push_back(text); };
        in.timers = timers.factory();
        vm = std::make_unique<RefundDialogViewModel>(std::move(in));
    }
    // Previews a test left unanswered fail while the dialog still stands, so no request is left
    // suspended at the end of the test.
    ~RefundDialogFixture() {
        // Entries that have already come back are marked too, which has no effect on them, as
        // their coroutine has ended.
        for (auto& p : previews.asked)
            *p.fail = true;
        settle();
    }
    // The previews answered so far come back and the dialog has taken them in.
    void settle() { EXPECT_TRUE(test::settle([this] { return previews.idle(); })); }
    // An unknown key gives an empty map, which reads as an empty note and a disabled row. A check
    // for a disabled row therefore needs a check of its note beside it.
    QVariantMap rowOf(const QString& key) const {
        for (const auto& r : vm->rows())
            if (r.toMap().value("key").toString() == key)
                return r.toMap();
        return {};
    }
};

} // namespace

// Each pick restarts the 400 ms pause. After 150 + 150 + 399 ms, 699 ms have passed since the
// first pick but only 399 since the last, so nothing is sent until one more millisecond passes.
TEST(RefundDialog, PicksWithinThePauseMakeOnePreviewOfAllOfThem) {
    RefundDialogFixture d;
    d.timers.advance(2000ms);
    EXPECT_TRUE(d.previews.asked.empty()) << "opening sends nothing";
    d.vm->toggle("refundService_31");
    d.timers.advance(150ms);
    d.vm->toggle("refundService_32");
    d.timers.advance(150ms);
    d.vm->toggle("refundService_33");
    d.timers.advance(399ms);
    EXPECT_TRUE(d.previews.asked.empty());
    d.timers.advance(1ms);
    ASSERT_EQ(d.previews.asked.size(), 1u);
    const auto& lines = d.previews.asked[0].request.lines;
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 3u);
    EXPECT_EQ((*lines)[2].sourceId, 33);
    // The target is left out of the JSON while it is the original method; only another choice is
    // written.
    EXPECT_EQ(d.previews.asked[0].request.toJson().dump().find("target"), std::string::npos)
        << "the original method is the default target";

    d.previews.answer(0, R"({"refundAmount":60.0,"refundableRemaining":120.0,"allocations":[{"method":"credit_card","amount":60.0}]})");
    d.settle();
    EXPECT_TRUE(d.vm->canConfirm());
    EXPECT_EQ(d.vm->totalText(), "Refund total: $60.00");
    EXPECT_FALSE(d.vm->showBreakdown()) << "one card leg of a card-only refundDialogTicket";

    // Switching the target with the same lines asks again.
    models::TicketWithDetails withCustomer = refundDialogTicket();
    withCustomer.customers.push_back(models::CustomerDto{});
    // A second dialog, on a ticket with a customer, unlike the default ticket, for the store
    // credit target. Changing the target waits out the same pause as a pick.
    RefundDialogFixture e(withCustomer);
    e.vm->toggle("refundService_31");
    e.timers.advance(400ms);
    e.vm->setTarget("store_credit");
    e.timers.advance(400ms);
    ASSERT_EQ(e.previews.asked.size(), 2u);
    EXPECT_EQ(e.previews.asked[1].request.target, "store_credit");
}

TEST(RefundDialog, StaleAnswersAreDropped) {
    RefundDialogFixture d;
    d.vm->toggle("refundService_31");
    d.timers.advance(400ms);
    d.vm->toggle("refundService_32");
    d.timers.advance(400ms);
    ASSERT_EQ(d.previews.asked.size(), 2u);
    // The newer answer first, then the older one arrives late.
    d.previews.answer(1, R"({"refundAmount":40.0,"refundableRemaining":120.0})");
    d.settle();
    d.previews.answer(0, R"({"refundAmount":20.0,"refundableRemaining":120.0})");
    d.settle();
    EXPECT_EQ(d.vm->totalText(), "Refund total: $40.00");

    // An answer that lands while a new pause is running is dropped as well.
    d.vm->toggle("refundService_33");
    d.timers.advance(400ms);
    d.vm->toggle("refundService_33");   // back to two lines: a new wait starts
    // Entry 2 is the newest request, but it asked about three services and two are picked now. The
    // new pause is not run out here, so no fourth request replaces it and the total stays a dash.
    d.previews.answer(2, R"({"refundAmount":60.0,"refundableRemaining":120.0})");
    d.settle();
    EXPECT_EQ(d.vm->totalText(), "Refund total: —");
    EXPECT_FALSE(d.vm->canConfirm());
}

// The units of a product are rows of their own, keyed by line id and position. The refunded unit
// comes first, then the exchanged one, then what is still open.
TEST(RefundDialog, UnitsAlreadyGoneCannotBePickedAndTheRestCountAsUnits) {
    RefundDialogFixture d;
    const auto refunded = d.rowOf("refundUnit_50_0");
    const auto exchanged = d.rowOf("refundUnit_50_1");
    const auto open = d.rowOf("refundUnit_50_2");
    EXPECT_EQ(refunded.value("note").toString(), "Refunded");
    EXPECT_FALSE(refunded.value("enabled").toBool());
    EXPECT_EQ(exchanged.value("note").toString(), "Exchanged");
    EXPECT_TRUE(open.value("enabled").toBool());
    // Picking a unit that is already gone must be ignored. If it counted, the request below would
    // ask for a quantity of 2.
    d.vm->toggle("refundUnit_50_0");
    d.vm->toggle("refundUnit_50_2");
    d.timers.advance(400ms);
    ASSERT_EQ(d.previews.asked.size(), 1u);
    const auto json = d.previews.asked[0].request.toJson();
    EXPECT_EQ(json["lines"], nlohmann::ordered_json::parse(R"([{"sourceType":"product","sourceId":50,"quantity":1}])"));
}

// Covers both gates of a refund by amount: what the typed text must be before a preview is asked
// for, and what the answer must be before confirm opens.
TEST(RefundDialog, AmountsAndRemainderGateTheConfirm) {
    struct Case {
        const char* text;
        bool asks;
    };
    const Case cases[] = {{"abc", false}, {"", false}, {"0", false}, {"12.50", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RefundDialogFixture d;
        d.vm->setByLine(false);
        d.vm->setAmountText(c.text);
        d.timers.advance(400ms);
        EXPECT_EQ(d.previews.asked.size(), c.asks ? 1u : 0u);
        // Even 12.50 cannot be confirmed at this point, as its preview has been sent but not
        // answered.
        EXPECT_FALSE(d.vm->canConfirm());
    }
    // An answer over the remainder by a cent blocks; equal to it does not.
    for (const auto& [amount, ok] : {std::pair{"120.01", false}, std::pair{"120.00", true}}) {
        RefundDialogFixture d;
        d.vm->setByLine(false);
        d.vm->setAmountText(amount);
        d.timers.advance(400ms);
        // The typed text goes into the JSON as a number, so the answer equals what was typed:
        // 120.01 is one cent over the remainder of 120.00, and 120.00 just fits.
        d.previews.answer(0, std::string(R"({"refundAmount":)") + amount + R"(,"refundableRemaining":120.0})");
        d.settle();
        EXPECT_EQ(d.vm->canConfirm(), ok) << amount;
        EXPECT_EQ(d.vm->amountError().isEmpty(), ok);
    }
}

// A retry sends the same picks again, after the usual pause, as a new entry. A good answer to it
// clears the problem text and opens confirm.
TEST(RefundDialog, FailedPreviewOffersRetry) {
    RefundDialogFixture d;
    d.vm->toggle("refundService_31");
    d.timers.advance(400ms);
    *d.previews.asked[0].fail = true;
    d.settle();
    EXPECT_EQ(d.vm->problemText(), "Could not check the refund amount with the main device.");
    EXPECT_FALSE(d.vm->canConfirm());
    d.vm->retry();
    d.timers.advance(400ms);
    ASSERT_EQ(d.previews.asked.size(), 2u);
    d.previews.answer(1, R"({"refundAmount":20.0,"refundableRemaining":120.0})");
    d.settle();
    EXPECT_TRUE(d.vm->problemText().isEmpty());
    EXPECT_TRUE(d.vm->canConfirm());
}

// The answer offers no payout, so confirm() closes the dialog at once with a result and never
// calls the payout port, which this test leaves unset.
TEST(RefundDialog, ConfirmAnswersThePreviewedRefund) {
    RefundDialogFixture d;
    QSignalSpy closed(d.vm.get(), &RefundDialogViewModel::closed);
    d.vm->toggle("refundService_32");
    d.vm->setReasonText("  Allergy ");
    d.timers.advance(400ms);
    d.previews.answer(0, R"({"refundAmount":20.0,"refundableRemaining":120.0})");
    d.settle();
    d.vm->confirm();
    ASSERT_EQ(closed.count(), 1);
    ASSERT_TRUE(d.vm->result().has_value());
    EXPECT_EQ(d.vm->result()->refundTotal, Money::fromCents(2000));
    // The spaces around the typed reason are trimmed.
    EXPECT_EQ(d.vm->result()->reason.value_or(""), "Allergy");
    EXPECT_EQ(d.vm->result()->lines->at(0).sourceId, 32);
}

TEST(RefundDialog, PayoutEndsDecideWhetherTheDialogStays) {
    // Both methods are offered and the card is available, so the choice starts on the card and
    // confirm() goes through the payout port.
    const char* offer =
        R"({"refundAmount":20.0,"refundableRemaining":120.0,"allocations":[{"method":"cash","amount":20.0}],
            "payout":{"moneyTotal":20.0,"methods":["cash","credit_card"],"cardAvailable":true}})";
    {
        RefundDialogFixture d;
        // The dialog stays open with the choice moved from card to cash, so staff can confirm
        // again.
        d.payout = []() -> QCoro::Task<terminal::RefundPayoutEnd> { co_return terminal::RefundPayoutEnd::switchToCash; };
        d.vm->toggle("refundService_31");
        d.timers.advance(400ms);
        d.previews.answer(0, offer);
        d.settle();
        EXPECT_TRUE(d.vm->showPayoutChoice());
        EXPECT_EQ(d.vm->payoutChoice()->effective(), "credit_card");
        d.vm->confirm();
        d.settle();
        EXPECT_FALSE(d.vm->submitting());
        EXPECT_FALSE(d.vm->isClosed());
        EXPECT_EQ(d.vm->payoutChoice()->effective(), "cash");
    }
    {
        RefundDialogFixture d;
        d.payout = []() -> QCoro::Task<terminal::RefundPayoutEnd> { co_return terminal::RefundPayoutEnd::booked; };
        d.vm->toggle("refundService_31");
        d.timers.advance(400ms);
        d.previews.answer(0, offer);
        d.settle();
        d.vm->confirm();
        d.settle();
        EXPECT_TRUE(d.vm->isClosed());
        EXPECT_FALSE(d.vm->result().has_value()) << "the payout recorded it; the flow records nothing more";
    }
    {
        // A payout that throws unlocks the dialog and says why.
        RefundDialogFixture d;
        d.payout = []() -> QCoro::Task<terminal::RefundPayoutEnd> {
            throw std::runtime_error("driver broke");
            // Never reached, but the co_return is what makes this lambda a coroutine. The
            // exception is then stored in the task and rendered to whoever awaits it, instead of
            // leaving the call itself.
            co_return terminal::RefundPayoutEnd::stay;
        };
        d.vm->toggle("refundService_31");
        d.timers.advance(400ms);
        d.previews.answer(0, offer);
        d.settle();
        d.vm->confirm();
        d.settle();
        EXPECT_FALSE(d.vm->submitting());
        EXPECT_FALSE(d.vm->isClosed());
        // The preview is still valid after the failure, so confirm stays open for another try, and
        // cancel still works.
        EXPECT_TRUE(d.vm->canConfirm());
        ASSERT_EQ(d.toasts.size(), 1u);
        EXPECT_EQ(d.toasts[0], "Couldn't save this change. Please try again.");
        d.vm->cancel();
        EXPECT_TRUE(d.vm->isClosed());
    }
}
