/*
 * Drives the card transactions screen. The journal queries feed rebuild, which filters the rows,
 * hands them to the list model, resolves the selection and shows the selected row to the tip entry
 * and the reversal panel. Actions that wait on a dialog, the terminal or the primary run as
 * detached coroutines, and they check a shared alive flag or a QPointer before they touch the
 * screen again. A batch close writes a marker before the terminal is asked; the marker stays until
 * the primary has recorded the close or the terminal has answered without an approval, and a
 * marker still there is what the recording retry works from.
 */
#include "features/card_transactions/presentation/card_transactions_view_model.h"

#include "core/network/http/api_error.h"
#include "core/printing/receipt_service.h"
#include "core/utils/detach.h"
#include "core/utils/date_time_text.h"
#include "core/utils/english_date_format.h"
#include "core/utils/money_format.h"
#include "features/card_transactions/presentation/card_action_dialogs.h"
#include "features/card_transactions/presentation/card_transaction_rows.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QUrl>

#include <algorithm>

namespace glimmerpad::card_transactions {

using utils::date_range::DateRange;
using utils::formatEnglishMonthDay;
using utils::formatMoney;

namespace {

// The wait between an edit of the search field and its use in the queries.
constexpr std::chrono::milliseconds kSearchDebounce{350};

QString unsettledCountText(std::int64_t n) {
    if (n == 1)
        return tr3("1 unsettled transaction", "1 筆未結算交易", "1 笔未结算交易");
    const QString d = QString::number(n);
    return tr3(d + QStringLiteral(" unsettled transactions"), d + QStringLiteral(" 筆未結算交易"),
               d + QStringLiteral(" 笔未结算交易"));
}

QString batchTotalText(Money total) {
    const QString m = formatMoney(total.dollars());
    return tr3(QStringLiteral("Batch Total  ") + m, QStringLiteral("批次總額  ") + m, QStringLiteral("批次总额  ") + m);
}

QVariantList batchTotalDetails(Money total) {
    const QString m = formatMoney(total.dollars());
    const QString text = tr3(QStringLiteral("Transaction total ") + m, QStringLiteral("交易金額 ") + m,
                             QStringLiteral("交易金额 ") + m);
    return {QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("strong"), true}}};
}

// Finds the type by throwing the failure again and seeing which handler takes it. The first match
// wins, so the specific handlers must stay above std::exception. The pointer must not be null,
// since rethrowing a null one is undefined; the caller tests it first.
QString failureTypeName(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const printing::ReceiptPrintException&) {
        return QStringLiteral("ReceiptPrintException");
    } catch (const network::ApiError&) {
        return QStringLiteral("ApiError");
    } catch (const std::exception&) {
        return QStringLiteral("Exception");
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

} // namespace

// ---- the list ----

int CardTransactionListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent gets 0, as Qt asks of list models.
    return parent.isValid() ? 0 : int(rows_.size());
}

// QML delegates bind to these names. A role added here needs a case in data too, or it reads as an
// invalid value.
QHash<int, QByteArray> CardTransactionListModel::roleNames() const {
    return {{RowIdRole, "rowId"},       {DateRole, "date"},           {TypeLabelRole, "typeLabel"},
            {TypeIsSaleRole, "typeIsSale"}, {ReversalLabelRole, "reversalLabel"}, {OrderRole, "orderNumber"},
            {CardRole, "card"},         {AuthRole, "auth"},           {TerminalRole, "terminal"},
            {AmountRole, "amount"},     {TipRole, "tip"},             {TipMutedRole, "tipMuted"},
            {TotalRole, "total"},       {SettledRole, "settled"},     {StatusRole, "statusText"},
            {SelectedRole, "selected"}, {LiveTipRole, "liveTip"},
            {LiveTotalRole, "liveTotal"}};
}

// Answers the roles that need no row texts first, so reading the selection or the keyed tip does
// not format the whole row. The other roles build CardTxRowTexts anew on each read; nothing is
// cached, so there is nothing to refresh when the language changes beyond a reset of the model.
QVariant CardTransactionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= int(rows_.size()))
        return {};
    const CardTransactionDto& row = rows_[size_t(index.row())];
    const bool selected = selectedId_ && *selectedId_ == row.id;
    switch (role) {
    case RowIdRole:
        return QVariant::fromValue<qint64>(row.id);
    case SelectedRole:
        return selected;
    case LiveTipRole:
        // Only the selected row carries the keyed tip. Other rows, and a selected row with nothing
        // keyed, answer an invalid QVariant, which lets the delegate fall back to the saved tip.
        return selected && liveTip_ ? QVariant(*liveTip_) : QVariant();
    case LiveTotalRole:
        return selected && liveTotal_ ? QVariant(*liveTotal_) : QVariant();
    case SettledRole:
        return row.settled;
    case StatusRole:
        return cardStatusText(row.settled);
    default:
        break;
    }
    const CardTxRowTexts t = cardTxRowTexts(row);
    switch (role) {
    case DateRole: return t.date;
    case TypeLabelRole: return t.typeLabel;
    case TypeIsSaleRole: return t.typeIsSale;
    case ReversalLabelRole: return t.reversalLabel;
    case OrderRole: return t.orderNumber;
    case CardRole: return t.card;
    case AuthRole: return t.auth;
    case TerminalRole: return t.terminal;
    case AmountRole: return t.amount;
    case TipRole: return t.tip;
    case TipMutedRole: return t.tipMuted;
    case TotalRole: return t.total;
    default: return {};
    }
}

// Replaces the rows in a model reset, with the selection swapped inside it so that no view reads
// new rows with the old selection. The old count is taken before the move, and countChanged goes
// out after the reset and only when the number differs. The keyed tip texts are left as they are.
void CardTransactionListModel::setRows(std::vector<CardTransactionDto> rows, std::optional<std::int64_t> selectedId) {
    const int before = count();
    beginResetModel();
    rows_ = std::move(rows);
    selectedId_ = selectedId;
    endResetModel();
    if (before != count())
        emit countChanged();
}

void CardTransactionListModel::setSelected(std::optional<std::int64_t> selectedId) {
    if (selectedId == selectedId_)
        return;
    // Gives -1 for no selection and for an id that is not among the rows, so the loop below can
    // skip it.
    const auto rowOf = [this](std::optional<std::int64_t> id) -> int {
        if (!id)
            return -1;
        for (size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].id == *id)
                return int(i);
        return -1;
    };
    // The old row has to be looked up before the id is overwritten. Moving from row 2 to row 5
    // repaints just those two; moving from no selection to row 5 repaints one.
    const int was = rowOf(selectedId_);
    selectedId_ = selectedId;
    const int now = rowOf(selectedId_);
    for (int r : {was, now})
        if (r >= 0)
            emit dataChanged(index(r), index(r));
}

