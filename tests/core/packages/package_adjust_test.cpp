// Corrections of a package's balance and expiry by staff who may adjust packages.

#include "core/packages/package_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;

// Each case adjusts a fresh package and checks reply, balance and status, then that a refusal
// changed nothing or that a success left one ledger row and one audit row.
TEST(PackageAdjust, KeepsTheBalanceWithinWhatWasSold) {
    struct Case {
        const char* name;
        TicketRows::Cols card;
        std::string body;
        int status;
        const char* error;
        // An empty optional means the balance is not checked, which suits packages of the other
        // type. A plain 0, as in the first case, is a value and is checked.
        std::optional<std::int64_t> sessions;
        std::optional<double> value;
        const char* state;
    };
    // Ten sold and two left allow a delta from -2 to 8: -3 would go below zero, and 9 would make
    // 11, more than was sold.
    const TicketRows::Cols sessions{{"total_sessions", std::int64_t{10}}, {"remaining_sessions", std::int64_t{2}}};
    // Forty may be added at most: 10.00 plus 40.01 is 50.01, over the face value of 50. Results
    // are rounded to the cent, so 10 plus 0.333 becomes 10.33.
    const TicketRows::Cols value{{"type", std::string("value")}, {"face_value", 50.0}, {"remaining_value", 10.0}};
    // The status follows the balance both ways: reaching zero turns a package to depleted, and
    // adding one session to this one makes it active again.
    const TicketRows::Cols depleted{{"total_sessions", std::int64_t{10}},
                                    {"remaining_sessions", std::int64_t{0}},
                                    {"status", std::string("depleted")}};
    // The error code depends on where a body fails. A list instead of an object is invalid_json
    // and a delta sent as text is invalid_body, while a null delta counts as none and gives
    // validation. A fraction of a session is cut, not rounded: 1.9 adds 1, so 2 becomes 3.
    const Case cases[] = {
        {"down to nothing", sessions, R"({"sessionsDelta": -2, "reason": "typo"})", 200, "", 0, {}, "depleted"},
        {"below nothing", sessions, R"({"sessionsDelta": -3, "reason": "typo"})", 400, "negative_balance", 2, {}, "active"},
        {"over the sessions sold", sessions, R"({"sessionsDelta": 9, "reason": "typo"})", 400, "adjust_exceeds_original", 2, {}, "active"},
        {"up to the sessions sold", sessions, R"({"sessionsDelta": 8, "reason": "typo"})", 200, "", 10, {}, "active"},
        {"a fraction is dropped", sessions, R"({"sessionsDelta": 1.9, "reason": "typo"})", 200, "", 3, {}, "active"},
        {"a depleted package comes back", depleted, R"({"sessionsDelta": 1, "reason": "gift"})", 200, "", 1, {}, "active"},
        {"value to the cent", value, R"({"valueDelta": 0.333, "reason": "typo"})", 200, "", {}, 10.33, "active"},
        {"value over the face", value, R"({"valueDelta": 40.01, "reason": "typo"})", 400, "adjust_exceeds_original", {}, 10.0, "active"},
        {"value sent sessions", value, R"({"sessionsDelta": 1, "reason": "typo"})", 400, "validation", {}, 10.0, "active"},
        {"both deltas", value, R"({"sessionsDelta": 1, "valueDelta": 1, "reason": "typo"})", 400, "validation", {}, 10.0, "active"},
        {"no delta", sessions, R"({"sessionsDelta": null, "reason": "typo"})", 400, "validation", 2, {}, "active"},
        {"a period package", {{"type", std::string("period")}}, R"({"sessionsDelta": 1, "reason": "typo"})", 400, "validation", {}, {}, "active"},
        {"blank reason", sessions, R"({"sessionsDelta": 1, "reason": "   "})", 400, "reason_required", 2, {}, "active"},
        {"a delta of the wrong type", sessions, R"({"sessionsDelta": "1", "reason": "typo"})", 400, "invalid_body", 2, {}, "active"},
        {"no object", sessions, R"([1])", 400, "invalid_json", 2, {}, "active"},
        {"a refunded package", {{"status", std::string("refunded")}}, R"({"sessionsDelta": 1, "reason": "x"})", 409, "card_not_active", {}, {}, "refunded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server per case keeps the counts of ledger and audit rows below at exactly one.
        PackageServer s;
        const std::int64_t id = s.card(c.card);
        // Taken after the package is made and before the call, so any difference comes from the
        // adjustment itself.
        const std::string before = s.snapshot();
        const auto reply = s.call("POST", PackageServer::packagePath(id, "/adjust"), c.body, s.adjuster);
        EXPECT_EQ(reply.status, c.status) << reply.raw;
        EXPECT_EQ(reply.error(), c.error);
        const std::string where = "id = " + std::to_string(id);
        if (c.sessions) {
            EXPECT_EQ(s.integer("SELECT remaining_sessions FROM customer_packages WHERE " + where), *c.sessions);
        }
        if (c.value) {
            EXPECT_DOUBLE_EQ(s.real("SELECT remaining_value FROM customer_packages WHERE " + where), *c.value);
        }
        EXPECT_EQ(s.text("SELECT status FROM customer_packages WHERE " + where).value_or(""), c.state);
        // The ledger and audit checks below hold only for an accepted adjustment, so a refusal
        // ends with the snapshot comparison.
        if (c.status != 200) {
            EXPECT_EQ(s.snapshot(), before) << "a refusal writes nothing";
            continue;
        }
        // The ledger row names the manager as staff, so the correction can be traced to a person.
        EXPECT_EQ(s.count("customer_package_transactions", "type = 'adjust' AND staff_id = " + std::to_string(s.manager)), 1);
        EXPECT_EQ(s.count("audit_log", "action = 'package_adjusted' AND device_id = 'dev-secondary'"), 1)
            << "the audit row names the device of the LAN session";
    }
}

TEST(PackageAdjust, NeedsTheRightToAdjustPackages) {
    PackageServer s;
    const std::int64_t id = s.card({{"total_sessions", std::int64_t{10}}, {"remaining_sessions", std::int64_t{2}}});
    // The call leaves out s.adjuster, the argument the other adjust calls pass; the body itself
    // would be valid.
    const auto denied = s.call("POST", PackageServer::packagePath(id, "/adjust"), R"({"sessionsDelta": 1, "reason": "x"})");
    EXPECT_EQ(denied.status, 403);
    EXPECT_EQ(denied.error(), "permission_denied");
    // Sent with the right to adjust, so the bad id decides the answer and not a missing
    // permission.
    const auto bad = s.call("POST", "/api/customer-packages/x/adjust", R"({"sessionsDelta": 1, "reason": "x"})", s.adjuster);
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.error(), "validation");
    EXPECT_EQ(s.count("customer_package_transactions"), 0);
}

