/*
 * Drives appointments through check-in, reopening and revival by way of the patch route, then
 * reads the tables to see what each request really wrote. Check-in turns the booked lines into a
 * ticket, or finds the live one, and settles prices and package sessions on the way. Reopening and
 * revival bring back a visit that had ended, unless money, an online booking or a busy staff
 * member stands against it. Tests often set states by direct SQL to reach cases quickly, so the
 * order of those statements and the requests matters.
 */
#include "core/appointments/appointment_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

// Adds to the shared appointment store the two things the check-in tests repeat: a customer
// package in a chosen state, and the request that checks a visit in.
struct CheckInStore : ApptStore {
    // The defaults give an active sessions package with no service limit and no expiry. Each
    // absent optional is stored as SQL NULL, and both arms of the conditional are spelled as
    // SqlValue because they need a common type. Values are bound by position, so their order must
    // follow the question marks.
    std::int64_t package(std::int64_t customerId, std::optional<std::int64_t> remaining, std::string status = "active",
                         std::optional<std::int64_t> serviceId = std::nullopt, std::string type = "sessions",
                         std::optional<std::int64_t> expiresAt = std::nullopt) {
        return insert("INSERT INTO customer_packages (customer_id, package_id, name, type, service_id, remaining_sessions, "
                      "paid_amount, status, purchased_at, updated_at, expires_at) VALUES (?, 1, 'Five cuts', ?, ?, ?, 100, ?, 0, 0, ?)",
                      {customerId, type, serviceId ? db::SqlValue(*serviceId) : db::SqlValue(nullptr),
                       remaining ? db::SqlValue(*remaining) : db::SqlValue(nullptr), status,
                       expiresAt ? db::SqlValue(*expiresAt) : db::SqlValue(nullptr)});
    }
    // The status is written last, so it wins over one in extra. Other fields, such as linePrices,
    // travel in the same patch, which lets prices and check-in be accepted or refused together.
    Reply checkIn(std::int64_t id, json extra = json::object()) {
        extra["status"] = "checked_in";
        return patch(id, extra);
    }
};