// Runs on each change of the tip entry, so equal texts end at once. The signal names just the two
// live roles, which keeps the views from reading the formatted texts of the row again for every
// key.
void CardTransactionListModel::setLiveTip(std::optional<QString> liveTip, std::optional<QString> liveTotal) {
    if (liveTip == liveTip_ && liveTotal == liveTotal_)
        return;
    liveTip_ = std::move(liveTip);
    liveTotal_ = std::move(liveTotal);
    for (size_t i = 0; i < rows_.size(); ++i)
        if (selectedId_ && rows_[i].id == *selectedId_)
            emit dataChanged(index(int(i)), index(int(i)), {LiveTipRole, LiveTotalRole});
}

// ---- the screen ----

CardTransactionsViewModel::CardTransactionsViewModel(CardTransactionsPorts ports, QObject* parent)
    : QObject(parent), ports_(std::move(ports)), list_(new CardTransactionListModel(this)),
      tip_(new CardTipEntry(ports_.tipEntry ? ports_.tipEntry([alive = alive_] { return *alive; }) : CardTipEntryPorts(),
                            this)),
      openBatch_(ports_.journal->openBatch(this, ports_.screen)), history_(ports_.journal->range(this, ports_.screen)),
      allUnsettled_(ports_.journal->allUnsettled(this, ports_.screen)),
      summary_(ports_.journal->unsettledSummary(this, ports_.screen)), range_(DateRange::today(ports_.screen.now())),
      searchDebounce_(ports_.screen.makeTimer()) {
    // A marker still in the store belongs to a close whose recording did not finish. Taking it up
    // here is what lets retryPendingRecord work on a newly opened screen.
    if (ports_.batchMarker)
        pendingBatchClose_ = ports_.batchMarker->read();
    // All four lead to the same rebuild. The summary and the other terminals' totals do not change
    // the rows, but the bar reads them and is refreshed by the signal at the end of rebuild.
    for (Query* q : std::initializer_list<Query*>{openBatch_, history_, allUnsettled_, summary_})
        connect(q, &Query::changed, this, &CardTransactionsViewModel::rebuild);
    CardReversalPanelPorts reversal = ports_.reversal ? ports_.reversal() : CardReversalPanelPorts();
    // The hold for a ticket is added only when the reversal port exists and the journal offers
    // holds; otherwise the panel keeps whatever its ports came with.
    if (ports_.reversal && ports_.journal->holds)
        reversal.hold = ports_.journal->holdForTicket(this, ports_.screen);
    reversal.holds = ports_.holds;
    reversal_ = new CardReversalPanel(std::move(reversal), this);
    if (ports_.unrecorded) {
        unrecorded_ = new UnrecordedCardOpsModel(ports_.unrecorded(), this);
        // The model's texts are in the active language, so it signals a change for the page to
        // read them again.
        ports_.screen.onLanguageChange(unrecorded_, [ops = unrecorded_] { emit ops->changed(); });
    }
    if (ports_.unbooked) {
        UnbookedQueuePorts queue = ports_.unbooked();
        auto* charges = new UnbookedChargesQuery(queue.repository, this);
        charges->watch(ports_.screen, {models::DataDomain::tickets});
        charges->reload();
        unbooked_ = new UnbookedChargesQueue(std::move(queue), charges, this);
        // Queued, so review starts from the event loop. The request is set right after this
        // constructor, before the page has the view model, and a direct call would run the review
        // in the middle of that setup.
        connect(this, &CardTransactionsViewModel::unbookedQueueRequested, unbooked_, &UnbookedChargesQueue::review,
                Qt::QueuedConnection);
        ports_.screen.onLanguageChange(unbooked_, [queue = unbooked_] { emit queue->changed(); });
    }
    // Both ports are needed: depositsUse decides whether the online view is offered, and online
    // supplies the repository the badge counts from.
    if (ports_.online && ports_.depositsUse) {
        depositsUse_ = new QueryOf<OnlineDepositsUse>(QStringLiteral("onlineTransactionsSettings"), this);
        depositsUse_->setFetch(ports_.depositsUse);
        connect(depositsUse_, &Query::changed, this, &CardTransactionsViewModel::followDepositsUse);
        OnlineDepositsBadgePorts badge;
        // The badge keeps this repository for the life of the screen, while showOnline asks the
        // port again and so gets a new one for each opening.
        const std::shared_ptr<OnlineDepositsRepository> repository = ports_.online().repository;
        badge.list = [repository](QString status) { return repository->list(std::move(status)); };
        badge.clock = [screen = ports_.screen] { return screen.now(); };
        // The flag comes from outside so that what one screen learned holds for the next. Without
        // one the badge gets a flag of its own that ends with the screen.
        badge.unavailable = ports_.badgeUnavailable ? ports_.badgeUnavailable : std::make_shared<bool>(false);
        badge_ = new OnlineDepositsBadge(std::move(badge), ports_.screen, this);
        connect(badge_, &OnlineDepositsBadge::changed, this, &CardTransactionsViewModel::changed);
        // Started last, when followDepositsUse is connected and has a badge to refresh.
        depositsUse_->reload();
    }
    // Without a scope port the summary is asked with an empty scope.
    summary_->setScope(ports_.batchScope ? ports_.batchScope() : QString());
    openBatch_->setSearch(search_);
    ports_.screen.onLanguageChange(this, [this] { rebuild(); });
    // The selected row's tip cell shows the tip being keyed.
    connect(tip_, &CardTipEntry::changed, this, [this] { list_->setLiveTip(tip_->liveTip(), tip_->liveTotal()); });
    // Puts the list, the panel and the tip entry in a defined state before the first answer
    // arrives.
    rebuild();
}

// The flag is cleared before anything else, so a coroutine that resumes from here on ends without
// touching the screen.
CardTransactionsViewModel::~CardTransactionsViewModel() {
    *alive_ = false;
    // The view goes first: what it shows reads the badge and the journal of this screen.
    delete online_.data();
    if (searchDebounce_)
        searchDebounce_->stop();
}

// Picks the query behind the list. The Online tab falls to the open batch as well, so the list
// behind that view is the current batch and not the last range.
QueryOf<CardTransactionsResult>* CardTransactionsViewModel::listQuery() const {
    return tab_ == ByDate ? static_cast<QueryOf<CardTransactionsResult>*>(history_)
                          : static_cast<QueryOf<CardTransactionsResult>*>(openBatch_);
}

