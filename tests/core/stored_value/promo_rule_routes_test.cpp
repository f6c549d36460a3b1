/*
 * Drives the gift card promo rule routes through a test server, from the checks on creation to the
 * active filter, partial updates, removal and permissions. Rules are written with the manager's
 * token and mostly read back as a list of names, so one comparison covers which rules come back,
 * their order and whether they are on. Dates are built as offsets from the server's own clock,
 * which lets a rule start or end right at the present moment. Fixed ids such as /3 and /4 rely on
 * the order in which a test creates its rules.
 */
#include "core/customers/customer_fixture.h"
#include "core/network/server/local_time_text.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::ordered_json;

namespace {

const std::string kRules = "/api/gift-card-promo-rules";

} // namespace

struct PromoRules : testing::Test {
    CustomerServer s;
    CustomerReply create(const json& body) { return s.send("POST", kRules, body, s.managerToken); }
    // The offset is in seconds and may be negative for the past; iso(0) lands on the boundary
    // itself.
    std::string iso(std::int64_t secsFromNow) {
        return network::isoLocalText(db::DateTime::fromSecsSinceEpoch(s.nowSecs() + secsFromNow));
    }
    // The query is appended as it stands, so it must bring its own question mark. A disabled rule
    // gets the suffix " (off)".
    std::vector<std::string> names(const std::string& query) {
        std::vector<std::string> out;
        for (const auto& rule : s.get(kRules + query).body)
            out.push_back(rule.at("name").get<std::string>() + (rule.at("enabled").get<bool>() ? "" : " (off)"));
        return out;
    }
};

