#pragma once

#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::staff {

// The form that adds a missed clock record or corrects one. It ends with `submitted` (the clock-in
// and the clock-out, or an invalid clock-out for an open record) or, from the back control, with nothing.
class TimeClockEntryFormViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(QString staffName READ staffName WRITE setStaffName NOTIFY changed)
    Q_PROPERTY(QDateTime inAt READ inAt NOTIFY changed)
    Q_PROPERTY(QVariant outAt READ outAt NOTIFY changed)
    Q_PROPERTY(QString inText READ inText NOTIFY changed)
    Q_PROPERTY(QString outText READ outText NOTIFY changed)
    Q_PROPERTY(bool hasOut READ hasOut NOTIFY changed)

public:
    explicit TimeClockEntryFormViewModel(QObject* parent = nullptr);

    // A new record starts at the last quarter hour before `now`, without a clock-out.
    Q_INVOKABLE void startNew(const QDateTime& now = QDateTime());
    // A correction starts from the record's times; an invalid clock-out is an open record.
    Q_INVOKABLE void startEdit(const QDateTime& inAt, const QDateTime& outAt);

    bool editing() const { return editing_; }
    QString staffName() const { return staffName_; }
    void setStaffName(const QString& name);
    QDateTime inAt() const { return inAt_; }
    QVariant outAt() const { return outAt_.isValid() ? QVariant(outAt_) : QVariant(); }
    bool hasOut() const { return outAt_.isValid(); }
    // "MMM d · h:mm a" in English whatever the language.
    QString inText() const;
    QString outText() const;

    // A picked date and time (seconds zero) replaces the value.
    Q_INVOKABLE void setIn(const QDate& date, int hour, int minute);
    Q_INVOKABLE void setOut(const QDate& date, int hour, int minute);
    Q_INVOKABLE void clearOut();
    // Refuses a clock-out that is not after the clock-in (an error toast), else submits.
    Q_INVOKABLE bool submit();

signals:
    void changed();
    void submitted(const QDateTime& inAt, const QDateTime& outAt);

private:
    bool editing_ = false;
    QString staffName_;
    QDateTime inAt_;
    QDateTime outAt_;
};

} // namespace glimmerpad::staff
