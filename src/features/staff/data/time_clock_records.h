#pragma once

#include "core/models/json_read.h"
#include "core/utils/app_language.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace glimmerpad::staff {

// One time clock entry as the clock-in and clock-out routes answer it.
struct TimeClockEntry {
    std::int64_t id = 0;
    std::int64_t staffId = 0;
    QDateTime clockedInAt;
    std::optional<QDateTime> clockedOutAt;
    static TimeClockEntry fromJson(models::JsonView object);
};

// Someone clocked in right now.
struct ActiveClock {
    std::int64_t staffId = 0;
    QString staffName;
    QDateTime clockedInAt;
    static ActiveClock fromJson(models::JsonView object);
};

// One entry as a manager reviews it.
struct TimeClockAdminEntry {
    std::int64_t id = 0;
    std::int64_t staffId = 0;
    QDateTime clockedInAt;
    std::optional<QDateTime> clockedOutAt; // none while still clocked in
    bool manual = false;                   // entered by hand
    std::optional<QDateTime> editedAt;     // last correction
    static TimeClockAdminEntry fromJson(models::JsonView object);
};

// What a clock toggle by PIN did.
struct ClockToggleResult {
    QString staffName;
    QString action; // "in" or "out"
    QDateTime clockedInAt;
    std::optional<QDateTime> clockedOutAt;
    static ClockToggleResult fromJson(models::JsonView object);
};

// What the entry form hands back.
struct TimeClockEntryDraft {
    QDateTime clockedInAt;
    std::optional<QDateTime> clockedOutAt;
};

enum class ClockFeedbackKind { clockIn, clockOut };

// "9:07 PM": the hour without a leading zero on a 12-hour clock, always in English.
QString clockTimeText(int hour, int minute);
QString clockTimeText(const QDateTime& at);
// Minutes since midnight on the same clock (1440 reads 12:00 AM).
QString minutesToClockText(int minutes);
// "59m", "1h 1m", "8h 0m" for a span of whole seconds (a negative span counts as none).
QString elapsedText(std::int64_t seconds);

// The feedback a clock toggle shows: title and message in the active language.
struct ClockFeedback {
    ClockFeedbackKind kind = ClockFeedbackKind::clockIn;
    QString title;
    QString message;
};
ClockFeedback clockFeedbackFor(const ClockToggleResult& result, AppLanguage language);

// The worked time of a card: "7h 5m (full shift)" and its Chinese forms. Whole minutes count.
QString workedTimeText(const QDateTime& from, const QDateTime& to, AppLanguage language);

// The form's starting clock-in: now with the minutes cut down to a quarter hour, seconds zero.
QDateTime defaultClockIn(const QDateTime& now);

// The primary's clock-window refusal in the user's words; none for any other text.
std::optional<QString> clockWindowMessage(const QString& errorText, AppLanguage language);


} // namespace glimmerpad::staff
