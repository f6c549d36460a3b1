// The appointment client over the primary's appointment routes: what each refusal becomes, what
// the previews answer when no preview arrives, and what a failed write files.

#include "features/appointment/data/appointment_client_rig.h"
#include "features/appointment/data/customer_risk_reading.h"
#include "features/appointment/data/recurring_appointment_repository.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace std::chrono_literals;
using models::Json;
using test::ApptClientRig;
using test::apptAs;
using test::apptEditOf;
using test::apptFailureOf;

namespace {

// Runs the appointment repositories against a primary with a real store behind it, and checks
// typed failures, sent JSON and stored rows. rig.answer puts a scripted reply in front of a path,
// where it serves call after call until it is replaced or rig.front->script is set to nullptr,
// which lets requests through to the primary again. Tests that mix both therefore depend on the
// order of these steps. rig.front->sent keeps the requests for checking their bodies and flags,
// and rig.filed collects the warnings that failed writes leave behind.
TEST(AppointmentRepository, StaffConflictsComeTypedFromEveryWriteCreateIncluded) {
    ApptClientRig rig;
    auto& s = rig.store;
    s.book(s.chloe, test::apptAt(12, 10), s.line(s.cut, s.anna));
    const std::int64_t later = s.book(s.dan, test::apptAt(12, 13), s.line(s.cut, s.anna));

    // Starts empty as a holder: apptAs fills it when the failure is of this type, and the second
    // failure below reuses it.
    appointment::AppointmentConflictException conflict({});
    // Dan asks for Anna at 10:00, when she already has Chloe. His own 13:00 booking does not
    // overlap, so Chloe's must be the one conflict reported.
    const auto created = apptFailureOf(rig.repo->create(rig.booking(s.dan, 10, s.cut, s.anna)));
    ASSERT_TRUE(apptAs(created, conflict)) << obs::failureText(created);
    ASSERT_EQ(conflict.conflicts.size(), 1u);
    EXPECT_EQ(conflict.conflicts[0].customerName, "Chloe");
    EXPECT_EQ(conflict.conflicts[0].scheduledAt.time(), QTime(10, 0));

    // 10:15 falls inside Chloe's cut that starts at 10:00, so a partial overlap is refused like an
    // equal start.
    const auto moved = apptFailureOf(rig.repo->reschedule(later, QDateTime(QDate(2025, 3, 12), QTime(10, 15), Qt::LocalTime)));
    ASSERT_TRUE(apptAs(moved, conflict)) << obs::failureText(moved);
    EXPECT_EQ(conflict.conflicts.at(0).customerName, "Chloe");
    EXPECT_EQ(s.appointment(later)["scheduledAt"], test::apptAt(12, 13)) << "nothing moved";

    // Each failed write filed one warning naming its operation.
    ASSERT_EQ(rig.filed.size(), 2u);
    EXPECT_EQ(rig.filed[0].type, "api_failure");
    EXPECT_EQ(rig.filed[0].severity, obs::ObsSeverity::warning);
    // The caller received an AppointmentConflictException, yet the record names ApiError: what
    // gets filed is the client's failure beneath the typed one.
    EXPECT_EQ(rig.filed[0].message, "AppointmentRepository.create failed (ApiError)");
    // A create has no appointment id to report yet, whereas the reschedule adds the id after its
    // reason.
    EXPECT_EQ(rig.filed[0].context.dump(), R"({"reason":"create"})");
    EXPECT_EQ(rig.filed[1].context.dump(), R"({"reason":"reschedule","appointmentId":)" + std::to_string(later) + "}");
}

// The type of a failure depends on the code, the status and the operation together. The same code
// can be typed at 409 and stay an ApiError at 400, or be typed for a status change and stay raw
// for a booking.
TEST(AppointmentRepository, MapsEachRefusalToWhatTheScreensTellApart) {
    ApptClientRig rig;
    auto& s = rig.store;
    // The primary's own 400 for a malformed timing.
    auto badTiming = rig.booking(s.chloe, 10, s.cut, s.anna);
    // The -5 makes the timing malformed. The store holds no appointment at this point, so no staff
    // conflict can be reported in its place.
    badTiming.timing = std::vector<booking::LineTiming>{{-5, std::nullopt}};
    appointment::InvalidTimingException timing("", std::nullopt);
    const auto refusedTiming = apptFailureOf(rig.repo->create(badTiming));
    ASSERT_TRUE(apptAs(refusedTiming, timing)) << obs::failureText(refusedTiming);
    // For a create at 400 this code becomes InvalidTimingException; the first row of the table
    // below shows it becoming AppointmentRefusalException for a status change at 409.
    EXPECT_EQ(timing.error, "invalid_timing");
    EXPECT_STREQ(timing.what(), "InvalidTimingException(invalid_timing)");

    const std::int64_t id = s.book(s.chloe, test::apptAt(12, 10), s.line(s.cut, s.anna));
    struct Case {
        const char* name;
        int status;
        const char* body;
        const char* typed; // the failure's what(), or "ApiError" for the client's own
    };
    // Rows differ in one respect where possible. For example, staff_conflict at 409 without a
    // conflict list is still a typed refusal, while at 400 it stays an ApiError even though a list
    // is present.
    const std::vector<Case> cases = {
        {"409 timing code", 409, R"({"error":"invalid_timing","message":"m"})", "AppointmentRefusalException(invalid_timing)"},
        {"409 staff conflict without conflicts", 409, R"({"error":"staff_conflict"})", "AppointmentRefusalException(staff_conflict)"},
        {"400 staff conflict with conflicts", 400, R"({"error":"staff_conflict","conflicts":[]})", "ApiError"},
        {"400 guest code", 400, R"({"error":"cannot_remove_booker"})", "InvalidGuestException(cannot_remove_booker)"},
        {"409 resource conflict", 409, R"({"error":"resource_conflict","resourceIds":[3,5]})", "ResourceConflictException"},
        {"400 resource conflict", 400, R"({"error":"resource_conflict"})", "ApiError"},
        {"400 code of another kind", 400, R"({"error":"not_pending"})", "ApiError"},
        {"500", 500, R"(oops)", "ApiError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The path includes the id, which is why the appointment is booked before the loop: the
        // status change must hit the scripted route.
        rig.answer("/api/appointments/" + std::to_string(id), c.status, c.body);
        const auto failure = apptFailureOf(rig.repo->updateStatus(id, "cancelled"));
        network::ApiError api(network::ApiErrorKind::unknown, {}, std::nullopt, "");
        // The client's own failure is recognised by type alone; its message is not compared.
        if (std::string(c.typed) == "ApiError") {
            EXPECT_TRUE(apptAs(failure, api)) << obs::failureText(failure);
        } else {
            // Rethrowing lets one handler compare what() for several exception types. The expected
            // string starts with the type's name, so a wrong mapping shows up in the text.
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), c.typed);
            }
        }
    }
    // The what() text compared in the table carries no resource ids, so a separate call checks
    // that 3 and 5 survive the mapping.
    appointment::ResourceConflictException resources({});
    rig.answer("/api/appointments/" + std::to_string(id), 409, R"({"error":"resource_conflict","resourceIds":[3,5]})");
    ASSERT_TRUE(apptAs(apptFailureOf(rig.repo->updateStatus(id, "cancelled")), resources));
    EXPECT_EQ(resources.resourceIds, (std::vector<std::int64_t>{3, 5}));
    // The same refusal of a booking stays the client's failure.
    rig.answer("/api/appointments", 409, R"({"error":"resource_conflict","resourceIds":[3,5]})");
    network::ApiError raw(network::ApiErrorKind::unknown, {}, std::nullopt, "");
    ASSERT_TRUE(apptAs(apptFailureOf(rig.repo->create(rig.booking(s.dan, 11, s.cut, s.ben))), raw));
    EXPECT_EQ(raw.errorCode(), "resource_conflict");

    // A booking and a status change carry the over-booked resources in their own result.
    rig.answer("/api/appointments", 201, R"({"id":77,"resourceConflicts":[4]})");
    // Over-booked resources do not fail a booking that the primary accepted with 201. They arrive
    // next to the new id, so a caller has to look at resourceConflicts even on success.
    const auto made = test::waitFor(rig.repo->create(rig.booking(s.dan, 11, s.cut, s.ben)));
    EXPECT_EQ(made.id, 77);
    EXPECT_EQ(made.resourceConflicts, (std::vector<std::int64_t>{4}));
    // Dropping the script sends the check-in to the primary itself, whose real reply is needed for
    // a ticket id.
    rig.front->script = nullptr;
    const auto checkedIn = test::waitFor(rig.repo->updateStatus(id, "checked_in"));
    EXPECT_TRUE(checkedIn.ticketId) << "checking in opens the visit's ticket";
    EXPECT_TRUE(checkedIn.resourceConflicts.empty());
}

