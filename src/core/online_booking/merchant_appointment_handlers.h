#pragma once

// The appointment changes the cloud's requests ask for, carried out through the appointment book's
// merchant operations with the store's own checks, their refusals turned into the codes the cloud
// knows.

#include "core/appointments/appointment_merchant_operations.h"
#include "core/appointments/staff_occupancy.h"
#include "core/online_booking/customer_reschedule_inbox.h"
#include "core/online_booking/merchant_request.h"
#include "core/online_booking/merchant_request_checks.h"
#include "core/network/http/clock.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
struct Appointment;
}

namespace glimmerpad::online_booking {

// True when the request's lines describe exactly the appointment's effective lines: as many, each
// line once, the same staff, and offset and length where the request names them.
bool merchantLinesMatch(const nlohmann::json& preconditionLines, const std::vector<network::EffectiveLine>& effective);

// The least change an "edit_line" request makes to one line: a refusal code, or the edit object for
// the appointment book (none when the line already is as asked), and the length in minutes the line
// must keep when only its start moves and its length cannot be written as an override.
struct NormalizedLineEdit {
    std::optional<std::string> code;
    std::optional<nlohmann::json> edit;
    std::optional<std::int64_t> keepLengthMin;
};

class MerchantAppointmentHandlers {
public:
    using Handler = std::function<MerchantRequestResult(const MerchantRequest&)>;

    MerchantAppointmentHandlers(db::AppDatabase& db, std::string deviceId, network::Clock clock = network::systemClock());

    // Kind to handler: "create", "cancel", "no_show", "restore", "reschedule", "edit_line"; a customer's request
    // goes to the customer's own handling whatever its kind. Runs inside the caller's transaction.
    const std::map<std::string, Handler>& handlers();
    // The appointment when the request's view of it still holds, else none.
    std::optional<db::Appointment> checkPreconditions(const MerchantRequest& request);
    // The edit the request's "lineId", "staffId", "startOffsetMin" and "durationOverrideMin" ask of
    // the appointment, reduced to what differs from the line as it stands. Only reads.
    NormalizedLineEdit normalizeEdit(const db::Appointment& appointment, const nlohmann::json& params);

    // The code that refuses a customer's move of the appointment to that start, or none. Writes nothing.
    std::optional<std::string> customerMoveRefusal(const db::Appointment& appointment, const db::DateTime& requestedStart);
    // Moves it; with `force` past every conflict and check. The refusal's code, or none when moved.
    std::optional<std::string> applyCustomerMove(const db::Appointment& appointment, const db::DateTime& requestedStart,
                                                 bool force = false);

private:
    MerchantRequestResult create(const MerchantRequest& request);
    MerchantRequestResult moveStatus(const MerchantRequest& request, const std::string& target);
    MerchantRequestResult restore(const MerchantRequest& request);
    MerchantRequestResult reschedule(const MerchantRequest& request);
    MerchantRequestResult editLine(const MerchantRequest& request);
    MerchantRequestResult customer(const MerchantRequest& request);
    MerchantRequestResult customerCancel(const MerchantRequest& request, const db::Appointment& appointment);
    MerchantRequestResult customerReschedule(const MerchantRequest& request, const db::Appointment& appointment);
    MerchantRequestResult done(const MerchantRequest& request, std::int64_t appointmentId,
                               const std::optional<std::string>& code, const std::string& title = kEditedTitle,
                               const std::string& type = kEditedType);
    MerchantRequestResult customerDone(const MerchantRequest& request, std::int64_t appointmentId,
                                       const std::optional<std::string>& code, const db::DateTime& at,
                                       const std::string& title, const std::string& type);
    network::MerchantCheck checkFor(const MerchantRequest& request);
    db::DateTime now() const;

    static constexpr const char* kEditedTitle = "Merchant edited an appointment";
    static constexpr const char* kEditedType = "merchant_appointment_edited";

    db::AppDatabase& db_;
    std::string deviceId_;
    network::AppointmentMerchantOperations book_;
    MerchantRequestChecks checks_;
    CustomerRescheduleInbox inbox_;
    network::Clock clock_;
    std::map<std::string, Handler> handlers_;
};

} // namespace glimmerpad::online_booking