// Only the query of the open tab follows the search. The other one catches up when its tab is
// opened, because showCurrentBatch and showRange both come through here. The tab must therefore be
// set before this is called.
void CardTransactionsViewModel::refreshList() {
    if (tab_ == ByDate)
        history_->setKey(cardTxKey(range_.fromIso(), search_, range_.toIso()));
    else
        openBatch_->setSearch(search_);
}

// The order matters: selected() looks into the list model's rows, so the rows go in first, then
// the selection is resolved, and only then are the tip entry and the panel told. Without an answer
// the list is emptied. The status filter works on the answer in hand and starts no new read.
void CardTransactionsViewModel::rebuild() {
    std::vector<CardTransactionDto> rows;
    if (const auto& answer = listQuery()->value()) {
        rows = listedCardTxRows(answer->transactions);
        if (statusFilter_) {
            const bool settled = *statusFilter_;
            std::erase_if(rows, [settled](const CardTransactionDto& r) { return r.settled != settled; });
        }
    }
    list_->setRows(std::move(rows), std::nullopt);
    resolveSelection();
    tip_->show(selected());
    reversal_->show(selected());
    emit changed();
}

// With no id chosen the first row counts as selected, but its id is not stored, so a newer first
// row takes over after a reload. A chosen id that is not in the list selects nothing and is kept:
// with 7 chosen, a filter that hides it clears the panel, and lifting the filter brings 7 back.
void CardTransactionsViewModel::resolveSelection() {
    const std::vector<CardTransactionDto>& rows = list_->rows();
    selectedIndex_.reset();
    if (!rows.empty()) {
        if (!selectedId_) {
            selectedIndex_ = 0;
        } else {
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (rows[i].id == *selectedId_) {
                    selectedIndex_ = i;
                    break;
                }
        }
    }
    list_->setSelected(selectedIndex_ ? std::optional<std::int64_t>(rows[*selectedIndex_].id) : std::nullopt);
}

std::optional<CardTransactionDto> CardTransactionsViewModel::selected() const {
    // While setRows is running, the index still belongs to the old rows, and a listener may ask
    // just then. The bound check keeps that read inside a shorter list.
    if (!selectedIndex_ || *selectedIndex_ >= list_->rows().size())
        return std::nullopt;
    return list_->rows()[*selectedIndex_];
}

// Looks at the whole answer and not at the filtered rows, so the status filter does not move the
// time. Refunds are passed over; without an answer or without a sale there is no time.
std::optional<QDateTime> CardTransactionsViewModel::earliestOpenBatchSaleAt() const {
    const auto& answer = listQuery()->value();
    if (!answer)
        return std::nullopt;
    std::optional<QDateTime> earliest;
    for (const auto& r : answer->transactions)
        if (r.transType == u"sale" && (!earliest || r.createdAt < *earliest))
            earliest = r.createdAt;
    return earliest;
}

// One day gives "3/1", a range inside a year "3/1 – 3/4", and one across years "12/30/2024 –
// 1/2/2025".
QString CardTransactionsViewModel::rangeLabel() const {
    // A range across a new year names both years, so a year back never reads as one day.
    const QDate fromDate = range_.from().date();
    const QDate toDate = range_.to().date();
    const QString format = fromDate.year() == toDate.year() ? QStringLiteral("M/d") : QStringLiteral("M/d/yyyy");
    const QString from = fromDate.toString(format);
    const QString to = toDate.toString(format);
    return from == to ? from : from + QStringLiteral(" – ") + to;
}

QString CardTransactionsViewModel::dateBadgeText() const {
    if (tab_ != OpenBatch)
        return rangeLabel();
    const auto opened = earliestOpenBatchSaleAt();
    return opened ? tr3("Opened ", "批次開始 ", "批次开始 ") + dateTimeText(*opened, DateTimePattern::MonthDay, activeLanguage())
                  : QString();
}

// False only for a current batch without a sale, the one case in which dateBadgeText is empty.
bool CardTransactionsViewModel::dateBadgeShown() const {
    return tab_ != OpenBatch || earliestOpenBatchSaleAt().has_value();
}

QString CardTransactionsViewModel::listState() const {
    const auto* q = listQuery();
    // The value is asked before the failure, so a reload that fails leaves the earlier rows on
    // screen. "failed" is shown only when there is nothing to show. "empty" also covers an answer
    // whose rows are all filtered out.
    if (q->value())
        return visibleRows().empty() ? QStringLiteral("empty") : QStringLiteral("rows");
    if (q->failed())
        return QStringLiteral("failed");
    return QStringLiteral("loading");
}

QString CardTransactionsViewModel::emptyIcon() const {
    // Active filters come first, here and in the two texts below, so the icon and the words give
    // the same reason for an empty list.
    if (filtersActive())
        return QStringLiteral("filter-off");
    return tab_ == ByDate ? QStringLiteral("point-of-sale") : QStringLiteral("inbox");
}

QString CardTransactionsViewModel::emptyTitle() const {
    if (filtersActive())
        return tr3("No transactions match these filters", "沒有符合篩選條件的交易", "没有符合筛选条件的交易");
    if (tab_ == ByDate)
        return tr3("No transaction history yet", "還沒有交易紀錄", "还没有交易纪录");
    return tr3("No transactions in the current batch", "目前批次沒有交易", "目前批次没有交易");
}

QString CardTransactionsViewModel::emptyMessage() const {
    if (filtersActive())
        return tr3("Try a different status, date range, or search.", "試試不同的狀態、日期範圍或搜尋內容。",
                   "试试不同的状态、日期范围或搜寻内容。");
    if (tab_ == ByDate)
        return tr3("Completed card sales, voids, and refunds will appear here.",
                   "已完成的刷卡銷售、取消、退款都會顯示在這裡。", "已完成的刷卡销售、取消、退款都会显示在这里。");
    return tr3("New card sales will appear here automatically.", "有新的刷卡銷售會自動顯示在這裡。",
               "有新的刷卡销售会自动显示在这里。");
}

QString CardTransactionsViewModel::panelState() const {
    const auto row = selected();
    if (!row)
        return QStringLiteral("none");
    // A partly refunded sale stays a "sale". A fully reversed one gets the same panel state as a
    // refund row.
    if (row->isSale() && !row->isFullyReversed())
        return QStringLiteral("sale");
    return QStringLiteral("reversal");
}

QString CardTransactionsViewModel::selectedCard() const {
    const auto row = selected();
    return row ? cardLabel(*row) : QString();
}

QString CardTransactionsViewModel::selectedTotal() const {
    const auto row = selected();
    return row ? formatMoney(row->amount.dollars()) : QString();
}

