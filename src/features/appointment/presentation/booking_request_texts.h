#pragma once

// What the inbox rows and the request detail say about a booking request or a customer reschedule:
// names, times, services, statuses and warnings, in the staff's language. Dates and times inside
// these texts are always written in their English forms. Pure.

#include "core/utils/app_language.h"
#include "features/appointment/data/booking_request_dto.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

namespace glimmerpad::appointment {

QString onlineGuestText(AppLanguage language);
// The booker's name, or "Online Guest" when the request has none (or exactly that name).
QString requestCustomerName(const std::optional<QString>& name, AppLanguage language);

// How a request's status reads, and which colour marks it: "pending" (accent), "accepted"
// (success), "declined" (danger) or "closed" (muted).
struct RequestStatusInfo {
    QString label;
    QString tone;
};
RequestStatusInfo requestStatusInfo(const BookingRequestDto& request, AppLanguage language);

// "Mar 5, 2:00 PM – 3:00 PM": the requested start with its date, the end's time alone, local time.
QString requestTimeText(const BookingRequestDto& request);

// The pending row's services: the distinct staff names, " · ", the services joined by " + ";
// "#<id>" stands in for a missing service name, and for the staff the first line's staff id when no
// line names its staff. Empty without lines.
QString requestServicesLine(const std::vector<BookingRequestServiceDto>& lines);
// The closed row's services: the service names (or "#<id>") joined by " + ".
QString closedServicesLine(const std::vector<BookingRequestServiceDto>& lines);
// One service row of the detail: "<service> · <staff>", "#<id>" for either name missing.
QString serviceRowText(const BookingRequestServiceDto& line);
// A customer reschedule's services: the staff names that are there, " · ", the services joined by
// " + "; the services alone when no line names its staff.
QString rescheduleServicesLine(const std::vector<std::pair<QString, QString>>& services);

// The lines grouped by guest, each keeping the lines' order, in ascending guest index.
std::vector<std::pair<std::int64_t, std::vector<BookingRequestServiceDto>>>
linesByGuest(const std::vector<BookingRequestServiceDto>& lines);
// The booker's name for index 0, else the guest entry's; "Guest <n>" when it is empty.
QString requestGuestName(const BookingRequestDto& request, std::int64_t guestIndex, AppLanguage language);
// "3 guests".
QString partyPillText(std::int64_t size, AppLanguage language);

// Whether a request reads as a reschedule (an older one included).
bool readsAsReschedule(const BookingRequestDto& request);
// "Original: … → New: …" for a pending reschedule whose original start is known; empty otherwise.
QString rescheduleDiffText(const BookingRequestDto& request, AppLanguage language);
// The warnings of a reschedule, in their order; none for a new booking.
QStringList rescheduleWarnings(const BookingRequestDto& request, AppLanguage language);

// A customer reschedule's time line and deadline.
QString customerRescheduleTimeLine(const CustomerRescheduleDto& reschedule, AppLanguage language);
QString customerRescheduleDeadline(const CustomerRescheduleDto& reschedule, AppLanguage language);

// A failed read in words: the permission sentence for the primary's 403, else the fallback.
QString bookingRequestLoadErrorMessage(const std::exception_ptr& failure, AppLanguage language,
                                       const QString& fallback);

} // namespace glimmerpad::appointment

namespace glimmerpad::appointment {

// Whether a deposit status has a badge, and the badge's words: the status, and the amount for a
// deposit held, captured, being refunded or kept.
bool depositBadgeShows(const std::optional<QString>& status);
QString depositBadgeText(const QString& status, std::optional<std::int64_t> amountCents, AppLanguage language);

} // namespace glimmerpad::appointment
