/*
 * Drives the ticket list screen: it holds the chosen filters, turns them into keys, and rereads
 * the list or the counts when the matching key changes. Setters edit filters_, then call
 * reloadList and reloadCounts as far as the filter is part of their keys, and restartPoller when
 * the tab changes. Results arrive through applyList, which narrows them by staff and service,
 * fills the row model and may start a search across all statuses. Coroutines that can finish after
 * the screen is gone hold a copy of alive_ and check it before touching members again.
 */
#include "features/ticket/presentation/ticket_screen_view_model.h"
#include "core/utils/date_time_text.h"

#include "core/utils/detach.h"
#include "features/ticket/data/ticket_read_retry.h"
#include "features/ticket/presentation/ticket_filter_picker_view_model.h"
#include "shared/ui/kit_dialogs.h"

#include <QUrl>

#include "core/observability/obs_event.h"
#include "core/utils/ticket_status.h"
#include "features/ticket/data/ticket_picker_source.h"
#include "features/ticket/presentation/ticket_detail_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>
#include <algorithm>
#include <QLocale>

#include <chrono>

namespace glimmerpad::ticket {

using namespace std::chrono_literals;

namespace {

// The list under a filter key; a key that does not decode fails the read.
QCoro::Task<std::vector<models::TicketWithDetails>> fetchFiltered(std::shared_ptr<TicketRepository> repo, QString key) {
    const auto k = TicketFilterKey::decode(key);
    FetchTicketsArgs args;
    for (const auto& s : k.statuses)
        args.statuses.push_back(s);
    args.customerId = k.customerId;
    if (k.range) {
        args.startDate = k.range->start;
        args.endDate = k.range->end;
    }
    args.sort = k.sort;
    args.query = k.query;
    co_return co_await repo->fetchTickets(std::move(args));
}

// Repository and key come by value so the coroutine's frame keeps them through the await. Staff
// and service ids are part of this key and go into the request, unlike in fetchFiltered, whose
// result is narrowed later on the device.
QCoro::Task<std::map<QString, std::int64_t>> fetchCounts(std::shared_ptr<TicketRepository> repo, QString key) {
    const auto f = decodeStatusCountsKey(key);
    co_return co_await repo->fetchStatusCounts(f.customerId, f.start, f.end, f.staffIds, f.serviceIds);
}

// The filter pickers' rows.
QVariantList screenStaffChoiceRows(const std::vector<PickerChoice>& staff) {
    QVariantList out;
    for (const auto& s : staff)
        out << QVariantMap{{"id", QVariant::fromValue<qlonglong>(s.id)}, {"name", s.name}};
    return out;
}

QVariantList screenServiceChoiceRows(const std::vector<PickerChoice>& services) {
    QVariantList out;
    for (const auto& s : services)
        out << QVariantMap{{"id", QVariant::fromValue<qlonglong>(s.id)}, {"name", s.name}, {"group", s.group}};
    return out;
}

} // namespace

// The repository and the timers are built from services_, so it has to be initialised ahead of
// them. The filters must be settled before the first reloads further down, because those build
// their keys from filters_.
TicketScreenViewModel::TicketScreenViewModel(ScreenServices services, Inputs inputs, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      repository_(std::make_shared<TicketRepository>(services_.client)),
      list_(new QueryOf<std::vector<models::TicketWithDetails>>(QStringLiteral("ticketsFiltered"), this)),
      counts_(new QueryOf<std::map<QString, std::int64_t>>(QStringLiteral("ticketStatusCounts"), this)),
      searchAll_(new QueryOf<std::vector<models::TicketWithDetails>>(QStringLiteral("ticketsFilteredAll"), this)),
      rows_(new TicketListModel(this)),
      detail_(new TicketDetailViewModel(services_, repository_, this)),
      poll_(services_.makeTimer()),
      today_(services_.makeTimer()),
      debounce_(services_.makeTimer()),
      minute_(services_.makeTimer()) {
    filters_.customerId = inputs.customerId;
    filters_.customerName = inputs.customerId ? inputs.customerName : std::nullopt;
    if (!inputs.customerId && !inputs.showAllDates)
        setToday();
    selected_ = inputs.initialTicketId;

    list_->watch(services_, {models::DataDomain::tickets});
    counts_->watch(services_, {models::DataDomain::tickets});
    connect(list_, &Query::changed, this, &TicketScreenViewModel::applyList);
    // lastCounts_ is replaced only by a real value, so the tabs keep their previous numbers
    // whenever the query has none to give.
    connect(counts_, &Query::changed, this, [this] {
        if (counts_->value())
            lastCounts_ = counts_->value();
        emit changed();
    });
    connect(searchAll_, &Query::changed, this, &TicketScreenViewModel::applyList);
    services_.onLanguageChange(this, [this] {
        rows_->retranslate();
        emit changed();
    });

    detail_->setOnClose([this] { closeDetail(); });
    detail_->setOnStaffTap([this](std::int64_t id, QString name) { filterByStaff(id, name); });
    detail_->setAllowClosedStaffEdit(true);
    detail_->marks()->setOpenTicket([this](std::int64_t id) { openTicket(id); });

    reloadList();
    reloadCounts();
    restartPoller();
    today_->start(60s, [this] { maybeRefreshToday(); }, true);
    // Only the rows that count minutes redraw each minute.
    minute_->start(60s, [this] {
        rows_->tickMinute();
        detail_->tickMinute();
    }, true);
    loadChoices();
    if (inputs.initialTicketId) {
        detail_->show(inputs.initialTicketId);
        runOpenTicket(*inputs.initialTicketId);
    }
}

// Coroutines and queued calls hold copies of this flag, so they can still read it once the object
// is gone.
TicketScreenViewModel::~TicketScreenViewModel() {
    *alive_ = false;
}

void TicketScreenViewModel::setToday() {
    const QDate day = services_.now().date();
    filters_.range = DayRange{day, day};
    filters_.rangePreset = QStringLiteral("today");
}

// Merged is offered when the last counts hold at least one such ticket, and also while it is the
// selected tab, so the selected tab doesn't vanish when its count drops to zero.
std::vector<StatusFilter> TicketScreenViewModel::offeredFilters() const {
    const auto& counts = lastCounts_;
    const bool merged = filters_.statusKey == QLatin1String("merged") ||
                        (counts && counts->count(QStringLiteral("merged")) && counts->at(QStringLiteral("merged")) >= 1);
    return ticketStatusFilters(merged);
}

void TicketScreenViewModel::reloadList() {
    QString statusKey;
    // The tab key, such as "completed", isn't what the list is asked for; its statuses joined by
    // commas are. The lookup includes Merged, which may be selected without being counted.
    for (const auto& f : ticketStatusFilters(true))
        if (f.key == filters_.statusKey)
            statusKey = f.statusKey();
    const QString key = buildFilterKey(filters_, statusKey).encode();
    // Staff and services aren't in this key, so after changing them alone this returns early and
    // the caller has to run applyList itself.
    if (key == listKey_)
        return;
    listKey_ = key;
    const auto repo = repository_;
    const auto timers = services_.timers;
    // The fetch captures the repository and the key by value: it keeps the repository alive and
    // goes on asking for this key even if filters_ changes later.
    list_->setFetch([repo, key, timers] {
        return withTicketReadRetry<std::vector<models::TicketWithDetails>>([repo, key] { return fetchFiltered(repo, key); },
                                                                           timers);
    });
    // Drops the all-status search of the former key, so an empty result under the new one starts
    // its own.
    searchAll_->setFetch({});
    searchAllKey_.clear();
    list_->reload();
    applyList();
}

void TicketScreenViewModel::reloadCounts() {
    const QString key = countsKeyOf(filters_);
    if (key == countsKey_)
        return;
    countsKey_ = key;
    const auto repo = repository_;
    const auto timers = services_.timers;
    counts_->setFetch([repo, key, timers] {
        return withTicketReadRetry<std::map<QString, std::int64_t>>([repo, key] { return fetchCounts(repo, key); }, timers);
    });
    counts_->reload();
}

void TicketScreenViewModel::restartPoller() {
    poll_->stop();
    if (!shouldPoll(filters_.statusKey))
        return;
    const auto alive = alive_;
    poll_->start(15s, [this, alive] {
        if (*alive)
            list_->reload();   // same key: the shown list stays until the new one arrives
    }, true);
}

void TicketScreenViewModel::maybeRefreshToday() {
    // Only the preset follows the clock. The start day differs once midnight has passed; a custom
    // range, even of one day, is left as it is.
    if (!filters_.range || filters_.rangePreset != QLatin1String("today"))
        return;
    if (filters_.range->start == services_.now().date())
        return;
    setToday();
    reloadList();
    reloadCounts();
    emit changed();
}

// Runs after list and all-status results and after filter changes, so it has to bear being
// repeated. Without a value the rows are left as they were and just the selection is set again.
void TicketScreenViewModel::applyList() {
    const auto& value = list_->value();
    if (value) {
        QSet<std::int64_t> staffIds, serviceIds;
        for (const auto& s : filters_.staff)
            staffIds.insert(s.id);
        for (const auto& s : filters_.services)
            serviceIds.insert(s.id);
        rows_->setTickets(narrowTickets(*value, staffIds, serviceIds));
        // An empty search result on this tab: look for the tickets in every status and move to
        // the one tab that holds them.
        if (!filters_.query.isEmpty() && value->empty() && list_->ready()) {
            // This works in two passes. The first sees a new key, starts the search and leaves;
            // when the result arrives, applyList runs again, finds the same key and gets to the
            // branch below. Without the key check each pass would start another search.
            const QString key = buildFilterKey(filters_, utils::ticketStatusKey(utils::allTicketStatuses())).encode();
            if (key != searchAllKey_) {
                searchAllKey_ = key;
                const auto repo = repository_;
                searchAll_->setFetch([repo, key] { return fetchFiltered(repo, key); });
                searchAll_->reload();
            } else if (searchAll_->ready() && searchAll_->value() && !searchAll_->value()->empty()) {
                const auto& all = *searchAll_->value();
                const QString status = all.front().ticket.status;
                // Two tickets of the same status allow a move to the first offered tab that holds
                // it; one completed and one waiting leave the screen where it is, since no single
                // status covers both.
                const bool oneStatus =
                    std::all_of(all.begin(), all.end(), [&](const auto& t) { return t.ticket.status == status; });
                if (oneStatus) {
                    for (const auto& f : offeredFilters()) {
                        if (f.statuses.contains(status)) {
                            if (f.key != filters_.statusKey) {
                                // Queued, because selectTab reloads the list and would call back
                                // into applyList while this pass still uses the query's values.
                                // The tab may also have changed before the call runs, hence the
                                // second comparison.
                                const auto alive = alive_;
                                const QString key = f.key;
                                QMetaObject::invokeMethod(this, [this, alive, key] {
                                    if (*alive && filters_.statusKey != key)
                                        selectTab(key);
                                }, Qt::QueuedConnection);
                            }
                            break;
                        }
                    }
                }
            }
        }
    }
    if (list_->failed() && !value)
        qDebug().noquote() << "[TicketScreen] ticket list load failed:"
                           << QString::fromStdString(obs::failureText(list_->failure()));
    // -1 stands for no selection; it is passed on every run because setTickets may have replaced
    // the rows.
    rows_->setSelected(selected_.value_or(-1));
    emit changed();
}

QString TicketScreenViewModel::listState() const {
    // A value wins over a failure, so rows from an earlier read stay up as long as the query still
    // holds them. The count is taken after narrowing: "empty" also covers a list whose tickets
    // were all dropped by staff or service.
    if (list_->value())
        return rows_->count() == 0 ? QStringLiteral("empty") : QStringLiteral("rows");
    if (list_->failed())
        return QStringLiteral("failed");
    return QStringLiteral("loading");
}

bool TicketScreenViewModel::showDetail() const {
    if (!selected_)
        return false;
    // Pinned means opened through runOpenTicket, or merged into another ticket as far as the panel
    // knows; such a ticket may be missing from the current list and is still worth showing.
    const bool pinned = opened_ == selected_ ||
                        (detail_->ticket() && detail_->ticket()->ticket.id == *selected_ &&
                         detail_->ticket()->ticket.mergedIntoTicketId.has_value());
    const ListState state = list_->value() ? ListState::loaded : list_->failed() ? ListState::failed : ListState::loading;
    // rows_ holds the narrowed list, so a staff or service filter that drops the selected ticket
    // also takes the pane away unless it is pinned.
    return selectedStillListed(state, rows_->tickets(), *selected_, pinned);
}

QVariantList TicketScreenViewModel::tabs() const {
    QVariantList out;
    // A tab adds up its statuses, with an absent one counting as zero: 2 and 3 give 5. The number
    // is blank until counts have arrived and while a search is on, because the counts take no
    // account of the search text.
    const auto& counts = lastCounts_;
    for (const auto& f : offeredFilters()) {
        std::int64_t n = 0;
        bool known = false;
        if (counts) {
            known = true;
            for (const auto& s : f.statuses) {
                const auto it = counts->find(s);
                if (it != counts->end())
                    n += it->second;
            }
        }
        out << QVariantMap{{"key", f.key},
                           {"label", f.label},
                           {"count", known && !(filters_.query.size() > 0) ? QString::number(n) : QString()},
                           {"selected", f.key == filters_.statusKey}};
    }
    return out;
}

QVariantList TicketScreenViewModel::sortOptions() const {
    return {QVariantMap{{"key", "newest"}, {"label", tr3("Newest first", "最新優先", "最新优先")}},
            QVariantMap{{"key", "oldest"}, {"label", tr3("Oldest first", "最舊優先", "最旧优先")}},
            QVariantMap{{"key", "amountHigh"}, {"label", tr3("Amount: high to low", "金額：高至低", "金额：高至低")}},
            QVariantMap{{"key", "amountLow"}, {"label", tr3("Amount: low to high", "金額：低至高", "金额：低至高")}}};
}

QString TicketScreenViewModel::dateLabel() const {
    if (!filters_.range)
        return tr3("All dates", "所有日期", "所有日期");
    if (filters_.rangePreset == QLatin1String("today"))
        return tr3("Today", "今天", "今天");
    if (filters_.rangePreset == QLatin1String("thisWeek"))
        return tr3("This Week", "本週", "本周");
    if (filters_.rangePreset == QLatin1String("thisMonth"))
        return tr3("This Month", "本月", "本月");
    // Both ends, even on one day, with English month names in every language.
    return dateText(filters_.range->start, DateTimePattern::Date, AppLanguage::English) + QStringLiteral(" – ") +
           dateText(filters_.range->end, DateTimePattern::Date, AppLanguage::English);
}

QVariantMap TicketScreenViewModel::texts() const {
    return {{"title", tr3("Tickets", "工單", "工单")},
            {"search", tr3("Search name, phone or ticket #", "搜尋姓名、電話或單號", "搜索姓名、电话或单号")},
            {"staff", tr3("Staff", "員工", "员工")},
            {"services", tr3("Services", "服務", "服务")},
            {"reset", tr3("Reset", "重設", "重设")},
            {"allDates", tr3("All dates", "所有日期", "所有日期")},
            {"today", tr3("Today", "今天", "今天")},
            {"thisWeek", tr3("This Week", "本週", "本周")},
            {"thisMonth", tr3("This Month", "本月", "本月")},
            {"custom", tr3("Custom", "自訂", "自定义")},
            {"loadFailed", tr3("Couldn't load tickets — pull down to try again", "讀取訂單失敗 — 下拉重試",
                               "读取订单失败 — 下拉重试")},
            {"pullHint", tr3("Pull down to refresh", "下拉以重新整理", "下拉以重新整理")},
            {"staffCaption", tr3("Staff", "員工", "员工")},
            {"selectTicket", tr3("Select a ticket to view details", "點選工單查看詳情", "点选工单查看详情")},
            {"done", tr3("Done", "完成", "完成")},
            {"clear", tr3("Clear", "清除", "清除")}};
}

QVariantMap TicketScreenViewModel::emptyState() const {
    if (hasActive()) {
        return {{"mode", "filters"},
                {"icon", "filter-off"},
                {"title", tr3("No tickets match the current filters.", "目前過濾條件下沒有票據。", "目前过滤条件下没有票据。")},
                {"caption", tr3("Active filters:", "目前篩選：", "目前筛选：")},
                {"labels", activeLabels()},
                {"button", tr3("Clear filters", "清除過濾", "清除过滤")},
                {"action", "clear"}};
    }
    const QString key = filters_.statusKey;
    const QString walkIn = tr3("New Walk-in", "新增上門", "新增上门");
    if (key == QLatin1String("waiting"))
        return {{"mode", "status"}, {"icon", "hourglass"}, {"title", tr3("Nobody waiting", "沒有等候中的顧客", "没有等候中的顾客")},
                {"message", tr3("All customers are being served", "所有顧客正在接受服務", "所有顾客正在接受服务")},
                {"button", walkIn}, {"action", "walkIn"}};
    if (key == QLatin1String("in_service"))
        return {{"mode", "status"}, {"icon", "scissors"},
                {"title", tr3("No services in progress", "目前沒有進行中服務", "目前没有进行中服务")},
                {"message", tr3("Start a service from an active ticket", "從進行中工單開始服務", "从进行中工单开始服务")},
                {"button", walkIn}, {"action", "walkIn"}};
    if (key == QLatin1String("completed"))
        return {{"mode", "status"}, {"icon", "check-circle"}, {"title", tr3("No completed tickets", "沒有已完成工單", "没有已完成工单")},
                {"message", tr3("Completed tickets will appear here. Check Reports for summaries.",
                                "完成的票單會在這裡顯示。請前往報告查看摘要。", "完成的票单会在这里显示。请前往报告查看摘要。")},
                {"button", tr3("Reports", "報表", "报表")}, {"action", "reports"}};
    if (key == QLatin1String("voided"))
        return {{"mode", "status"}, {"icon", "minus-circle"}, {"title", tr3("All clear", "一切正常", "一切正常")},
                {"message", tr3("No voided tickets — great news!", "目前沒有作廢的票單，太好了！", "目前没有作废的票单，太好了！")},
                {"button", QString()}, {"action", QString()}};
    const bool active = key == QLatin1String("active");
    return {{"mode", "status"}, {"icon", "receipt"}, {"title", tr3("No active tickets", "目前沒有進行中工單", "目前没有进行中工单")},
            {"message", tr3("Check in a customer to get started", "為顧客辦理報到以開始", "为顾客办理报到以开始")},
            {"button", active ? walkIn : QString()}, {"action", active ? QStringLiteral("walkIn") : QString()}};
}

QVariantList TicketScreenViewModel::staffChoices() const {
    QVariantList out;
    // The selection is worked out on every call from filters_, so the cached rows needn't be
    // touched when a filter changes.
    for (const auto& v : staffChoices_) {
        auto m = v.toMap();
        const auto id = m.value("id").toLongLong();
        m["selected"] = std::any_of(filters_.staff.begin(), filters_.staff.end(), [&](const auto& s) { return s.id == id; });
        out << m;
    }
    return out;
}

QVariantList TicketScreenViewModel::serviceChoices() const {
    QVariantList out;
    for (const auto& v : serviceChoices_) {
        auto m = v.toMap();
        const auto id = m.value("id").toLongLong();
        m["selected"] =
            std::any_of(filters_.services.begin(), filters_.services.end(), [&](const auto& s) { return s.id == id; });
        out << m;
    }
    return out;
}

// Both reads finish before either list is set, so a failure in one leaves both as they were. The
// inner lambda takes its data as arguments, not captures: the closure is gone after the call,
// while arguments live on in the coroutine.
void TicketScreenViewModel::loadChoices() {
    utils::detach(
        [](TicketScreenViewModel* self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
            const auto client = self->services_.requireClient();
            const auto staff = co_await fetchStaffChoices(client);
            const auto services = co_await fetchServiceChoices(client);
            if (!*alive)
                co_return;
            self->staffChoices_ = screenStaffChoiceRows(staff);
            self->serviceChoices_ = screenServiceChoiceRows(services);
            emit self->changed();
        }(this, alive_),
        // The pickers stay empty; the list works without them.
        {});
}

void TicketScreenViewModel::selectTab(const QString& key) {
    // Unknown keys are ignored, so filters_ stays on an existing tab. The counts need no reload
    // below because their key doesn't contain the tab.
    if (!filterKeyLabel(key) || key == filters_.statusKey)
        return;
    filters_.statusKey = key;
    reloadList();
    restartPoller();
    emit changed();
}

void TicketScreenViewModel::setSort(const QString& sort) {
    if (sort == filters_.sort)
        return;
    filters_.sort = sort;
    reloadList();
    emit changed();
}

void TicketScreenViewModel::onSearchChanged(const QString& text) {
    const auto alive = alive_;
    // Waits 300 ms before taking over the text. Comparing after the trim means that added spaces
    // cause no new read. The counts aren't read again, since their key has no search text.
    debounce_->start(300ms, [this, alive, text] {
        if (!*alive)
            return;
        const QString query = text.trimmed();
        if (query == filters_.query)
            return;
        filters_.query = query;
        reloadList();
        emit changed();
    });
}

void TicketScreenViewModel::setDatePreset(const QString& preset) {
    const QDate today = services_.now().date();
    // Monday is day 1, so on a Wednesday (day 3) the week starts 1 - 3 = -2 days from today, and
    // on a Sunday (day 7) six days back. A name other than the three tested here falls back to
    // today.
    if (preset == QLatin1String("all")) {
        filters_.range.reset();
        filters_.rangePreset.clear();
    } else if (preset == QLatin1String("thisWeek")) {
        // The week starts on Monday; neither range runs past today.
        filters_.range = DayRange{today.addDays(1 - today.dayOfWeek()), today};
        filters_.rangePreset = preset;
    } else if (preset == QLatin1String("thisMonth")) {
        filters_.range = DayRange{QDate(today.year(), today.month(), 1), today};
        filters_.rangePreset = preset;
    } else {
        setToday();
    }
    reloadList();
    reloadCounts();
    emit changed();
}

void TicketScreenViewModel::pickCustomRange() {
    KitDialogs* dialogs = services_.dialogs;
    if (!dialogs)
        return;
    [](TicketScreenViewModel* self, KitDialogs* dialogs, std::shared_ptr<bool> alive) -> QCoro::Task<> {
        std::optional<std::pair<QDate, QDate>> initial;
        if (self->filters_.range)
            initial = std::make_pair(self->filters_.range->start, self->filters_.range->end);
        const auto picked = co_await dialogs->pickDateRange(QDate(2020, 1, 1), self->services_.now().date(), initial);
        if (!*alive || !picked)
            co_return;
        self->setCustomRange(picked->first, picked->second);
    }(this, dialogs, alive_);
}

void TicketScreenViewModel::setCustomRange(QDate start, QDate end) {
    if (!start.isValid() || !end.isValid())
        return;
    // Accepts the ends in either order, so the range's start is never after its end, which the day
    // test in runOpenTicket relies on.
    if (end < start)
        std::swap(start, end);
    filters_.range = DayRange{start, end};
    filters_.rangePreset = QStringLiteral("custom");
    reloadList();
    reloadCounts();
    emit changed();
}

void TicketScreenViewModel::clearCustomer() {
    filters_.customerId.reset();
    filters_.customerName.reset();
    reloadList();
    reloadCounts();
    emit changed();
}

// Replaces the whole set. The list's key has no staff, so the tickets already read are narrowed
// again by applyList, while the counts, which do depend on staff, are asked for anew.
void TicketScreenViewModel::setStaffFilter(std::vector<NamedId> staff) {
    filters_.staff = std::move(staff);
    reloadCounts();
    applyList();
}

void TicketScreenViewModel::setServiceFilter(std::vector<NamedId> services) {
    filters_.services = std::move(services);
    reloadCounts();
    applyList();
}

void TicketScreenViewModel::toggleStaff(qlonglong id, const QString& name) {
    auto staff = filters_.staff;
    const auto it = std::find_if(staff.begin(), staff.end(), [&](const auto& s) { return s.id == id; });
    if (it != staff.end())
        staff.erase(it);
    else
        staff.push_back({id, name});
    setStaffFilter(std::move(staff));
}

void TicketScreenViewModel::toggleService(qlonglong id, const QString& name) {
    auto services = filters_.services;
    const auto it = std::find_if(services.begin(), services.end(), [&](const auto& s) { return s.id == id; });
    if (it != services.end())
        services.erase(it);
    else
        services.push_back({id, name});
    setServiceFilter(std::move(services));
}

void TicketScreenViewModel::openPicker(const QString& kind) {
    KitDialogs* dialogs = services_.dialogs;
    if (!dialogs)
        return;
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/ticket/presentation/TicketFilterPickerDialog.qml"));
    runPicker(kind, [dialogs, url](QObject* picker) {
        return [](std::decay_t<decltype(dialogs)> dialogs, std::decay_t<decltype(url)> url,
                  QObject* picker) -> QCoro::Task<> {
            QVariantMap properties;
            properties.insert(QStringLiteral("vm"), QVariant::fromValue(picker));
            co_await dialogs->showAt(url, properties);
        }(dialogs, url, picker);
    });
}

QCoro::Task<> TicketScreenViewModel::runPicker(QString kind, std::function<QCoro::Task<>(QObject* picker)> show) {
    const bool staff = kind == QLatin1String("staff");
    std::vector<std::int64_t> initial;
    for (const auto& n : staff ? filters_.staff : filters_.services)
        initial.push_back(n.id);
    // The loader gets its own copy of the services, so it doesn't reach through this if the screen
    // closes while the picker loads.
    const ScreenServices services = services_;
    TicketFilterPickerViewModel::Loader loader = [services, staff]() {
        return [](std::decay_t<decltype(services)> services,
                  std::decay_t<decltype(staff)> staff) -> QCoro::Task<std::vector<PickerChoice>> {
            const auto client = services.requireClient();
            if (staff)
                co_return co_await fetchStaffChoices(client);
            co_return co_await fetchAllServiceChoices(client);
        }(services, staff);
    };
    auto* picker = new TicketFilterPickerViewModel(kind, std::move(initial), std::move(loader));
    services.onLanguageChange(picker, [picker] { emit picker->changed(); });
    if (staff && staffAvailability_.of) {
        picker->setAvailability(staffAvailability_.of);
        if (staffAvailability_.onChange)
            staffAvailability_.onChange(picker, [picker] { picker->readAvailability(); });
    }
    picker->load();
    // Everything from the await to the alive check uses locals, as the screen may be destroyed
    // while the dialog is up.
    const auto alive = alive_;
    co_await show(picker);
    if (!picker->answered())
        picker->cancel();
    // The result is copied before the picker is released, and the release comes before the early
    // return so it also happens when nothing was chosen. The picker was given no parent that would
    // delete it.
    const auto result = picker->result();
    picker->deleteLater();
    // Cancelled, or the screen left meanwhile: nothing changes.
    if (!*alive || !result)
        co_return;
    std::vector<NamedId> chosen;
    for (const auto& c : *result)
        chosen.push_back({c.id, c.name});
    if (staff)
        setStaffFilter(std::move(chosen));
    else
        setServiceFilter(std::move(chosen));
    emit changed();
}

void TicketScreenViewModel::select(qlonglong ticketId) {
    // Repeating the current choice does nothing, so the panel isn't loaded again. opened_ isn't
    // set here: picking a row by hand adds no pin.
    if (selected_ == ticketId)
        return;
    selected_ = ticketId;
    detail_->show(ticketId);
    rows_->setSelected(ticketId);
    emit changed();
}

void TicketScreenViewModel::openTicket(qlonglong ticketId) {
    runOpenTicket(ticketId);
}

QCoro::Task<> TicketScreenViewModel::runOpenTicket(std::int64_t ticketId) {
    // Selection and pin are set before the fetch, so the pane opens at once and stays up even
    // though the list may not hold the ticket yet.
    selected_ = ticketId;
    opened_ = ticketId;
    detail_->show(ticketId);
    rows_->setSelected(ticketId);
    emit changed();
    const auto alive = alive_;
    const auto repo = repository_;
    models::TicketWithDetails ticket;
    try {
        ticket = co_await repo->fetchTicket(ticketId);
    } catch (...) {
        co_return;   // the selection stays; the panel shows its own failure
    }
    // Another ticket may have been chosen during the fetch; adjusting the filters to this one
    // would then be wrong.
    if (!*alive || selected_ != ticketId)
        co_return;
    const QString status = ticket.ticket.status;
    bool restart = false;
    QStringList current;
    for (const auto& f : ticketStatusFilters(true))
        if (f.key == filters_.statusKey)
            current = f.statuses;
    // Moves to the first tab that holds the status, and only if the current one doesn't. A status
    // found in no tab leaves the tab unchanged.
    if (!current.contains(status)) {
        for (const auto& f : ticketStatusFilters(true))
            if (f.statuses.contains(status)) {
                filters_.statusKey = f.key;
                restart = true;
                break;
            }
    }
    if (filters_.customerId &&
        std::none_of(ticket.customers.begin(), ticket.customers.end(), [&](const auto& c) { return c.id == *filters_.customerId; })) {
        filters_.customerId.reset();
        filters_.customerName.reset();
    }
    // Drops just the staff who have no assignment on this ticket. With staff 4 and 9 chosen and
    // staff 9 on it, 9 stays; with neither on it, the filter ends up empty and lets every ticket
    // through.
    std::erase_if(filters_.staff, [&](const NamedId& s) {
        return std::none_of(ticket.services.begin(), ticket.services.end(), [&](const auto& line) {
            return std::any_of(line.assignments.begin(), line.assignments.end(), [&](const auto& a) { return a.staffId == s.id; });
        });
    });
    std::erase_if(filters_.services, [&](const NamedId& s) {
        return std::none_of(ticket.services.begin(), ticket.services.end(), [&](const auto& line) { return line.serviceId == s.id; });
    });
    if (filters_.range) {
        // The range is in local days, so the creation time is converted first: a ticket made late
        // in the evening can carry the next day's date in UTC. Outside the range, the filter is
        // lifted altogether rather than stretched.
        const QDate day = ticket.ticket.createdAt.toLocalTime().date();
        if (day < filters_.range->start || day > filters_.range->end) {
            filters_.range.reset();
            filters_.rangePreset.clear();
        }
    }
    if (!filters_.query.isEmpty()) {
        filters_.query.clear();
        emit searchCleared();
    }
    reloadList();
    reloadCounts();
    if (restart)
        restartPoller();
    // Needed even after the reloads: if only staff or service filters were dropped, the list key
    // is the same and reloadList returned without updating the rows.
    applyList();
}

void TicketScreenViewModel::closeDetail() {
    selected_.reset();
    detail_->show(std::nullopt);
    rows_->setSelected(-1);
    emit changed();
}

void TicketScreenViewModel::filterByStaff(qlonglong staffId, const QString& name) {
    filters_.staff = {NamedId{staffId, name}};
    closeDetail();
    reloadCounts();
    applyList();
}

void TicketScreenViewModel::refresh() {
    // Calls reload directly, because reloadList would return early on an unchanged key.
    list_->reload();
}

// Goes back to today's range, not to all dates, and leaves sort and search text alone. The closing
// applyList covers the case where only staff or services were set and reloadList had nothing to
// do.
void TicketScreenViewModel::clearFilters() {
    filters_.statusKey = QStringLiteral("active");
    filters_.customerId.reset();
    filters_.customerName.reset();
    filters_.staff.clear();
    filters_.services.clear();
    setToday();
    reloadList();
    reloadCounts();
    restartPoller();
    applyList();
}

void TicketScreenViewModel::resetAll() {
    filters_.sort = QStringLiteral("newest");
    // A text typed less than 300 ms ago is still waiting in the timer and would come back as a
    // filter after the reset, so the timer is stopped. Sort and query are reset before
    // clearFilters so that its reload sees them.
    if (!filters_.query.isEmpty() || debounce_->isActive()) {
        debounce_->stop();
        filters_.query.clear();
    }
    emit searchCleared();
    clearFilters();
}

void TicketScreenViewModel::emptyAction() {
    // Derives the action anew from the current state, so the button matches what applies now. The
    // cart is reset before going to the sales page; both hooks are optional, and an empty action
    // falls through.
    const QString action = emptyState().value(QStringLiteral("action")).toString();
    if (action == QLatin1String("clear")) {
        clearFilters();
    } else if (action == QLatin1String("walkIn")) {
        if (resetCart_)
            resetCart_();
        if (go_)
            go_(QStringLiteral("/sales"));
    } else if (action == QLatin1String("reports")) {
        if (go_)
            go_(QStringLiteral("/reports"));
    }
}

} // namespace glimmerpad::ticket
