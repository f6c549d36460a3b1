/*
 * Drives the cash in/out dialog: it loads one session's movements, holds the form fields, and
 * records or deletes movements through SessionRepository. Fetches use a plain repository, writes
 * one that carries the grant. Each successful write reloads the list, and `changed` tells the view
 * to read every property again. Writes are coroutines that can outlive both the dialog and this
 * object, so they work on local copies and check `alive_` before touching members, and `open_`
 * before refreshing the list.
 */
#include "features/session/presentation/cash_movement_dialog_view_model.h"

#include "core/network/client/api_client.h"
#include "core/utils/money_format.h"
#include "features/session/data/session_rules.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/money_commit.h"

#include <QDebug>

namespace glimmerpad::session {

namespace {

// The stored reason that marks a movement as an e-gift payout; movements() translates it and
// blocks its deletion.
const QString kEgiftReturnCash = QStringLiteral("egift_return_cash");

} // namespace

CashMovementDialogViewModel::CashMovementDialogViewModel(SessionScreenServices services, std::int64_t sessionId,
                                                         staff::PrivilegeGrant grant, QObject* parent)
    : QObject(parent), services_(std::move(services)), sessionId_(sessionId), grant_(std::move(grant)),
      movements_(new QueryOf<std::vector<CashMovementDto>>(QStringLiteral("cashMovements/") + QString::number(sessionId),
                                                           this)) {
    const SessionScreenServices s = services_;
    const std::int64_t id = sessionId_;
    // The fetch captures copies and not `this`, so a load under way does not depend on this
    // object. The values are passed on as parameters because a coroutine copies its parameters
    // into its frame, while captures stay in the lambda object, which may be gone when the
    // coroutine resumes. The client is asked for at each fetch, not once at construction.
    movements_->setFetch([s, id]() {
        return [](std::decay_t<decltype(s)> s,
                  std::decay_t<decltype(id)> id) -> QCoro::Task<std::vector<CashMovementDto>> {
            co_return co_await SessionRepository(s.screen.requireClient()).fetchCashMovements(id);
        }(s, id);
    });
    connect(movements_, &Query::changed, this, &CashMovementDialogViewModel::changed);
    // The row labels are translated when movements() runs, so a language change has to make the
    // view read them again.
    services_.screen.onLanguageChange(this, [this] { emit changed(); });
    movements_->reload();
}

CashMovementDialogViewModel::~CashMovementDialogViewModel() {
    *alive_ = false;
}

// Builds the repository for writes. The grant is copied into the scope callback, so the repository
// and its copies stay usable after this object is gone. Without a token no scope is set and
// requests go out unmarked.
SessionRepository CashMovementDialogViewModel::repository() const {
    SessionRepository repo(services_.screen.requireClient());
    if (grant_.token()) {
        const staff::PrivilegeGrant grant = grant_;
        repo.scope = [grant](network::ApiRequest& r) { grant.apply(r); };
    }
    return repo;
}

QVariantList CashMovementDialogViewModel::movements() const {
    QVariantList out;
    // An empty list also stands for "not loaded yet"; the view tells the two apart through
    // movementsQuery.
    if (!movements_->value())
        return out;
    for (const CashMovementDto& m : *movements_->value()) {
        // A movement without a reason compares unequal here and shows an empty reason.
        const bool egift = m.reason == kEgiftReturnCash;
        QString reason = m.reason.value_or(QString());
        if (egift)
            reason = tr3("E-Gift paid back in cash", "電子禮品卡改付現金", "电子礼品卡改付现金");
        out.append(QVariantMap{
            {QStringLiteral("id"), qint64(m.id)},
            {QStringLiteral("payIn"), m.isPayIn()},
            {QStringLiteral("label"), m.isPayIn() ? tr3("Pay in", "進金", "进金") : tr3("Pay out", "出金", "出金")},
            {QStringLiteral("reason"), reason},
            {QStringLiteral("amount"),
             (m.isPayIn() ? QStringLiteral("+") : QStringLiteral("-")) + utils::formatCents(m.amount.cents())},
            {QStringLiteral("deletable"), !egift},
            {QStringLiteral("deleting"), deleting_.contains(m.id)},
        });
    }
    return out;
}

void CashMovementDialogViewModel::setType(const QString& type) {
    // Unknown types are dropped silently, so `type_` holds one of these two values and recordNow()
    // can send it unchecked.
    if (type == type_ || (type != u"pay_in" && type != u"pay_out"))
        return;
    type_ = type;
    emit changed();
}

void CashMovementDialogViewModel::setAmountText(const QString& text) {
    if (text == amountText_)
        return;
    amountText_ = text;
    emit changed();
}

void CashMovementDialogViewModel::setReasonText(const QString& text) {
    if (text == reasonText_)
        return;
    reasonText_ = text;
    emit changed();
}

bool CashMovementDialogViewModel::canRecord() const {
    // Uses the same parse as recordNow(), with zero not allowed, so an empty field or "0" keeps
    // the button off.
    return !busy_ && parseCashAmount(amountText_).has_value();
}

void CashMovementDialogViewModel::setNotice(const QString& text) {
    notice_ = text;
    emit changed();
}

void CashMovementDialogViewModel::closed() {
    open_ = false;
}

void CashMovementDialogViewModel::refresh() {
    // A write may finish after the dialog has closed; its reload then stops here.
    if (!open_)
        return;
    movements_->reload();
}

// Records the form's movement under an idempotency key, asking staff before a retry when the
// outcome is unclear. Answers false at once when the amount cannot be read or another record is
// running. Everything the commit needs is copied before the first suspension, so later edits to
// the form cannot change what is sent.
QCoro::Task<bool> CashMovementDialogViewModel::recordNow() {
    const std::shared_ptr<bool> alive = alive_;
    const std::optional<Money> amount = parseCashAmount(amountText_);
    if (!amount || busy_)
        co_return false;
    const QString trimmed = reasonText_.trimmed();
    const std::optional<QString> reason = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    const std::optional<std::int64_t> staffId = services_.staffId();
    const QString type = type_;
    // Set before anything is awaited, so a second tap finds it and returns.
    busy_ = true;
    notice_.clear();
    emit changed();
    const SessionRepository repo = repository();
    const std::int64_t sessionId = sessionId_;
    KitDialogs* dialogs = services_.screen.dialogs;
    const SessionScreenServices services = services_;
    bool recorded = false;
    try {
        MoneyCommitSteps<bool> steps;
        steps.makeKey = [] { return network::newIdempotencyKey(); };
        steps.commit = [repo, sessionId, reason, staffId, amount, type](std::string key) {
            // Takes its values as parameters for the same reason as the fetch in the constructor:
            // they must live in the coroutine's own frame.
            return [](std::decay_t<decltype(repo)> repo, std::decay_t<decltype(sessionId)> sessionId,
                      std::decay_t<decltype(reason)> reason, std::decay_t<decltype(staffId)> staffId,
                      std::decay_t<decltype(amount)> amount, std::decay_t<decltype(type)> type,
                      std::string key) -> QCoro::Task<bool> {
                SessionRepository r = repo;
                // No separate action token is passed; the grant, if there is one, is applied by
                // the repository's scope.
                co_await r.addCashMovement(sessionId, std::nullopt, key, reason, staffId, *amount, type);
                co_return true;
            }(repo, sessionId, reason, staffId, amount, type, std::move(key));
        };
        steps.ask = [dialogs, alive](std::exception_ptr) {
            return [](std::decay_t<decltype(dialogs)> dialogs,
                      std::decay_t<decltype(alive)> alive) -> QCoro::Task<bool> {
                // Answers no retry when there is no dialog host or this object was destroyed in
                // the meantime.
                if (!dialogs || !*alive)
                    co_return false;
                co_return co_await dialogs->askRetryRecording(tr3(
                    "The main device did not answer in time. This cash movement may already be recorded. Retry "
                    "recording sends the same one again; if the main device already recorded it, it is not recorded a "
                    "second time. If you cancel, check the list before recording it again.",
                    "主機未及時回應，這筆現金收支可能已被記錄。「重試記錄」會把同一筆再送一次；主機已記上的話不會再記一"
                    "次。若選擇取消，請先檢查收支列表再重新記錄。",
                    "主机未及时响应，这笔现金收支可能已被记录。「重试记录」会把同一笔再发送一次；主机已记上的话不会再记"
                    "一次。若选择取消，请先检查收支列表再重新记录。"));
            }(dialogs, alive);
        };
        // `*alive` must come first, since the other two tests read members through `this`. A
        // closed dialog or a change of staff member also ends the attempt, because the movement is
        // recorded under the staff id copied at the start.
        steps.mayContinue = [this, alive, staffId] { return *alive && open_ && services_.staffId() == staffId; };
        recorded = co_await commitUnderOneKey(std::move(steps));
        // Uses the local `services`, as this object may be gone by now. A pay in of 2000 cents
        // logs "Recorded cash in $20.00".
        services.breadcrumb("cash_movement_recorded", "dashboard",
                            QStringLiteral("Recorded cash %1 %2")
                                .arg(type == u"pay_in" ? QStringLiteral("in") : QStringLiteral("out"), logDollars(*amount)),
                            amount->cents());
        // The form is cleared on this path alone, so after a failure the typed amount and reason
        // are still there.
        if (*alive && open_) {
            amountText_.clear();
            reasonText_.clear();
            refresh();
        }
    } catch (const UnconfirmedCommit& unconfirmed) {
        qDebug().noquote() << "addCashMovement failed:" << unconfirmed.what();
        services.reportFailure("checkout_interrupted", std::string("addCashMovement failed: ") + unconfirmed.what(),
                               [] { return nlohmann::ordered_json{{"kind", "UnconfirmedCommit"}}; }(),
                               std::current_exception());
        if (*alive && open_) {
            // The movement may or may not exist on the main device, so the list is reloaded for
            // staff to check. The notice follows just when a retry was made.
            refresh();
            if (unconfirmed.afterRetry)
                notice_ = tr3("The main device could not confirm whether this was recorded. Check the list "
                              "before recording it again.",
                              "主機無法確認這筆是否已記錄。請先檢查收支列表，再決定是否重新記錄。",
                              "主机无法确认这笔是否已记录。请先检查收支列表，再决定是否重新记录。");
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "addCashMovement failed:" << e.what();
        services.reportFailure("checkout_interrupted", std::string("addCashMovement failed: ") + e.what(),
                               {{"kind", typeid(e).name()}}, std::current_exception());
        if (*alive)
            notice_ = tr3("Couldn't save", "儲存失敗", "保存失败");
    }
    // Reached after success and after either handler, so `busy_` is released on each of them while
    // this object still exists.
    if (*alive) {
        busy_ = false;
        emit changed();
    }
    co_return recorded;
}

// Deletes one movement. The guard is per id, so different rows can be deleted at the same time
// while a second tap on the same row answers false.
QCoro::Task<bool> CashMovementDialogViewModel::removeNow(std::int64_t movementId) {
    const std::shared_ptr<bool> alive = alive_;
    if (deleting_.contains(movementId))
        co_return false;
    deleting_.insert(movementId);
    emit changed();
    const SessionScreenServices services = services_;
    const std::int64_t sessionId = sessionId_;
    bool removed = false;
    try {
        // The temporary repository lives until the awaited call has finished, as it belongs to the
        // same full expression.
        co_await repository().deleteCashMovement(sessionId, movementId);
        removed = true;
        services.breadcrumb("cash_movement_deleted", "dashboard",
                            QStringLiteral("Deleted a cash movement from session #%1").arg(sessionId));
        // Checks just `alive`, because refresh() itself tests whether the dialog is still open.
        if (*alive)
            refresh();
    } catch (const std::exception& e) {
        qDebug().noquote() << "deleteCashMovement failed:" << e.what();
        services.reportFailure("checkout_interrupted", std::string("deleteCashMovement failed: ") + e.what(),
                               {{"kind", typeid(e).name()}}, std::current_exception());
        if (*alive)
            notice_ = tr3("Couldn't save", "儲存失敗", "保存失败");
    }
    if (*alive) {
        // Lifts the mark after success and failure alike, so a row whose delete failed can be
        // tried again.
        deleting_.remove(movementId);
        emit changed();
    }
    co_return removed;
}

} // namespace glimmerpad::session
