#include "core/reversals/card_refund_match.h"
#include "support/money_testing.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using glimmerpad::test::usd;

// An exchange books its card part to the cent; a refund lets the terminal round it by one cent either
// way. Either way the amounts are compared as cents, never as a dollar tolerance.
TEST(CardRefundMatch, ComparesTheTerminalsAmountInCents) {
    using network::CardRefundMatch;
    const struct {
        double terminal, booked;
        CardRefundMatch match;
        bool matches;
    } cases[] = {
        {10.00, 10.00, CardRefundMatch::sameCents, true},
        {9.996, 10.00, CardRefundMatch::sameCents, true}, // within half a cent is the same cent
        {9.99, 10.00, CardRefundMatch::sameCents, false},
        {10.01, 10.00, CardRefundMatch::sameCents, false},
        {10.01, 10.00, CardRefundMatch::withinOneCent, true},
        {9.99, 10.00, CardRefundMatch::withinOneCent, true},
        {10.02, 10.00, CardRefundMatch::withinOneCent, false},
        {9.98, 10.00, CardRefundMatch::withinOneCent, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.terminal << " against " << c.booked);
        EXPECT_EQ(network::cardRefundMatches(usd(c.terminal), usd(c.booked), c.match), c.matches);
    }
}
