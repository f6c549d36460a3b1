#pragma once

// One appointment as the primary's appointment routes write it, and the replies around it
// (conflicts, previews). Each reader takes one decoded JSON object and gives a fresh value, or
// throws models::JsonDecodeError naming the member. Absent and null members read alike; members
// not read here are ignored. Appointment times are written without a zone and read as local
// wall-clock times; the reschedule request times are UTC and read as the local time of that instant.

#include "core/models/json_read.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace glimmerpad::appointment {

// One service line of an appointment.
struct ApptServiceDto {
    std::int64_t id = 0;
    std::int64_t serviceId = 0;
    std::int64_t staffId = 0;   // 0: nobody assigned
    std::int64_t durationMin = 45;
    std::int64_t sortOrder = 0;
    QString serviceName;
    QString staffName;
    std::optional<QString> extraTimesJson;
    std::optional<std::int64_t> customerPackageId;
    std::optional<std::int64_t> startOffsetMin;
    std::optional<std::int64_t> durationOverrideMin;
    std::int64_t serviceBaseMin = 45; // the line's length when the service's own is not sent
    std::int64_t guestIndex = 0;      // 0: the booker
    QString priceType = QStringLiteral("fixed");

    static ApptServiceDto fromJson(models::JsonView object);
};

// One further person of a group booking.
struct ApptGuestDto {
    std::int64_t guestIndex = 0;
    std::int64_t customerId = 0;
    QString customerName;
    bool isGuest = false;
    QStringList customerTags;
    bool hasAlert = false;

    static ApptGuestDto fromJson(models::JsonView object);
};

// The latest customer reschedule request of an appointment.
struct ApptRescheduleRequestDto {
    std::int64_t id = 0;
    QDateTime requestedStart; // local time
    QDateTime requestedEnd;

    static ApptRescheduleRequestDto fromJson(models::JsonView object);
};

struct AppointmentDto {
    std::int64_t id = 0;
    std::int64_t customerId = 0;
    QDateTime scheduledAt;
    QString status; // scheduled, checked_in, completed, cancelled or no_show
    QString customerName = QStringLiteral("\u2014");
    std::optional<QString> notes;
    std::optional<QString> cancelReason;
    std::optional<QString> customerPhone;
    bool customerIsGuest = false;
    std::int64_t extraMinutes = 0;
    std::optional<QDateTime> endAt;
    std::optional<std::int64_t> overrideMinutes;
    std::vector<ApptServiceDto> services;
    std::optional<std::int64_t> seriesId;
    std::optional<std::int64_t> occurrenceIndex;
    QStringList customerTags;
    bool customerHasAlert = false;
    std::vector<std::int64_t> resourceIds;
    std::vector<ApptGuestDto> guests;
    std::optional<std::int64_t> nextGuestIndex;
    std::optional<QString> cloudBookingId; // only a non-empty text
    std::optional<std::int64_t> depositAmountCents;
    std::optional<std::int64_t> depositTotalCents;
    std::optional<QString> depositStatus;
    std::optional<std::int64_t> depositRefundCents;
    std::optional<bool> needsDepositDecision; // none: unknown
    bool canRefundDeposit = false;
    std::optional<std::int64_t> depositKeptAfterRefundCents;
    std::optional<std::int64_t> pendingRescheduleRequestId;
    std::optional<QDateTime> pendingRescheduleStart; // local time
    std::optional<QDateTime> pendingRescheduleEnd;
    std::optional<ApptRescheduleRequestDto> lastRescheduleRequest;

    static AppointmentDto fromJson(models::JsonView object);

    // Of the lines in their stored order: the sum of their lengths, and the first line's staff and
    // service (0 and empty without lines).
    std::int64_t durationMin() const;
    std::int64_t staffId() const;
    QString staffName() const;
    QString serviceName() const;
};

// A line whose package was not redeemed at check-in.
struct ApptPackageFallback {
    QString serviceName;
    QString reason = QStringLiteral("card_gone");

    static ApptPackageFallback fromJson(models::JsonView object);
};

// An existing appointment that collides with the time asked for.
struct ConflictInfo {
    std::int64_t id = 0;
    QString customerName;
    QDateTime scheduledAt;
    QDateTime endAt;
    std::optional<QString> staffName;
    std::optional<std::int64_t> staffId;

    static ConflictInfo fromJson(models::JsonView object);
};

// Why a previewed change would be refused.
struct PreviewRefusal {
    QString code;
    std::vector<ConflictInfo> conflicts;
    std::vector<std::int64_t> resourceIds;

    static PreviewRefusal fromJson(models::JsonView object);
    bool isStaffConflict() const { return code == QLatin1String("staff_conflict"); }
    bool isResourceConflict() const { return code == QLatin1String("resource_conflict"); }
};

struct ReschedulePreview {
    bool ok = false;
    std::optional<PreviewRefusal> refusal;
    std::vector<QDateTime> suggestions; // free starts offered instead

    static ReschedulePreview fromJson(models::JsonView object);
};

struct EditLinePreview {
    bool ok = false;
    std::optional<PreviewRefusal> refusal;
    std::map<std::int64_t, std::vector<ConflictInfo>> busyStaff; // a later entry of a staff id wins

    static EditLinePreview fromJson(models::JsonView object);
};

// Allowed exactly when `error` is none; then `target` is the status the appointment returns to and
// `ticketId` the live ticket it keeps.
struct ReopenPreview {
    std::optional<QString> target;
    std::optional<std::int64_t> ticketId;
    std::optional<QString> error;

    static ReopenPreview fromJson(models::JsonView object);
    bool allowed() const { return !error.has_value(); }
};

// A list member of JSON integers; empty when absent; any other element fails.
std::vector<std::int64_t> readIdList(models::JsonView object, const char* key);

} // namespace glimmerpad::appointment
