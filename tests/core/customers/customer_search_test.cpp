/*
 * Covers finding customers, creating them and rating their risk. The search and creation checks
 * send requests to a CustomerServer and look at the JSON reply, and for creation also at the rows
 * stored. The risk rule is tried twice: first as a plain function fed with made-up history rows
 * and a fixed time, then through its route, where the history comes from bookings and guest places
 * in the store. Most groups use small tables of cases, with SCOPED_TRACE naming the case that
 * failed.
 */
#include "core/customers/customer_risk.h"
#include "core/customers/customer_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::ordered_json;

namespace {

// Keeps the order of the reply, so comparing the result checks sorting as well as matching. A row
// without a name adds an empty string and so still shows up as a difference.
std::vector<std::string> customerSearchNames(const nlohmann::ordered_json& list) {
    std::vector<std::string> out;
    for (const auto& row : list)
        out.push_back(row.value("name", std::string()));
    return out;
}

} // namespace

TEST(CustomerSearch, MatchesNamesAndPhonesOfLiveCustomersOnly) {
    CustomerServer s;
    // The update times lie ten seconds apart, which fixes the order as Cleo, Bea, Ann when the
    // latest comes first.
    const std::int64_t day = s.nowSecs() - 86400;
    s.customer("Room 12 Ann", {{"phone", std::string("5559990000")}, {"updated_at", day - 30}});
    s.customer("Bea", {{"phone", std::string("5551234567")}, {"updated_at", day - 20}});
    s.customer("Cleo", {{"phone", std::string("4125550100")}, {"updated_at", day - 10}});
    // This archived customer and the guest below share Bea's number, so they would turn up in the
    // phone searches if either kind were not filtered out.
    s.customer("Gone 555", {{"phone", std::string("5551234567")}, {"deleted_at", day}});
    s.customer("Guest 1", {{"phone", std::string("5551234567")}, {"is_guest", std::int64_t{1}}});

    struct Case {
        // Placed in the URL unchanged, so blanks have to be written as %20 already.
        const char* query;
        std::vector<std::string> names;
    };
    // For "12", the phones of both Bea and Cleo contain those digits, yet only the name match is
    // expected. "(555) 123" becomes 555123, which is part of Bea's 5551234567 but not of Ann's
    // 5559990000, although both start with 555.
    const Case cases[] = {
        {"", {"Cleo", "Bea", "Room 12 Ann"}},                 // everybody, latest update first
        {"%20%20", {"Cleo", "Bea", "Room 12 Ann"}},           // blanks only
        {"12", {"Room 12 Ann"}},                              // two digits: names only, though 412... has 12
        {"1%20(555)%20123-4567", {"Bea"}},                    // a leading 1 and ten digits: the ten digits
        {"(555)%20123", {"Bea"}},                             // six digits
        {"room", {"Room 12 Ann"}},                            // ASCII letters in any case
        {"b_a", {"Bea"}},                                     // "_" is a wildcard
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const auto reply = s.get(std::string("/api/customers?q=") + c.query);
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(customerSearchNames(reply.body), c.names);
    }
}

TEST(CustomerSearch, RowsCarryTierAndAlerts) {
    CustomerServer s;
    // Gold comes before Silver here, and a spend of 500 meets both minimums, so the reply has to
    // pick the higher tier and not just the last one that fits.
    s.db->execute("INSERT INTO membership_tiers (name, min_spend, discount_rate, color_hex, icon_name) VALUES "
                  "('Gold', 500, 0.1, '#C9A96E', 'crown'), ('Silver', 200, 0.05, '#A8B2C0', 'star')");
    const auto ann = s.customer("Ann", {{"total_spend", 500.0}, {"tags", std::string(R"(["vip","allergy"])")},
                                        {"store_credit", 12.5}});
    // One cent below the Silver minimum of 200, so no tier applies. The tags are bare text where
    // Ann's are a JSON list.
    s.customer("Bo", {{"total_spend", 199.99}, {"tags", std::string("vip")}});
    // The notes are one second apart, which makes "newest first" definite.
    const std::int64_t t = s.nowSecs() - 7200;
    s.note(ann, "Latex", "allergy", false, t);
    s.note(ann, "Called the police", "blacklist", false, t + 1);
    s.note(ann, "Likes tea", "preference", true, t + 2);
    s.note(ann, "Parks outside", "general", false, t + 3); // not an alert

    const auto reply = s.get("/api/customers?q=ann");
    ASSERT_EQ(reply.body.size(), 1u);
    const auto& row = reply.body[0];
    // The JSON type keeps its members in order, so this fixes the order of the fields as well as
    // their names.
    EXPECT_EQ(memberNames(row), (std::vector<std::string>{"id", "name", "phone", "email", "tags", "birthday", "tier",
                                                     "storeCredit", "createdAt", "updatedAt", "allergyNotes",
                                                     "isBlacklisted", "alertNotes", "alertCount", "notes"}));
    EXPECT_EQ(row["tier"]["name"], "Gold") << "a spend equal to a minimum reaches the tier";
    // Comparing the dumped text shows that the number is written as 500.0; a plain comparison
    // would accept the integer 500 too.
    EXPECT_EQ(row["tier"]["minSpend"].dump(), "500.0");
    EXPECT_EQ(row["tags"], json::array({"vip", "allergy"}));
    EXPECT_EQ(row["storeCredit"].dump(), "12.5");
    EXPECT_EQ(row["allergyNotes"], json::array({"Latex"}));
    EXPECT_TRUE(row["isBlacklisted"].get<bool>());
    // Only the preference note appears here. The allergy has its own list and the blacklist note
    // its own flag, but all three count towards alertCount.
    EXPECT_EQ(row["alertNotes"], "Likes tea");
    EXPECT_EQ(row["alertCount"], 3);
    EXPECT_EQ(row["notes"], "Likes tea\nCalled the police\nLatex") << "pinned first, then newest first";

    // at() throws on an empty list, so a search that finds nobody fails here with a clear error.
    // The row is copied, so it outlives the temporary reply.
    const auto bo = s.get("/api/customers?q=bo").body.at(0);
    EXPECT_TRUE(bo["tier"].is_null());
    // json::array() is an empty list and does not equal null, so the reply must contain [] even
    // when there are no tags.
    EXPECT_EQ(bo["tags"], json::array()) << "tags that are not a JSON list read as none";
    EXPECT_EQ(bo["allergyNotes"], json::array());
    EXPECT_FALSE(bo["isBlacklisted"].get<bool>());
    EXPECT_TRUE(bo["alertNotes"].is_null());
    EXPECT_EQ(bo["alertCount"], 0);
    EXPECT_TRUE(bo["notes"].is_null());
}

