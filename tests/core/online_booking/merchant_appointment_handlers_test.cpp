// The cloud's cancel and no-show of an appointment holding a deposit, from the store's staff and from
// the customer: the refund must be a whole number up to the deposit, and a refusal leaves the
// appointment as it was.

#include "core/appointments/appointment_fixture.h"
#include "core/online_booking/merchant_appointment_handlers.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;

std::string utcText(std::int64_t secs) {
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(Qt::ISODate).toStdString();
}

TEST(MerchantHandlers, ADepositsRefundMustFitTheDeposit) {
    ScopedTimeZone zone{"America/New_York"};
    struct Case {
        const char* name;
        const char* kind;
        json params;
        const char* deposit; // its status, or "" for none
        const char* answer;  // status/code
        const char* status;  // the appointment's afterwards
        std::int64_t refunded;
    };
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
        r.preconditions = {{"version", s.integer("SELECT version FROM appointments WHERE id = ?", {visit})},
                           {"scheduledAt", utcText(apptSecs(13, 10))},
                           {"status", "scheduled"},
                           {"customerId", s.chloe}};
        online_booking::MerchantAppointmentHandlers handlers(*s.db, "dev-primary", s.fx.clock.clock());
        const online_booking::MerchantRequestResult answer = handlers.handlers().at(c.kind)(r);
        EXPECT_EQ(answer.status + "/" + answer.resultCode.value_or("-"), c.answer);
        EXPECT_EQ(s.text("SELECT status FROM appointments WHERE id = ?", {visit}), c.status);
        if (c.refunded >= 0) {
            EXPECT_EQ(s.integer("SELECT deposit_refund_cents FROM appointments WHERE id = ?", {visit}), c.refunded);
        }
    }
}

} // namespace
} // namespace glimmerpad::test
