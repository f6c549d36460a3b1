/*
 * Turns the deposit list into what the Online Transactions screen binds to and carries out what
 * staff press there. A query reads the page of the current filter; rebuild() hands its result to
 * the controller, stores the derived view and fills the rows model and the panel map from it.
 * Presses start detached coroutines that call the controller, and action outcomes are shown as
 * toasts. Because the view model can be destroyed during a wait, callbacks work on copied
 * pointers, the shared alive flag or a QPointer. A refund grant sits in a slot shared with those
 * callbacks.
 */
#include "features/card_transactions/presentation/online_transactions_view_model.h"

#include "core/utils/detach.h"
#include "core/utils/english_date_format.h"
#include "features/card_transactions/presentation/card_action_dialogs.h"
#include "features/card_transactions/presentation/card_action_failure.h"
#include "features/card_transactions/presentation/online_deposit_labels.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/deposit_status_texts.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/money_failure_message.h"

#include <QPointer>
#include <QUrl>

namespace glimmerpad::card_transactions {

namespace {

using ActKind = OnlineDepositActOutcome::Kind;

const QString kOnlineAccessRoute = QStringLiteral("/card-transactions");

// panelOf compares this text with onlineDepositActionName to find the button whose request is on
// its way, so the names of keep, refund, retry and markHandled must stay equal to those.
QString depositOpName(std::optional<OnlineDepositOp> op) {
    if (!op)
        return QString();
    switch (*op) {
    case OnlineDepositOp::refund: return QStringLiteral("refund");
    case OnlineDepositOp::keep: return QStringLiteral("keep");
    case OnlineDepositOp::retry: return QStringLiteral("retry");
    case OnlineDepositOp::markHandled: return QStringLiteral("markHandled");
    case OnlineDepositOp::check: return QStringLiteral("check");
    case OnlineDepositOp::discard: return QStringLiteral("discard");
    }
    return QString();
}

// The reverse of onlineDepositActionName for the text the screen sends. An unknown name gives
// none, and act() then does nothing.
std::optional<OnlineDepositAction> depositActionNamed(const QString& name) {
    for (OnlineDepositAction a : {OnlineDepositAction::keep, OnlineDepositAction::refund, OnlineDepositAction::retry,
                                  OnlineDepositAction::markHandled}) {
        if (name == QLatin1String(onlineDepositActionName(a)))
            return a;
    }
    return std::nullopt;
}

// Added to the toast when marking as handled got no clear answer. Staff have then paid the money
// back by hand already, and a second refund would pay the customer twice.
QString markHandledTerminalSentence() {
    return tr3("If you already refunded on the terminal, do NOT refund again — just press Mark handled once the "
               "connection is back.",
               "如果您已在刷卡機退款，請「不要」再退一次 — 等連線恢復後，按「標記為已處理」即可。",
               "如果您已在刷卡机退款，请「不要」再退一次 — 等连接恢复后，按「标记为已处理」即可。");
}

// Shared by the panel's note and the toasts, so an unknown result reads the same in both places.
QString depositNoAnswerText() {
    return tr3("No answer in time — the refund may have gone through. Refresh to see the result before trying again.",
               "等候逾時，退款可能已經完成。請先重新整理查看結果，再決定是否重試。",
               "等候超时，退款可能已经完成。请先刷新查看结果，再决定是否重试。");
}

// The right to refund for one action: at once when the role holds it, else a manager's PIN, whose
// grant the action then runs under until it ends.
QCoro::Task<bool> ensureDepositRefundRight(std::shared_ptr<bool> alive, std::shared_ptr<std::optional<staff::PrivilegeGrant>> grant,
                               std::function<bool(Permission)> holds,
                               std::function<QCoro::Task<std::optional<staff::PrivilegeGrant>>(Permission, QString)> elevate) {
    // No grant is stored on this path, so approvedScope later gives none and the server call runs
    // without an elevation token.
    if (holds && holds(Permission::refundOrder))
        co_return true;
    // A grant still in the slot is ended before a new PIN is asked for, so the slot holds at most
    // one.
    if (*grant) {
        (*grant)->end();
        grant->reset();
    }
    if (!elevate)
        co_return false;
    std::optional<staff::PrivilegeGrant> granted = co_await elevate(Permission::refundOrder, QString());
    if (!granted)
        co_return false;
    *grant = std::move(granted);
    co_return *alive;
}

// Without the amount of the failed refund there is nothing exact to tell staff, so the answer is
// no, as if they had cancelled. The same amount appears as the headline and inside the note.
QCoro::Task<bool> askMarkHandled(KitDialogs* dialogs, OnlineDepositItem deposit) {
    if (!deposit.failedRefundCents || !dialogs)
        co_return false;
    const QString amount = onlineDepositMoney(*deposit.failedRefundCents);
    TransactionConfirm c;
    c.title = tr3("Mark as refunded on the terminal?", "標記為已在刷卡機退款？", "标记为已在刷卡机退款？");
    c.subtitle = onlineDepositCustomerLabel(deposit);
    c.amountLine = amount;
    const QString card = onlineDepositCardLabel(deposit);
    // The card is optional. With one the line reads like "Visa ••4242 · Refund that failed
    // online", without one only the second half remains.
    c.detailLine = (card.isEmpty() ? QString() : card + QStringLiteral(" · ")) +
                   tr3("Refund that failed online", "線上退款失敗", "线上退款失败");
    c.note = tr3(QStringLiteral("Refund exactly this amount (") + amount +
                     QStringLiteral(") on the card terminal first. This only records it here: the cloud will still "
                                    "show Refund failed, and Retry is no longer offered."),
                 QStringLiteral("請先在刷卡機上退回剛好這個金額（") + amount +
                     QStringLiteral("）。這裡只會記錄下來：雲端仍會顯示「退款失敗」，之後不再提供「重試退款」。"),
                 QStringLiteral("请先在刷卡机上退回刚好这个金额（") + amount +
                     QStringLiteral("）。这里只会记录下来：云端仍会显示「退款失败」，之后不再提供「重试退款」。"));
    c.confirmLabel = tr3("Mark handled", "標記為已處理", "标记为已处理");
    c.destructive = false;
    co_return co_await showTransactionConfirmDialog(*dialogs, std::move(c));
}

// Translates a deposit into the questions of the amount dialog. Without a dialog the answer is
// none, which the controller takes as a cancel.
QCoro::Task<std::optional<std::int64_t>> askDepositRefundCents(
    std::function<QCoro::Task<std::optional<std::int64_t>>(OnlineDepositRefundAsk)> ask, OnlineDepositItem deposit,
    OnlineDepositAction action) {
    if (!ask)
        co_return std::nullopt;
    OnlineDepositRefundAsk a;
    a.keepAllowed = onlineDepositActions(deposit).count(OnlineDepositAction::keep) > 0;
    // The refundable amount comes first, then the captured one, then 0. With 3000 refundable out
    // of 5000 captured the dialog gets 3000; with only the captured amount known it gets 5000.
    a.refundableCents = deposit.refundableCents.value_or(deposit.capturedAmountCents.value_or(0));
    a.keptKind = deposit.status == QLatin1String("retained");
    // Keep and refund open the same dialog. The pressed button only decides where it starts, and
    // the cents it returns decide what is sent.
    a.startOnKeep = action == OnlineDepositAction::keep;
    a.bookingLive = deposit.bookingLive;
    a.refundedCents = deposit.furtherRefundAlreadyCents();
    co_return co_await ask(a);
}

// Runs the discard flow with the right to refund; its grant ends with the flow.
QCoro::Task<bool> withDepositRefundRight(std::function<bool(Permission)> holds,
                                  std::function<QCoro::Task<std::optional<staff::PrivilegeGrant>>(Permission, QString)> elevate,
                                  std::function<QCoro::Task<bool>()> flow) {
    // A role that holds the right runs the flow directly; there is no grant to end afterwards.
    if (holds && holds(Permission::refundOrder)) {
        const bool done = co_await flow();
        co_return done;
    }
    if (!elevate)
        co_return false;
    const std::optional<staff::PrivilegeGrant> grant = co_await elevate(Permission::refundOrder, QString());
    if (!grant)
        co_return false;
    // The exception is held so that the grant ends on both paths, and only then goes on to the
    // caller.
    std::exception_ptr failure;
    bool done = false;
    try {
        done = co_await flow();
    } catch (...) {
        failure = std::current_exception();
    }
    grant->end();
    if (failure)
        std::rethrow_exception(failure);
    co_return done;
}

// Waits until the dialog closes, so the discard flow continues only after staff have seen the next
// step.
QCoro::Task<> showDiscardNextStep(KitDialogs* dialogs, QString text) {
    if (!dialogs)
        co_return;
    const QVariantMap properties{{QStringLiteral("title"), tr3("Record discarded", "紀錄已刪除", "记录已删除")},
                                 {QStringLiteral("text"), text},
                                 {QStringLiteral("buttonLabel"), tr3("Got it", "知道了", "知道了")}};
    co_await dialogs->showAt(
        QUrl(QStringLiteral("qrc:/Glimmerpad/features/card_transactions/presentation/DepositNextStepDialog.qml")),
        properties);
}

// Copies the texts of the discard flow into the shared confirmation dialog. Without a dialog host
// the answer is no, and nothing is discarded.
QCoro::Task<bool> askDiscardConfirm(KitDialogs* dialogs, DepositDiscardConfirm c) {
    if (!dialogs)
        co_return false;
    TransactionConfirm t;
    t.title = c.title;
    t.subtitle = c.subtitle;
    t.amountLine = c.amountLine;
    t.detailLine = c.detailLine;
    t.note = c.note;
    t.confirmLabel = c.confirmLabel;
    t.destructive = c.destructive;
    co_return co_await showTransactionConfirmDialog(*dialogs, std::move(t));
}

// The tone is a word the panel gets along with the text; this code uses danger, success and
// accent.
QVariantMap panelNote(const QString& text, const QString& tone) {
    return {{QStringLiteral("text"), text}, {QStringLiteral("tone"), tone}};
}

} // namespace

// ---- the rows ----

int OnlineDepositRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QHash<int, QByteArray> OnlineDepositRowsModel::roleNames() const { return {{RowRole, "row"}, {SelectedRole, "selected"}}; }

QVariant OnlineDepositRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= int(rows_.size()))
        return {};
    const QVariantMap& row = rows_[std::size_t(index.row())];
    // Selection is not stored in the row but derived from selectedId_, so choosing another deposit
    // needs no change to the row maps.
    if (role == SelectedRole)
        return row.value(QStringLiteral("id")).toString() == selectedId_;
    if (role == RowRole)
        return row;
    return {};
}

