/*
 * Drives the entry form for one staff member's time off or extra hours, from loading the store's
 * types to handing back a finished draft. The setters and the pickers change the start, end, type
 * and note and emit changed(), and the texts and type groups are built from those on each read.
 * Submitting checks the times, and for a blocking type first races a look-up of booked
 * appointments against a timer, then asks whether to go on if some were found. Only after that is
 * the draft stored and finished() emitted. Coroutines that touch the form after a wait first check
 * a shared flag that the destructor clears.
 */
#include "features/settings/presentation/staff_time_off_form_view_model.h"

#include "core/network/client/api_client.h"
#include "core/utils/detach.h"
#include "features/staff/data/staff_schedule_repository.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QColor>
#include <QLocale>

#include <coroutine>

namespace glimmerpad::settings {

namespace {

// The C locale keeps the month and AM/PM in English whatever language the app shows, for example
// "Mar 3 · 9:00 AM".
QString timeOffFormFormat(const QDateTime& at) { return QLocale::c().toString(at, QStringLiteral("MMM d · h:mm AP")); }

// The look-up and its time limit, whichever ends first.
struct ConflictRace {
    // Set by the first answer and never cleared; a later one, from the timer or from the look-up,
    // is dropped.
    bool settled = false;
    std::vector<staff::TimeOffConflict> result;
    // Empty until someone waits, and empty again once resumed, so the coroutine cannot be resumed
    // twice.
    std::coroutine_handle<> waiter;
    std::unique_ptr<utils::Timer> limit;

