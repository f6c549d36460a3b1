// Re-pricing of the cart through the primary's quote route, in-process.

#include "features/cart/data/cart_fixture.h"

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace glimmerpad::test {
namespace {

// The first add starts a quote, and the two adds made while it runs are priced together by one
// more, so three adds cost two requests. The total of 9200 is two cuts at 4000 plus a shampoo at
// 1200.
TEST(CartNotifier, ThreeAddsDuringAQuoteInFlightMakeTwoRequests) {
    CartStore s;
    // This has to come before the adds, so that the first quote is still open when the other two
    // arrive.
    s.slowRequests();
    auto first = s.cart.addService(s.cut());
    auto second = s.cart.addService(s.cut());
    auto third = s.cart.addProduct(s.shampoo());
    EXPECT_TRUE(s.cart.busy());
    EXPECT_TRUE(s.cart.state()->items.empty()) << "nothing is shown before it is priced";
    // The last task is awaited first on purpose: each add must finish with its own result,
    // whatever order the callers wait in.
    EXPECT_TRUE(test::waitFor(std::move(third)));
    EXPECT_TRUE(test::waitFor(std::move(first)));
    EXPECT_TRUE(test::waitFor(std::move(second)));
    EXPECT_EQ(s.quotes(), 2);
    const auto& shown = *s.cart.state();
    ASSERT_EQ(shown.items.size(), 3u);
    ASSERT_TRUE(shown.quote);
    EXPECT_EQ(shown.quote->total, Money::fromCents(9200));
    EXPECT_FALSE(s.cart.busy());
}

TEST(CartNotifier, AStaleAnswerIsDroppedAndAStaffOnlyChangeSendsNothing) {
    CartStore s;
    ASSERT_TRUE(test::waitFor(s.cart.addService(s.cut())));
    EXPECT_EQ(s.quotes(), 1);

    // The staff of a line is not in the request: the shown quote serves the new state.
    const auto lineId = s.cart.state()->items[0].id;
    ASSERT_TRUE(test::waitFor(s.cart.assignStaffToItems({lineId}, s.staffNamed(s.anna, "Anna"))));
    EXPECT_EQ(s.quotes(), 1);
    EXPECT_EQ(s.cart.state()->items[0].staffId(), s.anna);

    // An answer for a cart that changed meanwhile is not shown; the newer cart is priced.
    s.slowRequests();
    // Both edits start before either is awaited. The add asks for cut plus shampoo, the removal
    // makes that answer outdated, and a further request prices the shampoo alone: one earlier
    // quote plus these two makes three.
    auto adding = s.cart.addProduct(s.shampoo());
    auto removing = s.cart.removeItem(lineId);
    EXPECT_TRUE(test::waitFor(std::move(adding)));
    EXPECT_TRUE(test::waitFor(std::move(removing)));
    EXPECT_EQ(s.quotes(), 3);
    ASSERT_EQ(s.cart.state()->items.size(), 1u);
    EXPECT_EQ(s.cart.state()->quote->total, Money::fromCents(1200)) << "the total of the cart with the product only";

    // Emptying the cart is priced without a request.
    ASSERT_TRUE(test::waitFor(s.cart.removeItem(s.cart.state()->items[0].id)));
    EXPECT_EQ(s.quotes(), 3);
    // An empty cart has no quote at all rather than one with a total of zero, so readers must
    // check before using it.
    EXPECT_FALSE(s.cart.state()->quote);
}

TEST(CartNotifier, AFailedQuoteHidesTheNewLineAndReportsCartQuote) {
    CartStore s;
    ASSERT_TRUE(test::waitFor(s.cart.addService(s.cut())));
    // The checks below compare pointers, not contents, so the notifier must go back to the very
    // same state object; an equal copy would fail.
    const CartStatePtr before = s.cart.state();
    // Returning an error kind fails the request, and returning nullopt lets it through, so only
    // the quote route is cut off.
    s.inProcess->inject = [](const network::ApiRequest& r) -> std::optional<network::ApiErrorKind> {
        if (r.path == "/api/checkout/quote")
            return network::ApiErrorKind::connectionError;
        return std::nullopt;
    };
    EXPECT_FALSE(test::waitFor(s.cart.addProduct(s.shampoo())));
    EXPECT_EQ(s.cart.state(), before) << "the cart stays as it was before the line";
    EXPECT_EQ(s.cart.target(), before);
    ASSERT_EQ(s.failures.size(), 1u);
    EXPECT_EQ(s.failures[0].operation, "cart.quote");

    // A failed retry of what is on screen reports nothing more.
    EXPECT_TRUE(test::waitFor(s.cart.retryQuote())) << "a fresh quote needs no request";
    s.inProcess->inject = nullptr;
    EXPECT_TRUE(test::waitFor(s.cart.requoteWritten()));
    EXPECT_FALSE(s.cart.state()->quoteStale);
}

TEST(CartNotifier, TheSaleAttemptKeySurvivesOnlyChangesThatKeepTheCreate) {
    CartStore s;
    ASSERT_TRUE(test::waitFor(s.cart.addService(s.cut())));
    // The key is made on first use and then returned unchanged. Re-pricing and notes leave it in
    // place. A change of staff drops it even though such a change needs no new quote, so dropping
    // the key must not be tied to whether the cart was priced again.
    const std::string key = s.cart.ensureSaleAttemptKey();
    EXPECT_EQ(s.cart.ensureSaleAttemptKey(), key);
    ASSERT_TRUE(test::waitFor(s.cart.retryQuote()));
    s.cart.setNotes("window seat");
    EXPECT_EQ(s.cart.state()->saleAttemptKey, key) << "notes are local";
    ASSERT_TRUE(test::waitFor(s.cart.assignStaffToItems({s.cart.state()->items[0].id}, s.staffNamed(s.ben, "Ben"))));
    EXPECT_FALSE(s.cart.state()->saleAttemptKey) << "another staff member changes what would be created";
}

TEST(CartNotifier, ACustomerIsPricedWithTheirTierFetchedOnce) {
    CartStore s;
    ASSERT_TRUE(test::waitFor(s.cart.addService(s.cut())));
    ASSERT_TRUE(test::waitFor(s.cart.selectCustomer(s.chloe())));
    EXPECT_EQ(s.transport->count("/api/customers/" + std::to_string(s.customerId) + "/tier"), 1);
    EXPECT_EQ(s.cart.state()->tierCustomerId, s.customerId);
    // A later edit prices the cart again with the tier already held in the state; the count of
    // tier requests must stay at one.
    ASSERT_TRUE(test::waitFor(s.cart.addProduct(s.shampoo())));
    EXPECT_EQ(s.transport->count("/api/customers/" + std::to_string(s.customerId) + "/tier"), 1);
    EXPECT_EQ(s.cart.state()->customerId(), s.customerId);
}

} // namespace
} // namespace glimmerpad::test