// When the ids and their order are unchanged, the rows are updated in place through dataChanged,
// which lets an attached list keep its delegates and scroll position. A different id, order or
// number resets the model. A change of selection alone therefore takes the light path.
void OnlineDepositRowsModel::setRows(std::vector<QVariantMap> rows, const QString& selectedId) {
    bool sameIds = rows.size() == rows_.size();
    for (std::size_t i = 0; sameIds && i < rows.size(); ++i)
        sameIds = rows[i].value(QStringLiteral("id")) == rows_[i].value(QStringLiteral("id"));
    if (sameIds) {
        rows_ = std::move(rows);
        selectedId_ = selectedId;
        // An empty model has no first or last index to report. Without a list of roles the signal
        // covers them all, the selection included.
        if (!rows_.empty())
            emit dataChanged(index(0), index(int(rows_.size()) - 1));
        return;
    }
    // Taken before the reset, so countChanged is sent only when the number differs and not when
    // other rows of the same number arrive.
    const int before = count();
    beginResetModel();
    rows_ = std::move(rows);
    selectedId_ = selectedId;
    endResetModel();
    if (before != count())
        emit countChanged();
}

// ---- the view ----

OnlineTransactionsViewModel::OnlineTransactionsViewModel(OnlineTransactionsPorts ports, QObject* parent)
    : QObject(parent), ports_(std::move(ports)),
      page_(new QueryOf<OnlineDepositPage>(QStringLiteral("onlineDepositsPage"), this)),
      rows_(new OnlineDepositRowsModel(this)) {
    // The callbacks hold a QPointer, since a running coroutine can keep the controller alive
    // longer than this object.
    const QPointer<OnlineTransactionsViewModel> self(this);
    OnlineDepositsControllerPorts p;
    p.repository = ports_.repository;
    p.report = ports_.screen.report;
    p.rereadDeposits = [self] {
        if (self)
            self->refreshDepositViews();
    };
    // Only the needs-attention page is read again, as an action can take its deposit out of that
    // list. Under the other filters the controller's stored answer already updates the row. The
    // badge is asked again in both cases.
    p.rereadAttention = [self] {
        if (!self)
            return;
        if (self->controller_->state().filter == OnlineDepositFilter::needsAttention)
            self->page_->reload();
        if (self->ports_.rereadBadge)
            self->ports_.rereadBadge();
    };
    p.changed = [self] {
        if (self)
            self->rebuild();
    };
    // Must exist before the query starts in watchFilter() at the end, because rebuild() reads the
    // controller whenever the query changes.
    controller_ = std::make_shared<OnlineDepositsController>(std::move(p));
    page_->watch(ports_.screen, {models::DataDomain::onlineDeposits});
    connect(page_, &Query::changed, this, &OnlineTransactionsViewModel::rebuild);
    ports_.screen.onLanguageChange(this, [this] { rebuild(); });
    watchFilter();
}

