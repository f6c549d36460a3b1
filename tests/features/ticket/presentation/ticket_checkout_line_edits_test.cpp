// The ticket panel's answers to the checkout dialog's edits of a stored ticket, over the primary's
// routes in-process.

#include "features/cart/data/cart_fixture.h"
#include "features/ticket/presentation/ticket_checkout_line_edits.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::test {
namespace {

using checkout::CheckoutCallbackException;

// Runs the callbacks a checkout dialog uses to edit a stored ticket and compares their answers
// with the ticket's rows. Each test stores a ticket with two cuts, then builds the callbacks
// around a run holding a fresh read of it. Failures are injected at the in-process transport after
// that set-up, so only the edits meet them. The run's lambdas write into this fixture's vectors
// through a captured pointer, so the fixture must outlive the callbacks it hands out.
struct TicketEdits : CartStore {
    std::vector<std::pair<std::string, std::string>> reported;
    std::vector<QString> looked;
    std::shared_ptr<ticket::TicketRepository> repo = std::make_shared<ticket::TicketRepository>(client);

    TicketEdits() { setActiveLanguage(AppLanguage::English); }

    // Two cuts, by Anna and Ben, on a stored ticket.
    std::int64_t ticketWithTwoCuts() {
        // Anna's cut goes in before Ben's, and the tests count on that order: services[1] is taken
        // to be Ben's line.
        EXPECT_TRUE(test::waitFor(cart.addService(cut(), staffNamed(anna, "Anna"))));
        EXPECT_TRUE(test::waitFor(cart.addService(cut(), staffNamed(ben, "Ben"))));
        return test::waitFor(writer.write(std::nullopt, std::nullopt, cart.state()));
    }
    checkout::CheckoutLineEdits edits(std::int64_t ticketId) {
        auto run = std::make_shared<ticket::TicketCheckoutRun>();
        run->repository = repo;
        run->ticketId = ticketId;
        run->started = test::waitFor(repo->fetchTicket(ticketId));
        // With each permission granted, a refusal in these tests comes from the edit itself and
        // not from the user's rights.
        run->can = [](Permission) { return true; };
        // Notes the serial it was asked for and finds no certificate, so a test can see both the
        // code looked up and the refusal that follows.
        run->certificates = [this](QString serial) -> QCoro::Task<std::optional<ticket::TicketCertificate>> {
            looked.push_back(serial);
            return test::ready<std::optional<ticket::TicketCertificate>>(std::nullopt);
        };
        run->reportError = [this](const std::string& reason, const char* severity) {
            reported.emplace_back(reason, severity);
        };
        return ticket::ticketCheckoutLineEdits(run);
    }
    std::int64_t liveServices(std::int64_t ticket) {
        // Voided rows are left out, so the count falls whether a removal deletes the row or marks
        // it voided.
        return integer("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ? AND status != 'voided'", {ticket});
    }
};

// Turns a refusal into a value the test can inspect; nullopt means the call went through. Other
// exception types pass out of here and fail the test.
std::optional<CheckoutCallbackException> refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const CheckoutCallbackException& e) {
        return e;
    }
    return std::nullopt;
}

TEST(TicketCheckoutLineEdits, ASecondFailedRemovalAnswersTheTicketAsItIsNow) {
    TicketEdits s;
    const std::int64_t ticket = s.ticketWithTwoCuts();
    auto edits = s.edits(ticket);
    const auto lines = ticket::ticketCheckoutLines(test::waitFor(s.repo->fetchTicket(ticket)));
    ASSERT_EQ(lines.services.size(), 2u);
    EXPECT_TRUE(lines.services[0].key.startsWith("ts:"));

    int deletes = 0;
    s.inProcess->inject = [&](const network::ApiRequest& r) -> std::optional<network::ApiErrorKind> {
        // The && makes the counter move on DELETE requests alone, so reads in between don't shift
        // which removal fails.
        if (r.method == "DELETE" && ++deletes == 2)
            return network::ApiErrorKind::connectionError;
        return std::nullopt;
    };
    const auto second = refusal([&] { test::waitFor(edits.onRemoveLines({lines.services[0].key, lines.services[1].key})); });
    ASSERT_TRUE(second);
    // The first removal went through before the second failed, so the lines the dialog held are
    // out of date and the refusal has to carry new ones.
    ASSERT_TRUE(second->lines) << "the dialog is shown the ticket as it now is";
    ASSERT_EQ(second->lines->services.size(), 1u);
    EXPECT_EQ(second->lines->services[0].key, lines.services[1].key);
    EXPECT_EQ(s.liveServices(ticket), 1);

    // The first request failing carries no lines: nothing changed.
    deletes = 1;
    // The counter now stands at 1, so this call's first DELETE makes it 2 and fails before
    // anything is removed.
    const auto first = refusal([&] { test::waitFor(edits.onRemoveLine(lines.services[1].key)); });
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->lines);
    EXPECT_EQ(s.liveServices(ticket), 1);
    // One report for each refused call: the call that sent two DELETEs adds one entry, the single
    // removal adds the other.
    EXPECT_EQ(s.reported.size(), 2u);
    EXPECT_EQ(s.reported[0].first, "checkout_remove_line_failed");
}

