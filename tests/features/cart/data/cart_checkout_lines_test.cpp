// The cart's lines as the checkout dialog takes them.

#include "features/cart/data/cart_checkout_lines.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace glimmerpad::test {
namespace {

// Builds cart items by hand and checks the lines the checkout dialog gets from them, with no store
// or primary involved. Service, product and sale items go through separate builders, and
// buildCartCheckoutLines() runs over a whole cart state and sorts its items into one list for each
// kind. Line keys are made from the cart item's id, so cartLineIdOfKey() can lead from a dialog
// line back to its item. An item with a ticket line id counts as already written and is no longer
// new.
CartItem serviceItem(std::int64_t id, std::int64_t cents) {
    CartItem i;
    i.id = id;
    i.kind = CartItemKind::service;
    i.service = CartService{7, "Cut", Money::fromCents(cents), "fixed", 1, Money::fromCents(250), QString("flat"), 0.1};
    return i;
}

CartItem productItem(std::int64_t id) {
    CartItem i;
    i.id = id;
    i.kind = CartItemKind::product;
    i.product = CartProduct{8, "Shampoo", Money::fromCents(1200), "fixed"};
    return i;
}

TEST(CartCheckoutLines, ServiceLinesCarryRedemptionsCommissionAndKeys) {
    CartItem plain = serviceItem(1, 4000);
    CartItem fromPackage = serviceItem(2, 5000);
    // The customer's packages below hold 70 but not 71, so this line finds its package and the
    // next one does not.
    fromPackage.redeemPackageId = 70;
    CartItem gonePackage = serviceItem(3, 5000);
    gonePackage.redeemPackageId = 71;
    CartItem certificate = serviceItem(4, 5000);
    certificate.voucherId = 90;
    certificate.voucherSerial = QString("GC-1");
    certificate.customPrice = Money::fromCents(3000);
    CartItem writtenCertificate = certificate;
    writtenCertificate.id = 5;
    // The ticket line id is what makes this copy a written line; apart from its id and the
    // unanswered write it equals the certificate line before it.
    writtenCertificate.ticketLineId = 500;
    writtenCertificate.unansweredWrite = UnansweredWrite{};
    const std::vector<CheckoutCustomerPackage> packages = {
        {70, "Five cuts", std::nullopt, Money::fromCents(10000), 0}, // no sessions counted: the whole price
    };
    CheckoutCommissionSettings staffRate;
    const auto lines =
        buildCheckoutLines({plain, fromPackage, gonePackage, certificate, writtenCertificate}, packages, staffRate);
    ASSERT_EQ(lines.size(), 5u);

    // The key is the prefix cart: followed by the item's own id.
    EXPECT_EQ(lines[0].key, "cart:1");
    EXPECT_EQ(lines[0].staffName, "");
    EXPECT_EQ(lines[0].staffInitials, "?");
    EXPECT_FALSE(lines[0].staffId);
    EXPECT_EQ(lines[0].commissionType, "percent") << "staff rate without staff";
    EXPECT_EQ(lines[0].commissionRate, 0);
    EXPECT_EQ(lines[0].commissionFlat, Money());
    EXPECT_TRUE(lines[0].isNew);
    EXPECT_EQ(lines[0].origin, "svc");

    EXPECT_EQ(lines[1].price, Money()) << "a redeemed line costs nothing here";
    EXPECT_EQ(lines[1].redemptionBase, Money::fromCents(10000));
    EXPECT_EQ(lines[1].packageName, QString("Five cuts"));
    // The price falls to zero, but the 5000 cents the service would have cost are kept beside it.
    EXPECT_EQ(lines[1].preRedeemPrice, Money::fromCents(5000));

    EXPECT_FALSE(lines[2].redemptionBase) << "a package the customer no longer holds";
    EXPECT_FALSE(lines[2].packageName);
    EXPECT_EQ(lines[2].preRedeemPrice, Money::fromCents(5000));

    // While the line is unwritten, its custom price of 3000 wins over the service's 5000.
    EXPECT_EQ(lines[3].preRedeemPrice, Money::fromCents(3000));
    EXPECT_EQ(lines[3].customPrice, Money::fromCents(3000));
    EXPECT_EQ(lines[3].voucherCode, QString("GC-1"));

    EXPECT_EQ(lines[4].preRedeemPrice, Money::fromCents(5000)) << "written: the service record's price";
    EXPECT_FALSE(lines[4].customPrice);
    EXPECT_FALSE(lines[4].isNew);
    EXPECT_TRUE(lines[4].hasUnansweredWrite);

    CheckoutCommissionSettings serviceRate;
    // In this mode the commission comes from the service itself. serviceItem() sets the type to
    // flat with 250 cents, so those are used and its 0.1 rate is not.
    serviceRate.commissionMode = "service_rate";
    const auto byService = buildCheckoutLines({plain}, std::nullopt, serviceRate);
    EXPECT_EQ(byService[0].commissionType, "flat");
    EXPECT_EQ(byService[0].commissionFlat, Money::fromCents(250));
}

TEST(CartCheckoutLines, ProductLinesFollowTheirGroups) {
    CheckoutCommissionSettings settings;
    settings.productCommissionRate = 0.05;
    CartItem a = productItem(1), b = productItem(2);
    auto same = buildCheckoutProductLines({a, b}, settings);
    ASSERT_EQ(same.size(), 1u);
    // Two equal products become one line, which takes its key from the first item of the group.
    EXPECT_EQ(same[0].key, "cart:1");
    EXPECT_EQ(same[0].quantity, 2);
    EXPECT_EQ(same[0].commissionRate, 0.05);

    a.customPrice = Money::fromCents(1000);
    b.customPrice = Money::fromCents(900);
    EXPECT_EQ(buildCheckoutProductLines({a, b}, settings).size(), 2u) << "different prices, different lines";

    std::vector<CartItem> written;
    for (std::int64_t k = 1; k <= 3; ++k) {
        CartItem w = productItem(10 + k);
        w.fromTicket = true;
        w.ticketLineId = 200;
        written.push_back(w);
    }
    const auto one = buildCheckoutProductLines(written, settings);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].quantity, 3);
    EXPECT_EQ(one[0].ticketLineId, 200);
    EXPECT_FALSE(one[0].isNew);
}