OnlineTransactionsViewModel::~OnlineTransactionsViewModel() {
    *alive_ = false;
    // The slot is shared with the callbacks of a running action. Emptying it here means that
    // endRefundPrivilege finds nothing left and does not end the same grant twice.
    if (*refundGrant_) {
        (*refundGrant_)->end();
        refundGrant_->reset();
    }
    // The access grant from enterManagerPinNow lasts for the life of the view, so it ends here.
    if (accessGrant_)
        accessGrant_->end();
}

// Points the query at the current filter's status and starts the read. pageKey_ records which
// status the query now serves. The fetch holds copies of the repository and the status, so a later
// switch of the filter does not change a read that is under way.
void OnlineTransactionsViewModel::watchFilter() {
    const QString status = controller_->statusText();
    pageKey_ = status;
    const std::shared_ptr<OnlineDepositsRepository> repository = ports_.repository;
    page_->setFetch([repository, status] { return repository->list(status); });
    page_->reload();
}

// While the query still belongs to another filter, the result counts as loading and carries no
// page, so the controller cannot remember it under the wrong status. An idle query also counts as
// loading, because nothing has been read yet.
OnlineDepositPageResult OnlineTransactionsViewModel::pageResult() const {
    OnlineDepositPageResult r;
    if (!pageKey_ || *pageKey_ != controller_->statusText()) {
        r.loading = true;
        return r;
    }
    r.loading = page_->loading() || page_->status() == Query::Status::Idle;
    r.page = page_->value();
    if (page_->failed())
        r.failure = page_->failure();
    return r;
}

// The one place where displayed state is derived. The controller's view comes first, since the
// rows and the panel are built from it, and one changed signal at the end covers all properties.
void OnlineTransactionsViewModel::rebuild() {
    view_ = controller_->view(pageResult());
    const QString selectedId = view_.selected ? view_.selected->id : QString();
    // Opened guests belong to one deposit. Another selection, or none, starts with all guests
    // closed.
    if (selectedId != openGuestsOf_) {
        openGuests_.clear();
        openGuestsOf_ = selectedId;
    }
    std::vector<QVariantMap> rows;
    rows.reserve(view_.rows.size());
    for (const auto& row : view_.rows)
        rows.push_back(rowOf(row));
    rows_->setRows(std::move(rows), selectedId);
    panel_ = view_.selected ? panelOf(*view_.selected) : QVariantMap();
    emit changed();
}

void OnlineTransactionsViewModel::refreshDepositViews() {
    // The primary names what its writes changed on their replies, and the bus tells the other views;
    // this view and the badge read again at once.
    page_->reload();
    if (ports_.rereadBadge)
        ports_.rereadBadge();
}

QString OnlineTransactionsViewModel::skippedNotice() const {
    if (view_.skipped <= 0)
        return QString();
    const QString n = QString::number(view_.skipped);
    return n + tr3(" could not be shown.", " 筆無法顯示。", " 笔无法显示。");
}

// A page wins over an error: when a read fails offline but an earlier page is remembered, the list
// stays visible. Without a page the choice is between error and loading.
QString OnlineTransactionsViewModel::body() const {
    if (view_.page)
        return view_.rows.empty() ? QStringLiteral("empty") : QStringLiteral("list");
    return view_.error ? QStringLiteral("error") : QStringLiteral("loading");
}

