#pragma once

#include <QDate>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

namespace glimmerpad {

// How the kit writes a time of day: the device's own choice of the 12- or 24-hour clock. The device
// answers through a source the settings feature may set (the store's clock setting, once it reads
// one); until then it follows the system locale's short time format. Each engine has its own.
class ClockFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool uses24Hour READ uses24Hour NOTIFY changed)
    // Raised at every change (of the clock or of the language): a binding that passes it to
    // format() is written again then.
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    explicit ClockFormat(QObject* parent = nullptr);
    static ClockFormat* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);
    static ClockFormat* of(QQmlEngine& engine);

    // Whether the system locale writes times with a 24-hour clock.
    static bool systemUses24Hour();
    // Where the device's choice comes from; empty: the system locale.
    void setSource(std::function<bool()> uses24Hour);
    // The source's answer changed (the settings feature tells it).
    void refresh() { bump(); }

    bool uses24Hour() const { return source_ ? source_() : systemUses24Hour(); }
    // "09:30" on a 24-hour clock; "9:30 AM" / "上午9:30" on a 12-hour one, in the active language.
    Q_INVOKABLE QString format(int hour, int minute, int revision = 0) const;
    // The same on the given clock.
    Q_INVOKABLE QString formatOn(int hour, int minute, bool use24Hour, int revision = 0) const;
    int revision() const { return revision_; }
    static QString formatWith(int hour, int minute, bool use24Hour);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bump() {
        ++revision_;
        emit changed();
    }

    std::function<bool()> source_;
    int revision_ = 0;
};

// One month of the kit's date picker: a first and a last day, the day it opens on, and an optional
// rule of which days can be picked; every other day is shown and cannot be tapped. Weeks run Sunday
// to Saturday.
//
// It picks in one of three ways. Confirm: the days of the month, the picked one written out on top,
// "OK" answers it. Day and Week: the month as six whole weeks (42 days, the neighbouring months'
// days in faint numbers), English texts in every language, and a tap answers at once: Day the day
// tapped, Week the Sunday of the row tapped. The day it opens on is marked as the current one.
class DatePickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
    Q_PROPERTY(QDate firstDate READ firstDate WRITE setFirstDate NOTIFY changed)
    Q_PROPERTY(QDate lastDate READ lastDate WRITE setLastDate NOTIFY changed)
    Q_PROPERTY(QDate today READ today WRITE setToday NOTIFY changed)
    Q_PROPERTY(QDate month READ month NOTIFY changed)
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY changed)
    Q_PROPERTY(QString pickedTitle READ pickedTitle NOTIFY changed)
    Q_PROPERTY(QStringList weekdayInitials READ weekdayInitials NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
    Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
    Q_PROPERTY(QVariant picked READ pickedValue NOTIFY changed)
    Q_PROPERTY(int cellCount READ cellCount NOTIFY changed)
    // A rule from QML: a function of a date that answers whether it can be picked.
    Q_PROPERTY(QJSValue selectableRule READ selectableRule WRITE setSelectableRule NOTIFY changed)

public:
    enum class Mode { Confirm, Day, Week };
    Q_ENUM(Mode)

    explicit DatePickerModel(QObject* parent = nullptr);

    Mode mode() const { return mode_; }
    void setMode(Mode m);
    bool grid() const { return mode_ != Mode::Confirm; }

    QDate firstDate() const { return first_; }
    void setFirstDate(const QDate& d);
    QDate lastDate() const { return last_; }
    void setLastDate(const QDate& d);
    QDate today() const { return today_; }
    void setToday(const QDate& d);
    void setSelectable(std::function<bool(const QDate&)> rule);
    QJSValue selectableRule() const { return jsRule_; }
    void setSelectableRule(const QJSValue& rule);

    // Opens on the month of `initial` (kept between the first and the last day), with that day
    // picked when it can be picked.
    Q_INVOKABLE void open(const QDate& initial);

    QDate month() const { return month_; }
    QString monthTitle() const;
    // The picked day written out ("Wed, Mar 5, 2025"), or "Select date" while none is.
    QString pickedTitle() const;
    QStringList weekdayInitials() const;
    bool canGoBack() const;
    bool canGoForward() const;
    bool canApply() const { return picked_.isValid(); }
    QVariant pickedValue() const { return picked_.isValid() ? QVariant(picked_) : QVariant(); }
    QDate picked() const { return picked_; }
    bool selectable(const QDate& day) const;

    int cellCount() const;
    int rowCount() const { return cellCount() / 7; }
    // The first date of the grid: the Sunday on or before the 1st of the month on display.
    QDate gridStart() const;
    // A cell of the month grid, row by row: day (0 for an empty cell), date, iso (the date as
    // yyyy-MM-dd text), disabled, today, picked, and in Day and Week: inMonth, current (the day it
    // opened on).
    Q_INVOKABLE QVariantMap cellAt(int index) const;
    // A row of the Week grid: sunday, enabled, selected (its Sunday is the current day), hasToday.
    Q_INVOKABLE QVariantMap weekAt(int row) const;
    // A tap on a row in Week; true when it answered.
    Q_INVOKABLE bool tapWeek(int row);
    Q_INVOKABLE void back();
    Q_INVOKABLE void forward();
    // A tap on a day; true when it was picked.
    Q_INVOKABLE bool tap(const QDate& day);
    // A tap on the cell at that index of cellAt. The screen names the cell, never its date: QML holds a
    // date as the midnight that starts it in UTC, which a zone west of UTC reads back as the day before.
    Q_INVOKABLE bool tapCell(int index);
    Q_INVOKABLE void apply();
    Q_INVOKABLE void cancel();

signals:
    void changed();
    // The day as yyyy-MM-dd text (QVariant::toDate reads it), or an invalid value when the picker was
    // cancelled. Text, not a date: QML would hold a date as the midnight that starts it in UTC, and
    // give it back as the day before in a zone west of UTC.
    void finished(const QVariant& day);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDate clamp(const QDate& day) const;
    bool inRange(const QDate& day) const;

    Mode mode_ = Mode::Confirm;
    QDate current_;
    QDate first_;
    QDate last_;
    QDate today_;
    QDate month_;
    QDate picked_;
    std::function<bool(const QDate&)> rule_;
    QJSValue jsRule_;
};