TEST(AppointmentRepository, AFullRoomIsToldByTheBookingAndRefusesTheMove) {
    ApptClientRig rig;
    auto& s = rig.store;
    // Makes the cut depend on the room. Chloe's booking at 10:00 then fills it for anyone else
    // wanting a cut at that time.
    s.needs(s.cut, s.room);
    s.book(s.chloe, test::apptAt(12, 10), s.line(s.cut, s.anna));
    // The primary books the second one anyway and names the room it could not hold.
    const auto made = test::waitFor(rig.repo->create(rig.booking(s.dan, 10, s.cut, s.ben)));
    EXPECT_EQ(made.resourceConflicts, (std::vector<std::int64_t>{s.room}));
    // A move into the full room is refused with the room named.
    const std::int64_t later = s.book(s.dan, test::apptAt(12, 14), s.line(s.cut, s.cara));
    appointment::ResourceConflictException full({});
    // Cara keeps the line and has nothing else at 10:00, so the room is the only obstacle. The
    // last argument pairs each line id with the staff member who is to do it.
    const auto refused = apptFailureOf(rig.repo->moveWithStaff(
        later, QDateTime(QDate(2025, 3, 12), QTime(10, 0), Qt::LocalTime), {{s.lineIds(later).at(0), s.cara}}));
    ASSERT_TRUE(apptAs(refused, full)) << obs::failureText(refused);
    EXPECT_EQ(full.resourceIds, (std::vector<std::int64_t>{s.room}));
    // A refused move must leave the stored time at 14:00; nothing is half applied.
    EXPECT_EQ(s.appointment(later)["scheduledAt"], test::apptAt(12, 14));
}

