/*
 * Turns one day's staff columns into the values a QML sheet shows, and turns taps, drops and sort
 * choices into saves and dialogs. A fetch fills sheet_, arrange() copies its columns into ordered_
 * in display order, and changed makes the view read the properties again. The saver supplies the
 * settings that decide the order and calls back when they move or a save fails. Dialogs opened
 * from here clear onTop_ until they close, which holds back the periodic reload. Coroutines that
 * outlast a call hold the sheet through a QPointer and test it after each wait before touching it.
 */
#include "features/dashboard/presentation/turn_sheet_view_model.h"

#include "core/utils/app_language.h"
#include "core/utils/date_time_text.h"
#include "core/utils/detach.h"
#include "core/utils/name_utils.h"
#include "shared/ui/kit_dialogs.h"
#include "features/settings/data/settings_providers.h"
#include "shared/l10n/app_localizations.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace glimmerpad::dashboard {

namespace {

QString turnSaveFailureText() {
    return tr3("Couldn't save the turn order. Check the connection to the main device and try again.",
               "無法儲存輪牌順序。請檢查與主機的連線後再試一次。", "无法保存轮牌顺序。请检查与主机的连接后再试一次。");
}

// Formats in English whatever the app's language is, so cell times look the same beside Chinese
// labels.
QString turnTime(const QDateTime& at) {
    return timeText(at.time(), AppLanguage::English);
}

QString turnCellStatusLabel(TurnCellKind kind) {
    switch (kind) {
    case TurnCellKind::appointment: return tr3("Scheduled", "預約時間", "预约时间");
    case TurnCellKind::waiting: return tr3("Waiting", "等待中", "等待中");
    case TurnCellKind::inService: return tr3("In-Service", "服務中", "服务中");
    case TurnCellKind::done: return tr3("Completed", "已完成", "已完成");
    }
    return QString();
}

const char* turnCellKindName(TurnCellKind kind) {
    switch (kind) {
    case TurnCellKind::appointment: return "appointment";
    case TurnCellKind::waiting: return "waiting";
    case TurnCellKind::inService: return "inService";
    case TurnCellKind::done: return "done";
    }
    return "waiting";
}

QVariantMap turnCellVariant(const TurnCell& cell) {
    const QString minutes = QString::number(cell.minutes);
    const QString unit = tr3(QStringLiteral(" min"), QString::fromUtf8(" 分鐘"), QString::fromUtf8(" 分钟"));
    // The share is shown only when the cell counts for less than a whole one: 0.5 becomes "50%",
    // while 1 leaves the text empty.
    return {{QStringLiteral("kind"), QString::fromLatin1(turnCellKindName(cell.kind))},
            {QStringLiteral("time"), turnCellTimeText(cell)},
            {QStringLiteral("share"), cell.share < 1 ? QString::number(std::lround(cell.share * 100)) + u'%' : QString()},
            {QStringLiteral("serviceName"), cell.serviceName},
            {QStringLiteral("customer"), cell.customerLabel},
            {QStringLiteral("status"), turnCellStatusLabel(cell.kind) + QStringLiteral(" · ") + minutes + unit}};
}

} // namespace

// Nine or more columns are laid out as 8.5 columns with 8 gaps, so the ninth is cut in half and
// hints at scrolling. With a gap of 6, nine columns in 1000 units get (1000 - 48) / 8.5 = 112, and
// four in 700 get (700 - 18) / 4 = 170.5. A count of 0 gives infinity, which the clamp turns into
// the maximum. The minimum must not exceed the maximum.
double turnSheetColumnWidth(int count, double available, double gap, double maximum, double minimum) {
    const double gaps = std::clamp(count - 1, 0, 8);
    const double divisor = count > 8.5 ? 8.5 : static_cast<double>(count);
    const double width = divisor > 0 ? (available - gaps * gap) / divisor : std::numeric_limits<double>::infinity();
    return std::clamp(width, minimum, maximum);
}

