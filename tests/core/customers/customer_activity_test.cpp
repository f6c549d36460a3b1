/*
 * Checks the activity feed of one customer, which merges several kinds of event into one list with
 * the newest first. In the first test the note and profile events come from real API requests,
 * spaced by moving the fixture's clock. In the second, appointments, payments and credits are
 * written straight into the tables at chosen offsets from a base time. Both read the feed back
 * over HTTP and compare the order of kinds before looking at single items, then try the kind,
 * limit and offset parameters.
 */
#include "core/customers/customer_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::ordered_json;

namespace {

std::vector<std::string> activityKinds(const json& reply) {
    std::vector<std::string> out;
    for (const auto& item : reply["items"])
        out.push_back(item["kind"]);
    return out;
}

} // namespace

// The order of the members matters: ann is inserted through s, path is built from ann, and t reads
// the clock of s, so s has to be initialised first.
struct CustomerActivity : testing::Test {
    CustomerServer s;
    std::int64_t ann = s.customer("Ann");
    std::string path = "/api/customers/" + std::to_string(ann) + "/activity";
    std::int64_t t = s.nowSecs() - 100000;

    json activity(const std::string& query = {}) { return s.get(path + (query.empty() ? "" : "?" + query)).body; }
    // No token is passed, so the request runs as the receptionist; that is why the events below
    // name Dee.
    std::int64_t addNote(const std::string& content) {
        return s.send("POST", "/api/customers/" + std::to_string(ann) + "/notes", {{"content", content}}).body["id"];
    }
};

TEST_F(CustomerActivity, NoteEventsPageAndShowTheLiveText) {
    const auto first = addNote("First");
    // Ten seconds between requests give the events different times, so their order does not hang
    // on how a tie is broken.
    s.fx.clock.advance(std::chrono::seconds(10));
    addNote("Second");
    s.fx.clock.advance(std::chrono::seconds(10));
    s.send("PATCH", "/api/customers/" + std::to_string(ann) + "/notes/" + std::to_string(first), {{"content", "Edited"}});

    // There are three note events: two additions and an edit. A limit of 2 returns the newest two
    // and reports more; an offset of 2 then returns the last one.
    const auto page = activity("kind=notes&limit=2");
    EXPECT_EQ(activityKinds(page), (std::vector<std::string>{"note_edited", "note_added"}));
    EXPECT_TRUE(page["hasMore"].get<bool>());
    const auto& edited = page["items"][0];
    EXPECT_EQ(memberNames(edited),
              (std::vector<std::string>{"at", "kind", "refId", "status", "amount", "detail", "staffName", "noteId"}));
    EXPECT_EQ(edited["detail"], "Edited");
    EXPECT_EQ(edited["noteId"], first);
    EXPECT_EQ(edited["staffName"], "Dee");
    const auto rest = activity("kind=notes&limit=2&offset=2");
    EXPECT_EQ(rest["items"].size(), 1u);
    EXPECT_FALSE(rest["hasMore"].get<bool>());
    EXPECT_EQ(rest["items"][0]["detail"], "Edited") << "the first note as it reads now";

    s.call("DELETE", "/api/customers/" + std::to_string(ann) + "/notes/" + std::to_string(first));
    const auto all = activity("kind=notes");
    EXPECT_EQ(activityKinds(all), (std::vector<std::string>{"note_deleted", "note_edited", "note_added", "note_added"}));
    EXPECT_TRUE(all["items"][0]["noteId"].is_null()) << "a deletion's after-object is empty";
    // Item 1 is the earlier edit of the note that has just been deleted. The event stays in the
    // feed, but its text is looked up from the note and is now withheld.
    EXPECT_TRUE(all["items"][1]["detail"].is_null()) << "a deleted note's text is not shown";

    s.send("PATCH", "/api/customers/" + std::to_string(ann), {{"phone", "5551234567"}, {"tags", {"vip"}}});
    const auto account = activity("kind=account");
    EXPECT_EQ(activityKinds(account), std::vector<std::string>{"profile_edited"});
    EXPECT_EQ(account["items"][0]["detail"], "phone, tags");
    // Four note events and one profile edit make five, so an unknown kind leaves the feed
    // unfiltered.
    EXPECT_EQ(activity("kind=vip")["items"].size(), 5u) << "an unknown group is every kind";
}

