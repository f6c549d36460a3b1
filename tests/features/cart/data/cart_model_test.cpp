// The cart's values: prices of a line, rows of the panel, the quote request, redemption issues.

#include "features/cart/data/cart_model.h"
#include "features/cart/data/cart_redemption_issue.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace {

Money usd(std::int64_t cents) {
    return Money::fromCents(cents);
}

// Lines built with the defaults differ only in id, so a test can change one field and see from the
// result what that field does to price, row or request.
CartItem serviceLine(std::int64_t id, std::int64_t serviceId = 5, std::int64_t priceCents = 4000) {
    CartItem i;
    i.id = id;
    i.kind = CartItemKind::service;
    i.service = CartService{serviceId, "Cut", usd(priceCents), "fixed", 1};
    return i;
}

CartItem productLine(std::int64_t id, std::int64_t productId = 9) {
    CartItem i;
    i.id = id;
    i.kind = CartItemKind::product;
    i.product = CartProduct{productId, "Oil", usd(1200), "fixed"};
    return i;
}

// A redeemed package is looked at before the custom price, and the custom price before the
// service's own. With a service at 4000 and a custom price of 3000, the line costs 0 while
// redeemPackageId is set and 3000 once it is reset.
TEST(CartModel, UnitPriceOfRedeemedAndCertificateLines) {
    CartItem s = serviceLine(1);
    s.customPrice = usd(3000);
    s.redeemPackageId = 4;
    EXPECT_EQ(s.unitPrice(), Money());
    s.redeemPackageId.reset();
    EXPECT_EQ(s.unitPrice(), usd(3000));

    CartItem c;
    c.kind = CartItemKind::certificate;
    c.certificateDefinition = CartPackage{3, "Gift", "sessions", usd(4500), true};
    // One cent is set here only to be ignored: unlike a service line, a certificate takes no
    // custom price.
    c.customPrice = usd(1);
    EXPECT_EQ(c.unitPrice(), usd(4500)) << "a certificate sells at its definition's price";
}

// Eight lines become six rows, listed in the order in which each row's first line stands in the
// cart: {1}, {2}, {3, 4}, {5}, {6, 7}, {8}. The indexes checked below depend on that order.
TEST(CartModel, LinesGroupIntoRowsByTheirKeys) {
    CartItem g1, g2;
    g1.id = 1;
    g2.id = 2;
    g1.kind = g2.kind = CartItemKind::giftCard;
    // Code and amount are the same on both cards, so a key made from the card's content alone
    // would merge them.
    g1.giftCardCode = g2.giftCardCode = QString("GC1");
    g1.giftCardAmount = g2.giftCardAmount = usd(5000);
    CartItem written = productLine(5);
    written.ticketLineId = 77;
    CartItem owned = serviceLine(6);
    owned.ownerCustomerId = 7;
    CartItem guest = serviceLine(7);
    guest.guestCustomerId = 7;
    CartItem other = serviceLine(8);
    other.ownerCustomerId = 8;

    const auto rows = groupCartItems({g1, g2, productLine(3), productLine(4), written, owned, guest, other});
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].itemIds, std::vector<std::int64_t>{1}) << "every gift card is its own row";
    EXPECT_EQ(rows[1].itemIds, std::vector<std::int64_t>{2});
    EXPECT_EQ(rows[2].count(), 2u);
    // Two bottles at 1200 cents each.
    EXPECT_EQ(rows[2].groupTotal(), usd(2400));
    EXPECT_EQ(rows[3].itemIds, std::vector<std::int64_t>{5}) << "a written product line is a row of its own";
    EXPECT_EQ(rows[4].itemIds, (std::vector<std::int64_t>{6, 7})) << "owner 7 groups with guest 7";
    EXPECT_EQ(rows[5].itemIds, std::vector<std::int64_t>{8});

    CartItem v = serviceLine(9);
    // The serial goes in with spaces and in lower case and shows up in the key as AB-12, so two
    // spellings of one serial give the same key.
    v.setVoucher({11, " ab-12 ", "Gift cut", usd(4000), std::nullopt, 5});
    EXPECT_EQ(cartLineKey(v), "svc:5:0:0:0:vsAB-12");
    // Once the line has a ticket line id, the key ends in that id instead of the serial. A caller
    // must not keep a key across a write, since the same line then answers to another one.
    v.ticketLineId = 31;
    EXPECT_EQ(cartLineKey(v), "svc:5:0:0:0:vL31") << "a written redemption moves to another row";
}

