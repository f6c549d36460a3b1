// Party placeholders: retirement and restoration with their appointments, and the hand-over of a
// deleted customer's future party spots.

#include "core/database/ops/booking_guests.h"
#include "core/database/ops/party_placeholders.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/appointment_guests_table.h"
#include "core/database/tables/appointment_services_table.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/booking_requests_table.h"
#include "core/database/tables/customer_notes_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/loyalty_transactions_table.h"
#include "core/database/tables/ticket_services_table.h"

#include "ops_fixture.h"

using namespace glimmerpad::db;
using glimmerpad::test::StoreTest;

namespace {

// Checks three operations on party appointments: retiring placeholder customers, restoring them,
// and handing a deleted customer's future spots to new placeholders. Spot 0 of a party is the
// appointment's own customer, while spots from 1 up are guest rows. The helpers build those rows
// at times measured from one fixed deletion moment, so no test depends on the wall clock.
// Appointments and customers start at version 1, which lets a test tell a row written once from a
// row left alone. The last test runs the operations in the order that a customer deletion needs.
constexpr std::int64_t kDeletion = 1'800'000'000; // the moment the customer is deleted

class PartyPlaceholders : public StoreTest {
protected:
    std::int64_t customer(const std::string& name, bool guest) {
        CustomerRowOptions o;
        o.isGuest = guest;
        return createCustomerRow(db(), name, o);
    }
    // The default time is a day after the deletion, so the appointment counts as future. It starts
    // as synced at version 1, so a change made by the code under test shows as version 2 with the
    // flag cleared.
    std::int64_t appointment(std::int64_t customerId, std::int64_t at = kDeletion + 86'400,
                             const std::string& status = "scheduled", std::optional<std::string> cloudBookingId = {}) {
        auto row = AppointmentsCompanion::insert(customerId, DateTime::fromSecsSinceEpoch(at), status);
        row.version = 1;
        row.syncedToCloud = true;
        row.bookedName = "Booker";
        if (cloudBookingId)
            row.cloudBookingId = *cloudBookingId;
        return db().appointments().insert(row);
    }
    // A removed guest keeps the row and only gets a removal time, ten seconds before the deletion,
    // so queries that ignore that column still find it.
    std::int64_t guest(std::int64_t appointmentId, std::int64_t index, std::int64_t customerId, bool removed = false) {
        auto row = AppointmentGuestsCompanion::insert(appointmentId, index, customerId);
        if (removed)
            row.removedAt = DateTime::fromSecsSinceEpoch(kDeletion - 10);
        return db().appointmentGuests().insert(row);
    }
    // The guest index ties the line to a spot, with 0 for the booker. Without a package the column
    // is left unset, so the line redeems nothing.
    void serviceLine(std::int64_t appointmentId, std::int64_t index, std::optional<std::int64_t> packageId) {
        auto row = AppointmentServicesCompanion::insert(appointmentId, 1, 1);
        row.guestIndex = index;
        if (packageId)
            row.customerPackageId = *packageId;
        db().appointmentServices().insert(row);
    }
    // The contact fields are always Carol's, whoever booked the appointment. The cloud booking id
    // is the link to the appointment, so it must equal the one given there.
    void request(const std::string& cloudBookingId, const std::optional<std::string>& guestsJson) {
        auto row = BookingRequestsCompanion::insert(cloudBookingId, DateTime::fromSecsSinceEpoch(kDeletion),
                                                    DateTime::fromSecsSinceEpoch(kDeletion + 3600), "[]",
                                                    DateTime::fromSecsSinceEpoch(kDeletion));
        row.customerName = "Carol";
        row.customerPhone = "4155550100";
        row.customerEmail = "carol@example.com";
        if (guestsJson)
            row.guestsJson = *guestsJson;
        db().bookingRequests().insert(row);
    }
    // The result is dereferenced unchecked, so the id must exist. Retired customers are found too,
    // because the condition looks at nothing but the id.
    Customer row(std::int64_t customerId) { return *db().customers().selectOne(Where("id = ?", {customerId})); }
    bool retired(std::int64_t customerId) { return row(customerId).deletedAt.has_value(); }
    Appointment appointmentRow(std::int64_t id) { return *db().appointments().selectOne(Where("id = ?", {id})); }
    // Gives one entry per service line in spot order. A spot without a line leaves no gap, so a
    // position in the result is not a spot number: lines for spots 1 and 2 land at positions 0 and
    // 1.
    std::vector<std::optional<std::int64_t>> packagesBySpot(std::int64_t appointmentId) {
        std::vector<std::optional<std::int64_t>> out;
        for (const auto& line :
             db().appointmentServices().select(Where("appointment_id = ?", {appointmentId}), "ORDER BY guest_index"))
            out.push_back(line.customerPackageId);
        return out;
    }
};

} // namespace

