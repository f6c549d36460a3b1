/*
 * Turns refusal codes into HTTP replies and reads the code back out of such a reply. Replies made
 * here share one body builder, which puts the code under "error", adds a readable message when the
 * table has one, and then adds extra fields. The code is what programs match on; the message is
 * only an explanation and may be missing. In the other direction, a body that cannot be understood
 * yields a general code instead of an exception.
 */
#include "core/appointments/appointment_refusal.h"

#include <map>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// Built on the first call and kept until the program ends, so returning a reference is fine and
// callers need not copy the table.
const std::map<std::string, std::string>& appointmentMessages() {
    static const std::map<std::string, std::string> messages = {
        {"invalid_timing", "The service timing is malformed (a start before the appointment, a length outside 5-480 "
                           "minutes, or timing where none is allowed)."},
        {"timing_must_cover_all_lines", "Timing must name every service of the appointment, or none."},
        {"order_too_long", "The appointment would be longer than a day."},
        {"staff_overlap_in_order",
         "One technician would be doing two services of this appointment at the same time."},
        {"explicit_timing", "This appointment has per-service timing; change it with the timing editor, not the total "
                            "length."},
        {"party_timing", "A group appointment is timed per guest; its total length cannot be set."},
        {"invalid_edit_line",
         "The service is no longer on this appointment, or the change names nothing to change."},
        {"invalid_move", "The move is malformed: it needs a start time and at least one service of this appointment, "
                         "each given to a known technician."},
        {"last_service_of_order",
         "The only service of an appointment cannot be removed. Cancel the appointment instead."},
        {"last_service_of_guest", "The last service of a guest cannot be removed. Remove the guest instead."},
        {"invalid_guests", "The guest change is not valid (unknown or removed guest, a customer already in the party, "
                           "the booker as a guest, or a real customer renamed from the appointment)."},
        {"cannot_remove_booker", "The booker cannot be removed from the party."},
        {"guest_has_checkout_history",
         "This guest already has a paid ticket or a package, so they cannot be switched to another customer."},
        {"invalid_status", "The appointment is not in a state that allows this change."},
        {"staff_conflict", "A technician is already booked at that time."},
        {"recurring_party_unsupported", "A repeating appointment cannot be a group appointment."},
        {"too_many_services_per_guest", "A guest can have at most 8 services on one appointment."},
        {"too_many_services_per_group_guest", "Each guest of a group appointment can have at most 3 services."},
        {"party_over_limit", "The online group booking is out of range (more than 10 people, or a guest number out of "
                             "range) and cannot be accepted."},
        {"party_staff_overlap", "The booking puts one technician on two guests at the same time."},
        {"reschedule_request_pending",
         "This appointment has a pending online reschedule request. Accept or reject it first."},
        {"appointment_not_scheduled", "The appointment this reschedule would move is no longer scheduled (checked in, "
                                      "cancelled or gone). Reject the request instead."},
        {"request_changed", "The request or its appointment changed while you were looking at it. Review it again."},
        {"appointment_time_changed",
         "The appointment time changed after it was opened. Nothing was saved; open it again."},
        {"reopen_ticket_paid", "A ticket of this visit is paid. Void the ticket first, then reopen."},
        {"reopen_ticket_merged", "A ticket of this visit was merged into another ticket, so it cannot be reopened."},
        {"reopen_deposit_used", "The booking deposit was already used, so the visit cannot be reopened."},
        {"reopen_online_booking", "An online booking cannot be reopened yet."},
        {"invalid_deposit_refund", "The refund amount must be between 0 and the booking deposit."},
    };
    return messages;
}

} // namespace

// An unknown code is not an error: it gives an empty optional, and the caller decides what to do
// without a text.
std::optional<std::string> appointmentErrorMessage(const std::string& code) {
    const auto& messages = appointmentMessages();
    const auto it = messages.find(code);
    if (it == messages.end())
        return std::nullopt;
    return it->second;
}

// For a code outside the table the body holds just "error" and the extra fields, so a new code
// works before it has a message.
ordered_json appointmentErrorBody(const std::string& code, const ordered_json& extra) {
    ordered_json body = ordered_json::object();
    body["error"] = code;
    if (const auto message = appointmentErrorMessage(code))
        body["message"] = *message;
    // Extras are written last, so an extra named "error" or "message" would replace the value set
    // above. It has to be an object, since key() throws on array elements; a null value has
    // nothing to iterate and adds nothing.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body[it.key()] = it.value();
    return body;
}

// Takes the status from the refusal itself, so one code can be sent with different statuses.
HttpResponse refusalResponse(const AppointmentRefusal& refusal) {
    ordered_json extra = ordered_json::object();
    // The "conflicts" key appears only when the refusal carries conflicts; otherwise it is absent
    // and not null.
    if (refusal.conflicts())
        extra["conflicts"] = *refusal.conflicts();
    return HttpResponse::json(refusal.status(), appointmentErrorBody(refusal.code(), extra));
}

// For refusals that need neither a status of their own nor extra fields; the status is fixed at
// 400.
HttpResponse appointmentBadRequest(const std::string& code) {
    return HttpResponse::json(400, appointmentErrorBody(code));
}

// Looks only at the body and ignores the status. A body of {"error":"staff_conflict"} gives
// staff_conflict, while an empty body gives internal_error.
std::string codeOfRefusal(const HttpResponse& reply) {
    // The false argument turns parse exceptions off; malformed text then comes back as a discarded
    // value, which the next check catches.
    const auto body = nlohmann::json::parse(reply.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return "internal_error";
    const auto it = body.find("error");
    // The type check has to come before get, which throws if the value is not a string.
    if (it == body.end() || !it->is_string())
        return "internal_error";
    return it->get<std::string>();
}

} // namespace glimmerpad::network
