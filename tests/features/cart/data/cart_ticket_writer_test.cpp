// Writing the cart to a ticket when answers get lost, and changing its customer.

#include "features/cart/data/cart_checkout.h"
#include "features/cart/data/cart_customer_change.h"
#include "features/cart/data/cart_fixture.h"
#include "ready_task.h"
#include "json_view_of.h"

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace glimmerpad::test {
namespace {

// The first write reaches the primary but its answer is lost, and the second sends the same key,
// so the primary repeats its reply instead of creating again. The key has to be in the cart state
// before the request leaves; otherwise the retry would have nothing to repeat.
TEST(CartTicketWriter, ACreateAppliedButUnansweredAndRetriedMakesOneTicket) {
    CartStore s;
    ASSERT_TRUE(test::waitFor(s.cart.addService(s.cut(), s.staffNamed(s.anna, "Anna"))));
    ASSERT_TRUE(test::waitFor(s.cart.addProduct(s.shampoo())));
    ASSERT_TRUE(test::waitFor(s.cart.addProduct(s.shampoo())));
    const auto ticketsBefore = s.count("tickets");
    // Unlike an injected error, a lost answer lets the primary apply the request first. The exact
    // path picks the create and leaves the other ticket routes alone.
    s.transport->loseAnswer = [](const network::ApiRequest& r) { return r.path == "/api/tickets"; };
    EXPECT_THROW(test::waitFor(s.writer.write(std::nullopt, std::nullopt, s.cart.state())), network::ApiError);
    EXPECT_EQ(s.count("tickets"), ticketsBefore + 1) << "the primary applied it";
    const auto key = s.cart.state()->saleAttemptKey;
    ASSERT_TRUE(key);

    s.transport->loseAnswer = nullptr;
    // The state is read again for the retry, because it now holds the key that the first attempt
    // put there.
    const std::int64_t ticket = test::waitFor(s.writer.write(std::nullopt, std::nullopt, s.cart.state()));
    EXPECT_EQ(s.count("tickets"), ticketsBefore + 1) << "the retry got the stored reply";
    EXPECT_EQ(s.transport->requests.back().headers.get("Idempotency-Key"), *key);
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {ticket}), 1);
    // The two shampoo lines are stored as one ticket product with quantity 2, yet each of the two
    // cart lines must get a ticket line id, as the loop below checks.
    EXPECT_EQ(s.integer("SELECT quantity FROM ticket_products WHERE ticket_id = ?", {ticket}), 2);
    for (const auto& i : s.cart.state()->items) {
        EXPECT_EQ(i.persistedTicketId, ticket);
        EXPECT_TRUE(i.ticketLineId);
    }
    EXPECT_FALSE(s.cart.state()->saleAttemptKey) << "cleared after a complete write";
}

TEST(CartTicketWriter, AnAppendAppliedButUnansweredAddsNoDuplicate) {
    CartStore s;
    const std::int64_t ticket = s.createTicket();
    s.appendTo = ticket;
    ASSERT_TRUE(test::waitFor(s.cart.addService(s.cut())));
    ASSERT_TRUE(test::waitFor(s.cart.addProduct(s.shampoo())));
    s.transport->loseAnswer = [](const network::ApiRequest& r) {
        // The ticket id stands in the middle of these paths, so the match is on their end.
        return r.path.ends_with("/services") || r.path.ends_with("/products");
    };
    EXPECT_THROW(test::waitFor(s.writer.write(std::nullopt, ticket, s.cart.state())), network::ApiError);
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {ticket}), 1);
    // Copied by value, because a successful write clears the key on the line and the comparison
    // with the sent headers comes after that.
    const auto lineKey = s.cart.state()->items[0].writeKey;
    ASSERT_TRUE(lineKey) << "the line keeps its key until it is persisted";

    s.transport->loseAnswer = nullptr;
    EXPECT_EQ(test::waitFor(s.writer.write(std::nullopt, ticket, s.cart.state())), ticket);
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {ticket}), 1);
    // SUM over no rows is NULL in SQL; COALESCE turns it into 0, so a missing product fails the
    // check as a plain number.
    EXPECT_EQ(s.integer("SELECT COALESCE(SUM(quantity), 0) FROM ticket_products WHERE ticket_id = ?", {ticket}), 1);
    int serviceWrites = 0;
    for (const auto& r : s.transport->requests)
        if (r.path.ends_with("/services")) {
            ++serviceWrites;
            EXPECT_EQ(r.headers.get("Idempotency-Key"), *lineKey);
        }
    // One request whose answer was lost and one retry, both with the key of the line.
    EXPECT_EQ(serviceWrites, 2);
    EXPECT_FALSE(s.cart.state()->items[0].writeKey);
}

