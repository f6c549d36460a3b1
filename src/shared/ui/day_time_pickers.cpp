/*
 * Formats clock times and drives three picker models that choose a day, a month or a time for QML.
 * The owner sets bounds, rules and mode, then calls open(); taps and steps change plain members
 * and emit changed, and titles and cells are worked out afresh whenever QML reads them. A result
 * leaves through finished: a value from a tap or apply(), an invalid QVariant from cancel().
 * ClockFormat, the day picker and the time picker filter the application's events to renew their
 * texts after a language change; the month picker has only fixed English labels and does not. The
 * time picker writes its text with ClockFormat::formatWith(), so both follow one set of rules.
 */
#include "shared/ui/day_time_pickers.h"

#include "core/utils/date_time_text.h"
#include "shared/l10n/app_localizations.h"
#include "shared/l10n/locale_resolution.h"
#include "shared/platform/engine_singletons.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJSEngine>
#include <QLocale>
#include <QQmlEngine>

#include <algorithm>

namespace glimmerpad {

namespace {

// A picked day as the pickers answer it: text that passes through QML as it is.
QVariant pickedDayText(const QDate& day) {
    // An invalid day would become an empty string, not an invalid QVariant, so it has to be ruled
    // out before the call, as canApply() does for apply().
    return day.toString(Qt::ISODate);
}

// Checking the watched object as well as the type keeps a model from reacting to a LanguageChange
// sent to some other object it may filter.
bool isLanguageChange(QObject* watched, QEvent* event) {
    return event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance();
}

// Without an application object no filter is installed and the model simply keeps its texts. Qt
// drops the filter by itself when the model is destroyed.
void followLanguage(QObject* model) {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(model);
}

const char* const kMonthAbbreviations[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Clamping keeps the index inside the table: 0 gives "Jan" and 13 gives "Dec".
QString monthAbbreviation(int month) {
    return QString::fromLatin1(kMonthAbbreviations[std::clamp(month, 1, 12) - 1]);
}

// The width of 2 is a minimum: 5 becomes "05", while a number with more digits is written in full.
QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

// ---------------------------------------------------------------------------------------------

ClockFormat::ClockFormat(QObject* parent) : QObject(parent) {
    followLanguage(this);
}

// The QML engine calls this to make its singleton and takes ownership of the object returned,
// hence no parent.
ClockFormat* ClockFormat::create(QQmlEngine*, QJSEngine*) {
    return new ClockFormat();
}

ClockFormat* ClockFormat::of(QQmlEngine& engine) {
    return engineSingleton<ClockFormat>(engine, "ClockFormat");
}

// Qt marks AM/PM in a time pattern with the letter a in either case, so "h:mm AP" means a 12-hour
// clock and "HH:mm" a 24-hour one.
bool ClockFormat::systemUses24Hour() {
    const QString pattern = QLocale::system().timeFormat(QLocale::ShortFormat);
    return !pattern.contains(QLatin1Char('a'), Qt::CaseInsensitive);
}

void ClockFormat::setSource(std::function<bool()> uses24Hour) {
    source_ = std::move(uses24Hour);
    bump();
}

// The unnamed revision has no part in the result; it is there so that a QML binding passing it
// depends on the property and runs again.
QString ClockFormat::format(int hour, int minute, int) const {
    return formatWith(hour, minute, uses24Hour());
}

QString ClockFormat::formatOn(int hour, int minute, bool use24Hour, int) const {
    return formatWith(hour, minute, use24Hour);
}

QString ClockFormat::formatWith(int hour, int minute, bool use24Hour) {
    // Wraps any hour into 0 to 23, negative ones too: 24 becomes 0, and -1 becomes (-1 + 24) % 24
    // = 23. The minute is not wrapped and has to be 0 to 59 already, as QTime(9, 60) is invalid.
    hour = ((hour % 24) + 24) % 24;
    if (use24Hour)
        return twoDigits(hour) + QLatin1Char(':') + twoDigits(minute);
    return timeText(QTime(hour, minute), activeLanguage());
}

bool ClockFormat::eventFilter(QObject* watched, QEvent* event) {
    if (isLanguageChange(watched, event))
        bump();
    // The base filter returns false, so the event still reaches the application and the other
    // filters.
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

DatePickerModel::DatePickerModel(QObject* parent) : QObject(parent), today_(QDate::currentDate()) {
    followLanguage(this);
    // Gives month_ a valid value before QML calls open(). The mode is still Confirm here, so today
    // also becomes the picked day.
    open(today_);
}

bool DatePickerModel::eventFilter(QObject* watched, QEvent* event) {
    if (isLanguageChange(watched, event))
        emit changed();
    return QObject::eventFilter(watched, event);
}

// Call open() after switching to Day or Week: current_, the marked day, is set only in that branch
// of open().
void DatePickerModel::setMode(Mode m) {
    mode_ = m;
    emit changed();
}

// An invalid date removes the bound. Set bounds before open(), which fits the starting day to
// them; this setter moves neither the month on display nor the picked day.
void DatePickerModel::setFirstDate(const QDate& d) {
    first_ = d;
    emit changed();
}

void DatePickerModel::setLastDate(const QDate& d) {
    last_ = d;
    emit changed();
}

void DatePickerModel::setToday(const QDate& d) {
    today_ = d;
    emit changed();
}

void DatePickerModel::setSelectable(std::function<bool(const QDate&)> rule) {
    rule_ = std::move(rule);
    // A pick that the new rule refuses is dropped, which also turns canApply() off.
    if (picked_.isValid() && !selectable(picked_))
        picked_ = QDate();
    emit changed();
}

void DatePickerModel::setSelectableRule(const QJSValue& rule) {
    // Stored before setSelectable() runs, because that call tests the picked day at once and the
    // lambda reads jsRule_ at the time it is called.
    jsRule_ = rule;
    if (rule.isCallable()) {
        setSelectable([this](const QDate& day) {
            QJSValue fn = jsRule_;
            QJSEngine* engine = qjsEngine(this);
            // An object that belongs to no QML engine has no way to build the argument, so the
            // rule then lets the day pass.
            if (!engine)
                return true;
            // Local noon, not a bare date, so that JavaScript's local getters see the same
            // calendar day, well clear of midnight.
            return fn.call({engine->toScriptValue(QDateTime(day, QTime(12, 0)))}).toBool();
        });
    } else {
        setSelectable({});
    }
}

// With bounds of 10 and 20 March, 5 March becomes 10 March and 25 March becomes 20 March. An
// invalid day starts from today, and an invalid bound leaves its side open.
QDate DatePickerModel::clamp(const QDate& day) const {
    QDate d = day.isValid() ? day : today_;
    if (first_.isValid() && d < first_)
        d = first_;
    if (last_.isValid() && d > last_)
        d = last_;
    return d;
}

void DatePickerModel::open(const QDate& initial) {
    // Day and Week only mark the opening day and pick nothing, as a tap answers at once. The day
    // is not clamped here, so the month shown may lie outside the bounds.
    if (grid()) {
        current_ = initial.isValid() ? initial : today_;
        month_ = QDate(current_.year(), current_.month(), 1);
        picked_ = QDate();
        emit changed();
        return;
    }
    const QDate start = clamp(initial);
    month_ = QDate(start.year(), start.month(), 1);
    // A day within the bounds can still be refused by the rule; the month then opens with nothing
    // picked and apply() does nothing.
    picked_ = selectable(start) ? start : QDate();
    emit changed();
}

bool DatePickerModel::inRange(const QDate& day) const {
    // Both bounds are inclusive. Their validity is tested first because an invalid QDate sorts
    // before every real one, so a missing last day would otherwise refuse all days.
    return day.isValid() && !(first_.isValid() && day < first_) && !(last_.isValid() && day > last_);
}

bool DatePickerModel::selectable(const QDate& day) const {
    // The range is tested first, so the rule is asked only about valid days within the bounds.
    return inRange(day) && (!rule_ || rule_(day));
}

QString DatePickerModel::monthTitle() const {
    if (grid())
        return monthAbbreviation(month_.month()) + QLatin1Char(' ') + QString::number(month_.year());
    return dateText(month_, DateTimePattern::MonthYear, activeLanguage());
}

QString DatePickerModel::pickedTitle() const {
    if (!picked_.isValid())
        return tr3(QStringLiteral("Select date"), QStringLiteral("選擇日期"), QStringLiteral("选择日期"));
    return dateText(picked_, DateTimePattern::WeekdayDate, activeLanguage());
}

QStringList DatePickerModel::weekdayInitials() const {
    if (grid())
        return {QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("W"),
                QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("S")};
    const QLocale locale(localeNameOf(activeLanguage()));
    QStringList out;
    // Qt numbers the days from Monday as 1 to Sunday as 7; starting at 7 lines the initials up
    // with the Sunday-first columns.
    for (int d : {7, 1, 2, 3, 4, 5, 6})
        out << locale.dayName(d, QLocale::NarrowFormat);
    return out;
}

bool DatePickerModel::canGoBack() const {
    return !first_.isValid() || month_ > QDate(first_.year(), first_.month(), 1);
}

bool DatePickerModel::canGoForward() const {
    // month_ is the 1st of its month, so it is compared with the 1st of the last day's month.
    // Against a last day of 15 March itself, 1 March would count as earlier and allow a step into
    // April.
    return !last_.isValid() || month_ < QDate(last_.year(), last_.month(), 1);
}

void DatePickerModel::back() {
    if (!canGoBack())
        return;
    month_ = month_.addMonths(-1);
    emit changed();
}

void DatePickerModel::forward() {
    if (!canGoForward())
        return;
    month_ = month_.addMonths(1);
    emit changed();
}

QDate DatePickerModel::gridStart() const {
    // The remainder turns Sunday's 7 into 0, so a month starting on Sunday needs no step back. 1
    // March 2025 is a Saturday (6), which gives 23 February.
    return month_.addDays(-(month_.dayOfWeek() % 7));
}

int DatePickerModel::cellCount() const {
    if (grid())
        return 42;
    // Leading blanks plus days, rounded up to whole weeks: March 2025 has 6 blanks and 31 days,
    // (31 + 6 + 6) / 7 * 7 = 42. February 2026 starts on a Sunday and needs just 28.
    return (month_.daysInMonth() + month_.dayOfWeek() % 7 + 6) / 7 * 7;
}

QVariantMap DatePickerModel::cellAt(int index) const {
    QVariantMap cell;
    if (grid()) {
        // An index outside 0 to 41 gives the nearest end cell here, not an empty one as in
        // Confirm.
        const QDate date = gridStart().addDays(std::clamp(index, 0, 41));
        const bool inMonth = date.month() == month_.month() && date.year() == month_.year();
        cell.insert(QStringLiteral("day"), date.day());
        cell.insert(QStringLiteral("date"), date);
        cell.insert(QStringLiteral("iso"), date.toString(Qt::ISODate));
        cell.insert(QStringLiteral("inMonth"), inMonth);
        // In Week the whole row is the target, so a day takes its row's state: one outside the
        // bounds stays enabled if its row reaches inside them, and the selectable rule is not
        // asked.
        cell.insert(QStringLiteral("disabled"), mode_ == Mode::Week ? !weekAt(index / 7).value(QStringLiteral("enabled")).toBool()
                                                                    : !selectable(date));
        cell.insert(QStringLiteral("today"), date == today_);
        cell.insert(QStringLiteral("current"), date == current_);
        cell.insert(QStringLiteral("picked"), false);
        return cell;
    }
    // Skips the blanks before the 1st: in March 2025 index 6 gives 6 - 6 + 1 = 1, and index 0
    // gives -5, an empty cell.
    const int day = index - month_.dayOfWeek() % 7 + 1;
    if (index < 0 || day < 1 || day > month_.daysInMonth()) {
        cell.insert(QStringLiteral("day"), 0);
        return cell;
    }
    const QDate date(month_.year(), month_.month(), day);
    cell.insert(QStringLiteral("day"), day);
    cell.insert(QStringLiteral("date"), date);
    cell.insert(QStringLiteral("iso"), date.toString(Qt::ISODate));
    cell.insert(QStringLiteral("disabled"), !selectable(date));
    cell.insert(QStringLiteral("today"), date == today_);
    cell.insert(QStringLiteral("picked"), date == picked_);
    return cell;
}

bool DatePickerModel::tap(const QDate& day) {
    // Week answers by row through tapWeek(), so single days are refused there.
    if (!selectable(day) || mode_ == Mode::Week)
        return false;
    picked_ = day;
    emit changed();
    // Day answers at once, after changed, so that a listener to finished finds the new pick in
    // place. Confirm waits for apply().
    if (mode_ == Mode::Day)
        emit finished(pickedDayText(day));
    return true;
}

bool DatePickerModel::tapCell(int index) {
    // An empty cell has no "date" entry, so the lookup yields an invalid date and the tap is
    // refused.
    const QDate day = cellAt(index).value(QStringLiteral("date")).toDate();
    return day.isValid() && tap(day);
}

QVariantMap DatePickerModel::weekAt(int row) const {
    const QDate sunday = gridStart().addDays(7 * std::clamp(row, 0, 5));
    const QDate saturday = sunday.addDays(6);
    QVariantMap week;
    week.insert(QStringLiteral("sunday"), sunday);
    // A row that only partly lies between the bounds can be chosen.
    week.insert(QStringLiteral("enabled"),
                !(first_.isValid() && saturday < first_) && !(last_.isValid() && sunday > last_));
    // A row is marked only if the picker was opened on its Sunday: opening on 2 March 2025 marks
    // that week, opening on Wednesday 5 March marks none.
    week.insert(QStringLiteral("selected"), sunday == current_);
    week.insert(QStringLiteral("hasToday"), today_ >= sunday && today_ <= saturday);
    return week;
}

bool DatePickerModel::tapWeek(int row) {
    // The row is checked here because weekAt() clamps it: row 9 would otherwise answer with the
    // Sunday of row 5.
    if (mode_ != Mode::Week || row < 0 || row > 5)
        return false;
    const QVariantMap week = weekAt(row);
    if (!week.value(QStringLiteral("enabled")).toBool())
        return false;
    emit finished(pickedDayText(week.value(QStringLiteral("sunday")).toDate()));
    return true;
}

void DatePickerModel::apply() {
    if (canApply())
        emit finished(pickedDayText(picked_));
}

void DatePickerModel::cancel() {
    emit finished(QVariant());
}

// ---------------------------------------------------------------------------------------------

MonthPickerModel::MonthPickerModel(QObject* parent)
    : QObject(parent), current_(QDate::currentDate()), today_(QDate::currentDate()), year_(current_.year()) {}

// An invalid bound disables no month, but it also keeps the year from moving that way, since
// canGoBack() and canGoForward() ask for a valid one.
void MonthPickerModel::setBounds(const QDate& first, const QDate& last) {
    first_ = first;
    last_ = last;
    emit changed();
}

void MonthPickerModel::setToday(const QDate& d) {
    today_ = d;
    emit changed();
}

void MonthPickerModel::open(const QDate& current) {
    current_ = current.isValid() ? current : today_;
    year_ = current_.year();
    emit changed();
}

bool MonthPickerModel::monthEnabled(int month) const {
    if (month < 1 || month > 12)
        return false;
    const QDate firstDay(year_, month, 1);
    const QDate lastDay = firstDay.addMonths(1).addDays(-1);
    // A month is enabled if any of its days lies within the bounds. With a first day of 15 March,
    // March passes because it ends on the 31st, while February ends too early.
    return !(first_.isValid() && lastDay < first_) && !(last_.isValid() && firstDay > last_);
}

QVariantMap MonthPickerModel::monthAt(int month) const {
    QVariantMap cell;
    // The label clamps its month but monthEnabled() does not, so month 13 reads "Dec" and is
    // disabled.
    cell.insert(QStringLiteral("label"), monthAbbreviation(month));
    cell.insert(QStringLiteral("enabled"), monthEnabled(month));
    cell.insert(QStringLiteral("selected"), year_ == current_.year() && month == current_.month());
    cell.insert(QStringLiteral("today"), year_ == today_.year() && month == today_.month());
    return cell;
}

void MonthPickerModel::back() {
    if (!canGoBack())
        return;
    --year_;
    emit changed();
}

void MonthPickerModel::forward() {
    if (!canGoForward())
        return;
    ++year_;
    emit changed();
}

bool MonthPickerModel::tap(int month) {
    // This also turns away numbers outside 1 to 12, so the date built below is a real one.
    if (!monthEnabled(month))
        return false;
    emit finished(pickedDayText(QDate(year_, month, 1)));
    return true;
}

void MonthPickerModel::cancel() {
    emit finished(QVariant());
}

// ---------------------------------------------------------------------------------------------

TimePickerModel::TimePickerModel(QObject* parent) : QObject(parent), device24_(ClockFormat::systemUses24Hour()) {
    followLanguage(this);
}

bool TimePickerModel::eventFilter(QObject* watched, QEvent* event) {
    if (isLanguageChange(watched, event))
        emit changed();
    return QObject::eventFilter(watched, event);
}

void TimePickerModel::open(int hour, int minute) {
    // The hour wraps while the minute is clamped: open(24, 0) gives 00:00 and open(-1, 75) gives
    // 23:59. setHour() and setMinute() come through here too.
    hour_ = ((hour % 24) + 24) % 24;
    minute_ = std::clamp(minute, 0, 59);
    emit changed();
}

// The constructor takes the system locale's answer once; a later change of the device's clock has
// to be passed in here.
void TimePickerModel::setDeviceUses24Hour(bool value) {
    device24_ = value;
    emit changed();
}

void TimePickerModel::setCycle(Cycle c) {
    cycle_ = c;
    emit changed();
}

bool TimePickerModel::uses24Hour() const {
    switch (cycle_) {
    case Cycle::Force12Hour:
        return false;
    case Cycle::Force24Hour:
        return true;
    case Cycle::Device:
        break;
    }
    return device24_;
}

QString TimePickerModel::hourText() const {
    if (uses24Hour())
        return twoDigits(hour_);
    // On the 12-hour clock both 0 and 12 leave 0 and are shown as 12, while 13 is shown as 1.
    const int h = hour_ % 12;
    return QString::number(h == 0 ? 12 : h);
}

QString TimePickerModel::minuteText() const {
    return twoDigits(minute_);
}

QString TimePickerModel::shownText() const {
    return ClockFormat::formatWith(hour_, minute_, uses24Hour());
}

QString TimePickerModel::amText() const {
    return tr3(QStringLiteral("AM"), QStringLiteral("上午"), QStringLiteral("上午"));
}

QString TimePickerModel::pmText() const {
    return tr3(QStringLiteral("PM"), QStringLiteral("下午"), QStringLiteral("下午"));
}

QVariantList TimePickerModel::hourChoices() const {
    QVariantList out;
    if (uses24Hour()) {
        for (int h = 0; h < 24; ++h)
            out << h;
    } else {
        // 12 leads because it stands for the first hour of each half day. These are the numbers
        // that pickHour() and hourShown() expect back.
        out << 12;
        for (int h = 1; h < 12; ++h)
            out << h;
    }
    return out;
}

bool TimePickerModel::hourShown(int shown) const {
    if (uses24Hour())
        return shown == hour_;
    const int h = hour_ % 12;
    return shown == (h == 0 ? 12 : h);
}

void TimePickerModel::pickHour(int shown) {
    if (uses24Hour()) {
        if (shown < 0 || shown > 23)
            return;
        hour_ = shown;
    } else {
        if (shown < 1 || shown > 12)
            return;
        // The remainder turns 12 into 0 before the current half of the day is added: 12 gives 0 in
        // the morning and 12 in the afternoon, and 9 in the afternoon gives 21.
        hour_ = (shown % 12) + (pm() ? 12 : 0);
    }
    emit changed();
}

void TimePickerModel::pickMinute(int minute) {
    if (minute < 0 || minute > 59)
        return;
    minute_ = minute;
    emit changed();
}

void TimePickerModel::stepMinute(int delta) {
    // Counts in minutes of the day and wraps at 1440 both ways: 23:59 plus 1 gives 0, or 00:00,
    // and 00:00 minus 1 gives 1439, or 23:59.
    const int total = (((hour_ * 60 + minute_ + delta) % 1440) + 1440) % 1440;
    hour_ = total / 60;
    minute_ = total % 60;
    emit changed();
}

void TimePickerModel::setPm(bool value) {
    // Needed to keep the hour within 0 to 23: without it, asking for PM at 13 would give 25. Past
    // this check the half really changes, so 9 becomes 21 and 21 becomes 9.
    if (value == pm())
        return;
    hour_ = value ? hour_ + 12 : hour_ - 12;
    emit changed();
}

void TimePickerModel::apply() {
    // The hour goes out as 0 to 23 whichever clock is shown.
    emit finished(QVariantMap{{QStringLiteral("hour"), hour_}, {QStringLiteral("minute"), minute_}});
}

void TimePickerModel::cancel() {
    emit finished(QVariant());
}

} // namespace glimmerpad
