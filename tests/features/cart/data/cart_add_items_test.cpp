// "Add Items" loads an open ticket into the cart for a staff member who may not edit orders: the
// manager's elevation is held while the cart works on that ticket, the lines added are written
// under it through the real primary, and it ends once when the cart lets the ticket go.

#include "core/network/client/action_token_interceptor.h"
#include "core/network/client/client_state.h"
#include "fakes/fake_staff_session.h"
#include "features/cart/data/cart_add_items.h"
#include "features/cart/data/cart_fixture.h"
#include "features/cart/data/cart_row_editor.h"
#include "ready_task.h"

using namespace glimmerpad;
using namespace glimmerpad::checkin;
using namespace std::chrono_literals;

namespace glimmerpad::test {
namespace {

// As the device's session: no scope is open around the writes; an elevation is live from its grant
// until it ends.
struct DeskSession : FakeStaffSession {
    std::set<std::string> live;
    // The session offers no token of its own, so an elevated token on a request can only come from
    // the writer's lookup in privilege.
    std::optional<std::string> actionScopeToken() const override { return std::nullopt; }
    bool isLiveActionScope(const std::string& token) const override { return live.contains(token); }
};

// A desk whose signed-in staff member lacks editOrderItems, with the device's action-token
// interceptor over the in-process primary.
struct DeskStore : TicketEditStore {
    // Must be declared before client, because makeClient() signs anna in with this token while the
    // members are still being initialised.
    std::string deskToken = fx.tokens.mint({}, true, anna, 43200s).token;
    std::shared_ptr<network::InProcessTransport> inProcess =
        std::make_shared<network::InProcessTransport>(pipeline, fx.cert.fingerprint);
    std::shared_ptr<AnswerLosingTransport> transport = std::make_shared<AnswerLosingTransport>(inProcess);
    DeskSession staff;
    network::SessionSafety safety;
    network::AuthorizationRecovery recovery;
    // makeClient() uses transport, staff, safety, recovery and deskToken, so all of them have to
    // be declared above this member.
    std::shared_ptr<network::ApiClient> client = makeClient();
    // The one append target of the desk: the cart's quote source reads it through a lambda,
    // addItems reads it through appendTo and changes it through setAppendTo.
    std::optional<std::int64_t> appendTo;
    CartNotifier cart{{std::make_shared<ApiCartQuoteSource>(client), [this] { return appendTo; },
                       [](const network::MoneyFailure&) {}, [] { return network::newIdempotencyKey(); }}};
    std::vector<std::string> ended;
    AppendPrivilegeNotifier privilege{[this](const staff::PrivilegeGrant& g) { endGrant(g); }};
    CheckInRepository checkIn{client};
    ApiCartTicketPort tickets{client};
    ApiCartLinePort lines{checkin::fixedClient(client)};
    UnavailableCertificates certificates;
    CartTicketWriter writer{{&cart, &checkIn, &tickets, &certificates, nullptr,
                             [this](std::int64_t id) { return lines.fetchTicket(id); },
                             [this](std::int64_t id) -> std::optional<std::string> {
                                 // The writer asks for each ticket id. A grant held for another
                                 // ticket gives no token here, and the request then goes out with
                                 // the signed-in member's own token.
                                 const auto grant = privilege.forTicket(id);
                                 return grant ? grant->token() : std::nullopt;
                             }}};
    // Counts the prompts, refused ones included, so a test can tell a refusal from a prompt that
    // was never shown.
    int asked = 0;
    // What the primary's ticket read lacks here: the guests its booking brings.
    std::function<void(models::TicketWithDetails&)> withParty;
    std::vector<AppendLineOwners> published;
    AppLanguage language = AppLanguage::English;
    std::optional<std::string> approval;   // the manager's token the PIN prompt answers, none: refused
    // Comes last because makeAddItems() hands out pointers to cart and privilege and lambdas over
    // the other members.
    CartAddItems addItems{makeAddItems()};

