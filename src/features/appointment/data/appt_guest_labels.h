#pragma once

// The names shown for the people of an appointment: the booker (guest index 0) and the further
// guests of a party, and the number the next guest will get.

#include "core/utils/app_language.h"
#include "features/appointment/data/appt_item.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace glimmerpad::appointment {

// A real customer's name; a placeholder guest reads "Guest <index + 1>".
QString apptGuestLabel(const ApptGuestDto& guest, AppLanguage language);
// The appointment's customer, or "Guest 1" when the booker is a placeholder guest.
QString apptBookerLabel(const ApptItem& item, AppLanguage language);
// The booker for 0; else the first guest entry with the index, or "Guest <index + 1>" without one.
QString apptGuestNameAt(const ApptItem& item, std::int64_t guestIndex, AppLanguage language);
// The distinct people in ascending order, joined with ", "; the booker for an empty list.
QString apptPeopleLabel(const ApptItem& item, const std::vector<std::int64_t>& guestIndexes, AppLanguage language);
// The number the next guest is shown with.
std::int64_t apptNextGuestNumber(const ApptItem& item);

} // namespace glimmerpad::appointment
