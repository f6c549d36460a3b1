/*
 * Builds the weekly staff schedule grid and runs the dialogs that edit, clear or copy a week. Data
 * arrives in two stages: the active staff list loads first, and its ids then drive the read of the
 * schedule bundles, which fill shifts_. Every edit works out a member's full new list of shifts
 * and passes it to persist, which writes it and reports the outcome. The grid is not changed
 * locally after a write; it follows when the bundles are read again. The dialog steps are
 * coroutines that can outlive the view model, so they check a shared alive flag after each wait
 * before touching members.
 */
#include "features/settings/presentation/schedule_matrix_view_model.h"

#include "core/network/client/api_client.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/time_format.h"
#include "features/settings/presentation/store_info_editors.h"
#include "features/staff/data/schedule_matrix_logic.h"
#include "features/staff/data/staff_repository.h"
#include "features/staff/data/staff_schedule_repository.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QDebug>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace glimmerpad::settings {

namespace {

using staff::WeeklyShift;

// English needs a singular form, so 1 gives "1 break" and 2 gives "2 breaks". The other languages
// put one fixed suffix after the number.
QString matrixBreakCountText(int n) {
    if (activeLanguage() == AppLanguage::English)
        return n == 1 ? QStringLiteral("1 break") : QString::number(n) + QStringLiteral(" breaks");
    return QString::number(n) + tr3(" breaks", " 個休息", " 个休息");
}

nlohmann::ordered_json matrixSaveContext() {
    nlohmann::ordered_json c = nlohmann::ordered_json::object();
    c["reason"] = "staff_schedule_save_failed";
    c["screen"] = "settings";
    return c;
}

QVariantMap shiftEditorProperties(QObject* vm) { return {{QStringLiteral("vm"), QVariant::fromValue(vm)}}; }

// A cleared result gives no spans, whatever segments it still carries.
std::vector<staff::SegmentSpan> matrixSpansOf(const ShiftEditResult& r) {
    std::vector<staff::SegmentSpan> out;
    if (!r.cleared)
        for (const WeeklyShift& s : r.segments)
            out.push_back(staff::SegmentSpan{s.startMinute, s.endMinute});
    return out;
}

} // namespace

// Leaves out the minutes when they are zero: 2430 gives "40h 30m", 2400 gives "40h" and 0 gives
// "0h".
QString weeklyHoursText(int minutes) {
    QString text = QString::number(minutes / 60) + QStringLiteral("h");
    if (minutes % 60 != 0)
        text += QStringLiteral(" ") + QString::number(minutes % 60) + QStringLiteral("m");
    return text;
}

