// The checkout dialog: building and serialising the quote request of a 50-line sale, and what a
// quote notification costs the screen with 60 lines (the rows, totals and tip pills it re-reads).

#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "support/checkout_lines.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace glimmerpad;
using namespace glimmerpad::checkout;

namespace {

// The request is built once outside the loop. Each pass times a copy of it, the conversion to JSON
// and the dump to text.
void BM_QuoteRequest50Lines(benchmark::State& state) {
    CheckoutQuoteRequest request;
    request.lines = bench::checkoutBenchLines(50);
    request.customerId = 7;
    request.tip = CheckoutQuoteTip{0.18, false, Money()};
    for (auto _ : state) {
        CheckoutQuoteRequest copy = request;
        std::string text = copy.toJson().dump();
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_QuoteRequest50Lines)->Unit(benchmark::kMicrosecond);

// Answers quotes without a client: the base is given nullptr, and the override uses neither its
// arguments nor the base.
struct AnsweredQuotes : CheckoutQuoteRepository {
    AnsweredQuotes() : CheckoutQuoteRepository(nullptr) {}
    // Nothing is awaited in here, so the answer is ready as soon as the call returns.
    QCoro::Task<CheckoutQuoteResult> quoteRequest(CheckoutQuoteRequest, std::chrono::milliseconds) override {
        nlohmann::ordered_json o;
        // The amounts are placeholders that need not add up: each of these is 1, while the total
        // and the amount due are 2500.
        for (const char* key : {"rawSubtotal", "discountBase", "tierDiscountAmount", "manualDiscountAmount",
                                "effectiveDiscountAmount", "tipBase", "tipAmount", "serviceTax", "productTax",
                                "maxRedeemablePoints", "appliedRedeemPoints", "pointsValue", "rawServicesSubtotal",
                                "rawProductsSubtotal", "giftCardSubtotal", "packageSubtotal",
                                "discountedServicesSubtotal", "discountedProductsSubtotal", "tax", "surcharge"})
            o[key] = 1;
        o["total"] = 2500;
        o["amountDue"] = 2500;
        // Goes through text and the model's own reader, so the result is decoded as a reply body
        // would be.
        co_return glimmerpad::models::json::readBody<CheckoutQuoteResult>(o.dump());
    }
};

void BM_QuoteNotificationRerender60Lines(benchmark::State& state) {
    CheckoutDialogInputs in;
    in.lines = bench::checkoutBenchLines(60);
    CheckoutDialogServices s;
    s.quotes = std::make_shared<AnsweredQuotes>();
    CheckoutDialogViewModel vm(std::move(in), std::move(s));
    vm.start();
    // Lets the work that start() queued run before the loop, so it does not fall into the first
    // timed pass.
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // What the screen reads again when the view-model says it changed.
        emit vm.changed();
        // No view is connected here, so the getters are called by hand after the signal; what is
        // timed is the signal plus these five reads.
        auto rows = vm.itemSections();
        auto totals = vm.summaryRows();
        auto tips = vm.tipOptions();
        auto due = vm.dueText();
        auto total = vm.totalText();
        // Keeps the compiler from dropping results that nothing else reads.
        benchmark::DoNotOptimize(rows);
        benchmark::DoNotOptimize(totals);
        benchmark::DoNotOptimize(tips);
        benchmark::DoNotOptimize(due);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_QuoteNotificationRerender60Lines)->Unit(benchmark::kMicrosecond);

} // namespace