QString turnCellTimeText(const TurnCell& cell) {
    const QString start = turnTime(cell.start);
    // Without an end, a done cell shows its start alone, and any other kind shows an open range
    // such as "2:05 PM – …".
    if (!cell.end)
        return cell.kind == TurnCellKind::done ? start : start + QStringLiteral(" – …");
    const QString end = turnTime(*cell.end);
    // The texts are compared, not the moments, so a cell that starts and ends within the same
    // shown minute reads as one time instead of "2:05 PM – 2:05 PM".
    if (end == start)
        return start;
    return start + QStringLiteral(" – ") + (cell.endEstimated ? QStringLiteral("~") : QString()) + end;
}

QString turnLoadText(double load) {
    const QString text = formatStaffLoad(load);
    const QString word = tr3(QStringLiteral(" services"), QString::fromUtf8(" 項服務"), QString::fromUtf8(" 项服务"));
    // A fraction takes the plural word, as in "1.5 services". Only the exact text "1" in English
    // gets the singular below.
    if (text.contains(u'.'))
        return text + word;
    if (text == QLatin1String("1") && activeLanguage() == AppLanguage::English)
        return QStringLiteral("1 service");
    return text + word;
}

TurnSheetViewModel::TurnSheetViewModel(std::shared_ptr<const ScreenServices> screen, TurnSheetPorts ports,
                                       std::optional<staff::StaffDto> staff, QObject* parent)
    : QObject(parent), screen_(std::move(screen)), ports_(std::move(ports)), staff_(std::move(staff)),
      sheet_(new QueryOf<std::vector<TurnColumn>>(QStringLiteral("turnSheet"), this)) {
    day_ = lastToday_ = today();
    TurnSheetSaverPorts s;
    s.settings = ports_.settings;
    s.write = ports_.write;
    s.timers = screen_->timers;
    const TurnSheetDaySources sources = ports_.sources;
    const std::shared_ptr<const ScreenServices> services = screen_;
    // Captures copies of the sources and services rather than this, so a load under way does not
    // depend on the sheet. The current date is read when the load starts, not when the closure is
    // made.
    s.sheetOf = [sources, services](QDate day) { return loadTurnSheetDay(sources, day, services->now().date()); };
    s.failed = [this](const QString& kind) {
        if (kind == QLatin1String("rollLoad"))
            emit toast(tr3("Couldn't load the previous day to rotate staff. Today keeps the last rotation; it will try again "
                           "next time you open the sheet.",
                           "無法讀取前一天的資料來輪替員工。今天先沿用上次的輪替順序，下次打開輪牌表會再試。",
                           "无法读取前一天的数据来轮替员工。今天先沿用上次的轮替顺序，下次打开轮牌表会再试。"),
                       false);
        else
            emit toast(turnSaveFailureText(), false);
    };
    s.changed = [this] {
        arrange();
        emit changed();
    };
    // The saver must exist before setDay() below starts the first read, because the handler of
    // sheet_ runs arrange(), which uses saver_.
    saver_ = std::make_unique<TurnSheetSaver>(std::move(s));
    connect(sheet_, &Query::changed, this, [this] {
        // While a read is under way ordered_ stays as it is, so a periodic reload does not empty
        // the columns. The signal still goes out, since state() may have changed.
        if (!sheet_->loading())
            arrange();
        emit changed();
    });
    if (ports_.settingsSource)
        connect(ports_.settingsSource.data(), &settings::StoreSettingWatch::changed, this, [this] {
            // The saver takes in the new settings first, because arrange() orders by what the
            // saver then shows.
            saver_->settingsChanged();
            arrange();
            emit changed();
        });
    // Labels are translated each time a property is read, so telling the view to read again is
    // enough.
    screen_->onLanguageChange(this, [this] { emit changed(); });
    setDay(day_);
    refresh_ = screen_->makeTimer();
    refresh_->start(std::chrono::seconds(10), [this] { tick(); }, true);
}