TEST(PlaceholderGuestName, CountsSpotsFromOne) {
    EXPECT_EQ(placeholderGuestName(0), "Guest 1");
    EXPECT_EQ(placeholderGuestName(2), "Guest 3");
}

TEST_F(PartyPlaceholders, RetiresOnlyPlaceholdersNothingElseRefersTo) {
    const std::int64_t host = customer("Host", false);
    const std::int64_t party = appointment(host);
    const std::int64_t other = appointment(host);

    struct Case {
        const char* label;
        // An empty function means no further reference and is tested before the call, since
        // calling an empty std::function throws.
        std::function<void(std::int64_t placeholder)> alsoReferTo; // none: listed only in the party
        bool guest = true;
        bool expectRetired = true;
    };
    const Case cases[] = {
        {"listed only in the retired party", {}},
        {"also a guest of another appointment", [&](std::int64_t p) { guest(other, 1, p); }, true, false},
        {"a removed guest row elsewhere still counts", [&](std::int64_t p) { guest(other, 2, p, true); }, true, false},
        {"has a ticket line",
         [&](std::int64_t p) {
             // The line is voided, yet it still keeps the placeholder from being retired: any
             // ticket line that names the customer counts, whatever its state.
             auto line = TicketServicesCompanion::insert(1, 1, "Cut", glimmerpad::Money::fromCents(3500), "voided");
             line.customerId = p;
             db().ticketServices().insert(line);
         },
         true, false},
        {"has a loyalty entry",
         [&](std::int64_t p) {
             db().loyaltyTransactions().insert(
                 LoyaltyTransactionsCompanion::insert(p, "earn", 10, DateTime::fromSecsSinceEpoch(kDeletion)));
         },
         true, false},
        {"has a note, even a deleted one",
         [&](std::int64_t p) {
             auto note = CustomerNotesCompanion::insert(p, "x", DateTime::fromSecsSinceEpoch(kDeletion),
                                                        DateTime::fromSecsSinceEpoch(kDeletion));
             // A soft-deleted note still refers to the customer, so it blocks retirement like a
             // live one.
             note.deletedAt = DateTime::fromSecsSinceEpoch(kDeletion);
             db().customerNotes().insert(note);
         },
         true, false},
        {"a real customer is never retired", {}, false, false},
    };
    // The pointers go into the cases array, which outlives this vector and never moves.
    std::vector<std::pair<const Case*, std::int64_t>> placed;
    std::int64_t index = 1;
    for (const auto& c : cases) {
        const std::int64_t p = customer("Guest", c.guest);
        // Guest spots start at 1 because spot 0 belongs to the host, and each case takes the next
        // spot of the same party.
        guest(party, index++, p);
        if (c.alsoReferTo)
            c.alsoReferTo(p);
        placed.emplace_back(&c, p);
    }

    // The party is passed twice on purpose. Handling it twice would raise a retired row to version
    // 3 instead of 2.
    retirePartyPlaceholders(db(), {party, party});
    for (const auto& [c, p] : placed) {
        SCOPED_TRACE(c->label);
        const Customer after = row(p);
        EXPECT_EQ(after.deletedAt.has_value(), c->expectRetired);
        EXPECT_EQ(after.version, c->expectRetired ? 2 : 1) << "the same appointment twice is handled once";
        if (c->expectRetired) {
            EXPECT_FALSE(after.syncedToCloud);
            // Both times come from one reading, so the deletion time is also the time of the last
            // change.
            EXPECT_EQ(after.updatedAt, *after.deletedAt);
        }
    }
    EXPECT_FALSE(retired(host)) << "spot 0 is not among the guests";
}

TEST_F(PartyPlaceholders, RestoreBringsBackRetiredPlaceholdersOnly) {
    const std::int64_t host = customer("Host", false);
    const std::int64_t party = appointment(host);
    const std::int64_t placeholder = customer("Guest 2", true);
    const std::int64_t live = customer("Guest 3", true);
    const std::int64_t deletedReal = customer("Dana", false);
    guest(party, 1, placeholder);
    guest(party, 2, live);
    // This guest row is marked removed and its customer is a real one. Restoring must pass over
    // it, because only placeholders may come back.
    guest(party, 3, deletedReal, true);
    // Plain SQL sets the deletion time without touching the version, so both rows are still at
    // version 1 when the restore begins.
    db().execute("UPDATE customers SET deleted_at = 5 WHERE id IN (?, ?)", {placeholder, deletedReal});
    // Marks every customer as synced, so a cleared flag afterwards can only come from the restore.
    db().execute("UPDATE customers SET synced_to_cloud = 1");

    restorePartyPlaceholders(db(), party);
    EXPECT_FALSE(retired(placeholder));
    EXPECT_EQ(row(placeholder).version, 2);
    EXPECT_FALSE(row(placeholder).syncedToCloud);
    EXPECT_EQ(row(live).version, 1) << "a live row is not written";
    EXPECT_TRUE(row(live).syncedToCloud);
    EXPECT_TRUE(retired(deletedReal)) << "a deleted real customer stays deleted";

    // The placeholder is live by now, so this call has nothing to write and the version stays at 2
    // instead of rising to 3.
    restorePartyPlaceholders(db(), party);
    EXPECT_EQ(row(placeholder).version, 2) << "a second restore changes nothing";
    restorePartyPlaceholders(db(), appointment(host)); // no guests: nothing to do
}

