/*
 * Checks rules that must hold for any sale by pricing many random carts instead of fixed examples.
 * A seeded generator supplies carts and choices, pricingInputOf turns them into input, and the
 * quotes are compared with each other or with sums of their own parts. The last test carries the
 * amount due on into tender evaluation. Comparisons are made in integer cents, so no rounding
 * error of the tests themselves can hide or cause a difference.
 */
#include "core/pricing/checkout_pricing.h"
#include "core/pricing/payment_evaluation.h"
#include "random_cart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

using namespace glimmerpad::pricing;
using glimmerpad::test::pricingInputOf;
using glimmerpad::test::RandomCart;
using glimmerpad::test::RandomCartGenerator;
using glimmerpad::test::RandomChoices;

namespace {

// Carts tried per property. The loop index is put in the trace, so a failure names the cart in the
// seeded sequence.
constexpr int kCarts = 400;

using glimmerpad::Money;

std::int64_t cents(Money m) {
    return m.cents();
}

std::int64_t centsSum(const std::vector<Money>& values) {
    std::int64_t sum = 0;
    for (Money v : values) {
        sum += v.cents();
    }
    return sum;
}

std::vector<Money> sorted(std::vector<Money> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The figures a cashier sees; per-line lists are compared as multisets since the lines moved.
void expectSameFigures(const CheckoutQuote& a, const CheckoutQuote& b) {
    // The JSON holds the summed figures but not the per-line lists, so those are compared
    // separately below.
    EXPECT_EQ(checkoutQuoteJson(a).dump(), checkoutQuoteJson(b).dump());
    EXPECT_EQ(sorted(a.serviceLineTaxes), sorted(b.serviceLineTaxes));
    EXPECT_EQ(sorted(a.productLineTaxes), sorted(b.productLineTaxes));
    EXPECT_EQ(sorted(a.serviceDiscountShares), sorted(b.serviceDiscountShares));
    EXPECT_EQ(sorted(a.productDiscountShares), sorted(b.productDiscountShares));
    EXPECT_EQ(sorted(a.packageLineTaxes), sorted(b.packageLineTaxes));
}

} // namespace

// Reordering the lines of a cart changes nothing the cashier sees.
TEST(PricingProperties, LineOrderDoesNotChangeTheQuote) {
    RandomCartGenerator gen(20240517);
    for (int i = 0; i < kCarts; ++i) {
        const RandomCart cart = gen.cart(8, 8, true);
        // Drawn once and used for both carts, so the line order is the one thing that differs
        // between the two quotes.
        const RandomChoices choices = gen.choices(cart);
        RandomCart shuffled = cart;
        // Shuffling draws from the generator's own engine, so it also affects the carts that
        // follow.
        std::shuffle(shuffled.services.begin(), shuffled.services.end(), gen.engine());
        std::shuffle(shuffled.products.begin(), shuffled.products.end(), gen.engine());
        std::reverse(shuffled.taxablePackages.begin(), shuffled.taxablePackages.end());
        SCOPED_TRACE(i);
        expectSameFigures(priceCheckout(pricingInputOf(cart, choices)),
                          priceCheckout(pricingInputOf(shuffled, choices)));
    }
}

// The quote's parts add up to its figures to the cent.
TEST(PricingProperties, QuoteAddsUpToTheCent) {
    RandomCartGenerator gen(7);
    for (int i = 0; i < kCarts; ++i) {
        const RandomCart cart = gen.cart(8, 8, gen.chance(30));
        const CheckoutPricingInput in = pricingInputOf(cart, gen.choices(cart));
        const CheckoutQuote q = priceCheckout(in);
        SCOPED_TRACE(i);

        const std::int64_t services = cents(q.rawServicesSubtotal);
        const std::int64_t products = cents(q.rawProductsSubtotal);
        // A discount can be larger than the lines it applies to; the shares then cover those lines
        // and no more.
        const std::int64_t discount = std::min(cents(q.effectiveDiscountAmount), services + products);
        EXPECT_EQ(centsSum(q.serviceDiscountShares) + centsSum(q.productDiscountShares), discount);
        EXPECT_EQ(services - centsSum(q.serviceDiscountShares), cents(q.discountedServicesSubtotal));
        EXPECT_EQ(products - centsSum(q.productDiscountShares), cents(q.discountedProductsSubtotal));
        // No line may be discounted below zero or get a negative share, which correct sums alone
        // would not reveal.
        for (std::size_t k = 0; k < in.serviceLinePrices.size(); ++k) {
            EXPECT_LE(cents(q.serviceDiscountShares[k]), cents(in.serviceLinePrices[k]));
            EXPECT_GE(q.serviceDiscountShares[k].cents(), 0);
        }

        EXPECT_EQ(cents(q.serviceTax), centsSum(q.serviceLineTaxes));
        EXPECT_EQ(cents(q.productTax), centsSum(q.productLineTaxes));
        // Package tax is not part of this figure and enters the adjustable base as its own term.
        EXPECT_EQ(cents(q.tax), cents(q.serviceTax) + cents(q.productTax));
        EXPECT_EQ(cents(q.adjustableBase), cents(q.discountedServicesSubtotal) + cents(q.discountedProductsSubtotal) +
                                               cents(q.taxablePackageSubtotal) + cents(q.tax) + cents(q.packageTax));
        EXPECT_EQ(cents(q.total),
                  cents(q.adjustableBase) + cents(q.giftCardSubtotal) + cents(q.packageSubtotal) + cents(q.tipAmount));
        EXPECT_LE(cents(q.pointsValue), cents(q.total));
        EXPECT_EQ(cents(q.amountDue), std::max<std::int64_t>(cents(q.total) - cents(q.pointsValue), 0));
    }
}

// Without a discount, tip or points, a cart priced in two parts costs what it costs whole.
TEST(PricingProperties, SplittingACartKeepsItsTotal) {
    RandomCartGenerator gen(99);
    for (int i = 0; i < kCarts; ++i) {
        const RandomCart cart = gen.cart(8, 8, true);
        RandomCart left;
        RandomCart right;
        // Each line lands wholly on one side. Since tax is rounded per line, the two halves round
        // exactly as the whole does.
        for (double s : cart.services) {
            (gen.chance(50) ? left : right).services.push_back(s);
        }
        for (const auto& p : cart.products) {
            (gen.chance(50) ? left : right).products.push_back(p);
        }
        for (double t : cart.taxablePackages) {
            (gen.chance(50) ? left : right).taxablePackages.push_back(t);
        }
        // Gift cards and value packages are handed over undivided, one to each side, so nothing is
        // counted twice.
        left.giftCards = cart.giftCards;
        right.valuePackages = cart.valuePackages;
        SCOPED_TRACE(i);
        // No choices are passed: a discount or tip is rounded on a whole sale, and splitting could
        // shift a cent.
        const auto total = [](const RandomCart& c) { return cents(priceCheckout(pricingInputOf(c)).total); };
        EXPECT_EQ(total(cart), total(left) + total(right));
    }
}

// Paying what is due in any split of cash, card and custom tenders is exact, leaves nothing open
// and, without an adjustment, charges exactly what is due.
TEST(PricingProperties, AnyTenderSplitOfTheAmountDueIsExact) {
    RandomCartGenerator gen(4242);
    for (int i = 0; i < kCarts; ++i) {
        const RandomCart cart = gen.cart(6, 6, false);
        const CheckoutQuote q = priceCheckout(pricingInputOf(cart, gen.choices(cart)));
        std::int64_t left = cents(q.amountDue);
        std::vector<TenderLegInput> legs;
        const char* methods[] = {"cash", "credit_card", "custom:Venmo"};
        while (left > 0) {
            // A part is at least one cent and at most what is left, so the loop ends with legs
            // adding up to the amount due. If nothing is due there are no legs, and the evaluation
            // must still be exact.
            const std::int64_t part = gen.chance(30) ? left : gen.between(1, left);
            legs.push_back(
                {glimmerpad::Money::fromCents(part), std::nullopt, methods[gen.between(0, 2)], std::nullopt});
            left -= part;
        }
        SCOPED_TRACE(i);
        const TenderEvaluation none = evaluateTender(legs, PricingAdjustmentMode::none, false, q.adjustableBase,
                                                     q.amountDue, 0, q.tipAmount, q.total);
        EXPECT_EQ(none.status, PaymentStatus::exact);
        EXPECT_EQ(none.remaining, glimmerpad::Money());
        EXPECT_EQ(none.adjustment.totalCharge, q.amountDue);
        EXPECT_EQ(none.changeDue, glimmerpad::Money());

        // With a 3 % surcharge each card leg rounds its own share: the split costs within a cent per leg
        // of what one card leg for the whole would.
        std::vector<TenderLegAmount> split;
        std::int64_t cardCents = 0;
        for (const auto& leg : legs) {
            if (leg.method == std::string("credit_card")) {
                split.push_back({leg.amount, leg.method});
                cardCents += leg.amount.cents();
            }
        }
        // Returns just the surcharge in cents, so the split and the single leg are measured with
        // the same base, rate, tip and total.
        const auto surcharge = [&](const std::vector<TenderLegAmount>& l) {
            return adjustTenders(l, PricingAdjustmentMode::surcharge, q.adjustableBase, 0.03, q.tipAmount, q.total)
                .surcharge.cents();
        };
        const std::int64_t whole = surcharge({{glimmerpad::Money::fromCents(cardCents), "credit_card"}});
        // Rounding can move each leg by a fraction of a cent, so the allowance grows with the
        // number of card legs. Without card legs it is 0, and both surcharges must be equal.
        EXPECT_LE(std::abs(surcharge(split) - whole), static_cast<std::int64_t>(split.size()));
    }
}