bool CardTransactionsViewModel::reprintShown() const {
    const auto row = selected();
    // The same test stands at the start of reprintNow; keep the two alike, or a shown button would
    // do nothing.
    return row && row->isReversableSale();
}

// ---- the summary bar ----

CardTransactionsViewModel::OtherTerminals CardTransactionsViewModel::otherTerminals() const {
    // Adds up the open sums of terminals other than this device's. With scope A and open groups A
    // 12, B 3 of 40.00 and C 2 of 10.00 the result is 5 and 50.00. A group without a terminal
    // address is left out, and in the history view or before the answer the sums stay zero.
    OtherTerminals other;
    if (tab_ == ByDate || !allUnsettled_->value())
        return other;
    const QString scope = ports_.batchScope ? ports_.batchScope() : QString();
    for (const auto& t : allUnsettled_->value()->byTerminal)
        if (t.terminalIp && *t.terminalIp != scope) {
            other.count += t.count;
            other.total = other.total + t.total;
        }
    return other;
}

// In the history view the total comes with the list answer, so one query decides the state.
// Otherwise the summary and the list both have to be there. A failed summary fails the bar even
// when it still holds an older value, in step with settleShown, while a failed list does so only
// when it has no value at all.
QString CardTransactionsViewModel::barState() const {
    const bool rangeMode = tab_ == ByDate;
    const auto* list = listQuery();
    const bool totalFailed = rangeMode ? (list->failed() && !list->value()) : summary_->failed();
    const bool totalKnown = rangeMode ? list->value().has_value() : summary_->value().has_value();
    if (totalFailed || (list->failed() && !list->value()))
        return QStringLiteral("failed");
    if (totalKnown && list->value())
        return QStringLiteral("data");
    return QStringLiteral("loading");
}

QString CardTransactionsViewModel::barAmount() const {
    std::optional<Money> total;
    if (tab_ == ByDate) {
        if (history_->value())
            total = history_->value()->rangeTotal;
    } else if (summary_->value()) {
        total = summary_->value()->total;
    }
    // The dash stands for a total that is not known yet, which keeps it apart from a known total
    // of zero.
    return total ? formatMoney(total->dollars()) : QStringLiteral("—");
}

QString CardTransactionsViewModel::barLabel() const {
    return tab_ == ByDate ? range_.label() : tr3("Current batch", "當前批次", "当前批次");
}

// Five rows with three sales, one void and one refund give "5 transactions · Sales 3 · Voids 1 ·
// Refunds 1". The singular is used for exactly 1, and zero takes the plural.
QString CardTransactionsViewModel::barCounts() const {
    const CardTxCounts c = counts();
    const QString n = QString::number(c.count), s = QString::number(c.salesCount), v = QString::number(c.voidsCount),
                  r = QString::number(c.refundsCount);
    const QString english = (c.count == 1 ? QStringLiteral("1 transaction") : n + QStringLiteral(" transactions")) +
                            QStringLiteral(" · Sales ") + s + QStringLiteral(" · Voids ") + v +
                            QStringLiteral(" · Refunds ") + r;
    QString line = tr3(english, n + QStringLiteral(" 筆交易 · 銷售 ") + s + QStringLiteral(" · 取消 ") + v +
                                    QStringLiteral(" · 退款 ") + r,
                       n + QStringLiteral(" 笔交易 · 销售 ") + s + QStringLiteral(" · 取消 ") + v +
                           QStringLiteral(" · 退款 ") + r);
    const OtherTerminals other = otherTerminals();
    // The tail names money the amount beside it leaves out. It does not appear in the history
    // view, where otherTerminals returns zero.
    if (other.count > 0) {
        const QString on = QString::number(other.count), amount = formatMoney(other.total.dollars());
        line += QStringLiteral(" · ") +
                tr3(QStringLiteral("Other terminals: ") + on + QStringLiteral(" (") + amount +
                        QStringLiteral("), not in this total"),
                    QStringLiteral("其他刷卡機：") + on + QStringLiteral(" 筆（") + amount + QStringLiteral("），不含在此金額"),
                    QStringLiteral("其他刷卡机：") + on + QStringLiteral(" 笔（") + amount + QStringLiteral("），不含在此金额"));
    }
    return line;
}

bool CardTransactionsViewModel::settleShown() const {
    // A summary that failed hides the button even if an older value is still held, so a settle
    // does not start from a total that could not be refreshed.
    return tab_ != ByDate && summary_->value().has_value() && !summary_->failed();
}

bool CardTransactionsViewModel::settleEnabled() const {
    // settleShown has to be tested first: it proves that the summary has a value, which is then
    // read without a check.
    return settleShown() && summary_->value()->count != 0;
}

// ---- views, search, filter, selection ----

bool CardTransactionsViewModel::onlineOffered() const {
    if (!depositsUse_)
        return false;
    // Offered while the settings cannot be read; not while they load.
    if (depositsUse_->failed())
        return true;
    const auto& use = depositsUse_->value();
    // Deposits that are present count even when taking them is switched off, so a store that has
    // stopped taking them still reaches those it holds.
    return use && (use->depositsEnabled || use->depositsPresent);
}

QString CardTransactionsViewModel::onlineBadge() const { return badge_ && onlineOffered() ? badge_->label() : QString(); }

// Acts on each change of the settings read. A read still under way does not push the user out of
// the online view; only a finished one that says no does. That path returns early because
// showCurrentBatch ends in a rebuild, which has already emitted changed.
void CardTransactionsViewModel::followDepositsUse() {
    if (onlineOffered()) {
        if (badge_)
            badge_->refreshIfStale();
    } else if (tab_ == Online && !depositsUse_->loading()) {
        showCurrentBatch();
        return;
    }
    emit changed();
}

// Asks the port for a new set each time and fills in the screen's services, permission check and
// elevation, so the view shares them with this screen.
void CardTransactionsViewModel::showOnline() {
    if (tab_ == Online || !onlineOffered())
        return;
    OnlineTransactionsPorts online = ports_.online();
    online.screen = ports_.screen;
    online.holds = ports_.holds;
    online.elevate = ports_.elevate;
    // The view and the badge are separate objects, and the callback may be called when the badge
    // is already gone.
    const QPointer<OnlineDepositsBadge> badge = badge_;
    online.rereadBadge = [badge] {
        if (badge)
            badge->query()->reload();
    };
    // A view left a moment ago goes as it was told to.
    online_ = new OnlineTransactionsViewModel(std::move(online), this);
    // Kept apart from online_, because leaving the view lowers this flag while the object itself
    // lives on until the page has let go of it.
    onlineShown_ = true;
    tab_ = Online;
    if (badge_)
        badge_->refreshIfStale();
    // The tab has changed, so the list, the selection and the panel are filled again from the open
    // batch, even when the history was showing before.
    rebuild();
}

