#pragma once

// Online booking requests and customer reschedule requests as the primary serves them. Instants
// are UTC (the primary writes them with a trailing "Z"); screens show them in local time. Every
// reader throws models::JsonDecodeError naming the member when a required one is missing or of
// another kind.

#include "core/models/json_read.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace glimmerpad::appointment {

struct BookingRequestServiceDto {
    std::int64_t serviceId = 0;
    std::int64_t staffId = 0;
    std::optional<QString> serviceName;
    std::optional<QString> staffName;
    std::int64_t guestIndex = 0; // 0: the booking customer

    static BookingRequestServiceDto fromJson(models::JsonView object);
};

struct BookingRequestGuestDto {
    std::int64_t guestIndex = 0;
    std::optional<QString> name;

    static BookingRequestGuestDto fromJson(models::JsonView object);
};

// A new online booking, or (isReschedule) the online move of a booking made online earlier, which
// then names the appointment it would move and that appointment's present time.
struct BookingRequestDto {
    std::int64_t id = 0;
    QString cloudBookingId;
    QDateTime requestedStart;
    QDateTime requestedEnd;
    std::vector<BookingRequestServiceDto> services; // in the primary's order
    QString status;                                 // pending, accepted, rejected, cancelled, expired, superseded
    bool hasConflict = false;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    std::vector<BookingRequestGuestDto> guests;
    std::optional<std::int64_t> sentPartySize;
    bool isReschedule = false;
    std::optional<std::int64_t> appointmentId;
    std::optional<QDateTime> originalStart;
    std::optional<QDateTime> originalEnd;
    bool partyEdited = false;
    bool staffChanges = false;
    bool storeChoicesKept = false;
    bool legacyReschedule = false;
    bool autoDeclined = false;
    std::optional<std::int64_t> depositAmountCents;
    std::optional<QString> depositStatus;

    static BookingRequestDto fromJson(models::JsonView object);

    // The size the primary sent, else the distinct guest indexes of 0 and the lines; never below 1.
    std::int64_t partySize() const;
};

// A customer's request, through the cloud, to move an appointment.
struct CustomerRescheduleDto {
    QString requestId;
    QString customerName;
    QDateTime originalStart;
    QDateTime originalEnd;
    QDateTime requestedStart;
    QDateTime requestedEnd;
    QDateTime expiresAt;                               // the store answers by then
    std::vector<std::pair<QString, QString>> services; // (service name, staff name; empty without staff)
    bool hasConflict = false;

    static CustomerRescheduleDto fromJson(models::JsonView object);
};

} // namespace glimmerpad::appointment