    // The result is stored and the timer stopped before the waiter resumes, because the waiter
    // runs inside resume() and reads the result at once. With nobody waiting yet, the answer just
    // stays here and await_ready() picks it up.
    void settle(std::vector<staff::TimeOffConflict> answer) {
        if (settled)
            return;
        settled = true;
        result = std::move(answer);
        if (limit)
            limit->stop();
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

struct ConflictRaceSettled {
    std::shared_ptr<ConflictRace> race;
    // An answer that came before the wait skips the suspension; otherwise the coroutine would wait
    // for a settle() that had already happened.
    bool await_ready() const noexcept { return race->settled; }
    void await_suspend(std::coroutine_handle<> h) noexcept { race->waiter = h; }
    void await_resume() const noexcept {}
};

// Ends in settle() whether the read works or throws, a missing client included, so a failure looks
// the same as no conflicts. The arguments are taken by value because the coroutine can outlive
// both the caller and the form.
QCoro::Task<> readConflictsInto(std::shared_ptr<ConflictRace> race, ScreenServices s, std::int64_t staffId, QDateTime start,
                                QDateTime end) {
    std::vector<staff::TimeOffConflict> answer;
    try {
        staff::StaffScheduleRepository repository(s.requireClient());
        answer = co_await repository.getTimeOffConflicts(staffId, start, end);
    } catch (...) {
        answer.clear();
    }
    race->settle(std::move(answer));
}

} // namespace

// Seven conflicts give eight lines: the summary with the count 7, a blank line, five appointments
// and "+2 more". With five or fewer the last line is left out.
QString timeOffConflictMessage(const std::vector<staff::TimeOffConflict>& conflicts) {
    const int n = static_cast<int>(conflicts.size());
    QString summary;
    if (activeLanguage() == AppLanguage::English)
        summary = (n == 1 ? QStringLiteral("This staff member has 1 booked appointment during this time.")
                          : QStringLiteral("This staff member has %1 booked appointments during this time.").arg(n)) +
                  QStringLiteral(" Saving only records the time off: these appointments are not cancelled or moved, so "
                                 "reassign or reschedule them yourself.");
    else
        summary = tr3(QString(), QStringLiteral("此員工在這段時間內有 %1 筆已預約的服務。儲存只會記錄請假，不會取消或移動這些預約，請自行改派或改期。"),
                      QStringLiteral("此员工在这段时间内有 %1 笔已预约的服务。保存只会记录请假，不会取消或移动这些预约，请自行改派或改期。"))
                      .arg(n);
    QStringList lines{summary, QString()};
    const QLocale c = QLocale::c();
    for (int i = 0; i < n && i < 5; ++i) {
        const staff::TimeOffConflict& x = conflicts[static_cast<std::size_t>(i)];
        const qint64 count = x.serviceCount;
        const QString services = activeLanguage() == AppLanguage::English
                                     ? (count == 1 ? QStringLiteral("1 service") : QStringLiteral("%1 services").arg(count))
                                     : QString::number(count) + tr3(QString(), QStringLiteral(" 項服務"), QStringLiteral(" 项服务"));
        lines << x.customerName + QStringLiteral(" · ") + c.toString(x.scheduledAt, QStringLiteral("MMM d")) + QStringLiteral(" ") +
                     c.toString(x.scheduledAt, QStringLiteral("h:mm AP")) + QStringLiteral(" · ") + services;
    }
    if (n > 5)
        lines << tr3(QStringLiteral("+%1 more"), QStringLiteral("還有 %1 筆"), QStringLiteral("还有 %1 笔")).arg(n - 5);
    return lines.join(u'\n');
}

// A value before 2024 becomes the lower bound itself, so an old entry's own day can still be
// picked: 10 June 2023 gives a range from that day. An invalid value falls back to 1 January 2024.
// With today in 2025 the range ends on 31 December 2030.
std::pair<QDate, QDate> timeOffPickerRange(const QDate& value, const QDate& today) {
    const QDate floor(2024, 1, 1);
    return {value.isValid() && value < floor ? value : floor, QDate(today.year() + 5, 12, 31)};
}

QDateTime timeOffPickedAt(const QDateTime& current, const QDate& day, const QTime& time) {
    // A time read from a reply is held at the offset of its own day, which the picked day may not have.
    return QDateTime(day, time, current.timeSpec() == Qt::UTC ? Qt::UTC : Qt::LocalTime);
}

StaffTimeOffFormViewModel::StaffTimeOffFormViewModel(StaffAdminServices services, std::int64_t staffId, QDateTime start,
                                                     QDateTime end, QObject* parent)
    : QObject(parent), services_(std::move(services)), staffId_(staffId),
      types_(new QueryOf<std::vector<staff::TimeOffTypeDto>>(QStringLiteral("timeOffTypes"), this)), start_(std::move(start)),
      end_(std::move(end)) {
    const ScreenServices s = services_.screen;
    // The services go in as a parameter of the inner coroutine, not as a capture: parameters are
    // copied into the coroutine's frame, while captures would die with the temporary lambda at its
    // first suspension.
    types_->setFetch([s]() {
        return [](ScreenServices s) -> QCoro::Task<std::vector<staff::TimeOffTypeDto>> {
            staff::TimeOffTypeRepository repository(s.requireClient());
            co_return co_await repository.list();
        }(s);
    });
    // Connected before reload() below, so the first result also passes through the type check.
    // With the types "vacation" and "sick", the initial "leave" becomes "vacation"; an empty list
    // leaves the choice as it is.
    connect(types_, &Query::changed, this, [this] {
        // A store without the type chosen starts on its first type.
        if (const auto& list = types_->value(); list && !list->empty())
            if (std::none_of(list->begin(), list->end(), [this](const auto& t) { return t.name == type_; }))
                type_ = list->front().name;
        emit changed();
    });
    services_.screen.onLanguageChange(this, [this] { emit changed(); });
    types_->reload();
}

// Suspended coroutines hold their own reference to the flag, so they can still read it, and see
// false, once the form is gone.
StaffTimeOffFormViewModel::~StaffTimeOffFormViewModel() {
    *alive_ = false;
}

// A list already read wins over a failure, so the chips stay usable when a later read fails.
QString StaffTimeOffFormViewModel::typesState() const {
    if (types_->value())
        return QStringLiteral("ready");
    return types_->failed() ? QStringLiteral("error") : QStringLiteral("loading");
}

QString StaffTimeOffFormViewModel::typesError() const { return types_->failed() ? types_->errorText() : QString(); }

QVariantList StaffTimeOffFormViewModel::groups() const {
    QVariantList out;
    const auto& list = types_->value();
    if (!list)
        return out;
    // Time off comes first, extra hours second, and a group without types is left out.
    for (const bool adding : {false, true}) {
        QVariantList chips;
        for (const staff::TimeOffTypeDto& t : *list) {
            // Any effect other than "available" counts as time off, here as in blocks().
            if ((t.effect == u"available") != adding)
                continue;
            QVariantMap chip;
            chip.insert(QStringLiteral("name"), t.name);
            chip.insert(QStringLiteral("label"), staff::formatTimeOffTypeLabel(t.name, activeLanguage()));
            chip.insert(QStringLiteral("color"), QColor::fromRgba(staff::timeOffTypeColor(t.color)).name());
            chip.insert(QStringLiteral("selected"), t.name == type_);
            chips.append(chip);
        }
        if (chips.isEmpty())
            continue;
        QVariantMap group;
        group.insert(QStringLiteral("title"), adding ? tr3("Extra hours", "加班", "加班") : tr3("Time off", "請假", "请假"));
        group.insert(QStringLiteral("types"), chips);
        out.append(group);
    }
    return out;
}

// A type that is not in the list, or a list not read yet, counts as blocking, so in doubt the
// appointments are looked up.
bool StaffTimeOffFormViewModel::blocks() const {
    if (const auto& list = types_->value())
        for (const staff::TimeOffTypeDto& t : *list)
            if (t.name == type_)
                return t.effect != u"available";
    return true;
}

QString StaffTimeOffFormViewModel::startText() const { return timeOffFormFormat(start_); }

QString StaffTimeOffFormViewModel::endText() const { return timeOffFormFormat(end_); }

void StaffTimeOffFormViewModel::setNote(const QString& note) {
    if (note == note_)
        return;
    note_ = note;
    emit changed();
}

void StaffTimeOffFormViewModel::setStart(const QDateTime& at) {
    start_ = at;
    emit changed();
}

void StaffTimeOffFormViewModel::setEnd(const QDateTime& at) {
    end_ = at;
    emit changed();
}

void StaffTimeOffFormViewModel::selectType(const QString& name) {
    type_ = name;
    emit changed();
}

void StaffTimeOffFormViewModel::pick(const QString& which) { runPick(which); }

// The name is taken by value because the dialogs outlast the caller's string. Anything but "start"
// means the end. Cancelling either dialog leaves both times as they were, and no order between
// them is enforced here; runSubmit() checks that.
QCoro::Task<> StaffTimeOffFormViewModel::runPick(QString which) {
    KitDialogs* dialogs = services_.screen.dialogs;
    if (!dialogs)
        co_return;
    const auto alive = alive_;
    const QDateTime current = which == u"start" ? start_ : end_;
    const auto range = timeOffPickerRange(current.date(), services_.screen.now().date());
    const std::optional<QDate> day = co_await dialogs->pickDate(current.date(), range.first, range.second);
    if (!day || !*alive)
        co_return;
    const std::optional<QTime> time = co_await dialogs->pickTime(current.time(), KitDialogs::Clock::Force12Hour);
    if (!time || !*alive)
        co_return;
    // Seconds are dropped, so a dial time of 14:30:25 is kept as 14:30:00.
    const QDateTime picked = timeOffPickedAt(current, *day, QTime(time->hour(), time->minute()));
    if (which == u"start")
        setStart(picked);
    else
        setEnd(picked);
}

// The form's members are read only before the wait; afterwards the coroutine uses just the race it
// shares, so it can finish even if the form was destroyed meanwhile.
QCoro::Task<std::vector<staff::TimeOffConflict>> StaffTimeOffFormViewModel::lookupConflicts(TimeOffDraft draft) {
    auto race = std::make_shared<ConflictRace>();
    race->limit = services_.screen.makeTimer();
    // The race owns the timer, so a strong reference in the timer's callback would be a cycle that
    // keeps both alive.
    const std::weak_ptr<ConflictRace> weak = race;
    race->limit->start(kTimeOffConflictLimit, [weak] {
        // The locked reference holds the race while settle() resumes the waiter. Running out of
        // time settles with an empty list, which lets the save go on without a warning.
        if (const auto r = weak.lock())
            r->settle({});
    });
    utils::detach(readConflictsInto(race, services_.screen, staffId_, draft.start, draft.end), {});
    ConflictRaceSettled settled{race};
    co_await settled;
    std::vector<staff::TimeOffConflict> result = race->result;
    co_return result;
}

void StaffTimeOffFormViewModel::submit() {
    if (!busy_)
        runSubmit();
}

QCoro::Task<> StaffTimeOffFormViewModel::runSubmit() {
    // Checked here as well as in submit(), since this coroutine is public and can be started
    // directly.
    if (busy_)
        co_return;
    // Equal times are refused too: 9:00 to 9:00 is not an entry.
    if (!(end_ > start_)) {
        if (services_.screen.toast)
            services_.screen.toast->error(tr3("End must be after start", "結束時間必須晚於開始時間", "结束时间必须晚于开始时间"));
        co_return;
    }
    // The draft is filled before any wait, so edits made during the look-up or the question do not
    // change what is handed back.
    TimeOffDraft draft;
    draft.start = start_;
    draft.end = end_;
    draft.type = type_;
    const QString note = note_.trimmed();
    // A note of blanks only is left unset instead of being sent as an empty text.
    if (!note.isEmpty())
        draft.note = note;
    const auto alive = alive_;
    // Extra hours skip the look-up and the question and finish at once.
    if (blocks()) {
        busy_ = true;
        emit changed();
        const std::vector<staff::TimeOffConflict> conflicts = co_await lookupConflicts(draft);
        // Must come before busy_ is written: the form may have been closed during the look-up.
        if (!*alive)
            co_return;
        busy_ = false;
        emit changed();
        if (!conflicts.empty()) {
            KitDialogs* dialogs = services_.screen.dialogs;
            // Without dialogs the question cannot be asked, so the form stays open and no draft is
            // made.
            if (!dialogs)
                co_return;
            const bool go = co_await dialogs->confirmSettings(
                tr3("Appointments during this time off", "此請假時段內有預約", "此请假时段内有预约"), timeOffConflictMessage(conflicts),
                tr3("Save anyway", "仍要儲存", "仍要保存"), tr3("Back to edit", "返回編輯", "返回编辑"), false, QStringLiteral("calendar"));
            if (!go || !*alive)
                co_return;
        }
    }
    // Stored before the signal, so whoever handles finished() already finds it in draft().
    draft_ = std::move(draft);
    emit finished();
}

} // namespace glimmerpad::settings