// The request is compared as text, so the order of the keys and the form of the numbers (40.0, not
// 40) count as well as the values. Cents leave as units: 1550 becomes 15.5. A package redemption
// goes out at price 0.0 with its old price beside it, while a voucher redemption keeps 30.0 as its
// price. A service line sends either its ticketLineId or the unwritten mark.
TEST(CartModel, QuoteRequestOfAMixedCart) {
    CartState s;
    CartItem redeemed = serviceLine(0);
    redeemed.redeemPackageId = 3;
    redeemed.ticketLineId = 9;
    CartItem custom = serviceLine(1, 6, 2000);
    custom.customPrice = usd(1550);
    CartItem voucher = serviceLine(2, 7, 3000);
    voucher.setVoucher({12, "v-1", "Gift", usd(3000), std::nullopt, 7});
    // Two cart lines of the same unwritten product leave as one entry with quantity 2.
    CartItem oil1 = productLine(3), oil2 = productLine(4);
    CartItem card;
    card.id = 5;
    card.kind = CartItemKind::giftCard;
    card.giftCardCode = QString("GC9");
    card.giftCardAmount = usd(2500);
    CartItem pack;
    pack.id = 6;
    pack.kind = CartItemKind::package;
    pack.package = CartPackage{21, "Ten cuts", "sessions", usd(30000), false};
    CartItem cert;
    cert.id = 7;
    cert.kind = CartItemKind::certificate;
    cert.certificateDefinition = CartPackage{22, "Gift", "sessions", usd(4500), true};
    cert.certificateSerial = QString("C-7");
    s.items = {redeemed, custom, voucher, oil1, oil2, card, pack, cert};
    models::CustomerDto c;
    c.id = 4;
    s.selectedCustomer = c;
    s.tier = models::MembershipTierDto{1, "Gold", Money(), 0.1, "#fff", "star"};
    // The discount rate is sent only when this id equals the selected customer's id, 4 here.
    s.tierCustomerId = 4;

    EXPECT_EQ(
        buildCartQuoteRequest(s, 42).dump(),
        R"({"lines":{"services":[)"
        R"({"price":0.0,"serviceId":5,"isRedeemed":true,"preRedeemPrice":40.0,"ticketLineId":9},)"
        R"({"price":15.5,"serviceId":6,"isRedeemed":false,"unwritten":true,"customPrice":15.5},)"
        R"({"price":30.0,"serviceId":7,"isRedeemed":true,"preRedeemPrice":30.0,"unwritten":true,"voucherCode":"V-1"}],)"
        R"("products":[{"price":12.0,"quantity":2,"productId":9,"unwritten":true}],)"
        R"("giftCards":[{"amount":25.0}],)"
        R"("packages":[{"price":300.0,"type":"sessions","packageId":21}],)"
        R"("certificates":[{"packageId":22,"code":"C-7"}]},)"
        R"("customerId":4,"collectedFromTicketId":42,"tierDiscountRate":0.1,"redeemPointsRequested":0})");

    s.tierCustomerId = 5;
    const auto other = buildCartQuoteRequest(s, std::nullopt);
    EXPECT_FALSE(other.contains("tierDiscountRate")) << "a tier of another customer counts as none";
    EXPECT_FALSE(other.contains("collectedFromTicketId"));
    EXPECT_FALSE(other.contains("ticketId"));
}

TEST(CartModel, RedemptionIssuesAndWhichOnesBlock) {
    CartState s;
    CartItem a = serviceLine(1);
    CartItem b = serviceLine(2);
    b.setVoucher({12, "V-1", "Gift", usd(4000), std::nullopt, 5});
    s.items = {a, b};
    // A quote is present but stale, so it cannot vouch for the voucher on line B. Line A redeems
    // nothing and gives no issue.
    s.quote = CartQuote{};
    s.quoteStale = true;
    auto issues = s.blockingRedemptionIssues();
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].error, std::optional<std::string>("redemption_unconfirmed"));

    s.quoteStale = false;
    // The first value is the zero-based place of the service in the cart, so 1 means B. The
    // refusal comes first and the answer with 12, the voucher id set on B, comes second; reading
    // only the first would report an issue.
    s.quote->redemptions = std::vector<QuotedRedemption>{{1, "V-1", std::nullopt, "voucher_in_use"},
                                                         {1, "V-1", 12, std::nullopt}};
    EXPECT_TRUE(s.redemptionIssues().empty()) << "the later answer for the line decides; B is service number 1";

    // The quote is fresh now but says nothing about B. The issue remains and blocks, this time
    // without an error code, which tells it apart from the stale case above.
    s.quote->redemptions = std::vector<QuotedRedemption>{};
    issues = s.blockingRedemptionIssues();
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_FALSE(issues[0].error) << "no answer at all: the main device must be updated";

    s.quote->redemptions = std::vector<QuotedRedemption>{{1, "V-1", std::nullopt, "voucher_in_use"}};
    EXPECT_EQ(s.blockingRedemptionIssues().size(), 1u);
    // The mark changes only whether the issue blocks; the issue itself is still listed.
    s.items[1].unansweredWrite = UnansweredWrite{};
    EXPECT_EQ(s.redemptionIssues().size(), 1u);
    EXPECT_TRUE(s.blockingRedemptionIssues().empty()) << "a refusal of a write still settling does not block";

    // The quote still holds the refusal, yet the ticket line id alone is enough to drop the issue.
    s.items[1].ticketLineId = 3;
    EXPECT_TRUE(s.redemptionIssues().empty()) << "a written redemption gives no issue";
}

} // namespace
