// The package refund dialog: the amount priced again after a pause in typing, only the newest answer
// used, the ceiling and the commission cap, and a refused preview putting the last priced amount back.

#include "core/observability/obs_event.h"
#include "core/network/http/api_error.h"
#include "features/customers/presentation/package_refund_dialog_view_model.h"
#include "manual_timers.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "wait.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::customers;

namespace {

// A preview as the primary answers it, with the members every reply carries filled in when left out.
PackageRefundPreviewDto refundPreviewOf(const char* json) {
    // Only absent members are filled in, so JSON that names either one keeps its own value:
    // kRefundOpening stays with sellerActive true, while the bench's default answer gets false.
    models::Json j = models::Json::parse(json);
    if (!j.contains("suggestedClawback"))
        j["suggestedClawback"] = 0;
    if (!j.contains("sellerActive"))
        j["sellerActive"] = false;
    return PackageRefundPreviewDto::fromJson(glimmerpad::test::jsonView(j));
}

// A dialog over a preview the test answers: each ask is kept, answered when the test says.
struct RefundBench {
    AppLocalizations catalogue{nullptr};
    AppToast toast{nullptr};
    // Time moves only when a test calls advance, so the typing pause can be checked to the
    // millisecond without real waiting.
    test::ManualTimers timers;
    std::vector<obs::ObsEventDraft> events;
    std::vector<Money> asked;
    // The default answer echoes the asked amount as refundRealFor, which overwrites the 40 in the
    // JSON, so each answer matches its own ask. The clawback of 6, the commission of 12 and the
    // ceiling of 50 stay the same whatever is asked.
    std::function<QCoro::Task<PackageRefundPreviewDto>(Money)> answer = [](Money m) {
        PackageRefundPreviewDto p = refundPreviewOf(R"({"suggestedRefund": 40, "saleCommission": 12, "clawbackFor": 6,
            "refundRealFor": 40, "maxRefund": 50})");
        p.refundRealFor = m;
        return test::ready(p);
    };

    RefundBench() {
        setActiveLanguage(AppLanguage::English);
        toast.attachHost();
    }
    // The view model is handed pointers to the catalogue and toast and callbacks that capture the
    // bench, so the bench must outlive it. The tests declare the bench first, which destroys it
    // last.
    std::unique_ptr<PackageRefundDialogViewModel> open(const char* opening) {
        ScreenServices s;
        s.localizations = &catalogue;
        s.toast = &toast;
        s.timers = timers.factory();
        s.report = [this](obs::ObsEventDraft d) { events.push_back(std::move(d)); };
        return std::make_unique<PackageRefundDialogViewModel>(
            s, refundPreviewOf(opening),
            [this](Money m) {
                asked.push_back(m);
                // The member is read at the time of the call, so a test can replace answer while
                // the dialog is open and the next ask uses the new one.
                return answer(m);
            },
            [](std::exception_ptr e) {
                // Only refund_exceeds_paid gets words here; other failures give an empty string.
                // The tests use that to reach both failure paths, a toast with a report and a
                // silent return to the last priced amount.
                return network::replyCode(e) == "refund_exceeds_paid" ? QStringLiteral("Too much") : QString();
            });
    }
};

// The figures agree with each other: 60 paid less a deduction of 20 gives the suggested 40. There
// is no refundRealFor, clawbackFor or maxRefund, so those have to come from the first ask.
const char* kRefundOpening = R"({"suggestedRefund": 40, "saleCommission": 12, "paidAmount": 60, "deduction": 20,
    "refundBasis": "sessions", "sellerName": "Mia", "sellerActive": true})";

} // namespace