// Does nothing when the view is not shown, so the tab switches can call it without a test of their
// own.
void CardTransactionsViewModel::leaveOnline() {
    if (!onlineShown_)
        return;
    // The page lets go of the view first; the view goes once the page is gone.
    onlineShown_ = false;
    emit changed();
    if (online_) {
        // QPointers to the object are cleared before destroyed is emitted, so the page reads the
        // state without the old view when this second changed arrives.
        connect(online_, &QObject::destroyed, this, &CardTransactionsViewModel::changed);
        online_->deleteLater();
    }
}

// The online view is left first, and the tab is set before refreshList, which chooses its query by
// the tab.
void CardTransactionsViewModel::showCurrentBatch() {
    if (tab_ == OpenBatch)
        return;
    leaveOnline();
    tab_ = OpenBatch;
    refreshList();
    rebuild();
}

void CardTransactionsViewModel::pickHistory() { startAction(pickHistoryNow()); }

QCoro::Task<> CardTransactionsViewModel::pickHistoryNow() {
    KitDialogs* dialogs = ports_.screen.dialogs;
    if (!dialogs)
        co_return;
    // The flag is copied into the coroutine's frame because the screen may be destroyed while the
    // picker is open; after the wait it has to be read before any member. A picker closed without
    // a choice leaves the tab and the range unchanged.
    const std::shared_ptr<bool> alive = alive_;
    const auto initial = std::make_pair(range_.from().date(), range_.to().date());
    const auto picked = co_await dialogs->pickDateRange(QDate(2020, 1, 1), ports_.screen.now().date(), initial);
    if (!*alive || !picked)
        co_return;
    showRange(picked->first, picked->second);
}

// The tab and the range are both set before refreshList, which builds the history key from the
// range and the applied search.
void CardTransactionsViewModel::showRange(QDate from, QDate to) {
    leaveOnline();
    tab_ = ByDate;
    range_ = DateRange::custom(QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(0, 0)));
    refreshList();
    rebuild();
}

// 0 keeps unsettled rows, 1 keeps settled ones, and other values lift the filter. An unchanged
// filter ends here, which spares a rebuild and the model reset that comes with it.
void CardTransactionsViewModel::setStatusFilter(int filter) {
    std::optional<bool> next;
    if (filter == 0)
        next = false;
    else if (filter == 1)
        next = true;
    if (next == statusFilter_)
        return;
    statusFilter_ = next;
    rebuild();
}

// field_ holds the text as typed and search_ the trimmed text the queries use. The field follows
// at once, so the page and the view model agree, while the queries wait for the timer.
void CardTransactionsViewModel::editSearch(const QString& text) {
    if (text != field_) {
        field_ = text;
        emit searchTextChanged();
    }
    const QPointer<CardTransactionsViewModel> self(this);
    searchDebounce_->start(kSearchDebounce, [self] {
        if (!self)
            return;
        // Read when the timer fires and not captured at the edit, so the latest text counts.
        // Typing " visa " applies "visa"; one more blank after it trims to the same text and
        // starts no read.
        const QString applied = self->field_.trimmed();
        if (applied == self->search_)
            return;
        self->search_ = applied;
        self->refreshList();
        self->rebuild();
    });
}

// The timer is stopped first, as the empty search is applied right here and a pending edit has
// nothing left to do. The tab and the date range stay as they are.
void CardTransactionsViewModel::clearFilters() {
    searchDebounce_->stop();
    if (!field_.isEmpty()) {
        field_.clear();
        emit searchTextChanged();
    }
    search_.clear();
    statusFilter_.reset();
    refreshList();
    rebuild();
}

void CardTransactionsViewModel::selectRow(qint64 id) {
    startAction(selectRowNow(id));
}

QCoro::Task<> CardTransactionsViewModel::selectRowNow(qint64 id) {
    // This compares with the stored id. The first row shown by default has none stored, so tapping
    // it goes on and pins the selection to that row.
    if (selectedId_ == id)
        co_return;
    const auto alive = alive_;
    // A tip keyed and not saved is asked about before the selection leaves its sale.
    if (tip_->unsaved()) {
        // The row is copied before the wait, since a rebuild may replace the list while the
        // question is open. A refusal keeps the old selection.
        if (const std::optional<CardTransactionDto> current = selected()) {
            const bool leave = co_await tip_->confirmUnsavedTip(*current);
            if (!*alive || !leave)
                co_return;
        }
    }
    // The rows have not changed, so the selection is resolved and shown without a full rebuild.
    selectedId_ = id;
    resolveSelection();
    const std::optional<CardTransactionDto> chosen = selected();
    // select is called only for a choice made by the user. A rebuild calls show alone, so a reload
    // of the same row does not count as a new choice.
    if (chosen)
        tip_->select(*chosen);
    tip_->show(chosen);
    reversal_->show(chosen);
    emit selectionChanged();
    emit changed();
}

// A repeated request asks only once, and a null one resets it: "a", "a" opens the queue once,
// while "a", null, "a" opens it twice. The counter is raised before the signal, so a listener sees
// the new number.
void CardTransactionsViewModel::setUnbookedRequest(const QVariant& request) {
    std::optional<QString> next;
    if (request.isValid() && !request.isNull())
        next = request.toString();
    if (next && next != unbookedRequest_) {
        ++unbookedQueueAsks_;
        emit unbookedQueueRequested();
    }
    unbookedRequest_ = next;
}

// ---- batch close ----

void CardTransactionsViewModel::toastSuccess(const QString& text, int ms) const {
    if (ports_.screen.toast)
        ports_.screen.toast->success(text, ms);
}

void CardTransactionsViewModel::toastError(const QString& text) const {
    if (ports_.screen.toast)
        ports_.screen.toast->error(text);
}

void CardTransactionsViewModel::fileFailure(const CardActionFailure& failure) const {
    reportCardActionFailure(ports_.screen.report, failure);
}

// Callers from the page cannot wait for a coroutine, so the task is detached. A failure the task
// did not catch itself goes to the report through the handler given here.
void CardTransactionsViewModel::startAction(QCoro::Task<> task) {
    utils::detach(std::move(task), uncaughtCardActionFailure(ports_.screen.report));
}

void CardTransactionsViewModel::reloadJournal() {
    // Idle queries are passed over, so a close does not start a read that nobody has asked for
    // yet.
    for (Query* q : std::initializer_list<Query*>{openBatch_, history_, allUnsettled_, summary_})
        if (q->status() != Query::Status::Idle)
            q->reload();
}