TEST(AppointmentRepository, AMoveThePrimaryCannotServeSaysSoAndChangesNothing) {
    ApptClientRig rig;
    auto& s = rig.store;
    const std::int64_t id = s.book(s.chloe, test::apptAt(12, 10), s.line(s.cut, s.anna));
    const auto line = s.lineIds(id).at(0);
    const QDateTime at(QDate(2025, 3, 12), QTime(11, 0), Qt::LocalTime);
    // A primary without the move route: its router's own 404.
    rig.answer("/move", 404, "Route not found");
    appointment::AppointmentMoveUnsupportedException unsupported;
    EXPECT_TRUE(apptAs(apptFailureOf(rig.repo->moveWithStaff(id, at, {{line, s.ben}})), unsupported));
    // The move is sent with a 3 second connect timeout and the noEmergencyBuffer flag. Both are
    // set per request, so they are read from the last one sent.
    EXPECT_EQ(rig.front->sent.back().connectTimeout, 3000ms);
    EXPECT_TRUE(rig.front->sent.back().flag("noEmergencyBuffer"));
    // A 404 whose JSON body carries an error code is not taken for a missing route. It stays an
    // ApiError, so users are not told to update the main device because an appointment was not
    // found.
    rig.answer("/move", 404, R"({"error":"not_found"})");
    network::ApiError raw(network::ApiErrorKind::unknown, {}, std::nullopt, "");
    EXPECT_TRUE(apptAs(apptFailureOf(rig.repo->moveWithStaff(id, at, {{line, s.ben}})), raw));
    EXPECT_EQ(s.appointment(id)["scheduledAt"], test::apptAt(12, 10));
    // The primary's own move route moves it.
    rig.front->script = nullptr;
    test::waitFor(rig.repo->moveWithStaff(id, at, {{line, s.ben}}));
    EXPECT_EQ(s.appointment(id)["scheduledAt"], test::apptAt(12, 11));
    // One call changes both time and staff, so both are checked in the store.
    EXPECT_EQ(s.appointment(id)["services"][0]["staffId"], s.ben);
}

