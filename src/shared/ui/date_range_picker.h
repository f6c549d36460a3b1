#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace glimmerpad {

// The start-end range with a preset name of the ticket list's date menu; its week runs Monday to today.
namespace date_ranges {
struct DateRange {
    QDate start;
    QDate end;
    QString preset; // "today", "yesterday", "thisWeek", "thisMonth" or "custom"
};
DateRange dateRangeToday(const QDate& today);
DateRange dateRangeYesterday(const QDate& today);
DateRange dateRangeThisWeek(const QDate& today);
DateRange dateRangeThisMonth(const QDate& today);
DateRange dateRangeFromPicker(const QDateTime& start, const QDateTime& end);
} // namespace date_ranges

// The two-month date range picker: a first and a last day tapped in any order, previewed while
// the mouse moves, applied as a range of whole days.
class DateRangePickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDate firstSelectable READ firstSelectable WRITE setFirstSelectable NOTIFY changed)
    Q_PROPERTY(QDate lastSelectable READ lastSelectable WRITE setLastSelectable NOTIFY changed)
    Q_PROPERTY(QDate today READ today WRITE setToday NOTIFY changed)
    Q_PROPERTY(QDate leftMonth READ leftMonth NOTIFY changed)
    Q_PROPERTY(QDate rightMonth READ rightMonth NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
    Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
    Q_PROPERTY(QVariant start READ startValue NOTIFY changed)
    Q_PROPERTY(QVariant end READ endValue NOTIFY changed)
    Q_PROPERTY(int leftCellCount READ leftCellCount NOTIFY changed)
    Q_PROPERTY(int rightCellCount READ rightCellCount NOTIFY changed)
    Q_PROPERTY(QString leftTitle READ leftTitle NOTIFY changed)
    Q_PROPERTY(QString rightTitle READ rightTitle NOTIFY changed)
    Q_PROPERTY(QStringList weekdayInitials READ weekdayInitials NOTIFY changed)

public:
    explicit DateRangePickerModel(QObject* parent = nullptr);

    QDate firstSelectable() const { return first_; }
    void setFirstSelectable(const QDate& d) {
        first_ = d;
        emit changed();
    }
    QDate lastSelectable() const { return last_; }
    void setLastSelectable(const QDate& d) {
        last_ = d;
        emit changed();
    }
    QDate today() const { return today_; }
    void setToday(const QDate& d) {
        today_ = d;
        emit changed();
    }

    // Opens the picker: with an initial range its days are selected and its start's month is on
    // the left; without one the month before today's is, never before the first selectable month.
    Q_INVOKABLE void open(const QVariant& initialStart = {}, const QVariant& initialEnd = {});

    QDate leftMonth() const { return left_; }
    QDate rightMonth() const { return left_.addMonths(1); }
    bool canGoBack() const;
    bool canGoForward() const;
    bool canApply() const { return start_ && end_; }
    QVariant startValue() const { return start_ ? QVariant(*start_) : QVariant(); }
    QVariant endValue() const { return end_ ? QVariant(*end_) : QVariant(); }
    std::optional<QDate> start() const { return start_; }
    std::optional<QDate> end() const { return end_; }
    QString leftTitle() const { return monthTitle(left_); }
    QString rightTitle() const { return monthTitle(rightMonth()); }
    QStringList weekdayInitials() const;

    // The cells of a month (0: left, 1: right), row by row, seven a row; an empty cell has day 0.
    // Each cell: day, date, disabled, today, rangeStart, rangeEnd, startIsEnd, inside.
    Q_INVOKABLE QVariantList cells(int which) const;
    // The same cells one by one, so the grids keep their delegates while the selection changes.
    Q_INVOKABLE int cellCount(int which) const;
    int leftCellCount() const { return cellCount(0); }
    int rightCellCount() const { return cellCount(1); }
    Q_INVOKABLE QVariantMap cellAt(int which, int index) const;
    Q_INVOKABLE void back();
    Q_INVOKABLE void forward();
    // A tap on a day; true when the day can be picked (the picker then gives a selection click).
    Q_INVOKABLE bool tap(const QDate& day);
    Q_INVOKABLE void hoverEnter(const QDate& day);
    Q_INVOKABLE void hoverLeave(const QDate& day);
    // The same for the cell at that index of cellAt(which, ...). The screen names the cell, never its
    // date: QML holds a date as the midnight that starts it in UTC, which a zone west of UTC reads back
    // as the day before.
    Q_INVOKABLE bool tapCell(int which, int index);
    Q_INVOKABLE void hoverEnterCell(int which, int index);
    Q_INVOKABLE void hoverLeaveCell(int which, int index);
    Q_INVOKABLE void apply();
    Q_INVOKABLE void cancel();

signals:
    void changed();
    // The chosen range as two yyyy-MM-dd texts (QVariant::toDate reads them; a date would come back
    // from QML as the day before in a zone west of UTC), or two invalid values when the picker was
    // cancelled or dismissed.
    void finished(const QVariant& start, const QVariant& end);

protected:
    // The month titles and weekday initials follow a change of language.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString monthTitle(const QDate& month) const;
    bool selectable(const QDate& day) const;

    QDate first_;
    QDate last_;
    QDate today_;
    QDate left_;
    std::optional<QDate> start_;
    std::optional<QDate> end_;
    std::optional<QDate> hover_;
};

} // namespace glimmerpad