// Runs the action with the right to settle and tells whether it ran. A staff member who holds the
// permission passes no token; otherwise an elevation is asked for and its token is handed on. The
// grant covers the action until it has finished, including its dialogs and its wait for the
// terminal. Without an elevation port or a grant the action is not started.
QCoro::Task<bool> CardTransactionsViewModel::withSettlePrivilege(SettleAction action) {
    if (ports_.holds && ports_.holds(Permission::settleCardBatch)) {
        co_await action(std::nullopt);
        co_return true;
    }
    const auto elevate = ports_.elevate;
    if (!elevate)
        co_return false;
    const std::optional<staff::PrivilegeGrant> grant = co_await elevate(Permission::settleCardBatch, QString());
    if (!grant)
        co_return false;
    try {
        co_await action(grant->token());
    } catch (...) {
        // The grant is ended on this path too before the failure travels on, or a failed action
        // would leave it open.
        grant->end();
        throw;
    }
    grant->end();
    co_return true;
}

void CardTransactionsViewModel::settleBatch() { startAction(settleBatchNow()); }

// The privilege comes first, then the confirmation, then the terminal. All of it runs inside
// withSettlePrivilege, so a grant is still open when the close is recorded.
QCoro::Task<> CardTransactionsViewModel::settleBatchNow() {
    const QPointer<CardTransactionsViewModel> self(this);
    // The coroutine takes the screen and the scope as parameters, which live in its frame.
    const SettleAction confirmAndDrive = std::bind_front(
        [](QPointer<CardTransactionsViewModel> self, std::optional<std::string> actionScope) -> QCoro::Task<> {
            if (!self)
                co_return;
            const std::shared_ptr<bool> alive = self->alive_;
            std::optional<UnsettledCardSummary> summary = self->summary_->value();
            // The summary on screen is good enough unless it is missing or its last read failed.
            if (!summary || self->summary_->failed()) {
                // Read afresh; a failure here is not caught: the action ends.
                const auto repository = self->ports_.journal->repository();
                const QString scope = self->ports_.batchScope ? self->ports_.batchScope() : QString();
                summary = co_await repository->unsettledSummary(scope);
            }
            // The read above may have waited, so the screen is checked again before the dialog is
            // built from it.
            if (!*alive || !self->ports_.screen.dialogs)
                co_return;
            TransactionConfirm confirm;
            confirm.title = tr3("Settle current batch?", "結算目前批次？", "结算目前批次？");
            confirm.subtitle = unsettledCountText(summary->count);
            confirm.amountLine = batchTotalText(summary->total);
            const QString tips = formatMoney(summary->tipsTotal.dollars());
            confirm.detailLine = tr3(QStringLiteral("Saved tips included  ") + tips, QStringLiteral("已含小費  ") + tips,
                                     QStringLiteral("已含小费  ") + tips);
            confirm.note = tr3("This sends the current batch to the processor. Tips can no longer be edited after "
                               "settlement.",
                               "這會將目前批次送交收單機構結算，結算後小費將無法再修改。",
                               "这会将目前批次送交收单机构结算，结算后小费将无法再修改。");
            confirm.confirmLabel = tr3("Settle Batch", "結算批次", "结算批次");
            const bool confirmed = co_await showTransactionConfirmDialog(*self->ports_.screen.dialogs, confirm);
            if (!confirmed || !*alive)
                co_return;
            co_await self->driveBatchClose(actionScope);
        },
        self);
    co_await withSettlePrivilege(confirmAndDrive);
}

// Asks the terminal to close and, on approval, has the primary record it. A missing terminal, an
// unconfirmed answer and a decline each end differently: the first two with a toast alone, the
// last with a retry dialog. The marker, the report and the terminal port are copied up front, so
// they can still be used when the screen is destroyed during the wait.
QCoro::Task<> CardTransactionsViewModel::driveBatchClose(std::optional<std::string> actionScope) {
    const std::shared_ptr<bool> alive = alive_;
    const auto marker = ports_.batchMarker;
    const auto report = ports_.screen.report;
    const auto terminalBatchClose = ports_.terminalBatchClose;
    const QDateTime start = ports_.screen.now();
    // One instant serves as both the number and the cutoff given to the primary: a start of
    // 1700000000000 ms gives "B1700000000000". It is taken before the terminal is asked and is not
    // read again afterwards.
    const QString batchNo = QStringLiteral("B") + QString::number(start.toMSecsSinceEpoch());
    const QString scope = ports_.batchScope ? ports_.batchScope() : QString();
    // Before the terminal is asked: a stop from here on leaves the marker for "Retry recording".
    marker->mark(batchNo.toStdString(), start, scope.toStdString());
    if (!*alive)
        co_return;
    std::optional<terminal::PaymentResult> result;
    if (terminalBatchClose)
        result = co_await terminalBatchClose();
    if (result && result->approved()) {
        // The marker is not cleared on this way out. The terminal has closed but nothing is
        // recorded, so the next screen finds the marker and can record the close.
        if (!*alive)
            co_return;
        co_await recordBatchClose(batchNo, start, scope, actionScope);
        co_return;
    }
    CardActionFailure failure;
    failure.action = "settle_batch";
    // An absent result covers both a missing port and a port that returned none. It is filed as a
    // warning, the other two as errors.
    failure.reason = !result ? "no_terminal" : result->unknown() ? "unconfirmed" : "declined";
    failure.result = result;
    failure.batchNo = batchNo.toStdString();
    failure.severity = result ? obs::ObsSeverity::error : obs::ObsSeverity::warning;
    reportCardActionFailure(report, failure);
    // Filed and cleared before the alive check, so a screen closed in the meantime does not leave
    // a marker that offers to record a close without an approval.
    marker->clear();
    if (!*alive)
        co_return;
    if (!result) {
        toastError(tr3("No payment terminal is set up on this device. Add one under Settings → Payment Terminal, then "
                       "close the batch from the device the cards were taken on.",
                       "這台裝置沒有設定刷卡機。請到 設定 → 刷卡機 新增，或改用當初收款的那台裝置結批。",
                       "这台设备没有设置刷卡机。请到 设置 → 刷卡机 新增，或改用当初收款的那台设备结批。"));
        co_return;
    }
    if (result->unknown()) {
        toastError(tr3("Batch close unconfirmed — check the card processor's merchant portal; you may retry.",
                       "批次結算未確認 — 請到收單商戶後台確認，如有需要可重試。",
                       "批次结算未确认 — 请到收单商户后台确认，如有需要可重试。"));
        co_return;
    }
    // The two cases above have returned, so only a result that is neither approved nor unknown
    // gets the retry dialog.
    KitDialogs* dialogs = ports_.screen.dialogs;
    if (!dialogs)
        co_return;
    TerminalRetry retry = terminalRetryTexts(TerminalRetryUse::batchClose);
    // The total is an extra line in the dialog; without a summary the dialog goes without it.
    if (summary_->value())
        retry.details = batchTotalDetails(summary_->value()->total);
    if (ports_.terminalFailureText)
        retry.message = ports_.terminalFailureText(*result);
    const QPointer<CardTransactionsViewModel> self(this);
    // Again with a new batch number, behind the privilege but not the confirmation.
    auto again = [self] {
        if (!self)
            return;
        self->startAction(self->retryBatchClose());
    };
    // Detached and not awaited, so this coroutine ends, and with it a grant, while the dialog is
    // still open.
    utils::detach(showTerminalRetryDialog(*dialogs, retry, again), uncaughtCardActionFailure(report));
}

