/*
 * Turns a failed HTTP reply into a typed appointment exception, returned as a pointer and not
 * thrown; null means the reply is not one of the refusals handled here. The body is parsed once,
 * then conflicts that carry details are settled before the plain codes are looked up. The order of
 * the tests decides which type wins when a reply fits several.
 */
#include "features/appointment/data/appointment_refusals.h"

#include "core/network/http/api_error.h"

#include <array>
#include <string_view>

namespace glimmerpad::appointment {

namespace {

// These codes give InvalidTimingException at status 400 only; at 409 the same code gives the
// general AppointmentRefusalException. The guest codes work alike.
constexpr std::array<std::string_view, 4> kTimingCodes{"invalid_timing", "order_too_long", "staff_overlap_in_order",
                                                       "timing_must_cover_all_lines"};
constexpr std::array<std::string_view, 3> kGuestCodes{"invalid_guests", "cannot_remove_booker",
                                                      "recurring_party_unsupported"};
constexpr std::array<std::string_view, 24> kGeneralCodes{
    "invalid_status", "invalid_edit_line", "last_service_of_order", "last_service_of_guest", "explicit_timing",
    "party_timing", "party_over_limit", "party_staff_overlap", "too_many_services_per_guest",
    "too_many_services_per_group_guest", "reschedule_request_pending", "appointment_not_scheduled",
    "invalid_deposit_refund", "reopen_ticket_paid", "reopen_ticket_merged", "reopen_deposit_used",
    "reopen_online_booking", "request_changed", "appointment_time_changed", "invalid_move", "staff_conflict",
    "operation_already_applied", "operation_applied_before_restore", "mutation_context_changed"};

template <std::size_t N>
bool refusalCodeIn(const std::array<std::string_view, N>& codes, const std::string& code) {
    for (const auto c : codes)
        if (c == code)
            return true;
    return false;
}

} // namespace

std::exception_ptr typedAppointmentFailure(const network::ApiError& failure, RefusalMapping mapping) {
    if (!failure.reply)
        return nullptr;
    const int status = failure.reply->status;
    const auto document = models::JsonDocument::tryParse(failure.reply->body);
    if (!document || !document->root().isObject())
        return nullptr;
    const models::JsonView body = document->root();
    // An "error" that is not text counts as no code, yet a 409 with a conflicts list is still
    // recognised without one.
    const auto error = body.find("error");
    const bool hasCode = error && error->isText();
    const std::string code = hasCode ? std::string(error->asText()) : std::string();
    const auto conflicts = body.find("conflicts");
    const bool hasConflicts = conflicts && conflicts->isList();
    if (status == 409) {
        // Tested before the list, so under the write mapping a "resource_conflict" that also
        // carries conflicts keeps its resource ids.
        if (mapping == RefusalMapping::write && code == "resource_conflict")
            return std::make_exception_ptr(ResourceConflictException(readIdList(body, "resourceIds")));
        if (hasConflicts)
            return std::make_exception_ptr(AppointmentConflictException(models::json::list<ConflictInfo>(body, "conflicts")));
    }
    if ((status != 400 && status != 409) || !hasCode)
        return nullptr;
    // A 409 with a list has already returned, so this concerns a 400 only. Without a list,
    // "staff_conflict" passes on as a general refusal.
    if (code == "staff_conflict" && hasConflicts)
        return nullptr;
    const bool timing = refusalCodeIn(kTimingCodes, code);
    const bool guest = refusalCodeIn(kGuestCodes, code);
    if (!timing && !guest && !refusalCodeIn(kGeneralCodes, code))
        return nullptr;
    const QString qcode = QString::fromStdString(code);
    std::optional<QString> message;
    // The message is optional: a missing or non-text one leaves it unset and the code alone
    // identifies the refusal.
    if (const auto m = body.find("message"); m && m->isText())
        message = models::json::qtext(*m);
    if (status == 400 && timing)
        return std::make_exception_ptr(InvalidTimingException(qcode, message));
    if (status == 400 && guest)
        return std::make_exception_ptr(InvalidGuestException(qcode, message));
    return std::make_exception_ptr(AppointmentRefusalException(qcode, message));
}

} // namespace glimmerpad::appointment
