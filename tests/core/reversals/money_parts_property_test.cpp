// Random sales, refunds and exchange give-backs under each way a store adjusts its tenders: whatever
// the figures, the parts a sale, a refund or a give-back is split into add up to the whole in cents.

#include "core/database/tables/store_settings_table.h"
#include "core/pricing/checkout_pricing.h"
#include "core/pricing/random_cart.h"
#include "core/pricing/tender_adjustment.h"
#include "core/reversals/exchange_settlement.h"
#include "core/reversals/refund_allocation.h"
#include "support/money_testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glimmerpad::test {
namespace {

using network::TenderCapacity;

Money sumOf(const std::vector<Money>& parts) {
    Money sum;
    for (Money m : parts)
        sum += m;
    return sum;
}

// The sale's tenders as a refund sees them: what each leg took, adjustment included, and its bill.
struct PaidTenders {
    std::vector<TenderCapacity> cashLike;
    std::vector<TenderCapacity> storedValue;
    Money total;
};

PaidTenders payRandomly(RandomCartGenerator& gen, const pricing::CheckoutQuote& q, pricing::PricingAdjustmentMode mode,
                        double rate) {
    const char* methods[] = {"cash", "credit_card", "gift_card", "custom:Check"};
    std::vector<pricing::TenderLegAmount> legs;
    std::int64_t left = q.amountDue.cents();
    while (left > 0) {
        const std::int64_t part = gen.chance(35) ? left : gen.between(1, left);
        legs.push_back({Money::fromCents(part), methods[gen.between(0, 3)]});
        left -= part;
    }
    const pricing::TenderAdjustment adjusted =
        pricing::adjustTenders(legs, mode, q.adjustableBase, rate, q.tipAmount, q.total);
    PaidTenders out;
    for (std::size_t i = 0; i < legs.size(); ++i) {
        const Money bill = legs[i].amount;
        const Money tendered = bill + adjusted.legs[i].adjustment;
        out.total += tendered;
        if (legs[i].method == "gift_card")
            out.storedValue.push_back(TenderCapacity{"gift_card", static_cast<std::int64_t>(i + 1), tendered, bill, {}});
        else
            out.cashLike.push_back(TenderCapacity{legs[i].method, std::nullopt, tendered, bill, {}});
    }
    return out;
}

TEST(MoneyParts, SalesRefundsAndGiveBacksAddUpToTheWholeInCents) {
    const struct {
        const char* name;
        std::uint64_t seed;
        const char* mode;
        pricing::PricingAdjustmentMode adjustment;
        double rate;
    } cases[] = {
        {"no adjustment", 31, "none", pricing::PricingAdjustmentMode::none, 0},
        {"card surcharge", 32, "surcharge", pricing::PricingAdjustmentMode::surcharge, 0.035},
        {"cash discount", 33, "cash_discount", pricing::PricingAdjustmentMode::cashDiscount, 0.04},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db::StoreSetting store;
        store.pricingAdjustmentMode = c.mode;
        store.surchargeRate = c.adjustment == pricing::PricingAdjustmentMode::surcharge ? c.rate : 0;
        store.cashDiscountRate = c.adjustment == pricing::PricingAdjustmentMode::cashDiscount ? c.rate : 0;
        RandomCartGenerator gen(c.seed);
        for (int i = 0; i < 300; ++i) {
            SCOPED_TRACE(i);
            const RandomCart cart = gen.cart(6, 6, gen.chance(30));
            const pricing::CheckoutQuote q = priceCheckout(pricingInputOf(cart, gen.choices(cart)));

            // The sale: its total is its parts, and the discount its line shares.
            EXPECT_EQ(q.total, q.discountedServicesSubtotal + q.discountedProductsSubtotal + q.giftCardSubtotal +
                                   q.packageSubtotal + q.taxablePackageSubtotal + q.tax + q.packageTax + q.tipAmount);
            EXPECT_EQ(sumOf(q.serviceDiscountShares) + sumOf(q.productDiscountShares),
                      min(q.effectiveDiscountAmount, q.discountBase));
            EXPECT_EQ(sumOf(q.serviceLineTaxes) + sumOf(q.productLineTaxes), q.tax);

            const PaidTenders paid = payRandomly(gen, q, c.adjustment, c.rate);
            if (!paid.total.isPositive())
                continue;

            // A refund of any amount, up to a little beyond what was paid: its shares are the amount,
            // no tender gives back more than it holds, and its payment rows are the amount again.
            const Money amount = Money::fromCents(gen.between(1, paid.total.cents() + 500));
            const auto shares = network::allocateRefund(paid.cashLike, "cash", paid.storedValue, amount);
            Money shared, residual;
            for (const auto& s : shares)
                (s.residual ? residual : shared) += s.amount;
            EXPECT_EQ(shared + residual, amount);
            EXPECT_EQ(residual, max(Money(), amount - paid.total));
            std::vector<TenderCapacity> all = paid.cashLike;
            all.insert(all.end(), paid.storedValue.begin(), paid.storedValue.end());
            for (bool payout : {false, true}) {
                Money rows;
                for (const auto& r : network::reversalPaymentRows(shares, all, payout, "credit_card"))
                    rows += r.amount + r.adjustment;
                EXPECT_EQ(rows, amount) << (payout ? "merged into one payout" : "row by row");
            }

            // An exchange that gives back bill-space money: its legs carry that bill and the net is
            // exactly what the legs give back, adjustments included.
            network::GiveBackTenders tenders;
            tenders.cashLike = paid.cashLike;
            tenders.storedValue = paid.storedValue;
            const Money bill = Money::fromCents(gen.between(1, paid.total.cents() + 500));
            const auto settled = network::resolveExchangeSettlement(std::nullopt, store, -bill, tenders);
            Money legBill, legTotal;
            for (const auto& leg : settled.legs) {
                legBill += leg.amount;
                legTotal += leg.total();
            }
            EXPECT_EQ(legBill, bill);
            EXPECT_EQ(settled.netAmount, -legTotal);
        }
    }
}

} // namespace
} // namespace glimmerpad::test