// Goes through the privilege again, because a grant from the first try has ended by now. The drive
// then writes a new marker with a new number and cutoff.
QCoro::Task<> CardTransactionsViewModel::retryBatchClose() {
    const QPointer<CardTransactionsViewModel> self(this);
    const SettleAction drive = std::bind_front(
        [](QPointer<CardTransactionsViewModel> self, std::optional<std::string> actionScope) -> QCoro::Task<> {
            if (self)
                co_await self->driveBatchClose(std::move(actionScope));
        },
        self);
    co_await withSettlePrivilege(drive);
}

// Records on the primary a batch the terminal has already closed; the terminal is not asked here.
// It serves the close itself and the later retry, which passes the number, cutoff and scope of the
// first attempt, so both describe the same batch.
QCoro::Task<> CardTransactionsViewModel::recordBatchClose(std::optional<QString> batchNo, QDateTime cutoff,
                                                          std::optional<QString> scope,
                                                          std::optional<std::string> actionScope) {
    const std::shared_ptr<bool> alive = alive_;
    const auto marker = ports_.batchMarker;
    const auto report = ports_.screen.report;
    const auto repository = ports_.journal->repository();
    const std::optional<std::int64_t> actor = ports_.signedInStaff ? ports_.signedInStaff() : std::nullopt;
    std::optional<BatchCloseResult> recorded;
    std::exception_ptr failed;
    try {
        recorded = co_await repository->closeBatch(actor, batchNo, scope, cutoff, false, actionScope);
    } catch (...) {
        // Kept for after the handler, so the failure can go into the report along with the batch
        // number.
        failed = std::current_exception();
    }
    if (failed) {
        CardActionFailure failure;
        failure.action = "settle_batch";
        failure.reason = "record_failed";
        failure.error = failed;
        // The terminal has closed the batch while the journal still shows its rows as open, so the
        // failure is flagged.
        failure.moneyRisk = true;
        if (batchNo)
            failure.batchNo = batchNo->toStdString();
        reportCardActionFailure(report, failure);
        if (!*alive)
            co_return;
        toastError(tr3("Batch closed on the terminal, but recording failed — tap Retry recording (the terminal will "
                       "not be charged again).",
                       "批次已在終端機結算，但記錄失敗 — 請點擊「重試記錄」（不會再次向終端機請款）。",
                       "批次已在终端机结算，但记录失败 — 请点击「重试记录」（不会再次向终端机请款）。"));
        // The stored marker stays in place, since clear is not reached. This copy lets the open
        // screen offer the retry at once; the cutoff keeps its milliseconds in the text, so the
        // retry sends the same instant.
        terminal::PendingBatchClose pending;
        pending.cutoffAt = cutoff.toString(Qt::ISODateWithMs).toStdString();
        if (batchNo)
            pending.batchNo = batchNo->toStdString();
        if (scope)
            pending.terminalIp = scope->toStdString();
        pendingBatchClose_ = pending;
        emit changed();
        co_return;
    }
    // Cleared before the alive check: the record is made even if the screen is gone, and a marker
    // left behind would offer it a second time.
    marker->clear();
    if (!*alive)
        co_return;
    pendingBatchClose_.reset();
    reloadJournal();
    emit changed();
    // A count of 0 means the primary found nothing open to settle, which is told apart from a
    // batch that was closed.
    toastSuccess(recorded->count != 0 ? tr3("Batch closed", "批次已結算", "批次已结算")
                                      : tr3("No unsettled card transactions to settle.", "沒有需要結算的信用卡交易。",
                                            "没有需要结算的信用卡交易。"),
                 3000);
}

void CardTransactionsViewModel::retryPendingRecord() { startAction(retryPendingRecordNow()); }

QCoro::Task<> CardTransactionsViewModel::retryPendingRecordNow() {
    if (!pendingBatchClose_)
        co_return;
    // A copy, because the member can be reset while the recording waits for its answer.
    const terminal::PendingBatchClose pending = *pendingBatchClose_;
    const std::optional<QDateTime> cutoff = pending.cutoffTime();
    if (!cutoff) {
        // Nothing the primary could record: the marker goes without a request.
        ports_.batchMarker->clear();
        pendingBatchClose_.reset();
        emit changed();
        co_return;
    }
    // A part missing from the marker stays nullopt and does not become an empty string, so the
    // repository can tell the two apart.
    std::optional<QString> batchNo, scope;
    if (pending.batchNo)
        batchNo = QString::fromStdString(*pending.batchNo);
    if (pending.terminalIp)
        scope = QString::fromStdString(*pending.terminalIp);
    // No PIN of its own: the signed-in staff member's token.
    co_await recordBatchClose(batchNo, *cutoff, scope, std::nullopt);
}

void CardTransactionsViewModel::settleOtherTerminal() { startAction(settleOtherTerminalNow()); }