// First sets an expiry on a package that had none, then replaces it, then tries what must be
// refused. The same server serves all steps, so the second note starts from the first expiry.
TEST(PackageExtend, SetsANewExpiryOfAnActivePackage) {
    PackageServer s;
    const std::int64_t open = s.card();
    const auto reply = s.money(PackageServer::packagePath(open, "/extend"), {{"newExpiresAt", "2030-06-01"}});
    ASSERT_EQ(reply.status, 200) << reply.raw;
    // A date without a time means midnight at the start of that day in the local zone of the
    // device, not in UTC.
    const std::int64_t midnight = QDateTime(QDate(2030, 6, 1), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    EXPECT_EQ(s.integer("SELECT expires_at FROM customer_packages WHERE id = ?", {open}), midnight);
    // The note records old and new expiry, with "none" for a package that never expired. Local
    // times are written without a suffix and UTC ones with a Z, as the second note shows.
    EXPECT_EQ(s.text("SELECT note FROM customer_package_transactions WHERE type = 'extend'").value_or(""),
              "none -> 2030-06-01T00:00:00.000");
    EXPECT_EQ(s.text("SELECT before_json FROM audit_log WHERE action = 'package_extended'").value_or(""),
              R"({"expiresAt":"none"})");

    // A text ending in Z is taken as that exact instant, whatever the local zone is.
    const auto zoned = s.money(PackageServer::packagePath(open, "/extend"), {{"newExpiresAt", "2031-01-02T03:04:05Z"}});
    ASSERT_EQ(zoned.status, 200) << zoned.raw;
    EXPECT_EQ(s.integer("SELECT expires_at FROM customer_packages WHERE id = ?", {open}),
              QDateTime(QDate(2031, 1, 2), QTime(3, 4, 5), Qt::UTC).toSecsSinceEpoch());
    // There are two extend rows by now, so the latest has to be picked by id.
    EXPECT_EQ(s.text("SELECT note FROM customer_package_transactions WHERE type = 'extend' ORDER BY id DESC").value_or(""),
              "2030-06-01T00:00:00.000 -> 2031-01-02T03:04:05.000Z");

    // Unlike an adjustment, which can revive a depleted package, an extension is refused for it
    // with 409.
    const std::int64_t depleted = s.card({{"status", std::string("depleted")}});
    struct Case {
        const char* name;
        std::int64_t id;
        nlohmann::ordered_json body;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"a depleted package", depleted, {{"newExpiresAt", "2030-06-01"}}, 409, "card_not_active"},
        {"a word", open, {{"newExpiresAt", "soon"}}, 400, "date_required"},
        {"no date", open, nlohmann::ordered_json::object(), 400, "date_required"},
        {"no package", 9999, {{"newExpiresAt", "2030-06-01"}}, 404, "not_found"},
    };
    // One snapshot covers all four refusals, so it also catches a write by an early case that a
    // later one leaves in place.
    const std::string before = s.snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = s.money(PackageServer::packagePath(c.id, "/extend"), c.body);
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_EQ(r.error(), c.error);
    }
    EXPECT_EQ(s.snapshot(), before);
}