TurnSheetViewModel::~TurnSheetViewModel() {
    // The timer's callback holds a bare this, so it is stopped before the members it uses are
    // destroyed.
    if (refresh_)
        refresh_->stop();
}

QDate TurnSheetViewModel::today() const {
    return screen_->now().date();
}

// The new fetch is set before the reload, so that the read is for the new day. Clearing ordered_
// at once keeps taps and drops from acting on the previous day's columns.
void TurnSheetViewModel::setDay(const QDate& day) {
    day_ = day;
    const TurnSheetDaySources sources = ports_.sources;
    const std::shared_ptr<const ScreenServices> services = screen_;
    sheet_->setFetch([sources, services, day] { return loadTurnSheetDay(sources, day, services->now().date()); });
    ordered_.clear();
    sheet_->reload();
    emit changed();
}

// Coming back on top reads nothing by itself. The timer keeps running meanwhile, so its next tick,
// at most about 10 seconds later, refreshes the sheet.
void TurnSheetViewModel::setOnTop(bool onTop) {
    if (onTop_ == onTop)
        return;
    onTop_ = onTop;
    emit changed();
}

void TurnSheetViewModel::tick() {
    // Another dialog above this one: nothing until it closed.
    if (!onTop_)
        return;
    const QDate now = today();
    if (now != lastToday_) {
        // Compared before lastToday_ moves on. A sheet left on Monday while Monday was today
        // follows to Tuesday after midnight, while one showing Thursday stays there and only
        // reloads.
        const bool wasToday = day_ == lastToday_;
        lastToday_ = now;
        if (wasToday) {
            setDay(now);
            return;
        }
    }
    // A read under way is not started again.
    if (!sheet_->loading())
        sheet_->reload();
}

// Rebuilds ordered_ from the last value read, and leaves it empty when there is none. For a single
// staff member it keeps just the matching column and returns before the saver is used, so that
// form neither schedules a roll nor sorts.
void TurnSheetViewModel::arrange() {
    ordered_.clear();
    const auto& columns = sheet_->value();
    if (!columns)
        return;
    if (staff_) {
        for (const auto& c : *columns)
            if (c.staff.id == staff_->id) {
                ordered_.push_back(c);
                break;
            }
        return;
    }
    // A day without columns has nobody to rotate, so no roll is scheduled for it.
    if (!columns->empty())
        saver_->scheduleRoll(day_, today());
    const std::int64_t unit = ports_.unitMinutes ? ports_.unitMinutes() : 0;
    ordered_ = orderTurnColumns(*columns, day_, saver_->shown(), today(), unit);
}

// A value already read wins over a later failure: the sheet stays Ready with its old columns, and
// Failed appears only when there is nothing to show.
int TurnSheetViewModel::state() const {
    if (sheet_->value())
        return Ready;
    return sheet_->failed() ? Failed : Loading;
}

QString TurnSheetViewModel::staffInitials() const {
    return staff_ ? utils::initialsOf(staff_->name) : QString();
}

QVariantList TurnSheetViewModel::columns() const {
    QVariantList out;
    const std::int64_t unit = ports_.unitMinutes ? ports_.unitMinutes() : 0;
    for (const auto& c : ordered_) {
        QString line, lineKind;
        // Leave is named only when the column has no cells, since someone on leave with work shows
        // their load instead. Off duty is named even with cells, but such a column is not dimmed.
        if (c.onLeave && c.cells.empty()) {
            line = tr3("On leave", "請假中", "请假中");
            lineKind = QStringLiteral("leave");
        } else if (c.offToday) {
            line = tr3("Off duty", "未排班", "未排班");
            lineKind = QStringLiteral("off");
        } else {
            line = turnLoadText(staffLoadOf(c.cells, unit));
            lineKind = c.cells.empty() ? QStringLiteral("idle") : QStringLiteral("load");
        }
        QVariantList cells;
        for (const auto& cell : c.cells)
            cells.push_back(turnCellVariant(cell));
        out.push_back(QVariantMap{{QStringLiteral("staffId"), QVariant::fromValue(c.staff.id)},
                                  {QStringLiteral("name"), c.staff.name},
                                  {QStringLiteral("initials"), utils::initialsOf(c.staff.name)},
                                  {QStringLiteral("line"), line},
                                  {QStringLiteral("lineKind"), lineKind},
                                  {QStringLiteral("onLeave"), c.onLeave},
                                  {QStringLiteral("offToday"), c.offToday},
                                  {QStringLiteral("dim"), c.cells.empty() && (c.onLeave || c.offToday)},
                                  {QStringLiteral("rank"), turnColumnRank(c)},
                                  {QStringLiteral("cells"), cells}});
    }
    return out;
}