TEST(AppointmentRepository, APreviewThatDoesNotArriveIsLeftOutAndNeverFiled) {
    ApptClientRig rig;
    auto& s = rig.store;
    const std::int64_t id = s.book(s.chloe, test::apptAt(12, 10), s.line(s.cut, s.anna));
    const QDateTime at(QDate(2025, 3, 12), QTime(11, 0), Qt::LocalTime);
    // A real preview comes first to prove that the route and the arguments work. Without it, the
    // empty results below could have another cause.
    const auto real = test::waitFor(rig.repo->previewReschedule(id, at));
    ASSERT_TRUE(real) << "the primary's own preview";
    EXPECT_TRUE(real->ok);
    EXPECT_TRUE(rig.front->sent.back().flag("skipElevationToken"));

    // Both replies carry a readable preview body, yet neither counts. Even 201, a success status,
    // is treated as no preview, so the status decides before the body does.
    for (const int status : {201, 409}) {
        SCOPED_TRACE(status);
        rig.answer("/preview", status, R"({"ok":true,"suggestions":[]})");
        EXPECT_FALSE(test::waitFor(rig.repo->previewReschedule(id, at)));
    }
    rig.front->script = nullptr;
    // The primary now takes 4000 ms to answer, longer than the preview waits. The script must be
    // cleared first so that the request gets this far.
    rig.primary->sendDuration = [](const network::ApiRequest&) { return 4000ms; };
    EXPECT_FALSE(test::waitFor(rig.repo->previewReschedule(id, at))) << "given up after 3 s";
    // Covers the three missing previews above together. A preview is only a help, so its loss
    // produces an empty result and no warning, unlike a failed write.
    EXPECT_TRUE(rig.filed.empty());
}

TEST(AppointmentRepository, SendsTheBodiesThePrimaryReads) {
    ApptClientRig rig;
    auto& s = rig.store;
    const std::int64_t id = s.book(s.chloe, test::apptAt(12, 10), s.line(s.cut, s.anna));
    // This one reply serves the check-ins, the timing change, and the edit and removal further
    // down, which need a 200 that does not confirm them.
    rig.answer("/api/appointments/" + std::to_string(id), 200, R"({"ok":true})");
    // With no changed prices the linePrices member is left out altogether, not sent as an empty
    // object.
    test::waitFor(rig.repo->checkIn(id, {}));
    EXPECT_EQ(rig.front->sent.back().body->dump(), R"({"status":"checked_in"})");
    // Prices are keyed by line id as a string and sent in currency units: 4250 cents goes out as
    // 42.5.
    test::waitFor(rig.repo->checkIn(id, {{5, Money::fromCents(4250)}}));
    EXPECT_EQ(rig.front->sent.back().body->dump(), R"({"status":"checked_in","linePrices":{"5":42.5}})");
    // Clearing the timing needs an explicit null in the body. An omitted member would not tell the
    // primary to change anything.
    test::waitFor(rig.repo->setTiming(id, std::nullopt));
    EXPECT_EQ(rig.front->sent.back().body->dump(), R"({"timing":null})");
    // Status 200 alone does not count as success for a line edit. The reply says nothing about the
    // edit, so the repository raises a logic_error instead of reporting a change.
    const auto refused = apptFailureOf(rig.repo->editLine(id, apptEditOf(5)));
    try {
        std::rethrow_exception(refused);
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "editLine: the Primary did not apply the edit");
    }
    try {
        std::rethrow_exception(apptFailureOf(rig.repo->removeLine(id, 5)));
    } catch (const std::logic_error& e) {
        // rfind with position 0 tests for a prefix, so only the operation's name is fixed and the
        // rest of the message may change.
        EXPECT_EQ(std::string(e.what()).rfind("removeLine", 0), 0u);
    }

    // Guest 1 is a typed name without a customer record. The entry in guests and the name in
    // typedGuests share index 1 and are merged into one JSON guest; the absent optional values are
    // left out.
    auto party = rig.booking(s.chloe, 15, s.cut, s.anna);
    party.services.push_back({s.cut, s.ben, std::nullopt, 1});
    party.guests.push_back({1, std::nullopt});
    party.typedGuests[1] = {QStringLiteral("Lee"), std::nullopt};
    // The party has to be stored for real, because its id is read back below.
    rig.front->script = nullptr;
    const auto made = test::waitFor(rig.repo->create(party));
    EXPECT_EQ(rig.front->sent.back().body->dump(),
              R"({"customerId":)" + std::to_string(s.chloe) + R"(,"scheduledAt":")" + test::apptAt(12, 15) +
                  R"(","services":[{"serviceId":)" + std::to_string(s.cut) + R"(,"staffId":)" + std::to_string(s.anna) +
                  R"(,"guestIndex":0},{"serviceId":)" + std::to_string(s.cut) + R"(,"staffId":)" + std::to_string(s.ben) +
                  R"(,"guestIndex":1}],"guests":[{"guestIndex":1,"name":"Lee"}]})");
    const auto read = test::waitFor(rig.repo->fetchById(made.id));
    ASSERT_TRUE(read);
    // The booker is index 0 and is not listed among the guests, so one typed guest gives one
    // entry.
    ASSERT_EQ(read->guests.size(), 1u);
    EXPECT_EQ(read->guests[0].customerName, "Lee");
    // A deleted or unknown appointment reads as none.
    EXPECT_FALSE(test::waitFor(rig.repo->fetchById(999999)));

    // Chloe has bookings but no missed visit, which gives the low level and a count of 0.
    const auto risk = test::waitFor(rig.repo->fetchCustomerRisk(s.chloe));
    EXPECT_EQ(risk.level, network::RiskLevel::low);
    EXPECT_EQ(risk.noShowCount, 0);
}