TEST_F(PartyPlaceholders, DeletedBookerHandsTheirPartyToANewPlaceholder) {
    const std::int64_t carol = customer("Carol", false);
    const std::int64_t g1 = customer("Guest 2", true), g2 = customer("Guest 3", true);
    // The one appointment here that qualifies: it is in the future, still scheduled, and has
    // guests who remain when the booker goes.
    const std::int64_t party = appointment(carol, kDeletion + 86'400, "scheduled", std::string("cb-1"));
    guest(party, 1, g1);
    guest(party, 2, g2);
    serviceLine(party, 0, 41);
    serviceLine(party, 1, 42);
    request("cb-1", R"([{"guestIndex":1,"name":"Guest Two"}])");
    // Future and scheduled but without guests, so there is no party left to hand over.
    const std::int64_t solo = appointment(carol);
    // Starts at the very second of the deletion. It has a guest and a live status, so only the
    // time excludes it: a spot is handed over when the start is strictly later than that moment.
    const std::int64_t atDeletion = appointment(carol, kDeletion);
    guest(atDeletion, 1, g1);
    // Future and with a guest, so the cancelled status alone excludes it.
    const std::int64_t cancelled = appointment(carol, kDeletion + 100, "cancelled");
    guest(cancelled, 1, g1);
    const std::int64_t customersBefore = count("customers");

    db().transaction([&] { handOverPartySpots(db(), carol, "desk-7", DateTime::fromSecsSinceEpoch(kDeletion)); });

    EXPECT_EQ(count("customers"), customersBefore + 1) << "one placeholder, for the one party handed over";
    const Appointment handed = appointmentRow(party);
    ASSERT_NE(handed.customerId, carol);
    const Customer placeholder = row(handed.customerId);
    EXPECT_EQ(placeholder.name, "Guest 1");
    EXPECT_TRUE(placeholder.isGuest);
    EXPECT_EQ(placeholder.deviceId, "desk-7");
    EXPECT_FALSE(placeholder.deletedAt);
    // The booked name belonged to the person being deleted, so it must go along with the customer
    // id.
    EXPECT_FALSE(handed.bookedName);
    EXPECT_EQ(handed.version, 2);
    EXPECT_FALSE(handed.syncedToCloud);
    // The line of spot 0 loses package 41, which the deleted booker was redeeming, and the line of
    // spot 1 keeps package 42.
    EXPECT_EQ(packagesBySpot(party), (std::vector<std::optional<std::int64_t>>{std::nullopt, 42}))
        << "only spot 0 loses its package redemption";
    // The booking request holds its own copy of the booker's contact, so replacing the customer on
    // the appointment is not enough to remove it.
    const auto req = *db().bookingRequests().selectOne(Where("cloud_booking_id = 'cb-1'"));
    EXPECT_FALSE(req.customerName);
    EXPECT_FALSE(req.customerPhone);
    EXPECT_FALSE(req.customerEmail);
    EXPECT_EQ(req.guestsJson, R"([{"guestIndex":1,"name":"Guest Two"}])") << "the guests keep their entries";
    EXPECT_EQ(integer("SELECT COUNT(*) FROM appointment_guests WHERE appointment_id = ? AND customer_id IN (?, ?)",
                      {party, g1, g2}),
              2)
        << "the two guests keep their spots";

    for (std::int64_t untouched : {solo, atDeletion, cancelled}) {
        SCOPED_TRACE(untouched);
        EXPECT_EQ(appointmentRow(untouched).customerId, carol) << "left for the caller to cancel";
        EXPECT_EQ(appointmentRow(untouched).version, 1);
    }

    // The party no longer carries Carol's id after the first call, and her other three
    // appointments still fail the same conditions, so repeating the call creates no further
    // placeholder.
    handOverPartySpots(db(), carol, "desk-7", DateTime::fromSecsSinceEpoch(kDeletion));
    EXPECT_EQ(count("customers"), customersBefore + 1) << "a second hand-over finds nothing";
}

TEST_F(PartyPlaceholders, DeletedGuestHandsTheirSpotToANewPlaceholder) {
    const std::int64_t host = customer("Host", false);
    const std::int64_t carol = customer("Carol", false);
    const std::int64_t other = customer("Guest 2", true);
    const std::int64_t party = appointment(host, kDeletion + 3600, "scheduled", std::string("cb-2"));
    guest(party, 1, other);
    const std::int64_t carolsRow = guest(party, 2, carol);
    serviceLine(party, 1, 51);
    serviceLine(party, 2, 52);
    // The two raw strings join into one array with awkward entries: spot 2 appears twice, once
    // with its index written as 2.0, and a bare 7 stands between them. Cleaning must strip both
    // entries of spot 2, since either could hold the deleted guest's name, and write the index
    // back as 2.
    request("cb-2", R"([{"guestIndex":1,"name":"Ida","phone":"1"},{"guestIndex":2,"name":"Carol",)"
                    R"("phone":"4155550100","email":"c@example.com","note":"x"},7,{"guestIndex":2.0,"name":"C"}])");
    // An hour before the deletion, so the visit is history and keeps its guest.
    const std::int64_t past = appointment(host, kDeletion - 3600);
    guest(past, 1, carol);
    const std::int64_t left = appointment(host);
    // The appointment is in the future, but Carol's guest row is already marked removed.
    guest(left, 1, carol, true);

    handOverPartySpots(db(), carol, "primary", DateTime::fromSecsSinceEpoch(kDeletion));

    // Looked up by the id of Carol's own guest row: the spot changes its customer in place, and
    // the row is neither replaced nor marked removed.
    const auto spot = *db().appointmentGuests().selectOne(Where("id = ?", {carolsRow}));
    ASSERT_NE(spot.customerId, carol);
    // The name follows the spot index, 2 + 1, and not the number of placeholders that already
    // exist.
    EXPECT_EQ(row(spot.customerId).name, "Guest 3");
    EXPECT_TRUE(row(spot.customerId).isGuest);
    EXPECT_EQ(row(spot.customerId).deviceId, "primary");
    EXPECT_FALSE(spot.removedAt);
    EXPECT_EQ(appointmentRow(party).customerId, host);
    // The host's appointment moves to version 2 although only a guest row and a service line
    // changed beneath it, so a change to a guest also counts as a change to the appointment.
    EXPECT_EQ(appointmentRow(party).version, 2);
    EXPECT_FALSE(appointmentRow(party).syncedToCloud);
    EXPECT_EQ(appointmentRow(party).bookedName, "Booker") << "the booker's name stays";
    // Spot 1 keeps package 51, while package 52 is dropped with the guest who was redeeming it.
    EXPECT_EQ(packagesBySpot(party), (std::vector<std::optional<std::int64_t>>{51, std::nullopt}));
    const auto req = *db().bookingRequests().selectOne(Where("cloud_booking_id = 'cb-2'"));
    EXPECT_EQ(req.customerName, "Carol") << "the booker's contact stays";
    EXPECT_EQ(req.guestsJson, R"([{"guestIndex":1,"name":"Ida","phone":"1"},{"guestIndex":2},{"guestIndex":2}])")
        << "every entry of spot 2 keeps only its index; non-objects and unknown members are dropped";

    EXPECT_EQ(integer("SELECT customer_id FROM appointment_guests WHERE appointment_id = ?", {past}), carol);
    EXPECT_EQ(integer("SELECT customer_id FROM appointment_guests WHERE appointment_id = ?", {left}), carol)
        << "a guest who left the party is not handed over";
    EXPECT_EQ(appointmentRow(past).version, 1);
}

TEST_F(PartyPlaceholders, HandOverThenCancellationRetiresThePlaceholdersItDoesNotNeed) {
    // The customer deletion's own sequence: hand over, cancel what is left, retire.
    const std::int64_t carol = customer("Carol", false);
    const std::int64_t g = customer("Guest 2", true);
    const std::int64_t party = appointment(carol);
    guest(party, 1, g);
    const std::int64_t solo = appointment(carol);
    const std::int64_t soloGuestless = customer("Guest 2", true);
    // The only guest row of this booking is a removed one, and retirement must still reach the
    // placeholder through it.
    guest(solo, 1, soloGuestless, true);

    db().transaction([&] {
        handOverPartySpots(db(), carol, "primary", DateTime::fromSecsSinceEpoch(kDeletion));
        // This must follow the hand-over. By now the party belongs to the new placeholder and the
        // update passes it by; run first, it would cancel the party along with Carol's own
        // booking.
        db().execute("UPDATE appointments SET status = 'cancelled' WHERE customer_id = ?", {carol});
        // Only the cancelled booking is passed, so the guest of the party that goes on is not
        // considered.
        retirePartyPlaceholders(db(), {solo});
    });
    EXPECT_FALSE(retired(g)) << "the handed-over party still needs its guest";
    EXPECT_TRUE(retired(soloGuestless)) << "a placeholder listed only in the cancelled booking";
    EXPECT_EQ(appointmentRow(party).status, "scheduled");
}
