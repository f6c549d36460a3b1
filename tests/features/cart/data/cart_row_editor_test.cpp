// Rows that are partly on a ticket: the ticket changes first, the cart follows what it applied.

#include "features/cart/data/cart_fixture.h"
#include "features/cart/data/cart_row_editor.h"

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace glimmerpad::test {
namespace {

// Adds a row editor to the cart store. The editor holds pointers to the cart and the line port and
// reads appendTo through a lambda on each call, so a test may set the ticket after construction,
// but the object must not be copied or moved.
struct RowStore : CartStore {
    ApiCartLinePort lines{fixedClient(client)};
    CartRowEditor editor{{&cart, &lines, [this] { return appendTo; }}};

    // Three cuts by Anna, written to a new ticket; its id.
    std::int64_t writtenCuts(int n) {
        for (int k = 0; k < n; ++k)
            EXPECT_TRUE(test::waitFor(cart.addService(cut(), staffNamed(anna, "Anna"))));
        // With no ticket given, the write creates one. The lines stay in the cart and now carry
        // their ticket line ids.
        return test::waitFor(writer.write(std::nullopt, std::nullopt, cart.state()));
    }
    // The row is a snapshot taken by value, so call this again after each edit instead of reusing
    // an old one. An empty cart has no first row, and at(0) throws.
    CartDisplayGroup row() const { return groupCartItems(cart.state()->items).at(0); }
    std::int64_t linesOn(std::int64_t ticket) {
        // Voided lines are left out, so a line that was removed by marking it voided counts as
        // gone.
        return integer("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ? AND status != 'voided'", {ticket});
    }
    int deletes() const {
        int n = 0;
        for (const auto& r : transport->requests)
            n += r.method == "DELETE";
        return n;
    }
};

TEST(CartRowEditor, FewerTakesTheLocalLineFirstThenTheLastWrittenOneThroughTheTicket) {
    RowStore s;
    const std::int64_t ticket = s.writtenCuts(2);
    // The same service with the same staff member falls into the same row although this cut is not
    // written yet. Without the staff the row would not match.
    ASSERT_TRUE(test::waitFor(s.cart.addService(s.cut(), s.staffNamed(s.anna, "Anna"))));
    ASSERT_EQ(s.row().count(), 3u) << "written and local cuts share a row";

    ASSERT_TRUE(test::waitFor(s.editor.decrementRow(s.row())));
    EXPECT_EQ(s.deletes(), 0) << "the local line goes without a request";
    EXPECT_EQ(s.cart.state()->items.size(), 2u);

    // Read before the decrement, because the item is gone from the cart afterwards.
    const auto lastLine = s.cart.state()->items.back().ticketLineId;
    ASSERT_TRUE(test::waitFor(s.editor.decrementRow(s.row())));
    EXPECT_EQ(s.deletes(), 1);
    EXPECT_EQ(s.linesOn(ticket), 1);
    ASSERT_EQ(s.cart.state()->items.size(), 1u);
    EXPECT_NE(s.cart.state()->items[0].ticketLineId, lastLine) << "the last written line went";
}

// The three lines are deleted one by one. The first delete succeeds and the second fails, so
// ticket and cart must both end with two lines; putting the whole row back, or dropping it, would
// leave them apart.
TEST(CartRowEditor, ARemovalStoppedOnTheSecondLineTakesOnlyTheFirstFromTheCart) {
    RowStore s;
    const std::int64_t ticket = s.writtenCuts(3);
    const auto firstLine = s.cart.state()->items[0].ticketLineId;
    int deletes = 0;
    s.inProcess->inject = [&](const network::ApiRequest& r) -> std::optional<network::ApiErrorKind> {
        // The counter moves only for DELETE, since the method is tested first. Quote requests in
        // between do not shift which delete fails.
        if (r.method == "DELETE" && ++deletes == 2)
            return network::ApiErrorKind::connectionError;
        return std::nullopt;
    };
    EXPECT_THROW(test::waitFor(s.editor.removeRow(s.row())), CartEditFailed);
    EXPECT_EQ(s.linesOn(ticket), 2);
    ASSERT_EQ(s.cart.state()->items.size(), 2u) << "the cart follows the primary: one line gone";
    for (const auto& i : s.cart.state()->items)
        EXPECT_NE(i.ticketLineId, firstLine);

    s.inProcess->inject = nullptr;
    // A fresh row is passed, so the retry deals only with the two lines that are left.
    ASSERT_TRUE(test::waitFor(s.editor.removeRow(s.row())));
    EXPECT_EQ(s.linesOn(ticket), 0);
    EXPECT_TRUE(s.cart.state()->items.empty());
}

TEST(CartRowEditor, StaffOfAWrittenRowChangesOnTheTicketAndClearingItSendsNothing) {
    RowStore s;
    const std::int64_t ticket = s.writtenCuts(1);
    // All requests are counted here, so a quote would also be noticed.
    const auto before = s.transport->requests.size();
    ASSERT_TRUE(test::waitFor(s.editor.changeServiceRowStaff(s.row(), std::nullopt)));
    EXPECT_EQ(s.transport->requests.size(), before) << "the primary keeps a written line's staff";

    ASSERT_TRUE(test::waitFor(s.editor.changeServiceRowStaff(s.row(), s.staffNamed(s.ben, "Ben"))));
    EXPECT_EQ(s.integer("SELECT staff_id FROM staff_assignments WHERE ticket_service_id = ?",
                        {*s.cart.state()->items[0].ticketLineId}),
              s.ben);
    EXPECT_EQ(s.cart.state()->items[0].staffId(), s.ben);
    EXPECT_EQ(s.linesOn(ticket), 1);
}

TEST(CartRowEditor, MoreOnARowLoadedFromTheTicketCopiesItsLineThereAndReadsTheTicketAgain) {
    RowStore s;
    const std::int64_t ticket = s.writtenCuts(1);
    // Clearing the cart leaves the ticket alone; the same line is then loaded back as one that
    // comes from the ticket.
    s.cart.clear();
    s.appendTo = ticket;
    ASSERT_TRUE(test::waitFor(s.cart.loadFromTicket(test::waitFor(s.lines.fetchTicket(ticket)))));
    ASSERT_TRUE(s.row().fromTicket);

    ASSERT_TRUE(test::waitFor(s.editor.incrementRow(s.row())));
    // The ticket goes from one line to two. Both cart lines must then be marked as loaded from it,
    // the new one too, which a copy added only in the cart would not be.
    EXPECT_EQ(s.linesOn(ticket), 2);
    ASSERT_EQ(s.cart.state()->items.size(), 2u);
    for (const auto& i : s.cart.state()->items) {
        EXPECT_TRUE(i.fromTicket) << "the cart is the ticket as the primary now holds it";
        EXPECT_EQ(i.staffId(), s.anna);
    }
    EXPECT_EQ(s.row().count(), 2u);

    // A row of local lines only grows locally.
    ASSERT_TRUE(test::waitFor(s.cart.addProduct(s.shampoo())));
    // The shampoo was added last, so its row is the last one.
    const auto products = groupCartItems(s.cart.state()->items).back();
    const auto before = s.transport->requests.size();
    ASSERT_TRUE(test::waitFor(s.editor.incrementRow(products)));
    // Two cuts from the ticket plus two local shampoos.
    EXPECT_EQ(s.cart.state()->items.size(), 4u);
    for (auto k = before; k < s.transport->requests.size(); ++k)
        EXPECT_EQ(s.transport->requests[k].path, "/api/checkout/quote");
}

} // namespace
} // namespace glimmerpad::test
