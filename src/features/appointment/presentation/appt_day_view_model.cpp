/*
 * Turns the day's inputs into staff columns, positioned blocks, grid lines and shading for QML,
 * and turns taps on them back into callbacks. New inputs or a new width run relayout, which picks
 * the visible columns, fixes the minute span, lays out each column and then updates the row models
 * in place. The visible columns, their layouts and their block models share one index, and taps
 * are resolved through it. A focus request is handled after relayout, from the event loop: it
 * highlights the matching blocks for three seconds and asks the view to scroll.
 */
#include "features/appointment/presentation/appt_day_view_model.h"

#include "features/appointment/data/appt_guest_labels.h"
#include "features/appointment/presentation/appt_block_card.h"
#include "features/staff/data/staff_availability.h"
#include "shared/l10n/app_localizations.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace glimmerpad::appointment {

namespace {

// The clock-in of a member clocked in now, for the columns of today only.
std::optional<QDateTime> clockedInOf(const ApptDayInputs& in, std::int64_t staffId) {
    const auto found = in.clockedIn.find(staffId);
    if (found == in.clockedIn.end() || !in.now.isValid() || in.now.toLocalTime().date() != in.day)
        return std::nullopt;
    return found->second;
}

} // namespace

namespace {

constexpr double kDayPpm = kCalendarPixelsPerMinute;
// The shortest block (34 px) in minutes, rounded up.
constexpr int kDayShortestBlockMinutes = 25;
// How far down the day view's card its words reach: the time, the name and a service line.
constexpr double kDayCardWordsDepth = 72;

// The names double as the keys of the row maps, so they must match what relayout writes. A role's
// number comes from its position in the list.
const QList<QByteArray>& dayColumnRoles() {
    static const QList<QByteArray> roles = {"staffId", "name", "initials", "first", "countText", "orphaned",
                                            "shading", "blocks", "overflow", "hidden"};
    return roles;
}

const QList<QByteArray>& dayBlockRoles() {
    static const QList<QByteArray> roles = {
        "appointmentId", "top", "blockHeight", "leftFraction", "widthFraction", "people", "services",
        "timeText",      "status",   "conflict",  "processingFraction", "series",   "multiStaff",    "partySize",
        "hasAlert",      "vip",      "depositStatus", "pendingReschedule", "highlighted", "wordRoom"};
    return roles;
}

// A block that covers several guests, or lists none, gives no guest, so the detail is opened for
// the appointment as a whole.
std::optional<std::int64_t> soleGuestOf(const std::vector<std::int64_t>& guests) {
    if (guests.size() != 1)
        return std::nullopt;
    return guests.front();
}

QString firstWordOf(const QString& name) {
    const qsizetype space = name.indexOf(QLatin1Char(' '));
    return space < 0 ? name : name.left(space);
}

// Items whose lines (or, without lines, whose own staff id) name the staff member.
std::vector<ApptItemPtr> itemsOfStaff(const std::vector<ApptItemPtr>& items, std::int64_t staffId) {
    std::vector<ApptItemPtr> out;
    for (const ApptItemPtr& item : items) {
        bool mine = false;
        // The item's own staff id counts only when it has no lines; once there are lines, they
        // alone decide. An item with lines for two staff members is therefore returned for both
        // columns.
        if (item->services.empty())
            mine = item->staffId == staffId;
        for (const ApptServiceDto& line : item->services)
            mine = mine || line.staffId == staffId;
        if (mine)
            out.push_back(item);
    }
    return out;
}

} // namespace

double apptDayColumnWidth(double availableWidth, int columns) {
    if (columns <= 0)
        return 200;
    const double room = availableWidth - kDayAxisWidth;
    // Up to five columns share the room evenly. From six on, each takes room / 5.33, so five whole
    // columns and a third of the next are in sight: 1066 px of room gives 200 px each. The 160 px
    // floor below can make even a few columns wider than the room.
    const double width = columns <= 5 ? room / columns : room / 5.33;
    return std::max(160.0, width);
}