TEST_F(CustomerActivity, MergesSourcesNewestFirst) {
    const auto grace = s.rows.staff("Grace");
    const auto kim = s.rows.staff("Kim");
    const auto bea = s.customer("Bea");
    const auto cut = s.rows.service("Cut", 40);
    const auto brow = s.rows.service("Brow", 20);
    const auto nails = s.rows.service("Nails", 30);

    // Ann books one appointment and is guest 2 of Bea's; Bea's party lost guest 1.
    const auto own = s.appointment(ann, t + 100, "scheduled");
    s.rows.insert("appointment_services", {{"appointment_id", own}, {"service_id", cut}, {"staff_id", grace}});
    s.rows.insert("appointment_services",
                  {{"appointment_id", own}, {"service_id", brow}, {"staff_id", grace}, {"sort_order", std::int64_t{1}}});
    // Bea is the booker, so this appointment reaches Ann's feed only through the guest row with
    // index 2.
    const auto party = s.appointment(bea, t + 50, "cancelled");
    // The removal time marks guest 1 as gone, and the Nails line with guest index 1 must then
    // vanish from Bea's feed.
    s.guest(party, 1, s.customer("Gone guest"), t);
    s.guest(party, 2, ann);
    s.rows.insert("appointment_services", {{"appointment_id", party}, {"service_id", cut}, {"staff_id", grace}});
    s.rows.insert("appointment_services", {{"appointment_id", party}, {"service_id", nails}, {"staff_id", kim},
                                           {"guest_index", std::int64_t{1}}});
    s.rows.insert("appointment_services", {{"appointment_id", party}, {"service_id", brow}, {"staff_id", kim},
                                           {"guest_index", std::int64_t{2}}});

    // A payment at the same second as the booking, and two store credit rows.
    const auto ticket = s.rows.ticket("completed");
    s.rows.link(ticket, ann);
    s.rows.assign(s.rows.serviceLine(ticket, cut, 40, {{"service_name", std::string("Cut")}}), grace);
    s.rows.payment(ticket, "cash", 30.0, {{"paid_at", t + 100}});
    s.rows.payment(ticket, "card", 12.5, {{"paid_at", t + 90}});
    // The negative payment is the newest row of all. If it counted, the amount would be 37.5
    // instead of 30 + 12.5 = 42.5, and its time of t + 120 could move the payment ahead of the
    // appointment.
    s.rows.payment(ticket, "cash", -5.0, {{"paid_at", t + 120}});
    s.rows.insert("store_credit_transactions", {{"customer_id", ann}, {"type", std::string("adjust")}, {"amount", 5.0},
                                                {"balance_after", 5.0}, {"reason", std::string("goodwill")},
                                                {"staff_id", grace}, {"created_at", t + 10}});
    s.rows.insert("egift_deductions", {{"ticket_id", ticket}, {"operation_key", std::string("op-1")},
                                       {"masked_card_ref", std::string("****1234")}, {"amount_cents", std::int64_t{750}},
                                       {"status", std::string("consumed")}, {"balance_after_cents", std::int64_t{250}},
                                       {"created_at", t + 5}, {"updated_at", t + 5}});

    const auto all = activity();
    // The times run t + 100 for both the booking and the payment, then t + 50, t + 10 and t + 5.
    // In the tie the appointment comes first, and the ticket's payments form one item.
    EXPECT_EQ(activityKinds(all),
              (std::vector<std::string>{"appointment", "payment", "appointment", "store_credit", "egift"}));
    const auto& appointment = all["items"][0];
    EXPECT_EQ(appointment["refId"], own);
    EXPECT_EQ(appointment["status"], "scheduled");
    EXPECT_EQ(appointment["detail"], "Cut, Brow");
    EXPECT_EQ(appointment["staffName"], "Grace") << "names once each";
    const auto& payment = all["items"][1];
    EXPECT_EQ(payment["refId"], ticket);
    // Dumping the number compares its JSON text, so 5.0 below would not pass if it were written as
    // 5.
    EXPECT_EQ(payment["amount"].dump(), "42.5") << "the positive payments";
    EXPECT_EQ(payment["detail"], "Cut");
    EXPECT_EQ(payment["staffName"], "Grace");
    const auto& guestPlace = all["items"][2];
    EXPECT_EQ(guestPlace["detail"], "Brow") << "only guest 2's line";
    EXPECT_EQ(guestPlace["staffName"], "Kim");
    EXPECT_EQ(all["items"][3]["detail"], "goodwill");
    EXPECT_EQ(all["items"][3]["amount"].dump(), "5.0");
    const auto& egift = all["items"][4];
    // The row holds whole cents, and the feed shows currency units: 250 becomes 2.5 and 750
    // becomes 7.5.
    EXPECT_EQ(egift["balanceAfter"].dump(), "2.5");
    EXPECT_EQ(egift["amount"].dump(), "7.5");
    EXPECT_FALSE(all["items"][0].contains("balanceAfter"));

    const auto booker = s.get("/api/customers/" + std::to_string(bea) + "/activity?kind=appointments").body;
    // Cut has no guest index and Brow belongs to guest 2, so both remain, while Nails of the
    // removed guest 1 is dropped.
    EXPECT_EQ(booker["items"][0]["detail"], "Cut, Brow") << "the party without its removed guest";

    EXPECT_EQ(activityKinds(activity("kind=payments")), (std::vector<std::string>{"payment", "store_credit", "egift"}));
    struct Case {
        const char* query;
        std::size_t items;
    };
    // Odd values are adjusted, not refused: a limit of 0 still gives one item, a negative offset
    // still gives a full page of two, and a limit that is no number gives all five.
    for (const Case& c : {Case{"limit=0", 1}, Case{"limit=500", 5}, Case{"offset=-5&limit=2", 2}, Case{"limit=x", 5}}) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(activity(c.query)["items"].size(), c.items);
    }
    // An unknown customer gets an ordinary empty page instead of an error body.
    EXPECT_EQ(s.get("/api/customers/9999/activity").raw, R"({"items":[],"hasMore":false})");
}