// Prices every cart at zero without a primary.
struct ZeroQuotes : CartQuoteSource {
    QCoro::Task<CartQuote> quote(nlohmann::ordered_json) override { co_return CartQuote{}; }
    QCoro::Task<std::optional<models::MembershipTierDto>> tier(std::int64_t) override { co_return std::nullopt; }
};

TEST(CartCustomerChange, WhenTheSecondOfThreeUnredeemsFailsTheThirdIsNotSent) {
    std::vector<network::MoneyFailure> failures;
    // The notifier and the ports further down report into the same vector, so a failure reported
    // twice would be counted twice.
    CartNotifier cart({std::make_shared<ZeroQuotes>(), {}, [&](const network::MoneyFailure& f) { failures.push_back(f); },
                       [] { return std::string("k"); }});
    CartState start;
    models::CustomerDto old;
    old.id = 3;
    start.selectedCustomer = old;
    for (int k = 0; k < 3; ++k) {
        CartItem i;
        i.id = cart.nextLineId();
        i.service = CartService{5, "Cut", Money::fromCents(4000), "fixed", 1};
        i.redeemPackageId = 70 + k;
        i.ticketLineId = 100 + k;
        i.persistedTicketId = 8;
        start.items.push_back(i);
    }
    ASSERT_TRUE(test::waitFor(cart.submit(start)));

    std::vector<std::int64_t> sent;
    CartCustomerChangePorts ports;
    ports.unredeem = [&](std::int64_t, std::int64_t line) -> QCoro::Task<> {
        sent.push_back(line);
        // The lambda returns a finished, failed task rather than throwing, so the error arrives
        // when the caller awaits it.
        if (line == 101)
            return test::failed(std::make_exception_ptr(std::runtime_error("refused")));
        return test::ready();
    };
    ports.reportFailure = [&](const network::MoneyFailure& f) { failures.push_back(f); };
    models::CustomerDto next;
    next.id = 4;
    EXPECT_EQ(test::waitFor(changeCartCustomer(cart, next, ports)), CartCustomerChange::failedReported);
    EXPECT_EQ(sent, (std::vector<std::int64_t>{100, 101}));
    EXPECT_EQ(cart.state()->customerId(), 3);
    EXPECT_FALSE(cart.state()->items[0].redeemPackageId) << "the first un-redeem stays done";
    EXPECT_EQ(cart.state()->items[2].redeemPackageId, 72);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].operation, "cart.unredeem");

    sent.clear();
    ports.unredeem = [&](std::int64_t, std::int64_t line) -> QCoro::Task<> {
        sent.push_back(line);
        return test::ready();
    };
    EXPECT_EQ(test::waitFor(changeCartCustomer(cart, next, ports)), CartCustomerChange::landed);
    EXPECT_EQ(sent, (std::vector<std::int64_t>{101, 102}));
    EXPECT_EQ(cart.state()->customerId(), 4);
}