std::pair<int, int> apptDayGridSpan(const std::optional<booking::DayHours>& hours, const std::vector<ApptItemPtr>& items) {
    int open = 540;
    int close = 1260;
    // Without hours for the day, or with opening equal to closing, the span starts from 9:00 to
    // 21:00.
    if (hours && hours->open != hours->close) {
        open = hours->open;
        close = hours->close;
    }
    int first = std::max(0, open - 60);
    int last = std::min(1440, close + 60);
    // Appointments outside the padded hours widen the span so that their blocks lie on the grid.
    // Hours of 600 to 1140 give 540 to 1200; a 30-minute booking at 1190 moves the end to 1220.
    // Short bookings count as 25 minutes, since that is the least height they are drawn with.
    for (const ApptItemPtr& item : items) {
        const int start = item->startMinuteOfDay();
        const int end = start + int(std::max<std::int64_t>(item->blockMinutes(), kDayShortestBlockMinutes));
        first = std::min(first, start);
        last = std::max(last, end);
    }
    return {first, last};
}

std::optional<int> apptEmptyCellMinute(double y, double height, int firstMinute, int slotMinutes,
                                       const std::vector<ApptBlockGeometry>& blocks) {
    const double at = std::clamp(y, 0.0, height);
    // The test is by height alone: a tap beside a narrow block, at the same level, is not an empty
    // cell either.
    for (const ApptBlockGeometry& b : blocks)
        if (b.top <= at && at < b.top + b.height)
            return std::nullopt;
    const int slot = std::max(1, slotMinutes);
    const int lastMinute = firstMinute + int(std::lround(height / kDayPpm));
    const int minute = firstMinute + int(std::floor(at / kDayPpm));
    // Rounds to the nearest slot counted from midnight, not from the top of the grid, so the
    // result can lie after the tapped point: with 30-minute slots, minute 500 becomes 510 and
    // minute 490 becomes 480.
    const int snapped = slot * int(std::lround(double(minute) / slot));
    // The latest start leaves one whole slot before the end of the grid. The inner max keeps the
    // bounds in order when the grid is shorter than a slot, as clamp requires.
    return std::clamp(snapped, firstMinute, std::max(firstMinute, lastMinute - slot));
}

