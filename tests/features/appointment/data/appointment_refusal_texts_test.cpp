// The sentences the appointment screens show for a refused change, in the three languages.

#include "core/network/http/api_error.h"
#include "features/appointment/data/appointment_refusal_texts.h"
#include "features/appointment/data/appointment_refusals.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using appointment::appointmentErrorMessage;
using appointment::appointmentRefusalText;

namespace {

// Checks how a refused appointment change is worded, at two levels. appointmentRefusalText looks
// up one bare error code, while appointmentErrorMessage takes a whole failure as an exception_ptr
// and finds the sentence from its type, its body or a fallback. The builders below supply the
// inputs: one packs a status and a raw body into an ApiError of kind badResponse, the other makes
// a conflict with Lee. Failures are made with make_exception_ptr and handed over directly, so no
// server or repository takes part.
std::exception_ptr apptRefusedWith(int status, std::string body) {
    network::ApiReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return std::make_exception_ptr(network::ApiError(network::ApiErrorKind::badResponse, {}, reply, "refused"));
}

// The booking with Lee is fixed at 14:00 to 15:30 local time, so its text differs only by staff
// name, language and clock. The staff can be a name, nullopt or a null QString, and the last two
// must both read as nobody named.
appointment::ConflictInfo apptConflictOf(std::optional<QString> staff) {
    appointment::ConflictInfo c;
    c.id = 3;
    c.customerName = QStringLiteral("Lee");
    c.scheduledAt = QDateTime(QDate(2025, 3, 12), QTime(14, 0), Qt::LocalTime);
    c.endAt = QDateTime(QDate(2025, 3, 12), QTime(15, 30), Qt::LocalTime);
    c.staffName = std::move(staff);
    return c;
}

TEST(AppointmentRefusalTexts, WordTheCodesTheScreensShow) {
    const auto en = AppLanguage::English;
    EXPECT_EQ(appointmentRefusalText("staff_overlap_in_order", en, QStringLiteral("Amy")),
              "Amy cannot do two services at the same time");
    EXPECT_EQ(appointmentRefusalText("staff_overlap_in_order", AppLanguage::TraditionalChinese, QStringLiteral("Amy")),
              QStringLiteral("Amy 不能同時做兩個服務"));
    // Without a name the same code needs a sentence of its own, since the named wording has
    // nothing to put in front.
    EXPECT_EQ(appointmentRefusalText("staff_overlap_in_order", en),
              "One technician would be doing two services of this appointment at the same time.");
    EXPECT_EQ(appointmentRefusalText("invalid_status", AppLanguage::SimplifiedChinese),
              QStringLiteral("此预约已被报到、取消或完成，无法这样修改。请关闭后重新开启查看目前状态。"));
    // The two limits have separate codes: 3 services for each guest of a group booking, 8
    // otherwise. The number is part of the sentence, so changing a limit means changing these
    // texts too.
    EXPECT_EQ(appointmentRefusalText("too_many_services_per_group_guest", en), "Group booking: up to 3 services per guest");
    EXPECT_EQ(appointmentRefusalText("too_many_services_per_guest", en), "Up to 8 services per guest");
    EXPECT_EQ(appointmentRefusalText("too_many_services_per_guest", AppLanguage::TraditionalChinese),
              QStringLiteral("每位客人最多 8 項服務"));
    EXPECT_EQ(appointmentRefusalText("egift_lock", en),
              "This ticket has an e-gift payment in progress. Finish or release it first, in Checkout or Ticket Detail.");
    EXPECT_EQ(appointmentRefusalText("mutation_context_changed", en),
              "The main device changed after this was sent. Check the current state before trying again.");
    // A code without appointment wording gives an empty result instead of a general sentence,
    // which leaves the choice of fallback to the caller.
    EXPECT_FALSE(appointmentRefusalText("rate_limited", en)) << "a code the catalogue knows, but no appointment refusal";
    EXPECT_FALSE(appointmentRefusalText("", en));
}

TEST(AppointmentRefusalTexts, WordAnyFailureOfAnAppointmentOperation) {
    const auto en = AppLanguage::English;
    EXPECT_EQ(appointmentErrorMessage(apptRefusedWith(400, R"({"error":"not_pending"})"), en, false),
              "This booking request has already been handled")
        << "an untyped refusal is worded from its body";
    // The body is not JSON and so yields no code; the caller's own fallback sentence is then used.
    EXPECT_EQ(appointmentErrorMessage(apptRefusedWith(500, "oops"), en, false, QStringLiteral("Could not save")),
              "Could not save");
    // Here the body does yield a code, but one without wording. As no fallback is passed, the
    // built-in general sentence appears.
    EXPECT_EQ(appointmentErrorMessage(apptRefusedWith(409, R"({"error":"unheard_of"})"), en, false),
              "Couldn't complete that action. Please try again.");
    EXPECT_EQ(appointmentErrorMessage(std::make_exception_ptr(std::runtime_error("x")), AppLanguage::SimplifiedChinese, false),
              QStringLiteral("操作失败，请再试一次。"));
    // A typed exception has no reply body to read, so its wording comes from the code it carries.
    EXPECT_EQ(appointmentErrorMessage(std::make_exception_ptr(appointment::InvalidTimingException("order_too_long", std::nullopt)),
                                      en, false),
              "This appointment would last longer than a day. Make it shorter.");
    EXPECT_EQ(appointmentErrorMessage(std::make_exception_ptr(appointment::ResourceConflictException({3})), en, false),
              "A required resource is fully booked at this time");
    EXPECT_EQ(appointmentErrorMessage(std::make_exception_ptr(appointment::AppointmentMoveUnsupportedException()), en, false),
              "Update the main device to change the staff here. Nothing was changed.");
    // An empty conflict list names no one to blame, so the text stays general instead of reading a
    // first entry that is not there.
    EXPECT_EQ(appointmentErrorMessage(std::make_exception_ptr(appointment::AppointmentConflictException({})), en, false),
              "This time slot conflicts with an existing appointment");

    const auto amy = std::make_exception_ptr(appointment::AppointmentConflictException({apptConflictOf(QStringLiteral("Amy"))}));
    EXPECT_EQ(appointmentErrorMessage(amy, en, false), QStringLiteral("Amy is busy 2:00 PM\u20133:30 PM with Lee"));
    EXPECT_EQ(appointmentErrorMessage(amy, en, true), QStringLiteral("Amy is busy 14:00\u201315:30 with Lee"));
    EXPECT_EQ(appointmentErrorMessage(amy, AppLanguage::TraditionalChinese, true),
              QStringLiteral("Amy 在 14:00\u201315:30 已有預約（Lee）"));
    EXPECT_EQ(appointment::apptConflictText(apptConflictOf(std::nullopt), en, false),
              QStringLiteral("Booked 2:00 PM\u20133:30 PM with Lee"));
    // A present but null name is treated like nullopt, so the sentence starts with the time and
    // not with a gap.
    EXPECT_EQ(appointment::apptConflictText(apptConflictOf(QString()), AppLanguage::SimplifiedChinese, true),
              QStringLiteral("14:00\u201315:30 已有预约（Lee）"));
}

} // namespace