QString OnlineTransactionsViewModel::emptyMessage() const {
    if (controller_->state().filter == OnlineDepositFilter::all)
        return tr3("Deposits customers pay when booking online show up here.", "客人線上預約時支付的定金會顯示在這裡。",
                   "客人线上预约时支付的定金会显示在这里。");
    return tr3("No deposits match this filter.", "沒有符合此篩選的定金。", "没有符合此筛选的定金。");
}

// An old primary and missing access have icons of their own; the other errors share one, including
// a store that is not onboarded.
QString OnlineTransactionsViewModel::errorIcon() const {
    if (!view_.error)
        return QString();
    switch (*view_.error) {
    case OnlineDepositError::OldPrimary: return QStringLiteral("download");
    case OnlineDepositError::NoAccess: return QStringLiteral("lock");
    default: return QStringLiteral("cloud-off");
    }
}

QString OnlineTransactionsViewModel::errorTitle() const {
    if (!view_.error)
        return QString();
    switch (*view_.error) {
    case OnlineDepositError::OldPrimary:
        return tr3("Update the main device to use Online Transactions.", "請更新主機版本以使用線上交易。",
                   "请更新主机版本以使用线上交易。");
    case OnlineDepositError::NotOnboarded:
        return tr3("This store isn't connected to online booking yet.", "此店家尚未連接線上預約。", "此店家尚未连接线上预约。");
    case OnlineDepositError::NoAccess:
        return tr3("You don't have access to online transactions.", "你沒有查看線上交易的權限。", "你没有查看线上交易的权限。");
    default:
        return tr3("Couldn't load online transactions", "無法載入線上交易", "无法加载线上交易");
    }
}

// Three errors are fully told by their title and get no second line. The others share one general
// title, so the text here is what tells them apart.
QString OnlineTransactionsViewModel::errorText() const {
    if (!view_.error)
        return QString();
    switch (*view_.error) {
    case OnlineDepositError::OldPrimary:
    case OnlineDepositError::NotOnboarded:
    case OnlineDepositError::NoAccess: return QString();
    default: return onlineDepositErrorText(*view_.error);
    }
}

// An old primary or a store that is not onboarded gets no button, as reading again would give the
// same answer. Missing access asks for a PIN, which enterManagerPin handles, and the rest offer a
// retry.
QString OnlineTransactionsViewModel::errorButton() const {
    if (!view_.error)
        return QString();
    switch (*view_.error) {
    case OnlineDepositError::OldPrimary:
    case OnlineDepositError::NotOnboarded: return QString();
    case OnlineDepositError::NoAccess: return QStringLiteral("pin");
    default: return QStringLiteral("retry");
    }
}

QVariantMap OnlineTransactionsViewModel::rowOf(const OnlineDepositItem& d) const {
    QVariantMap row;
    row.insert(QStringLiteral("id"), d.id);
    const QDateTime created = d.createdAt.toLocalTime();
    row.insert(QStringLiteral("day"), utils::formatEnglishMonthDay(created));
    row.insert(QStringLiteral("time"), utils::formatEnglishTime(created));
    row.insert(QStringLiteral("customer"), onlineDepositCustomerLabel(d));
    row.insert(QStringLiteral("customerMuted"), !d.customerName.has_value());
    // A pending refund may come without an amount. It is shown as a dash, so that a missing amount
    // does not read as a deposit of zero.
    row.insert(QStringLiteral("amount"), d.isPendingRefund() && d.amountCents < 1 ? QStringLiteral("—")
                                                                                   : onlineDepositMoney(d.amountCents));
    // A dash means that the charge is unknown. A known charge of 0 is written as money, since it
    // says that nothing was taken.
    const std::optional<std::int64_t> charged = onlineDepositChargedCents(d);
    row.insert(QStringLiteral("charged"), charged ? onlineDepositMoney(*charged) : QStringLiteral("—"));
    QString refunded;
    if (const auto cents = onlineDepositRowRefundedCents(d)) {
        const QString m = onlineDepositMoney(*cents);
        refunded = tr3(QStringLiteral("Refunded -") + m, QStringLiteral("已退款 -") + m, QStringLiteral("已退款 -") + m);
    }
    row.insert(QStringLiteral("refunded"), refunded);
    row.insert(QStringLiteral("status"), d.status);
    // Covers both a refund whose check is pending and an item that stands for a pending refund.
    row.insert(QStringLiteral("checking"), d.refundCheckPending || d.isPendingRefund());
    row.insert(QStringLiteral("card"), onlineDepositCardLabel(d));
    return row;
}

