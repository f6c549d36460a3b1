#pragma once

// A seeded generator of carts for property tests of the pricing rules (and of the checkout, which
// prices the same carts once they are written to a ticket). The same seed gives the same carts on every
// machine: the engine is a fixed-width Mersenne twister and every draw maps its output by hand.

#include "core/pricing/checkout_pricing.h"
#include "support/money_testing.h"

#include <cstdint>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace glimmerpad::test {

struct RandomCart {
    std::vector<double> services;                          // service line prices
    std::vector<std::pair<double, std::int64_t>> products; // unit price, quantity
    std::vector<double> giftCards;                         // gift card amounts sold
    std::vector<double> valuePackages;                     // "value" package prices
    std::vector<double> taxablePackages;                   // other package prices, then certificate prices
};

// The cashier's side of a sale, drawn alongside the cart.
struct RandomChoices {
    double manualDiscount = 0;
    std::optional<double> tierRate;
    std::optional<double> tipRate;
    bool tipBaseIncludesTax = false;
    bool taxExempt = false;
    std::int64_t redeemPoints = 0;
    std::int64_t pointsBalance = 0;
};

class RandomCartGenerator {
public:
    explicit RandomCartGenerator(std::uint64_t seed) : engine_(seed) {}

    // An integer in [lo, hi].
    std::int64_t between(std::int64_t lo, std::int64_t hi) {
        return lo + static_cast<std::int64_t>(engine_() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool chance(int percent) { return between(1, 100) <= percent; }
    // A price in whole cents from 0.01 to `maxDollars`, often a round amount as menus have.
    double price(std::int64_t maxDollars = 300) {
        const std::int64_t c =
            chance(40) ? between(1, maxDollars) * 100 - (chance(50) ? 1 : 0) : between(1, maxDollars * 100);
        return static_cast<double>(c) / 100.0;
    }

    // Services and products always; prepaid lines (gift cards, packages, certificates) only when asked.
    RandomCart cart(int maxServices = 8, int maxProducts = 8, bool withPrepaid = false) {
        RandomCart c;
        for (std::int64_t i = between(0, maxServices); i > 0; --i) {
            c.services.push_back(chance(10) ? 0.0 : price());
        }
        for (std::int64_t i = between(0, maxProducts); i > 0; --i) {
            c.products.emplace_back(price(80), between(1, 4));
        }
        if (withPrepaid) {
            for (std::int64_t i = between(0, 2); i > 0; --i) {
                c.giftCards.push_back(static_cast<double>(between(1, 20) * 500) / 100.0);
            }
            for (std::int64_t i = between(0, 1); i > 0; --i) {
                c.valuePackages.push_back(price(500));
            }
            for (std::int64_t i = between(0, 2); i > 0; --i) {
                c.taxablePackages.push_back(price(400));
            }
        }
        return c;
    }

    RandomChoices choices(const RandomCart& cart) {
        RandomChoices ch;
        double base = 0;
        for (double s : cart.services) {
            base += s;
        }
        for (const auto& [unit, qty] : cart.products) {
            base += unit * static_cast<double>(qty);
        }
        if (chance(40)) {
            ch.manualDiscount =
                static_cast<double>(between(0, static_cast<std::int64_t>(base * 100.0 * 0.6) + 1)) / 100.0;
        }
        if (chance(40)) {
            ch.tierRate = static_cast<double>(between(0, 20)) / 100.0;
        }
        if (chance(60)) {
            ch.tipRate = static_cast<double>(between(0, 25)) / 100.0;
        }
        ch.tipBaseIncludesTax = chance(50);
        ch.taxExempt = chance(10);
        if (chance(30)) {
            ch.pointsBalance = between(0, 5000);
            ch.redeemPoints = between(0, 6000);
        }
        return ch;
    }

    std::mt19937_64& engine() { return engine_; }

private:
    std::mt19937_64 engine_;
};

// The pricing input of a cart under a store with 8.25 % service tax, 7 % product tax, 100 points to the
// dollar and a minimum of 50 points.
inline pricing::CheckoutPricingInput pricingInputOf(const RandomCart& cart, const RandomChoices& ch = {}) {
    pricing::CheckoutPricingInput in;
    in.serviceLinePrices = usd(cart.services);
    for (const auto& [unit, qty] : cart.products) {
        in.productLinePrices.push_back(usd(unit * static_cast<double>(qty)));
    }
    for (double g : cart.giftCards) {
        in.giftCards += usd(g);
    }
    for (double p : cart.valuePackages) {
        in.packages += usd(p);
    }
    in.taxablePackageLinePrices = usd(cart.taxablePackages);
    in.manualDiscountAmount = usd(ch.manualDiscount);
    in.tierDiscountRate = ch.tierRate;
    in.serviceTaxRate = 0.0825;
    in.productTaxRate = 0.07;
    in.taxExempt = ch.taxExempt;
    in.tipBaseIncludesTax = ch.tipBaseIncludesTax;
    in.tipRate = ch.tipRate;
    in.redeemPoints = ch.redeemPoints;
    in.pointsBalance = ch.pointsBalance;
    in.loyaltyRedeemPointsPerDollar = 100;
    in.loyaltyMinRedeemPoints = 50;
    return in;
}

} // namespace glimmerpad::test
