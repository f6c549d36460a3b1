/*
 * Checks how customer notes are written, listed and condensed into alerts. The CustomerNotes tests
 * send requests and then read customer_notes and audit_log with SQL, so the reply, the stored row
 * and the audit entry are checked against each other. Deleting sets deleted_at and keeps the row,
 * which is why some checks look at the table and others at the list. The last test leaves HTTP out
 * and calls loadCustomerAlerts on seeded notes.
 */
#include "core/sales/ticket_json.h"
#include "core/customers/customer_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::ordered_json;

struct CustomerNotes : testing::Test {
    CustomerServer s;
    std::int64_t ann = s.customer("Ann");
    std::string path = "/api/customers/" + std::to_string(ann) + "/notes";

    // The highest id is the newest entry for that action, so call this right after the request
    // under test. The column name is joined into the text because SQL cannot bind an identifier. A
    // missing row or a value that is not text gives "?", which fails the comparison visibly.
    std::string auditOf(const std::string& action, const char* column) {
        return s.text(std::string("SELECT ") + column + " FROM audit_log WHERE action = ? ORDER BY id DESC LIMIT 1",
                      {action})
            .value_or("?");
    }
};

TEST_F(CustomerNotes, CreateValidatesAndRecordsItsAuthor) {
    struct Case {
        const char* name;
        json body;
        int status;
        const char* error;
    };
    // The first case sends 504 characters, of which 2 + 2 are blanks, and passes because the limit
    // applies to the trimmed text. The last case breaks two rules at once and shows which error
    // wins.
    const Case cases[] = {
        {"500 characters after trimming", {{"content", "  " + std::string(500, 'x') + "  "}}, 201, ""},
        {"501 characters", {{"content", std::string(501, 'x')}}, 400, "invalid_content"},
        {"blanks", {{"content", "   "}}, 400, "invalid_content"},
        {"no content", json::object(), 400, "invalid_content"},
        {"unknown type", {{"content", "ok"}, {"type", "vip"}}, 400, "invalid_type"},
        {"content is checked first", {{"content", ""}, {"type", "vip"}}, 400, "invalid_content"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = s.send("POST", path, c.body);
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_EQ(r.error(), c.error);
    }
    // Only the first case was accepted, so a refused request leaves neither a note nor an audit
    // entry.
    EXPECT_EQ(s.count("customer_notes"), 1);
    EXPECT_EQ(s.count("audit_log"), 1);

    const auto made = s.send("POST", path, {{"content", " Nut allergy "}, {"type", "allergy"}, {"isPinned", "true"}});
    ASSERT_EQ(made.status, 201);
    EXPECT_EQ(memberNames(made.body), (std::vector<std::string>{"id", "customerId", "content", "type", "isPinned",
                                                               "createdByStaffId", "staffName", "createdAt",
                                                               "updatedAt"}));
    EXPECT_EQ(made.body["content"], "Nut allergy");
    EXPECT_FALSE(made.body["isPinned"].get<bool>()) << "only the JSON true pins";
    EXPECT_EQ(made.body["createdByStaffId"], s.desk);
    // The create reply gives the author's id but leaves the name null; the list fills the name in,
    // as the Mona check further down shows.
    EXPECT_TRUE(made.body["staffName"].is_null());
    EXPECT_EQ(auditOf("note_added", "after_json"),
              json({{"noteId", made.body["id"]}, {"type", "allergy"}, {"pinned", false}}).dump());

    // An empty string sends no token, whereas leaving the argument out would send the
    // receptionist's. The note is accepted without an author, but a token that is present and
    // unknown is refused.
    const auto anonymous = s.send("POST", path, {{"content", "Walk-in"}}, std::string());
    EXPECT_TRUE(anonymous.body["createdByStaffId"].is_null()) << "no token: no author";
    EXPECT_EQ(s.integer("SELECT actor_staff_id IS NULL FROM audit_log ORDER BY id DESC LIMIT 1"), 1);
    EXPECT_EQ(s.send("POST", path, {{"content", "x"}}, std::string("stale")).error(), "invalid_action_token");

    s.db->execute("UPDATE customers SET deleted_at = 1 WHERE id = ?", {ann});
    EXPECT_EQ(s.send("POST", path, {{"content", "x"}}).error(), "customer_not_found");
    // The three are the 500-character note, the allergy note and the walk-in note. Archiving
    // blocks new notes but not reading.
    EXPECT_EQ(s.get(path).body.size(), 3u) << "an archived customer's notes are still listed";
}

TEST_F(CustomerNotes, ARetriedCreateUnderItsKeyMakesOneNote) {
    const json body = {{"content", "Latex"}, {"type", "allergy"}};
    const auto first = s.send("POST", path, body, std::nullopt, {{"Idempotency-Key", "note-1"}});
    const auto again = s.send("POST", path, body, std::nullopt, {{"Idempotency-Key", "note-1"}});
    EXPECT_EQ(first.status, 201);
    // Equal raw text means the same note id and times, so the second reply repeats the first
    // instead of describing a new note.
    EXPECT_EQ(again.raw, first.raw);
    EXPECT_EQ(s.count("customer_notes"), 1);
    EXPECT_EQ(s.count("audit_log"), 1);
    // A reply is already stored under this key, yet the token check still decides first.
    EXPECT_EQ(s.send("POST", path, body, std::string("stale"), {{"Idempotency-Key", "note-1"}}).status, 401)
        << "a stale token gets no replay either";
}

TEST_F(CustomerNotes, EditPinDeleteAndList) {
    // The oldest note is pinned and the other two share a second, so the list order tests the pin
    // first and then the id as tie-breaker.
    const auto older = s.note(ann, "Old pinned", "general", true, s.nowSecs() - 7200);
    const auto newer = s.note(ann, "New", "preference", false, s.nowSecs() - 60);
    const auto sameSecond = s.note(ann, "Same second", "general", false, s.nowSecs() - 60);
    const auto other = s.customer("Other");
    const auto notMine = s.note(other, "Other's", "general");
    s.db->execute("UPDATE customer_notes SET created_by_staff_id = ? WHERE id = ?", {s.manager, newer});

    const auto list = s.get(path).body;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["id"], older) << "pinned first";
    EXPECT_EQ(list[1]["id"], sameSecond) << "same second: higher id first";
    EXPECT_EQ(list[2]["staffName"], "Mona");

    const std::string newerPath = path + "/" + std::to_string(newer);
    EXPECT_EQ(s.send("PATCH", newerPath, {{"isPinned", true}}).raw, R"({"success":true})");
    // One query joins the fields so that a single comparison shows what the edit touched: only the
    // pin changed, content and type stayed, and the version rose to 2.
    EXPECT_EQ(s.text("SELECT content || '/' || note_type || '/' || is_pinned || '/' || version FROM customer_notes "
                     "WHERE id = ?",
                     {newer}),
              "New/preference/1/2");
    EXPECT_EQ(auditOf("note_edited", "before_json"), json({{"noteId", newer}, {"type", "preference"}, {"pinned", false}}).dump());
    // The audit entry records that the content changed or not, but not the text itself.
    EXPECT_EQ(auditOf("note_edited", "after_json"),
              json({{"noteId", newer}, {"type", "preference"}, {"pinned", true}, {"contentChanged", false}}).dump());

    // An explicit null for isPinned unpins the note, unlike a member left out, which keeps its
    // value. The new content is trimmed as on creation.
    EXPECT_EQ(s.send("PATCH", newerPath, {{"content", " Changed "}, {"isPinned", nullptr}}).status, 200);
    EXPECT_EQ(s.text("SELECT content || '/' || is_pinned FROM customer_notes WHERE id = ?", {newer}), "Changed/0");
    EXPECT_EQ(json::parse(auditOf("note_edited", "after_json"))["contentChanged"], true);
    EXPECT_EQ(s.send("PATCH", newerPath, {{"type", "vip"}}).error(), "invalid_type");
    // The note exists but belongs to another customer, so the customer in the path has to match
    // and not just the note id.
    EXPECT_EQ(s.send("PATCH", path + "/" + std::to_string(notMine), {{"isPinned", true}}).error(), "note_not_found");

    EXPECT_EQ(s.call("DELETE", newerPath).status, 200);
    // The row stays with deleted_at set. Later edits and deletes treat it as not found, and the
    // list drops from three notes to two.
    EXPECT_EQ(s.integer("SELECT deleted_at IS NOT NULL FROM customer_notes WHERE id = ?", {newer}), 1);
    EXPECT_EQ(auditOf("note_deleted", "after_json"), "{}");
    EXPECT_EQ(s.call("DELETE", newerPath).error(), "note_not_found");
    EXPECT_EQ(s.send("PATCH", newerPath, {{"content", "x"}}).error(), "note_not_found");
    EXPECT_EQ(s.get(path).body.size(), 2u);
}