TEST(CustomerCreate, StoresNormalisedContactsAndAFirstNote) {
    CustomerServer s;
    // A name of blanks only becomes "Guest", and the contacts are normalised as in an edit:
    // 1-555-123-4567 loses its leading 1.
    const auto reply = s.send("POST", "/api/customers",
                              {{"name", "   "},
                               {"phone", "1-555-123-4567"},
                               {"email", "  Ann@Example.COM "},
                               {"notes", "  Prefers mornings "},
                               {"tags", {"vip"}},
                               {"birthday", "1990-04-02"},
                               {"referralSource", "Instagram"}});
    ASSERT_EQ(reply.status, 201) << reply.raw;
    EXPECT_EQ(reply.body["name"], "Guest");
    EXPECT_EQ(reply.body["phone"], "5551234567");
    EXPECT_EQ(reply.body["email"], "ann@example.com");
    EXPECT_EQ(reply.body["tags"], json::array({"vip"}));
    // The date was sent without a time and comes back as midnight of that day.
    EXPECT_EQ(reply.body["birthday"], "1990-04-02T00:00:00.000");
    EXPECT_TRUE(reply.body["tier"].is_null());
    EXPECT_EQ(reply.body["storeCredit"].dump(), "0.0");
    const std::int64_t id = reply.body["id"];
    // The referral source and the note are looked up in the store by the new id, since the
    // creation reply is not relied on for them.
    EXPECT_EQ(s.text("SELECT referral_source FROM customers WHERE id = ?", {id}), "Instagram");
    EXPECT_EQ(s.text("SELECT content FROM customer_notes WHERE customer_id = ?", {id}), "Prefers mornings");

    EXPECT_EQ(s.send("POST", "/api/customers", {{"name", "Bo"}, {"notes", "   "}}).status, 201);
    // The one note counted is still that of the first customer.
    EXPECT_EQ(s.count("customer_notes"), 1) << "blank notes make no note";

    struct Case {
        const char* name;
        json body;
        const char* field;
    };
    // Each body has a single mistake, so the field reported can only come from that one. List
    // positions count from zero: in the first case "vip" is tags[0] and the number 3 is tags[1].
    const Case refused[] = {
        {"tag not text", {{"name", "X"}, {"tags", {"vip", 3}}}, "tags[1]"},
        {"birthday not a date", {{"name", "X"}, {"birthday", "soon"}}, "birthday"},
        {"name not text", {{"name", 5}}, "name"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const auto r = s.send("POST", "/api/customers", c.body);
        EXPECT_EQ(r.status, 400);
        // value() gives an empty string if no field is reported, so the case fails as a mismatch
        // instead of throwing.
        EXPECT_EQ(r.body.value("field", ""), c.field);
    }
    // The two are the "Guest" and Bo created above.
    EXPECT_EQ(s.count("customers"), 2) << "a refused body makes no customer";
}

TEST(CustomerCreate, ARetryUnderTheSameKeyMakesOneCustomer) {
    CustomerServer s;
    // Both requests send this same object, because the key is tied to the body: the last request
    // below uses the key with another body and is refused.
    const json body = {{"name", "Ann"}, {"phone", "5551234567"}, {"notes", "Latex"}};
    const auto first = s.send("POST", "/api/customers", body, std::nullopt, {{"Idempotency-Key", "create-ann-1"}});
    ASSERT_EQ(first.status, 201);
    const auto again = s.send("POST", "/api/customers", body, std::nullopt, {{"Idempotency-Key", "create-ann-1"}});
    // The replay repeats the status as well, so a client cannot mistake the retry for a different
    // outcome.
    EXPECT_EQ(again.status, 201);
    EXPECT_EQ(again.body, first.body) << "the first answer, replayed";
    EXPECT_EQ(s.count("customers", "name = 'Ann'"), 1);
    // The first note is written along with the customer, so a repeat that ran again would also
    // show as a second note.
    EXPECT_EQ(s.count("customer_notes"), 1);
    EXPECT_EQ(s.send("POST", "/api/customers", {{"name", "Other"}}, std::nullopt, {{"Idempotency-Key", "create-ann-1"}})
                  .error(),
              "idempotency_key_reused");
}

TEST(CustomerCreate, AStaleTokenIsRefusedNoTokenIsNot) {
    CustomerServer s;
    // The token lasts 60 seconds and the test clock then moves on by 120, so it has expired
    // without any real waiting.
    const std::string expiring = s.fx.tokens.mint({}, false, s.desk, 60s).token;
    s.fx.clock.advance(120s);
    for (const std::string& token : {std::string("not-a-token"), expiring}) {
        const auto r = s.send("POST", "/api/customers", {{"name", "Ann"}}, token);
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(r.error(), "invalid_action_token");
    }
    EXPECT_EQ(s.count("customers"), 0);
    // An empty string means that no token is sent. Creating a customer allows that, whereas
    // archiving answers missing_action_token.
    EXPECT_EQ(s.send("POST", "/api/customers", {{"name", "Ann"}}, std::string()).status, 201);
}

TEST(CustomerRiskRule, CountsTheLastThirtyDaysAndEverythingLater) {
    // The rule takes the current time as an argument, so a fixed value keeps the cases the same on
    // every run.
    const std::int64_t now = 1'750'000'000;
    const std::int64_t day = 86400;
    // Builds history rows from pairs of time and status. The status is wrapped in std::string
    // because comparing two char pointers would compare addresses and not text.
    const auto rows = [&](std::vector<std::pair<std::int64_t, const char*>> list) {
        std::vector<network::ApptHistoryRow> out;
        for (const auto& [at, status] : list)
            out.push_back({at, status, std::string(status) == "cancelled"});
        return out;
    };
    struct Case {
        const char* name;
        std::vector<network::ApptHistoryRow> rows;
        std::int64_t noShows, cancels;
        const char* level;
    };
    // The limit is exclusive: 30 days are 2,592,000 seconds, so a booking at exactly 1,747,408,000
    // no longer counts. Nothing limits the other end, so the cancellation seven days ahead is
    // included. Two no-shows or three cancellations give high; one no-show or two cancellations
    // give medium.
    const Case cases[] = {
        {"two no-shows", rows({{now - day, "no_show"}, {now - 2 * day, "no_show"}}), 2, 0, "high"},
        {"one no-show", rows({{now - day, "no_show"}}), 1, 0, "medium"},
        {"three cancellations", rows({{now - day, "cancelled"}, {now, "cancelled"}, {now + 7 * day, "cancelled"}}), 0, 3,
         "high"},
        {"two cancellations", rows({{now - day, "cancelled"}, {now + 7 * day, "cancelled"}}), 0, 2, "medium"},
        {"thirty days and an hour ago", rows({{now - 30 * day - 3600, "no_show"}}), 0, 0, "low"},
        {"exactly thirty days ago", rows({{now - 30 * day, "no_show"}}), 0, 0, "low"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto risk = network::computeCustomerRisk(c.rows, now);
        EXPECT_EQ(risk.noShowCount, c.noShows);
        EXPECT_EQ(risk.lateCancelCount, c.cancels);
        // Both sides are C strings, so STREQ is needed to compare their characters.
        EXPECT_STREQ(network::riskLevelName(risk.level), c.level);
    }
}

TEST(CustomerRiskRoute, CountsBookingsAndLiveGuestPlaces) {
    CustomerServer s;
    const auto ann = s.customer("Ann");
    const auto other = s.customer("Other");
    const std::int64_t now = s.nowSecs();
    s.appointment(ann, now - 5 * 86400, "no_show");
    const auto party = s.appointment(other, now - 3 * 86400, "no_show");
    s.guest(party, 1, ann);
    const auto dropped = s.appointment(other, now - 2 * 86400, "no_show");
    // The extra time makes this a place Ann no longer holds, so the no-show of that booking is not
    // hers. That leaves two no-shows, one of her own and one as a guest, and the cancellation
    // still to come.
    s.guest(dropped, 1, ann, now - 3 * 86400);
    s.appointment(ann, now + 7 * 86400, "cancelled");

    const auto reply = s.get("/api/customers/" + std::to_string(ann) + "/risk");
    EXPECT_EQ(reply.raw, R"({"noShowCount":2,"lateCancelCount":1,"riskLevel":"high"})");
    // An unknown customer gets zero counts and a low level, not an error.
    EXPECT_EQ(s.get("/api/customers/999/risk").raw, R"({"noShowCount":0,"lateCancelCount":0,"riskLevel":"low"})");
}
