#pragma once

// The calendar's model of one appointment: an immutable value made once from the appointment as the
// primary sent it, shared by every calendar view, the block layout, the staff columns, the detail
// sheet and the booking form. Besides the copied fields it answers what those screens ask of an
// appointment: its service timeline (built on first use and kept with the item, so however often a
// view asks there is one timeline per item), its start and length in minutes, who takes part, whether
// a guest's lines run in turn, and whether a line may be added or removed.
//
// Also here: the appointment statuses with their colours, the calendar's views and the time texts.

#include "core/booking/explicit_timing.h"
#include "core/booking/service_timeline.h"
#include "core/booking/store_hours.h"
#include "features/appointment/data/appointment_dto.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimmerpad::appointment {

enum class ApptStatus { scheduled, checkedIn, completed, cancelled, noShow };
enum class CalView { day, week, month };
// How a block card shows an appointment's deposit, chosen by the room it has.
enum class ApptDepositChip { none, icon, pill };

// "checked_in" -> checkedIn, "completed", "cancelled", "no_show"; any other text is scheduled.
ApptStatus apptStatusFromWire(const QString& text);
const char* apptStatusWire(ApptStatus status);
// The badge label, English in every language ("Checked-in", "No Show").
QString apptStatusLabel(ApptStatus status);

// The colours of a status as "#RRGGBB": its accent, the light theme's tint and the dark theme's
// (the accent at 22 % over the dark card colour #28251F).
struct ApptStatusColours {
    QString accent;
    QString lightTint;
    QString darkTint;
};
ApptStatusColours apptStatusColours(ApptStatus status);
QString resolveApptColorTint(bool isDark, ApptStatus status);

class ApptItem;
// Items are shared, never copied: two handles of one item are the same appointment as read once.
using ApptItemPtr = std::shared_ptr<const ApptItem>;

// One line's explicit timing, as the detail sheet sends it.
struct ApptLineTiming {
    std::int64_t lineId = 0;
    booking::LineTiming timing;
    bool operator==(const ApptLineTiming&) const = default;
};

class ApptItem {
public:
    static ApptItemPtr fromDto(const AppointmentDto& dto);

    std::int64_t appointmentId = 0;
    QDate date;        // of scheduledAt as read
    QString startTime; // "HH:mm" of scheduledAt
    QString customerName;
    std::int64_t customerId = 0;
    std::optional<QString> customerPhone;
    bool customerIsGuest = false;
    QString serviceName;          // of the first line; empty without lines
    std::int64_t staffId = 0;     // of the first line; 0 without lines
    std::int64_t durationMin = 0; // sum of the lines' lengths
    ApptStatus status = ApptStatus::scheduled;
    std::vector<ApptServiceDto> services;
    int colorSlot = 0; // staffId mod 16, never negative
    std::optional<QString> notes;
    std::optional<QString> cancelReason;
    std::optional<std::int64_t> overrideMinutes;
    std::optional<std::int64_t> seriesId;
    QStringList customerTags;
    bool customerHasAlert = false;
    std::vector<std::int64_t> resourceIds;
    std::optional<QDateTime> endAt;
    std::vector<ApptGuestDto> guests;
    std::optional<std::int64_t> nextGuestIndex;
    std::optional<QString> cloudBookingId;
    std::optional<std::int64_t> depositAmountCents;
    std::optional<QString> depositStatus;
    std::optional<std::int64_t> depositRefundCents;
    std::optional<bool> needsDepositDecision;
    bool canRefundDeposit = false;
    std::optional<std::int64_t> depositKeptAfterRefundCents;
    std::optional<std::int64_t> pendingRescheduleRequestId;
    std::optional<QDateTime> pendingRescheduleStart;
    std::optional<QDateTime> pendingRescheduleEnd;

    // The timeline of the lines as stored, built on the first call and the same object afterwards.
    const booking::ServiceTimeline& timeline() const;
    // A timeline with the staff of some lines (line id -> staff id) replaced, to try a change before
    // it is saved. Built afresh on every call.
    booking::ServiceTimeline buildTimeline(const std::map<std::int64_t, std::int64_t>& staffByLine = {}) const;

    // Minutes since midnight of startTime; 0 when it is not two numbers joined by ":".
    int startMinuteOfDay() const;
    // The item's length: the timeline's with lines, else the override, else the lines' sum when above
    // 0, else 45.
    std::int64_t blockMinutes() const;
    // The local date and time `offsetMin` minutes after the start, rolling over into later days.
    QDateTime lineMoment(std::int64_t offsetMin) const;

    // 0 (the booker) and every guest index of the guest list and the lines, ascending.
    std::vector<std::int64_t> people() const;
    bool isGroup() const;          // more than one person, a guest without lines included
    bool isParty() const;          // the lines carry more than one guest index
    bool isMultiStaff() const;     // the lines carry more than one staff id
    bool isExplicitTiming() const; // lines, and every one pinned at a start

    // The latest end of the guest's segments; 0 when the guest has none.
    std::int64_t guestEndMinute(std::int64_t guestIndex) const;
    // Every line of the guest starts where timing in turn would put it, with no length override
    // other than its service's own.
    bool guestIsInTurn(std::int64_t guestIndex) const;
    // The explicit timing that puts the guest's lines back in turn and keeps the others where they
    // are; none when the whole appointment can go back to automatic timing.
    std::optional<std::vector<ApptLineTiming>> timingWithGuestInTurn(std::int64_t guestIndex) const;

    // The refusal code of adding a line for the guest, or none.
    std::optional<std::string> lineAddRefusal(std::int64_t guestIndex) const;
    // "last_service_of_order", "last_service_of_guest" or none (also for a line it does not have).
    std::optional<std::string> lineRemovalRefusal(std::int64_t lineId) const;

    // The alert and the tags of some of the people (0: the booker's own).
    bool hasAlertOf(const std::vector<std::int64_t>& guestIndexes) const;
    QStringList tagsOf(const std::vector<std::int64_t>& guestIndexes) const;

private:
    ApptItem() = default;
    booking::TimelineLine timelineLine(const ApptServiceDto& line, const std::map<std::int64_t, std::int64_t>& staffByLine) const;
    std::map<std::int64_t, std::int64_t> automaticStartsOf(std::int64_t guestIndex) const;
    std::map<std::int64_t, std::int64_t> currentStarts() const;

    mutable std::optional<booking::ServiceTimeline> timeline_;
};

// "09:05" in 24-hour form, "9:05 AM" otherwise; the hour wraps at 24.
QString formatApptTime(std::int64_t minuteOfDay, bool use24h);
QString formatApptTimeOfDay(const QTime& time, bool use24h);
// "09:00" or "9 AM".
QString formatApptHour(int hour, bool use24h);

// The store is open at the time ("HH:mm", as the calendar writes it) of the date.
bool isWithinStoreHours(const booking::StoreHours& storeHours, const QDate& date, const QString& time);

} // namespace glimmerpad::appointment