// Flattens the chosen deposit and the controller's flags into one map of ready texts. Absent
// values mostly become empty strings, so the screen needs no test for null. It reads
// view_.offline, so view_ must be up to date before the call.
QVariantMap OnlineTransactionsViewModel::panelOf(const OnlineDepositItem& d) const {
    const OnlineDepositsState& s = controller_->state();
    // An empty unknownId equals no id, so the flag is true only for the very deposit whose last
    // action got no answer.
    const bool outcomeUnknown = s.unknownId == d.id;
    // Needs a booking id because the controller's check() refuses without one. checkId adds the
    // deposits that do not ask for a check themselves but whose last action ended as unknown or
    // already in progress.
    const bool checkOffered = d.bookingId && (d.refundCheckPending || d.isPendingRefund() || s.checkId == d.id);
    // The same condition under which the controller's discard() agrees to run, so the offer and
    // the operation must change together.
    const bool discardOffered = d.corruptProofTicketId || d.corruptIntent;
    QVariantMap p;
    p.insert(QStringLiteral("id"), d.id);
    p.insert(QStringLiteral("customer"), onlineDepositCustomerLabel(d));
    p.insert(QStringLiteral("customerMuted"), !d.customerName.has_value());
    p.insert(QStringLiteral("phone"), d.customerPhone ? onlineDepositPhone(*d.customerPhone) : QString());
    p.insert(QStringLiteral("bookingType"), onlineDepositBookingType(d).value_or(QString()));
    p.insert(QStringLiteral("bookingTime"), onlineDepositBookingTime(d).value_or(QString()));
    const auto guests = onlineDepositGuestLines(d);
    QString services;
    // Without guests the names are joined. A group gets a summary instead, since its lines are
    // listed by guest below: three lines of 4000, 2500 and 1000 cents give "3 services · $75.00".
    // If one line has no price, the total is left out and only "3 services" remains.
    if (!guests) {
        services = d.serviceNames.join(QStringLiteral(", "));
    } else {
        services = onlineDepositServiceCount(d.serviceLines.size());
        if (const auto total = onlineDepositLinesTotal(d.serviceLines))
            services += QStringLiteral(" · ") + onlineDepositMoney(*total);
    }
    p.insert(QStringLiteral("services"), services);
    p.insert(QStringLiteral("status"), d.status);
    p.insert(QStringLiteral("explanation"), onlineDepositStatusExplanation(d.status));
    p.insert(QStringLiteral("released"), d.voidedAt ? tr3(QStringLiteral("Released "), QStringLiteral("已解除 "),
                                                          QStringLiteral("已解除 ")) +
                                                          utils::formatEnglishDateTime(d.voidedAt->toLocalTime())
                                                    : QString());
    p.insert(QStringLiteral("reason"), d.voidReason ? tr3(QStringLiteral("Reason: "), QStringLiteral("原因："),
                                                          QStringLiteral("原因：")) +
                                                          onlineDepositReleaseReason(*d.voidReason)
                                                    : QString());
    QVariantList amounts;
    const auto amountRow = [&amounts](const QString& label, const QString& value) {
        amounts.push_back(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}});
    };
    // A pending refund without an amount gets no deposit line at all, where the row in the list
    // shows a dash.
    if (!(d.isPendingRefund() && d.amountCents <= 0))
        amountRow(tr3("Deposit", "定金", "定金"), onlineDepositMoney(d.amountCents));
    if (d.capturedAmountCents)
        amountRow(tr3("Charged to card", "已從卡扣款", "已从卡扣款"), onlineDepositMoney(*d.capturedAmountCents));
    // An absent refund and one of 0 cents both leave the line out.
    if (d.refundCents.value_or(0) > 0)
        amountRow(tr3("Refunded", "已退款", "已退款"), onlineDepositMoney(*d.refundCents));
    if (const QString card = onlineDepositCardLabel(d); !card.isEmpty())
        amountRow(tr3("Card", "卡片", "卡片"), card);
    p.insert(QStringLiteral("amounts"), amounts);
    QVariantList guestList;
    if (guests) {
        for (const auto& [index, lines] : *guests) {
            // The deposit id is part of the key, so equal guest numbers of two deposits stay
            // apart. The index counts from 0 and the title from 1: index 0 of deposit d7 has the
            // key "d7:0" and the title "Guest 1".
            const QString key = d.id + QLatin1Char(':') + QString::number(index);
            const QString number = QString::number(index + 1);
            const QString count = onlineDepositServiceCount(lines.size());
            QVariantList lineList;
            for (const auto& line : lines)
                lineList.push_back(QVariantMap{
                    {QStringLiteral("name"), line.name},
                    {QStringLiteral("staff"), line.staffName.value_or(QString())},
                    {QStringLiteral("price"), line.priceCents ? onlineDepositMoney(*line.priceCents) : QString()}});
            guestList.push_back(QVariantMap{
                {QStringLiteral("key"), key},
                {QStringLiteral("title"), tr3(QStringLiteral("Guest ") + number + QStringLiteral(" · ") + count,
                                              QStringLiteral("客人 ") + number + QStringLiteral(" · ") + count,
                                              QStringLiteral("客人 ") + number + QStringLiteral(" · ") + count)},
                {QStringLiteral("expanded"), openGuests_.contains(key)},
                {QStringLiteral("lines"), lineList}});
        }
    }
    p.insert(QStringLiteral("guests"), guestList);
    p.insert(QStringLiteral("busy"), s.busy);
    p.insert(QStringLiteral("sendingOp"), depositOpName(s.sendingOp));
    p.insert(QStringLiteral("outcomeUnknown"), outcomeUnknown);
    p.insert(QStringLiteral("unknownNote"), outcomeUnknown ? depositNoAnswerText() : QString());
    p.insert(QStringLiteral("checkOffered"), checkOffered);
    QString checkNote;
    // One notice at a time: an unknown result has its own note, and a damaged record is offered
    // the discard instead.
    if (checkOffered && !outcomeUnknown && !discardOffered) {
        // The first text is for a deposit that itself reports an open check, the second for one
        // offered the check only because of what its last action answered.
        checkNote = d.refundCheckPending || d.isPendingRefund()
                        ? tr3("A deposit refund is still being checked. Press Check deposit refund.",
                              "定金退款還在確認中。請按「查看定金退款」。", "定金退款还在确认中。请按「查看定金退款」。")
                        : tr3("A deposit refund for this booking is running or waiting to finish. Finish or check it first.",
                              "這筆預約的定金退款正在進行或尚未完成，請先完成或查看。",
                              "这笔预约的定金退款正在进行或尚未完成，请先完成或查看。");
    }
    p.insert(QStringLiteral("checkNote"), checkNote);
    p.insert(QStringLiteral("discardOffered"), discardOffered);
    QVariantList notes;
    // The heading is present only for a handled deposit. The note depends on whether the cloud
    // refunded as well, since the customer may then have received the money twice.
    if (d.handledExternally) {
        p.insert(QStringLiteral("handledHeading"), tr3("Handled on terminal", "已在刷卡機處理", "已在刷卡机处理"));
        if (onlineDepositHandledThenCloudRefunded(d))
            notes.push_back(panelNote(tr3("This deposit was marked as refunded on the terminal, and the cloud has now also "
                                     "refunded it — the customer may have been refunded twice. Check with your payment "
                                     "processor.",
                                     "這筆定金已標記為在刷卡機退款，而雲端現在也已退款 — 客人可能被退了兩次。請向您的金流服務商確認。",
                                     "这笔定金已标记为在刷卡机退款，而云端现在也已退款 — 客人可能被退了两次。请向您的支付服务商确认。"),
                                 QStringLiteral("danger")));
        else
            notes.push_back(panelNote(tr3("Staff refunded this deposit on the card terminal. The cloud still shows Refund "
                                     "failed; nothing more to do here.",
                                     "店員已在刷卡機退回這筆定金。雲端仍顯示「退款失敗」，這裡不需要再處理。",
                                     "店员已在刷卡机退回这笔定金。云端仍显示「退款失败」，这里不需要再处理。"),
                                 QStringLiteral("success")));
    }
    QString ticketLink;
    if (d.creditedAtCheckout) {
        if (d.creditedTicketId) {
            // The ticket number is what staff know; the id stands in when no number came. Without
            // a ticket id there is neither a number in the note nor a link.
            const QString n = QString::number(d.creditedTicketNumber.value_or(*d.creditedTicketId));
            notes.push_back(panelNote(tr3(QStringLiteral("Paid toward Ticket #") + n + QStringLiteral(" — refund it from the bill."),
                                     QStringLiteral("已在工單 #") + n + QStringLiteral(" 中抵用，請從帳單退款。"),
                                     QStringLiteral("已在工单 #") + n + QStringLiteral(" 中抵用，请从账单退款。")),
                                 QStringLiteral("accent")));
            ticketLink = tr3(QStringLiteral("View Ticket #") + n, QStringLiteral("查看工單 #") + n,
                             QStringLiteral("查看工单 #") + n);
        } else {
            notes.push_back(panelNote(tr3("Paid toward the bill — refund it from the bill.", "已在帳單中抵用，請從帳單退款。",
                                     "已在账单中抵用，请从账单退款。"),
                                 QStringLiteral("accent")));
        }
    }
    if (d.surplusBooked)
        notes.push_back(panelNote(tr3("Kept as income when a ticket was voided — it can't be refunded here.",
                                 "作廢工單時已列為保留收入，無法在這裡退款。", "作废工单时已列为保留收入，无法在这里退款。"),
                             QStringLiteral("accent")));
    p.insert(QStringLiteral("notes"), notes);
    p.insert(QStringLiteral("ticketLink"), ticketLink);
    // One button per allowed action, always in this order.
    const std::set<OnlineDepositAction> allowed = onlineDepositActions(d);
    // Shared by all buttons. Offline, during any operation, or after an action with an unknown
    // result they stay visible but cannot be pressed, so a refund is not sent again before its
    // result is known.
    const bool enabled = !view_.offline && !s.busy && !outcomeUnknown;
    QVariantList actions;
    // Adds a button only when onlineDepositActions allows the action. The order of the calls below
    // is therefore the order on the screen, whatever order the set has.
    const auto button = [&](OnlineDepositAction a, const QString& label, const QString& style, const QString& hint) {
        if (!allowed.count(a))
            return;
        const QString name = QString::fromLatin1(onlineDepositActionName(a));
        actions.push_back(QVariantMap{{QStringLiteral("action"), name},
                                      {QStringLiteral("label"), label},
                                      {QStringLiteral("style"), style},
                                      {QStringLiteral("enabled"), enabled},
                                      {QStringLiteral("sending"), depositOpName(s.sendingOp) == name},
                                      {QStringLiteral("hint"), hint}});
    };
    button(OnlineDepositAction::keep, tr3("Keep deposit", "保留定金", "保留定金"), QStringLiteral("filled"), QString());
    button(OnlineDepositAction::refund, tr3("Refund", "退款", "退款"), QStringLiteral("danger"), QString());
    button(OnlineDepositAction::retry, tr3("Retry refund", "重試退款", "重试退款"), QStringLiteral("filled"),
           tr3("If it keeps failing, contact support.", "重試仍失敗請聯絡支援。", "重试仍失败请联系支持。"));
    button(OnlineDepositAction::markHandled, tr3("Mark handled on terminal", "標記為已在刷卡機處理", "标记为已在刷卡机处理"),
           QStringLiteral("outlined"), QString());
    p.insert(QStringLiteral("actions"), actions);
    return p;
}

