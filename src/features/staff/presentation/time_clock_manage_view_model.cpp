/*
 * Drives the time clock manager: it lists one staff member's clock records over a range of days
 * and adds, corrects or deletes them. load() sets the range and reads the staff list; once that is
 * ready, showEntries() binds a fetch to the chosen member and range and starts it. select() and
 * setRange() join the same path at showEntries(). Submitted forms and confirmed deletions meet in
 * write(), which runs them as a guarded mutation. Methods that wait for a dialog or a write copy
 * alive_ first and check it afterwards, because the view-model may be destroyed meanwhile.
 */
#include "features/staff/presentation/time_clock_manage_view_model.h"
#include "core/utils/date_time_text.h"

#include "core/network/client/api_client.h"
#include "core/observability/obs_event.h"
#include "core/utils/calendar_days.h"
#include "features/staff/data/time_clock_repository.h"
#include "features/staff/presentation/staff_refusals.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/guarded_mutation.h"
#include "shared/ui/kit_dialogs.h"

#include <QLocale>

namespace glimmerpad::staff {

namespace {

// Outside the coroutines: GCC 12 mishandles braced initialisers in a coroutine frame.
nlohmann::ordered_json manageWriteContext(const char* key, qint64 id) {
    nlohmann::ordered_json context = nlohmann::ordered_json::object();
    context[key] = id;
    return context;
}

} // namespace

TimeClockManageViewModel::TimeClockManageViewModel(ScreenServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      staffQuery_(new QueryOf<std::vector<StaffDto>>(QStringLiteral("activeStaff"), this)),
      entriesQuery_(new QueryOf<std::vector<TimeClockAdminEntry>>(QStringLiteral("timeClockEntries"), this)),
      form_(new TimeClockEntryFormViewModel(services_, this)) {
    // The fetch captures this copy of the services and not the view-model, so a request under way
    // doesn't depend on the object's members.
    const ScreenServices s = services_;
    staffQuery_->setFetch([s]() {
        // The services are passed as a parameter because a coroutine copies its parameters into
        // its frame, while a lambda's captures stay in the closure, which is gone once this call
        // returns.
        return [](std::decay_t<decltype(s)> s) -> QCoro::Task<std::vector<StaffDto>> {
            co_return co_await fetchActiveStaff(s.requireClient());
        }(s);
    });
    staffQuery_->watch(services_, {models::DataDomain::staff});
    staffQuery_->setRefusalTexts(staffRefusalText);
    entriesQuery_->watch(services_, {models::DataDomain::timeClock});
    entriesQuery_->setRefusalTexts(staffRefusalText);
    connect(staffQuery_, &Query::changed, this, &TimeClockManageViewModel::changed);
    connect(entriesQuery_, &Query::changed, this, &TimeClockManageViewModel::changed);
    // A new staff list picks its first member unless the chosen one is still there.
    connect(staffQuery_, &Query::settled, this, [this] {
        // A read that settles without being ready starts no read of the entries.
        if (staffQuery_->ready())
            showEntries();
    });
    connect(form_, &TimeClockEntryFormViewModel::submitted, this, [this](const QDateTime& in, const QDateTime& out) {
        // The id is copied before closeForm(), whose changed signal could lead a listener to open
        // the form for another record. A set id means openEdit() opened the form; an empty one
        // means openNew() did.
        const std::optional<qint64> editing = editingId_;
        closeForm();
        if (editing)
            update(*editing, in, out);
        else
            add(in, out);
    });
    services_.onLanguageChange(this, [this] { emit changed(); });
}

// Waiting coroutines hold their own share of the flag, so they can still read it after this object
// is gone and stop before touching its members.
TimeClockManageViewModel::~TimeClockManageViewModel() {
    *alive_ = false;
}

QVariantList TimeClockManageViewModel::staff() const {
    QVariantList out;
    // Taken from selected(), so the row marked is the fallback member when the stored id isn't in
    // the list.
    const qint64 chosen = selectedStaffId();
    if (const auto& list = staffQuery_->value())
        for (const auto& s : *list)
            out.append(QVariantMap{{QStringLiteral("id"), qint64(s.id)},
                                   {QStringLiteral("name"), s.name},
                                   {QStringLiteral("selected"), qint64(s.id) == chosen}});
    return out;
}

// Resolves the stored id against the current list and falls back to the first member: with ids 2
// and 5 and a stored 7 it returns 2. The stored id isn't overwritten, so member 7 is chosen again
// if a later list contains them. The pointer leads into the query's value and must not be kept
// after that list is replaced.
const StaffDto* TimeClockManageViewModel::selected() const {
    const auto& list = staffQuery_->value();
    if (!list || list->empty())
        return nullptr;
    for (const auto& s : *list)
        if (s.id == selectedId_)
            return &s;
    return &list->front();
}

qint64 TimeClockManageViewModel::selectedStaffId() const {
    const StaffDto* s = selected();
    // Zero stands for no member, and showEntries() relies on it to skip the read.
    return s ? s->id : 0;
}

QString TimeClockManageViewModel::selectedStaffName() const {
    const StaffDto* s = selected();
    return s ? s->name : QString();
}

QString TimeClockManageViewModel::rangeLabel() const {
    return dateText(from_, DateTimePattern::MonthDay, AppLanguage::English) + QStringLiteral(" – ") +
           dateText(to_, DateTimePattern::MonthDay, AppLanguage::English);
}

QString TimeClockManageViewModel::paneKey() const {
    // Changes whenever the member or either day does, for example 2|2025-03-01|2025-03-14.
    return QString::number(selectedStaffId()) + QLatin1Char('|') + from_.toString(Qt::ISODate) + QLatin1Char('|') +
           to_.toString(Qt::ISODate);
}

QVariantList TimeClockManageViewModel::entries() const {
    QVariantList out;
    const auto& list = entriesQuery_->value();
    if (!list)
        return out;
    const AppLanguage language = activeLanguage();
    // The clock is read once, so open records in one list are measured against the same moment.
    const QDateTime at = services_.now();
    for (const auto& e : *list) {
        const QString in = dateTimeText(e.clockedInAt.toLocalTime(), DateTimePattern::MonthDayTime, AppLanguage::English);
        const QString out2 = e.clockedOutAt ? dateTimeText(e.clockedOutAt->toLocalTime(), DateTimePattern::MonthDayTime, AppLanguage::English)
                                            : tr3(QStringLiteral("Still clocked in"), QStringLiteral("上班中"),
                                                  QStringLiteral("上班中"));
        QVariantMap card;
        card.insert(QStringLiteral("id"), qint64(e.id));
        card.insert(QStringLiteral("line"), in + QStringLiteral("  →  ") + out2);
        // An open record counts its time up to now.
        card.insert(QStringLiteral("worked"), workedTimeText(e.clockedInAt, e.clockedOutAt.value_or(at), language));
        // Records entered by hand carry the mark even if nobody has changed them since.
        card.insert(QStringLiteral("edited"), e.manual || e.editedAt.has_value());
        card.insert(QStringLiteral("inAt"), e.clockedInAt);
        card.insert(QStringLiteral("outAt"), e.clockedOutAt ? QVariant(*e.clockedOutAt) : QVariant());
        out.append(card);
    }
    return out;
}

void TimeClockManageViewModel::load() {
    const QDateTime today = services_.now();
    to_ = today.date();
    // Both ends belong to the range, so 13 days back gives 14 days: March 14 starts at March 1.
    from_ = utils::addCalendarDays(today, -13).date();
    // The entries aren't requested here; they follow when the staff query settles, as the member
    // may not be known before.
    staffQuery_->reload();
}

void TimeClockManageViewModel::select(qint64 staffId) {
    // Compares with the resolved member, so choosing the one already shown by fallback starts no
    // new read.
    if (staffId == selectedStaffId())
        return;
    selectedId_ = staffId;
    showEntries();
}

void TimeClockManageViewModel::setRange(const QDate& from, const QDate& to) {
    if (!from.isValid() || !to.isValid())
        return;
    // Days given in reverse are swapped, so from_ is never after to_ here.
    from_ = std::min(from, to);
    to_ = std::max(from, to);
    showEntries();
}

// The records of the pane's key: a new key shows nothing of the previous one while it loads.
void TimeClockManageViewModel::showEntries() {
    const qint64 staffId = selectedStaffId();
    // The staff list is empty or hasn't arrived, so there is nobody to ask about; listeners are
    // still told of a changed range.
    if (staffId == 0) {
        emit changed();
        return;
    }
    const ScreenServices s = services_;
    // The fetch keeps the member and days of this call. A later reload of the query repeats the
    // same request until showEntries() sets another fetch.
    const QDate from = from_;
    const QDate to = to_;
    entriesQuery_->setFetch([s, staffId, from, to]() {
        return
            [](std::decay_t<decltype(s)> s, std::decay_t<decltype(staffId)> staffId, std::decay_t<decltype(from)> from,
               std::decay_t<decltype(to)> to) -> QCoro::Task<std::vector<TimeClockAdminEntry>> {
                TimeClockRepository repository(s.requireClient());
                co_return co_await repository.listEntries(staffId, from, to);
            }(s, staffId, from, to);
    });
    entriesQuery_->reload();
}

void TimeClockManageViewModel::pickRange() {
    // A QCoro task starts at once and runs on even though the returned object is dropped here.
    runPickRange();
}

QCoro::Task<> TimeClockManageViewModel::runPickRange() {
    if (!services_.dialogs)
        co_return;
    const auto alive = alive_;
    const auto picked = co_await services_.dialogs->pickDateRange(firstSelectableDay(), services_.now().date(),
                                                                  std::make_pair(from_, to_));
    // The flag is tested first because setRange() writes members. A cancelled picker gives no
    // value and leaves the range alone.
    if (*alive && picked)
        setRange(picked->first, picked->second);
}

void TimeClockManageViewModel::openNew() {
    // Without an id, the submit handler adds a record instead of updating one.
    editingId_.reset();
    form_->startNew();
    formOpen_ = true;
    emit changed();
}

void TimeClockManageViewModel::openEdit(qint64 entryId) {
    // Only records already loaded can be edited; an unknown id leaves the form as it is.
    const auto& list = entriesQuery_->value();
    if (!list)
        return;
    for (const auto& e : *list) {
        if (qint64(e.id) != entryId)
            continue;
        editingId_ = entryId;
        // An open record is passed as an invalid clock-out, which the form shows as still clocked
        // in.
        form_->startEdit(e.clockedInAt, e.clockedOutAt.value_or(QDateTime()));
        formOpen_ = true;
        emit changed();
        return;
    }
}

void TimeClockManageViewModel::closeForm() {
    if (!formOpen_)
        return;
    formOpen_ = false;
    form_->closePicker();
    emit changed();
}

void TimeClockManageViewModel::askDelete(qint64 entryId) {
    runAskDelete(entryId);
}

QCoro::Task<> TimeClockManageViewModel::runAskDelete(qint64 entryId) {
    // Without a dialog host nobody can confirm, so nothing is deleted.
    if (!services_.dialogs)
        co_return;
    const auto alive = alive_;
    // The texts are functions, so each is worked out when the dialog calls it and can follow a
    // language change.
    DialogText title = [] { return tr3(QStringLiteral("Delete entry?"), QStringLiteral("刪除紀錄?"), QStringLiteral("删除纪录?")); };
    DialogText message = [] {
        return tr3(QStringLiteral("Remove this clock record?"), QStringLiteral("移除這筆打卡紀錄?"),
                   QStringLiteral("移除这笔打卡纪录?"));
    };
    DialogText confirm = [] { return tr3(QStringLiteral("Delete"), QStringLiteral("刪除"), QStringLiteral("删除")); };
    const bool confirmed =
        co_await services_.dialogs->confirmSettings(std::move(title), std::move(message), std::move(confirm));
    if (*alive && confirmed)
        co_await remove(entryId);
}

QCoro::Task<bool> TimeClockManageViewModel::add(QDateTime inAt, QDateTime outAt) {
    // The id 0 is only a filler: the create branch uses the chosen staff member instead.
    return write(WriteKind::create, 0, std::move(inAt), std::move(outAt));
}

QCoro::Task<bool> TimeClockManageViewModel::update(qint64 entryId, QDateTime inAt, QDateTime outAt) {
    return write(WriteKind::update, entryId, std::move(inAt), std::move(outAt));
}

QCoro::Task<bool> TimeClockManageViewModel::remove(qint64 entryId) {
    // The empty times are never sent, since deleting needs only the id.
    return write(WriteKind::remove, entryId, {}, {});
}

QCoro::Task<bool> TimeClockManageViewModel::write(WriteKind kind, qint64 id, QDateTime inAt, QDateTime outAt) {
    const auto alive = alive_;
    const ScreenServices s = services_;
    // Read before the first wait, so choosing another member during the write can't move a new
    // record to that member.
    const qint64 staffId = selectedStaffId();
    // The form marks an open record with an invalid time; the repository takes an empty optional
    // for it.
    const std::optional<QDateTime> out = outAt.isValid() ? std::optional<QDateTime>(outAt) : std::nullopt;

    GuardedMutation m;
    m.mutation = [s, kind, id, staffId, inAt, out]() {
        // Everything the request needs goes in by value, for the same reason as in the staff
        // fetch: the captures may not outlive this call.
        return [](std::decay_t<decltype(s)> s, std::decay_t<decltype(kind)> kind, std::decay_t<decltype(id)> id,
                  std::decay_t<decltype(staffId)> staffId, std::decay_t<decltype(inAt)> inAt,
                  std::decay_t<decltype(out)> out) -> QCoro::Task<> {
            // The primary names the time clock in its reply: every screen that shows it reads again.
            TimeClockRepository repository(s.requireClient());
            if (kind == WriteKind::create)
                co_await repository.createEntry(staffId, inAt, out);
            else if (kind == WriteKind::update)
                co_await repository.updateEntry(id, inAt, out);
            else
                co_await repository.deleteEntry(id);
        }(s, kind, id, staffId, inAt, out);
    };
    m.failureMessage = kind == WriteKind::remove
                           ? tr3(QStringLiteral("Couldn't delete the clock entry. Please try again."),
                                 QStringLiteral("無法刪除打卡紀錄，請再試一次。"), QStringLiteral("无法删除打卡纪录，请再试一次。"))
                           : tr3(QStringLiteral("Couldn't save the clock entry. Please try again."),
                                 QStringLiteral("無法儲存打卡紀錄，請再試一次。"), QStringLiteral("无法保存打卡纪录，请再试一次。"));
    m.eventContext = kind == WriteKind::create ? manageWriteContext("staffId", staffId) : manageWriteContext("entryId", id);
    m.reason = kind == WriteKind::create ? "time_clock_create" : kind == WriteKind::update ? "time_clock_update" : "time_clock_delete";
    // The QPointer turns null if the toast is destroyed during the write, so the callbacks test it
    // before use.
    const QPointer<AppToast> toast = services_.toast;
    m.show = [toast](const QString& text) {
        if (toast)
            toast->error(text);
    };
    // Reads the shared flag and not this object, so it can still be called after the view-model is
    // gone.
    m.mounted = [alive] { return *alive; };
    m.report = mutationReportOn(s);
    // Speaks up only when it is unknown whether the change was stored, as a plain failure text
    // would invite a second, duplicate entry.
    m.messageForFailure = [](const std::exception_ptr& failure) -> std::optional<QString> {
        if (!outcomeUnknown(failure))
            return std::nullopt;
        return tr3(QStringLiteral("No answer from the main device: the change may have been saved. Check the list "
                                  "before trying again."),
                   QStringLiteral("主機沒有回應，變更可能已儲存。請先查看列表再重試。"),
                   QStringLiteral("主机没有回应，变更可能已保存。请先查看列表再重试。"));
    };
    // A refusal the staff feature knows reads as its words; any other as the write's failure text.
    m.messageFor = [](const std::optional<std::string>& code) -> std::optional<QString> {
        return code ? staffRefusalText(*code) : std::nullopt;
    };

    // The write's failure, for the one case that reads again by itself.
    auto failure = std::make_shared<std::exception_ptr>();
    // The original callback is copied out before m.report is replaced; calling m.report from
    // inside the wrapper would call the wrapper itself. The failure sits behind a shared pointer
    // so it can still be read here after m has been moved away.
    const auto report = m.report;
    m.report = [report, failure](const std::string& message, const nlohmann::ordered_json& context, std::exception_ptr error) {
        *failure = error;
        report(message, context, std::move(error));
    };
    const bool ok = co_await runGuardedMutation(std::move(m));
    // The code below uses entriesQuery_, a child of this object, so it must not run once the
    // object is destroyed.
    if (!*alive)
        co_return ok;
    if (ok) {
        if (toast)
            toast->success(
                kind == WriteKind::remove
                    ? tr3(QStringLiteral("Entry deleted"), QStringLiteral("已刪除紀錄"), QStringLiteral("已删除纪录"))
                    : tr3(QStringLiteral("Saved"), QStringLiteral("已儲存"), QStringLiteral("已保存")));
    } else if (outcomeUnknown(*failure)) {
        // The primary may have written it: the list is read again rather than told unchanged.
        entriesQuery_->reload();
    }
    co_return ok;
}

} // namespace glimmerpad::staff