TEST(CustomerAlertSummary, AllergiesBlacklistAndPinnedNotes) {
    CustomerServer s;
    const auto pinnedAllergy = s.customer("A");
    const auto blacklisted = s.customer("B");
    const auto pinnedPair = s.customer("C");
    const auto quiet = s.customer("D");
    const std::int64_t t = s.nowSecs() - 1000;
    s.note(pinnedAllergy, "Latex", "allergy", true, t);
    s.note(blacklisted, "Theft", "blacklist", false, t);
    s.note(blacklisted, "Abuse", "blacklist", false, t + 1);
    s.note(pinnedPair, "Older", "general", true, t);
    s.note(pinnedPair, "Newer", "preference", true, t + 5);
    s.note(pinnedPair, "Unpinned", "general", false, t + 9);
    const auto gone = s.note(pinnedPair, "Deleted", "allergy", false, t);
    // Without the deletion this allergy note would appear in the summary even though it is not
    // pinned.
    s.db->execute("UPDATE customer_notes SET deleted_at = 1 WHERE id = ?", {gone});
    s.note(quiet, "Likes tea", "preference");

    const auto alerts = network::loadCustomerAlerts(*s.db, {pinnedAllergy, blacklisted, pinnedPair, quiet});
    // A pinned allergy note is listed under allergies alone and counted once, so alertNotes stays
    // null.
    EXPECT_EQ(alerts.at(pinnedAllergy).toJson().dump(),
              R"({"allergyNotes":["Latex"],"isBlacklisted":false,"alertNotes":null,"alertCount":1})");
    // Blacklist notes set the flag and raise the count, but their texts do not appear in the
    // summary.
    EXPECT_EQ(alerts.at(blacklisted).toJson().dump(),
              R"({"allergyNotes":[],"isBlacklisted":true,"alertNotes":null,"alertCount":2})");
    // Pinned notes are joined by a line break with the newest first. The unpinned general note,
    // though newer, and the deleted allergy note add nothing, so the count is 2.
    EXPECT_EQ(alerts.at(pinnedPair).toJson().dump(),
              R"({"allergyNotes":[],"isBlacklisted":false,"alertNotes":"Newer\nOlder","alertCount":2})");
    // A customer without alerts has no entry at all, so callers must test for one before using
    // at(), which would throw.
    EXPECT_FALSE(alerts.contains(quiet));
    EXPECT_TRUE(network::loadCustomerAlerts(*s.db, {}).empty());
    EXPECT_EQ(network::loadCustomerAlerts(*s.db, {blacklisted}).size(), 1u) << "other customers' notes are skipped";
}