QString TurnSheetViewModel::dayLabel() const {
    return turnSheetDateLabel(day_, today());
}

// Judged by the settings the saver shows, the same ones arrange() orders by, so dragging is
// offered only while the columns stand in manual order.
bool TurnSheetViewModel::canReorder() const {
    return !staff_ && effectiveSortMode(saver_->shown(), day_, today()) == TurnSortMode::manual;
}

bool TurnSheetViewModel::canBook() const {
    return day_ >= today();
}

int TurnSheetViewModel::sortMode() const {
    return static_cast<int>(effectiveSortMode(ports_.settings ? ports_.settings() : TurnSheetSettings{}, day_, today()));
}

// Counts whole calendar years, so the range moves on when the year changes, and both end days are
// included.
bool TurnSheetViewModel::dayAllowed(const QDate& day) const {
    const int year = today().year();
    return day >= QDate(year - 2, 1, 1) && day <= QDate(year + 2, 12, 31);
}

void TurnSheetViewModel::stepDay(int days) {
    const QDate next = day_.addDays(days);
    if (!dayAllowed(next))
        return;
    setDay(next);
}

void TurnSheetViewModel::pickDay() {
    if (!screen_->dialogs)
        return;
    utils::detach(pickAndShow(this, screen_->dialogs), {});
}

QCoro::Task<> TurnSheetViewModel::pickAndShow(QPointer<TurnSheetViewModel> self, KitDialogs* dialogs) {
    // The sheet is used without a test up to the co_await, as pickDay() has just passed itself in.
    // After the wait it may be gone, so it is tested before anything else.
    const QDate now = self->today();
    const int year = now.year();
    auto asked = dialogs->pickCalendarDate(false, QDate(year - 2, 1, 1), self->day_, QDate(year + 2, 12, 31), now);
    // The picker covers the sheet: its ticks wait until it closed.
    self->setOnTop(false);
    std::optional<QDate> picked;
    try {
        picked = co_await std::move(asked);
    } catch (...) {
        // The kit says what went wrong itself.
    }
    if (!self)
        co_return;
    self->setOnTop(true);
    // A cancelled or failed picker leaves picked empty. Choosing the day already shown does not
    // start another read.
    if (picked && self->dayAllowed(*picked) && *picked != self->day_)
        self->setDay(*picked);
}

void TurnSheetViewModel::showToday() {
    lastToday_ = today();
    setDay(lastToday_);
}

void TurnSheetViewModel::retry() {
    // The sheet reads its sources afresh.
    sheet_->reload();
}

void TurnSheetViewModel::reorder(qint64 moved, qint64 target) {
    if (staff_)
        return;
    saver_->reorder(ordered_, moved, target, day_, today());
}