// ---- what staff do ----

void OnlineTransactionsViewModel::start(QCoro::Task<> task) {
    // Nobody awaits the task. An exception that reaches this point goes to the handler for
    // uncaught card action failures.
    utils::detach(std::move(task), uncaughtCardActionFailure(ports_.screen.report));
}

void OnlineTransactionsViewModel::setFilter(int filter) {
    // The number comes from the screen and is cast to the enum, so it must lie from 0 to kept, the
    // last value. A filter added after kept needs this bound moved: 2 is paid and 4 is kept, while
    // 5 is ignored.
    if (filter < 0 || filter > int(OnlineDepositFilter::kept))
        return;
    const auto f = OnlineDepositFilter(filter);
    if (f == controller_->state().filter)
        return;
    // The page query leaves the old status before the controller derives the new filter's view, so the
    // old page is never kept under the new key.
    pageKey_.reset();
    // The controller notifies during this call, and the rebuild then sees no page key and shows
    // the new filter as loading or with its remembered page. watchFilter() sets the key again and
    // starts the read.
    controller_->setFilter(f);
    watchFilter();
    rebuild();
}

void OnlineTransactionsViewModel::select(const QString& depositId) { controller_->select(depositId); }

void OnlineTransactionsViewModel::reload() { controller_->reload(); }

