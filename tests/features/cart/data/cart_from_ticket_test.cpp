// A ticket taken over by the cart, and the cart rebuilt from a ticket the primary returned.

#include "features/cart/data/cart_notifier.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace glimmerpad::test {
namespace {

// Prices every cart at nothing and counts what it was asked.
struct CountingTicketQuotes : CartQuoteSource {
    // The two counters let a test tell whether an edit asked for a new price and whether a
    // customer's tier was fetched again.
    int quotes = 0;
    int tiers = 0;
    QCoro::Task<CartQuote> quote(nlohmann::ordered_json) override {
        ++quotes;
        // The quote is empty, so the prices checked in these tests come from the cart items
        // themselves.
        co_return CartQuote{};
    }
    QCoro::Task<std::optional<models::MembershipTierDto>> tier(std::int64_t) override {
        ++tiers;
        models::MembershipTierDto t;
        // A recognisable name shows later that the tier survived a reload.
        t.name = "Gold";
        co_return t;
    }
};

models::TicketServiceDto ticketServiceLine(std::int64_t id, std::int64_t serviceId, const char* name, std::int64_t cents) {
    models::TicketServiceDto l;
    l.id = id;
    l.serviceId = serviceId;
    l.serviceName = name;
    l.price = Money::fromCents(cents);
    // Lines start out live; sampleTicket() voids one by overwriting this status.
    l.status = "waiting";
    return l;
}

models::CustomerDto ticketCustomer(std::int64_t id, const char* name) {
    models::CustomerDto c;
    c.id = id;
    c.name = name;
    return c;
}

struct FromTicketCart {
    std::shared_ptr<CountingTicketQuotes> source = std::make_shared<CountingTicketQuotes>();
    // The cart gets no append target and no failure handler, and its key source returns the same
    // key each time.
    CartNotifier cart{{source, {}, {}, [] { return std::string("k"); }}};
};

// Ticket 9: a voided cut with an add-on, a package-redeemed colour for the main customer, a guest's
// wash, three shampoos on one line and a certificate sold.
models::TicketWithDetails sampleTicket() {
    models::TicketWithDetails t;
    t.ticket.id = 9;
    t.ticket.notes = QString("on the ticket");
    models::TicketPartyGuest guest;
    guest.customerId = 31;
    // Only customer 31 is listed as a party guest. Customer 30 appears among the ticket's
    // customers alone and therefore counts as the main one.
    t.ticket.partyGuests.push_back(guest);
    t.customers = {ticketCustomer(30, "Chloe"), ticketCustomer(31, "Dana")};

    auto cut = ticketServiceLine(100, 1, "Cut", 4000);
    cut.status = "voided";
    auto addOn = ticketServiceLine(101, 2, "Mask", 1500);
    // Its parent is the voided cut, so once that line is left out there is no item for the add-on
    // to point to.
    addOn.addOnOfLineId = 100;
    auto colour = ticketServiceLine(102, 3, "Colour", 0);
    // The written price is 0 because a package paid for the line. The 5000 cents before the
    // redemption are what the cart has to show as the service's price.
    colour.preRedeemPrice = Money::fromCents(5000);
    colour.customerPackageId = 77;
    colour.customer = ticketCustomer(30, "Chloe");
    models::StaffAssignmentDto anna;
    anna.staffId = 5;
    anna.staffName = "Anna";
    colour.assignments = {anna};
    auto wash = ticketServiceLine(103, 4, "Wash", 2000);
    wash.customer = ticketCustomer(31, "Dana");
    auto trim = ticketServiceLine(104, 5, "Trim", 1000);
    trim.addOnOfLineId = 102;
    t.services = {cut, addOn, colour, wash, trim};

    models::TicketProductLine shampoo;
    shampoo.id = 200;
    shampoo.productId = 8;
    shampoo.name = "Shampoo";
    shampoo.price = Money::fromCents(1200);
    // One ticket line with quantity 3 becomes three cart items that share the line id 200.
    shampoo.quantity = 3;
    t.products = {shampoo};

    models::TicketVoucherDto cert;
    cert.id = 300;
    cert.packageId = 12;
    cert.name = "Spa day";
    cert.code = "GC-1";
    cert.price = Money::fromCents(9000);
    cert.recipientName = QString("Eve");
    t.vouchers = {cert};
    return t;
}

TEST(CartFromTicket, TicketLinesBecomeCartLines) {
    FromTicketCart f;
    // Notes typed before the load must not survive it, and the ticket's own notes are not taken
    // over either.
    f.cart.setNotes("left over");
    ASSERT_TRUE(test::waitFor(f.cart.loadFromTicket(sampleTicket())));
    const CartState& s = *f.cart.state();

    // Five service lines less the voided cut make 4, and with 3 shampoos and 1 certificate that is
    // 8.
    ASSERT_EQ(s.items.size(), 8u) << "four live services, three shampoos, one certificate";
    for (const auto& i : s.items) {
        EXPECT_TRUE(i.fromTicket);
        // The fallback of 100 makes an item without a line id fail here too, not just one from the
        // voided line.
        EXPECT_NE(i.ticketLineId.value_or(100), 100) << "the voided line stays out";
    }
    const CartItem& mask = s.items[0];
    EXPECT_EQ(mask.ticketLineId, 101);
    EXPECT_FALSE(mask.addOnOfItemId) << "its parent was voided";

    const CartItem& colour = s.items[1];
    EXPECT_EQ(colour.service->price, Money::fromCents(5000)) << "the price before the redemption";
    // The service keeps its price of 5000, but the redemption brings what the line costs down to
    // nothing.
    EXPECT_EQ(colour.unitPrice(), Money());
    EXPECT_EQ(colour.redeemPackageId, 77);
    EXPECT_EQ(colour.staffId(), 5);
    EXPECT_FALSE(colour.guestCustomerId) << "the main customer is no party guest";

    EXPECT_EQ(s.items[2].guestCustomerId, 31);
    EXPECT_EQ(s.items[3].addOnOfItemId, colour.id) << "the trim follows the colour";

    for (int k = 4; k < 7; ++k)
        EXPECT_EQ(s.items[k].ticketLineId, 200);
    // The shared line id brings the three shampoos back together as one row on screen.
    const auto groups = groupCartItems(s.items);
    const auto shampooRows = std::count_if(groups.begin(), groups.end(),
                                           [](const CartDisplayGroup& g) { return g.kind == CartItemKind::product; });
    EXPECT_EQ(shampooRows, 1);

    const CartItem& cert = s.items[7];
    EXPECT_EQ(cert.kind, CartItemKind::certificate);
    EXPECT_EQ(cert.certificateSerial, QString("GC-1"));
    EXPECT_TRUE(cert.certificateDefinition->isCertificate);
    EXPECT_EQ(cert.recipientName, QString("Eve"));

    EXPECT_EQ(s.customerId(), 30);
    EXPECT_TRUE(s.notes.isEmpty());
    EXPECT_FALSE(s.saleAttemptKey);
}

TEST(CartFromTicket, AReloadKeepsLocalLinesRelinksAddOnsAndDropsLandedOnes) {
    FromTicketCart f;
    ASSERT_TRUE(test::waitFor(f.cart.loadFromTicket(sampleTicket())));
    const std::int64_t colourId = f.cart.state()->items[1].id;
    // Loading the ticket fetched the main customer's tier once, which is the baseline for the
    // reload below.
    EXPECT_EQ(f.source->tiers, 1);
    // Local lines: an add-on of the written colour, a certificate redemption whose create got no
    // answer but landed, and one whose create got no answer and did not land.
    ASSERT_TRUE(test::waitFor(f.cart.addAddOnsTo(colourId, {CartService{6, "Gloss", Money::fromCents(800)}})));
    ASSERT_TRUE(test::waitFor(f.cart.addService(CartService{7, "Nails", Money::fromCents(3000)})));
    ASSERT_TRUE(test::waitFor(f.cart.addService(CartService{1, "Cut", Money::fromCents(4000)})));
    const auto& items = f.cart.state()->items;
    const auto gloss6 = std::find_if(items.begin(), items.end(), [](const CartItem& i) { return i.service && i.service->id == 6; });
    ASSERT_NE(gloss6, items.end());
    EXPECT_EQ(gloss6->addOnOfItemId, colourId);
    const std::int64_t glossId = gloss6->id;
    // Nails was added just before the cut, so it is the last but one. The ids are kept because
    // local lines are looked up by them again after the reload.
    const std::int64_t nailsId = items[items.size() - 2].id;
    const std::int64_t cutId = items.back().id;
    // The last voucher field matches the service of the line it is put on: 7 for the nails and 1
    // for the cut.
    ASSERT_TRUE(f.cart.redeemVoucher(nailsId, CartVoucher{40, "ab-1", "Nails gift", Money::fromCents(3000), {}, 7}));
    ASSERT_TRUE(f.cart.redeemVoucher(cutId, CartVoucher{41, "cd-2", "Cut gift", Money::fromCents(4000), {}, 1}));
    // Pending pricing has to finish before the lines are marked as sent.
    ASSERT_TRUE(test::waitFor(f.cart.settledOk()));
    // Both redemptions are marked under the same key, so the cart cannot tell which of them was
    // applied until it sees the ticket.
    f.cart.markRedemptionsSent({nailsId, cutId}, std::string("create-1"));

    auto ticket = sampleTicket();
    auto nails = ticketServiceLine(105, 7, "Nails", 0);
    // The returned ticket carries voucher 40 on a written line and has no line for voucher 41.
    // That difference decides which local line is dropped and which is kept.
    nails.voucherId = 40;
    nails.voucherCode = QString("AB-1");
    ticket.services.push_back(nails);
    ASSERT_EQ(test::waitFor(f.cart.reloadFromTicket(ticket)), ServerWrittenCommit::quoted);

    const CartState& s = *f.cart.state();
    const CartItem* gloss = s.find(glossId);
    ASSERT_TRUE(gloss) << "the unwritten add-on is kept";
    const CartItem* parent = s.find(*gloss->addOnOfItemId);
    ASSERT_TRUE(parent);
    // The reload rebuilds the written lines, so the add-on's link is checked through the parent's
    // ticket line and not through the old item id.
    EXPECT_EQ(parent->ticketLineId, 102) << "it follows the rebuilt colour line";
    EXPECT_FALSE(s.find(nailsId)) << "the primary holds it: it landed";
    ASSERT_TRUE(s.find(cutId)) << "not on the ticket: still to write";
    EXPECT_TRUE(s.find(cutId)->unansweredWrite);
    EXPECT_EQ(f.source->tiers, 1) << "the same customer keeps the fetched tier";
    EXPECT_EQ(s.tier->name, QString("Gold"));
}

TEST(CartNotifierWrittenEdits, InactiveStaffAndWrittenCertificates) {
    FromTicketCart f;
    ASSERT_TRUE(test::waitFor(f.cart.loadFromTicket(sampleTicket())));
    const int quotes = f.source->quotes;
    // The argument lists the staff who are still active. With 5 in it Anna stays on the colour
    // line; the empty list further down removes her.
    ASSERT_TRUE(test::waitFor(f.cart.pruneInactiveStaffAssignments({5})));
    EXPECT_EQ(f.source->quotes, quotes) << "everyone is active: nothing changes";
    EXPECT_EQ(f.cart.state()->items[1].staffId(), 5);
    ASSERT_TRUE(test::waitFor(f.cart.pruneInactiveStaffAssignments({})));
    EXPECT_FALSE(f.cart.state()->items[1].assignedStaff);
    EXPECT_EQ(f.source->quotes, quotes) << "staff do not change the price: no new quote";

    const std::int64_t colour = f.cart.state()->items[1].id;
    // The serial is stored trimmed and in capitals, so gc-9 with spaces around it becomes GC-9.
    // The value of 4500 differs from the price of 5000 to show which of the two is kept as the
    // voucher's value.
    ASSERT_TRUE(test::waitFor(f.cart.setWrittenVoucher(colour, CartVoucher{50, " gc-9 ", "Gift", Money::fromCents(5000),
                                                                            Money::fromCents(4500), 3})));
    const CartItem* line = f.cart.state()->find(colour);
    EXPECT_EQ(line->voucherSerial, QString("GC-9"));
    EXPECT_EQ(line->voucherValue, Money::fromCents(4500));
    EXPECT_FALSE(line->redeemPackageId) << "a certificate and a package exclude each other";
    // Passing no voucher takes the certificate off the line again.
    ASSERT_TRUE(test::waitFor(f.cart.setWrittenVoucher(colour, std::nullopt)));
    EXPECT_FALSE(f.cart.state()->find(colour)->voucherId);

    ASSERT_TRUE(test::waitFor(f.cart.addService(CartService{7, "Nails", Money::fromCents(3000)})));
    const std::int64_t local = f.cart.state()->items.back().id;
    const int before = f.source->quotes;
    // The nails line has no ticket line behind it. The call still reports success, but it changes
    // nothing and asks for no quote.
    ASSERT_TRUE(test::waitFor(f.cart.setWrittenVoucher(local, CartVoucher{51, "X", "Gift", Money::fromCents(1), std::nullopt, 7})));
    EXPECT_FALSE(f.cart.state()->find(local)->voucherId) << "only a written line mirrors the primary";
    EXPECT_EQ(f.source->quotes, before);

    std::optional<std::int64_t> appendTo = 9;
    // The reset empties the cart and also clears the append target through the callback, so the
    // next sale is not added to ticket 9.
    resetCartForNewSale(f.cart, [&](std::optional<std::int64_t> id) { appendTo = id; });
    EXPECT_TRUE(f.cart.state()->items.empty());
    EXPECT_FALSE(appendTo);
}

} // namespace
} // namespace glimmerpad::test
