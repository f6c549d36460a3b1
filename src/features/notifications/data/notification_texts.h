#pragma once

// What a device shows of a bell notice in its language: the title of each type the program knows
// (the stored English title only for confirmed bookings and unknown types), the body rebuilt where
// the primary wrote one of its known forms (the online guest's name and guest count, the e-gift
// notices, the unbooked card charges) and shown as stored otherwise. Pure; never fails.

#include "core/utils/app_language.h"
#include "features/notifications/data/notification_repository.h"

#include <QString>

#include <optional>

namespace glimmerpad::notifications {

QString notificationTitle(const NotificationDto& notice, AppLanguage language);
// None when the notice has no body.
std::optional<QString> notificationBody(const NotificationDto& notice, AppLanguage language);
QString unbookedChargeNotificationBody(const QString& body, AppLanguage language);
QString egiftAttentionBody(const QString& body, AppLanguage language);

// Where a tap on a notice leads.
enum class NotificationTargetKind {
    none,
    bookingRequestDetail,  // the request of `id`
    bookingRequestsInbox,
    appointment,           // the appointment of `id`, with the notice's type and title when `withNotice`
    ticket,                // the ticket screen on the ticket of `id`
    unbookedCardCharges,   // the "Not booked" section of the Credit Card screen
};

struct NotificationTarget {
    NotificationTargetKind kind = NotificationTargetKind::none;
    std::int64_t id = 0;
    bool withNotice = false;
};

NotificationTarget notificationTarget(const NotificationDto& notice);

} // namespace glimmerpad::notifications