// The limit is strict: 0.003 counts as nothing due and 0.005 does not. A small amount is not
// enough by itself, since the first argument must be true and the quote must carry no voucher
// issue.
TEST(CartCheckout, ZeroDueIsUnderHalfACent) {
    const struct {
        const char* amountDue;
        bool complete;
    } cases[] = {{"0.003", true}, {"0.005", false}, {"0", true}, {"1.2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amountDue);
        // The amount is pasted in as a bare JSON number, so it takes the same parsing path as a
        // reply.
        const auto quote = CartQuote::fromJson(glimmerpad::test::jsonView(nlohmann::ordered_json::parse(std::string(R"({"amountDue":)") +
                                                                              c.amountDue + "}")));
        EXPECT_EQ(isZeroDuePackageComplete(true, quote), c.complete);
        EXPECT_FALSE(isZeroDuePackageComplete(false, quote));
    }
    auto withIssue = CartQuote::fromJson(glimmerpad::test::jsonView(nlohmann::ordered_json::parse(R"({"amountDue":0,"voucherIssues":[{"error":"x"}]})")));
    EXPECT_FALSE(isZeroDuePackageComplete(true, withIssue));
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

// A ticket that already holds the redemption an unanswered write made: the primary refuses the
// serial as in use on this very ticket.
struct InUseTickets : CartTicketPort {
    std::int64_t ticketId = 7;
    int adds = 0;
    QCoro::Task<std::int64_t> addService(std::int64_t, AppendService, WriteOptions) override {
        ++adds;
        network::ApiReply reply;
        reply.status = 409;
        // The ticket id in the body equals the ticket being written to, which is what lets the
        // writer suspect its own earlier write.
        reply.body = R"({"error":"voucher_in_use","ticketId":7})";
        throw network::ApiError(network::ApiErrorKind::badResponse, {}, reply, "HTTP error reply");
        // Not reached, but the co_return makes this function a coroutine. The exception is
        // therefore kept in the task and thrown when it is awaited, not when the function is
        // called.
        co_return 0;
    }
    QCoro::Task<std::int64_t> addProduct(std::int64_t, ProductSelection, Money, WriteOptions) override { co_return 0; }
    QCoro::Task<> relinkCustomer(std::int64_t, std::int64_t, WriteOptions) override { co_return; }
    QCoro::Task<std::int64_t> addGiftCardLine(std::int64_t, QString, Money, std::optional<std::int64_t>,
                                              std::optional<Money>, WriteOptions) override {
        co_return 0;
    }
    QCoro::Task<std::int64_t> addPackageLine(std::int64_t, std::optional<std::int64_t>, std::int64_t,
                                             std::optional<std::int64_t>, Money, WriteOptions) override {
        co_return 0;
    }
};

// Confirms the one certificate redemption of the cart.
struct FreeQuotes : CartQuoteSource {
    QCoro::Task<CartQuote> quote(nlohmann::ordered_json) override {
        CartQuote q;
        // Answers for the service at place 0 with voucher id 40 and no error, matching the line of
        // the test below, so the quote raises no issue for it.
        q.redemptions = std::vector<QuotedRedemption>{{0, "AB-1", 40, std::nullopt}};
        co_return q;
    }
    QCoro::Task<std::optional<models::MembershipTierDto>> tier(std::int64_t) override { co_return std::nullopt; }
};

// After the refusal the writer reads the ticket once and looks for a line that holds the serial.
// If it is there, the cart line takes its id, 71, and the write succeeds; if not, the refusal is
// thrown as a redemption issue.
TEST(CartTicketWriter, AnInUseRefusalOnTheSameTicketTakesOverTheLineTheLostWriteMade) {
    for (const bool onTicket : {true, false}) {
        SCOPED_TRACE(onTicket ? "the line is there" : "the line is not there");
        CartNotifier cart({std::make_shared<FreeQuotes>(), {}, {}, [] { return std::string("k"); }});
        InUseTickets tickets;
        UnavailableCertificates certificates;
        CheckInRepository checkIn{ClientSource{}};
        int reads = 0;
        CartTicketWriter writer({&cart, &checkIn, &tickets, &certificates, nullptr,
                                 [&](std::int64_t) -> QCoro::Task<models::TicketWithDetails> {
                                     ++reads;
                                     models::TicketWithDetails t;
                                     models::TicketServiceDto held;
                                     held.id = 71;
                                     held.serviceId = 5;
                                     held.status = "waiting";
                                     // Lower case here and upper case in the cart: the serials
                                     // must be matched without regard to case.
                                     held.voucherCode = QString("ab-1");
                                     if (onTicket)
                                         t.services.push_back(held);
                                     return test::ready<models::TicketWithDetails>(t);
                                 }});
        CartState s;
        CartItem line;
        line.id = cart.nextLineId();
        line.service = CartService{5, "Cut", Money::fromCents(4000)};
        line.voucherId = 40;
        line.voucherSerial = QString("AB-1");
        // Marks the line as having an earlier write without an answer. Both outcomes below must
        // clear it, since by then the line's fate is known.
        line.unansweredWrite = UnansweredWrite{};
        s.items = {line};
        ASSERT_TRUE(test::waitFor(cart.submit(s)));

        if (onTicket) {
            EXPECT_EQ(test::waitFor(writer.write(std::nullopt, 7, cart.state())), 7);
            EXPECT_EQ(cart.state()->items[0].ticketLineId, 71) << "the line the lost write made";
            EXPECT_FALSE(cart.state()->items[0].unansweredWrite);
        } else {
            EXPECT_THROW(test::waitFor(writer.write(std::nullopt, 7, cart.state())), CartRedemptionIssue);
            EXPECT_FALSE(cart.state()->items[0].unansweredWrite) << "the refusal is the answer";
            EXPECT_FALSE(cart.state()->items[0].ticketLineId);
        }
        EXPECT_EQ(reads, 1);
        // In neither case is the service sent a second time after the refusal.
        EXPECT_EQ(tickets.adds, 1);
    }
}

} // namespace
} // namespace glimmerpad::test
