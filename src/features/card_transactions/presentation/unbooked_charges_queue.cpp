/*
 * Lists card charges that no bill records, and lets staff send a sale to its ticket or close a
 * charge with a written note. The query's list feeds the banner and rows, and ticket facts read
 * alongside it decide whether Apply is on. Apply asks for a fresh quote and then opens the ticket;
 * it books nothing itself. Resolve runs the note dialog inside the settle permission, and the
 * dialog's outcome picks the toast before the list is reloaded. Coroutines share an alive flag
 * with their object and must test it after a wait, before touching members.
 */
#include "features/card_transactions/presentation/unbooked_charges_queue.h"

#include "core/network/client/api_client.h"
#include "core/network/client/money_failure.h"
#include "core/utils/detach.h"
#include "core/utils/english_date_format.h"
#include "core/utils/money_format.h"
#include "features/card_transactions/presentation/card_action_failure.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/money_commit.h"

#include <QVariantMap>

#include <algorithm>

#include <utility>

namespace glimmerpad::card_transactions {

namespace {

QString listFailedText() {
    return tr3("Could not check for card charges that are not booked.", "無法檢查未入帳的刷卡。", "无法检查未入账的刷卡。");
}

QString billUnknownText() {
    return tr3("Bill not known: it can't be applied", "不知道付的是哪張帳單：無法套用", "不知道付的是哪张账单：无法套用");
}

// A missing amount becomes a dash, so it can't be mistaken for a real zero, which is formatted as
// money.
QString centsText(const std::optional<std::int64_t>& cents) {
    return cents ? utils::formatCents(*cents) : QStringLiteral("—");
}

QString text(const std::optional<std::string>& value) {
    return value ? QString::fromStdString(*value) : QString();
}

// Failures from both Apply and Resolve go through here as warnings, carrying the ticket id and
// merchant order number so that a report can be traced to its charge.
void reportUnbooked(const std::function<void(obs::ObsEventDraft)>& report, const char* action, const char* reason,
                    std::exception_ptr failure, const UnbookedChargeDto& charge) {
    CardActionFailure f;
    f.action = action;
    f.reason = reason;
    f.severity = obs::ObsSeverity::warning;
    f.error = std::move(failure);
    f.ticketId = charge.ticketId;
    f.merchantOrderNo = charge.merchantOrderNo;
    reportCardActionFailure(report, f);
}

} // namespace

// No kind gives an empty label; rows() tests for that case first and shows the wire text of the
// kind instead.
QString unbookedChargeKindLabel(std::optional<UnbookedChargeKind> kind) {
    if (!kind)
        return {};
    switch (*kind) {
    case UnbookedChargeKind::sale:
        return tr3("SALE", "銷售", "销售");
    case UnbookedChargeKind::tipAdjust:
        return tr3("Adjust Tip", "調整小費", "调整小费");
    case UnbookedChargeKind::voidSale:
        return tr3("VOID", "取消", "取消");
    case UnbookedChargeKind::refund:
        return tr3("REFUND", "退款", "退款");
    }
    return {};
}

std::optional<QString> unbookedStateLabel(const QString& state) {
    if (state == u"refunded")
        return tr3("refunded on the terminal", "已在刷卡機退款", "已在刷卡机退款");
    if (state == u"resolved")
        return tr3("resolved", "已處理", "已处理");
    return std::nullopt;
}

UnbookedChargesQuery::UnbookedChargesQuery(std::function<std::shared_ptr<UnbookedChargesRepository>()> repository,
                                           QObject* parent)
    : QueryOf(QStringLiteral("unbookedCharges"), parent) {
    // The repository is looked up again on each fetch, not once at construction, so the query
    // holds the getter and never a repository of its own.
    setFetch([repository = std::move(repository)]() { return repository()->listOpen(); });
}

// ---- the queue ----

UnbookedChargesQueue::UnbookedChargesQueue(UnbookedQueuePorts ports, UnbookedChargesQuery* query, QObject* parent)
    : QObject(parent), ports_(std::move(ports)), query_(query) {
    // A new list can bring tickets that have no facts yet, so their reads start here. The signal
    // is passed on because banner, list state and rows are all computed from the query on demand.
    connect(query_, &Query::changed, this, [this] {
        readTickets();
        emit changed();
    });
}

// Coroutines still waiting hold their own copy of this pointer, so they can see the queue is gone
// without reading a member of it.
UnbookedChargesQueue::~UnbookedChargesQueue() { *alive_ = false; }

// A held list wins over a failure flag, so the failure shows only when there is no list at all. A
// first load still under way is "hidden" here, while listState() calls the same moment "loading".
QString UnbookedChargesQueue::bannerState() const {
    if (query_->value())
        return query_->value()->empty() ? QStringLiteral("hidden") : QStringLiteral("count");
    return query_->failed() ? QStringLiteral("failed") : QStringLiteral("hidden");
}

QString UnbookedChargesQueue::bannerText() const {
    if (query_->value() && !query_->value()->empty()) {
        const qsizetype n = static_cast<qsizetype>(query_->value()->size());
        const QString count = QString::number(n);
        // Only the English text has a singular: n = 1 gives "1 card charge went through", n = 3
        // gives "3 card charges went through". The Chinese texts use one sentence for both.
        return tr3(n == 1 ? QStringLiteral("1 card charge went through but is on no bill.")
                          : count + QStringLiteral(" card charges went through but are on no bill."),
                   "有 " + count + " 筆刷卡成功但沒記到任何帳單。", "有 " + count + " 笔刷卡成功但没记到任何账单。");
    }
    return query_->failed() ? listFailedText() : QString();
}

QString UnbookedChargesQueue::listState() const {
    if (query_->value())
        return query_->value()->empty() ? QStringLiteral("empty") : QStringLiteral("rows");
    return query_->failed() ? QStringLiteral("failed") : QStringLiteral("loading");
}

// Returns a copy, so a caller can keep using the charge across a wait even if the query replaces
// its list meanwhile.
std::optional<UnbookedChargeDto> UnbookedChargesQueue::charge(std::int64_t id) const {
    if (query_->value())
        for (const auto& c : *query_->value())
            if (c.id == id)
                return c;
    return std::nullopt;
}

// An empty result means Apply is allowed. What the charge itself says is tested first, then the
// ticket facts, and the later lines may dereference the facts only because the missing and failed
// cases have already returned.
QString UnbookedChargesQueue::applyReason(const UnbookedChargeDto& c) const {
    if (!c.ticketId)
        return tr3("Not linked to a ticket: it can't be applied", "沒有對應的工單：無法套用", "没有对应的工单：无法套用");
    // Only a definite true passes; a bill that is unknown or not stated blocks Apply.
    if (c.billKnown != true)
        return billUnknownText();
    // The map has three cases: no entry means the read has not finished, an entry without facts
    // means it failed, and an entry with facts can be judged.
    const auto it = tickets_.find(*c.ticketId);
    if (it != tickets_.end() && !it->second)
        return tr3("Could not read the ticket, so Apply is off for now", "讀不到這張工單，暫時不能套用",
                   "读不到这张工单，暂时不能套用");
    // The single space is a marker. rows() trims it before choosing a note, so nothing is shown,
    // but tests the untrimmed text for applyEnabled, so the button stays off.
    if (it == tickets_.end())
        return QStringLiteral(" "); // not read yet: Apply waits, with no note of its own
    if (it->second->closed)
        return tr3("Ticket is closed: it can't be applied", "工單已結束：無法套用", "工单已结束：无法套用");
    if (!it->second->canCheckout)
        return tr3("The ticket can't be checked out yet (start its service first)", "這張工單還不能結帳（請先開始服務）",
                   "这张工单还不能结账（请先开始服务）");
    return {};
}

QVariantList UnbookedChargesQueue::rows() const {
    QVariantList out;
    if (!query_->value())
        return out;
    for (const auto& c : *query_->value()) {
        QString number = QStringLiteral("—");
        if (c.ticketId) {
            // The ticket id stands in until facts with an order number are there: a charge on
            // ticket id 812 whose facts hold order number 45 changes from 812 to 45. The facts may
            // come from another row, since only sales start a read.
            number = QString::number(*c.ticketId);
            const auto it = tickets_.find(*c.ticketId);
            if (it != tickets_.end() && it->second && it->second->orderNumber)
                number = QString::number(*it->second->orderNumber);
        }
        QStringList card;
        if (c.cardBrand && !c.cardBrand->empty())
            card << text(c.cardBrand);
        if (c.cardLast4 && !c.cardLast4->empty())
            card << text(c.cardLast4);
        // A kind this program does not know still gets a readable heading from its wire text.
        const QString kind = c.kind() ? unbookedChargeKindLabel(c.kind()) : QString::fromStdString(c.kindWire);
        const QString heading = kind + QStringLiteral(" · ") + centsText(c.shownCents()) + QStringLiteral(" · ") +
                                (card.isEmpty() ? QStringLiteral("—") : card.join(QStringLiteral(" · ")));
        // The time of the charge is preferred; the time it was reported fills in when the former
        // is missing. Either is shown in local time.
        const QDateTime at = (c.chargedAt ? *c.chargedAt : c.reportedAt).toLocalTime();
        // The raw device id is shown both when there is no lookup and when the lookup does not
        // know the device.
        const QString device = ports_.deviceName
                                   ? ports_.deviceName(QString::fromStdString(c.sourceDeviceId))
                                         .value_or(QString::fromStdString(c.sourceDeviceId))
                                   : QString::fromStdString(c.sourceDeviceId);
        const QString second = utils::formatEnglishDateTime(at) + QStringLiteral(" · ") + device +
                               tr3(" · Ticket #", " · 工單 #", " · 工单 #") + number;
        const bool sale = c.kind() == UnbookedChargeKind::sale;
        QString note;
        QString reason;
        // Only sales can be applied, so other kinds keep an empty note and reason, and the sale
        // flag, not the empty reason, is what holds their Apply off.
        if (sale) {
            reason = applyReason(c);
            if (!reason.trimmed().isEmpty())
                note = reason;
            else if (c.billKnown == true && c.billCents)
                note = tr3("Pays " + utils::formatCents(*c.billCents) + " of the bill",
                           "支付帳單 " + utils::formatCents(*c.billCents), "支付账单 " + utils::formatCents(*c.billCents));
        }
        const auto busy = busy_.find(c.id);
        out.push_back(QVariantMap{{QStringLiteral("id"), qint64(c.id)},
                                  {QStringLiteral("heading"), heading},
                                  {QStringLiteral("second"), second},
                                  {QStringLiteral("note"), note},
                                  {QStringLiteral("isSale"), sale},
                                  {QStringLiteral("applyEnabled"),
                                   sale && reason.isEmpty() && (busy == busy_.end() || !busy->second)}});
    }
    return out;
}

void UnbookedChargesQueue::reload() { query_->reload(); }

void UnbookedChargesQueue::review() {
    if (ports_.showQueue)
        ports_.showQueue(this);
}

// Closing needs no work; opening starts reads for sale tickets that have no entry yet.
void UnbookedChargesQueue::setDialogOpen(bool open) {
    if (open)
        readTickets();
}

void UnbookedChargesQueue::readTickets() {
    if (!query_->value() || !ports_.ticket)
        return;
    for (const auto& c : *query_->value())
        if (c.ticketId && c.kind() == UnbookedChargeKind::sale && !tickets_.contains(*c.ticketId))
            utils::detach(readTicket(*c.ticketId), {});
}

QCoro::Task<> UnbookedChargesQueue::readTicket(std::int64_t ticketId) {
    // Copied before the wait, so that the flag outlives the queue.
    const auto alive = alive_;
    std::optional<UnbookedTicketFacts> facts;
    try {
        facts = co_await ports_.ticket(ticketId);
    } catch (...) {
        facts.reset();
    }
    if (!*alive)
        co_return;
    tickets_[ticketId] = facts;
    emit changed();
}

void UnbookedChargesQueue::apply(qint64 id) { utils::detach(applyNow(id), uncaughtCardActionFailure(ports_.report)); }

void UnbookedChargesQueue::resolve(qint64 id, bool refunded) {
    utils::detach(resolveNow(id, refunded ? UnbookedCloseState::refunded : UnbookedCloseState::resolved),
                  uncaughtCardActionFailure(ports_.report));
}

// Asks the main device again because the list may be out of date. The outcome is a warning, an
// error or the opening of the ticket; the payment itself is left to the ticket's checkout.
QCoro::Task<> UnbookedChargesQueue::applyNow(std::int64_t id) {
    const auto c = charge(id);
    if (!c || !c->ticketId || !ports_.quote)
        co_return;
    const auto alive = alive_;
    busy_[id] = true;
    emit changed();
    std::vector<UnbookedQuotedCharge> quoted;
    std::exception_ptr failure;
    try {
        quoted = co_await ports_.quote(*c->ticketId);
    } catch (...) {
        failure = std::current_exception();
    }
    // Must come before busy_ is cleared, since the queue may have been destroyed during the wait.
    if (!*alive)
        co_return;
    busy_[id] = false;
    emit changed();
    if (failure) {
        reportUnbooked(ports_.report, "unbooked_apply", "quote_failed", failure, *c);
        if (ports_.errorToast)
            ports_.errorToast(tr3("Could not reach the main device. Nothing changed; try again.",
                                  "連不到主機，沒有任何變更。請再試一次。", "连不到主机，没有任何变更。请再试一次。"));
        co_return;
    }
    const auto it = std::find_if(quoted.begin(), quoted.end(), [id](const UnbookedQuotedCharge& q) { return q.id == id; });
    // The quote no longer offers this charge, so the list on screen is stale and is read again. A
    // charge that is offered but not applicable leaves the list as it is.
    if (it == quoted.end()) {
        if (ports_.warningToast)
            ports_.warningToast(tr3("This ticket can't take this charge any more. The list is refreshed.",
                                    "這張工單已經不能套用這筆刷卡，清單已更新。", "这张工单已经不能套用这笔刷卡，清单已更新。"));
        query_->reload();
        co_return;
    }
    if (!it->applicable) {
        if (ports_.warningToast)
            ports_.warningToast(it->reason == u"exceeds_due"
                                    ? tr3("This charge is more than the ticket still owes, so it can't be applied. "
                                          "Refund it on the terminal or mark it resolved.",
                                          "這筆刷卡比工單還欠的金額多，無法套用。請在刷卡機退款，或標為已處理。",
                                          "这笔刷卡比工单还欠的金额多，无法套用。请在刷卡机退款，或标为已处理。")
                                    : billUnknownText());
        co_return;
    }
    QString number = QString::number(*c->ticketId);
    if (const auto t = tickets_.find(*c->ticketId); t != tickets_.end() && t->second && t->second->orderNumber)
        number = QString::number(*t->second->orderNumber);
    if (ports_.successToast)
        ports_.successToast(tr3("Opening ticket #" + number +
                                    ". At Checkout this card payment is added if it still fits what the ticket owes.",
                                "正在打開工單 #" + number + "。結帳時，如果這筆刷卡還放得進應付金額，會自動加進去。",
                                "正在打开工单 #" + number + "。结账时，如果这笔刷卡还放得进应付金额，会自动加进去。"));
    // The queue dialog is asked to close first, then the ticket is opened.
    emit closeRequested();
    if (ports_.openTicket)
        ports_.openTicket(*c->ticketId);
}

namespace {

// Takes everything by value so that the coroutine frame owns it; the caller's save function may be
// gone before the resolve ends.
QCoro::Task<> saveUnder(UnbookedQueuePorts ports, std::optional<std::string> token, std::int64_t id,
                        UnbookedCloseState state, QString note, std::string key) {
    co_await ports.resolve(std::move(token), id, state, std::move(key), std::move(note));
}

// The part of a resolve that runs under the settle permission. The note reaches resolveNow()
// through the shared cell, as the action itself returns nothing, and the queue is its parent until
// it is deleted.
QCoro::Task<> noteInside(std::shared_ptr<UnbookedResolveNote*> made, UnbookedQueuePorts ports, UnbookedCloseState state,
                         UnbookedChargeDto charge, std::optional<std::string> token, QObject* parent) {
    // The token is captured once, so a retry from the same dialog sends the same one.
    UnbookedResolveNote::Save save = [ports, token, id = charge.id, state](QString note, std::string key) {
        return saveUnder(ports, token, id, state, std::move(note), std::move(key));
    };
    auto* note = new UnbookedResolveNote(state, charge, std::move(save), ports, parent);
    *made = note;
    // Waits for as long as the dialog is open. Without this port the note ends at once with its
    // initial outcome, "cancelled".
    if (ports.showNote)
        co_await ports.showNote(note);
    // A save that is still waiting now sees the dialog as not shown, so it neither asks about a
    // retry nor goes on with one.
    note->setShown(false);
}

} // namespace

// Opens the note dialog under the settle permission, then turns its outcome into a toast.
// "cancelled" matches no branch and so stays silent.
QCoro::Task<> UnbookedChargesQueue::resolveNow(std::int64_t id, UnbookedCloseState state) {
    const auto c = charge(id);
    if (!c || !ports_.withSettle)
        co_return;
    const auto alive = alive_;
    auto made = std::make_shared<UnbookedResolveNote*>(nullptr);
    std::function<QCoro::Task<>(std::optional<std::string>)> action = [made, ports = ports_, state, c = *c,
                                                                        this](std::optional<std::string> token) {
        return noteInside(made, ports, state, c, std::move(token), this);
    };
    const bool granted = co_await ports_.withSettle(std::move(action));
    // The cell is still null if the action never ran, and the note must not be read once the
    // queue, its parent, is gone.
    if (!granted || !*alive || !*made)
        co_return;
    UnbookedResolveNote* note = *made;
    const QString outcome = note->outcome();
    if (outcome == u"saved") {
        if (ports_.successToast)
            ports_.successToast(tr3("Recorded.", "已記錄。", "已记录。"));
    } else if (outcome == u"closed") {
        // A known state gets its label, so "refunded" reads "refunded on the terminal"; an unknown
        // one is shown as received, and a missing one as a dash.
        const QString label = note->closedState() ? unbookedStateLabel(*note->closedState()).value_or(*note->closedState())
                                                  : QStringLiteral("—");
        if (ports_.warningToast)
            ports_.warningToast(tr3("This charge is already closed (" + label + "). The list is refreshed.",
                                    "這筆刷卡已經結案（" + label + "），清單已更新。",
                                    "这笔刷卡已经结案（" + label + "），清单已更新。"));
    } else if (outcome == u"unconfirmed") {
        if (ports_.warningToast)
            ports_.warningToast(tr3("It may have been saved. The list is refreshed: if the charge is gone, it was.",
                                    "可能已經存好了。清單已更新：如果這筆不見了，就是已存好。",
                                    "可能已经存好了。清单已更新：如果这笔不见了，就是已存好。"));
    }
    // Deferred deletion, because the note's own save may still be on the call stack when its
    // dialog ends. The reload follows every outcome, cancelling included.
    note->deleteLater();
    query_->reload();
}

// ---- the note dialog ----

UnbookedResolveNote::UnbookedResolveNote(UnbookedCloseState state, UnbookedChargeDto charge, Save save,
                                         UnbookedQueuePorts ports, QObject* parent)
    : QObject(parent), state_(state), charge_(std::move(charge)), save_(std::move(save)), ports_(std::move(ports)) {}

UnbookedResolveNote::~UnbookedResolveNote() { *alive_ = false; }

QString UnbookedResolveNote::title() const {
    return state_ == UnbookedCloseState::refunded ? tr3("Refunded on the terminal", "已在刷卡機退款", "已在刷卡机退款")
                                                  : tr3("Mark resolved", "標為已處理", "标为已处理");
}

QString UnbookedResolveNote::explanation() const {
    return state_ == UnbookedCloseState::refunded
               ? tr3("Records that this money was given back on the terminal. Nothing is sent to the terminal and "
                     "nothing is booked.",
                     "只記錄這筆錢已在刷卡機退回。不會操作刷卡機，也不會入帳。",
                     "只记录这笔钱已在刷卡机退回。不会操作刷卡机，也不会入账。")
               : tr3("Records how this charge was dealt with. Nothing is booked.", "記錄這筆刷卡的處理方式。不會入帳。",
                     "记录这笔刷卡的处理方式。不会入账。");
}

// Longer text is cut to its first 500 UTF-16 units: pasting 620 keeps 500, and the change signal
// lets the field show what was kept.
void UnbookedResolveNote::setNote(const QString& note) {
    if (note_ == note)
        return;
    note_ = note.left(500);
    emit changed();
}

// The outcome is stored before finished() is emitted, so a listener can read it at once. The shown
// flag lets the signal go out once per showing, even if close() is called again.
void UnbookedResolveNote::close(QString outcome, std::optional<QString> state) {
    outcome_ = std::move(outcome);
    closedState_ = std::move(state);
    if (shown_) {
        shown_ = false;
        emit finished();
    }
}

// Ignored while a save is running, so the dialog can't report "cancelled" for a note that may
// already have been sent.
void UnbookedResolveNote::cancel() {
    if (!busy_)
        close(QStringLiteral("cancelled"));
}

void UnbookedResolveNote::save() { utils::detach(saveNow(), uncaughtCardActionFailure(ports_.report)); }

namespace {

// Answers false, meaning no retry, when nobody can be asked or the dialog has gone. The failure
// only picks the wording: a timeout says the device did not answer in time, anything else that it
// could not be reached.
QCoro::Task<bool> askResolveRetry(std::function<QCoro::Task<bool>(QString)> ask, std::function<bool()> shown,
                                  std::exception_ptr failure) {
    if (!ask || !shown())
        co_return false;
    const bool timeout =
        network::classifyMoneyFailure(failure, "unbooked.resolve").cause == network::MoneyFailureCause::timeout;
    const QString question =
        timeout ? tr3("The main device did not answer in time, so this may already be saved. Retry recording sends the "
                      "same answer again; it is never saved twice.",
                      "主機沒有及時回應，這筆可能已經存好了。按「重試記錄」會再送一次同樣的內容，不會重複記錄。",
                      "主机没有及时回应，这笔可能已经存好了。按「重试记录」会再送一次同样的内容，不会重复记录。")
                : tr3("Could not reach the main device, so it is not known whether this was saved. Retry recording "
                      "sends the same answer again; it is never saved twice.",
                      "連不到主機，不確定這筆有沒有存好。按「重試記錄」會再送一次同樣的內容，不會重複記錄。",
                      "连不到主机，不确定这笔有没有存好。按「重试记录」会再发送一次同样的内容，不会重复记录。");
    co_return co_await ask(question);
}

// Turns a refused save into the text shown in the dialog. Status 400 is told by its code, 401 and
// 403 ask for a PIN again, and everything else gets the last text.
QString refusalText(const std::exception_ptr& failure) {
    const int status = network::replyStatus(failure);
    const std::string code = network::replyCode(failure);
    if (status == 400) {
        if (code == "note_required")
            return tr3("A note is required. Nothing was saved.", "必須填寫備註，沒有儲存。", "必须填写备注，没有保存。");
        if (code == "note_too_long")
            return tr3("The note is too long. Nothing was saved.", "備註太長，沒有儲存。", "备注太长，没有保存。");
        // Without a code the status number stands in, so the text then reads "did not accept it
        // (400)".
        const QString shown = code.empty() ? QString::number(status) : QString::fromStdString(code);
        return tr3("The main device did not accept it (" + shown + "). Nothing was saved.",
                   "主機不接受（" + shown + "），沒有儲存。", "主机不接受（" + shown + "），没有保存。");
    }
    if (status == 401 || status == 403)
        return tr3("The PIN has expired or does not allow this. Nothing was saved; save again to enter a PIN.",
                   "PIN 已過期或沒有這個權限，沒有儲存。請重新儲存並輸入 PIN。",
                   "PIN 已过期或没有这个权限，没有保存。请重新保存并输入 PIN。");
    return tr3("Could not reach the main device. Nothing was saved; try again.", "連不到主機，沒有儲存。請再試一次。",
               "连不到主机，没有保存。请再试一次。");
}

} // namespace

// Sends the trimmed note and ends in one of four ways: saved, already closed elsewhere,
// unconfirmed, or refused. The first three close the dialog; a refusal leaves it open with the
// note kept and an error text.
QCoro::Task<> UnbookedResolveNote::saveNow() {
    const QString note = note_.trimmed();
    // The same rule as saveEnabled(), tested again because a call can arrive without the button; a
    // second call during a save does nothing.
    if (note.isEmpty() || busy_)
        co_return;
    const auto alive = alive_;
    const std::optional<std::int64_t> actor = ports_.signedInStaff ? ports_.signedInStaff() : std::nullopt;
    busy_ = true;
    errorText_.clear();
    emit changed();
    // The alive flag is tested first, so shown_ is never read from a destroyed note.
    const std::function<bool()> shown = [this, alive] { return *alive && shown_; };
    MoneyCommitSteps<bool> steps;
    steps.makeKey = [makeKey = ports_.makeKey] { return makeKey ? makeKey() : network::newIdempotencyKey(); };
    steps.commit = [save = save_, note](std::string key) {
        // The inner lambda captures nothing and takes its values as parameters, which are kept in
        // the coroutine frame. Captures would live in the closure, which is gone as soon as the
        // call returns.
        return [](Save save, QString note, std::string key) -> QCoro::Task<bool> {
            co_await save(std::move(note), std::move(key));
            co_return true;
        }(save, note, std::move(key));
    };
    steps.ask = [ask = ports_.askRetryRecording, shown](std::exception_ptr failure) {
        return askResolveRetry(ask, shown, std::move(failure));
    };
    // Stops going on if the dialog has closed or another member of staff has signed in since the
    // save began, so one person's note is not sent again under someone else. Without the sign-in
    // port only the dialog counts.
    steps.mayContinue = [shown, who = ports_.signedInStaff, actor] {
        return shown() && (!who || who() == actor);
    };
    std::exception_ptr failure;
    std::optional<QString> gone;
    bool unconfirmed = false;
    try {
        co_await commitUnderOneKey(std::move(steps));
    } catch (const UnbookedChargeGone& g) {
        gone = g.state ? QString::fromStdString(*g.state) : QString();
        if (g.state)
            gone = QString::fromStdString(*g.state);
        else
            gone.reset();
        failure = std::current_exception();
    } catch (const UnconfirmedCommit&) {
        unconfirmed = true;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (!failure) {
        busy_ = false;
        close(QStringLiteral("saved"));
        co_return;
    }
    // The type has to be asked of the exception itself, because a closed charge may come without a
    // state and then leaves the stored state empty.
    const bool isGone = [&failure] {
        try {
            std::rethrow_exception(failure);
        } catch (const UnbookedChargeGone&) {
            return true;
        } catch (...) {
            return false;
        }
    }();
    // Someone else having closed the charge is an expected ending, so unlike the two cases below
    // it is not reported as a failure.
    if (isGone) {
        busy_ = false;
        close(QStringLiteral("closed"), gone);
        co_return;
    }
    // Whether the note was saved is not known, so the dialog closes and the queue's reload shows
    // the answer: a recorded charge is no longer in the list.
    if (unconfirmed) {
        reportUnbooked(ports_.report, "unbooked_resolve", "unconfirmed", failure, charge_);
        busy_ = false;
        close(QStringLiteral("unconfirmed"));
        co_return;
    }
    reportUnbooked(ports_.report, "unbooked_resolve", "refused", failure, charge_);
    if (!shown())
        co_return;
    busy_ = false;
    errorText_ = refusalText(failure);
    emit changed();
}

} // namespace glimmerpad::card_transactions