// Walks the grid minute by minute and joins neighbouring off minutes into one band, then adds the
// time-off bands after them. On a grid of 480 to 1320 with the store open 540 to 1260 and a shift
// of 600 to 1080, the bands are 480 to 600 and 1080 to 1320. Tops are measured from the first
// minute of the grid.
QVariantList apptStaffShading(const staff::StaffScheduleBundle* schedule, const booking::StoreHours& hours, const QDate& day,
                              int firstMinute, int lastMinute, const std::optional<QDateTime>& clockedInAt) {
    QVariantList bands;
    const std::vector<staff::WeeklyShift> shifts =
        schedule ? staff::shiftsForDate(QDateTime(day, QTime(12, 0)), schedule->shifts) : std::vector<staff::WeeklyShift>();
    // Hours not yet read (or never set) close nothing.
    const std::optional<booking::DayHours> open = hours.forDate(day);
    const bool openAllDay = hours.unconfigured();
    // Once hours are set, a day with no entry, or with opening equal to closing, is closed
    // throughout and shades the whole grid.
    const auto storeOpen = [&](int m) { return openAllDay || (open && open->open != open->close && open->open <= m && m < open->close); };
    // The first minute of the band being gathered, or -1 between bands; close does nothing while
    // it is -1.
    int runStart = -1;
    const auto close = [&](int end) {
        if (runStart < 0)
            return;
        bands.push_back(QVariantMap{{QStringLiteral("top"), (runStart - firstMinute) * kDayPpm},
                                    {QStringLiteral("height"), (end - runStart) * kDayPpm},
                                    {QStringLiteral("timeOff"), false}});
        runStart = -1;
    };
    // Clocked in on the day: on shift from the clock-in's minute (from the start when on an earlier day).
    std::optional<int> clockedFrom;
    // A clock-in on a later day leaves this unset, so the planned shifts alone decide.
    if (clockedInAt && clockedInAt->isValid()) {
        const QDateTime in = clockedInAt->toLocalTime();
        if (in.date() < day)
            clockedFrom = firstMinute;
        else if (in.date() == day)
            clockedFrom = in.time().hour() * 60 + in.time().minute();
    }
    for (int m = firstMinute; m < lastMinute; ++m) {
        // A missing schedule counts as on shift, leaving just the store's hours to shade the
        // column. A clock-in holds from its minute to the end of the grid and adds to the shifts:
        // clocked in at 12:10, the member is on from minute 730 even without a shift. Closed hours
        // stay shaded either way.
        const bool onShift = !schedule || (clockedFrom && m >= *clockedFrom) ||
                             std::any_of(shifts.begin(), shifts.end(), [m](const staff::WeeklyShift& s) {
                                 return s.startMinute <= m && m < s.endMinute;
                             });
        const bool on = onShift && storeOpen(m);
        if (on)
            close(m);
        else if (runStart < 0)
            runStart = m;
    }
    // Ends a band that is still open at the bottom of the grid; without this call the off time
    // after the last shift would go unshaded.
    close(lastMinute);
    if (!schedule)
        return bands;
    for (const staff::TimeOff& off : schedule->timeOffs) {
        if (!off.blocks())
            continue;
        const QDateTime from = off.startAt.toLocalTime();
        const QDateTime to = off.endAt.toLocalTime();
        if (day < from.date() || day > to.date())
            continue;
        // Days inside a longer time off run from edge to edge, and the first and last day use
        // their own times. One from yesterday 14:00 to today 11:00 gives today, on a grid from
        // 480, a band of 480 to 660.
        const int start = std::clamp(day == from.date() ? from.time().hour() * 60 + from.time().minute() : firstMinute,
                                     firstMinute, lastMinute);
        const int end = std::clamp(day == to.date() ? to.time().hour() * 60 + to.time().minute() : lastMinute,
                                   firstMinute, lastMinute);
        // Drops what lies wholly outside the grid, and a time off that ends at midnight as this
        // day begins.
        if (start >= end)
            continue;
        bands.push_back(QVariantMap{{QStringLiteral("top"), (start - firstMinute) * kDayPpm},
                                    {QStringLiteral("height"), (end - start) * kDayPpm},
                                    {QStringLiteral("timeOff"), true},
                                    {QStringLiteral("colour"), apptTimeOffColour(off.color.value_or(QString()))}});
    }
    return bands;
}

// English needs its own singular, so it is answered first; the other languages put one suffix
// after any count but zero.
QString apptCountText(int count) {
    if (activeLanguage() == AppLanguage::English)
        return count == 0 ? QStringLiteral("no appts")
                          : count == 1 ? QStringLiteral("1 appt") : QString::number(count) + QStringLiteral(" appts");
    if (count == 0)
        return tr3("no appts", "無預約", "无预约");
    return QString::number(count) + tr3(" appts", " 個預約", " 个预约");
}

// ---- rows ----

ApptRowsModel::ApptRowsModel(QList<QByteArray> roles, QObject* parent) : QAbstractListModel(parent), roles_(std::move(roles)) {}

// The list is flat, so a valid parent has no rows, as Qt expects of list models.
int ApptRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant ApptRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= rows_.size())
        return {};
    // Reverses the numbering of roleNames, where the first role is Qt::UserRole + 1.
    const int r = role - Qt::UserRole - 1;
    if (r < 0 || r >= roles_.size())
        return {};
    return rows_[std::size_t(index.row())].value(QString::fromLatin1(roles_[r]));
}

QHash<int, QByteArray> ApptRowsModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < roles_.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, roles_[i]);
    return names;
}

