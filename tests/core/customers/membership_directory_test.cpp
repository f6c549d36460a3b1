/*
 * Checks the membership directory, the counts of active packages, the membership tiers and the
 * writer of local times. Each test that needs a server builds its own CustomerServer, puts rows
 * into its database and compares the JSON replies with them. Within the tier test the steps share
 * state: tiers created by the early requests decide what later ones collide with and what the
 * final list holds.
 */
#include "core/customers/customer_fixture.h"
#include "core/customers/customer_records.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::ordered_json;

namespace {

// The result points into list, so the list must outlive it. A row without customerId reads as -1
// and matches no real id; null means that the customer is not listed.
const nlohmann::ordered_json* membershipDirectoryRow(const nlohmann::ordered_json& list, std::int64_t id) {
    for (const auto& row : list)
        if (row.value("customerId", std::int64_t{-1}) == id)
            return &row;
    return nullptr;
}

} // namespace

TEST(CustomerDirectory, RowsWithTierPointsNextAppointmentAndAlerts) {
    CustomerServer s;
    // Ann's spending of 500 reaches both minimums, the higher one exactly, and must give Gold.
    // Bo's 100 reaches neither, which gives a null tier.
    s.db->execute("INSERT INTO membership_tiers (name, min_spend, discount_rate, color_hex, icon_name) VALUES "
                  "('Silver', 200, 0.05, '#A8B2C0', 'star'), ('Gold', 500, 0.1, '#C9A96E', 'crown')");
    s.db->execute("UPDATE store_settings SET loyalty_redeem_points_per_dollar = 100");
    const std::int64_t now = s.nowSecs();
    const auto ann = s.customer("Ann", {{"total_spend", 500.0},
                                        {"points_balance", std::int64_t{250}},
                                        {"tags", std::string(R"(["vip","allergy"])")},
                                        {"store_credit", 20.0},
                                        {"referral_source", std::string("Walk-in")},
                                        {"visit_count", std::int64_t{4}}});
    // These tags are valid JSON but hold numbers instead of texts; the directory is expected to
    // answer an empty list for them.
    const auto bo = s.customer("Bo", {{"total_spend", 100.0}, {"tags", std::string("[1,2]")}});
    s.customer("Archived", {{"deleted_at", now}});
    s.customer("Guest 1", {{"is_guest", std::int64_t{1}}});

    // Ann books at 15:00 tomorrow and is a guest at 11:00 the same day; a past, a cancelled and a
    // removed place do not count.
    const std::int64_t tomorrow = now + 86400;
    s.appointment(ann, tomorrow + 4 * 3600);
    // Bo owns this appointment and Ann only has a guest place in it. It starts four hours before
    // her own booking, so its time is the one her row must show.
    const auto party = s.appointment(bo, tomorrow);
    s.guest(party, 1, ann);
    s.appointment(ann, now - 3600);
    s.appointment(ann, tomorrow - 3600, "cancelled");
    // This place and the cancelled booking above both lie ahead and before the party, by two hours
    // and one hour. If either counted, it would become Ann's next appointment.
    const auto dropped = s.appointment(bo, tomorrow - 7200);
    s.guest(dropped, 1, ann, now - 60);
    // Ann's three alerts are the allergy note, the blacklist note and the general note inserted
    // with true. Bo's general note lacks that flag, so his count stays 0.
    s.note(ann, "Latex", "allergy");
    s.note(ann, "Blocked", "blacklist");
    s.note(ann, "Tea", "general", true);
    s.note(bo, "Parks outside", "general");

    const auto reply = s.get("/api/customers/membership");
    ASSERT_EQ(reply.status, 200);
    ASSERT_EQ(reply.body.size(), 2u) << "archived and placeholder customers are not listed";
    const auto* a = membershipDirectoryRow(reply.body, ann);
    ASSERT_TRUE(a);
    // Comparing vectors fixes the order of the members as well as their names.
    EXPECT_EQ(memberNames(*a), (std::vector<std::string>{"customerId", "customerName", "phone", "email", "tags", "birthday",
                                                    "referralSource", "totalSpend", "visitCount", "lastVisitAt",
                                                    "storeCredit", "pointsBalance", "pointsBalanceValue", "createdAt",
                                                    "nextAppointmentAt", "tier", "alertCount"}));
    EXPECT_EQ((*a)["tier"]["name"], "Gold");
    EXPECT_EQ((*a)["pointsBalanceValue"].dump(), "2.5");
    EXPECT_EQ((*a)["tags"], json::array({"vip", "allergy"}));
    EXPECT_EQ((*a)["referralSource"], "Walk-in");
    // The dumped text tells 20.0 from 20; a comparison of JSON numbers would take the two as
    // equal.
    EXPECT_EQ((*a)["storeCredit"].dump(), "20.0");
    EXPECT_EQ((*a)["alertCount"], 3);
    const auto expectedNext = QDateTime::fromSecsSinceEpoch(tomorrow).toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString();
    EXPECT_EQ((*a)["nextAppointmentAt"], expectedNext) << "the guest place is earlier than the booking";
    const auto* b = membershipDirectoryRow(reply.body, bo);
    ASSERT_TRUE(b);
    EXPECT_TRUE((*b)["tier"].is_null());
    EXPECT_EQ((*b)["tags"], json::array());
    EXPECT_EQ((*b)["alertCount"], 0);
    EXPECT_EQ((*b)["pointsBalanceValue"].dump(), "0.0");

    s.db->execute("UPDATE store_settings SET loyalty_redeem_points_per_dollar = 0");
    // The pointer leads into a temporary reply, which lives until the end of this statement.
    EXPECT_EQ((*membershipDirectoryRow(s.get("/api/customers/membership").body, ann))["pointsBalanceValue"].dump(), "0.0");
}