    // Without this watch, emptying the cart would not reach the notifier and the elevation would
    // stay held.
    DeskStore() { privilege.watch(&cart); }
    void endGrant(const staff::PrivilegeGrant& g) {
        // Both the notifier and addItems end grants through here, so a grant ended by both would
        // show up as two entries. Erasing the token from live makes the session treat the
        // elevation as over.
        ended.push_back(g.token().value_or(""));
        staff.live.erase(g.token().value_or(""));
    }
    std::shared_ptr<network::ApiClient> makeClient() {
        network::Headers headers;
        headers.set("Authorization", "Bearer " + lanToken);
        auto c = std::make_shared<network::ApiClient>(transport, headers);
        c->addInterceptor(std::make_shared<network::ActionTokenInterceptor>(staff, safety, recovery,
                                                                            network::resendThrough(c)));
        staff.signIn(anna, deskToken);
        return c;
    }
    // The fixture outlives every read the test starts.
    QCoro::Task<models::TicketWithDetails> fetchTicketWithParty(std::int64_t id) {
        // Reads the real ticket through the primary first, then lets the test add to the result,
        // so a failed read throws before withParty runs.
        models::TicketWithDetails t = co_await lines.fetchTicket(id);
        if (withParty)
            withParty(t);
        co_return t;
    }
    CartAddItems::Deps makeAddItems() {
        CartAddItems::Deps d;
        d.cart = &cart;
        d.privilege = &privilege;
        // No permission is held by default, so each run has to ask for the elevation.
        d.holds = [](Permission) { return false; };
        d.askPrivilege = [this](Permission, PermissionSet, QString) -> QCoro::Task<std::optional<staff::PrivilegeGrant>> {
            ++asked;
            if (!approval)
                return test::ready<std::optional<staff::PrivilegeGrant>>(std::nullopt);
            // The token becomes live at the moment of the grant, before addItems receives it, and
            // stays so until endGrant() erases it.
            staff.live.insert(*approval);
            return test::ready<std::optional<staff::PrivilegeGrant>>(staff::PrivilegeGrant(nullptr, approval));
        };
        // This lambda is no coroutine itself. It returns the task of a member coroutine bound to
        // the fixture, so the read does not depend on the lambda's own capture staying alive.
        d.fetchTicket = [this](std::int64_t id) -> QCoro::Task<models::TicketWithDetails> {
            return fetchTicketWithParty(id);
        };
        d.setLineOwners = [this](AppendLineOwners o) { published.push_back(std::move(o)); };
        d.language = [this] { return language; };
        d.appendTo = [this] { return appendTo; };
        d.endGrant = [this](const staff::PrivilegeGrant& g) { endGrant(g); };
        // The target is stored before the notifier hears of it. The notification is what ends a
        // grant held for a ticket the cart has just left.
        d.setAppendTo = [this](std::optional<std::int64_t> id) {
            appendTo = id;
            privilege.appendTargetChanged(id);
        };
        return d;
    }
    std::int64_t ticketWithCut() {
        // The price is in whole currency units here: 40 is the same amount as the 4000 cents in
        // cut().
        nlohmann::json line{{"serviceId", cutId}, {"serviceName", "Cut"}, {"price", 40}};
        return createTicket({{"services", nlohmann::json::array({line})}});
    }
    CartService cut() const { return {cutId, "Cut", Money::fromCents(4000), "fixed", categoryId}; }
    std::int64_t serviceLines(std::int64_t ticket) {
        return integer("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ?", {ticket});
    }
    std::string tokenOf(const std::string& path) const {
        // Searches from the newest request back, so after several sends to one path the last token
        // counts. A path that was never requested gives an empty string.
        for (auto it = transport->requests.rbegin(); it != transport->requests.rend(); ++it)
            if (it->path == path)
                return it->headers.value("X-Action-Token");
        return {};
    }
};

TEST(CartAddItems, TheHeldElevationWritesTheAppendAndEndsWhenTheCartEmpties) {
    DeskStore s;
    const std::int64_t ticket = s.ticketWithCut();
    s.approval = s.managerToken;

    ASSERT_TRUE(test::waitFor(s.addItems.run(ticket)));
    EXPECT_EQ(s.asked, 1);
    EXPECT_EQ(s.appendTo, std::optional<std::int64_t>(ticket));
    ASSERT_TRUE(s.privilege.forTicket(ticket));
    ASSERT_TRUE(test::waitFor(s.cart.addService(s.cut())));

    // The target is passed as the append ticket, so the writer adds to it and returns that same id
    // instead of a new ticket's.
    EXPECT_EQ(test::waitFor(s.writer.write(std::nullopt, s.appendTo, s.cart.state())), ticket);
    const std::string path = "/api/tickets/" + std::to_string(ticket) + "/services";
    EXPECT_EQ(s.tokenOf(path), s.managerToken) << "the append goes under the manager's approval";
    // One line came with the ticket and one was added. The loaded line is in the cart too, so a
    // count of 3 would mean that it had been written a second time.
    EXPECT_EQ(s.serviceLines(ticket), 2);
    EXPECT_TRUE(s.ended.empty()) << "the grant lives while the cart works on the ticket";

    s.cart.clear();
    EXPECT_EQ(s.ended, std::vector<std::string>{s.managerToken});
    EXPECT_FALSE(s.privilege.forTicket(ticket));
}

TEST(CartAddItems, WithoutTheGrantTheDeskTokenIsRefused) {
    DeskStore s;
    const std::int64_t ticket = s.ticketWithCut();
    const std::int64_t other = s.createTicket();
    s.approval = s.managerToken;
    ASSERT_TRUE(test::waitFor(s.addItems.run(ticket)));
    // A grant held for another ticket does not cover this one.
    s.privilege.hold(other, staff::PrivilegeGrant(nullptr, s.managerToken));
    EXPECT_EQ(s.ended, std::vector<std::string>{s.managerToken}) << "the earlier grant ends before the new one is held";
    // Both grants carry the same token, and ending the first one erased it from live. Putting it
    // back means the refusal below comes from the ticket mismatch and not from a dead token.
    s.staff.live.insert(s.managerToken);   // the new grant is live
    ASSERT_TRUE(test::waitFor(s.cart.addService(s.cut())));

    // The cart still works on the first ticket while the grant belongs to the other one. The
    // lookup finds nothing, the desk token is sent and the primary refuses it, so the ticket keeps
    // its single line.
    EXPECT_THROW(test::waitFor(s.writer.write(std::nullopt, ticket, s.cart.state())), network::ApiError);
    EXPECT_EQ(s.tokenOf("/api/tickets/" + std::to_string(ticket) + "/services"), s.deskToken);
    EXPECT_EQ(s.serviceLines(ticket), 1);
}

TEST(CartAddItems, ARefusalOrAFailedLoadLeavesTheCartAndEndsTheGrant) {
    DeskStore s;
    const std::int64_t ticket = s.ticketWithCut();
    // An earlier target gives the test a value to recognise: both the refusal and the failed load
    // have to leave 3 in place.
    s.appendTo = 3;

    // The PIN prompt refused: nothing changes.
    EXPECT_FALSE(test::waitFor(s.addItems.run(ticket)));
    EXPECT_EQ(s.appendTo, std::optional<std::int64_t>(3));
    EXPECT_TRUE(s.cart.state()->items.empty());

    // The ticket cannot be read: the target goes back and the grant ends, once.
    s.approval = s.managerToken;
    // No ticket has this id. The prompt has already been approved when the read fails, so run()
    // has a live grant to end before the error reaches the caller.
    EXPECT_THROW(test::waitFor(s.addItems.run(ticket + 100)), network::ApiError);
    EXPECT_EQ(s.appendTo, std::optional<std::int64_t>(3));
    EXPECT_EQ(s.ended, std::vector<std::string>{s.managerToken});
    EXPECT_FALSE(s.privilege.heldTicketId());
    // A run that ends in an exception must clear its running mark as well.
    EXPECT_FALSE(s.addItems.running());
}

TEST(CartAddItems, TheLoadedTicketsCustomerAndGuestsBecomeTheOwnersOfTheAddedLines) {
    DeskStore s;
    const std::int64_t ticket = s.ticketWithCut();
    s.approval = s.managerToken;
    s.withParty = [](models::TicketWithDetails& t) {
        models::TicketPartyGuest dana;
        dana.guestIndex = 0;
        dana.customerId = 31;
        dana.customerName = QString("Dana");
        models::TicketPartyGuest unnamed;
        // Guest indexes start at 0 while the label counts from 1, so index 1 is shown as guest 2.
        unnamed.guestIndex = 1;
        unnamed.customerId = 32;
        unnamed.isGuest = true;
        t.ticket.partyGuests = {dana, unnamed};
    };

    // A refused or failed load publishes nothing.
    s.approval.reset();
    EXPECT_FALSE(test::waitFor(s.addItems.run(ticket)));
    s.approval = s.managerToken;
    EXPECT_THROW(test::waitFor(s.addItems.run(ticket + 100)), network::ApiError);
    EXPECT_TRUE(s.published.empty());

    // Set before the run, because the owners' labels are already made in this language when they
    // are published.
    s.language = AppLanguage::TraditionalChinese;
    ASSERT_TRUE(test::waitFor(s.addItems.run(ticket)));
    ASSERT_EQ(s.published.size(), 1u);
    EXPECT_EQ(s.published[0].ticketId, ticket);
    using models::LineOwner;
    EXPECT_EQ(s.published[0].owners, (std::vector<LineOwner>{{std::nullopt, "訪客"}, {31, "Dana"}, {32, "客人 2"}}))
        << "a ticket without a customer is the guest's; an unnamed guest is called by their number";

    // Only the ticket the cart adds to offers its owners.
    const std::optional<AppendLineOwners> held = s.published[0];
    // The three owners are the ticket's own guest entry, Dana and the unnamed guest.
    EXPECT_EQ(ownersForAppendedLines(ticket, held).size(), 3u);
    EXPECT_TRUE(ownersForAppendedLines(ticket + 1, held).empty());
    EXPECT_TRUE(ownersForAppendedLines(std::nullopt, held).empty());
}

TEST(CartAddItems, AStaffMemberWhoMayEditIsNotAskedAndHoldsNothing) {
    DeskStore s;
    const std::int64_t ticket = s.ticketWithCut();
    CartAddItems::Deps d = s.makeAddItems();
    // Only the permission that adding items needs is granted. This second CartAddItems works on
    // the same cart and privilege as the fixture, so the counters in s still see what it does.
    d.holds = [](Permission p) { return p == Permission::editOrderItems; };
    CartAddItems add(std::move(d));
    ASSERT_TRUE(test::waitFor(add.run(ticket)));
    EXPECT_EQ(s.asked, 0);
    EXPECT_FALSE(s.privilege.heldTicketId());
    // The ticket's single cut was loaded although no elevation was involved.
    EXPECT_EQ(s.cart.state()->items.size(), 1u);
}

} // namespace
} // namespace glimmerpad::test
