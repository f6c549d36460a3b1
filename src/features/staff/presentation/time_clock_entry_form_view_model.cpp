/*
 * Holds the state of the form for one clock record: a clock-in, an optional clock-out and the
 * picker that changes either. startNew() or startEdit() fills the times, and editIn() or editOut()
 * copies one of them into the picker's day, hour and minute. Each picker step changes those fields
 * and goes through applyPicker(), which writes the target time back, so there is no separate
 * confirm step. submit() checks the order of the two times and emits them; storing them is left to
 * the listener.
 */
#include "features/staff/presentation/time_clock_entry_form_view_model.h"
#include "core/utils/date_time_text.h"

#include "features/staff/data/time_clock_records.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

#include <QLocale>

#include <algorithm>

namespace glimmerpad::staff {

namespace {

QString entryFormText(const QDateTime& at) {
    return dateTimeText(at, DateTimePattern::DayDotTime, AppLanguage::English);
}

} // namespace

TimeClockEntryFormViewModel::TimeClockEntryFormViewModel(ScreenServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    startNew();
    // Only the placeholder in outText() depends on the language; the signal makes bindings read it
    // again.
    services_.onLanguageChange(this, [this] { emit changed(); });
}

void TimeClockEntryFormViewModel::startNew(const QDateTime& now) {
    editing_ = false;
    const QDateTime at = now.isValid() ? now : services_.now();
    inAt_ = defaultClockIn(at);
    outAt_ = QDateTime();
    target_ = Target::none;
    emit changed();
}

void TimeClockEntryFormViewModel::startEdit(const QDateTime& inAt, const QDateTime& outAt) {
    editing_ = true;
    inAt_ = inAt;
    outAt_ = outAt;
    target_ = Target::none;
    emit changed();
}

QString TimeClockEntryFormViewModel::inText() const {
    return entryFormText(inAt_);
}

QString TimeClockEntryFormViewModel::outText() const {
    if (outAt_.isValid())
        return entryFormText(outAt_);
    return tr3(QStringLiteral("Still clocked in"), QStringLiteral("上班中"), QStringLiteral("上班中"));
}

QString TimeClockEntryFormViewModel::pickerTarget() const {
    switch (target_) {
    case Target::in:
        return QStringLiteral("in");
    case Target::out:
        return QStringLiteral("out");
    case Target::none:
        break;
    }
    return {};
}

QString TimeClockEntryFormViewModel::pickerDayText() const {
    return dateText(pickDay_, DateTimePattern::Date, AppLanguage::English);
}

QString TimeClockEntryFormViewModel::pickerTimeText() const {
    // Hours 0 and 12 both show as 12, and 13 shows as 1. The minute is padded, so 5 reads as 05.
    const int hour12 = hour24_ % 12 == 0 ? 12 : hour24_ % 12;
    return QString::number(hour12) + QLatin1Char(':') + QStringLiteral("%1").arg(minute_, 2, 10, QLatin1Char('0'));
}

QString TimeClockEntryFormViewModel::pickerHalfText() const {
    return hour24_ >= 12 ? QStringLiteral("PM") : QStringLiteral("AM");
}

void TimeClockEntryFormViewModel::setIn(const QDate& date, int hour, int minute) {
    inAt_ = QDateTime(date, QTime(hour, minute), Qt::LocalTime);
    emit changed();
}

void TimeClockEntryFormViewModel::setOut(const QDate& date, int hour, int minute) {
    outAt_ = QDateTime(date, QTime(hour, minute), Qt::LocalTime);
    emit changed();
}

void TimeClockEntryFormViewModel::clearOut() {
    // The picker closes as well, since its next step on the clock-out would set a time again.
    target_ = Target::none;
    outAt_ = QDateTime();
    emit changed();
}

void TimeClockEntryFormViewModel::editIn() {
    openPicker(Target::in, inAt_);
}

void TimeClockEntryFormViewModel::editOut() {
    // Opening the picker leaves outAt_ unset until the first step. With a clock-in at 9:00 and no
    // clock-out, one hourUp() makes the clock-out 10:00.
    openPicker(Target::out, outAt_.isValid() ? outAt_ : inAt_);
}

void TimeClockEntryFormViewModel::openPicker(Target target, const QDateTime& start) {
    target_ = target;
    pickDay_ = start.date();
    hour24_ = start.time().hour();
    minute_ = start.time().minute();
    emit changed();
}

void TimeClockEntryFormViewModel::closePicker() {
    if (target_ == Target::none)
        return;
    target_ = Target::none;
    emit changed();
}

// Every step of the picker writes the time it changes at once.
void TimeClockEntryFormViewModel::applyPicker() {
    // With no target nothing is written and no signal is sent.
    if (target_ == Target::in)
        setIn(pickDay_, hour24_, minute_);
    else if (target_ == Target::out)
        setOut(pickDay_, hour24_, minute_);
}

void TimeClockEntryFormViewModel::pickDay(const QDate& day) {
    if (!day.isValid())
        return;
    pickDay_ = day;
    applyPicker();
}

void TimeClockEntryFormViewModel::dayEarlier() {
    pickDay(std::max(pickDay_.addDays(-1), firstDay()));
}

void TimeClockEntryFormViewModel::dayLater() {
    const QDate today = services_.now().date();
    // The upper bound is raised to firstDay() if the clock reads earlier than that, because
    // std::clamp needs its low bound not to exceed its high one.
    pickDay(std::clamp(pickDay_.addDays(1), firstDay(), std::max(today, firstDay())));
}

// The hour turns on the 12-hour dial and keeps its half of the day.
void TimeClockEntryFormViewModel::hourUp() {
    // 11 PM is 23, which gives 12 + (11 + 1) % 12 = 12, so it turns to 12 PM on the same day.
    hour24_ = (hour24_ / 12) * 12 + (hour24_ % 12 + 1) % 12;
    applyPicker();
}

void TimeClockEntryFormViewModel::hourDown() {
    // Adding 11 steps back by one without a negative remainder: 12 PM gives 12 + (0 + 11) % 12 =
    // 23, which is 11 PM.
    hour24_ = (hour24_ / 12) * 12 + (hour24_ % 12 + 11) % 12;
    applyPicker();
}

void TimeClockEntryFormViewModel::minutesUp() {
    // The hour doesn't carry: 9:55 becomes 9:00. Minutes aren't rounded to fives either, so 9:07
    // becomes 9:12.
    minute_ = (minute_ + 5) % 60;
    applyPicker();
}

void TimeClockEntryFormViewModel::minutesDown() {
    // Adding 55 is five back within the hour: 0 becomes 55 and 3 becomes 58.
    minute_ = (minute_ + 55) % 60;
    applyPicker();
}

void TimeClockEntryFormViewModel::toggleHalf() {
    // 9 becomes 21 and 21 becomes 9; the day stays the same.
    hour24_ = (hour24_ + 12) % 24;
    applyPicker();
}

bool TimeClockEntryFormViewModel::submit() {
    // Equal times are refused too, while a record without a clock-out passes. After a refusal the
    // times and the open picker stay as they were.
    if (outAt_.isValid() && outAt_ <= inAt_) {
        if (services_.toast)
            services_.toast->error(tr3(QStringLiteral("Clock-out must be after clock-in."),
                                       QStringLiteral("下班時間必須晚於上班時間。"),
                                       QStringLiteral("下班时间必须晚于上班时间。")));
        return false;
    }
    // The picker is closed before submitted goes out, because directly connected listeners run
    // inside that emit and should find the form settled.
    target_ = Target::none;
    emit changed();
    emit submitted(inAt_, outAt_);
    return true;
}

} // namespace glimmerpad::staff