TEST(CustomerDirectory, SearchByNameOrPhoneKey) {
    CustomerServer s;
    s.customer("Room 5", {{"phone", std::string("4120000000")}});
    s.customer("Ann", {{"phone", std::string("5551234567")}});
    s.customer("Cleo", {{"phone", std::string("2223334444")}});
    const auto names = [&](const std::string& q) {
        std::vector<std::string> out;
        // The loop binds to a member of the temporary reply, and that keeps the whole reply alive
        // until the loop ends.
        for (const auto& row : s.get("/api/customers/membership?q=" + q).body)
            out.push_back(row["customerName"]);
        // Sorting leaves the order of the server's rows out of the comparison.
        std::sort(out.begin(), out.end());
        return out;
    };
    // A query that is only a blank filters nothing, so all three customers come back.
    EXPECT_EQ(names("%20"), (std::vector<std::string>{"Ann", "Cleo", "Room 5"}));
    // The digit in the query is also looked for in the phones: Ann's 5551234567 has a 5, Cleo's
    // 2223334444 has none. "Room 5" is found by name, for the phone 4120000000 has no 5 either.
    EXPECT_EQ(names("Room%205"), (std::vector<std::string>{"Ann", "Room 5"})) << "and every phone with a 5";
    EXPECT_EQ(names("ann"), (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(names("123-4567"), (std::vector<std::string>{"Ann"}));
    // The digits of this query are 15551234567, which the stored 5551234567 does not contain. It
    // matches only once the leading 1 is dropped, whereas 1234567 above is simply a part of the
    // number.
    EXPECT_EQ(names("1%20(555)%20123-4567"), (std::vector<std::string>{"Ann"}));
}

TEST(CustomerDirectory, ActivePackageCounts) {
    CustomerServer s;
    const auto ann = s.customer("Ann");
    const auto gone = s.customer("Gone", {{"deleted_at", s.nowSecs()}});
    const auto package = [&](std::int64_t customer, const char* status, std::optional<std::int64_t> expires) {
        TicketRows::Cols cols{{"customer_id", customer}, {"package_id", std::int64_t{1}}, {"name", std::string("Ten")},
                              {"type", std::string("sessions")}, {"paid_amount", 100.0}, {"status", std::string(status)},
                              {"purchased_at", s.nowSecs()}};
        // Without an expiry the column is left out of the insert, and such a package is expected
        // to count for as long as it is active.
        if (expires)
            cols.push_back({"expires_at", *expires});
        s.rows.insert("customer_packages", cols);
    };
    package(ann, "active", std::nullopt);
    package(ann, "active", s.nowSecs() + 3600);
    package(ann, "active", s.nowSecs());        // expires now: not counted
    package(ann, "depleted", std::nullopt);
    package(gone, "active", std::nullopt);      // archived customers still count
    // Of Ann's four packages two count: the one without an expiry and the one with an hour left.
    // The keys of the reply are customer ids written as text.
    EXPECT_EQ(s.get("/api/customers/active-package-counts").body,
              json({{std::to_string(ann), 2}, {std::to_string(gone), 1}}));
}

TEST(MembershipTiers, WritesNeedSettingsAndSoundFigures) {
    CustomerServer s;
    const json gold = {{"name", "Gold"}, {"minSpend", 500}, {"discountRate", 0.1}, {"colorHex", "#C9A96E"},
                       {"iconName", "crown"}};
    // Leaving the token out and passing an empty one are separate cases: the first is answered
    // with 403, the second with missing_action_token.
    EXPECT_EQ(s.send("POST", "/api/membership/tiers", gold).status, 403) << "a receptionist";
    EXPECT_EQ(s.send("POST", "/api/membership/tiers", gold, std::string()).error(), "missing_action_token");
    const auto created = s.send("POST", "/api/membership/tiers", gold, s.managerToken);
    ASSERT_EQ(created.status, 201) << created.raw;
    const std::int64_t id = created.body["id"];

    struct Case {
        const char* name;
        json change;
        int status;
        const char* error;
    };
    // Lays the changed members over the sound Gold body, so each case differs from it only in what
    // it names. It can replace or add members but not remove them, which is why the case without a
    // rate spells out its body.
    const auto with = [&](json change) {
        json body = gold;
        if (change.is_object()) // with({}) hands over null
            body.update(change);
        return body;
    };
    // The cases run in order against the Gold tier created above. A tier is a duplicate when both
    // figures match: 500.00005 and 0.10004 are off by 0.00005 and 0.00004, less than a
    // ten-thousandth each. Changing one figure clearly is enough for a new tier.
    const Case cases[] = {
        {"same pair", with({}), 409, "duplicate_tier"},
        {"same pair within a ten-thousandth", with({{"minSpend", 500.00005}, {"discountRate", 0.10004}}), 409,
         "duplicate_tier"},
        {"another rate", with({{"name", "Gold+"}, {"discountRate", 0.12}}), 201, ""},
        {"another minimum", with({{"name", "Platinum"}, {"minSpend", 600}}), 201, ""},
        {"rate above one", with({{"discountRate", 1.5}}), 400, "invalid_discount_rate"},
        {"negative rate", with({{"discountRate", -0.1}}), 400, "invalid_discount_rate"},
        {"negative minimum", with({{"minSpend", -1}}), 400, "invalid_min_spend"},
        {"minimum beyond money", with({{"minSpend", 1e300}}), 400, "invalid_min_spend"},
        {"no rate", json({{"name", "X"}, {"minSpend", 1}, {"colorHex", "#000000"}, {"iconName", "star"}}), 400,
         "invalid_discount_rate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = s.send("POST", "/api/membership/tiers", c.change, s.managerToken);
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_EQ(r.error(), c.error);
    }
    // Gold and the two cases answered with 201; the refused ones left no row.
    EXPECT_EQ(s.count("membership_tiers"), 3);

    const std::string path = "/api/membership/tiers/" + std::to_string(id);
    // Only the minimum is sent, so the check has to join it with the stored rate of 0.1 before it
    // looks for the same pair elsewhere.
    EXPECT_EQ(s.send("PATCH", path, {{"minSpend", 600}}, s.managerToken).error(), "duplicate_tier")
        << "Platinum holds 600 at 0.1";
    // The search for duplicates must leave out the tier being changed, or saving it unchanged
    // would be refused.
    EXPECT_EQ(s.send("PATCH", path, {{"minSpend", 500}}, s.managerToken).status, 200) << "its own figures";
    EXPECT_EQ(s.send("PATCH", path, {{"discountRate", 2}}, s.managerToken).error(), "invalid_discount_rate");
    EXPECT_EQ(s.send("PATCH", path, {{"name", "Gold II"}, {"iconName", "gem"}}, s.managerToken).status, 200);
    // The request was answered with 200 and the new name is stored, yet the icon is expected to
    // remain "crown" and not become "gem".
    EXPECT_EQ(s.text("SELECT name || '/' || icon_name FROM membership_tiers WHERE id = ?", {id}), "Gold II/crown");
    EXPECT_EQ(s.send("PATCH", path, {{"name", "Nope"}}).status, 403);
    EXPECT_EQ(s.call("DELETE", path).status, 403);
    EXPECT_EQ(s.call("DELETE", path, {}, s.managerToken).status, 200);
    EXPECT_EQ(s.count("membership_tiers"), 2);

    const auto list = s.get("/api/membership/tiers").body;
    ASSERT_EQ(list.size(), 2u);
    // With Gold deleted, Gold+ at 500 and Platinum at 600 remain, the lower minimum first.
    EXPECT_EQ(list[0]["minSpend"].dump(), "500.0");
    EXPECT_EQ(list[1]["name"], "Platinum");
}

TEST(MembershipTiers, ACustomersTier) {
    CustomerServer s;
    // The minimum is inclusive: 200.0 reaches Silver and 199.99, a cent less, does not.
    const auto at200 = s.customer("At", {{"total_spend", 200.0}});
    const auto below = s.customer("Below", {{"total_spend", 199.99}});
    s.db->execute("INSERT INTO membership_tiers (name, min_spend, discount_rate) VALUES ('Silver', 200, 0.05)");
    EXPECT_EQ(s.get("/api/customers/" + std::to_string(at200) + "/tier").body["tier"]["name"], "Silver");
    EXPECT_EQ(s.get("/api/customers/" + std::to_string(below) + "/tier").raw, R"({"tier":null})");
    const auto missing = s.get("/api/customers/9999/tier");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.error(), "customer_not_found");
}

TEST(CustomerTimes, TheDirectorysWriterWritesWhatQtWrites) {
    // One writer serves all the values, so the text of one time must not depend on the time
    // written before it.
    const network::CustomerTimeWriter writer;
    // The epoch, a millisecond before it, a birthday of 1900, a summer and a winter afternoon with
    // milliseconds, and a date far ahead.
    for (const std::int64_t ms : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-2208988800000},
                                  std::int64_t{1720000000123}, std::int64_t{1741101600999}, std::int64_t{4102444800000}}) {
        SCOPED_TRACE(ms);
        // Both sides use the local time zone, so the test holds in whatever zone it runs. For -1
        // the seconds must round down: it is the last millisecond of the second before the epoch,
        // ending in .999.
        const std::string qt = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime)
                                   .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                                   .toStdString();
        EXPECT_EQ(writer.text(db::DateTime::fromMsSinceEpoch(ms)), qt);
        EXPECT_EQ(network::customerTimeText(db::DateTime::fromMsSinceEpoch(ms)), qt);
    }
}
