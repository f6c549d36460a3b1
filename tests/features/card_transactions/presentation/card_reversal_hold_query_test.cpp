// The shared read of one ticket's card reversal hold, over the demonstration store's primary.

#include "features/card_transactions/data/card_reversal_hold_repository.h"
#include "features/card_transactions/presentation/card_journal_queries.h"
#include "screen_rig.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;

namespace {

// Every request fails as the primary's 503 would.
class DownTransport : public network::HttpTransport {
public:
    // Returns the 503 as an ordinary reply and does not throw; the client above it turns the
    // status into a failure.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest&) override {
        co_return network::ApiReply{503, {}, R"({"error":"unavailable"})", {}};
    }
};

// A query that has not begun is not loading either, so without the Idle check a wait could end
// before the first read.
bool settled(const Query* q) { return !q->loading() && q->status() != Query::Status::Idle; }

} // namespace

TEST(CardReversalHoldForTicket, ShowsTheTicketsHoldOnceATicketWriteIsAnnounced) {
    test::ScreenRig rig;
    auto holds = std::make_shared<CardReversalHoldRepository>(rig.client);
    CardJournal journal;
    journal.holds = [holds] { return holds; };
    // The lowest id is taken, so the same data gives the same ticket; other is a second ticket
    // that gets no hold.
    const std::int64_t ticket = rig.count(
        "SELECT t.id FROM tickets t JOIN card_transactions c ON c.ticket_id = t.id "
        "WHERE t.status = 'completed' AND c.trans_type = 'sale' ORDER BY t.id LIMIT 1");
    const std::int64_t other = rig.count("SELECT id FROM tickets WHERE id <> ? ORDER BY id LIMIT 1", {ticket});

    QObject owner;
    CardReversalHoldForTicketQuery* hold = journal.holdForTicket(&owner, rig.services());
    hold->setTicket(ticket);
    ASSERT_TRUE(test::waitUntil([&] { return settled(hold); }));
    ASSERT_TRUE(hold->ready()) << hold->errorText().toStdString();
    EXPECT_FALSE(hold->value()->has_value()) << "a ticket without a hold reads as none, not a failure";

    // Another attempt takes the ticket's hold; the next ticket write makes the read show it.
    const std::string key = newCardReversalHoldKey();
    test::waitFor(holds->acquire(key, ticket, QStringLiteral("card_tx_refund"), Money::fromCents(1001), std::string("M-1")));
    // The hold's own reply names the tickets too: its read settles before the count starts.
    ASSERT_TRUE(test::waitUntil([&] { return settled(hold); }));
    // Counts the settles from here on, and the waits below expect exact totals: 1 for the
    // announcement, 2 for the switch to the other ticket, 3 for the release, 4 for the switch
    // back.
    int reads = 0;
    QObject::connect(hold, &Query::settled, &owner, [&] { ++reads; });
    rig.bus.invalidateDomains({models::DataDomain::tickets});
    ASSERT_TRUE(test::waitUntil([&] { return reads == 1; }));
    ASSERT_TRUE(hold->ready()) << hold->errorText().toStdString();
    ASSERT_TRUE(hold->value()->has_value());
    EXPECT_EQ((*hold->value())->ticketId, ticket);
    EXPECT_EQ((*hold->value())->purpose, QStringLiteral("card_tx_refund"));
    EXPECT_EQ((*hold->value())->amount, Money::fromCents(1001));

    hold->setTicket(other);
    ASSERT_TRUE(test::waitUntil([&] { return reads == 2; }));
    EXPECT_FALSE(hold->value()->has_value()) << "the hold belongs to the first ticket only";

    // The read stands on the other ticket at this point, so this settle comes from the announced
    // change and not from a new argument.
    test::waitFor(holds->release(key, ticket));
    ASSERT_TRUE(test::waitUntil([&] { return reads == 3; })) << "the release names the tickets: the read follows it";
    hold->setTicket(ticket);
    ASSERT_TRUE(test::waitUntil([&] { return reads == 4; }));
    EXPECT_FALSE(hold->value()->has_value()) << "released";
}

TEST(CardReversalHoldForTicket, FailsWhenTheHoldsCannotBeRead) {
    test::ScreenRig rig;
    // A client of its own over the failing transport; the rig's services still serve the query.
    auto holds = std::make_shared<CardReversalHoldRepository>(
        std::make_shared<network::ApiClient>(std::make_shared<DownTransport>()));
    CardJournal journal;
    journal.holds = [holds] { return holds; };
    QObject owner;
    CardReversalHoldForTicketQuery* hold = journal.holdForTicket(&owner, rig.services());
    hold->setTicket(7);
    ASSERT_TRUE(test::waitUntil([&] { return settled(hold); }));
    EXPECT_TRUE(hold->failed());
    // Two levels of emptiness are kept apart: no value at all means the read got no answer, while
    // a value holding nothing means the ticket has no hold. Mixing them up would offer a refund on
    // a ticket whose state is unknown.
    EXPECT_FALSE(hold->value()) << "no answer is no verdict: whoever shows it keeps Refund hidden";
}