TEST(TicketCheckoutLineEdits, KeysOfTheWrongKindAreAFaultNotARefusal) {
    TicketEdits s;
    const std::int64_t ticket = s.ticketWithTwoCuts();
    auto edits = s.edits(ticket);
    // The prefix tells the kind of line, and "ts:" is a service. A key the callback can't take
    // throws logic_error, which marks a mistake in the calling code and not an answer for the
    // staff.
    EXPECT_THROW(test::waitFor(edits.onSetLineQuantity("ts:1", 2)), std::logic_error);
    EXPECT_THROW(test::waitFor(edits.onDuplicateLine("tp:1")), std::logic_error);
    EXPECT_THROW(test::waitFor(edits.onRemoveLine("cart:1")), std::logic_error);
}

TEST(TicketCheckoutLineEdits, DuplicatingAServiceCopiesItsStaffOntoTheTicket) {
    TicketEdits s;
    const std::int64_t ticket = s.ticketWithTwoCuts();
    auto edits = s.edits(ticket);
    const auto before = ticket::ticketCheckoutLines(test::waitFor(s.repo->fetchTicket(ticket)));
    const auto after = test::waitFor(edits.onDuplicateLine(before.services[1].key));
    ASSERT_EQ(after.services.size(), 3u);
    // The copy comes last, at index 2, behind the two original cuts, and has Ben because
    // services[1] was the line copied.
    EXPECT_EQ(after.services[2].staffId, std::optional<std::int64_t>(s.ben));
    EXPECT_EQ(after.services[2].price, Money::fromCents(4000));
    EXPECT_FALSE(after.services[2].customerPackageId);
    EXPECT_EQ(s.liveServices(ticket), 3);
}

TEST(TicketCheckoutLineEdits, ACertificateIsLookedUpByItsCanonicalCode) {
    TicketEdits s;
    const std::int64_t ticket = s.ticketWithTwoCuts();
    auto edits = s.edits(ticket);
    // The input is full-width and lower case; the lookup and the message must both use the plain
    // upper-case form, GC-9.
    const auto refused = refusal([&] { test::waitFor(edits.onRedeemVoucher(QString::fromUtf8("ｇｃ－９"))); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(s.looked, std::vector<QString>{"GC-9"});
    EXPECT_EQ(refused->message, "Gift Certificate #GC-9 can't be redeemed.");
    // The refusal comes from the lookup finding nothing, so the dialog needn't treat the
    // redemption as possibly stored.
    EXPECT_FALSE(refused->mayHaveSaved);
}

TEST(TicketCheckoutLineEdits, NotesAndCustomerAnswerTrueOrFalseAndNeverThrow) {
    TicketEdits s;
    const std::int64_t ticket = s.ticketWithTwoCuts();
    auto edits = s.edits(ticket);
    EXPECT_TRUE(test::waitFor(edits.onEditNotes("Allergic to latex")));
    EXPECT_EQ(test::waitFor(s.repo->fetchTicket(ticket)).ticket.notes, std::optional<QString>("Allergic to latex"));
    const auto bundle = test::waitFor(edits.onAttachCustomer(s.chloe()));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->id, s.customerId);
    const auto linked = test::waitFor(s.repo->fetchTicket(ticket));
    ASSERT_EQ(linked.customers.size(), 1u);
    EXPECT_EQ(linked.customers[0].id, s.customerId);

    // From here each request fails, so this must come after the reads above that check the saved
    // notes and customer.
    s.inProcess->inject = [](const network::ApiRequest&) -> std::optional<network::ApiErrorKind> {
        return network::ApiErrorKind::connectionError;
    };
    EXPECT_FALSE(test::waitFor(edits.onDetachCustomer()));
    EXPECT_FALSE(test::waitFor(edits.onEditNotes("x")));
    ASSERT_GE(s.reported.size(), 2u);
    // Reports arrive in the order of the calls, detach before notes, and false is the whole answer
    // the dialog gets.
    EXPECT_EQ(s.reported[0].first, "checkout_detach_customer_failed");
    EXPECT_EQ(s.reported[1].first, "checkout_edit_notes_failed");
}

} // namespace
} // namespace glimmerpad::test