// Marks the open rows of a terminal other than this device's as settled. No terminal is asked, so
// no marker is written, and after a failure the user simply starts again. The choice of terminal
// and the confirmation both happen under the settle privilege.
QCoro::Task<> CardTransactionsViewModel::settleOtherTerminalNow() {
    const QPointer<CardTransactionsViewModel> self(this);
    // The coroutine takes the screen and the scope as parameters, which live in its frame.
    const SettleAction pickAndMark = std::bind_front(
        [](QPointer<CardTransactionsViewModel> self, std::optional<std::string> actionScope) -> QCoro::Task<> {
            if (!self)
                co_return;
            const std::shared_ptr<bool> alive = self->alive_;
            const auto report = self->ports_.screen.report;
            const auto repository = self->ports_.journal->repository();
            const std::optional<std::int64_t> actor =
                self->ports_.signedInStaff ? self->ports_.signedInStaff() : std::nullopt;
            // Formed like the number of a normal close but with "X" in front, so 1700000000000 ms
            // gives "X1700000000000". It is made outside the try block because the failure report
            // needs it too.
            const QString batchNo = QStringLiteral("X") + QString::number(self->ports_.screen.now().toMSecsSinceEpoch());
            std::exception_ptr failed;
            bool marked = false;
            try {
                const QString scope = self->ports_.batchScope ? self->ports_.batchScope() : QString();
                // Read afresh and not taken from the screen, so the picker and the confirmation
                // show current counts and sums.
                const AllUnsettledCards all = co_await repository->allUnsettled();
                if (!*alive || !self->ports_.screen.dialogs)
                    co_return;
                QVariantList options;
                // choices runs parallel to options, because the dialog answers with an index. With
                // groups A (this device), B, one without an address, and C, both hold B and C, and
                // index 1 means C. An entry added to one must be added to the other.
                std::vector<TerminalUnsettledTotals> choices;
                for (const auto& t : all.byTerminal) {
                    if (!t.terminalIp || *t.terminalIp == scope)
                        continue;
                    choices.push_back(t);
                    options.push_back(*t.terminalIp + QStringLiteral(" · ") + QString::number(t.count) +
                                      QStringLiteral(" · ") + formatMoney(t.total.dollars()));
                }
                QVariantMap properties;
                properties.insert(QStringLiteral("title"), tr3("Which terminal was replaced or removed?",
                                                               "哪一台刷卡機已更換或停用？", "哪一台刷卡机已更换或停用？"));
                properties.insert(QStringLiteral("options"), options);
                const QUrl url(
                    QStringLiteral("qrc:/Glimmerpad/features/card_transactions/presentation/TerminalPickerDialog.qml"));
                const QVariant picked = co_await self->ports_.screen.dialogs->showAt(url, properties);
                if (!*alive || !picked.isValid() || picked.isNull())
                    co_return;
                const int index = picked.toInt();
                // The index comes from the dialog as a plain variant, so it is held to the list
                // before it is used.
                if (index < 0 || index >= int(choices.size()))
                    co_return;
                const TerminalUnsettledTotals chosen = choices[size_t(index)];
                TransactionConfirm confirm;
                confirm.title = tr3(QStringLiteral("Mark ") + *chosen.terminalIp + QStringLiteral(" as settled?"),
                                    QStringLiteral("將 ") + *chosen.terminalIp + QStringLiteral(" 標為已結清？"),
                                    QStringLiteral("将 ") + *chosen.terminalIp + QStringLiteral(" 标为已结清？"));
                confirm.subtitle = unsettledCountText(chosen.count);
                confirm.amountLine = batchTotalText(chosen.total);
                confirm.detailLine = *chosen.terminalIp;
                confirm.note = tr3("Only for a terminal that no longer exists. No batch is closed on any terminal, so "
                                   "settle a working terminal from a device set to it.",
                                   "只用於已經不存在的刷卡機。這不會在任何刷卡機上結帳；仍在使用的刷卡機，請用設定為該機器的裝置結帳。",
                                   "只用于已经不存在的刷卡机。这不会在任何刷卡机上结账；仍在使用的刷卡机，请用设置为该机器的设备结账。");
                confirm.confirmLabel = tr3("Mark settled", "標為已結清", "标为已结清");
                confirm.destructive = true;
                const bool confirmed = co_await showTransactionConfirmDialog(*self->ports_.screen.dialogs, confirm);
                if (!confirmed || !*alive)
                    co_return;
                // No cutoff is passed, unlike in a close driven by the terminal, as there is no
                // terminal close whose start could serve as one.
                co_await repository->closeBatch(actor, batchNo, chosen.terminalIp, std::nullopt, true, actionScope);
                marked = true;
            } catch (...) {
                failed = std::current_exception();
            }
            // A failure of the read, of a dialog or of the close ends up here under the same
            // reason. It is filed even when the screen is gone, and only the toast needs it alive.
            if (failed) {
                CardActionFailure failure;
                failure.action = "settle_batch";
                failure.reason = "retired_terminal_failed";
                failure.error = failed;
                failure.batchNo = batchNo.toStdString();
                reportCardActionFailure(report, failure);
                if (*alive)
                    self->toastError(tr3("Could not mark those transactions as settled. Try again.",
                                         "無法將這些交易標為已結清，請再試一次。", "无法将这些交易标为已结清，请再试一次。"));
                co_return;
            }
            if (!marked || !*alive)
                co_return;
            // Brings the lists and the other terminals' sums up to date, so the marked rows no
            // longer count as open.
            self->reloadJournal();
            self->toastSuccess(tr3("Marked as settled", "已標為已結清", "已标为已结清"));
        },
        self);
    co_await withSettlePrivilege(pickAndMark);
}

// ---- reprint ----

void CardTransactionsViewModel::reprintMerchantCopy() { startAction(reprintNow()); }

QCoro::Task<> CardTransactionsViewModel::reprintNow() {
    const auto row = selected();
    // ticketId is read without a check further down, so isReversableSale has to vouch for it. The
    // busy flag turns away a second tap while a print is running.
    if (!row || !row->isReversableSale() || reprintBusy_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const auto report = ports_.screen.report;
    const std::shared_ptr<printing::ReceiptService> service = ports_.receipts ? ports_.receipts() : nullptr;
    reprintBusy_ = true;
    emit changed();
    std::exception_ptr failed;
    try {
        // A missing service is thrown like a failed print, so both take the same report and toast.
        if (!service)
            throw printing::ReceiptPrintException(QStringLiteral("not_configured"));
        co_await service->print(*row->ticketId, row->id, QStringLiteral("merchant"));
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::warning;
        draft.message =
            "card_transactions: reprint_merchant_copy_failed (" + failureTypeName(failed).toStdString() + ")";
        draft.context = nlohmann::ordered_json::object();
        draft.context["reason"] = "reprint_merchant_copy_failed";
        draft.context["ticketId"] = *row->ticketId;
        draft.context["cardTransactionId"] = row->id;
        draft.error = failed;
        // The report and the row are held as copies, so a failure is filed even after the screen
        // has closed.
        if (report)
            report(std::move(draft));
        if (*alive)
            toastError(tr3("Couldn't print receipt", "收據列印失敗", "收据打印失败"));
    }
    // Success and failure both pass here, so the busy flag is lowered on either path, but only
    // while there is still a screen that holds it.
    if (!*alive)
        co_return;
    reprintBusy_ = false;
    emit changed();
}

} // namespace glimmerpad::card_transactions
