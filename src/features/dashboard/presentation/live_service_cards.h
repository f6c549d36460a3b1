#pragma once

// What one card of the dashboard's live service strip shows for a ticket in service, a waiting
// ticket and a scheduled appointment, and how wide the strip's cards are. Texts in the active
// language; the clock and the catalogue are passed in.

#include "core/models/service_dto.h"
#include "core/models/ticket_with_details.h"
#include "features/appointment/data/appointment_dto.h"
#include "features/dashboard/data/ticket_span.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <map>
#include <optional>

namespace glimmerpad::dashboard {

struct LiveCardData {
    std::int64_t key = 0; // the ticket's or the appointment's id
    QString title;
    std::int64_t partySize = 1;
    QString subtitle;
    QString initials;
    std::optional<models::MembershipTierDto> tier;
    QString statusLabel;
    QString statusValue;
    bool overdue = false;
    std::optional<LiveServiceProgress> progress;
    QString servicesText;
    std::optional<QString> amount;

    QVariantMap toVariant() const;
};

// "Ticket #12", or the ticket's id without an order number.
QString liveTicketLabel(const models::TicketDto& ticket);
// "Just arrived" under a minute (and for a time ahead of the clock), 12m, 1h5m.
QString liveWaitingSince(const QDateTime& now, const QDateTime& since);

LiveCardData inServiceCardData(const models::TicketWithDetails& ticket, const QDateTime& now,
                               const std::map<std::int64_t, models::ServiceDto>& services);
LiveCardData waitingCardData(const models::TicketWithDetails& ticket, const QDateTime& now);
LiveCardData appointmentCardData(const appointment::AppointmentDto& appointment);

// The natural card width (240.5) unless the cards overflow `available` (or it is not a finite
// number) and there is more than one: then k whole cards and nine tenths of the next fill the
// width, where k = floor((available - 0.9 W) / (W + G)) clamped to 0..n-1; k = 0 keeps the natural
// width. In design units.
double liveCardWidth(int count, double available);

} // namespace glimmerpad::dashboard