// Both queries are children of this object, so Qt deletes them with it.
ScheduleMatrixViewModel::ScheduleMatrixViewModel(StaffAdminServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      staff_(new QueryOf<std::vector<staff::StaffDto>>(QStringLiteral("activeStaff"), this)),
      bundles_(new QueryOf<std::vector<staff::StaffScheduleBundle>>(QStringLiteral("staffScheduleBundle"), this)) {
    const ScreenServices s = services_.screen;
    // The inner lambda is the coroutine and takes the services as a parameter, not a capture:
    // parameters are copied into the coroutine frame and last across the wait, while captures
    // would die with the closure.
    staff_->setFetch([s]() {
        return [](ScreenServices s) -> QCoro::Task<std::vector<staff::StaffDto>> {
            staff::StaffRepository repository(s.requireClient());
            co_return co_await repository.getAllActive();
        }(s);
    });
    staff_->watch(services_.screen, {models::DataDomain::staff});
    bundles_->watch(services_.screen, {models::DataDomain::staffSchedule});
    // A changed staff list may need other bundles, so their read is brought up to date before the
    // page is told to refresh.
    connect(staff_, &Query::changed, this, [this] {
        bundlesFor();
        emit changed();
    });
    connect(bundles_, &Query::changed, this, [this] {
        // Rebuilt from scratch each time, so members missing from the new bundles keep no old
        // shifts. While the query holds no value the map is empty.
        shifts_.clear();
        if (const auto& v = bundles_->value())
            for (const staff::StaffScheduleBundle& b : *v)
                shifts_[b.staffId] = b.shifts;
        emit changed();
    });
    services_.screen.onLanguageChange(this, [this] { emit changed(); });
    // Started last, once the fetch, the watches and the connections are in place, so no result can
    // come in unheard.
    staff_->reload();
}

// Suspended coroutines hold their own copy of the shared flag, so they can still read it after
// this object is gone and stop.
ScheduleMatrixViewModel::~ScheduleMatrixViewModel() {
    *alive_ = false;
}

// The bundles of the members listed, read once per list of ids.
void ScheduleMatrixViewModel::bundlesFor() {
    const auto& list = staff_->value();
    if (!list)
        return;
    std::vector<std::int64_t> ids;
    for (const staff::StaffDto& m : *list)
        ids.push_back(m.id);
    // Sorting makes the key independent of list order: members 7, 3 and members 3, 7 both give
    // "3,7", so reordering alone causes no new read.
    std::sort(ids.begin(), ids.end());
    QStringList parts;
    for (std::int64_t id : ids)
        parts << QString::number(id);
    const QString key = parts.join(u',');
    // With the same ids, a loaded or running read is kept. A read that failed without leaving a
    // value passes this test and is tried again.
    if (key == bundleKey_ && (bundles_->value() || bundles_->loading()))
        return;
    bundleKey_ = key;
    const ScreenServices s = services_.screen;
    // The ids are captured by value, so later reloads of this query ask for the same members until
    // a new fetch is set.
    bundles_->setFetch([s, ids]() {
        return [](ScreenServices s, std::vector<std::int64_t> ids) -> QCoro::Task<std::vector<staff::StaffScheduleBundle>> {
            staff::StaffScheduleRepository repository(s.requireClient());
            co_return co_await repository.getBulk(ids);
        }(s, ids);
    });
    bundles_->reload();
}

// A value already held wins over a failure, so a failed refresh keeps the old rows on screen.
// "rows" needs both the staff list and the bundles.
QString ScheduleMatrixViewModel::listState() const {
    const auto& list = staff_->value();
    if (!list)
        return staff_->failed() ? QStringLiteral("error") : QStringLiteral("loading");
    if (list->empty())
        return QStringLiteral("empty");
    if (!bundles_->value())
        return bundles_->failed() ? QStringLiteral("error") : QStringLiteral("loading");
    return QStringLiteral("rows");
}

QString ScheduleMatrixViewModel::errorText() const {
    // The staff error counts only while there is no list to show. Otherwise the bundles' error, if
    // there is one, is the text.
    if (staff_->failed() && !staff_->value())
        return staff_->errorText();
    return bundles_->failed() ? bundles_->errorText() : QString();
}

QVariantList ScheduleMatrixViewModel::headings() const {
    QVariantList out;
    // rows() walks the weekdays in this same order, so each cell falls under its heading. Change
    // both together.
    for (int d : {7, 1, 2, 3, 4, 5, 6}) {
        QVariantMap h;
        h.insert(QStringLiteral("weekday"), d);
        h.insert(QStringLiteral("label"), weekdayShortLabel(d));
        out.append(h);
    }
    return out;
}

// Returns a copy, so callers can go on using it even if shifts_ is rebuilt meanwhile. A member
// without a bundle counts as having no shifts.
std::vector<WeeklyShift> ScheduleMatrixViewModel::rowsOf(std::int64_t staffId) const {
    const auto it = shifts_.find(staffId);
    return it == shifts_.end() ? std::vector<WeeklyShift>() : it->second;
}

QVariantList ScheduleMatrixViewModel::rows() const {
    QVariantList out;
    const auto& list = staff_->value();
    // Empty until both queries hold a value, which matches the states in which listState() does
    // not say "rows".
    if (!list || !bundles_->value())
        return out;
    const QString perWeek = tr3("/wk", "/週", "/周");
    const QString off = tr3("off", "休", "休");
    for (const staff::StaffDto& m : *list) {
        const std::vector<WeeklyShift> shifts = rowsOf(m.id);
        QVariantMap row;
        row.insert(QStringLiteral("id"), qint64(m.id));
        row.insert(QStringLiteral("name"), m.name);
        const QString hours = weeklyHoursText(staff::weeklyMinutes(shifts)) + perWeek;
        // A role called Cook with 2400 minutes reads "Cook · 40h/wk" in English. Without a role
        // name only the hours are shown.
        row.insert(QStringLiteral("subtitle"), m.roleName.isEmpty() ? hours : m.roleName + QStringLiteral(" · ") + hours);
        QVariantList cells;
        for (int d : {7, 1, 2, 3, 4, 5, 6}) {
            const staff::DayCell c = staff::dayCellFor(shifts, d);
            QVariantMap cell;
            cell.insert(QStringLiteral("weekday"), d);
            cell.insert(QStringLiteral("working"), c.working);
            cell.insert(QStringLiteral("text"), c.working ? utils::formatMinutes12hShort(c.startMinute) + QStringLiteral("–") +
                                                                utils::formatMinutes12hShort(c.endMinute)
                                                          : off);
            // Left empty on days off and on working days without a break.
            cell.insert(QStringLiteral("breakText"), c.working && c.breakCount > 0 ? matrixBreakCountText(c.breakCount) : QString());
            cells.append(cell);
        }
        row.insert(QStringLiteral("cells"), cells);
        out.append(row);
    }
    return out;
}

// The pointer leads into the staff query's own list, so it must not be kept across a co_await,
// where a reload may replace that list. Callers copy the name out first. Null means the member is
// not listed.
const staff::StaffDto* ScheduleMatrixViewModel::member(std::int64_t id) const {
    if (const auto& list = staff_->value())
        for (const staff::StaffDto& m : *list)
            if (m.id == id)
                return &m;
    return nullptr;
}

// The returned task is dropped on purpose: a QCoro coroutine starts at once and runs to its end
// without anyone holding the task. The two methods below work the same way.
void ScheduleMatrixViewModel::editCell(qint64 staffId, int weekday) { runEditCell(staffId, weekday); }

void ScheduleMatrixViewModel::clearWeek(qint64 staffId) { runClearWeek(staffId); }

void ScheduleMatrixViewModel::copyWeek(qint64 staffId) { runCopyWeek(staffId); }

void ScheduleMatrixViewModel::rowMenu(qint64 staffId) {
    KitDialogs* dialogs = services_.screen.dialogs;
    const staff::StaffDto* m = member(staffId);
    if (!dialogs || !m)
        return;
    // A lambda without captures, so all it needs travels as parameters inside the coroutine frame.
    // The name is copied because m may dangle once the picker is open.
    [](ScheduleMatrixViewModel* self, KitDialogs* dialogs, std::int64_t id, QString name,
       std::shared_ptr<bool> alive) -> QCoro::Task<> {
        std::vector<KitDialogs::PickerOption> options;
        options.push_back({[] { return tr3("Copy week to…", "複製整週到…", "复制整周到…"); }, QStringLiteral("copy"), QString()});
        options.push_back({[] { return tr3("Clear week", "清空整週", "清空整周"); }, QStringLiteral("clear"), QString()});
        const std::optional<QString> chosen = co_await dialogs->pickSettingsOption(std::move(options), name);
        // self may be used only after this check, since the view model can be destroyed while the
        // picker is open.
        if (!chosen || !*alive)
            co_return;
        if (*chosen == u"copy")
            co_await self->runCopyWeek(id);
        else
            co_await self->runClearWeek(id);
    }(this, dialogs, staffId, m->name, alive_);
}

QCoro::Task<> ScheduleMatrixViewModel::runEditCell(std::int64_t staffId, int weekday) {
    KitDialogs* dialogs = services_.screen.dialogs;
    if (!dialogs || !member(staffId))
        co_return;
    std::vector<WeeklyShift> day;
    // The editor gets only the recurring shifts of the tapped weekday. The member's other rows
    // come back in through applyEdit.
    for (const WeeklyShift& s : rowsOf(staffId))
        if (staff::isRecurring(s) && s.weekday == weekday)
            day.push_back(s);
    const auto alive = alive_;
    // Parented to this object, so it goes away with the view model if the dialog is still open
    // then. The QPointer turns null in that case.
    auto* editor = new ShiftEditorViewModel(weekday, std::move(day), dialogs, this);
    const QPointer<ShiftEditorViewModel> held = editor;
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/ShiftEditDialog.qml"));
    co_await dialogs->showSettings(url, shiftEditorProperties(editor));
    if (!*alive || !held)
        co_return;
    // The result is copied out before the editor is scheduled for deletion. No result means
    // nothing is written.
    const std::optional<ShiftEditResult> result = held->result();
    held->deleteLater();
    if (!result)
        co_return;
    co_await applyEdit(staffId, weekday, *result);
}

QCoro::Task<> ScheduleMatrixViewModel::applyEdit(std::int64_t staffId, int weekday, ShiftEditResult result) {
    // With no days chosen the edit applies to the tapped one: weekday 3 and an empty applyDays
    // give {3}.
    std::vector<int> days = result.applyDays;
    if (days.empty())
        days.push_back(weekday);
    // Starts from the rows held now, not those from when the dialog opened, so a reload in the
    // meantime is taken into account.
    std::vector<WeeklyShift> next = staff::applyShiftToWeekdays(rowsOf(staffId), matrixSpansOf(result), days);
    co_await persist(staffId, std::move(next), tr3("Schedule saved", "排班已儲存", "排班已保存"));
}

QCoro::Task<> ScheduleMatrixViewModel::runClearWeek(std::int64_t staffId) {
    KitDialogs* dialogs = services_.screen.dialogs;
    const staff::StaffDto* m = member(staffId);
    if (!dialogs || !m)
        co_return;
    // Copied because the message function may run while the dialog is open, when m may no longer
    // be valid.
    const QString name = m->name;
    const auto alive = alive_;
    DialogText title = [] { return tr3("Clear week?", "清空整週?", "清空整周?"); };
    DialogText message = [name] {
        return tr3(QStringLiteral("Remove %1's entire weekly schedule?"), QStringLiteral("移除 %1 的整週排班?"),
                   QStringLiteral("移除 %1 的整周排班?"))
            .arg(name);
    };
    DialogText confirm = [] { return tr3("Clear week", "清空整週", "清空整周"); };
    const bool confirmed = co_await dialogs->confirmSettings(std::move(title), std::move(message), std::move(confirm),
                                                             QString(), true, QStringLiteral("trash"));
    if (!confirmed || !*alive)
        co_return;
    // The rows are read after the confirmation, so the week cleared is the one currently loaded.
    co_await persist(staffId, staff::clearWeek(rowsOf(staffId)), tr3("Schedule cleared", "排班已清空", "排班已清空"));
}

QCoro::Task<> ScheduleMatrixViewModel::runCopyWeek(std::int64_t source) {
    KitDialogs* dialogs = services_.screen.dialogs;
    const auto& list = staff_->value();
    if (!dialogs || !list)
        co_return;
    std::vector<KitDialogs::PickerOption> options;
    // The source is left out, so a week cannot be copied onto itself. Each option carries the
    // member's id as text, which is parsed back once one is chosen.
    for (const staff::StaffDto& m : *list)
        if (m.id != source)
            options.push_back({m.name, QString::number(m.id), QString()});
    const auto alive = alive_;
    DialogText title = [] { return tr3("Copy schedule to which staff?", "複製排班給哪位員工?", "复制排班给哪位员工?"); };
    const std::optional<QString> chosen = co_await dialogs->pickSettingsOption(std::move(options), std::move(title));
    if (!chosen || !*alive)
        co_return;
    const std::int64_t target = chosen->toLongLong();
    // Looked up again because the staff list may have been reloaded while the picker was open. If
    // the member is no longer listed, the copy ends without a write.
    const staff::StaffDto* t = member(target);
    if (!t)
        co_return;
    const QString targetName = t->name;
    const std::vector<WeeklyShift> targetRows = rowsOf(target);
    // Overwriting is confirmed only when the target has at least one recurring shift. Rows of any
    // other sort do not bring up the question.
    if (std::any_of(targetRows.begin(), targetRows.end(), [](const WeeklyShift& s) { return staff::isRecurring(s); })) {
        DialogText title = [] { return tr3("Overwrite schedule?", "覆蓋排班?", "覆盖排班?"); };
        DialogText message = [targetName] {
            return tr3(QStringLiteral("%1 already has a weekly schedule. Replace it with this one?"),
                       QStringLiteral("%1 已有每週排班,要用這份取代嗎?"), QStringLiteral("%1 已有每周排班,要用这份取代吗?"))
                .arg(targetName);
        };
        DialogText confirm = [] { return tr3("Copy week to…", "複製整週到…", "复制整周到…"); };
        const bool confirmed = co_await dialogs->confirmSettings(std::move(title), std::move(message), std::move(confirm),
                                                                 QString(), false, QStringLiteral("swap"));
        if (!confirmed || !*alive)
            co_return;
    }
    // Both weeks are read again here, so changes loaded while the dialogs were open are included.
    co_await persist(target, staff::copyWeekTo(rowsOf(source), rowsOf(target)), tr3("Schedule copied", "排班已複製", "排班已复制"));
}

// Takes the complete new list of rows for one member, not a difference. The services and the alive
// flag are copied up front, because after the wait the members may be gone.
QCoro::Task<bool> ScheduleMatrixViewModel::persist(std::int64_t staffId, std::vector<WeeklyShift> rows, QString message) {
    const auto alive = alive_;
    const ScreenServices s = services_.screen;
    std::exception_ptr failure;
    try {
        // Getting the client is inside the try as well, so an exception there takes the same
        // failure path as a refused write.
        staff::StaffScheduleRepository repository(s.requireClient());
        co_await repository.putSchedule(staffId, std::move(rows));
    } catch (...) {
        failure = std::current_exception();
    }
    // With a bus, the staffSchedule watch set in the constructor brings the reload. Without one,
    // the bundles are reloaded directly.
    if (!failure) {
        // The primary's reply names the schedule domain: every view of schedules reads again.
        if (!s.bus && *alive)
            bundles_->reload();
        if (*alive && s.toast)
            s.toast->success(message);
        co_return true;
    }
    qDebug().noquote() << "[ScheduleMatrix] schedule save failed:" << QString::fromStdString(obs::summarizeError(failure));
    // Filed whether or not the view model still exists, since it needs only the copied services.
    // The toast after it is shown only while the view model lives.
    obs::ObsEventDraft d;
    d.type = "error";
    d.severity = obs::ObsSeverity::warning;
    d.message = "staff schedule save failed (" + obs::errorTypeName(failure) + ")";
    d.context = matrixSaveContext();
    d.error = failure;
    s.file(std::move(d));
    if (*alive && s.toast)
        s.toast->error(tr3("Something went wrong. Please try again.", "發生錯誤，請再試一次。", "发生错误，请再试一次。"));
    co_return false;
}

} // namespace glimmerpad::settings