// Compares old and new rows by position and changes them in place, so that a refresh does not
// rebuild the view's delegates as a model reset would. A row stands for a position, not an
// appointment: when the first of three goes, rows 0 and 1 are rewritten and the last one is
// removed.
void ApptRowsModel::replace(std::vector<QVariantMap> rows) {
    const std::size_t shared = std::min(rows.size(), rows_.size());
    for (std::size_t i = 0; i < shared; ++i) {
        if (rows[i] == rows_[i])
            continue;
        QList<int> changedRoles;
        // Finds the differing roles while both versions are still whole; the move below empties
        // the new row. Naming the roles lets QML re-evaluate just the bindings that depend on
        // them.
        for (int r = 0; r < roles_.size(); ++r) {
            const QString key = QString::fromLatin1(roles_[r]);
            if (rows[i].value(key) != rows_[i].value(key))
                changedRoles.push_back(Qt::UserRole + 1 + r);
        }
        rows_[i] = std::move(rows[i]);
        ++changed_;
        emit dataChanged(index(int(i)), index(int(i)), changedRoles);
    }
    if (rows.size() > rows_.size()) {
        // Qt requires the begin call, with the first and last new index, before the rows are
        // touched, and the end call after. Growth and shrinkage happen at the tail alone.
        beginInsertRows({}, int(rows_.size()), int(rows.size()) - 1);
        made_ += int(rows.size() - rows_.size());
        for (std::size_t i = rows_.size(); i < rows.size(); ++i)
            rows_.push_back(std::move(rows[i]));
        endInsertRows();
        emit countChanged();
    } else if (rows.size() < rows_.size()) {
        beginRemoveRows({}, int(rows.size()), int(rows_.size()) - 1);
        rows_.resize(rows.size());
        endRemoveRows();
        emit countChanged();
    }
}

// ---- the day view ----

ApptDayViewModel::ApptDayViewModel(utils::TimerFactory timers, QObject* parent)
    : QObject(parent), timers_(utils::orEventLoopTimers(std::move(timers))),
      columns_(new ApptRowsModel(dayColumnRoles(), this)) {}

ApptDayViewModel::~ApptDayViewModel() { *alive_ = false; }

void ApptDayViewModel::show(ApptDayInputs inputs) {
    // A different day may scroll to the current time again; a refresh of the same day keeps the
    // position the user has.
    if (inputs.day != shownDay_) {
        shownDay_ = inputs.day;
        dayScrolled_ = false;
    }
    inputs_ = std::move(inputs);
    relayout();
    // Requests are compared by pointer, so one that comes back with each refresh is played once.
    // Marking the day as scrolled makes a later scrolledToNow do nothing, and the focus position
    // stands.
    if (inputs_.focus && inputs_.focus != lastFocus_) {
        lastFocus_ = inputs_.focus;
        dayScrolled_ = true;
        // Once the grid is laid out with the day's columns.
        QPointer<ApptDayViewModel> self(this);
        // The request is held by its own pointer because inputs_ may have been replaced by the
        // time the event loop runs the lambda.
        const std::shared_ptr<const ApptFocusRequest> request = inputs_.focus;
        QTimer::singleShot(0, this, [self, request] {
            if (self)
                self->takeFocus(request);
        });
    }
}

void ApptDayViewModel::setAvailableWidth(double width) {
    if (width == availableWidth_)
        return;
    availableWidth_ = width;
    relayout();
}

