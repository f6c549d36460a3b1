// The cloud's cancel and no-show of an appointment holding a deposit, from the store's staff and from
// the customer: the refund must be a whole number up to the deposit, and a refusal leaves the
// appointment as it was. The edit of one line: what the request asks reduced to what differs, and
// the edit carried out or refused with the cloud's codes.

#include "core/appointments/appointment_fixture.h"
#include "core/online_booking/merchant_appointment_handlers.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <functional>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

// Sends merchant requests through the handlers to a test store and compares the answer, written
// "status/code" with "-" for no code, with the rows left behind. A request carries preconditions
// describing the appointment as the sender knows it, and the handler is looked up by the request's
// kind. The deposit and create tests build a new store for each case; the edit and precondition
// tests start from LineEditStore, one visit with two lines. Refusals are checked as closely as
// successes, since they must leave the visit alone. The time zone is fixed before anything is
// booked, because visits are set in local time and sent as UTC text.
std::string utcText(std::int64_t secs) {
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(Qt::ISODate).toStdString();
}

TEST(MerchantHandlers, ADepositsRefundMustFitTheDeposit) {
    // Has to be in force before a store is built and a visit booked, as the preconditions turn the
    // local 10:00 into UTC.
    ScopedTimeZone zone{"America/New_York"};
    struct Case {
        const char* name;
        const char* kind;
        json params;
        const char* deposit; // its status, or "" for none
        const char* answer;  // status/code
        const char* status;  // the appointment's afterwards
        // -1 means the column is not looked at, which leaves 0 free to mean a stored refund of
        // zero.
        std::int64_t refunded;
    };
    // The deposit is 2000, so 2001 is the first amount too high. With a deposit, a cancel has to
    // name the refund, whether staff or the customer asks; without one, no amount is needed. A
    // refund sent as text is answered with internal_error, a number out of range with
    // invalid_deposit_refund. Keeping everything is a refund of 0, stored as 0.
    const std::vector<Case> cases = {
        {"a cancel without a refund", "cancel", {{"reason", "owner"}}, "held", "rejected/invalid_deposit_refund", "scheduled", -1},
        {"a refund above the deposit", "cancel", {{"reason", "owner"}, {"depositRefundCents", 2001}}, "held",
         "rejected/invalid_deposit_refund", "scheduled", -1},
        {"a negative refund", "no_show", {{"depositRefundCents", -1}}, "captured", "rejected/invalid_deposit_refund",
         "scheduled", -1},
        {"a refund as text", "cancel", {{"reason", "owner"}, {"depositRefundCents", "500"}}, "held",
         "rejected/internal_error", "scheduled", -1},
        {"a no-show keeping it all", "no_show", {{"depositRefundCents", 0}}, "held", "applied/-", "no_show", 0},
        {"a cancel refunding part", "cancel", {{"reason", "owner"}, {"depositRefundCents", 500}}, "captured", "applied/-",
         "cancelled", 500},
        {"a customer's cancel of a held deposit", "cancel", {{"origin", "customer"}}, "held",
         "rejected/invalid_deposit_refund", "scheduled", -1},
        {"a customer's cancel without a deposit", "cancel", {{"origin", "customer"}, {"reason", "ill"}}, "", "applied/-",
         "cancelled", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, since an applied cancel or no-show would leave the next case
        // a visit that is no longer "scheduled".
        ApptStore s;
        const std::int64_t visit = s.book(s.chloe, apptAt(13, 10), s.line(s.cut, s.anna));
        if (*c.deposit)
            s.db->execute("UPDATE appointments SET deposit_amount_cents = 2000, deposit_status = ? WHERE id = ?",
                          {std::string(c.deposit), visit});
        online_booking::MerchantRequest r;
        r.requestId = "req-1";
        r.kind = c.kind;
        r.appointmentId = visit;
        r.params = c.params;
        // Describes the visit exactly as it stands, with the version read after the deposit was
        // put on it. A refusal can then only come from the params.
        r.preconditions = {{"version", s.integer("SELECT version FROM appointments WHERE id = ?", {visit})},
                           {"scheduledAt", utcText(apptSecs(13, 10))},
                           {"status", "scheduled"},
                           {"customerId", s.chloe}};
        online_booking::MerchantAppointmentHandlers handlers(*s.db, "dev-primary", s.fx.clock.clock());
        // at() throws for a kind that has no handler, which fails the test instead of adding an
        // empty entry.
        const online_booking::MerchantRequestResult answer = handlers.handlers().at(c.kind)(r);
        EXPECT_EQ(answer.status + "/" + answer.resultCode.value_or("-"), c.answer);
        EXPECT_EQ(s.text("SELECT status FROM appointments WHERE id = ?", {visit}), c.status);
        if (c.refunded >= 0) {
            EXPECT_EQ(s.integer("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {visit}), c.refunded);
        }
    }
}

// A store with Chloe's visit on Thursday at 10:00: a cut with Anna (line 0 to 30) then a perm with
// Ben (30 to 75, fifteen minutes of it processing).
struct LineEditStore {
    // The order of the members matters: the zone is set before the store exists and given back
    // after it is gone, and the handlers, which take the store's database and clock, come after
    // the store.
    ScopedTimeZone zone{"America/New_York"};
    ApptStore s;
    std::int64_t visit = 0, cutLine = 0, permLine = 0;
    online_booking::MerchantAppointmentHandlers handlers{*s.db, "dev-primary", s.fx.clock.clock()};

    // Relies on lineIds() giving the lines in the order they were booked, the cut first; at()
    // throws should a line be missing.
    LineEditStore() {
        visit = s.book(s.chloe, apptAt(13, 10), json::array({s.line(s.cut, s.anna), s.line(s.perm, s.ben)}));
        const auto ids = s.lineIds(visit);
        cutLine = ids.at(0);
        permLine = ids.at(1);
    }
    // The result is dereferenced unchecked, so the id must be that of an existing appointment.
    db::Appointment row(std::int64_t id) { return *s.db->appointments().selectOne(db::Where("id = ?", {id})); }
    // Reads the visit when called, so anything a test changes beforehand is already in the
    // version, start and status it states. The lines may stay empty because a matching version
    // decides without them. customerId is not filled in.
    online_booking::MerchantRequest request(std::int64_t id, json params) {
        online_booking::MerchantRequest r;
        r.requestId = "edit-1";
        r.kind = "edit_line";
        r.appointmentId = id;
        r.params = std::move(params);
        const db::Appointment a = row(id);
        r.preconditions = {{"version", a.version},
                           {"scheduledAt", utcText(a.scheduledAt.storedSeconds())},
                           {"status", a.status},
                           {"lines", json::array()}};
        return r;
    }
    std::string answerOf(const online_booking::MerchantRequest& r) {
        const online_booking::MerchantRequestResult a = handlers.handlers().at("edit_line")(r);
        return a.status + "/" + a.resultCode.value_or("-");
    }
    // A line as stored: "staff/offset/override" ("-" for none).
    std::string stored(std::int64_t lineId) {
        const auto rows = s.db->select("SELECT staff_id, COALESCE(start_offset_min, '-'), COALESCE(duration_override_min, '-') "
                                       "FROM appointment_services WHERE id = ?",
                                       {lineId});
        // COALESCE turns a NULL offset or override into the text "-", so a value is either an
        // integer or a string. staff_id has no such fallback, and a NULL there would throw.
        const auto text = [](const db::SqlValue& v) {
            return std::holds_alternative<std::int64_t>(v) ? std::to_string(std::get<std::int64_t>(v)) : std::get<std::string>(v);
        };
        return text(rows[0][0]) + "/" + text(rows[0][1]) + "/" + text(rows[0][2]);
    }
    // Counts the notifications of one request: the dedup key is the requestId that request() sets.
    std::int64_t bells() {
        return s.integer("SELECT COUNT(*) FROM app_notifications WHERE type = 'merchant_appointment_edited' AND dedup_key = 'edit-1'");
    }
};

// The edit the request's values make of the line as it stands; "L" stands for the line's own id.
TEST(LineEdits, TheEditIsReducedToWhatDiffers) {
    LineEditStore t;
    auto& s = t.s;
    s.service("Marathon", 300, 600);
    // The service just added has the highest id, which is how the test finds it.
    const std::int64_t marathon = s.integer("SELECT MAX(id) FROM services");
    const std::int64_t longVisit = s.book(s.dan, apptAt(14, 8), s.line(marathon, s.cara));
    // Visits whose whole length the desk set to three hours and to ten.
    const std::int64_t stretched = s.book(s.dan, apptAt(17, 8), s.line(s.cut, s.cara));
    // override_minutes and end_at are set together, 600 * 60 = 36000 seconds, so that the visit's
    // length and its end agree. The three-hour visit below does the same with 180 * 60 = 10800.
    s.db->execute("UPDATE appointments SET override_minutes = 600, end_at = scheduled_at + 36000 WHERE id = ?", {stretched});
    const std::int64_t threeHours = s.book(s.dan, apptAt(19, 10), s.line(s.cut, s.cara));
    s.db->execute("UPDATE appointments SET override_minutes = 180, end_at = scheduled_at + 10800 WHERE id = ?", {threeHours});
    const std::int64_t overridden = s.book(s.dan, apptAt(18, 10), s.line(s.cut, s.cara));
    // Gives the line a length of its own, so that asking for null has something to clear; on
    // Chloe's cut the same request changes nothing.
    s.db->execute("UPDATE appointment_services SET duration_override_min = 40 WHERE appointment_id = ?", {overridden});
    const auto lineOf = [&](std::int64_t id) { return s.lineIds(id).at(0); };

    struct Case {
        const char* name;
        std::int64_t visit; // 0: Chloe's
        const char* line;   // "cut", "perm" or "own" (the visit's only line)
        json params;        // without "lineId" when it names none of its own
        std::string expected; // the edit's members past "lineId", "code:<code>", or "none"
        // The length in minutes that has to be kept beside the edit, or -1 when none is expected.
        std::int64_t keep = -1;
    };
    // Values are compared with what the line effectively has, not with its columns: the cut stores
    // neither offset nor override, yet 0 and 30 count as no change. A perm's requested length
    // includes its 15 minutes of processing and the override does not: 60 becomes 60 - 15 = 45,
    // and 15 leaves 0 and is refused. Null is allowed for the length, where it means the service's
    // own, but not for staff or offset. Moving the start of a stretched visit fixes its length:
    // 180 fits an override, 600 does not and comes back as keepLengthMin.
    const std::vector<Case> cases = {
        {"no line", 0, nullptr, {{"staffId", s.ben}}, "code:internal_error"},
        {"the line as text", 0, nullptr, {{"lineId", "1"}, {"staffId", s.ben}}, "code:internal_error"},
        {"nothing to change", 0, "cut", json::object(), "code:internal_error"},
        {"staff 0", 0, "cut", {{"staffId", 0}}, "code:internal_error"},
        {"staff null", 0, "cut", {{"staffId", nullptr}}, "code:internal_error"},
        {"offset null", 0, "cut", {{"startOffsetMin", nullptr}}, "code:internal_error"},
        {"length as text", 0, "cut", {{"durationOverrideMin", "45"}}, "code:internal_error"},
        {"a line of another visit", longVisit, "cut", {{"staffId", s.ben}}, "code:stale"},
        {"the values it has", 0, "cut", {{"staffId", s.anna}, {"startOffsetMin", 0}, {"durationOverrideMin", 30}}, "none"},
        {"another stylist", 0, "cut", {{"staffId", s.cara}}, R"({"staffId":)" + std::to_string(s.cara) + "}"},
        {"a longer cut", 0, "cut", {{"durationOverrideMin", 45}}, R"({"durationOverrideMin":45})"},
        {"a perm of an hour in all", 0, "perm", {{"durationOverrideMin", 60}}, R"({"durationOverrideMin":45})"},
        {"a perm no longer than its processing", 0, "perm", {{"durationOverrideMin", 15}}, "code:internal_error"},
        {"the perm later at its length", 0, "perm", {{"startOffsetMin", 40}}, R"({"startOffsetMin":40})"},
        {"the perm at its own offset", 0, "perm", {{"startOffsetMin", 30}}, "none"},
        {"back to its own length already", 0, "cut", {{"durationOverrideMin", nullptr}}, "none"},
        {"back to its own length from 40", overridden, "own", {{"durationOverrideMin", nullptr}},
         R"({"durationOverrideMin":null})"},
        {"another stylist at its own length", 0, "cut", {{"staffId", s.cara}, {"durationOverrideMin", nullptr}},
         R"({"staffId":)" + std::to_string(s.cara) + "}"},
        {"a ten-hour visit's start moved", stretched, "own", {{"startOffsetMin", 15}}, R"({"startOffsetMin":15})", 600},
        {"a three-hour visit's start moved", threeHours, "own", {{"startOffsetMin", 15}},
         R"({"durationOverrideMin":180,"startOffsetMin":15})"},
        {"ten hours moved on", longVisit, "own", {{"startOffsetMin", 10}}, R"({"startOffsetMin":10})", 600},
        {"a stretched visit shortened", stretched, "own", {{"durationOverrideMin", 60}}, R"({"durationOverrideMin":60})"},
    };
    // The cases share one store, so the table depends on normalizeEdit() writing nothing;
    // otherwise later cases would start from changed lines.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t id = c.visit ? c.visit : t.visit;
        json params = c.params;
        std::int64_t lineId = 0;
        // Without a line name the params go through as written, which is how an absent lineId and
        // a lineId sent as text reach the handler.
        if (c.line) {
            // "cut" is Chloe's line whichever visit the case names. Paired with longVisit, it
            // makes the line of another visit that must be answered with "stale".
            lineId = std::string(c.line) == "cut" ? t.cutLine : std::string(c.line) == "perm" ? t.permLine : lineOf(id);
            params["lineId"] = lineId;
        }
        const online_booking::NormalizedLineEdit e = t.handlers.normalizeEdit(t.row(id), params);
        std::string got;
        // There are three outcomes: a code refuses the request, no code and no edit means that
        // nothing differs, and otherwise the edit holds the changed members.
        if (e.code) {
            got = "code:" + *e.code;
        } else if (!e.edit) {
            got = "none";
        } else {
            // The line's id is checked and then taken out, as the table cannot spell it. dump()
            // writes the keys of a json object in alphabetical order, so the expected text must
            // have durationOverrideMin before startOffsetMin.
            json rest = *e.edit;
            EXPECT_EQ(rest["lineId"], lineId);
            rest.erase("lineId");
            got = rest.dump();
        }
        EXPECT_EQ(got, c.expected);
        // Compared in every case, so the -1 of the other rows also proves that no length is kept
        // without need.
        EXPECT_EQ(e.keepLengthMin.value_or(-1), c.keep);
    }
}

TEST(LineEdits, AnEditIsAppliedOrRefusedWithTheCloudsCode) {
    struct Case {
        const char* name;
        // A function, because the line ids exist only once the case has built its own store.
        std::function<json(LineEditStore&)> params; // with its "lineId"
        // Null when the case needs no change. It runs before the request is made, so a refusal
        // comes from the state it sets up and not from preconditions taken too early.
        std::function<void(LineEditStore&)> before; // the store as the request finds it
        const char* answer;
        const char* cut;  // the cut line afterwards
        const char* perm; // the perm line afterwards
    };
    // Built only to learn the staff ids; the table relies on each LineEditStore giving the same
    // people the same ids.
    const LineEditStore ids;
    const std::string anna = std::to_string(ids.s.anna), ben = std::to_string(ids.s.ben), cara = std::to_string(ids.s.cara);
    // A longer cut fixes the places of both lines: the cut is stored at 0 and the perm at 30,
    // where it already began, so the cut's 45 minutes do not push the perm back to 45. A new
    // stylist alone leaves offsets and lengths unset. The busy case books Cara with Dan at the
    // same hour. A change that only repeats the stored value is answered "applied", not refused.
    const std::vector<Case> cases = {
        {"another stylist", [](LineEditStore& t) { return json{{"lineId", t.cutLine}, {"staffId", t.s.cara}}; }, nullptr,
         "applied/-", "cara/-/-", "ben/-/-"},
        {"a longer cut, the perm pinned after it", [](LineEditStore& t) { return json{{"lineId", t.cutLine}, {"durationOverrideMin", 45}}; },
         nullptr, "applied/-", "anna/0/45", "ben/30/-"},
        {"nothing that differs", [](LineEditStore& t) { return json{{"lineId", t.cutLine}, {"staffId", t.s.anna}}; }, nullptr,
         "applied/-", "anna/-/-", "ben/-/-"},
        {"a stylist busy then",
         [](LineEditStore& t) { return json{{"lineId", t.cutLine}, {"staffId", t.s.cara}}; },
         [](LineEditStore& t) { t.s.book(t.s.dan, apptAt(13, 10), t.s.line(t.s.cut, t.s.cara)); }, "rejected/staff_conflict",
         "anna/-/-", "ben/-/-"},
        {"a length above eight hours",
         [](LineEditStore& t) { return json{{"lineId", t.cutLine}, {"durationOverrideMin", 500}}; }, nullptr,
         "rejected/internal_error", "anna/-/-", "ben/-/-"},
        {"a perm no longer than its processing",
         [](LineEditStore& t) { return json{{"lineId", t.permLine}, {"durationOverrideMin", 10}}; }, nullptr,
         "rejected/internal_error", "anna/-/-", "ben/-/-"},
        {"a line that went", [](LineEditStore& t) { return json{{"lineId", t.permLine + 100}, {"staffId", t.s.cara}}; }, nullptr,
         "rejected/stale", "anna/-/-", "ben/-/-"},
        {"a start moved on a stretched visit",
         [](LineEditStore& t) { return json{{"lineId", t.permLine}, {"startOffsetMin", 40}}; },
         [](LineEditStore& t) {
             // 700 * 60 = 42000 seconds. A length this far above eight hours cannot become an
             // override, so moving the perm's start is refused as a whole.
             t.s.db->execute("UPDATE appointments SET override_minutes = 700, end_at = scheduled_at + 42000 WHERE id = ?",
                             {t.visit});
         },
         "rejected/internal_error", "anna/-/-", "ben/-/-"},
        {"a checked-in visit",
         [](LineEditStore& t) { return json{{"lineId", t.cutLine}, {"staffId", t.s.cara}}; },
         [](LineEditStore& t) { t.s.db->execute("UPDATE appointments SET status = 'checked_in' WHERE id = ?", {t.visit}); },
         "rejected/invalid_status", "anna/-/-", "ben/-/-"},
        {"a visit of a series",
         [](LineEditStore& t) { return json{{"lineId", t.cutLine}, {"staffId", t.s.cara}}; },
         [](LineEditStore& t) {
             // No series 77 exists, so SQLite would reject the update while foreign keys are
             // enforced. Enforcement is switched on again before the handler runs.
             t.s.db->execute("PRAGMA foreign_keys = OFF");
             t.s.db->execute("UPDATE appointments SET series_id = 77 WHERE id = ?", {t.visit});
             t.s.db->execute("PRAGMA foreign_keys = ON");
         },
         "rejected/series_not_supported", "anna/-/-", "ben/-/-"},
        {"from the customer",
         [](LineEditStore& t) { return json{{"lineId", t.cutLine}, {"staffId", t.s.cara}, {"origin", "customer"}}; },
         nullptr, "rejected/internal_error", "anna/-/-", "ben/-/-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineEditStore t;
        if (c.before)
            c.before(t);
        online_booking::MerchantRequest r = t.request(t.visit, c.params(t));
        // request() leaves customerId out; a request from the customer states whose visit it is,
        // as in the deposit cases.
        if (r.fromCustomer())
            r.preconditions["customerId"] = t.s.chloe;
        // Version and footprint are taken after the case's own changes and before the request, so
        // a difference can only come from the handler.
        const std::int64_t version = t.row(t.visit).version;
        const auto footprint = t.s.footprint();
        const std::string answer = t.answerOf(r);
        EXPECT_EQ(answer, c.answer);
        // The table names the stylists because their ids are not known as literals. The leading
        // name is exchanged for its id, so with Cara as 3 "cara/-/-" would become "3/-/-", the
        // form that stored() gives.
        const auto named = [&](std::string text) {
            for (const auto& [name, id] : {std::pair{"anna", anna}, std::pair{"ben", ben}, std::pair{"cara", cara}})
                if (text.rfind(name, 0) == 0)
                    text.replace(0, std::string(name).size(), id);
            return text;
        };
        EXPECT_EQ(t.stored(t.cutLine), named(c.cut));
        EXPECT_EQ(t.stored(t.permLine), named(c.perm));
        // The one case answered "applied" that must write nothing is picked out by its name, so
        // renaming it in the table means changing it here too.
        const bool wrote = std::string(c.answer) == "applied/-" && std::string(c.name) != "nothing that differs";
        EXPECT_EQ(t.bells(), wrote ? 1 : 0);
        // Works both ways: an edit that wrote must raise the version, and one that did not must
        // leave it.
        EXPECT_EQ(t.row(t.visit).version > version, wrote);
        if (!wrote) {
            // Stricter than the two line checks above, as it compares the footprint of the whole
            // store and not just the visit's lines.
            EXPECT_EQ(t.s.footprint(), footprint);
        }
    }
}

// Edits that keep a line's length the store cannot write as an override: moving the start of a
// ten-hour service keeps its ten hours and is applied; the version alone decides the preconditions.
TEST(LineEdits, AMovedStartKeepsALengthBeyondTheOverridesRange) {
    LineEditStore t;
    auto& s = t.s;
    s.service("Marathon", 300, 600);
    const std::int64_t marathon = s.integer("SELECT MAX(id) FROM services");
    const std::int64_t longVisit = s.book(s.dan, apptAt(14, 8), s.line(marathon, s.cara));
    const std::int64_t line = s.lineIds(longVisit).at(0);
    // A new start and a new stylist in one request: both must be taken over while the ten hours
    // stay.
    online_booking::MerchantRequest r = t.request(longVisit, {{"lineId", line}, {"startOffsetMin", 10}, {"staffId", s.ben}});
    r.preconditions["lines"] = json::array({{{"lineId", line}, {"staffId", s.anna}}}); // stale, but the version holds
    EXPECT_EQ(t.answerOf(r), "applied/-");
    // The visit starts with its line, ten minutes later, and keeps its ten hours.
    EXPECT_EQ(t.stored(line), std::to_string(s.ben) + "/0/-");
    // The visit has a single line, so the ten minutes move the visit itself from 8:00 to 8:10 and
    // the line is stored at offset 0, not 10.
    EXPECT_EQ(s.integer("SELECT scheduled_at FROM appointments WHERE id = ?", {longVisit}), apptSecs(14, 8, 10));
    // Ten hours from 8:10 make the visit end at 18:10. The length survives in end_at alone, since
    // the line's override is still unset.
    EXPECT_EQ(s.integer("SELECT end_at - scheduled_at FROM appointments WHERE id = ?", {longVisit}), 600 * 60);
    EXPECT_EQ(t.bells(), 1);
}

// The back office's view of Chloe's visit against the visit as it stands: a version decides alone;
// without one, the lines must describe the visit's lines exactly.
TEST(MerchantHandlers, PreconditionsHoldOnTheVersionOrOnEveryLine) {
    LineEditStore t;
    auto& s = t.s;
    const db::Appointment visit = t.row(t.visit);
    // States the values the lines effectively have, although the store holds no offset or override
    // for them. The perm's 45 minutes include its processing.
    const json cut = {{"lineId", t.cutLine}, {"staffId", s.anna}, {"startOffsetMin", 0}, {"durationOverrideMin", 30}};
    const json perm = {{"lineId", t.permLine}, {"staffId", s.ben}, {"startOffsetMin", 30}, {"durationOverrideMin", 45}};
    // Takes the line by value, so cut and perm stay as they are for the other cases, and calls can
    // be nested to change two members.
    const auto with = [](json line, const char* key, json value) {
        line[key] = std::move(value);
        return line;
    };
    struct Case {
        const char* name;
        // Kept as json so that a case can send null, which leaves the decision to the lines.
        json version;
        json lines;
        std::string scheduledAt;
        std::string status;
        bool holds;
    };
    const std::string at = utcText(apptSecs(13, 10));
    // A wrong version fails even with correct lines; there is no falling back on them. Start and
    // status are checked even when the version matches. Without a version, lines are matched by
    // their id in whatever order, and a null offset or length is left open. Sending the cut twice
    // has the right number of lines but no perm, so counting them is not enough. Times are
    // compared as instants: 10:00 in New York on that day is 14:00 UTC, and so is 16:00+02:00.
    const std::vector<Case> cases = {
        {"the version, the lines stale", visit.version, json::array({with(cut, "staffId", s.cara)}), at, "scheduled", true},
        {"another version", visit.version + 1, json::array({cut, perm}), at, "scheduled", false},
        {"no version, the lines as they are", nullptr, json::array({cut, perm}), at, "scheduled", true},
        {"no version, in another order", nullptr, json::array({perm, cut}), at, "scheduled", true},
        {"no version, offsets and lengths left open", nullptr,
         json::array({with(with(cut, "startOffsetMin", nullptr), "durationOverrideMin", nullptr), perm}), at, "scheduled", true},
        {"no version, one offset off", nullptr, json::array({cut, with(perm, "startOffsetMin", 35)}), at, "scheduled", false},
        {"no version, one length off", nullptr, json::array({cut, with(perm, "durationOverrideMin", 30)}), at, "scheduled", false},
        {"no version, another stylist", nullptr, json::array({with(cut, "staffId", s.cara), perm}), at, "scheduled", false},
        {"no version, one line twice", nullptr, json::array({cut, cut}), at, "scheduled", false},
        {"no version, a line short", nullptr, json::array({cut}), at, "scheduled", false},
        {"no version, a line as text", nullptr, json::array({cut, "perm"}), at, "scheduled", false},
        {"the start in another zone", visit.version, json::array(), "2025-03-13T16:00:00+02:00", "scheduled", true},
        {"another start", visit.version, json::array(), utcText(apptSecs(13, 11)), "scheduled", false},
        {"an unreadable start", visit.version, json::array(), "Thursday", "scheduled", false},
        {"another status", visit.version, json::array(), at, "cancelled", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        online_booking::MerchantRequest r = t.request(t.visit, json::object());
        // Replaces everything request() filled in, so each case decides alone what the back office
        // claims.
        r.preconditions = {{"version", c.version}, {"scheduledAt", c.scheduledAt}, {"status", c.status}, {"lines", c.lines}};
        // Returns the appointment's row when the preconditions hold and nothing otherwise, which
        // spares the caller a second read.
        const auto row = t.handlers.checkPreconditions(r);
        EXPECT_EQ(row.has_value(), c.holds);
        if (row) {
            EXPECT_EQ(row->id, t.visit);
        }
    }
    // Made from the existing visit first, because request() reads its row, and only then pointed
    // at an id that has none. The remaining preconditions are right, so the absent row alone must
    // fail it.
    online_booking::MerchantRequest gone = t.request(t.visit, json::object());
    gone.appointmentId = t.visit + 100;
    EXPECT_FALSE(t.handlers.checkPreconditions(gone));
}

// A booking made in the back office: one customer, named or new, and at most eight services; a
// refused booking leaves no customer behind.
TEST(MerchantHandlers, ACreateNeedsOneCustomerAndAtMostEightServices) {
    ScopedTimeZone zone{"America/New_York"};
    // staffId is null, so the booking names no stylist, and eight lines of the same service must
    // still be accepted.
    const auto services = [](std::int64_t service, std::size_t count) {
        json out = json::array();
        for (std::size_t i = 0; i < count; ++i)
            out.push_back({{"serviceId", service}, {"staffId", nullptr}});
        return out;
    };
    struct Case {
        const char* name;
        // A function, because the ids come from the case's own store and some cases change that
        // store first.
        std::function<json(ApptStore&)> params;
        const char* answer;
        // 0 marks a refusal, for which neither an appointment nor a notification may exist.
        std::int64_t lines;     // of the new appointment
        std::int64_t customers; // made by the request
    };
    // 13:00 UTC on that day is 9:00 in New York, which is on summer time and four hours behind.
    const auto booking = [](json customer, json lines) {
        return json{{"customer", std::move(customer)}, {"scheduledAt", "2025-03-13T13:00:00Z"}, {"services", std::move(lines)}};
    };
    // The request must name exactly one customer, and an id has to belong to one who can be
    // booked: 0, a deleted customer and a guest placeholder are all refused with customer_invalid.
    // Faults elsewhere, such as the ninth service, an unknown service, notes that are a number or
    // a start without "T" and offset, give internal_error.
    const std::vector<Case> cases = {
        {"eight services", [&](ApptStore& s) { return booking({{"customerId", s.chloe}}, services(s.cut, 8)); }, "applied/-", 8, 0},
        {"nine services", [&](ApptStore& s) { return booking({{"customerId", s.chloe}}, services(s.cut, 9)); },
         "rejected/internal_error", 0, 0},
        {"a new customer", [&](ApptStore& s) {
             return booking({{"newCustomer", {{"name", "Nora Quill"}, {"phone", nullptr}}}}, services(s.cut, 1));
         },
         "applied/-", 1, 1},
        {"both customers", [&](ApptStore& s) {
             return booking({{"customerId", s.chloe}, {"newCustomer", {{"name", "Nora"}}}}, services(s.cut, 1));
         },
         "rejected/customer_invalid", 0, 0},
        {"customer 0", [&](ApptStore& s) { return booking({{"customerId", 0}}, services(s.cut, 1)); }, "rejected/customer_invalid",
         0, 0},
        {"a name of spaces", [&](ApptStore& s) { return booking({{"newCustomer", {{"name", "  "}}}}, services(s.cut, 1)); },
         "rejected/customer_invalid", 0, 0},
        {"a deleted customer", [&](ApptStore& s) {
             // The row stays in the table with deleted_at set, so finding the id is not enough to
             // accept the customer.
             s.db->execute("UPDATE customers SET deleted_at = 1 WHERE id = ?", {s.dan});
             return booking({{"customerId", s.dan}}, services(s.cut, 1));
         },
         "rejected/customer_invalid", 0, 0},
        {"a guest placeholder", [&](ApptStore& s) { return booking({{"customerId", s.placeholder("Guest 2")}}, services(s.cut, 1)); },
         "rejected/customer_invalid", 0, 0},
        {"a new customer for a service that is gone", [&](ApptStore& s) {
             // The customer is valid and the service is not, so this case shows that a booking
             // refused for its services leaves no new customer either.
             return booking({{"newCustomer", {{"name", "Nora Quill"}}}}, services(s.cut + 100, 1));
         },
         "rejected/internal_error", 0, 0},
        {"notes that are not text", [&](ApptStore& s) {
             json p = booking({{"customerId", s.chloe}}, services(s.cut, 1));
             p["notes"] = 5;
             return p;
         },
         "rejected/internal_error", 0, 0},
        {"an unreadable start", [&](ApptStore& s) {
             json p = booking({{"customerId", s.chloe}}, services(s.cut, 1));
             p["scheduledAt"] = "2025-03-13 13:00";
             return p;
         },
         "rejected/internal_error", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApptStore s;
        online_booking::MerchantAppointmentHandlers handlers(*s.db, "dev-primary", s.fx.clock.clock());
        online_booking::MerchantRequest r;
        r.requestId = "make-1";
        r.kind = "create";
        // Must run before the customers are counted, because a case may change the store itself,
        // as the guest placeholder does; counted earlier, that would look like the request's
        // doing.
        r.params = c.params(s);
        const std::int64_t customers = s.count("customers");
        const online_booking::MerchantRequestResult answer = handlers.handlers().at("create")(r);
        EXPECT_EQ(answer.status + "/" + answer.resultCode.value_or("-"), c.answer);
        EXPECT_EQ(s.count("customers") - customers, c.customers);
        // The store starts without appointments, so the plain count shows whether the request made
        // one.
        EXPECT_EQ(s.count("appointments"), c.lines > 0 ? 1 : 0);
        EXPECT_EQ(s.count("appointment_services"), c.lines);
        // The notification's dedup key is the requestId, which ties it to this one request.
        EXPECT_EQ(s.integer("SELECT COUNT(*) FROM app_notifications WHERE type = 'merchant_appointment_created' AND "
                            "dedup_key = 'make-1'"),
                  c.lines > 0 ? 1 : 0);
        // Refusals bring no appointment id to look up. The device stored on the appointment is the
        // one given to the handlers' constructor.
        if (answer.appointmentId) {
            EXPECT_EQ(s.text("SELECT device_id FROM appointments WHERE id = ?", {*answer.appointmentId}), "dev-primary");
        }
    }
}

} // namespace
} // namespace glimmerpad::test