TEST(PackageRefundDialog, PricesTheAmountOnceTypingPausesAndUsesOnlyTheNewestAnswer) {
    RefundBench bench;
    auto vm = bench.open(kRefundOpening);
    ASSERT_EQ(bench.asked.size(), 1u) << "the suggestion is priced at once";
    EXPECT_EQ(vm->amountText(), QStringLiteral("40.00"));
    EXPECT_EQ(vm->clawbackText(), QStringLiteral("6.00"));
    EXPECT_TRUE(vm->canRefund());
    // Each entry restarts the pause. With a timer left running from the first entry, 150 ms would
    // pass during the second and an extra price would be asked for.
    for (const char* typed : {"12.3", "12.34", "12.35"}) {
        vm->setAmountText(QString::fromLatin1(typed));
        bench.timers.advance(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(bench.asked.size(), 1u) << "nothing while typing";
    EXPECT_TRUE(vm->loading());
    EXPECT_FALSE(vm->canRefund());
    EXPECT_EQ(vm->clawbackText(), QString()) << "the clawback waits for the new figures";
    // The last entry was already 100 ms old, so these 50 ms complete the 150 ms pause and exactly
    // one ask goes out, for 12.35.
    bench.timers.advance(std::chrono::milliseconds(50));
    ASSERT_EQ(bench.asked.size(), 2u);
    EXPECT_EQ(bench.asked.back(), Money::fromCents(1235));
    EXPECT_TRUE(vm->canRefund());

    // Typing back the last priced amount restores its figures without asking again.
    vm->setAmountText(QStringLiteral("12.36"));
    // 12.36 starts a new pause, but 12.35 is the amount last priced, so typing it back has to
    // cancel that pause. Otherwise the 500 ms below would bring a third ask.
    vm->setAmountText(QStringLiteral("12.35"));
    bench.timers.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(bench.asked.size(), 2u);
    EXPECT_EQ(vm->clawbackText(), QStringLiteral("6.00"));

    // A blank amount asks nothing and cannot be refunded.
    vm->setAmountText(QStringLiteral(" "));
    bench.timers.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(bench.asked.size(), 2u);
    EXPECT_FALSE(vm->canRefund());
    EXPECT_EQ(vm->refundError(), QString());

    // A price that fails without words of its own puts the last priced amount back.
    bench.answer = [](Money) {
        return []() -> QCoro::Task<PackageRefundPreviewDto> {
            // The co_return after the throw is never reached, but it makes the lambda a coroutine.
            // The error is then kept in the task and surfaces when it is awaited, as a network
            // failure would, not out of the call itself.
            throw network::ApiError(network::ApiErrorKind::connectionError, {}, std::nullopt, "gone");
            co_return PackageRefundPreviewDto();
        }();
    };
    vm->setAmountText(QStringLiteral("20"));
    bench.timers.advance(std::chrono::milliseconds(150));
    ASSERT_EQ(bench.asked.size(), 3u);
    EXPECT_EQ(vm->amountText(), QStringLiteral("12.35"));
    EXPECT_FALSE(vm->canRetry()) << "a priced amount is back, nothing to retry";
    EXPECT_TRUE(vm->canRefund());
    EXPECT_TRUE(bench.events.empty()) << "the money-failure notifier files it, not the dialog";

    // With nothing priced yet, a failed price offers Retry.
    RefundBench first;
    // The failing answer is in place before the dialog opens, so the ask made on opening fails and
    // there is no earlier amount to go back to.
    first.answer = bench.answer;
    auto unpriced = first.open(kRefundOpening);
    EXPECT_TRUE(unpriced->canRetry());
    EXPECT_FALSE(unpriced->canRefund());
}

TEST(PackageRefundDialog, TheCeilingAndTheCommissionCapDecideTheRefundButton) {
    RefundBench bench;
    auto vm = bench.open(kRefundOpening);
    // Types an amount and lets the whole 150 ms pause run out, so the checks after it see figures
    // priced for that amount.
    const auto priced = [&](const char* typed) {
        vm->setAmountText(QString::fromLatin1(typed));
        bench.timers.advance(std::chrono::milliseconds(150));
    };
    priced("50.01");
    EXPECT_EQ(vm->refundError(), QString()) << "one cent above the ceiling is accepted";
    EXPECT_TRUE(vm->canRefund());
    // The bench prices this amount like the others, so the error comes from the dialog comparing
    // it with maxRefund. The ceiling is 50.00 with one cent allowed: 50.01 passes and 50.02 does
    // not.
    priced("50.02");
    EXPECT_EQ(vm->refundError(), QStringLiteral("This refund is more than the customer paid for the package. Lower the amount."));
    EXPECT_FALSE(vm->canRefund());
    // An amount under the ceiling clears the refund error, so the clawback checks below turn on
    // the clawback alone. The result at the end is built from this 45 as well.
    priced("45");
    EXPECT_EQ(vm->ceilingLine(), QStringLiteral("The customer paid $50.00. The refund cannot be more."));
    for (const char* ok : {"12.00", "0"}) {
        vm->setClawbackText(QString::fromLatin1(ok));
        EXPECT_EQ(vm->clawbackError(), QString()) << ok;
        EXPECT_TRUE(vm->canRefund()) << ok;
    }
    // Both ends of the range are allowed, 0 and the sale commission of 12.00. One cent over, a
    // negative and an empty field are refused; empty does not count as 0.
    for (const char* bad : {"12.01", "-1", ""}) {
        vm->setClawbackText(QString::fromLatin1(bad));
        EXPECT_EQ(vm->clawbackError(), QStringLiteral("From 0 up to $12.00, the seller's commission on this sale.")) << bad;
        EXPECT_FALSE(vm->canRefund()) << bad;
    }
    vm->setClawbackText(QStringLiteral("5"));
    vm->setReason(QStringLiteral("   "));
    ASSERT_TRUE(vm->result());
    EXPECT_EQ(vm->result()->refundAmount, Money::fromCents(4500));
    EXPECT_EQ(vm->result()->clawbackAmount, Money::fromCents(500));
    // The amount the figures were priced for goes along with the chosen one; both are 45.00
    // because the bench echoes what was asked.
    EXPECT_EQ(vm->result()->refundRealFor, Money::fromCents(4500));
    EXPECT_FALSE(vm->result()->reason) << "a reason of spaces is none";
    EXPECT_EQ(vm->sellerLine(), QStringLiteral("Sold by Mia"));
    ASSERT_EQ(vm->breakdown().size(), 2);
    // The second row is the opening preview's deduction of 20, shown as a negative, and its note
    // follows from the refundBasis of sessions.
    EXPECT_EQ(vm->breakdown()[1].toMap().value("value").toString(), QStringLiteral("-$20.00"));
    EXPECT_EQ(vm->breakdown()[1].toMap().value("note").toString(), QStringLiteral("Prorated by sessions remaining"));
}

TEST(PackageRefundDialog, ARefusedPricePutsTheLastPricedAmountBackAndAnOldPrimaryCannotRefund) {
    RefundBench bench;
    auto vm = bench.open(kRefundOpening);
    // Set after opening, so the suggestion of 40 has already been priced and is the amount to
    // return to once 70 is refused.
    bench.answer = [](Money) {
        network::ApiReply reply;
        reply.status = 409;
        reply.body = R"({"error":"refund_exceeds_paid"})";
        return test::failed<PackageRefundPreviewDto>(
            std::make_exception_ptr(network::ApiError(network::ApiErrorKind::badResponse, {}, reply, "refused")));
    };
    vm->setAmountText(QStringLiteral("70"));
    bench.timers.advance(std::chrono::milliseconds(150));
    EXPECT_EQ(bench.toast.message(), QStringLiteral("Too much"));
    EXPECT_EQ(vm->amountText(), QStringLiteral("40.00")) << "back to the amount the primary priced";
    EXPECT_EQ(vm->clawbackText(), QStringLiteral("6.00"));
    EXPECT_TRUE(vm->canRefund());
    ASSERT_FALSE(bench.events.empty());
    // A refusal that has words is shown and reported by the dialog itself, unlike the wordless
    // failure in the first test, which leaves events empty.
    EXPECT_EQ(bench.events.back().context.value("reason", ""), "package_refund_preview_failed");

    RefundBench old;
    // This reply has no refundRealFor, clawbackFor or maxRefund. Without them the dialog treats
    // the primary as old and blocks the refund, even though the preview call itself succeeded.
    old.answer = [](Money) { return test::ready(refundPreviewOf(R"({"suggestedRefund": 40, "saleCommission": 12})")); };
    auto dated = old.open(kRefundOpening);
    EXPECT_TRUE(dated->oldPrimary());
    EXPECT_FALSE(dated->clawbackEnabled());
    EXPECT_FALSE(dated->canRefund());

    RefundBench zero;
    auto none = zero.open(R"({"suggestedRefund": 0, "saleCommission": 12})");
    EXPECT_TRUE(zero.asked.empty()) << "a suggestion of 0.00 is not priced";
    EXPECT_FALSE(none->clawbackEnabled());
    EXPECT_FALSE(none->canRefund());
}