TEST(RecurringAppointmentRepository, BooksASeriesAndCancelsItFromOneOn) {
    ApptClientRig rig;
    auto& s = rig.store;
    // The repository takes a function that returns the client, not the client itself. The lambda
    // keeps its own copy of the rig's pointer.
    appointment::RecurringAppointmentRepository series([c = rig.client] { return c; });
    appointment::NewSeries weekly;
    weekly.customerId = s.chloe;
    weekly.scheduledAt = QDateTime(QDate(2025, 3, 12), QTime(10, 0), Qt::LocalTime);
    // No recurrence is set, and the body below still says weekly, so that is the default. Four
    // occurrences must become four separate appointment rows.
    weekly.occurrences = 4;
    weekly.services.push_back({s.cut, s.anna, std::nullopt});
    const auto made = test::waitFor(series.createSeries(weekly));
    EXPECT_EQ(rig.front->sent.back().body->dump(),
              R"({"customerId":)" + std::to_string(s.chloe) + R"(,"scheduledAt":")" + test::apptAt(12, 10) +
                  R"(","recurrence":"weekly","occurrences":4,"services":[{"serviceId":)" + std::to_string(s.cut) +
                  R"(,"staffId":)" + std::to_string(s.anna) + "}]}");
    ASSERT_EQ(made.occurrences.size(), 4u);
    EXPECT_EQ(s.count("appointments"), 4);

    // The store holds nothing but this series, so the lowest id belongs to it. With scope all,
    // naming any one member cancels all four.
    const std::int64_t first = s.integer("SELECT MIN(id) FROM appointments");
    test::waitFor(series.patchScope(first, appointment::SeriesScope::all, "moved away"));
    // Cancelling a series has no body format of its own: it is a status update with a reason,
    // applied to the chosen scope.
    EXPECT_EQ(rig.front->sent.back().body->dump(),
              R"({"scope":"all","updates":{"status":"cancelled","cancelReason":"moved away"}})");
    EXPECT_EQ(s.integer("SELECT COUNT(*) FROM appointments WHERE status = 'cancelled'"), 4);

    // Decoding fails as a whole when an occurrence lacks its appointment id, even though its other
    // members are readable.
    EXPECT_THROW(appointment::RecurrenceResult::fromJson(glimmerpad::test::jsonView(Json::parse(
                     R"({"seriesId":1,"occurrences":[{"occurrenceIndex":0,"scheduledAt":"2025-03-12T10:00:00","hasConflict":false}]})"))),
                 models::JsonDecodeError)
        << "an occurrence without its appointment id";
}

TEST(CustomerRiskReading, ReadsTheOneRiskValue) {
    // Level names are matched by exact case, so HIGH is an unknown word and falls back to low. The
    // missing count reads as 0.
    const auto shouted = appointment::customerRiskFromJson(glimmerpad::test::jsonView(R"({"riskLevel":"HIGH"})"));
    EXPECT_EQ(shouted.level, network::RiskLevel::low);
    EXPECT_EQ(shouted.noShowCount, 0);
    const auto high = appointment::customerRiskFromJson(glimmerpad::test::jsonView(R"({"noShowCount":2,"lateCancelCount":1,"riskLevel":"high"})"));
    EXPECT_EQ(high.level, network::RiskLevel::high);
    EXPECT_EQ(high.noShowCount, 2);
    // Wrong types are not forgiven the way unknown words are: the string "2" is not converted to a
    // number, and a numeric level throws as well.
    EXPECT_THROW(appointment::customerRiskFromJson(glimmerpad::test::jsonView(R"({"noShowCount":"2"})")), models::JsonDecodeError);
    EXPECT_THROW(appointment::customerRiskFromJson(glimmerpad::test::jsonView(R"({"riskLevel":3})")), models::JsonDecodeError);
}

} // namespace