TEST(CartCheckoutLines, SalesOfCardsPackagesAndCertificates) {
    CartState s;
    CartItem card;
    card.id = 1;
    card.kind = CartItemKind::giftCard;
    card.giftCardCode = QString("G-1");
    card.giftCardAmount = Money::fromCents(5000);
    CartItem package;
    package.id = 2;
    package.kind = CartItemKind::package;
    package.package = CartPackage{30, "Five cuts", "sessions", Money::fromCents(16000)};
    CartItem certificate;
    certificate.id = 3;
    certificate.kind = CartItemKind::certificate;
    certificate.certificateSerial = QString("C-9");
    certificate.certificateDefinition = CartPackage{40, "Spa day", "sessions", Money::fromCents(9000), true};
    // The order is mixed on purpose of the check: each item has to land in the list of its kind
    // wherever it stands in the cart.
    s.items = {certificate, package, card, serviceItem(4, 4000)};

    CartQuote quote;
    // A total of one cent cannot fit these items, so a builder that took its amounts from the
    // quote would be noticed.
    quote.total = Money::fromCents(1);
    s.quote = quote;
    const auto lines = buildCartCheckoutLines(s, std::nullopt, {});
    ASSERT_EQ(lines.services.size(), 1u);
    ASSERT_EQ(lines.giftCards.size(), 1u);
    EXPECT_EQ(lines.giftCards[0].key, "cart:1");
    EXPECT_EQ(lines.giftCards[0].amount, Money::fromCents(5000)) << "whatever the quote says";
    ASSERT_EQ(lines.packages.size(), 1u);
    // The id of the package being sold, from its definition, and not the cart item's id 2.
    EXPECT_EQ(lines.packages[0].newPackageId, 30);
    EXPECT_EQ(lines.packages[0].commissionType, "percent");
    ASSERT_EQ(lines.vouchers.size(), 1u);
    EXPECT_EQ(lines.vouchers[0].code, "C-9");
    EXPECT_EQ(lines.vouchers[0].price, Money::fromCents(9000));
    EXPECT_EQ(lines.vouchers[0].newPackageId, 40);

    EXPECT_EQ(cartLineIdOfKey("cart:42"), 42);
    // Only keys with the cart prefix name a cart item; a key with another prefix gives no id.
    EXPECT_FALSE(cartLineIdOfKey("ts:42"));
}

} // namespace
} // namespace glimmerpad::test