// Rebuilds all that is drawn from inputs_ and the available width. The order matters: the visible
// columns set the column width, and first_ must be known before any vertical position is worked
// out.
void ApptDayViewModel::relayout() {
    const ApptDayInputs& in = inputs_;
    visible_.clear();
    for (const StaffColumn& c : in.columns)
        if (in.staffFilter.empty() || in.staffFilter.count(c.id))
            visible_.push_back(c);
    // A filter that matches none of the present columns shows them all instead of an empty grid.
    if (visible_.empty() && !in.staffFilter.empty())
        visible_ = in.columns;
    columnWidth_ = apptDayColumnWidth(availableWidth_, int(visible_.size()));
    // The span is taken from all of the day's items, including those of staff filtered out, so
    // changing the staff filter alone does not shift the hours.
    std::tie(first_, last_) = apptDayGridSpan(in.storeHours.forDate(in.day), in.items);
    const QDate today = in.now.date();
    if (in.day == today)
        nowY_ = (in.now.time().hour() * 60 + in.now.time().minute() - first_) * kDayPpm;
    else
        nowY_ = -1;
    // The position is also negative today when the time is before the grid starts, and then there
    // is no label either.
    nowText_ = nowY_ >= 0 ? formatApptTimeOfDay(in.now.time(), in.use24h) : QString();

    gridLines_.clear();
    axisLabels_.clear();
    const int slot = std::max(1, in.slotMinutes);
    const double height = gridHeight();
    // Starts at the first multiple of the slot on or after the top: with first_ at 510 and
    // 60-minute slots, (510 + 59) / 60 * 60 = 540. Lines thus fall on clock times even when an
    // early booking has moved the top to an odd minute.
    for (int t = ((first_ + slot - 1) / slot) * slot; t <= last_; t += slot) {
        const double y = (t - first_) * kDayPpm;
        const bool hour = t % 60 == 0;
        gridLines_.push_back(QVariantMap{{QStringLiteral("y"), y}, {QStringLiteral("hour"), hour}});
        // Labels sit 7 px above their line and are held within the grid, so the first and last are
        // not cut off. Lines between hours show the minutes alone, as "15" or "30".
        axisLabels_.push_back(QVariantMap{
            {QStringLiteral("top"), std::clamp(y - 7, 0.0, std::max(0.0, height - 14))},
            {QStringLiteral("text"), hour ? formatApptHour(t / 60, in.use24h) : QStringLiteral("%1").arg(t % 60, 2, 10, QLatin1Char('0'))},
            {QStringLiteral("hour"), hour}});
    }

    layouts_.clear();
    std::vector<QVariantMap> columnRows;
    // Block models belong to a column position and are kept when fewer columns show, so the object
    // handed out in "blocks" stays the same and the column's row does not change for it.
    while (blockModels_.size() < visible_.size())
        blockModels_.push_back(new ApptRowsModel(dayBlockRoles(), this));
    for (std::size_t c = 0; c < visible_.size(); ++c) {
        const StaffColumn& col = visible_[c];
        const std::vector<ApptItemPtr> mine = itemsOfStaff(in.items, col.id);
        layouts_.push_back(layoutDayColumn(mine, first_, col.id));
        const DayColumnLayout& layout = layouts_.back();
        blockModels_[c]->replace(blockRows(layout));
        QVariantList overflow;
        for (const OverflowMarker& m : layout.overflowMarkers)
            overflow.push_back(QVariantMap{{QStringLiteral("top"), m.top}, {QStringLiteral("count"), m.count}});
        // Appointments the layout could not place as blocks are listed in its own order, which
        // openHidden relies on to find them by index.
        QVariantList hidden;
        for (const ApptItemPtr& item : layout.hiddenItems) {
            const auto guests = layout.hiddenGuestIndexes.find(item->appointmentId);
            // Without recorded guest indexes the label is made for index 0 alone.
            const std::vector<std::int64_t> indexes =
                guests == layout.hiddenGuestIndexes.end() || guests->second.empty() ? std::vector<std::int64_t>{0} : guests->second;
            hidden.push_back(QVariantMap{{QStringLiteral("appointmentId"), qint64(item->appointmentId)},
                                         {QStringLiteral("time"), formatApptTime(item->startMinuteOfDay(), in.use24h)},
                                         {QStringLiteral("people"), apptPeopleLabel(*item, indexes, activeLanguage())},
                                         {QStringLiteral("status"), QString::fromLatin1(apptStatusWire(item->status))},
                                         {QStringLiteral("partySize"), int(item->guests.size()) + 1}});
        }
        const auto schedule = in.schedules.find(col.id);
        columnRows.push_back(QVariantMap{
            {QStringLiteral("staffId"), qint64(col.id)},
            {QStringLiteral("name"), col.name},
            {QStringLiteral("initials"), col.initials},
            {QStringLiteral("first"), firstWordOf(col.name)},
            {QStringLiteral("countText"), apptCountText(int(mine.size()))},
            {QStringLiteral("orphaned"), in.orphaned.count(col.id) != 0},
            {QStringLiteral("shading"), apptStaffShading(schedule == in.schedules.end() ? nullptr : &schedule->second,
                                                         in.storeHours, in.day, first_, last_, clockedInOf(in, col.id))},
            {QStringLiteral("blocks"), QVariant::fromValue(static_cast<QObject*>(blockModels_[c]))},
            {QStringLiteral("overflow"), overflow},
            {QStringLiteral("hidden"), hidden}});
    }
    // The block models are filled before the columns that point to them, and layoutChanged comes
    // last, so its listeners read a complete layout.
    columns_->replace(std::move(columnRows));
    emit layoutChanged();
}

