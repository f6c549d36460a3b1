#pragma once

// The sentences the appointment screens show when the primary refuses a change: what went wrong
// and what to do next, in the staff's language. Pure.

#include "core/utils/app_language.h"
#include "features/appointment/data/appointment_dto.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace glimmerpad::appointment {

// The text of an appointment refusal code; none for a code it does not know (or none).
// `overlapStaff` names the technician a "staff_overlap_in_order" would book twice.
std::optional<QString> appointmentRefusalText(const std::string& code, AppLanguage language,
                                              const std::optional<QString>& overlapStaff = std::nullopt);

// Any failure of an appointment operation in words: a staff conflict names the first appointment in
// the way, a resource conflict and a missing move route have their sentences, a refusal code (typed,
// or in the body of the client's failure) its text; else the fallback, else "try again".
QString appointmentErrorMessage(const std::exception_ptr& failure, AppLanguage language, bool use24h,
                                const std::optional<QString>& fallback = std::nullopt,
                                const std::optional<QString>& overlapStaff = std::nullopt);

// "Amy is busy 2:00 PM–3:30 PM with Lee", from the times as the conflict read them.
QString apptConflictText(const ConflictInfo& conflict, AppLanguage language, bool use24h);

// The cap of services per guest: 3 in a group booking, 8 otherwise.
QString servicesPerGuestLimitText(AppLanguage language, bool group);

} // namespace glimmerpad::appointment