TEST(AppointmentCheckIn, OpensATicketWithTheLinesStaffCustomersAndPrices) {
    CheckInStore store;
    const auto session = store.openSession();
    // A ticket numbered 4 in the open session makes the next number 5. It is already completed, so
    // finished tickets count towards the numbering too.
    store.insert("INSERT INTO tickets (status, session_id, order_number, created_at) VALUES ('completed', ?, 4, 0)", {session});
    // Three lines with three staff members, the last for guest 1, who is Dan. One visit thus
    // covers a fixed price, an open price and a line that serves someone other than the booker.
    const auto id = store.book(store.chloe, apptAt(12, 10),
                               {store.line(store.cut, store.anna), store.line(store.styling, store.ben),
                                {{"serviceId", store.colour}, {"staffId", store.cara}, {"guestIndex", 1}}},
                               {{"guests", {{{"guestIndex", 1}, {"customerId", store.dan}}}}});
    const auto lines = store.lineIds(id);
    // Prices are keyed by appointment line id, written as text because JSON object keys are
    // strings. The 99 is for the cut, which has a fixed price of 40, and must have no effect.
    const Reply r = store.checkIn(id, {{"linePrices", {{std::to_string(lines[1]), 65.5}, {std::to_string(lines[0]), 99}}}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(keysOf(r.body), (std::vector<std::string>{"ok", "ticketId", "orderNumber", "packageFallbacks"}));
    EXPECT_EQ(r.body["orderNumber"], 5);
    const auto ticket = r.body["ticketId"].get<std::int64_t>();
    EXPECT_EQ(store.text("SELECT status FROM tickets WHERE id = ?", {ticket}), "waiting");
    EXPECT_EQ(store.integer("SELECT session_id FROM tickets WHERE id = ?", {ticket}), session);
    // The party shares one ticket, so the ticket itself belongs to no guest. Dan appears on his
    // line, while ticket_customers holds Chloe alone.
    EXPECT_TRUE(store.isNull("SELECT guest_index FROM tickets WHERE id = ?", {ticket}));
    // The desk price counts only for the open-priced line: 40 + 65.50 + 80.
    EXPECT_DOUBLE_EQ(std::get<double>(*store.db->selectValue("SELECT total FROM tickets WHERE id = ?", {ticket})), 185.5);
    const auto rows = store.db->select("SELECT ts.service_name, ts.price, ts.customer_id, sa.staff_id, sa.ratio FROM ticket_services ts "
                                       "JOIN staff_assignments sa ON sa.ticket_service_id = ts.id WHERE ts.ticket_id = ? ORDER BY ts.id",
                                       {ticket});
    // Stops the test here if a line is missing, because the checks below index the rows directly.
    // They are sorted by id and so come in the order of booking.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(std::get<std::string>(rows[1][0]), "Styling");
    EXPECT_DOUBLE_EQ(std::get<double>(rows[1][1]), 65.5);
    EXPECT_EQ(std::get<std::int64_t>(rows[2][2]), store.dan) << "a guest's line serves the guest";
    EXPECT_EQ(std::get<std::int64_t>(rows[2][3]), store.cara);
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM ticket_customers WHERE ticket_id = ?", {ticket}), 1);
    EXPECT_EQ(store.integer("SELECT customer_id FROM ticket_customers WHERE ticket_id = ?", {ticket}), store.chloe);
    // The entry names the new ticket_services row, not the appointment line that the request was
    // keyed by. The stored text is compared as it is, so price must come before lineId.
    EXPECT_EQ(store.text("SELECT after_json FROM audit_log WHERE action = 'override_service_price' AND entity_id = ?", {ticket}),
              nlohmann::ordered_json({{"price", 65.5}, {"lineId", std::get<std::int64_t>(*store.db->selectValue(
                                                    "SELECT id FROM ticket_services WHERE ticket_id = ? AND service_name = 'Styling'",
                                                    {ticket}))}})
                  .dump());
    const json appt = store.appointment(id);
    EXPECT_EQ(appt["status"], "checked_in");
    // The time recorded is that of the check-in, 8 o'clock, and not the booked 10 o'clock.
    EXPECT_EQ(appt["checkedInAt"], apptAt(12, 8));
}

TEST(AppointmentCheckIn, LinksTheLiveTicketOfTheVisitInsteadOfOpeningASecond) {
    CheckInStore store;
    const auto id = store.book(store.chloe, apptAt(12, 10), {store.line(store.cut, store.anna)});
    // The ticket points at the appointment before any check-in, as if it had been opened
    // separately. The request must find it through appointment_id and answer its number, 7,
    // instead of making another.
    const auto kept = store.insert("INSERT INTO tickets (status, appointment_id, order_number, created_at) VALUES ('waiting', ?, 7, 0)", {id});
    store.db->execute("UPDATE appointments SET checked_in_at = ? WHERE id = ?", {apptSecs(12, 7, 30), id});
    const Reply r = store.checkIn(id);
    EXPECT_EQ(r.body, nlohmann::ordered_json(
                          {{"ok", true}, {"ticketId", kept}, {"orderNumber", 7}, {"packageFallbacks", json::array()}}));
    EXPECT_EQ(store.count("tickets"), 1);
    EXPECT_EQ(store.appointment(id)["checkedInAt"], apptAt(12, 7, 30)) << "an earlier check-in time stays";
    // Checking in again answers the same ticket and writes nothing.
    const auto version = store.integer("SELECT version FROM appointments WHERE id = ?", {id});
    EXPECT_EQ(store.checkIn(id).body["ticketId"], kept);
    EXPECT_EQ(store.integer("SELECT version FROM appointments WHERE id = ?", {id}), version);
    // With its ticket voided, a checked-in visit gets a new one, and no session means no number.
    store.db->execute("UPDATE tickets SET status = 'voided' WHERE id = ?", {kept});
    const Reply fresh = store.checkIn(id);
    EXPECT_NE(fresh.body["ticketId"], kept);
    EXPECT_EQ(fresh.body["orderNumber"], nullptr);
    // Visits that have ended cannot be checked in, even though the ticket made just above still
    // exists. The status is set by SQL so that each one is tried on the same visit.
    for (const char* status : {"completed", "cancelled", "no_show"}) {
        store.db->execute("UPDATE appointments SET status = ? WHERE id = ?", {std::string(status), id});
        EXPECT_EQ(store.checkIn(id).body, json({{"error", "invalid_status"}})) << status;
    }
}

TEST(AppointmentCheckIn, PackageSessionsAreCountedAcrossTheLinesOfOneCheckIn) {
    CheckInStore store;
    // Each package after the first fails in one way, apart from expiresNow, which sits exactly on
    // the limit. The first has a single session and will be asked for two.
    const auto one = store.package(store.chloe, 1);
    const auto gone = store.package(store.chloe, 5, "refunded");
    const auto dans = store.package(store.dan, 5);
    const auto value = store.package(store.chloe, std::nullopt, "active", std::nullopt, "value");
    const auto colourOnly = store.package(store.chloe, 5, "active", store.colour);
    const auto expiresNow = store.package(store.chloe, 5, "active", std::nullopt, "sessions", kApptNow.toSecsSinceEpoch());
    const auto expired = store.package(store.chloe, 5, "active", std::nullopt, "sessions", kApptNow.toSecsSinceEpoch() - 1);
    const auto withPackage = [&](std::int64_t packageId) {
        return json{{"serviceId", store.cut}, {"staffId", store.anna}, {"customerPackageId", packageId}};
    };
    // Eight cuts, each asking for a package. The first takes the one session, so the second finds
    // the package depleted although both are in the same request. A package expiring at this very
    // second still pays; one that ended a second earlier does not.
    const auto id = store.book(store.chloe, apptAt(12, 10),
                               {withPackage(one), withPackage(one), withPackage(gone), withPackage(dans), withPackage(value),
                                withPackage(colourOnly), withPackage(expiresNow), withPackage(expired)});
    const Reply r = store.checkIn(id);
    ASSERT_EQ(r.status, 200) << r.raw;
    std::vector<std::string> reasons;
    for (const auto& f : r.body["packageFallbacks"]) {
        EXPECT_EQ(f["serviceName"], "Cut");
        reasons.push_back(f["reason"].get<std::string>());
    }
    // Reasons come in line order, one for each line that could not be paid by its package. Such a
    // line does not block the check-in: it is charged instead, here 6 x 40 = 240.
    EXPECT_EQ(reasons, (std::vector<std::string>{"depleted", "card_gone", "wrong_customer", "invalid_type", "not_covered", "expired"}));
    const auto ticket = r.body["ticketId"].get<std::int64_t>();
    // The two are the first line and the one with expiresNow. A line that fell back keeps no link
    // to the package it asked for.
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM ticket_services WHERE ticket_id = ? AND customer_package_id IS NOT NULL", {ticket}), 2);
    // Lines the packages pay are priced 0 and keep the catalogue price aside; the six others are charged.
    EXPECT_DOUBLE_EQ(std::get<double>(*store.db->selectValue("SELECT total FROM tickets WHERE id = ?", {ticket})), 240.0);
    EXPECT_DOUBLE_EQ(std::get<double>(*store.db->selectValue(
                         "SELECT pre_redeem_price FROM ticket_services WHERE ticket_id = ? AND customer_package_id = ?", {ticket, one})),
                     40.0);
}

TEST(AppointmentCheckIn, RefusesMalformedDeskPrices) {
    CheckInStore store;
    const auto id = store.book(store.chloe, apptAt(12, 10), {store.line(store.styling, store.anna)});
    const auto line = std::to_string(store.lineIds(id).front());
    const std::string atLine = "linePrices." + line;
    // Covers a negative amount, a key that is not a line id, a price sent as text, an array in
    // place of the object, and a number far too large. The error field gives the path to the bad
    // entry, or linePrices itself when the whole value has the wrong shape.
    const std::pair<json, std::string> refused[] = {
        {json{{line, -1}}, atLine},         {json{{"one", 5}}, "linePrices.one"}, {json{{line, "5"}}, atLine},
        {json::array(), "linePrices"},      {json{{line, 1e300}}, atLine},
    };
    for (const auto& [prices, field] : refused) {
        const Reply r = store.checkIn(id, {{"linePrices", prices}});
        EXPECT_EQ(r.status, 400) << prices.dump();
        EXPECT_EQ(store.errorOf(r), "invalid_line_prices");
        EXPECT_EQ(r.body.value("field", ""), field) << prices.dump();
    }
    // The same visit is used for every refusal, so this shows that none of them left a ticket. The
    // call after it shows that the visit can still be checked in and that 0 is a valid price, the
    // lowest allowed.
    EXPECT_EQ(store.count("tickets"), 0);
    EXPECT_EQ(store.checkIn(id, {{"linePrices", {{line, 0}}}}).status, 200);
}

TEST(AppointmentReopen, NeedsTheVoidPermissionAndKeepsTheLiveTicket) {
    ApptStore store;
    const auto id = store.book(store.chloe, apptAt(12, 10), {store.line(store.cut, store.anna)});
    const auto ticket = store.insert("INSERT INTO tickets (status, appointment_id, created_at) VALUES ('ready', ?, 0)", {id});
    // The visit is completed while its ticket is still ready. Reopening should return to that
    // ticket, not void it or open a new one.
    store.db->execute("UPDATE appointments SET status = 'completed', checked_in_at = 5 WHERE id = ?", {id});
    // The default session may edit appointments but not reopen them. The reply names the
    // permission that is lacking in a header, so a client can ask for someone who holds it.
    const Reply denied = store.patch(id, {{"reopen", true}});
    EXPECT_EQ(denied.status, 403);
    EXPECT_EQ(denied.headers.value("x-required-permission"), "voidTicket");
    // An Idempotency-Key does not stand in for a session: the keyed request gets 401, and the
    // status is unchanged after both refusals.
    const Reply keyed = store.patch(id, {{"reopen", true}}, std::string(), {{"Idempotency-Key", "reopen-1"}});
    EXPECT_EQ(keyed.status, 401);
    EXPECT_EQ(store.text("SELECT status FROM appointments WHERE id = ?", {id}), "completed");

    // The preview must announce what the patch then does: the same target status, and the same
    // ticket that the audit entry names as kept.
    const Reply preview = store.get("/api/appointments/" + std::to_string(id) + "/reopen-preview");
    EXPECT_EQ(preview.body, json({{"allowed", true}, {"target", "checked_in"}, {"ticketId", ticket}}));
    const Reply r = store.patch(id, {{"reopen", true}}, store.managerToken);
    EXPECT_EQ(r.body, json({{"ok", true}}));
    EXPECT_EQ(store.text("SELECT status FROM appointments WHERE id = ?", {id}), "checked_in");
    EXPECT_EQ(store.text("SELECT after_json FROM audit_log WHERE action = 'reopen'"),
              nlohmann::ordered_json({{"status", "checked_in"}, {"keptTicketId", ticket}, {"ignoredTicketIds", json::array()}})
                  .dump());
    EXPECT_EQ(store.integer("SELECT actor_staff_id FROM audit_log WHERE action = 'reopen'"), 9);
}

TEST(AppointmentReopen, RefusesVisitsThatHoldMoneyOrCameOnline) {
    ApptStore store;
    struct Case {
        const char* name;
        std::string setup; // SQL run with the appointment id bound once
        const char* error;
    };
    // Each setup adds a single obstacle and expects its own error code. A merged ticket is told
    // apart from a completed one, and the last two cases need no ticket at all.
    const Case cases[] = {
        {"a merged ticket", "INSERT INTO tickets (status, appointment_id, created_at) VALUES ('merged', ?, 0)", "reopen_ticket_merged"},
        {"a completed ticket", "INSERT INTO tickets (status, appointment_id, created_at) VALUES ('completed', ?, 0)", "reopen_ticket_paid"},
        {"a spent deposit", "UPDATE appointments SET deposit_amount_cents = 500, deposit_status = 'credited' WHERE id = ?", "reopen_deposit_used"},
        {"an online booking", "UPDATE appointments SET cloud_booking_id = 'bk-1' WHERE id = ?", "reopen_online_booking"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto id = store.book(store.chloe, apptAt(12, 10), {store.line(store.cut, store.anna)});
        // Every visit starts out cancelled, so the one thing that differs between the cases is
        // what the setup adds.
        store.db->execute("UPDATE appointments SET status = 'cancelled' WHERE id = ?", {id});
        store.db->execute(c.setup, {id});
        const Reply r = store.patch(id, {{"reopen", true}}, store.managerToken);
        EXPECT_EQ(r.status, 409);
        EXPECT_EQ(store.errorOf(r), c.error);
        // Preview and patch must give the same reason, or a client would offer a reopening that is
        // then refused.
        EXPECT_EQ(store.get("/api/appointments/" + std::to_string(id) + "/reopen-preview").body,
                  json({{"allowed", false}, {"error", c.error}}));
    }
    // A ticket whose payments net to nothing does not hold money.
    const auto id = store.book(store.chloe, apptAt(12, 10), {store.line(store.cut, store.anna)});
    const auto ticket = store.insert("INSERT INTO tickets (status, appointment_id, created_at) VALUES ('waiting', ?, 0)", {id});
    // The two rows sum to 20 - 20 = 0 but both stay in the table. The check must therefore add up
    // the amounts; merely looking for a payment row would refuse this visit.
    store.insert("INSERT INTO payments (ticket_id, method, amount, adjustment, paid_at) VALUES (?, 'cash', 20, 0, 0)", {ticket});
    store.insert("INSERT INTO payments (ticket_id, method, amount, adjustment, paid_at) VALUES (?, 'cash', -20, 0, 0)", {ticket});
    store.db->execute("UPDATE appointments SET status = 'cancelled' WHERE id = ?", {id});
    EXPECT_EQ(store.patch(id, {{"reopen", true}}, store.managerToken).status, 200);
}

TEST(AppointmentRevive, RebooksFreeRoomsAndRefusesBusyStaff) {
    ApptStore store;
    // The colour service needs both a room and a chair, so a revived visit can get one of them and
    // miss the other.
    store.needs(store.colour, store.room);
    store.needs(store.colour, store.chairs);
    const auto id = store.book(store.chloe, apptAt(12, 10), {store.line(store.colour, store.anna)});
    ASSERT_EQ(store.patch(id, {{"status", "cancelled"}}).status, 200);
    // Booked while the first visit is cancelled, so it takes the room for that hour. Ben does the
    // work, which keeps Anna free and leaves the resource as the sole conflict.
    const auto other = store.book(store.dan, apptAt(12, 10), {store.line(store.colour, store.ben)});
    // A lost room does not stop the revival. The room is reported under resourceConflicts and left
    // off, the chair is booked again, and the notes sent in the same patch are saved.
    const Reply r = store.patch(id, {{"status", "scheduled"}, {"notes", "back on"}});
    EXPECT_EQ(r.body, json({{"ok", true}, {"resourceConflicts", {store.room}}}));
    EXPECT_EQ(store.appointment(id)["resourceIds"], json::array({store.chairs}));
    EXPECT_EQ(store.text("SELECT notes FROM appointments WHERE id = ?", {id}), "back on");

    ASSERT_EQ(store.patch(id, {{"status", "cancelled"}}).status, 200);
    // Moves the other visit to Anna, so both now need her at the same hour. Unlike a busy room, a
    // busy staff member refuses the revival with 409, names the visit in the way, and leaves this
    // one cancelled.
    store.db->execute("UPDATE appointment_services SET staff_id = ? WHERE appointment_id = ?", {store.anna, other});
    const Reply busy = store.patch(id, {{"status", "scheduled"}});
    EXPECT_EQ(busy.status, 409);
    EXPECT_EQ(busy.body["conflicts"][0]["id"], other);
    EXPECT_EQ(store.text("SELECT status FROM appointments WHERE id = ?", {id}), "cancelled");
    // The other visit was not cancelled, so there is nothing to revive. The request is refused as
    // invalid_status and does not pass as a change without effect.
    EXPECT_EQ(store.errorOf(store.patch(other, {{"status", "scheduled"}})), "invalid_status");
}

} // namespace
} // namespace glimmerpad::test
