// What the device makes of the primary's appointment objects and the replies around them.

#include "features/appointment/data/appointment_dto.h"
#include "json_view_of.h"
#include "scoped_time_zone.h"

#include <gtest/gtest.h>

#include <functional>

using namespace glimmerpad;
using appointment::AppointmentDto;
using models::Json;

namespace {

// The extra text is spliced in just before the closing brace, so it must be empty or begin with a
// comma.
Json apptJson(const char* extra = "") {
    return Json::parse(std::string(R"({"id":7,"scheduledAt":"2026-03-05T10:00:00","status":"scheduled")") + extra + "}");
}

// Each row adds its members to the same minimal appointment, decodes the result and runs its own
// checks. The zone is fixed for the whole test because decoded instants are compared as local
// times, which would otherwise depend on the machine.
TEST(AppointmentDto, ReadsMembersAsTheTableSays) {
    test::ScopedTimeZone zone("Asia/Taipei"); // UTC+8, no daylight saving
    struct Case {
        const char* name;
        const char* extra; // members added to a minimal appointment
        std::function<void(const AppointmentDto&)> check;
    };
    const std::vector<Case> cases = {
        {"no services", "", [](const AppointmentDto& a) {
             // With no lines the summary getters give zero or empty text instead of failing. A
             // missing or null customer name becomes a dash, while an empty one is kept as
             // written, as the next two rows show.
             EXPECT_EQ(a.durationMin(), 0);
             EXPECT_EQ(a.staffId(), 0);
             EXPECT_EQ(a.staffName(), "");
             EXPECT_EQ(a.serviceName(), "");
             EXPECT_EQ(a.customerName, QStringLiteral("\u2014"));
             EXPECT_EQ(a.customerId, 0);
             EXPECT_FALSE(a.cloudBookingId);
         }},
        {"null name", R"(,"customerName":null)", [](const AppointmentDto& a) { EXPECT_EQ(a.customerName, QStringLiteral("\u2014")); }},
        {"empty name", R"(,"customerName":"")", [](const AppointmentDto& a) { EXPECT_EQ(a.customerName, ""); }},
        {"empty cloud id", R"(,"cloudBookingId":"")", [](const AppointmentDto& a) { EXPECT_FALSE(a.cloudBookingId); }},
        {"numeric cloud id", R"(,"cloudBookingId":42)", [](const AppointmentDto& a) { EXPECT_FALSE(a.cloudBookingId); }},
        {"text cloud id", R"(,"cloudBookingId":"bk_9")", [](const AppointmentDto& a) { EXPECT_EQ(a.cloudBookingId, "bk_9"); }},
        {"fractional cents", R"(,"depositAmountCents":1250.7)", [](const AppointmentDto& a) { EXPECT_EQ(a.depositAmountCents, 1250); }},
        {"lenient deposit flags", R"(,"needsDepositDecision":"yes","canRefundDeposit":"true","depositKeptAfterRefundCents":"5")",
         [](const AppointmentDto& a) {
             // Text in place of a boolean or a number is not converted, not even "true" or "5",
             // and it does not make the whole appointment fail to decode.
             EXPECT_FALSE(a.needsDepositDecision);
             EXPECT_FALSE(a.canRefundDeposit);
             EXPECT_FALSE(a.depositKeptAfterRefundCents);
         }},
        {"deposit flags", R"(,"needsDepositDecision":false,"canRefundDeposit":true,"depositKeptAfterRefundCents":300.9)",
         [](const AppointmentDto& a) {
             // An explicit false must arrive as false. The fraction is cut off, not rounded: 300.9
             // gives 300, just as 1250.7 gives 1250 for the deposit above.
             EXPECT_EQ(a.needsDepositDecision, false);
             EXPECT_TRUE(a.canRefundDeposit);
             EXPECT_EQ(a.depositKeptAfterRefundCents, 300);
         }},
        {"pending start not a time", R"(,"pendingRescheduleStart":"soon","pendingRescheduleEnd":5)",
         [](const AppointmentDto& a) {
             // A pending time that cannot be read is dropped and the appointment still decodes. An
             // unreadable check-in time is treated differently: the refusal test below expects it
             // to throw.
             EXPECT_FALSE(a.pendingRescheduleStart);
             EXPECT_FALSE(a.pendingRescheduleEnd);
         }},
        {"pending start in UTC against the wall-clock start",
         R"(,"scheduledAt":"2026-03-05T10:00:00","pendingRescheduleStart":"2026-03-05T10:00:00Z")",
         [](const AppointmentDto& a) {
             // The two texts differ only in the trailing Z, yet they mean different instants. With
             // the Z, 10:00 is UTC and becomes 18:00 in Taipei; without it, 10:00 is already the
             // local time.
             ASSERT_TRUE(a.pendingRescheduleStart);
             EXPECT_EQ(a.pendingRescheduleStart->timeSpec(), Qt::LocalTime);
             EXPECT_EQ(a.pendingRescheduleStart->time(), QTime(18, 0)) << "the instant 10:00 UTC in Taipei";
             EXPECT_EQ(a.scheduledAt.time(), QTime(10, 0)) << "no zone: the wall-clock time as written";
             // From 10:00 to 18:00 local time is 8 hours, or 28800 seconds.
             EXPECT_EQ(a.pendingRescheduleStart->toSecsSinceEpoch() - a.scheduledAt.toSecsSinceEpoch(), 8 * 3600);
         }},
        {"lines in stored order",
         R"(,"services":[{"id":1,"serviceId":3,"staffId":4,"staffName":"Amy","serviceName":"Cut","durationMin":30},)"
         R"({"id":2,"serviceId":5,"staffId":6}],"guests":[{"guestIndex":1,"customerName":"Bo"}],"resourceIds":[3,5])",
         [](const AppointmentDto& a) {
             // The first line brings 30 minutes and the second, which states none, counts as 45,
             // so the total is 75. Staff and service names come from the first line, which is why
             // stored order matters.
             EXPECT_EQ(a.durationMin(), 75);
             EXPECT_EQ(a.staffId(), 4);
             EXPECT_EQ(a.staffName(), "Amy");
             EXPECT_EQ(a.serviceName(), "Cut");
             // No base time was sent for either line, so it equals the line's own duration: 30
             // here and 45 for the second.
             EXPECT_EQ(a.services[0].serviceBaseMin, 30);
             EXPECT_EQ(a.services[1].durationMin, 45);
             EXPECT_EQ(a.services[1].serviceBaseMin, 45);
             EXPECT_EQ(a.services[1].priceType, "fixed");
             ASSERT_EQ(a.guests.size(), 1u);
             EXPECT_EQ(a.guests[0].customerName, "Bo");
             EXPECT_EQ(a.resourceIds, (std::vector<std::int64_t>{3, 5}));
         }},
        {"last reschedule request not an object", R"(,"lastRescheduleRequest":"x")",
         [](const AppointmentDto& a) { EXPECT_FALSE(a.lastRescheduleRequest); }},
        {"last reschedule request",
         R"(,"lastRescheduleRequest":{"id":3.0,"status":"pending","requestedStart":"2026-03-06T02:00:00Z","requestedEnd":"2026-03-06T03:00:00Z"})",
         [](const AppointmentDto& a) {
             // An id written as 3.0 is accepted here, although a customer id of 12.0 is refused
             // below. The requested start of 02:00 UTC reads as 10:00 local.
             ASSERT_TRUE(a.lastRescheduleRequest);
             EXPECT_EQ(a.lastRescheduleRequest->id, 3);
             EXPECT_EQ(a.lastRescheduleRequest->requestedStart.time(), QTime(10, 0));
         }},
    };
    for (const auto& c : cases) {
        // Names the failing row, since the checks inside the lambdas report the same source lines
        // whatever the row.
        SCOPED_TRACE(c.name);
        c.check(AppointmentDto::fromJson(test::jsonView(apptJson(c.extra))));
    }
}

// Each text has one flaw, so a missing throw points at a single rule. In order: a customer id
// written as a decimal, an unknown status, no start, a numeric device id, an unreadable check-in
// time, a service that is not an object, a service with nothing but its id, and a fractional
// resource id.
TEST(AppointmentDto, RefusesWhatIsNotAnAppointment) {
    for (const char* bad : {R"({"id":7,"customerId":12.0,"scheduledAt":"2026-03-05T10:00:00","status":"scheduled"})",
                            R"({"id":7,"scheduledAt":"2026-03-05T10:00:00","status":"booked"})",
                            R"({"id":7,"status":"scheduled"})",
                            R"({"id":7,"scheduledAt":"2026-03-05T10:00:00","status":"scheduled","deviceId":3})",
                            R"({"id":7,"scheduledAt":"2026-03-05T10:00:00","status":"scheduled","checkedInAt":"later"})",
                            R"({"id":7,"scheduledAt":"2026-03-05T10:00:00","status":"scheduled","services":[3]})",
                            R"({"id":7,"scheduledAt":"2026-03-05T10:00:00","status":"scheduled","services":[{"id":1}]})",
                            R"({"id":7,"scheduledAt":"2026-03-05T10:00:00","status":"scheduled","resourceIds":[1.5]})"}) {
        SCOPED_TRACE(bad);
        // Another exception type would fail the test too, so callers can rely on catching the
        // decode error.
        EXPECT_THROW(AppointmentDto::fromJson(test::jsonView(bad)), models::JsonDecodeError);
    }
}

TEST(AppointmentReplies, ReadPreviewsAndConflicts) {
    using appointment::EditLinePreview;
    using appointment::ReopenPreview;
    using appointment::ReschedulePreview;

    // The text "true" does not count as permission. The preview then falls back to the error
    // "invalid_status" and drops the target, although the reply named one.
    const auto textTrue = ReopenPreview::fromJson(test::jsonView(R"({"allowed":"true","target":"scheduled"})"));
    EXPECT_FALSE(textTrue.allowed());
    EXPECT_EQ(textTrue.error, "invalid_status");
    EXPECT_FALSE(textTrue.target);
    // When the reply brings its own error, that one is kept instead of the fallback.
    const auto paid = ReopenPreview::fromJson(test::jsonView(R"({"allowed":false,"error":"reopen_ticket_paid"})"));
    EXPECT_EQ(paid.error, "reopen_ticket_paid");
    const auto allowed = ReopenPreview::fromJson(test::jsonView(R"({"allowed":true,"target":"checked_in","ticketId":41})"));
    EXPECT_TRUE(allowed.allowed());
    EXPECT_EQ(allowed.target, "checked_in");
    EXPECT_EQ(allowed.ticketId, 41);

    // Both entries name staff 4, and the conflicts are kept by staff id. The second replaces the
    // first instead of adding to it, so one conflict remains, not two.
    const auto edit = EditLinePreview::fromJson(test::jsonView(
        R"({"ok":false,"refusal":{"code":"staff_conflict"},"busyStaff":[)"
        R"({"staffId":4,"conflicts":[{"id":1,"customerName":"A","scheduledAt":"2026-03-05T10:00:00","endAt":"2026-03-05T11:00:00"}]},)"
        R"({"staffId":4,"conflicts":[{"id":2,"customerName":"B","scheduledAt":"2026-03-05T12:00:00","endAt":"2026-03-05T13:00:00"}]}]})"));
    ASSERT_TRUE(edit.refusal);
    EXPECT_TRUE(edit.refusal->isStaffConflict());
    ASSERT_EQ(edit.busyStaff.at(4).size(), 1u);
    EXPECT_EQ(edit.busyStaff.at(4)[0].customerName, "B") << "the later entry of a staff id wins";

    // A refusal can carry the resources in conflict, and the suggested starts are read next to it
    // as local times.
    const auto move = ReschedulePreview::fromJson(test::jsonView(
        R"({"ok":false,"refusal":{"code":"resource_conflict","resourceIds":[2]},"suggestions":["2026-03-05T11:00:00"]})"));
    ASSERT_TRUE(move.refusal);
    EXPECT_TRUE(move.refusal->isResourceConflict());
    EXPECT_EQ(move.refusal->resourceIds, (std::vector<std::int64_t>{2}));
    ASSERT_EQ(move.suggestions.size(), 1u);
    EXPECT_EQ(move.suggestions[0].time(), QTime(11, 0));
    // The suggestions are required even when the move is allowed. The next reply has them, but its
    // refusal is text instead of an object, which is refused as well.
    EXPECT_THROW(ReschedulePreview::fromJson(test::jsonView(R"({"ok":true})")), models::JsonDecodeError);
    EXPECT_THROW(ReschedulePreview::fromJson(test::jsonView(R"({"ok":true,"refusal":"x","suggestions":[]})")),
                 models::JsonDecodeError);
    // A conflict without a customer name is refused, unlike an appointment, where a missing name
    // becomes a dash.
    EXPECT_THROW(appointment::ConflictInfo::fromJson(test::jsonView(R"({"id":1,"scheduledAt":"2026-03-05T10:00:00","endAt":"2026-03-05T11:00:00"})")),
                 models::JsonDecodeError);
    // Every member of this reply may be absent; the reason then has a default.
    const auto fallback = appointment::ApptPackageFallback::fromJson(test::jsonView("{}"));
    EXPECT_EQ(fallback.reason, "card_gone");
}

} // namespace