std::vector<QVariantMap> ApptDayViewModel::blockRows(const DayColumnLayout& layout) const {
    const std::vector<double> room = blockWordRoom(layout, kDayCardWordsDepth);
    std::vector<QVariantMap> rows;
    rows.reserve(layout.blocks.size());
    for (std::size_t i = 0; i < layout.blocks.size(); ++i) {
        QVariantMap row = blockRow(layout.blocks[i]);
        // wordRoom is worked out from the whole column, since neighbours decide it, and is matched
        // to its block by index.
        row.insert(QStringLiteral("wordRoom"), room[i]);
        rows.push_back(std::move(row));
    }
    return rows;
}

QVariantMap ApptDayViewModel::blockRow(const ApptBlockGeometry& b) const {
    const ApptItem& item = *b.item;
    const std::vector<std::int64_t> guests = b.guestIndexes.empty() ? std::vector<std::int64_t>{0} : b.guestIndexes;
    // A block may cover just part of its appointment, so its times come from its own offset and
    // length: an item at 600 with offset 45 and 30 minutes reads 10:45 to 11:15.
    const std::int64_t start = item.startMinuteOfDay() + b.offsetMin;
    const bool highlighted = highlighted_ && highlighted_->matches(item.appointmentId, item.cloudBookingId);
    return {{QStringLiteral("appointmentId"), qint64(item.appointmentId)},
            {QStringLiteral("top"), b.top},
            {QStringLiteral("blockHeight"), b.height},
            {QStringLiteral("leftFraction"), b.leftFraction},
            {QStringLiteral("widthFraction"), b.widthFraction},
            {QStringLiteral("people"), apptPeopleLabel(item, guests, activeLanguage())},
            {QStringLiteral("services"), b.serviceNames.isEmpty() ? item.serviceName : b.serviceNames.join(QStringLiteral(", "))},
            {QStringLiteral("timeText"), formatApptTime(start, inputs_.use24h) + QStringLiteral(" - ") +
                                             formatApptTime(start + b.minutes, inputs_.use24h)},
            {QStringLiteral("status"), QString::fromLatin1(apptStatusWire(item.status))},
            {QStringLiteral("conflict"), b.hasConflict},
            {QStringLiteral("processingFraction"), b.processingFraction},
            {QStringLiteral("series"), item.seriesId.has_value()},
            {QStringLiteral("multiStaff"), item.isMultiStaff()},
            {QStringLiteral("partySize"), int(item.guests.size()) + 1},
            {QStringLiteral("hasAlert"), item.hasAlertOf(guests)},
            {QStringLiteral("vip"), apptIsVip(item.tagsOf(guests))},
            {QStringLiteral("depositStatus"), item.depositStatus.value_or(QString())},
            {QStringLiteral("pendingReschedule"), item.pendingRescheduleRequestId.has_value()},
            {QStringLiteral("highlighted"), highlighted}};
}

// The indexes are those of the drawn rows, which blockRows keeps in the layout's order.
// Out-of-range ones are ignored, as is a tap before a callback is set.
void ApptDayViewModel::openBlock(int column, int block) {
    if (column < 0 || std::size_t(column) >= layouts_.size())
        return;
    const auto& blocks = layouts_[std::size_t(column)].blocks;
    if (block < 0 || std::size_t(block) >= blocks.size() || !onOpen_)
        return;
    onOpen_(blocks[std::size_t(block)].item, soleGuestOf(blocks[std::size_t(block)].guestIndexes));
}