// Today's header opens a walk-in and a future day's an appointment with that date filled in. Past
// days are refused through canBook(). Leave drops the staff member only from a walk-in; an
// appointment keeps them.
void TurnSheetViewModel::tapHeader(qint64 staffId) {
    if (staff_ || !canBook())
        return;
    const auto column = std::find_if(ordered_.begin(), ordered_.end(), [staffId](const TurnColumn& c) { return c.staff.id == staffId; });
    if (column == ordered_.end() || !ports_.bookingModal)
        return;
    appointment::BookingModalRequest request;
    const bool walkIn = day_ == today();
    request.mode = walkIn ? appointment::BookingMode::walkin : appointment::BookingMode::appointment;
    if (!walkIn)
        request.initialDate = day_;
    // A walk-in for someone on leave goes unassigned, and says so.
    const bool unassigned = walkIn && column->onLeave;
    if (!unassigned)
        request.initialStaffId = staffId;
    utils::detach(coveredWhile(this, (*ports_.bookingModal)(std::move(request))), {});
    if (unassigned)
        emit toast(column->staff.name + tr3(QStringLiteral(" is on time off at this time, so the service was left unassigned"),
                                            QString::fromUtf8(" 這個時段休假，所以此服務先不指定技師"),
                                            QString::fromUtf8(" 这个时段休假，所以此服务先不指定技师")),
                   true);
}

void TurnSheetViewModel::tapCell(qint64 staffId, int index) {
    for (const auto& c : ordered_)
        if (c.staff.id == staffId) {
            // The index comes from the view, whose cells may differ from ordered_ by now, so it is
            // checked before use.
            if (index < 0 || index >= int(c.cells.size()))
                return;
            const TurnCell& cell = c.cells[index];
            // The appointment wins when a cell has both it and a ticket id. A cell with neither
            // does nothing.
            if (cell.appointment) {
                if (ports_.openAppointment)
                    utils::detach(coveredWhile(this, ports_.openAppointment(*cell.appointment)), {});
            } else if (cell.ticketId && ports_.openTicket) {
                utils::detach(coveredWhile(this, ports_.openTicket(*cell.ticketId)), {});
            }
            return;
        }
}

double TurnSheetViewModel::columnWidth(int count, double available) const {
    return turnSheetColumnWidth(count, available, 6, 176, 112);
}

// Static and holding a QPointer, because the sheet can be destroyed while the dialog is open. The
// catch lets onTop_ be restored after a failure too; otherwise the ticks would stay held back.
QCoro::Task<> TurnSheetViewModel::coveredWhile(QPointer<TurnSheetViewModel> self, QCoro::Task<> opened) {
    if (self)
        self->setOnTop(false);
    try {
        co_await std::move(opened);
    } catch (...) {
        // The opener says what went wrong itself.
    }
    if (self)
        self->setOnTop(true);
}

void TurnSheetViewModel::selectSort(int mode) {
    // The range check comes before the cast to TurnSortMode, as the number comes straight from the
    // view.
    if (staff_ || mode < 0 || mode > 2)
        return;
    utils::detach(saveSort(this, ports_, static_cast<TurnSortMode>(mode), day_, today()), {});
}

// Takes the ports by value, so the save can finish after the sheet has closed; only the failure
// message needs the sheet.
QCoro::Task<> TurnSheetViewModel::saveSort(QPointer<TurnSheetViewModel> self, TurnSheetPorts ports, TurnSortMode mode, QDate day,
                                           QDate today) {
    const TurnSheetSettings current = ports.settings ? ports.settings() : TurnSheetSettings{};
    // Choosing the mode already in effect writes nothing, except rotate without a stored rotation,
    // which still has to be given its starting order.
    if (mode == effectiveSortMode(current, day, today) && (mode != TurnSortMode::rotate || current.rotation))
        co_return;
    TurnSheetSettings next = current.copyWith(mode, std::nullopt, std::nullopt);
    bool ok = true;
    try {
        if (mode == TurnSortMode::rotate) {
            // The rotation always starts from today's sheet, in the saved manual order.
            const std::vector<TurnColumn> columns = co_await loadTurnSheetDay(ports.sources, today, today);
            next = next.copyWith(std::nullopt, std::nullopt, TurnRotation{today, manualBaseIds(columns, current.order)});
        }
        co_await ports.write(next.encode());
    } catch (...) {
        // A failed load of today's sheet lands here as well, before the write is reached, so no
        // rotation is stored without its starting order.
        ok = false;
    }
    if (!ok && self)
        emit self->toast(turnSaveFailureText(), false);
}

} // namespace glimmerpad::dashboard
