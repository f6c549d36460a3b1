#pragma once

#include "shared/ui/screen_services.h"

#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace glimmerpad::staff {

// The form that adds a missed clock record or corrects one. It ends with `submitted` (the clock-in
// and the clock-out, or an invalid clock-out for an open record); its owner closes it otherwise.
// The picker under the fields changes one of the two times: a day, an hour on the 12-hour clock
// (in every language), minutes in steps of five, and AM or PM.
class TimeClockEntryFormViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The time clock manager owns its form")
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(QDateTime inAt READ inAt NOTIFY changed)
    Q_PROPERTY(QVariant outAt READ outAt NOTIFY changed)
    Q_PROPERTY(QString inText READ inText NOTIFY changed)
    Q_PROPERTY(QString outText READ outText NOTIFY changed)
    Q_PROPERTY(bool hasOut READ hasOut NOTIFY changed)
    // The picker: which time it changes ("", "in" or "out"), the day and the time it shows.
    Q_PROPERTY(QString pickerTarget READ pickerTarget NOTIFY changed)
    Q_PROPERTY(QDate pickerDay READ pickerDay NOTIFY changed)
    // "Mar 5, 2025": the design's fixed English pattern.
    Q_PROPERTY(QString pickerDayText READ pickerDayText NOTIFY changed)
    Q_PROPERTY(QString pickerTimeText READ pickerTimeText NOTIFY changed)
    Q_PROPERTY(QString pickerHalfText READ pickerHalfText NOTIFY changed)

public:
    // The services give the clock, and the toast a refused save shows on.
    explicit TimeClockEntryFormViewModel(ScreenServices services = {}, QObject* parent = nullptr);

    // A new record starts at the last quarter hour before now (the form's clock when none is given),
    // without a clock-out.
    void startNew(const QDateTime& now = QDateTime());
    // A correction starts from the record's times; an invalid clock-out is an open record.
    void startEdit(const QDateTime& inAt, const QDateTime& outAt);

    bool editing() const { return editing_; }
    QDateTime inAt() const { return inAt_; }
    QVariant outAt() const { return outAt_.isValid() ? QVariant(outAt_) : QVariant(); }
    bool hasOut() const { return outAt_.isValid(); }
    // "MMM d · h:mm AP": the design's fixed English pattern whatever the language.
    QString inText() const;
    QString outText() const;
    QString pickerTarget() const;
    QDate pickerDay() const { return pickDay_; }
    QString pickerDayText() const;
    // The first day the picker offers; the last is today.
    static QDate firstDay() { return QDate(2024, 1, 1); }
    // "9:05": the picker's hour and minutes; "AM" or "PM".
    QString pickerTimeText() const;
    QString pickerHalfText() const;

    // A picked date and time (seconds zero) replaces the value.
    Q_INVOKABLE void setIn(const QDate& date, int hour, int minute);
    Q_INVOKABLE void setOut(const QDate& date, int hour, int minute);
    Q_INVOKABLE void clearOut();
    // The picker opens on the clock-in, or on the clock-out (the clock-in's time while none is set).
    Q_INVOKABLE void editIn();
    Q_INVOKABLE void editOut();
    Q_INVOKABLE void closePicker();
    Q_INVOKABLE void pickDay(const QDate& day);
    // A day earlier or later, kept between the first day and today.
    Q_INVOKABLE void dayEarlier();
    Q_INVOKABLE void dayLater();
    Q_INVOKABLE void hourUp();
    Q_INVOKABLE void hourDown();
    Q_INVOKABLE void minutesUp();
    Q_INVOKABLE void minutesDown();
    Q_INVOKABLE void toggleHalf();
    // Refuses a clock-out that is not after the clock-in (an error toast), else submits.
    Q_INVOKABLE bool submit();

signals:
    void changed();
    void submitted(const QDateTime& inAt, const QDateTime& outAt);

private:
    enum class Target { none, in, out };
    void openPicker(Target target, const QDateTime& start);
    void applyPicker();

    ScreenServices services_;
    bool editing_ = false;
    QDateTime inAt_;
    QDateTime outAt_;
    Target target_ = Target::none;
    QDate pickDay_;
    int hour24_ = 0;
    int minute_ = 0;
};

} // namespace glimmerpad::staff
