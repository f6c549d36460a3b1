// The booking's date and time, and the service hours: the warning under the tiles while a line's
// service cannot be booked at its start, and the check before anything is created.

#include "features/booking/presentation/booking_form_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <QLocale>
#include <QStringList>

namespace glimmerpad::booking {

// Holds the booking's date and time and tests each line's start against its service's hours.
// setDateTime is where both pickers end, and it starts refreshHoursHint, which rebuilds the
// warnings in hoursHints_. isSlotAllowed reads the hours again and stops at the first line that
// fails, selecting its guest and showing a toast. Both word the problem through
// serviceHoursMessage, using the locale of the app's language.
QLocale bookingLocale() {
    switch (activeLanguage()) {
    case AppLanguage::TraditionalChinese:
        return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    case AppLanguage::SimplifiedChinese:
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    case AppLanguage::English:
        break;
    }
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// English puts the day half after the time, as in 2:05 PM; the Chinese pattern puts it in front.
QString bookingTimeText(const QTime& time) {
    const bool english = activeLanguage() == AppLanguage::English;
    return bookingLocale().toString(time, english ? QStringLiteral("h:mm AP") : QStringLiteral("AP h:mm"));
}

void BookingFormViewModel::setDateTime(QDate date, QTime time) {
    date_ = date;
    // Seconds are cut, so 10:30:45 is kept as 10:30.
    time_ = QTime(time.hour(), time.minute());
    // A staff conflict was found for the old start and says nothing about the new one.
    conflict_.reset();
    redraw();
    start(refreshHoursHint());
}

QCoro::Task<> BookingFormViewModel::pickDateRun() {
    const std::shared_ptr<bool> alive = alive_;
    if (!ports_.pickDate)
        co_return;
    const QDateTime at = now();
    // The range runs from yesterday to 365 days ahead. A start in the past can therefore be
    // picked, and isSlotAllowed refuses it later.
    const std::optional<QDate> picked = co_await ports_.pickDate(date_, at.addSecs(-24 * 3600).date(), at.addDays(365).date());
    if (!*alive || !picked)
        co_return;
    setDateTime(*picked, time_);
}

QCoro::Task<> BookingFormViewModel::pickTimeRun() {
    const std::shared_ptr<bool> alive = alive_;
    if (!ports_.pickTime)
        co_return;
    const std::optional<QTime> picked = co_await ports_.pickTime(time_);
    if (!*alive || !picked)
        co_return;
    setDateTime(date_, *picked);
}

QString BookingFormViewModel::serviceHoursMessage(const BookingLine& line, const std::vector<ServiceAvailabilityRow>& rows,
                                                  const QDateTime& start) const {
    const QLocale locale = bookingLocale();
    const QString weekday = locale.toString(start.date(), QStringLiteral("dddd"));
    // No window for this weekday means the service is closed that day, which needs a different
    // sentence from a wrong time.
    const std::vector<ServiceWindow> windows = serviceWindowsForWeekday(rows, start.date().dayOfWeek());
    if (windows.empty())
        return tr3("%1 isn't bookable on %2.", "「%1」%2不開放預約。", "「%1」%2不开放预约。").arg(line.service.name, weekday);
    QStringList parts;
    // Minutes count from midnight: 570 gives 9:30. The wrap at 24 turns an end of 1440 into 0:00,
    // where hour 24 would make an invalid QTime.
    const auto at = [&](int m) { return bookingTimeText(QTime(m / 60 % 24, m % 60)); };
    for (const auto& w : windows)
        parts << at(w.startMinute) + QStringLiteral("–") + at(w.endMinute);
    return tr3("%1 is only bookable %2 %3. Pick a time inside that.", "「%1」%2只開放 %3，請改選這個時段內的時間。",
               "「%1」%2只开放 %3，请改选这个时段内的时间。")
        .arg(line.service.name, weekday, parts.join(QStringLiteral(", ")));
}

QCoro::Task<> BookingFormViewModel::refreshHoursHint() {
    const std::shared_ptr<bool> alive = alive_;
    if (!isAppointment() || lines_.empty()) {
        // Redraws only when there was a warning to remove.
        if (!hoursHints_.empty()) {
            hoursHints_.clear();
            redraw();
        }
        co_return;
    }
    // Lines may be added or removed during an await, so the loop walks a copy of the list.
    const std::vector<LinePtr> taken = lines_;
    std::vector<HoursHint> result;
    for (const LinePtr& line : taken) {
        std::vector<ServiceAvailabilityRow> rows;
        if (ports_.serviceHours) {
            try {
                rows = co_await ports_.serviceHours(line->service.id);
            } catch (...) {
                // A failed read counts as no rows, and no rows means no limit, so this line gets
                // no warning.
                rows.clear();
            }
        }
        if (!*alive)
            co_return;
        // Taken after the await, so a time changed meanwhile is the one tested.
        const QDateTime at = startOf(*line);
        // The start is passed as a minute of the day, for example 14:30 as 870, along with its
        // weekday.
        if (!rows.empty() && !isSlotAllowedForService(rows, at.time().hour() * 60 + at.time().minute(), at.date().dayOfWeek()))
            result.push_back({line, serviceHoursMessage(*line, rows, at)});
    }
    // Replaced in one go, so the previous warnings stay up while the reads run.
    hoursHints_ = std::move(result);
    redraw();
}

QCoro::Task<bool> BookingFormViewModel::isSlotAllowed() {
    const std::shared_ptr<bool> alive = alive_;
    if (!isAppointment())
        co_return true;
    // With explicit timing the booking begins at its smallest offset: of 30, 0 and 15 the line at
    // 0 is tested. Equal offsets keep the first line. Otherwise the booking's own start is tested.
    LinePtr earliest;
    if (explicitTiming())
        for (const auto& l : lines_)
            if (!earliest || l->timing->startOffsetMin < earliest->timing->startOffsetMin)
                earliest = l;
    const QDateTime first = earliest ? startOf(*earliest) : scheduledAt();
    if (isAppointmentTimeInPast(first.date(), now(), first.time())) {
        if (earliest) {
            selectGuestNow(earliest->guestIndex);
            toast(ToastKind::error,
                  forGuest(earliest->guestIndex,
                           tr3("%1 would start in the past. Move its start time to now or later.", "「%1」的開始時間已經過了，請改成現在或之後。",
                               "「%1」的开始时间已经过了，请改成现在或之后。")
                               .arg(earliest->service.name)));
        } else {
            toast(ToastKind::error, tr3("Appointment time cannot be in the past", "預約時間不可早於現在", "预约时间不可早于现在"));
        }
        co_return false;
    }
    const std::vector<LinePtr> taken = lines_;
    for (const LinePtr& line : taken) {
        std::vector<ServiceAvailabilityRow> rows;
        if (ports_.serviceHours) {
            try {
                // Read anew instead of trusting hoursHints_, whose refresh may still be running.
                rows = co_await ports_.serviceHours(line->service.id);
            } catch (...) {
                rows.clear();
            }
        }
        // When the form is gone the answer is no, so the caller does not go on to create anything.
        if (!*alive)
            co_return false;
        const QDateTime at = startOf(*line);
        if (!rows.empty() && !isSlotAllowedForService(rows, at.time().hour() * 60 + at.time().minute(), at.date().dayOfWeek())) {
            selectGuestNow(line->guestIndex);
            toast(ToastKind::error, forGuest(line->guestIndex, serviceHoursMessage(*line, rows, at)));
            co_return false;
        }
    }
    co_return true;
}

} // namespace glimmerpad::booking
