#include "features/staff/presentation/time_clock_manage_view_model.h"

#include "core/network/client/api_client.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/calendar_days.h"
#include "features/staff/data/time_clock_repository.h"
#include "shared/l10n/app_localizations.h"
#include "features/staff/presentation/staff_services.h"
#include "shared/ui/app_toast.h"

#include <QLocale>

namespace glimmerpad::staff {

namespace {

const QLocale& manageEnglish() {
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english;
}

QString manageFailureText(const std::exception& e) {
    if (const auto* api = dynamic_cast<const network::ApiError*>(&e)) {
        if (!api->reply)
            return tr3("Can't reach the main device. Check the connection and try again.",
                              "無法連線到主機，請檢查連線後再試一次。", "无法连接到主机，请检查连接后再试一次。");
        const std::string code = api->errorCode();
        return QString::fromStdString(code.empty() ? "HTTP " + std::to_string(api->reply->status) : code);
    }
    return QString::fromUtf8(e.what());
}

} // namespace

TimeClockManageViewModel::TimeClockManageViewModel(QObject* parent) : QObject(parent) {
    connect(&AppLocalizations::instance(), &AppLocalizations::languageChanged, this,
            &TimeClockManageViewModel::changed);
}

TimeClockManageViewModel::~TimeClockManageViewModel() {
    *alive_ = false;
}

void TimeClockManageViewModel::setClient(std::shared_ptr<network::ApiClient> client) {
    staffClient_ = client;
    repository_ = std::make_shared<TimeClockRepository>(std::move(client));
}

std::shared_ptr<TimeClockRepository> TimeClockManageViewModel::repo() const {
    if (repository_)
        return repository_;
    if (auto client = StaffServices::instance().client())
        return std::make_shared<TimeClockRepository>(client);
    return nullptr;
}

QVariantList TimeClockManageViewModel::staff() const {
    QVariantList out;
    const qint64 chosen = selectedStaffId();
    for (const auto& s : staff_)
        out.append(QVariantMap{{QStringLiteral("id"), qint64(s.id)},
                               {QStringLiteral("name"), s.name},
                               {QStringLiteral("selected"), qint64(s.id) == chosen}});
    return out;
}

const StaffDto* TimeClockManageViewModel::selected() const {
    for (const auto& s : staff_)
        if (s.id == selectedId_)
            return &s;
    return staff_.empty() ? nullptr : &staff_.front();
}

qint64 TimeClockManageViewModel::selectedStaffId() const {
    const StaffDto* s = selected();
    return s ? s->id : 0;
}

QString TimeClockManageViewModel::selectedStaffName() const {
    const StaffDto* s = selected();
    return s ? s->name : QString();
}

QString TimeClockManageViewModel::rangeLabel() const {
    return manageEnglish().toString(from_, QStringLiteral("MMM d")) + QStringLiteral(" – ") +
           manageEnglish().toString(to_, QStringLiteral("MMM d"));
}

QString TimeClockManageViewModel::paneKey() const {
    return QString::number(selectedStaffId()) + QLatin1Char('|') + from_.toString(Qt::ISODate) + QLatin1Char('|') +
           to_.toString(Qt::ISODate);
}

QVariantList TimeClockManageViewModel::entries() const {
    QVariantList out;
    const auto lang = activeLanguage();
    const QString pattern = QStringLiteral("MMM d, h:mm AP");
    const QDateTime at = now();
    for (const auto& e : entries_) {
        const QString in = manageEnglish().toString(e.clockedInAt.toLocalTime(), pattern);
        const QString out2 = e.clockedOutAt ? manageEnglish().toString(e.clockedOutAt->toLocalTime(), pattern)
                                            : tr3(QStringLiteral("Still clocked in"), QStringLiteral("上班中"),
                                                    QStringLiteral("上班中"));
        QVariantMap card;
        card.insert(QStringLiteral("id"), qint64(e.id));
        card.insert(QStringLiteral("line"), in + QStringLiteral("  →  ") + out2);
        card.insert(QStringLiteral("worked"), workedTimeText(e.clockedInAt, e.clockedOutAt.value_or(at), lang));
        card.insert(QStringLiteral("edited"), e.manual || e.editedAt.has_value());
        card.insert(QStringLiteral("inAt"), e.clockedInAt);
        card.insert(QStringLiteral("outAt"), e.clockedOutAt ? QVariant(*e.clockedOutAt) : QVariant());
        out.append(card);
    }
    return out;
}

void TimeClockManageViewModel::load() {
    const QDateTime today = now();
    to_ = today.date();
    from_ = utils::addCalendarDays(today, -13).date();
    loadStaff();
}

QCoro::Task<> TimeClockManageViewModel::loadStaff() {
    const auto alive = alive_;
    staffStatus_ = Status::Loading;
    emit changed();
    std::vector<StaffDto> active;
    QString failure;
    try {
        auto client = staffClient_ ? staffClient_ : StaffServices::instance().client();
        if (!client)
            throw network::ApiError(network::ApiErrorKind::connectionError, {}, std::nullopt, "no primary");
        active = co_await fetchActiveStaff(client);
    } catch (const std::exception& e) {
        failure = manageFailureText(e);
    }
    if (!*alive)
        co_return;
    if (!failure.isEmpty()) {
        staffStatus_ = Status::Failed;
        staffError_ = failure;
        emit changed();
        co_return;
    }
    staff_ = std::move(active);
    staffStatus_ = Status::Ready;
    emit changed();
    if (!staff_.empty())
        co_await loadEntries();
}

void TimeClockManageViewModel::select(qint64 staffId) {
    if (staffId == selectedStaffId())
        return;
    selectedId_ = staffId;
    refresh();
}

void TimeClockManageViewModel::setRange(const QDate& from, const QDate& to) {
    if (!from.isValid() || !to.isValid())
        return;
    from_ = std::min(from, to);
    to_ = std::max(from, to);
    refresh();
}

void TimeClockManageViewModel::refresh() {
    if (staffStatus_ == Status::Ready && !staff_.empty())
        loadEntries();
}

QCoro::Task<> TimeClockManageViewModel::loadEntries() {
    const auto alive = alive_;
    const quint64 generation = ++paneGeneration_;
    entriesStatus_ = Status::Loading;
    entries_.clear(); // a new pane shows nothing of the previous choice
    emit changed();
    const qint64 staffId = selectedStaffId();
    std::vector<TimeClockAdminEntry> loaded;
    QString failure;
    try {
        auto r = repo();
        if (!r)
            throw network::ApiError(network::ApiErrorKind::connectionError, {}, std::nullopt, "no primary");
        loaded = co_await r->listEntries(staffId, from_, to_);
    } catch (const std::exception& e) {
        failure = manageFailureText(e);
    }
    if (!*alive || generation != paneGeneration_)
        co_return; // another staff member or range took over
    if (!failure.isEmpty()) {
        entriesStatus_ = Status::Failed;
        entriesError_ = failure;
    } else {
        entries_ = std::move(loaded);
        entriesStatus_ = Status::Ready;
    }
    emit changed();
}

void TimeClockManageViewModel::add(const QDateTime& inAt, const QDateTime& outAt) {
    write(WriteKind::create, 0, inAt, outAt);
}

void TimeClockManageViewModel::update(qint64 entryId, const QDateTime& inAt, const QDateTime& outAt) {
    write(WriteKind::update, entryId, inAt, outAt);
}

void TimeClockManageViewModel::remove(qint64 entryId) {
    write(WriteKind::remove, entryId, {}, {});
}

QCoro::Task<> TimeClockManageViewModel::write(WriteKind kind, qint64 id, QDateTime inAt, QDateTime outAt) {
    const auto alive = alive_;
    const qint64 staffId = selectedStaffId();
    const std::optional<QDateTime> out = outAt.isValid() ? std::optional<QDateTime>(outAt) : std::nullopt;
    std::exception_ptr failure;
    try {
        auto r = repo();
        if (!r)
            throw network::ApiError(network::ApiErrorKind::connectionError, {}, std::nullopt, "no primary");
        if (kind == WriteKind::create)
            co_await r->createEntry(staffId, inAt, out);
        else if (kind == WriteKind::update)
            co_await r->updateEntry(id, inAt, out);
        else
            co_await r->deleteEntry(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (!failure) {
        refresh();
        AppToast::instance().success(kind == WriteKind::remove ? tr3("Entry deleted", "已刪除紀錄", "已删除纪录")
                                                               : tr3("Saved", "已儲存", "已储存"));
        emit writeFinished(true);
        co_return;
    }
    QString message = kind == WriteKind::remove
                          ? tr3("Couldn't delete the clock entry. Please try again.",
                                       "無法刪除打卡紀錄，請再試一次。", "无法删除打卡纪录，请再试一次。")
                          : tr3("Couldn't save the clock entry. Please try again.",
                                       "無法儲存打卡紀錄，請再試一次。", "无法储存打卡纪录，请再试一次。");
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        const bool unknownOutcome = !e.reply && (e.kind == network::ApiErrorKind::receiveTimeout ||
                                                 e.kind == network::ApiErrorKind::sendTimeout);
        if (unknownOutcome) {
            // The primary may have written it: the list is read again rather than told unchanged.
            message = tr3(
                "No answer from the main device: the change may have been saved. Check the list before trying again.",
                "主機沒有回應，變更可能已儲存。請先查看列表再重試。",
                "主机没有回应，变更可能已保存。请先查看列表再重试。");
            refresh();
        } else if (kind != WriteKind::remove) {
            if (auto mapped = clockWindowMessage(QString::fromStdString(e.errorCode()), activeLanguage()))
                message = *mapped;
        }
    } catch (...) {
    }
    {
        const std::string reason = kind == WriteKind::create   ? "time_clock_create"
                                   : kind == WriteKind::update ? "time_clock_update"
                                                               : "time_clock_delete";
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::warning;
        draft.message = reason + " failed (" + obs::errorTypeName(failure) + ")";
        draft.context = nlohmann::ordered_json::object();
        draft.context["reason"] = reason;
        if (kind == WriteKind::create)
            draft.context["staffId"] = staffId;
        else
            draft.context["entryId"] = id;
        draft.error = failure;
        StaffServices::instance().report(std::move(draft));
    }
    AppToast::instance().error(message);
    emit writeFinished(false);
}

} // namespace glimmerpad::staff
