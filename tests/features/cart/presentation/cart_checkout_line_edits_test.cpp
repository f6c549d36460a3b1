// The cart's answers to the checkout dialog's edits, over the primary's real routes in-process.

#include "features/cart/data/cart_checkout.h"
#include "features/cart/data/cart_fixture.h"
#include "features/cart/data/cart_row_editor.h"
#include "features/cart/presentation/cart_checkout_line_edits.h"
#include "features/ticket/data/ticket_repository.h"
#include "shared/l10n/app_localizations.h"

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace glimmerpad::test {
namespace {

// Calls the cart's checkout callbacks as the dialog would, then compares the cart, the returned
// lines and the ticket tables. A test fills the cart, writes it to a ticket if the case needs one,
// and calls edits(), which wires a new run to the store's own cart, line port and repository.
// Lines are addressed by a key built from the cart item's id, so a key has to be taken while its
// item is still in the cart. A failed removal shows up twice, as a thrown callback exception and
// as a code in reported. Certificate lookups are answered from memory.
struct FakeCertificates : CertificatePort {
    std::optional<CartVoucher> found;
    std::vector<QString> asked;
    QCoro::Task<std::int64_t> addVoucherLine(std::int64_t, CertificateSale, WriteOptions) override { co_return 0; }
    QCoro::Task<std::optional<CartVoucher>> lookup(QString serial) override {
        asked.push_back(serial);
        // Hands out a copy, so found stays set for a later lookup.
        co_return std::optional<CartVoucher>(found);
    }
};

struct EditStore : CartStore {
    ApiCartLinePort lines{fixedClient(client)};
    FakeCertificates certs;
    std::shared_ptr<ticket::TicketRepository> ticketRepo = std::make_shared<ticket::TicketRepository>(client);
    std::optional<CartCustomerChange> customerOutcome;
    std::vector<std::string> reported;

    // The certificate test compares an English sentence, so the language is fixed before any text
    // is made.
    EditStore() { setActiveLanguage(AppLanguage::English); }

    // The store outlives every change the test starts.
    QCoro::Task<CartCustomerChange> changeCustomerLanding(std::optional<models::CustomerDto> c) {
        if (c)
            co_await cart.selectCustomer(*c);
        else
            co_await cart.clearCustomer();
        co_return CartCustomerChange::landed;
    }
    // Initial lines and appendTo are read at the moment of the call, while the cart itself is
    // reached by pointer. A test that changes appendTo must therefore call edits() again, but one
    // that changes the cart can go on using the callbacks it has. The run points into this store,
    // so the callbacks must not outlive it.
    checkout::CheckoutLineEdits edits() {
        auto run = std::make_shared<CartCheckoutRun>();
        run->initialLines = checkoutLinesOf(*cart.state());
        run->deps.cart = &cart;
        run->deps.lines = &lines;
        run->deps.appendTo = appendTo;
        run->deps.certificates = &certs;
        // A local copy of the shared pointer lets the lambda own the repository instead of
        // capturing this.
        auto repo = ticketRepo;
        run->deps.setLineRedemption = [repo](std::int64_t t, std::int64_t l, std::optional<std::int64_t> p,
                                             std::optional<QString> code, bool clears, std::optional<std::string> token) {
            return repo->setLineRedemption(t, l, p, std::move(code), clears, std::move(token));
        };
        run->deps.changeCustomer = [this](std::optional<models::CustomerDto> c) -> QCoro::Task<CartCustomerChange> {
            return changeCustomerLanding(std::move(c));
        };
        run->deps.reportError = [this](const std::string& r) { reported.push_back(r); };
        return cartCheckoutLineEdits(run);
    }
    // An item with id 7 gives "cart:7". An index past the end throws from at().
    QString keyOf(std::size_t index) const { return "cart:" + QString::number(cart.state()->items.at(index).id); }
    std::int64_t write() { return test::waitFor(writer.write(std::nullopt, std::nullopt, cart.state())); }
    // Counts the ticket's rows that are not voided, so a line voided rather than deleted counts as
    // gone. The table name is joined into the SQL because a placeholder can stand for a value but
    // not for a table.
    std::int64_t live(const char* table, std::int64_t ticket) {
        return integer(std::string("SELECT COUNT(*) FROM ") + table + " WHERE ticket_id = ? AND status != 'voided'",
                       {ticket});
    }
};

// Rethrows to find the exception's type: a callback failure gives its message and anything else
// gives one fixed text a test can compare against. The pointer must hold an exception, since
// rethrowing an empty one is undefined.
QString callbackText(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const checkout::CheckoutCallbackException& c) {
        return c.message;
    } catch (...) {
    }
    return "not a callback failure";
}

// Three shampoos are three cart items but a single ticket_products row. Removing by the middle
// item's key must therefore clear all three items and that row, leaving just the service.
TEST(CartCheckoutLineEdits, RemovingOneProductOfAGroupRemovesTheWholeGroupOnTheTicket) {
    EditStore s;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(test::waitFor(s.cart.addProduct(s.shampoo())));
    ASSERT_TRUE(test::waitFor(s.cart.addService(s.cut())));
    const std::int64_t ticket = s.write();
    ASSERT_EQ(s.integer("SELECT COUNT(*) FROM ticket_products WHERE ticket_id = ?", {ticket}), 1);

    const auto lines = test::waitFor(s.edits().onRemoveLine(s.keyOf(1)));
    EXPECT_TRUE(lines.products.empty());
    ASSERT_EQ(lines.services.size(), 1u);
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM ticket_products WHERE ticket_id = ?", {ticket}), 0);
    ASSERT_EQ(s.cart.state()->items.size(), 1u);
    EXPECT_EQ(s.cart.state()->items[0].kind, CartItemKind::service);
}

// Starting from two items, the steps ask for 4 (two are added), 4 again (no change) and 1 (three
// are dropped). The cart holds one item per unit, while the checkout shows one product line
// carrying the quantity.
TEST(CartCheckoutLineEdits, QuantityOfACartOnlyGroupGrowsShrinksOrStays) {
    EditStore s;
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(test::waitFor(s.cart.addProduct(s.shampoo())));
    auto edits = s.edits();
    struct Step { int quantity; std::size_t lines; };
    for (const Step step : {Step{4, 4}, Step{4, 4}, Step{1, 1}}) {
        // The key is taken afresh at each step, because an earlier step may have changed which
        // items are left.
        const auto lines = test::waitFor(edits.onSetLineQuantity(s.keyOf(0), step.quantity));
        EXPECT_EQ(s.cart.state()->items.size(), step.lines) << step.quantity;
        ASSERT_EQ(lines.products.size(), 1u);
        EXPECT_EQ(lines.products[0].quantity, static_cast<std::int64_t>(step.quantity));
    }
    EXPECT_EQ(s.transport->count("/api/tickets"), 0) << "nothing of a cart-only group goes to a ticket";
}

TEST(CartCheckoutLineEdits, ASecondRemovalThatFailsLeavesTheFirstRemovedInBothPlaces) {
    EditStore s;
    ASSERT_TRUE(test::waitFor(s.cart.addService(s.cut(), s.staffNamed(s.anna, "Anna"))));
    ASSERT_TRUE(test::waitFor(s.cart.addService(s.cut(), s.staffNamed(s.ben, "Ben"))));
    const std::int64_t ticket = s.write();
    int deletes = 0;
    s.inProcess->inject = [&](const network::ApiRequest& r) -> std::optional<network::ApiErrorKind> {
        // The counter moves on DELETE requests alone, as && skips the increment for other methods.
        // The first removal goes through and the second gets a connection error.
        if (r.method == "DELETE" && ++deletes == 2)
            return network::ApiErrorKind::connectionError;
        return std::nullopt;
    };
    // Taken before the removal: afterwards one item is left and index 1 would throw.
    const QString second = s.keyOf(1);
    std::exception_ptr failure;
    try {
        test::waitFor(s.edits().onRemoveLines({s.keyOf(0), second}));
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked first because callbackText rethrows this pointer.
    ASSERT_TRUE(failure);
    EXPECT_NE(callbackText(failure), "not a callback failure");
    EXPECT_EQ(s.live("ticket_services", ticket), 1);
    ASSERT_EQ(s.cart.state()->items.size(), 1u);
    EXPECT_EQ("cart:" + QString::number(s.cart.state()->items[0].id), second) << "the second line stays";
    EXPECT_EQ(s.reported, std::vector<std::string>{"checkout_remove_line_failed"});
}

// The keys cover an id that is not in the cart, another prefix and an id that is not a number.
// Each callback must answer the unchanged lines rather than throw, and send no request.
TEST(CartCheckoutLineEdits, AKeyNamingNoLineChangesNothing) {
    EditStore s;
    ASSERT_TRUE(test::waitFor(s.cart.addService(s.cut())));
    auto edits = s.edits();
    const auto requests = s.transport->requests.size();
    for (const QString& key : {QString("cart:999"), QString("ts:4"), QString("cart:x")}) {
        EXPECT_EQ(test::waitFor(edits.onRemoveLine(key)).services.size(), 1u);
        EXPECT_EQ(test::waitFor(edits.onDuplicateLine(key)).services.size(), 1u);
        EXPECT_EQ(test::waitFor(edits.onSetLineQuantity(key, 3)).services.size(), 1u);
    }
    EXPECT_EQ(s.transport->requests.size(), requests);
    EXPECT_EQ(s.cart.state()->items.size(), 1u);
}

TEST(CartCheckoutLineEdits, DuplicatingACartOnlyServiceAddsAnUnwrittenCopyWithTheSameStaff) {
    EditStore s;
    ASSERT_TRUE(test::waitFor(s.cart.addService(s.cut(), s.staffNamed(s.anna, "Anna"))));
    const auto lines = test::waitFor(s.edits().onDuplicateLine(s.keyOf(0)));
    ASSERT_EQ(lines.services.size(), 2u);
    EXPECT_EQ(lines.services[1].staffId, std::optional<std::int64_t>(s.anna));
    EXPECT_FALSE(s.cart.state()->items[1].ticketLineId);
}

TEST(CartCheckoutLineEdits, TheCustomerStaysWhenALineIsAlreadyOnATicket) {
    EditStore s;
    ASSERT_TRUE(test::waitFor(s.cart.selectCustomer(s.chloe())));
    ASSERT_TRUE(test::waitFor(s.cart.addService(s.cut())));
    auto edits = s.edits();
    // The callback exists because the cart had no written line when edits() ran. Writing the
    // ticket afterwards does not take it away, so the refusal has to come from a check made when
    // it is called.
    ASSERT_TRUE(edits.onDetachCustomer);
    s.write();
    EXPECT_FALSE(test::waitFor(edits.onDetachCustomer()));
    EXPECT_TRUE(s.cart.state()->selectedCustomer.has_value());

    // With a ticket to append to, a newly built set of edits offers no detach callback at all.
    s.appendTo = 12;
    EXPECT_FALSE(s.edits().onDetachCustomer) << "a sale added to a ticket keeps that ticket's customer";
}

TEST(CartCheckoutLineEdits, ACertificateIsLookedUpByItsCanonicalSerialAndNeedsItsServiceOnTheSale) {
    EditStore s;
    ASSERT_TRUE(test::waitFor(s.cart.addService(s.cut())));
    auto edits = s.edits();
    // The voucher is for the colour service while the sale has just a cut, so the lookup succeeds
    // and the redemption is still refused.
    s.certs.found = CartVoucher{8, "GC-43", "Colour voucher", Money::fromCents(9000), {}, s.colourId};
    std::exception_ptr failure;
    try {
        // Typed with full-width letters, dash and digits and a space at each end. The lookup must
        // receive plain upper-case "GC-43", once.
        test::waitFor(edits.onRedeemVoucher(QString::fromUtf8(" ｇｃ－４３ ")));
    } catch (...) {
        failure = std::current_exception();
    }
    EXPECT_EQ(s.certs.asked, std::vector<QString>{"GC-43"});
    EXPECT_EQ(callbackText(failure),
              "This Gift Certificate's service isn't on this sale, or every line of it is already covered.");
    EXPECT_FALSE(s.cart.state()->items[0].voucherId);
}

} // namespace
} // namespace glimmerpad::test
