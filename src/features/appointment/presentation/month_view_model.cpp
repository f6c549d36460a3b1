/*
 * Turns a month and a list of appointments into the cells a month grid draws. show rebuilds three
 * lists in step, so one cell index finds the cell's map, its day's appointments and its date.
 * dayList, open and jumpToDay take that index back from the grid and work from the kept lists;
 * until show has run these are empty, and the calls return an empty list or do nothing.
 */
#include "features/appointment/presentation/month_view_model.h"

#include "features/appointment/presentation/calendar_navigation.h"


namespace glimmerpad::appointment {

namespace {

constexpr int kMonthChipsShown = 3;

// The index is the appointment's place within its day. Chips and dayList count alike, so open
// finds the same appointment from either.
QVariantMap monthChipRow(const ApptItem& item, int index, bool use24h) {
    QVariantMap row;
    row.insert(QStringLiteral("index"), index);
    row.insert(QStringLiteral("appointmentId"), qint64(item.appointmentId));
    row.insert(QStringLiteral("time"), formatApptTime(item.startMinuteOfDay(), use24h));
    row.insert(QStringLiteral("name"), item.customerName);
    row.insert(QStringLiteral("status"), QString::fromLatin1(apptStatusWire(item.status)));
    row.insert(QStringLiteral("partySize"), int(item.guests.size()) + 1);
    row.insert(QStringLiteral("reschedule"), item.pendingRescheduleRequestId.has_value());
    return row;
}

} // namespace

ApptMonthViewModel::ApptMonthViewModel(QObject* parent) : QObject(parent) {}

void ApptMonthViewModel::show(const QDate& monthDate, std::vector<ApptItemPtr> items, booking::StoreHours hours,
                              const QDate& today, bool use24h) {
    month_ = QDate(monthDate.year(), monthDate.month(), 1);
    use24h_ = use24h;

    weekdays_.clear();
    for (int column = 0; column < 7; ++column) {
        QVariantMap label;
        label.insert(QStringLiteral("label"), apptWeekdayName(column));
        // Column 0 is Sunday, which Qt numbers 7; columns 1 to 6 already match Monday to Saturday.
        label.insert(QStringLiteral("closed"), hours.isWeekdayClosed(column == 0 ? 7 : column));
        weekdays_ << label;
    }

    cells_.clear();
    itemsByCell_.clear();
    dates_.clear();
    // Qt counts Monday as 1 and Sunday as 7, so a month starting on a Sunday gets 0 leading cells
    // and one starting on a Wednesday 3.
    const int lead = month_.dayOfWeek() % 7;
    for (int i = 0; i < lead; ++i) {
        cells_ << QVariantMap{{QStringLiteral("empty"), true}};
        // Empty cells take a place in all three lists; without it every later cell would find
        // another day's appointments and date.
        itemsByCell_.emplace_back();
        dates_.emplace_back();
    }
    for (int day = 1; day <= month_.daysInMonth(); ++day) {
        const QDate date(month_.year(), month_.month(), day);
        std::vector<ApptItemPtr> ofDay;
        for (const ApptItemPtr& item : items)
            if (item->date == date)
                ofDay.push_back(item);
        QVariantList chips;
        for (int c = 0; c < std::min<int>(kMonthChipsShown, int(ofDay.size())); ++c)
            chips << monthChipRow(*ofDay[std::size_t(c)], c, use24h_);
        QVariantMap cell;
        cell.insert(QStringLiteral("empty"), false);
        cell.insert(QStringLiteral("date"), date);
        cell.insert(QStringLiteral("dayNumber"), day);
        cell.insert(QStringLiteral("today"), date == today);
        cell.insert(QStringLiteral("closed"), !hours.forDate(date).has_value());
        cell.insert(QStringLiteral("chips"), chips);
        // Five appointments show 3 chips and leave 2 hidden; three or fewer leave 0.
        cell.insert(QStringLiteral("hidden"), std::max(0, int(ofDay.size()) - kMonthChipsShown));
        cells_ << cell;
        itemsByCell_.push_back(std::move(ofDay));
        dates_.push_back(date);
    }
    // Completes the last week, so rowCount divides evenly: 5 leading cells and 31 days make 36,
    // filled up to 42, six rows.
    while (cells_.size() % 7 != 0) {
        cells_ << QVariantMap{{QStringLiteral("empty"), true}};
        itemsByCell_.emplace_back();
        dates_.emplace_back();
    }
    emit changed();
}

QVariantList ApptMonthViewModel::dayList(int cell) const {
    QVariantList out;
    if (cell < 0 || cell >= int(itemsByCell_.size()))
        return out;
    const std::vector<ApptItemPtr>& ofDay = itemsByCell_[std::size_t(cell)];
    for (std::size_t i = 0; i < ofDay.size(); ++i)
        out << monthChipRow(*ofDay[i], int(i), use24h_);
    return out;
}

void ApptMonthViewModel::open(int cell, int index) {
    if (cell < 0 || cell >= int(itemsByCell_.size()) || !onOpen_)
        return;
    const std::vector<ApptItemPtr>& ofDay = itemsByCell_[std::size_t(cell)];
    if (index < 0 || index >= int(ofDay.size()))
        return;
    onOpen_(ofDay[std::size_t(index)]);
}

void ApptMonthViewModel::jumpToDay(int cell) {
    // Empty cells hold an invalid date, so a tap on one stops here.
    if (cell < 0 || cell >= int(dates_.size()) || !dates_[std::size_t(cell)].isValid() || !onJumpToDay_)
        return;
    onJumpToDay_(dates_[std::size_t(cell)]);
}

} // namespace glimmerpad::appointment
