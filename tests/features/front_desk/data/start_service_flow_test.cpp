/*
 * Runs the start-service flow against tickets held by a test store and checks both its outcome and
 * what the ticket looks like afterwards. Each test creates a waiting ticket, passes the selected
 * line and the staff choices to the flow through ports with scripted privilege answers, then reads
 * the ticket back over the API. The counted transport shows which requests went out, so a refusal
 * can be told apart from a start that failed later. The ticket id has to be noted in the store
 * before start requests are counted.
 */
#include "features/front_desk/data/start_service_flow.h"
#include "ready_task.h"

#include "features/cart/data/cart_fixture.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

namespace glimmerpad::checkin {
namespace {

struct StartStore : test::CartStore {
    ApiFrontDeskTicketPort port{[this] { return client; }};
    int asked = 0;

    // A waiting ticket with a line for Anna and a line without staff.
    models::TicketWithDetails waitingTicket() {
        const std::int64_t id = createTicket({{"customerId", customerId},
                                              {"services",
                                               {{{"serviceId", cutId}, {"serviceName", "Cut"}, {"price", 40}},
                                                {{"serviceId", cutId}, {"serviceName", "Cut"}, {"price", 40}}}}});
        // The lowest line id is the line created first, so Anna lands on services[0] and
        // services[1] stays without staff. The tests rely on that order when they pick a line by
        // index.
        const std::int64_t first = integer("SELECT MIN(id) FROM ticket_services WHERE ticket_id = ?", {id});
        db->execute("INSERT INTO staff_assignments (ticket_service_id, staff_id, ratio) VALUES (?, ?, 1)",
                    {first, anna});
        return read(id);
    }
    models::TicketWithDetails read(std::int64_t id) {
        const auto r = get("/api/tickets/" + std::to_string(id), managerToken);
        EXPECT_EQ(r.status, 200) << r.raw;
        return models::TicketWithDetails::fromJson(glimmerpad::test::jsonView(nlohmann::ordered_json::parse(r.raw)));
    }
    StartServicePorts ports(bool can, bool grant) {
        StartServicePorts p;
        p.tickets = &port;
        p.canEditOrderItems = [can] { return can; };
        // Counts how often the flow asks for the privilege, so a test can tell a refusal (asked is
        // 1) from a start that needed no question (asked is 0).
        p.askEditOrderItems = [this, grant]() -> QCoro::Task<bool> {
            ++asked;
            return test::ready<bool>(grant);
        };
        return p;
    }
    StartServiceResult run(const models::TicketWithDetails& t, std::int64_t line,
                           std::vector<std::pair<std::int64_t, std::int64_t>> choices, StartServicePorts p) {
        return test::waitFor(runStartService(t, line, std::move(choices), std::move(p)));
    }
    // Matches on lastTicket, so a test sets it first; left at 0 it would count requests for ticket
    // 0 and find none.
    int starts() const { return transport->count("/api/tickets/" + std::to_string(lastTicket) + "/start-service"); }
    std::int64_t lastTicket = 0;
};

TEST(StartServiceFlow, ARefusedEditOrderItemsStartsNothing) {
    StartStore store;
    const auto t = store.waitingTicket();
    store.lastTicket = t.ticket.id;
    ASSERT_EQ(t.services.size(), 2u);
    ASSERT_EQ(t.services[0].assignments.size(), 1u);
    // Anna holds the line and Ben is chosen, which is a change of staff. The privilege is missing
    // and the request for it is refused, so the flow has to stop before its first write.
    const auto r = store.run(t, t.services[0].id, {{t.services[0].id, store.ben}}, store.ports(false, false));
    EXPECT_EQ(r.outcome, StartServiceOutcome::privilegeRefused);
    EXPECT_EQ(store.asked, 1);
    EXPECT_EQ(store.starts(), 0);
    const auto after = store.read(t.ticket.id);
    EXPECT_EQ(after.services[0].status, QStringLiteral("pending"));
    EXPECT_EQ(after.services[0].assignments.front().staffId, store.anna) << "no reassignment either";
}

TEST(StartServiceFlow, OtherLinesAreReassignedBeforeTheSelectedLineStarts) {
    StartStore store;
    const auto t = store.waitingTicket();
    store.lastTicket = t.ticket.id;
    // Anna again on her own line is no change; Ben on the second line is a reassignment.
    const auto r = store.run(t, t.services[0].id, {{t.services[0].id, store.anna}, {t.services[1].id, store.ben}},
                             store.ports(true, false));
    ASSERT_EQ(r.outcome, StartServiceOutcome::started);
    EXPECT_EQ(store.asked, 0);
    EXPECT_EQ(store.transport->count("/api/tickets/" + std::to_string(t.ticket.id) + "/reassign-staff"), 1);
    const auto after = store.read(t.ticket.id);
    EXPECT_EQ(after.services[0].status, QStringLiteral("in_service"));
    EXPECT_EQ(after.services[1].status, QStringLiteral("pending"));
    ASSERT_FALSE(after.services[1].assignments.empty());
    EXPECT_EQ(after.services[1].assignments.front().staffId, store.ben);
}

TEST(StartServiceFlow, ALineWithoutStaffStartsWithThePickedStaffWithoutAPrivilegeCheck) {
    StartStore store;
    const auto t = store.waitingTicket();
    store.lastTicket = t.ticket.id;
    const auto r = store.run(t, t.services[1].id, {{t.services[1].id, store.ben}}, store.ports(false, false));
    ASSERT_EQ(r.outcome, StartServiceOutcome::started);
    EXPECT_EQ(store.asked, 0);
    // The start is expected to be the last request sent. Its body is compared as ordered JSON
    // text, so the field order counts too.
    const auto& sent = store.transport->requests.back();
    EXPECT_EQ(sent.body->dump(), nlohmann::ordered_json({{"ticketServiceId", t.services[1].id}, {"staffId", store.ben}}).dump());
    EXPECT_EQ(store.read(t.ticket.id).services[1].status, QStringLiteral("in_service"));
}

} // namespace
} // namespace glimmerpad::checkin
