/*
 * Checks MergeDialogViewModel and the two merge text helpers with tickets built in memory, so no
 * server takes part. The target ticket, the active tickets and a merge callback go into the view
 * model. Toggles pick the sources, next() moves to the review, and confirm() hands the picked
 * tickets to the callback before the dialog closes. The failure texts are checked on their own,
 * from hand-made API errors.
 */
#include "core/network/http/api_error.h"
#include "features/ticket/presentation/merge_dialog_view_model.h"
#include "ready_task.h"
#include "wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::ticket;

namespace {

// The order number is the id plus 100, which shows which of the two a text uses: ticket 3 reads
// #103 in the dialog and #3 in the log text.
models::TicketWithDetails openTicketNumbered(std::int64_t id, std::optional<std::int64_t> customerId = std::nullopt) {
    models::TicketWithDetails t;
    t.ticket.id = id;
    t.ticket.orderNumber = id + 100;
    t.ticket.sessionId = 1;
    t.ticket.status = QStringLiteral("waiting");
    if (customerId) {
        models::CustomerDto c;
        c.id = *customerId;
        c.name = QStringLiteral("Customer %1").arg(*customerId);
        t.customers.push_back(c);
    }
    return t;
}

// The body is passed on as raw text, so a test can also send a reply that is not JSON.
std::exception_ptr mergeRefusal(int status, const std::string& body) {
    return std::make_exception_ptr(network::ApiError(network::ApiErrorKind::badResponse, network::ApiRequest{},
                                                     network::ApiReply{status, {}, body, {}}, "refused"));
}

} // namespace

// Ids 2 to 23 give the 22 candidates, two more than can be merged at once. Tickets 40, 41 and 1
// are each left out for a different reason.
TEST(MergeDialog, OnlyOpenTicketsOfTheSessionAndAtMostTwentyOfThem) {
    std::vector<models::TicketWithDetails> active;
    for (std::int64_t id = 2; id <= 23; ++id)
        active.push_back(openTicketNumbered(id));
    auto otherSession = openTicketNumbered(40);
    otherSession.ticket.sessionId = 2;
    auto certificate = openTicketNumbered(41);
    certificate.vouchers.push_back(models::TicketVoucherDto{});
    active.push_back(otherSession);
    active.push_back(certificate);
    active.push_back(openTicketNumbered(1));   // the target itself

    MergeDialogViewModel vm(openTicketNumbered(1, 7), active, {});
    EXPECT_EQ(vm.candidates().size(), 22) << "the target, another session and a certificate sale are left out";
    EXPECT_TRUE(vm.overLimit());
    EXPECT_TRUE(vm.certificatesLeftOut());
    // Ids 2 to 21 fill the twenty places, so 22 changes nothing.
    for (std::int64_t id = 2; id <= 22; ++id)
        vm.toggle(id);
    EXPECT_EQ(vm.selectedCount(), 20u) << "the 21st pick is ignored";
    // Taking 2 off leaves nineteen, which makes room for the 22 that was refused before.
    vm.toggle(2);
    vm.toggle(22);
    EXPECT_EQ(vm.selectedCount(), 20u) << "one off, one on";
    // The picks are now 3 to 22, not the first twenty candidates, so this call keeps twenty picked
    // instead of clearing them. Only the second call clears.
    vm.toggleAll();
    EXPECT_EQ(vm.selectedCount(), 20u);
    vm.toggleAll();
    EXPECT_EQ(vm.selectedCount(), 0u) << "select all again clears the first twenty";
}

// Ticket 2 has the target's customer 7, so just ticket 3, with customer 9, loses its customer in
// the merge.
TEST(MergeDialog, ReviewNamesDroppedCustomersAndConfirmClosesAfterTheCallback) {
    std::vector<models::TicketWithDetails> sent;
    MergeDialogViewModel vm(openTicketNumbered(1, 7), {openTicketNumbered(2, 7), openTicketNumbered(3, 9)},
                            [&sent](std::vector<models::TicketWithDetails> sources) -> QCoro::Task<> {
                                sent = std::move(sources);
                                return test::ready();
                            });
    QSignalSpy closed(&vm, &MergeDialogViewModel::closed);
    vm.toggle(2);
    vm.toggle(3);
    vm.next();
    ASSERT_TRUE(vm.review());
    EXPECT_TRUE(vm.reviewLines().at(0).startsWith("#102, #103 will be merged into #101."));
    ASSERT_EQ(vm.droppedLines().size(), 1);
    EXPECT_TRUE(vm.droppedLines()[0].startsWith("#103: customer Customer 9 is removed"));
    vm.confirm();
    // The callback is a coroutine the dialog awaits, so the event loop runs until the closed
    // signal arrives, for a second at most.
    test::detail::runEventsUntil([&] { return closed.count() > 0; }, 1000);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(mergeLogText(1, sent), "Merged tickets #2, #3 into ticket #1");
}

// A blamed id found among the sources adds that ticket's order number. Id 99 matches none, so the
// text names no ticket, and a 404 is read as a main device that does not know the request yet.
TEST(MergeDialog, TheFailureNamesTheSourceThePrimaryBlamed) {
    const std::vector<models::TicketWithDetails> sources{openTicketNumbered(2), openTicketNumbered(3)};
    EXPECT_EQ(mergeFailureText(sources, mergeRefusal(409, R"({"error":"ticket_has_checkout_data","ticketId":3})")),
              "Could not merge #103: One of these tickets already has a payment or discount. Remove it before merging.");
    EXPECT_EQ(mergeFailureText(sources, mergeRefusal(409, R"({"error":"ticket_has_checkout_data","ticketId":99})")),
              "Could not merge: One of these tickets already has a payment or discount. Remove it before merging.");
    EXPECT_EQ(mergeFailureText(sources, mergeRefusal(404, "<html>")),
              "Could not merge: The main device needs to be updated before it can merge several tickets at once.");
}