TEST_F(PromoRules, CreationChecksEachMemberInTurn) {
    struct Case {
        const char* name;
        json body;
        int status;
        // Left empty for the accepted cases, where the loop then compares the status alone.
        std::string error;
    };
    const json ok = {{"name", "Spring"}, {"threshold", 100}, {"bonus", 10}};
    // Works on a copy of the valid body, so a case differs from it in one member and cannot affect
    // the next case.
    const auto with = [&](const char* key, json value) {
        json body = ok;
        body[key] = std::move(value);
        return body;
    };
    // Needs two changed members, so the second is set by hand. Equal dates are already refused.
    json sameStartAndEnd = with("startsAt", iso(0));
    sameStartAndEnd["endsAt"] = iso(0);
    const Case cases[] = {
        {"no name, nothing else either", json::object(), 400, "name_required"},
        {"empty name", with("name", ""), 400, "name_required"},
        {"threshold 0", with("threshold", 0), 400, "threshold_invalid"},
        {"threshold as text", with("threshold", "100"), 400, "threshold_invalid"},
        {"threshold beyond money", with("threshold", 1e308), 400, "threshold_invalid"},
        {"bonus negative", with("bonus", -1), 400, "bonus_invalid"},
        {"bonus null", with("bonus", nullptr), 400, "bonus_invalid"},
        {"start and end the same", sameStartAndEnd, 400, "date_range_invalid"},
        {"a date that does not parse", with("startsAt", "next week"), 400, "invalid_body"},
        {"enabled as text", with("enabled", "yes"), 400, "invalid_body"},
        {"a start alone", with("startsAt", iso(-60)), 200, ""},
        {"an end alone", with("endsAt", iso(60)), 200, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = create(c.body);
        EXPECT_EQ(r.status, c.status) << r.raw;
        if (!c.error.empty()) {
            EXPECT_EQ(r.error(), c.error);
        }
    }
    // The two rows are the accepted cases, the start alone and the end alone.
    EXPECT_EQ(s.count("gift_card_promo_rules"), 2) << "refusals write nothing";
    // The body is the valid one, so the 403 can come from nothing but the missing manager token.
    EXPECT_EQ(s.send("POST", kRules, ok).status, 403) << "a receptionist";
}

// The start counts as inside the window and the end as outside: a start at offset 0 is active, an
// end at offset 0 is not.
TEST_F(PromoRules, ActiveNowMeansOnStartedAndNotEnded) {
    create({{"name", "Always"}, {"threshold", 50}, {"bonus", 5}});
    create({{"name", "Starts now"}, {"threshold", 50}, {"bonus", 5}, {"startsAt", iso(0)}});
    create({{"name", "Ends now"}, {"threshold", 50}, {"bonus", 5}, {"startsAt", iso(-600)}, {"endsAt", iso(0)}});
    // The fourth rule created, which is why it is addressed as /4 further down.
    create({{"name", "Later"}, {"threshold", 50}, {"bonus", 5}, {"startsAt", iso(600)}});
    // Created without an enabled member, and so on by default; the name describes what happens to
    // it later. Its id is kept for the removal and the update.
    const std::int64_t off = create({{"name", "Off"}, {"threshold", 50}, {"bonus", 5}}).body.at("id");
    using V = std::vector<std::string>;
    EXPECT_EQ(names("?activeOnly=true"), (V{"Always", "Starts now", "Off"}));
    // Removal switches the rule off and keeps the row, as the unfiltered list shows with "Off
    // (off)".
    ASSERT_EQ(s.call("DELETE", kRules + "/" + std::to_string(off), {}, s.managerToken).raw, R"({"ok":true})");
    EXPECT_EQ(names("?activeOnly=true"), (V{"Always", "Starts now"}));
    EXPECT_EQ(names(""), (V{"Always", "Starts now", "Ends now", "Later", "Off (off)"})) << "a removed rule stays";

    const auto later = s.get(kRules + "/4").body;
    EXPECT_EQ(memberNames(later), (std::vector<std::string>{"id", "name", "threshold", "bonus", "enabled", "startsAt",
                                                            "endsAt", "createdAt"}));
    // Sent as the integer 50, the amount comes back as a real number.
    EXPECT_EQ(later["threshold"].dump(), "50.0");
    EXPECT_TRUE(later["endsAt"].is_null());

    // An update writes only what it names: the start goes, the name stays.
    ASSERT_EQ(s.send("PATCH", kRules + "/4", {{"startsAt", nullptr}}, s.managerToken).status, 200);
    // Enabling a removed rule brings it back, so removal can be undone by an update.
    ASSERT_EQ(s.send("PATCH", kRules + "/" + std::to_string(off), {{"enabled", true}}, s.managerToken).status, 200);
    // "Later" is active now because its start was cleared, and "Off" because it was enabled again.
    EXPECT_EQ(names("?activeOnly=true"), (V{"Always", "Starts now", "Later", "Off"}));
    // An end before the stored start is taken: only the body's own dates are compared.
    EXPECT_EQ(s.send("PATCH", kRules + "/3", {{"endsAt", iso(-1200)}}, s.managerToken).status, 200);
}

TEST_F(PromoRules, AnIdThatIsNoNumberIsNotFoundAfterThePermission) {
    create({{"name", "Always"}, {"threshold", 50}, {"bonus", 5}});
    EXPECT_EQ(s.get(kRules + "/abc").error(), "not_found");
    EXPECT_EQ(s.get(kRules + "/99").error(), "not_found");
    // The permission is checked before the id: the same bad id gives permission_denied without the
    // manager token and not_found with it.
    for (const char* method : {"PATCH", "DELETE"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(s.call(method, kRules + "/abc", "{}").error(), "permission_denied");
        EXPECT_EQ(s.call(method, kRules + "/abc", "{}", s.managerToken).error(), "not_found");
        EXPECT_EQ(s.call(method, kRules + "/99", "{}", s.managerToken).status, 404);
    }
    EXPECT_EQ(s.send("PATCH", kRules + "/1", {{"threshold", "10"}}, s.managerToken).error(), "threshold_invalid");
    // Read straight from the table to show that the refused update left the stored 50 alone.
    EXPECT_EQ(s.real("SELECT threshold FROM gift_card_promo_rules WHERE id = 1"), 50.0);
}
