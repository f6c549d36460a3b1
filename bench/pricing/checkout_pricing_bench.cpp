// Pricing speed: a 30-line cart (20 services, 10 products) with a tier discount, a tip on the taxed
// services and points, priced whole; and the tender evaluation of three legs on it.
// Goal: pricing a 30-line cart at most 50 µs.

#include "core/pricing/checkout_pricing.h"
#include "core/pricing/payment_evaluation.h"

#include <benchmark/benchmark.h>

using namespace glimmerpad::pricing;
using glimmerpad::Money;

namespace {

// Prices a fixed cart repeatedly, then evaluates a split payment against the resulting quote. The
// cart is built and, for the tender benchmark, priced before the timed loop, so only the call
// under test is measured. Service prices climb from 25.00 to 89.03; product lines multiply a unit
// price by 1, 2 or 3, so the third is 11.49 times 3, or 34.47.
CheckoutPricingInput thirtyLineCart() {
    CheckoutPricingInput in;
    for (int i = 0; i < 20; ++i) {
        in.serviceLinePrices.push_back(glimmerpad::Money::fromDollarsChecked(25.00 + 3.37 * i));
    }
    for (int i = 0; i < 10; ++i) {
        in.productLinePrices.push_back(glimmerpad::Money::fromDollarsChecked((8.99 + 1.25 * i) * (1 + i % 3)));
    }
    in.tierDiscountRate = 0.10;
    in.manualDiscountAmount = glimmerpad::Money::fromCents(1234);
    in.serviceTaxRate = 0.0825;
    in.productTaxRate = 0.07;
    in.tipBaseIncludesTax = true;
    in.tipRate = 0.18;
    in.redeemPoints = 450;
    in.pointsBalance = 2000;
    in.loyaltyRedeemPointsPerDollar = 100;
    in.loyaltyMinRedeemPoints = 100;
    return in;
}

void BM_PriceThirtyLineCart(benchmark::State& state) {
    const CheckoutPricingInput in = thirtyLineCart();
    for (auto _ : state) {
        CheckoutQuote quote = priceCheckout(in);
        benchmark::DoNotOptimize(quote);
    }
}
BENCHMARK(BM_PriceThirtyLineCart)->Unit(benchmark::kMicrosecond);

void BM_EvaluateThreeTenderLegs(benchmark::State& state) {
    const CheckoutQuote q = priceCheckout(thirtyLineCart());
    // The first two legs are 50.00 and 100.00, and the last takes the amount due less 150.00. The
    // three therefore add up to the quote exactly, even if the cart or its discounts change.
    const std::vector<TenderLegInput> legs{
        {Money::fromCents(5000), StoredValueCard{Money::fromCents(8000), std::nullopt, 4, StoredValueTender::giftCard},
         "gift_card", std::nullopt},
        {Money::fromCents(10000), std::nullopt, "credit_card", std::nullopt},
        {q.amountDue - Money::fromCents(15000), std::nullopt, "cash", Money::fromCents(100000)},
    };
    for (auto _ : state) {
        // Base, amount due, tip and total come from the same quote, which keeps the arguments
        // consistent with the legs.
        TenderEvaluation e = evaluateTender(legs, PricingAdjustmentMode::surcharge, false, q.adjustableBase, q.amountDue, 0.03,
                                            q.tipAmount, q.total);
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_EvaluateThreeTenderLegs)->Unit(benchmark::kMicrosecond);

} // namespace
