// The open-price gate before checkout: which lines it asks about and when it needs approval.

#include "features/cart/presentation/cart_open_price_gate.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace glimmerpad::test {
namespace {

// Answers a quote request at once with a default quote and knows no membership tier, so writes to
// the cart settle without a server.
struct FreeGateQuotes : CartQuoteSource {
    QCoro::Task<CartQuote> quote(nlohmann::ordered_json) override { co_return CartQuote{}; }
    QCoro::Task<std::optional<models::MembershipTierDto>> tier(std::int64_t) override { co_return std::nullopt; }
};

// A zero price together with the type "open" makes this a service whose price staff must still
// decide. A line added without a custom price is what opens the dialog in the first test.
CartService colour() {
    return {8, "Colour", Money(), "open", 1};
}

namespace {
// One write run for the whole dialog, every line at the one price.
QCoro::Task<bool> cartPricesEveryLine(std::vector<OpenPriceGateLine> lines, OpenPriceGateViewModel::Write apply,
                                      Money price) {
    // The run is made once, outside the loop, and passed to each apply. It is what the lines
    // share, so the test below can expect one approval for several changed prices.
    auto run = std::make_shared<OpenPriceWriteRun>();
    for (const auto& l : lines) {
        const bool applied = co_await apply(l, price, run);
        // Stops at the first line that could not be priced and reports failure. Lines handled
        // earlier in the loop are not rolled back here.
        if (!applied)
            co_return false;
    }
    co_return true;
}

// Reads lines[0] without a check, so the list must hold at least one line. That holds for the test
// using it, whose cart has a single line without a price.
QCoro::Task<bool> cartPricesFirstLine(std::vector<OpenPriceGateLine> lines, OpenPriceGateViewModel::Write apply,
                                      Money price) {
    co_return co_await apply(lines[0], price, std::make_shared<OpenPriceWriteRun>());
}
} // namespace

// Runs the gate over one cart as it changes: first a line priced at $40, then two priced lines
// beside an undecided one, then a lone undecided line, and last a redeemed one. The counters tell
// whether the dialog opened and whether approval was asked.
TEST(CartOpenPriceGate, PassesDecidedCartsAndAsksForOverridePriceOncePerDialog) {
    CartNotifier cart({std::make_shared<FreeGateQuotes>(), {}, {}, [] { return std::string("k"); }});
    int dialogs = 0, asked = 0;
    CartOpenPriceGatePorts ports;
    ports.approval.holdsOverridePrice = [] { return false; };
    ports.approval.askOverridePrice = [&]() -> QCoro::Task<bool> {
        ++asked;
        return test::ready<bool>(true);
    };
    ports.approval.takeHeldToken = [] { return std::optional<std::string>("approval"); };
    // The dialog: staff price every line at $25, one write run for the whole dialog.
    ports.confirm = [&](std::vector<OpenPriceGateLine> lines, OpenPriceGateViewModel::Write apply) -> QCoro::Task<bool> {
        ++dialogs;
        return cartPricesEveryLine(std::move(lines), std::move(apply), Money::fromCents(2500));
    };

    ASSERT_TRUE(test::waitFor(cart.addServiceWithCustomPrice(colour(), std::nullopt, Money::fromCents(4000))));
    EXPECT_TRUE(test::waitFor(passCartOpenPriceGate(cart, ports)));
    EXPECT_EQ(dialogs, 0) << "every open-price line has a price";

    ASSERT_TRUE(test::waitFor(cart.addServiceWithCustomPrice(colour(), std::nullopt, Money::fromCents(3000))));
    // Added without a price, this third line is the one that makes the gate open the dialog,
    // although the $40 and $30 lines are decided.
    ASSERT_TRUE(test::waitFor(cart.addService(colour())));
    EXPECT_TRUE(test::waitFor(passCartOpenPriceGate(cart, ports)));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(asked, 1) << "two prices set before are changed under one approval";
    // The $40 and $30 lines end at $25 too, which shows that the dialog was given the decided
    // lines along with the undecided one.
    for (const auto& i : cart.state()->items)
        EXPECT_EQ(i.unitPrice(), Money::fromCents(2500));

    // A redeemed open-price line is not the gate's business; an undecided new line needs no approval.
    asked = 0;
    cart.clear();
    ASSERT_TRUE(test::waitFor(cart.addService(colour())));
    EXPECT_TRUE(test::waitFor(passCartOpenPriceGate(cart, ports)));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(cart.state()->items[0].customPrice, Money::fromCents(2500));
    ASSERT_TRUE(test::waitFor(cart.setServiceRedemption(cart.state()->items[0].id, 5)));
    // The count still holds the dialogs of the earlier passes, so it starts again from zero to
    // measure this pass alone.
    dialogs = 0;
    EXPECT_TRUE(test::waitFor(passCartOpenPriceGate(cart, ports)));
    EXPECT_EQ(dialogs, 0);
}

TEST(CartOpenPriceGate, AWrittenLineIsPricedOnTheTicketWithTheApprovalToken) {
    CartNotifier cart({std::make_shared<FreeGateQuotes>(), {}, {}, [] { return std::string("k"); }});
    CartState s;
    CartItem line;
    line.id = cart.nextLineId();
    line.service = colour();
    line.ticketLineId = 31;
    line.persistedTicketId = 4;
    s.items = {line};
    ASSERT_TRUE(test::waitFor(cart.submit(s)));

    std::vector<std::tuple<std::int64_t, std::int64_t, Money, std::optional<std::string>>> writes;
    // Captured by reference in the port below, so clearing it later lets the same ports succeed on
    // the second pass.
    bool failWrite = true;
    int failures = 0;
    std::set<std::int64_t> changed;
    CartOpenPriceGatePorts ports;
    ports.approval.holdsOverridePrice = [] { return false; };
    ports.approval.askOverridePrice = []() -> QCoro::Task<bool> { co_return true; };
    ports.approval.takeHeldToken = [] { return std::optional<std::string>("approval"); };
    ports.serverTicketOf = [](const CartItem& l) { return l.persistedTicketId; };
    ports.overrideServiceLinePrice = [&](std::int64_t t, std::int64_t l, Money p,
                                         std::optional<std::string> token) -> QCoro::Task<> {
        // The attempt is recorded before the failure is decided. The refused write is therefore
        // writes[0] and the accepted one writes[1], which is why two entries are expected.
        writes.emplace_back(t, l, p, token);
        if (failWrite)
            return test::failed(std::make_exception_ptr(std::runtime_error("ticket_closed")));
        return test::ready();
    };
    ports.priceWriteFailed = [&](const std::exception_ptr&) { ++failures; };
    ports.ticketsChanged = [&](const std::set<std::int64_t>& t) { changed = t; };
    ports.confirm = [&](std::vector<OpenPriceGateLine> lines, OpenPriceGateViewModel::Write apply) -> QCoro::Task<bool> {
        return cartPricesFirstLine(std::move(lines), std::move(apply), Money::fromCents(1800));
    };

    EXPECT_FALSE(test::waitFor(passCartOpenPriceGate(cart, ports)));
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(cart.state()->items[0].customPrice) << "a refused ticket write leaves the cart price";
    failWrite = false;
    EXPECT_TRUE(test::waitFor(passCartOpenPriceGate(cart, ports)));
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1], std::make_tuple(std::int64_t(4), std::int64_t(31), Money::fromCents(1800),
                                         std::optional<std::string>("approval")));
    EXPECT_EQ(cart.state()->items[0].customPrice, Money::fromCents(1800));
    // The port is given ticket ids, not line ids: the set holds 4, the ticket, and not 31, the
    // line on it.
    EXPECT_EQ(changed, std::set<std::int64_t>{4});
}

} // namespace
} // namespace glimmerpad::test