void OnlineTransactionsViewModel::toggleGuest(const QString& key) {
    // remove() tells whether the key was there: an open guest closes, and a closed one is inserted
    // and opens.
    if (!openGuests_.remove(key))
        openGuests_.insert(key);
    rebuild();
}

void OnlineTransactionsViewModel::openCreditedTicket() {
    // Opens by ticket id, not by the number shown in the link.
    if (view_.selected && view_.selected->creditedTicketId && ports_.openTicket)
        ports_.openTicket(*view_.selected->creditedTicketId);
}

void OnlineTransactionsViewModel::loadMore() { start(loadMoreNow()); }

// Works on local copies after the wait. The shared pointer keeps the controller alive until its
// coroutine ends, even if this object is destroyed, and the toast is reached through a QPointer
// for the same reason.
QCoro::Task<> OnlineTransactionsViewModel::loadMoreNow() {
    if (!view_.page)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<OnlineDepositsController> controller = controller_;
    const QPointer<AppToast> toast = ports_.screen.toast;
    const std::optional<OnlineDepositError> error = co_await controller->loadMore(*view_.page);
    if (*alive && error && toast)
        toast->error(onlineDepositErrorText(*error));
}

// Supplies the controller with dialogs and rights for one action. The callbacks hold copies and
// shared pointers and never this object, so an action still waiting when the view closes can
// finish its cleanup.
OnlineDepositsHost OnlineTransactionsViewModel::host() {
    OnlineDepositsHost h;
    const std::shared_ptr<bool> alive = alive_;
    const auto grant = refundGrant_;
    // The controller's own alive flag stays true while a coroutine holds it, so this callback is
    // how an action learns that the view is gone.
    h.shown = [alive] { return *alive; };
    h.ensureRefundPrivilege = [alive, grant, holds = ports_.holds, elevate = ports_.elevate] {
        return ensureDepositRefundRight(alive, grant, holds, elevate);
    };
    h.confirmMarkHandled = [dialogs = ports_.screen.dialogs](OnlineDepositItem deposit) {
        return askMarkHandled(dialogs, std::move(deposit));
    };
    h.askRefundCents = [ask = ports_.dialogs.askRefundCents](OnlineDepositItem deposit, OnlineDepositAction action) {
        return askDepositRefundCents(ask, std::move(deposit), action);
    };
    // Empty when the role itself holds the right, as no grant was put into the slot then.
    h.approvedScope = [grant]() -> std::optional<std::string> { return *grant ? (*grant)->token() : std::nullopt; };
    h.endRefundPrivilege = [grant] {
        if (*grant) {
            (*grant)->end();
            grant->reset();
        }
    };
    return h;
}

void OnlineTransactionsViewModel::act(const QString& name) {
    const std::optional<OnlineDepositAction> action = depositActionNamed(name);
    if (!action)
        return;
    // The lambda takes its values as parameters, not captures. Parameters are copied into the
    // coroutine's frame, while captures would go with the temporary lambda at the first wait.
    start([](OnlineTransactionsViewModel* self, OnlineDepositAction a) -> QCoro::Task<> {
        co_await self->actNow(a);
    }(this, *action));
}

QCoro::Task<OnlineDepositActOutcome> OnlineTransactionsViewModel::actNow(OnlineDepositAction action) {
    if (!view_.selected)
        co_return OnlineDepositActOutcome{};
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<OnlineDepositsController> controller = controller_;
    // Copied, because each state change during the action rebuilds view_ and may replace the
    // selected deposit.
    const OnlineDepositItem deposit = *view_.selected;
    const OnlineDepositActOutcome outcome = co_await controller->act(deposit, action, host());
    // Tested before the toast, which reads a member. The outcome is returned either way.
    if (*alive)
        toastOutcome(action, outcome);
    co_return outcome;
}

void OnlineTransactionsViewModel::toastOutcome(OnlineDepositAction action, const OnlineDepositActOutcome& outcome) {
    AppToast* toast = ports_.screen.toast;
    if (!toast)
        return;
    const bool markHandled = action == OnlineDepositAction::markHandled;
    switch (outcome.kind) {
    case ActKind::unexpected:
        toast->error(markHandled ? depositNoAnswerText() + QLatin1Char('\n') + markHandledTerminalSentence() : depositNoAnswerText());
        break;
    case ActKind::failed: {
        QString text = outcome.error ? onlineDepositErrorText(*outcome.error) : depositNoAnswerText();
        // Only when the request may not have reached the server or its result is unknown do staff
        // need the reminder about the terminal. A clear refusal shows its own text alone.
        if (markHandled && (outcome.error == OnlineDepositError::Offline || outcome.error == OnlineDepositError::ResultUnknown))
            text += QLatin1Char('\n') + markHandledTerminalSentence();
        toast->error(text);
        break;
    }
    case ActKind::done:
        // The order matters: marking as handled also carries no cents, so it is tested before the
        // retry. After that the amount decides, not the button: 0 cents says that the deposit was
        // kept, 2500 that a refund was sent.
        if (markHandled)
            toast->success(tr3("Marked as handled on the terminal.", "已標記為在刷卡機處理。", "已标记为在刷卡机处理。"));
        else if (!outcome.cents)
            toast->success(tr3("Refund sent again.", "已重新送出退款。", "已重新送出退款。"));
        else if (*outcome.cents == 0)
            toast->success(tr3("Deposit kept.", "已保留定金。", "已保留定金。"));
        else
            toast->success(tr3("Refund sent.", "已送出退款。", "已送出退款。"));
        break;
    // Cancelled, refused by the guard, or answered after the view closed: no toast.
    case ActKind::skipped: break;
    }
}