void ApptDayViewModel::openHidden(int column, int index) {
    if (column < 0 || std::size_t(column) >= layouts_.size())
        return;
    const DayColumnLayout& layout = layouts_[std::size_t(column)];
    if (index < 0 || std::size_t(index) >= layout.hiddenItems.size() || !onOpen_)
        return;
    const ApptItemPtr item = layout.hiddenItems[std::size_t(index)];
    const auto guests = layout.hiddenGuestIndexes.find(item->appointmentId);
    onOpen_(item, guests == layout.hiddenGuestIndexes.end() ? std::nullopt : soleGuestOf(guests->second));
}

void ApptDayViewModel::tapColumn(int column, double y) {
    if (column < 0 || std::size_t(column) >= visible_.size() || !onEmptyCell_)
        return;
    const StaffColumn& col = visible_[std::size_t(column)];
    // Orphaned staff keep a column for their appointments but take no new ones from a tap on an
    // empty cell.
    if (inputs_.orphaned.count(col.id))
        return;
    // Uses the same first_, height and blocks as the drawn column, so the tap is judged against
    // what is on screen; a tap on a block yields no minute.
    const std::optional<int> minute =
        apptEmptyCellMinute(y, gridHeight(), first_, inputs_.slotMinutes, layouts_[std::size_t(column)].blocks);
    if (!minute)
        return;
    onEmptyCell_(col.id, QDateTime(inputs_.day, QTime(*minute / 60 % 24, *minute % 60)));
}

void ApptDayViewModel::newForStaff(int column) {
    if (column < 0 || std::size_t(column) >= visible_.size() || !onNewForStaff_)
        return;
    onNewForStaff_(visible_[std::size_t(column)].id);
}

// Takes effect once per shown day; show clears the flag when the day changes.
void ApptDayViewModel::scrolledToNow() {
    if (dayScrolled_)
        return;
    dayScrolled_ = true;
    emit layoutChanged();
}

// Highlights first, then reports that the focus was shown, then works out the scroll target. It
// needs the layout of the current inputs, which is why show defers it until after relayout.
void ApptDayViewModel::takeFocus(const std::shared_ptr<const ApptFocusRequest>& request) {
    // A fresh timer replaces the one of an earlier request, so the new highlight gets its full
    // three seconds.
    highlightTimer_ = timers_();
    highlighted_ = request;
    refreshHighlight();
    const std::weak_ptr<bool> alive = alive_;
    highlightTimer_->start(std::chrono::seconds(3), [this, alive] {
        if (alive.expired())
            return;
        highlighted_.reset();
        refreshHighlight();
    });
    if (onFocusShown_)
        onFocusShown_();

    // Where to scroll: the first matching item of the day, else the request's own time.
    ApptItemPtr found;
    for (const ApptItemPtr& item : inputs_.items) {
        const bool byId = request->appointmentId && item->appointmentId == *request->appointmentId;
        // An empty cloud id is ruled out, as it would match an item whose own id is present but
        // empty.
        const bool byCloud = request->cloudBookingId && !request->cloudBookingId->isEmpty() &&
                             item->cloudBookingId == request->cloudBookingId;
        if (byId || byCloud) {
            found = item;
            break;
        }
    }
    const QTime at = request->start.toLocalTime().time();
    const int minute = found ? found->startMinuteOfDay() : at.hour() * 60 + at.minute();
    // -1 tells the view that no column was found, so it has just a vertical target. Otherwise it
    // is the left edge of the first visible column serving the item: index 2 at 200 px gives 400.
    double left = -1;
    if (found) {
        for (std::size_t c = 0; c < visible_.size() && left < 0; ++c) {
            bool serves = found->staffId == visible_[c].id;
            for (const ApptServiceDto& line : found->services)
                serves = serves || line.staffId == visible_[c].id;
            if (serves)
                left = double(c) * columnWidth_;
        }
    }
    emit scrollToFocus((minute - first_) * kDayPpm, left);
}

// Rewrites the block rows from the existing layouts, without laying out again. Since replace skips
// equal rows, just the blocks whose highlight changed are announced. Both sizes bound the loop
// because spare block models may outnumber the columns.
void ApptDayViewModel::refreshHighlight() {
    for (std::size_t c = 0; c < layouts_.size() && c < blockModels_.size(); ++c)
        blockModels_[c]->replace(blockRows(layouts_[c]));
}

} // namespace glimmerpad::appointment