// The kit's month picker: the twelve months of one year at a time ("Jan" to "Dec", English in every
// language), the months that touch the first and last day enabled, the current month marked, and
// a tap answering the 1st of the month tapped.
class MonthPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int year READ year NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)

public:
    explicit MonthPickerModel(QObject* parent = nullptr);

    void setBounds(const QDate& first, const QDate& last);
    void setToday(const QDate& d);
    // Shows the year of `current`, whose month is the selected one.
    void open(const QDate& current);

    int year() const { return year_; }
    bool canGoBack() const { return first_.isValid() && first_.year() < year_; }
    bool canGoForward() const { return last_.isValid() && year_ < last_.year(); }
    bool monthEnabled(int month) const;
    // Month 1 to 12 of the year on display: label, enabled, selected, today.
    Q_INVOKABLE QVariantMap monthAt(int month) const;
    Q_INVOKABLE void back();
    Q_INVOKABLE void forward();
    // A tap on a month; true when it answered.
    Q_INVOKABLE bool tap(int month);
    Q_INVOKABLE void cancel();

signals:
    void changed();
    // The 1st of the month as yyyy-MM-dd text, or an invalid value when the picker was cancelled.
    void finished(const QVariant& day);

private:
    QDate first_;
    QDate last_;
    QDate current_;
    QDate today_;
    int year_ = 2000;
};

// The kit's time picker: an hour and a minute, on the device's clock, or always on the 12-hour
// clock (with AM and PM), or always on the 24-hour clock.
class TimePickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Set as open() sets them (an hour of 24 is midnight).
    Q_PROPERTY(int hour READ hour WRITE setHour NOTIFY changed)
    Q_PROPERTY(int minute READ minute WRITE setMinute NOTIFY changed)
    Q_PROPERTY(Cycle cycle READ cycle WRITE setCycle NOTIFY changed)
    Q_PROPERTY(bool uses24Hour READ uses24Hour NOTIFY changed)
    // The device's own clock, for the Device cycle.
    Q_PROPERTY(bool deviceUses24Hour READ deviceUses24Hour WRITE setDeviceUses24Hour NOTIFY changed)
    Q_PROPERTY(bool pm READ pm NOTIFY changed)
    Q_PROPERTY(QString hourText READ hourText NOTIFY changed)
    Q_PROPERTY(QString minuteText READ minuteText NOTIFY changed)
    // The time as the clock writes it ("23:05", "9:30 PM", "下午9:30").
    Q_PROPERTY(QString shownText READ shownText NOTIFY changed)
    Q_PROPERTY(QString amText READ amText NOTIFY changed)
    Q_PROPERTY(QString pmText READ pmText NOTIFY changed)
    // The hours offered, in order: 1 to 12 on the 12-hour clock (12 first), 0 to 23 on the 24-hour one.
    Q_PROPERTY(QVariantList hourChoices READ hourChoices NOTIFY changed)

public:
    enum class Cycle { Device, Force12Hour, Force24Hour };
    Q_ENUM(Cycle)

    explicit TimePickerModel(QObject* parent = nullptr);

    // Opens at the time; an hour of 24 (a day's end, minute 1440) opens at midnight.
    Q_INVOKABLE void open(int hour, int minute);
    // The device's clock, when the cycle asks for it.
    void setDeviceUses24Hour(bool value);
    bool deviceUses24Hour() const { return device24_; }

    int hour() const { return hour_; }
    int minute() const { return minute_; }
    void setHour(int hour) { open(hour, minute_); }
    void setMinute(int minute) { open(hour_, minute); }
    Cycle cycle() const { return cycle_; }
    void setCycle(Cycle c);
    bool uses24Hour() const;
    bool pm() const { return hour_ >= 12; }
    QString hourText() const;
    QString minuteText() const;
    QString shownText() const;
    QString amText() const;
    QString pmText() const;
    QVariantList hourChoices() const;

    // An hour as offered (1 to 12 keeps the half of the day; 0 to 23 is taken as it is).
    Q_INVOKABLE void pickHour(int shown);
    Q_INVOKABLE void pickMinute(int minute);
    // One minute up or down, across the hour and the day.
    Q_INVOKABLE void stepMinute(int delta);
    Q_INVOKABLE void setPm(bool pm);
    Q_INVOKABLE bool hourShown(int shown) const;
    Q_INVOKABLE void apply();
    Q_INVOKABLE void cancel();

signals:
    void changed();
    // {hour, minute}, or an invalid value when the picker was cancelled.
    void finished(const QVariant& time);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int hour_ = 0;
    int minute_ = 0;
    Cycle cycle_ = Cycle::Device;
    bool device24_ = false;
};

} // namespace glimmerpad