void OnlineTransactionsViewModel::check() { start(checkNow()); }

QCoro::Task<> OnlineTransactionsViewModel::checkNow() {
    if (!view_.selected || !ports_.dialogs.checkDepositRefund)
        co_return;
    const std::shared_ptr<OnlineDepositsController> controller = controller_;
    const OnlineDepositItem deposit = *view_.selected;
    const std::shared_ptr<bool> alive = alive_;
    const QPointer<OnlineTransactionsViewModel> self(this);
    // Binds the pending proof's ticket id, a test whether the view still exists and a refresh of
    // the deposit views, so that the controller only has to pass the booking id.
    auto run = [check = ports_.dialogs.checkDepositRefund, proof = deposit.pendingProofTicketId, alive,
                self](QString bookingId) {
        return check(std::move(bookingId), proof, [alive] { return *alive; },
                     [self] {
                         if (self)
                             self->refreshDepositViews();
                     });
    };
    co_await controller->check(deposit, std::move(run));
}

// Collects what the discard flow needs from this view. The flow may wait for a PIN, dialogs and
// the server, so its callbacks hold the alive flag, QPointers or plain copies rather than this
// object.
DepositDiscardPorts OnlineTransactionsViewModel::discardPorts() {
    DepositDiscardPorts p;
    const std::shared_ptr<bool> alive = alive_;
    const QPointer<OnlineTransactionsViewModel> self(this);
    KitDialogs* dialogs = ports_.screen.dialogs;
    const QPointer<AppToast> toast = ports_.screen.toast;
    p.repository = ports_.repository;
    // The right covers the whole flow and not a single call: a grant from a manager's PIN ends
    // when the flow returns or throws.
    p.withRefundPrivilege = [holds = ports_.holds, elevate = ports_.elevate](std::function<QCoro::Task<bool>()> flow) {
        return withDepositRefundRight(holds, elevate, std::move(flow));
    };
    p.shown = [alive] { return *alive; };
    p.confirm = [dialogs](DepositDiscardConfirm c) { return askDiscardConfirm(dialogs, std::move(c)); };
    p.showNextStep = [dialogs](QString text) { return showDiscardNextStep(dialogs, std::move(text)); };
    p.toastSuccess = [toast](QString text) {
        if (toast)
            toast->success(text);
    };
    p.toastError = [toast](QString text) {
        if (toast)
            toast->error(text);
    };
    p.refreshDepositViews = [self] {
        if (self)
            self->refreshDepositViews();
    };
    // Without a text supplied from outside, a bill refund error is described by the text for
    // Refused.
    p.errorText = ports_.dialogs.billErrorText ? ports_.dialogs.billErrorText : [](const DepositBillRefundException&) {
        return onlineDepositErrorText(OnlineDepositError::Refused);
    };
    p.statusLabel = [](const QString& status) { return DepositStatusTexts::pillLabelOf(status); };
    p.report = ports_.screen.report;
    return p;
}

void OnlineTransactionsViewModel::discard() { start(discardNow()); }

QCoro::Task<> OnlineTransactionsViewModel::discardNow() {
    if (!view_.selected)
        co_return;
    const std::shared_ptr<OnlineDepositsController> controller = controller_;
    const OnlineDepositItem deposit = *view_.selected;
    // The ports are built now, while this object surely exists, and the callable owns them. The
    // controller adds setSending when it runs the flow, by which each server call is shown in the
    // panel.
    auto run = [ports = discardPorts(), booking = deposit.bookingId,
                ticket = deposit.corruptProofTicketId](std::function<void(bool)> setSending) {
        return discardDamagedDepositRecord(ports, booking, ticket, std::move(setSending));
    };
    co_await controller->discard(deposit, std::move(run));
}

void OnlineTransactionsViewModel::enterManagerPin() { start(enterManagerPinNow()); }

// Unlike a refund grant, this one is kept after the call: it stays in accessGrant_ until another
// PIN replaces it or the view is destroyed.
QCoro::Task<> OnlineTransactionsViewModel::enterManagerPinNow() {
    if (!ports_.elevate)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const auto elevate = ports_.elevate;
    std::optional<staff::PrivilegeGrant> grant = co_await elevate(Permission::accessCCtransaction, kOnlineAccessRoute);
    if (!grant)
        co_return;
    // The destructor has already run and can no longer end this grant, so it is ended here.
    if (!*alive) {
        grant->end();
        co_return;
    }
    // The earlier grant ends only once a new one is in hand, so a cancelled PIN leaves the present
    // access as it was.
    if (accessGrant_)
        accessGrant_->end();
    accessGrant_ = std::move(grant);
    // Comes after the grant is stored, so the list that was refused is read again with the access
    // in place.
    reload();
}

} // namespace glimmerpad::card_transactions
