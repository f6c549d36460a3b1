/*
 * Lays a week of appointments out as seven day columns on one shared minute scale. show first
 * fixes the grid's span, since each vertical position is measured from its first minute, then
 * fills each day's layout and block model, the column rows and the time axis, and signals once at
 * the end. The layouts are kept, so openBlock and openHidden can turn a tapped position back into
 * its appointment.
 */
#include "features/appointment/presentation/week_view_model.h"

#include "features/appointment/data/appt_guest_labels.h"
#include "features/appointment/presentation/calendar_navigation.h"
#include "shared/l10n/app_localizations.h"

#include <algorithm>

namespace glimmerpad::appointment {

namespace {

// The grid keeps room for the shortest block after every start: 34 px at 1.4 px a minute.
constexpr int kWeekShortestBlockMinutes = 25;
// How far down the week's smaller card its words reach: the name and a service line.
constexpr double kWeekCardWordsDepth = 40;


// A block without guest indexes stands for person 0, so the label, alert and tag lookups are not
// handed an empty list.
std::vector<std::int64_t> weekPeopleOf(const ApptBlockGeometry& block) {
    if (block.guestIndexes.empty())
        return {0};
    return block.guestIndexes;
}

// These names match the keys weekBlockRow writes, plus wordRoom, which show adds once the whole
// day is laid out. A new key needs its name here too.
const QList<QByteArray>& weekBlockRoles() {
    static const QList<QByteArray> roles = {
        "appointmentId", "top",      "blockHeight", "leftFraction",       "widthFraction", "people",
        "services",      "timeText", "status",      "conflict",           "processingFraction", "series",
        "multiStaff",    "partySize", "hasAlert",   "vip",                "depositStatus", "pendingReschedule",
        "highlighted",   "wordRoom"};
    return roles;
}

const QList<QByteArray>& weekColumnRoles() {
    static const QList<QByteArray> roles = {"blocks", "overflow", "hidden", "closedTop", "closedBottom"};
    return roles;
}

QVariantMap weekBlockRow(const ApptBlockGeometry& block, bool use24h) {
    const ApptItem& item = *block.item;
    QVariantMap row;
    row.insert(QStringLiteral("appointmentId"), qint64(item.appointmentId));
    row.insert(QStringLiteral("top"), block.top);
    row.insert(QStringLiteral("blockHeight"), block.height);
    row.insert(QStringLiteral("leftFraction"), block.leftFraction);
    row.insert(QStringLiteral("widthFraction"), block.widthFraction);
    row.insert(QStringLiteral("people"), apptPeopleLabel(item, weekPeopleOf(block), activeLanguage()));
    // A block that names its own services shows those; otherwise it shows the appointment's
    // service name.
    row.insert(QStringLiteral("services"), block.serviceNames.isEmpty() ? item.serviceName
                                                                        : block.serviceNames.join(QStringLiteral(", ")));
    // The block's own time, not the whole appointment's: a start at minute 600 with an offset of
    // 45 and a length of 30 reads 10:45 to 11:15.
    const std::int64_t start = item.startMinuteOfDay() + block.offsetMin;
    row.insert(QStringLiteral("timeText"),
               formatApptTime(start, use24h) + QStringLiteral(" - ") + formatApptTime(start + block.minutes, use24h));
    row.insert(QStringLiteral("status"), QString::fromLatin1(apptStatusWire(item.status)));
    row.insert(QStringLiteral("conflict"), block.hasConflict);
    row.insert(QStringLiteral("processingFraction"), block.processingFraction);
    row.insert(QStringLiteral("series"), item.seriesId.has_value());
    row.insert(QStringLiteral("multiStaff"), item.isMultiStaff());
    row.insert(QStringLiteral("partySize"), int(item.guests.size()) + 1);
    const std::vector<std::int64_t> people = weekPeopleOf(block);
    row.insert(QStringLiteral("hasAlert"), item.hasAlertOf(people));
    // One tag equal to "vip" in any letter case is enough, and only tags of the people in this
    // block count.
    bool vip = false;
    for (const QString& tag : item.tagsOf(people))
        vip = vip || tag.toLower() == QLatin1String("vip");
    row.insert(QStringLiteral("vip"), vip);
    row.insert(QStringLiteral("depositStatus"), item.depositStatus.value_or(QString()));
    row.insert(QStringLiteral("pendingReschedule"), item.pendingRescheduleRequestId.has_value());
    row.insert(QStringLiteral("highlighted"), false);
    return row;
}

} // namespace

// Opening at 600 and closing at 1140 give 540 to 1200. An appointment of 10 minutes at 1190 counts
// as 25 and pushes the end to 1215. Closed days are skipped; when no day has hours, the defaults
// give 480 to 1320.
std::pair<int, int> apptWeekGridSpan(const std::vector<QDate>& days, const std::vector<ApptItemPtr>& items,
                                     const booking::StoreHours& hours) {
    std::optional<int> open;
    std::optional<int> close;
    for (const QDate& day : days) {
        const std::optional<booking::DayHours> window = hours.forDate(day);
        if (!window)
            continue;
        open = open ? std::min(*open, window->open) : window->open;
        close = close ? std::max(*close, window->close) : window->close;
    }
    int last = std::min(close.value_or(1260) + 60, 1440);
    int first = std::max(open.value_or(540) - 60, 0);
    for (const ApptItemPtr& item : items) {
        const int start = item->startMinuteOfDay();
        const int end = start + int(std::max<std::int64_t>(item->blockMinutes(), kWeekShortestBlockMinutes));
        last = std::max(last, end);
        first = std::min(first, start);
    }
    // An appointment running past midnight can push the end over 1440, so the limits are applied
    // again after the loop.
    return {std::max(first, 0), std::min(last, 1440)};
}

ApptWeekViewModel::ApptWeekViewModel(QObject* parent)
    : QObject(parent), columns_(new ApptRowsModel(weekColumnRoles(), this)) {
    // The models are made once and owned by this object through their Qt parent. show refills
    // these same seven and indexes them by day, so the count must stay at seven.
    for (int day = 0; day < 7; ++day)
        blockModels_.push_back(new ApptRowsModel(weekBlockRoles(), this));
}

void ApptWeekViewModel::show(const QDate& weekStart, std::vector<ApptItemPtr> items, booking::StoreHours hours,
                             const QDateTime& now, int slotMinutes, bool use24h) {
    // A refresh of the same week leaves the flag alone, so a grid that has already scrolled is not
    // asked to scroll again.
    if (weekStart != weekStart_)
        scrollPending_ = true;
    weekStart_ = weekStart;
    // Any value other than 15 or 60 becomes 30. The axis loop below divides by the slot and steps
    // by it, so it must not be zero.
    slot_ = slotMinutes == 15 || slotMinutes == 60 ? slotMinutes : 30;
    use24h_ = use24h;

    std::vector<QDate> dates;
    for (int i = 0; i < 7; ++i)
        dates.push_back(weekStart.addDays(i));
    const auto [first, last] = apptWeekGridSpan(dates, items, hours);
    first_ = first;
    last_ = last;
    // gridHeight reads the first and last minute, so both must be set before this.
    const double height = gridHeight();

    const QDate today = now.date();
    hasNow_ = today >= dates.front() && today <= dates.back();
    // At 13:30 with a grid from minute 540, the line runs 270 minutes down. A time before the
    // grid's first minute gives a negative value too, and scrollToNowPending then reads false.
    nowY_ = hasNow_ ? (now.time().hour() * 60 + now.time().minute() - first_) * kCalendarPixelsPerMinute : -1;
    nowText_ = hasNow_ ? formatApptTimeOfDay(now.time(), use24h_) : QString();

    days_.clear();
    std::vector<QVariantMap> columnRows;
    layouts_.clear();
    for (int i = 0; i < 7; ++i) {
        const QDate& day = dates[std::size_t(i)];
        QVariantMap head;
        head.insert(QStringLiteral("date"), day);
        head.insert(QStringLiteral("weekday"), apptWeekdayName(i));
        head.insert(QStringLiteral("dayNumber"), day.day());
        head.insert(QStringLiteral("today"), day == today);
        // A day without hours keeps both at the full height: the top band covers the whole column
        // and the bottom band has no room.
        double closedTop = height;
        double closedBottom = height;
        if (const std::optional<booking::DayHours> window = hours.forDate(day)) {
            closedTop = std::clamp((window->open - first_) * kCalendarPixelsPerMinute, 0.0, height);
            closedBottom = std::clamp((window->close - first_) * kCalendarPixelsPerMinute, 0.0, height);
        }
        head.insert(QStringLiteral("closedTop"), closedTop);
        head.insert(QStringLiteral("closedBottom"), closedBottom);
        days_ << head;
        QVariantMap column;
        column.insert(QStringLiteral("closedTop"), closedTop);
        column.insert(QStringLiteral("closedBottom"), closedBottom);

        std::vector<ApptItemPtr> ofDay;
        for (const ApptItemPtr& item : items)
            if (item->date == day)
                ofDay.push_back(item);
        // The layout must use the same first minute as the bands and the axis, or blocks would not
        // line up with them.
        layouts_.push_back(layoutDayColumn(ofDay, first_));
        // This reference holds only until the next day's push_back, which may move the layouts.
        const DayColumnLayout& layout = layouts_.back();
        std::vector<QVariantMap> blocks;
        const std::vector<double> room = blockWordRoom(layout, kWeekCardWordsDepth);
        // Rows follow the layout's order, so a row's position is the block index openBlock
        // expects.
        for (std::size_t b = 0; b < layout.blocks.size(); ++b) {
            blocks.push_back(weekBlockRow(layout.blocks[b], use24h_));
            blocks.back().insert(QStringLiteral("wordRoom"), room[b]);
        }
        blockModels_[std::size_t(i)]->replace(std::move(blocks));
        QVariantList overflow;
        for (const OverflowMarker& marker : layout.overflowMarkers) {
            QVariantMap row;
            row.insert(QStringLiteral("top"), marker.top);
            row.insert(QStringLiteral("count"), marker.count);
            overflow << row;
        }
        QVariantList hidden;
        for (const ApptItemPtr& item : layout.hiddenItems) {
            const auto guests = layout.hiddenGuestIndexes.find(item->appointmentId);
            // Appointments with no listed hidden guests fall back to person 0, as in weekPeopleOf.
            const std::vector<std::int64_t> people =
                guests == layout.hiddenGuestIndexes.end() || guests->second.empty() ? std::vector<std::int64_t>{0}
                                                                                     : guests->second;
            QVariantMap row;
            row.insert(QStringLiteral("appointmentId"), qint64(item->appointmentId));
            row.insert(QStringLiteral("time"), formatApptTime(item->startMinuteOfDay(), use24h_));
            row.insert(QStringLiteral("name"), apptPeopleLabel(*item, people, activeLanguage()));
            row.insert(QStringLiteral("status"), QString::fromLatin1(apptStatusWire(item->status)));
            row.insert(QStringLiteral("partySize"), int(item->guests.size()) + 1);
            row.insert(QStringLiteral("reschedule"), item->pendingRescheduleRequestId.has_value());
            hidden << row;
        }
        // The column carries a pointer to its day's model, the same one on each show, so a change
        // in the blocks alone leaves this value equal.
        column.insert(QStringLiteral("blocks"), QVariant::fromValue(blockModels_[std::size_t(i)]));
        column.insert(QStringLiteral("overflow"), overflow);
        column.insert(QStringLiteral("hidden"), hidden);
        columnRows.push_back(std::move(column));
    }
    columns_->replace(std::move(columnRows));

    // One label per slot line, up to and including the last minute, centred on its line and held
    // inside the strip; minute 1440 reads as hour 0.
    axis_.clear();
    // Starts at the first slot line at or after the grid's top: minute 545 with a slot of 30
    // starts at 570.
    for (int minute = (first_ + slot_ - 1) / slot_ * slot_; minute <= last_; minute += slot_) {
        const double y = (minute - first_) * kCalendarPixelsPerMinute;
        const bool hour = minute % 60 == 0;
        QVariantMap label;
        label.insert(QStringLiteral("y"), y);
        // The inner max keeps the upper limit from falling below 0 on a very short grid, as
        // std::clamp needs its limits in order.
        label.insert(QStringLiteral("top"), std::clamp(y - 7, 0.0, std::max(0.0, height - 14)));
        label.insert(QStringLiteral("hour"), hour);
        // Full hours show the hour, the lines between only their minutes: 600 reads as hour 10,
        // 615 as "15".
        label.insert(QStringLiteral("text"), hour ? formatApptHour((minute / 60) % 24, use24h_)
                                                  : QStringLiteral("%1").arg(minute % 60, 2, 10, QLatin1Char('0')));
        axis_ << label;
    }
    emit changed();
}

void ApptWeekViewModel::openBlock(int day, int block) {
    if (day < 0 || day >= int(layouts_.size()) || !onOpen_)
        return;
    const DayColumnLayout& layout = layouts_[std::size_t(day)];
    if (block < 0 || block >= int(layout.blocks.size()))
        return;
    onOpen_(layout.blocks[std::size_t(block)].item);
}

// The index counts within the day's hidden list, which show writes in the layout's order; it is
// separate from the block index.
void ApptWeekViewModel::openHidden(int day, int index) {
    if (day < 0 || day >= int(layouts_.size()) || !onOpen_)
        return;
    const DayColumnLayout& layout = layouts_[std::size_t(day)];
    if (index < 0 || index >= int(layout.hiddenItems.size()))
        return;
    onOpen_(layout.hiddenItems[std::size_t(index)]);
}

// Needs only the week's start, so it checks the day against 0 to 6 and not against the layouts.
void ApptWeekViewModel::jumpToDay(int day) {
    if (day < 0 || day > 6 || !onJumpToDay_)
        return;
    onJumpToDay_(weekStart_.addDays(day));
}

// To be called once the grid has scrolled. The signal makes scrollToNowPending be read again;
// repeated calls return early and send none.
void ApptWeekViewModel::scrolledToNow() {
    if (!scrollPending_)
        return;
    scrollPending_ = false;
    emit changed();
}

} // namespace glimmerpad::appointment
