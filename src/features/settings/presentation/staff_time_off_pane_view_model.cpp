/*
 * Feeds the time-off tab from three queries: the active staff, their shift bundles and the chosen
 * member's entries. start() reads only the staff; the arriving list picks a first member, which
 * starts the entries, and supplies the ids for the bundles. The lists shown are rebuilt from the
 * query values on each read, and changed() tells the screen to ask again. Adding runs the entry
 * form and sends its draft through a guarded mutation, while deleting asks first and then calls
 * the repository directly. Without a bus, both read the entries again themselves after a success.
 */
#include "features/settings/presentation/staff_time_off_pane_view_model.h"

#include "features/settings/presentation/settings_form_frame.h"
#include "core/network/client/api_client.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "features/staff/data/staff_repository.h"
#include "features/staff/data/staff_schedule_repository.h"
#include "features/staff/data/time_off_type_repository.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/guarded_mutation.h"
#include "shared/ui/kit_dialogs.h"

#include <QColor>
#include <QLocale>
#include <QPointer>
#include <QUrl>

namespace glimmerpad::settings {

namespace {

// "#RRGGBB" opaque, "#AARRGGBB" with its alpha; none for an empty text.
QString timeOffEntryColor(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return QString();
    QString hex = *text;
    if (hex.startsWith(u'#'))
        hex.remove(0, 1);
    bool ok = false;
    // An opaque alpha is put in front whatever the length, so "#3366CC" is read as FF3366CC. A
    // text that is not hexadecimal, or has more than 14 digits and overflows 64 bits, gives no
    // colour.
    const quint64 value = (QStringLiteral("FF") + hex).toULongLong(&ok, 16);
    if (!ok)
        return QString();
    // Keeps the last eight digits: "#803366CC" was read as FF803366CC, and the mask drops the
    // added FF so the text's own alpha 80 counts.
    const QRgb argb = static_cast<QRgb>(value & 0xFFFFFFFFu);
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

nlohmann::ordered_json timeOffCreateContext(std::int64_t staffId) {
    nlohmann::ordered_json c = nlohmann::ordered_json::object();
    c["staffId"] = staffId;
    return c;
}

nlohmann::ordered_json timeOffDeleteContext() {
    nlohmann::ordered_json c = nlohmann::ordered_json::object();
    c["reason"] = "time_off_delete";
    c["screen"] = "settings";
    return c;
}

QVariantMap timeOffFormProperties(QObject* vm) { return {{QStringLiteral("vm"), QVariant::fromValue(vm)}}; }

// A coroutine of its own, so the repository lives in its frame until the request has ended.
QCoro::Task<> createTimeOffEntry(ScreenServices s, std::int64_t staffId, TimeOffDraft draft) {
    staff::StaffScheduleRepository repository(s.requireClient());
    co_await repository.createTimeOff(staffId, draft.start, draft.end, draft.type, draft.note);
}

} // namespace

StaffTimeOffPaneViewModel::StaffTimeOffPaneViewModel(StaffAdminServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      staff_(new QueryOf<std::vector<staff::StaffDto>>(QStringLiteral("activeStaff"), this)),
      bundles_(new QueryOf<std::vector<staff::StaffScheduleBundle>>(QStringLiteral("staffScheduleBundle"), this)),
      entries_(new QueryOf<std::vector<staff::TimeOff>>(QStringLiteral("staffTimeOff"), this)) {
    // The fetches below capture this copy instead of the pane, and pass it on as a coroutine
    // parameter so it outlives the lambda call.
    const ScreenServices s = services_.screen;
    staff_->setFetch([s]() {
        return [](ScreenServices s) -> QCoro::Task<std::vector<staff::StaffDto>> {
            staff::StaffRepository repository(s.requireClient());
            co_return co_await repository.getAllActive();
        }(s);
    });
    staff_->watch(services_.screen, {models::DataDomain::staff});
    bundles_->watch(services_.screen, {models::DataDomain::staffSchedule});
    entries_->watch(services_.screen, {models::DataDomain::staffSchedule});
    // Runs on each change of the staff query. The other two queries get their fetches from here
    // on, since they need a member or the ids first.
    connect(staff_, &Query::changed, this, [this] {
        const auto& list = staff_->value();
        // Only an empty selection is filled: with members 4 and 7 the first list selects 4, and
        // later lists leave the choice alone.
        if (list && !list->empty() && !selected_) {
            selected_ = list->front().id;
            entriesFor();
        }
        if (list) {
            std::vector<std::int64_t> ids;
            for (const auto& m : *list)
                ids.push_back(m.id);
            const ScreenServices s = services_.screen;
            // Set anew with each list, so the bundles are asked for the members now active; the
            // ids are copied because the list may be replaced while the request runs.
            bundles_->setFetch([s, ids]() {
                return [](ScreenServices s, std::vector<std::int64_t> ids) -> QCoro::Task<std::vector<staff::StaffScheduleBundle>> {
                    staff::StaffScheduleRepository repository(s.requireClient());
                    co_return co_await repository.getBulk(ids);
                }(s, ids);
            });
            // A bundle read already running is left to finish, so a burst of staff changes does
            // not start one read after another.
            if (!bundles_->loading() && staff_->ready())
                bundles_->reload();
        }
        emit changed();
    });
    // The bundles decide hasShifts in staff(), so their arrival has to refresh the staff rows too.
    connect(bundles_, &Query::changed, this, &StaffTimeOffPaneViewModel::changed);
    connect(entries_, &Query::changed, this, &StaffTimeOffPaneViewModel::changed);
    services_.screen.onLanguageChange(this, [this] { emit changed(); });
}

// Only the first call reads; showing the tab again changes nothing here.
void StaffTimeOffPaneViewModel::start() {
    if (started_)
        return;
    started_ = true;
    staff_->reload();
}

// Coroutines waiting on a dialog or a request share this flag and check it before they touch the
// pane again.
StaffTimeOffPaneViewModel::~StaffTimeOffPaneViewModel() {
    *alive_ = false;
}

// The member's id is fixed in the fetch, so the request is tied to that member even if selected_
// changes while it runs. The fetch has to be replaced before reload(), which would otherwise ask
// for the previous member.
void StaffTimeOffPaneViewModel::entriesFor() {
    if (!selected_)
        return;
    const ScreenServices s = services_.screen;
    const std::int64_t id = *selected_;
    entries_->setFetch([s, id]() {
        return [](ScreenServices s, std::int64_t id) -> QCoro::Task<std::vector<staff::TimeOff>> {
            staff::StaffScheduleRepository repository(s.requireClient());
            co_return co_await repository.getTimeOff(id);
        }(s, id);
    });
    entries_->reload();
}

QVariantList StaffTimeOffPaneViewModel::staff() const {
    QVariantList out;
    const auto& list = staff_->value();
    if (!list)
        return out;
    for (const staff::StaffDto& m : *list) {
        // Stays false while the bundles are unread or when the member has none, so false does not
        // prove that there are no shifts.
        bool hasShifts = false;
        if (const auto& b = bundles_->value())
            for (const auto& bundle : *b)
                if (bundle.staffId == m.id)
                    hasShifts = !bundle.shifts.empty();
        QVariantMap row;
        row.insert(QStringLiteral("id"), qint64(m.id));
        row.insert(QStringLiteral("name"), m.name);
        row.insert(QStringLiteral("hasShifts"), hasShifts);
        row.insert(QStringLiteral("selected"), selected_ == m.id);
        out.append(row);
    }
    return out;
}

// Entries already read win over a failed read: "error" shows only when there is no value at all.
QString StaffTimeOffPaneViewModel::entriesState() const {
    const auto& v = entries_->value();
    if (!v)
        return entries_->failed() ? QStringLiteral("error") : QStringLiteral("loading");
    return v->empty() ? QStringLiteral("empty") : QStringLiteral("rows");
}

QString StaffTimeOffPaneViewModel::entriesError() const { return entries_->failed() ? entries_->errorText() : QString(); }

QVariantList StaffTimeOffPaneViewModel::entries() const {
    QVariantList out;
    const auto& v = entries_->value();
    if (!v)
        return out;
    // Dates keep English month names and AM/PM in each language; only the type's label follows the
    // app's language. A title ends like "Mar 3, 9:00 AM → Mar 3, 6:00 PM".
    const QLocale c = QLocale::c();
    const QString pattern = QStringLiteral("MMM d, h:mm AP");
    for (const staff::TimeOff& t : *v) {
        QVariantMap row;
        row.insert(QStringLiteral("id"), qint64(t.id));
        row.insert(QStringLiteral("title"), staff::formatTimeOffTypeLabel(t.type, activeLanguage()) + QStringLiteral(" · ") +
                                                c.toString(t.startAt, pattern) + QStringLiteral(" → ") + c.toString(t.endAt, pattern));
        row.insert(QStringLiteral("note"), t.note.value_or(QString()));
        row.insert(QStringLiteral("color"), timeOffEntryColor(t.color));
        out.append(row);
    }
    return out;
}

// Choosing the same member again does not read again. For another one, changed() is emitted here
// so the highlight can move without waiting for the entries.
void StaffTimeOffPaneViewModel::select(qint64 staffId) {
    if (selected_ == staffId)
        return;
    selected_ = staffId;
    entriesFor();
    emit changed();
}

void StaffTimeOffPaneViewModel::add() { runAdd(); }

void StaffTimeOffPaneViewModel::remove(qint64 entryId) {
    // A failed delete changes nothing on screen; it is filed as a fault.
    const ScreenServices s = services_.screen;
    // The handler holds a copy of the services and not the pane, so a failure can still be filed
    // after the tab has closed.
    utils::detach(runRemove(entryId), [s](std::exception_ptr failure) {
        obs::ObsEventDraft d;
        d.type = "crash";
        d.severity = obs::ObsSeverity::error;
        d.message = "time off delete failed (" + obs::errorTypeName(failure) + ")";
        d.context = timeOffDeleteContext();
        d.error = failure;
        s.file(std::move(d));
    });
}

QCoro::Task<> StaffTimeOffPaneViewModel::runAdd() {
    // Without dialogs or a chosen member there is nothing to open, and the tap has no effect.
    KitDialogs* dialogs = services_.screen.dialogs;
    if (!dialogs || !selected_)
        co_return;
    const std::int64_t staffId = *selected_;
    // Today's opening hours when the profile is at hand, else nine to six.
    const QDate today = services_.screen.now().date();
    // Minutes since midnight: 540 to 1080, which is 9:00 to 18:00.
    std::pair<int, int> window{9 * 60, 18 * 60};
    if (services_.storeHoursOn)
        if (const auto hours = services_.storeHoursOn(today))
            window = *hours;
    const QDateTime start(today, QTime(0, 0).addSecs(window.first * 60));
    // Closing at midnight is 1440 minutes, and QTime::addSecs would wrap that to 00:00, before the
    // start. The cap of 1439 gives 23:59 on the same day.
    const QDateTime end(today, QTime(0, 0).addSecs(std::min(window.second, 24 * 60 - 1) * 60));
    const auto alive = alive_;
    // Owned by the pane, so it is destroyed with it if the pane goes while the dialog is open;
    // hence both the flag and the QPointer are checked after the wait.
    auto* form = new StaffTimeOffFormViewModel(services_, staffId, start, end, this);
    const QPointer<StaffTimeOffFormViewModel> held = form;
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/StaffTimeOffFormScreen.qml"));
    co_await dialogs->showSettings(url, timeOffFormProperties(form));
    if (!*alive || !held)
        co_return;
    // Copied out before the form is let go. It is empty when the form closed without a save, and
    // then nothing is sent.
    const std::optional<TimeOffDraft> draft = held->draft();
    // Deferred to the event loop, since the form's own code may still be on the stack when the
    // dialog's wait ends.
    held->deleteLater();
    if (!draft)
        co_return;
    co_await create(*draft);
}

// Returns false without a request when no member is chosen.
QCoro::Task<bool> StaffTimeOffPaneViewModel::create(TimeOffDraft draft) {
    if (!selected_)
        co_return false;
    const std::int64_t staffId = *selected_;
    const ScreenServices s = services_.screen;
    const auto alive = alive_;
    GuardedMutation m =
        settingsWrite(s, "time_off_create", tr3("Couldn't save the time off. Please try again.", "無法儲存請假，請再試一次。", "无法保存请假，请再试一次。"),
                      timeOffCreateContext(staffId), [alive] { return *alive; }, SettingsWriteNotice::error);
    // Captures values only, so the request does not depend on the pane still being there.
    m.mutation = [s, staffId, draft] { return createTimeOffEntry(s, staffId, draft); };
    // Only an overlap gets its own wording, because there the user can act by picking another
    // time; other codes return no text from here.
    m.messageFor = [](const std::optional<std::string>& code) -> std::optional<QString> {
        if (code == std::optional<std::string>("time_off_overlap"))
            return tr3("That period overlaps an existing time-off entry for this staff member. Pick a different time.",
                       "這個時段和該員工既有的請假紀錄重疊，請改其他時間。", "这个时段和该员工既有的请假纪录重叠，请改其他时间。");
        return std::nullopt;
    };
    const bool ok = co_await runGuardedMutation(std::move(m));
    // The primary's reply names the schedule domain: the entries read again; shown alone, here.
    if (ok && *alive && !s.bus)
        entries_->reload();
    co_return ok;
}

// Errors from the delete are not caught here but pass to the caller; remove() files them, and the
// entries are then not read again.
QCoro::Task<> StaffTimeOffPaneViewModel::runRemove(std::int64_t entryId) {
    KitDialogs* dialogs = services_.screen.dialogs;
    if (!dialogs || !selected_)
        co_return;
    // Taken before the question, so selecting another member while it is open does not redirect
    // the delete.
    const std::int64_t staffId = *selected_;
    const auto alive = alive_;
    const bool confirmed = co_await dialogs->confirmSettings(
        tr3("Delete this time off?", "刪除這筆請假記錄？", "删除这笔请假记录？"),
        tr3("This time off entry will be permanently removed and cannot be undone.", "此請假記錄將被永久刪除，無法復原。",
            "此请假记录将被永久删除，无法复原。"),
        tr3("Delete", "刪除", "删除"), QString(), true, QStringLiteral("trash"));
    // Checked before services_ is used again, as the pane may have closed while the question was
    // open.
    if (!confirmed || !*alive)
        co_return;
    staff::StaffScheduleRepository repository(services_.screen.requireClient());
    co_await repository.deleteTimeOff(staffId, entryId);
    // The request was another wait, so the flag is checked once more before the entries are
    // touched.
    if (*alive && !services_.screen.bus)
        entries_->reload();
}

} // namespace glimmerpad::settings
