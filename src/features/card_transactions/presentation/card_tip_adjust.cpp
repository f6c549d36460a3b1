/*
 * Changes the tip of a card sale in a fixed order: checks on the row, a question to the primary
 * whether the change is allowed, a preview of the new card total, the terminal, and last the
 * primary's record. runCardTipAdjust obtains the privilege and hands over to adjustInside, which
 * stops at the first step that fails, so the terminal is asked only after the preview has passed.
 * The preview and the record of one attempt share one idempotency key. Until the terminal is
 * asked, a closed screen ends the flow; once it has approved, recordApprovedTip goes on
 * regardless, because the terminal then holds the new tip.
 */
#include "features/card_transactions/presentation/card_tip_adjust.h"

#include "core/network/client/api_client.h"
#include "core/network/client/money_failure.h"
#include "core/utils/detach.h"
#include "core/utils/money_format.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/card_transactions/presentation/card_action_failure.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/guarded_mutation.h"
#include "shared/ui/money_commit.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cmath>
#include <coroutine>
#include <utility>
#include <map>

namespace glimmerpad {

namespace {

const char* const kTipAction = "tip_adjust";

} // namespace

// Used for a row whose tipAdjustable is false and for the primary's split_payment_tip_unclear
// refusal, so one cause reads the same wherever it is found. The tip entry shows it as its note
// too.
QString cardTipSplitTenderText() {
    return tr3("Tip can’t be adjusted here — this order was split across tenders, so the POS can’t tell how "
               "much of the tip was paid on this card",
               "此筆無法調整小費 — 該訂單由多種付款方式分開支付，系統無法判斷小費中有多少是刷在這張卡上",
               "此笔无法调整小费 — 该订单由多种付款方式分开支付，系统无法判断小费中有多少是刷在这张卡上");
}

// Shown whether the row's own flag, the allowed check or the preview's 409 finds the open refund,
// and as the note that takes the place of the numpad.
QString cardTipDepositRefundText() {
    return tr3("A deposit refund for this bill is still being finished — use Check deposit refund in Online "
               "Transactions",
               "這張帳單的定金退款仍在處理中 — 請到「線上交易」按「查看定金退款」",
               "这张账单的定金退款仍在处理中 — 请到「线上交易」按「查看定金退款」");
}

namespace {

// Stands for two signs of a primary that cannot answer this preview: a reply with figures missing,
// and a 404 without an error code. Both come up before the terminal is asked.
QString tipOldPrimaryText() {
    return tr3("Update the main device to adjust tips here. It cannot work out the new card total yet.",
               "請先更新主機才能在此調整小費。主機目前無法算出新的刷卡總額。",
               "请先更新主机才能在此调整小费。主机目前无法算出新的刷卡总额。");
}

// Read only after the terminal approved and the record then failed, so the wording must not
// suggest that nothing was changed.
QString tipRecordFailedText() {
    return tr3("Tip adjusted on the terminal but recording failed — contact support.",
               "終端機已調整小費，但記錄失敗 — 請聯絡支援。", "终端机已调整小费，但记录失败 — 请联系支持。");
}

// The promise that a second send is not recorded twice rests on recordApprovedTip using the same
// key for each try. A fresh key per try would make this text untrue.
QString tipRetryRecordingText() {
    return tr3("The terminal took the new tip, but the main device did not answer in time, so it may not be "
               "recorded yet. Retry recording sends the same tip again; if the main device already recorded it, it "
               "is not recorded a second time.",
               "終端機已套用新小費，但主機未及時回應，可能還沒記錄。「重試記錄」會把同一筆小費再送一次；主機已記上的話不會"
               "再記一次。",
               "终端机已应用新小费，但主机未及时响应，可能还没记录。「重试记录」会把同一笔小费再发送一次；主机已记上的话不会"
               "再记一次。");
}

// The 409 refusals of a tip preview and what staff read for each.
std::optional<QString> tipConflictText(const std::string& code) {
    if (code == "settled")
        return tr3("This card sale is already settled, so its tip can't change. Nothing was changed.",
                   "這筆卡片交易已結算，無法調整小費。未做任何變更。", "这笔卡片交易已结算，无法调整小费。未做任何变更。");
    if (code == "deposit_refund_in_progress")
        return cardTipDepositRefundText();
    if (code == "split_payment_tip_unclear")
        return cardTipSplitTenderText();
    if (code == "card_reversed")
        return tr3("This card sale was already voided or refunded, so its tip can't change. Nothing was changed.",
                   "這筆卡片交易已撤銷或退款，無法調整小費。未做任何變更。",
                   "这笔卡片交易已撤销或退款，无法调整小费。未做任何变更。");
    if (code == "bad_tip")
        return tr3("That tip amount isn't valid. Nothing was changed.", "小費金額無效。未做任何變更。",
                   "小费金额无效。未做任何变更。");
    if (code == "voided" || code == "ticket_merged")
        return tr3("This order was voided or merged, so its tip can't change. Nothing was changed.",
                   "此訂單已作廢或合併，無法調整小費。未做任何變更。", "此订单已作废或合并，无法调整小费。未做任何变更。");
    if (code == "card_ref_mismatch")
        return tr3("This card transaction no longer matches its order. Refresh the list and try again. Nothing was "
                   "changed.",
                   "這筆卡片交易已不屬於此訂單。請重新整理列表後再試。未做任何變更。",
                   "这笔卡片交易已不属于此订单。请刷新列表后再试。未做任何变更。");
    if (code == "voucher_sale_locked")
        return tr3("Not allowed on a ticket with a Gift Certificate: it can't be exchanged or split, and the "
                   "certificate itself can't be refunded from the ticket, tipped or discounted. To undo a paid sale, "
                   "void it under Settings → Gift Certificate Records (only possible while no Gift Certificate on it "
                   "has been redeemed or refunded).",
                   "含服務券的單不允許此操作：不能換貨或拆單，服務券本身也不能在工單上退款、收小費或折扣。要取消已付款的銷售，"
                   "請到「設定 → 服務券記錄」作廢（僅限單上服務券都尚未核銷或退款時）。",
                   "含服务券的单不允许此操作：不能换货或拆单，服务券本身也不能在工单上退款、收小费或打折。要取消已付款的销售，"
                   "请到「设置 → 服务券记录」作废（仅限单上服务券都尚未核销或退款时）。");
    // A code not listed here gives no text, and reportCardTipPreviewFailure then passes the error
    // to moneyFailure. A new 409 code needs a branch above to get its own wording.
    return std::nullopt;
}

// The type behind an exception_ptr can only be learned by rethrowing it. The pointer must not be
// null, since rethrowing a null one is undefined.
bool isIncompletePreview(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const TipPreviewIncomplete&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The reply a failed request carries: its status and its JSON object, when it is one.
struct TipReplyFacts {
    // Stays 0 when the error carried no reply. That matches none of the status tests made on it,
    // so a lost answer is not taken for a refusal.
    int status = 0;
    // Set only when the reply is a JSON object whose "error" member is a string.
    std::optional<std::string> errorCode;
    bool objectReply = false;
};

// An error of another type, or an ApiError without a reply, leaves the defaults, so callers can
// test the status without first asking what kind of failure it was.
TipReplyFacts tipReplyFacts(const std::exception_ptr& error) {
    TipReplyFacts facts;
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        if (!e.reply)
            return facts;
        facts.status = e.reply->status;
        const auto json = e.reply->json();
        facts.objectReply = json.is_object();
        if (facts.objectReply) {
            // The type is tested before the value is read, because get<std::string>() throws on a
            // member that is a number or an object.
            const auto it = json.find("error");
            if (it != json.end() && it->is_string())
                facts.errorCode = it->get<std::string>();
        }
    } catch (...) {
    }
    return facts;
}

// Keeps none as none, so that an absent value is not reported as an empty string.
std::optional<std::string> textOf(const std::optional<QString>& text) {
    return text ? std::optional(text->toStdString()) : std::nullopt;
}

// Fills in what the reports of this flow have in common. The caller adds the order number,
// amounts, error or terminal result as far as its step knows them.
CardActionFailure tipFailure(const CardTransactionDto& row, const char* reason, obs::ObsSeverity severity) {
    CardActionFailure f;
    f.action = kTipAction;
    f.reason = reason;
    f.severity = severity;
    f.ticketId = row.ticketId;
    f.cardTransactionId = row.id;
    return f;
}

// Shows nothing unless mounted is set and answers true, so a failure found after the screen has
// closed leaves no toast behind.
void tipToast(const CardTipAdjustDeps& deps, const QString& text) {
    if (deps.errorToast && deps.mounted && deps.mounted())
        deps.errorToast(text);
}

// Builds the terminal's part of the record. Absent values go out as JSON null instead of being
// dropped, and ordered_json keeps the members in the order they are set here.
nlohmann::ordered_json cardAdjustOf(const CardTransactionDto& row, const terminal::PaymentResult& result,
                                    const std::string& transport) {
    nlohmann::ordered_json adjust = nlohmann::ordered_json::object();
    // Both arms are wrapped in ordered_json because a std::string and nullptr have no common type
    // that could hold the null.
    adjust["merchantOrderNo"] = row.merchantOrderNo ? nlohmann::ordered_json(row.merchantOrderNo->toStdString())
                                                    : nlohmann::ordered_json(nullptr);
    adjust["transNo"] = result.transNo ? nlohmann::ordered_json(*result.transNo) : nlohmann::ordered_json(nullptr);
    adjust["responseCode"] =
        result.responseCode ? nlohmann::ordered_json(*result.responseCode) : nlohmann::ordered_json(nullptr);
    adjust["transport"] = transport;
    return adjust;
}

// The allowed check's answer, or true once its time is up, whichever comes first; the flow waiting
// for it goes on from the event loop.
class TipAllowedRace : public std::enable_shared_from_this<TipAllowedRace> {
public:
    // The first answer wins. The loser may still call this later, for instance when the primary
    // replies after 6 s, and must find value_ set: the waiter's handle has been used by then and
    // must not be resumed twice.
    void finish(bool allowed) {
        if (value_)
            return;
        value_ = allowed;
        if (waiter_) {
            const std::coroutine_handle<> waiter = std::exchange(waiter_, {});
            // Resuming from the event loop lets finish return first. A direct resume would run the
            // rest of the adjustment inside the timer's callback or inside askTipAllowed, and
            // tipAllowedNow would stop the timer from within that timer's own callback.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
    }
    // Owns a share of the race, so the value it reads on resuming is still there after the timer
    // and the request have let go of theirs.
    struct Awaiter {
        std::shared_ptr<TipAllowedRace> race;
        // If the answer came before the wait, finish found no waiter to wake, so the flow must go
        // on here without suspending.
        bool await_ready() const noexcept { return race->value_.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { race->waiter_ = waiter; }
        bool await_resume() const { return *race->value_; }
    };
    Awaiter wait() { return Awaiter{shared_from_this()}; }

private:
    // Empty until the race is decided, and not changed after that.
    std::optional<bool> value_;
    // Null until the flow suspends, and null again once finish has queued its resumption.
    std::coroutine_handle<> waiter_;
};

// Runs detached, so it owns the repository and the race and lets no failure of the request out.
// The answer starts as true and stays so when the request throws, which leaves the decision to the
// preview.
QCoro::Task<> askTipAllowed(std::shared_ptr<CardTransactionRepository> repository, std::int64_t ticketId,
                            std::shared_ptr<TipAllowedRace> race) {
    bool allowed = true;
    try {
        allowed = co_await repository->tipAdjustAllowed(ticketId);
    } catch (...) {
        // The confirming preview checks the same again.
    }
    race->finish(allowed);
}

// Whether the primary allows a tip change of the row's ticket now; a failure, or no answer within
// 5 s, lets the attempt go on to the confirming preview, which checks the same again.
QCoro::Task<bool> tipAllowedNow(std::shared_ptr<CardTransactionRepository> repository, CardTransactionDto row,
                                utils::TimerFactory timers) {
    // Without a ticket there is nothing to ask about. The row does not slip through:
    // fetchCardTipPreview throws for it.
    if (!row.ticketId || !repository)
        co_return true;
    const auto race = std::make_shared<TipAllowedRace>();
    const std::shared_ptr<utils::Timer> limit = utils::orEventLoopTimers(std::move(timers))();
    // The limit starts before the request, so it is already running however quickly the request
    // ends. A reply after 2 s decides with the primary's own answer; with none after 5 s the
    // answer is true.
    limit->start(std::chrono::seconds(5), [race] { race->finish(true); });
    utils::detach(askTipAllowed(std::move(repository), *row.ticketId, race), {});
    TipAllowedRace::Awaiter answer = race->wait();
    const bool allowed = co_await answer;
    // When the reply came first the timer is still running, holding the race and due to fire for
    // nothing.
    limit->stop();
    co_return allowed;
}

// Gives the repository's call the bool result that MoneyCommitSteps<bool> works with. True means
// only that the call did not throw; a failure leaves as an exception.
QCoro::Task<bool> recordTip(std::shared_ptr<CardTransactionRepository> repository, std::int64_t actor,
                            nlohmann::ordered_json cardAdjust, std::string key, std::int64_t tipCents,
                            std::int64_t ticketId) {
    co_await repository->adjustTip(actor, std::move(cardAdjust), std::move(key), tipCents, ticketId);
    co_return true;
}

// Without a dialog, or with the screen gone, the answer is false, as nobody can agree to a second
// send. The screen is tested only before the question, so closing it afterwards does not undo a
// yes.
QCoro::Task<bool> askTipRetry(std::function<QCoro::Task<bool>(QString)> ask, std::function<bool()> mounted) {
    if (!ask || (mounted && !mounted()))
        co_return false;
    const QString message = tipRetryRecordingText();
    co_return co_await ask(message);
}

QCoro::Task<bool> adjustInside(CardTipAdjustDeps deps, CardTransactionDto row, Money newTip,
                               std::optional<Money> shownCardAmount);

// The privilege call takes an action without a result, so the outcome travels through answer,
// which runCardTipAdjust reads afterwards. The parameters are taken by value because the coroutine
// may outlast the lambda that started it.
QCoro::Task<> adjustUnderPrivilege(CardTipAdjustDeps deps, CardTransactionDto row, Money newTip,
                                   std::optional<Money> shownCardAmount, std::shared_ptr<bool> answer) {
    *answer = co_await adjustInside(std::move(deps), std::move(row), newTip, shownCardAmount);
}

// Offered after a decline only. With an unknown result the terminal may already hold the tip, so
// adjustInside does not come here then.
void openTipRetry(const CardTipAdjustDeps& deps, const CardTransactionDto& row, Money newTip, Money newCardAmount,
                  const terminal::PaymentResult& result) {
    if (!deps.openRetryDialog || (deps.mounted && !deps.mounted()))
        return;
    // These texts stand as they are unless the screen supplies its own reading of the terminal's
    // result.
    TerminalRetry texts = terminalRetryTexts(TerminalRetryUse::tipAdjust);
    if (deps.terminalFailureText)
        texts.message = deps.terminalFailureText(result);
    texts.details = terminalRetryDetailLines(cardLabel(row), row.orderNumber, utils::formatCents(newCardAmount.cents()));
    // Everything is copied, since staff may choose the retry long after this flow has ended. It
    // starts a whole new attempt, with the privilege, the preview and the key obtained afresh, and
    // passes the declined total as the one shown: if $23.00 was declined and the primary now
    // answers $24.00, the new attempt stops before the terminal.
    std::function<void()> retry = [deps, row, newTip, newCardAmount] {
        utils::detach(runCardTipAdjust(deps, row, newTip, newCardAmount, false), {});
    };
    deps.openRetryDialog(std::move(texts), std::move(retry));
}

// After the terminal approved: the record under the attempt's key, asked again after a lost answer.
QCoro::Task<bool> recordApprovedTip(CardTipAdjustDeps deps, CardTransactionDto row, std::string key,
                                    std::int64_t actor, Money tip, Money newCardAmount,
                                    terminal::PaymentResult result) {
    // Present by now: the preview that precedes the terminal throws for a row without a ticket.
    const std::int64_t ticketId = *row.ticketId;
    const auto repository = deps.repository();
    nlohmann::ordered_json cardAdjust = cardAdjustOf(row, result, deps.terminalTransport ? deps.terminalTransport()
                                                                                         : std::string("none"));
    MoneyCommitSteps<bool> steps;
    // Hands out the attempt's key instead of a new one. The preview was asked under it as well,
    // and it is what lets the primary recognise a second send as the same record.
    steps.makeKey = [key] { return key; };
    steps.commit = [repository, actor, cardAdjust, tip, ticketId](std::string k) {
        return recordTip(repository, actor, cardAdjust, std::move(k), tip.cents(), ticketId);
    };
    steps.ask = [ask = deps.askRetryRecording, mounted = deps.mounted](std::exception_ptr) {
        return askTipRetry(ask, mounted);
    };
    // The terminal already holds the new tip: the retry goes out whether or not the screen stays.
    steps.mayContinue = [] { return true; };
    std::exception_ptr failure;
    bool unconfirmed = false;
    try {
        co_await commitUnderOneKey(std::move(steps));
    } catch (const UnconfirmedCommit& u) {
        // When the primary turns out to have applied the record already, failure stays empty and
        // the flow goes on as a success.
        if (!u.alreadyApplied) {
            failure = u.failure;
            // Kept apart from a plain failure because the primary may have taken the write, which
            // decides below whether it can be filed as refused.
            unconfirmed = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // Comes before the test of the screen, because the record exists whether or not the screen
        // does and the data read earlier is out of date either way.
        if (deps.invalidate)
            deps.invalidate();
        if (deps.mounted && !deps.mounted())
            co_return false;
        if (deps.successToast)
            deps.successToast(tr3("Tip adjusted", "小費已調整", "小费已调整"), 3000);
        co_return true;
    }
    const TipReplyFacts facts = tipReplyFacts(failure);
    // A refusal for good of the write itself: kept for the unbooked card charges. An unconfirmed
    // retry leaves it unknown whether the primary took it, so it is not kept as refused.
    if (!unconfirmed && facts.status >= 400 && facts.status <= 499 && facts.status != 401 && facts.status != 403 &&
        facts.status != 408 && facts.status != 429 && deps.recordRefusedCardWrite) {
        // A 422 is kept, for example, while a 401, 403, 408 or 429 is not: those speak of sign-in,
        // permission, time or rate and not of the write itself.
        sync::RefusedCardWriteRecord record;
        record.method = "POST";
        record.path = CardTransactionRepository::adjustTipPath(ticketId);
        // Built from the same actor, adjustment and tip as the send above, so the kept body
        // matches what was refused. Dumping and parsing carries it over into the plain
        // nlohmann::json type.
        record.body = nlohmann::json::parse(
            CardTransactionRepository::adjustTipBody(actor, cardAdjust, tip.cents()).dump());
        record.idempotencyKey = key;
        record.status = facts.status;
        record.errorCode = facts.objectReply ? facts.errorCode : std::nullopt;
        deps.recordRefusedCardWrite(std::move(record));
    }
    // This refusal gets its own reason and text because staff can clear it themselves, by
    // finishing the refund and entering the same tip again.
    const bool depositBlock = facts.status == 409 && facts.errorCode == "deposit_refund_in_progress";
    auto report = tipFailure(row, depositBlock ? "deposit_refund_in_progress" : "record_failed", obs::ObsSeverity::error);
    report.error = failure;
    report.result = result;
    report.merchantOrderNo = std::nullopt; // the terminal result's
    // The terminal has taken the tip while the primary has no confirmed record of it, so the two
    // may disagree on the amount charged.
    report.moneyRisk = true;
    report.tipAmountCents = tip.cents();
    report.cardAmount = newCardAmount.dollars();
    reportCardActionFailure(deps.report, report);
    tipToast(deps, depositBlock
                       ? tr3("The terminal took the new tip, but a deposit refund for this bill is still being "
                             "finished, so the POS did not record it. Finish it with Check deposit refund in Online "
                             "Transactions, then enter the same tip again.",
                             "終端機已套用新小費，但這張帳單的定金退款仍在處理中，因此 POS 沒有記錄。請到「線上交易」按「查看定金"
                             "退款」完成後，再輸入相同的小費。",
                             "终端机已应用新小费，但这张账单的定金退款仍在处理中，因此 POS 没有记录。请到「线上交易」按「查看定金"
                             "退款」完成后，再输入相同的小费。")
                       : tipRecordFailedText());
    co_return false;
}

QCoro::Task<bool> adjustInside(CardTipAdjustDeps deps, CardTransactionDto row, Money newTip,
                               std::optional<Money> shownCardAmount) {
    // A missing mounted counts as shown. The reference to deps holds because deps is this
    // coroutine's own parameter and lives in its frame as long as the lambda does.
    const auto mounted = [&deps] { return !deps.mounted || deps.mounted(); };
    if (!mounted())
        co_return false;
    // Read once, before the first wait, so the record names whoever was signed in at the start
    // even if that changes while the terminal runs.
    const std::optional<std::int64_t> actor = deps.signedInStaff ? deps.signedInStaff() : std::nullopt;
    if (!actor)
        co_return false;
    // What the row itself rules out is tested first, which spares a request to the primary.
    if (!row.tipAdjustable) {
        auto f = tipFailure(row, "not_adjustable", obs::ObsSeverity::warning);
        f.merchantOrderNo = textOf(row.merchantOrderNo);
        reportCardActionFailure(deps.report, f);
        tipToast(deps, cardTipSplitTenderText());
        co_return false;
    }
    // A set flag is believed at once. A clear one may be older than the refund, so the primary is
    // asked as well.
    bool blocked = row.tipBlockedByDepositRefund;
    if (!blocked) {
        const bool allowed = co_await tipAllowedNow(deps.repository(), row, deps.timers);
        blocked = !allowed;
    }
    if (blocked) {
        auto f = tipFailure(row, "deposit_refund_in_progress", obs::ObsSeverity::warning);
        f.merchantOrderNo = textOf(row.merchantOrderNo);
        reportCardActionFailure(deps.report, f);
        tipToast(deps, cardTipDepositRefundText());
        co_return false;
    }
    // The allowed check may have taken up to 5 s, in which the screen can have closed.
    if (!mounted())
        co_return false;
    const Money tip = newTip;
    // Made once for each run and used for both the preview and the record. Making another between
    // the two would break the link by which the primary can honour the record under the approval
    // the preview was asked under.
    const std::string key = deps.makeKey ? deps.makeKey() : network::newIdempotencyKey();

    std::optional<TipAdjustPreview> preview;
    std::exception_ptr previewFailure;
    try {
        preview = co_await fetchCardTipPreview(deps.repository(), row, newTip, key);
    } catch (...) {
        previewFailure = std::current_exception();
    }
    if (previewFailure) {
        // With the screen gone nobody can read a refusal text, so the failure goes to moneyFailure
        // alone.
        if (!mounted()) {
            if (deps.moneyFailure)
                deps.moneyFailure(network::classifyMoneyFailure(previewFailure, "cardTx.tipPreview"));
        } else {
            reportCardTipPreviewFailure(deps, previewFailure, tip, row);
        }
        co_return false;
    }
    if (!mounted())
        co_return false;
    // Present for certain, because fetchCardTipPreview throws when a figure is missing.
    const Money newCardAmount = *preview->newCardAmount;
    // Staff agreed to a total and not just to a tip. If they were shown $23.00 and the preview now
    // gives $24.50, the attempt ends here with nothing sent. Without a shown total the test is
    // skipped.
    if (shownCardAmount && *shownCardAmount != newCardAmount) {
        auto f = tipFailure(row, "amount_changed", obs::ObsSeverity::warning);
        f.merchantOrderNo = textOf(row.merchantOrderNo);
        f.tipAmountCents = tip.cents();
        f.cardAmount = newCardAmount.dollars();
        reportCardActionFailure(deps.report, f);
        tipToast(deps, tr3("The card amount changed since you confirmed. Nothing was sent to the terminal. Check it "
                           "and try again.",
                           "確認後卡片金額已變更。未送出到刷卡機。請檢查後再試一次。",
                           "确认后卡片金额已变更。未发送到刷卡机。请检查后再试一次。"));
        co_return false;
    }
    // An unchanged tip counts as done without a terminal run or a record. Standing before the
    // terminal test, this also succeeds on a device that has no terminal.
    if (preview->tipDelta->isZero())
        co_return true;
    if (!deps.hasTerminal || !deps.hasTerminal()) {
        reportCardActionFailure(deps.report, tipFailure(row, "no_terminal", obs::ObsSeverity::warning));
        tipToast(deps, tr3("No terminal configured — a tip has to be sent to the terminal, so nothing was saved",
                           "未設定刷卡終端機 —— 小費必須送到終端機，因此沒有儲存",
                           "未设置刷卡终端机 —— 小费必须送到终端机，因此没有保存"));
        co_return false;
    }
    // The empty fallback is a formality, as the preview has already refused a row without this
    // number.
    const std::string merchantOrderNo = textOf(row.merchantOrderNo).value_or(std::string());
    const std::optional<std::string> terminalIp = textOf(row.terminalIp);
    const std::optional<std::string> transNo = textOf(row.transNo);
    // The terminal is given the whole new card total together with the tip, not the difference
    // from the old one.
    const std::optional<terminal::PaymentResult> result =
        co_await deps.runTerminalTipAdjust(merchantOrderNo, terminalIp, newCardAmount, tip, transNo);
    // No terminal ran the adjustment, so there is no outcome to report or record.
    if (!result)
        co_return false;
    // The terminal holds the new tip once it approved: the record goes out even when the screen has
    // gone meanwhile, and only what it shows is left out.
    if (result->approved()) {
        const bool recorded = co_await recordApprovedTip(deps, row, key, *actor, tip, newCardAmount, *result);
        co_return recorded;
    }
    // Neither outcome is recorded at the primary. After an unknown one the terminal may or may not
    // hold the tip, so staff are sent to check the merchant portal; a decline is definite and gets
    // the retry dialog.
    auto f = tipFailure(row, result->unknown() ? "unconfirmed" : "declined", obs::ObsSeverity::error);
    f.result = *result;
    f.tipAmountCents = tip.cents();
    f.cardAmount = newCardAmount.dollars();
    reportCardActionFailure(deps.report, f);
    if (result->unknown())
        tipToast(deps, tr3("Tip adjustment unconfirmed — check the card processor's merchant portal and re-adjust if "
                           "needed.",
                           "小費調整未確認 — 請到收單商戶後台確認，如有需要請重新調整。",
                           "小费调整未确认 — 请到收单商户后台确认，如有需要请重新调整。"));
    else
        openTipRetry(deps, row, newTip, newCardAmount, *result);
    co_return false;
}

} // namespace

// An empty brand or number is treated like a missing one: a row with the digits 1234 and no brand
// reads "— · 1234".
QString cardLabel(const CardTransactionDto& row) {
    QString label = row.cardBrand && !row.cardBrand->isEmpty() ? *row.cardBrand : QStringLiteral("—");
    if (row.cardLast4 && !row.cardLast4->isEmpty())
        label += QStringLiteral(" · ") + *row.cardLast4;
    return label;
}

QCoro::Task<TipAdjustPreview> fetchCardTipPreview(std::shared_ptr<CardTransactionRepository> repository,
                                                  CardTransactionDto row, Money newTip,
                                                  std::optional<std::string> replayKey) {
    // Thrown inside the coroutine, so the caller meets it at its co_await, in the same place as a
    // failed request.
    if (!row.ticketId || !row.merchantOrderNo)
        throw std::invalid_argument("a tip preview needs the sale's ticket and merchant order number");
    card_transactions::TipAdjustPreviewRequest request;
    request.ticketId = *row.ticketId;
    request.newTipCents = newTip.cents();
    request.merchantOrderNo = *row.merchantOrderNo;
    const TipAdjustPreview preview = co_await repository->adjustTipPreview(std::move(request), std::move(replayKey));
    // Turning an incomplete answer into an error here lets callers read the figures without
    // testing each one.
    if (!preview.complete())
        throw TipPreviewIncomplete();
    co_return preview;
}

std::optional<QString> cardTipPreviewRefusalText(const std::exception_ptr& error) {
    // Tested first, because this error carries no reply and would show a status of 0 below.
    if (isIncompletePreview(error))
        return tipOldPrimaryText();
    const TipReplyFacts facts = tipReplyFacts(error);
    if (facts.status == 404) {
        // A 404 has two meanings. Without a code it is taken as a primary that does not know this
        // request; with one of the codes below the request was understood and it is the sale that
        // was not found.
        const std::optional<std::string> code = mutationErrorCode(error);
        if (!code)
            return tipOldPrimaryText();
        if (*code == "no_card_sale" || *code == "not_found")
            return tr3("The main device can't find this card sale. Refresh the list and try again. Nothing was "
                       "changed.",
                       "主機找不到這筆卡片交易。請重新整理列表後再試。未做任何變更。",
                       "主机找不到这笔卡片交易。请刷新列表后再试。未做任何变更。");
        return std::nullopt;
    }
    if (facts.status == 409) {
        const std::optional<std::string> code = mutationErrorCode(error);
        return code ? tipConflictText(*code) : std::nullopt;
    }
    return std::nullopt;
}

void reportCardTipPreviewFailure(const CardTipAdjustDeps& deps, const std::exception_ptr& error, Money tip,
                                 const CardTransactionDto& row) {
    const bool shown = !deps.mounted || deps.mounted();
    // A closed screen leaves the text empty, so the failure takes the same way as one without
    // known wording. It goes either to moneyFailure or to a report with a toast, not to both.
    const std::optional<QString> text = shown ? cardTipPreviewRefusalText(error) : std::nullopt;
    if (!text) {
        if (deps.moneyFailure)
            deps.moneyFailure(network::classifyMoneyFailure(error, "cardTx.tipPreview"));
        return;
    }
    // Reached only when a text was found, so a missing code here means the 404 without one; a 409
    // without a code has already returned above.
    const bool oldPrimary = isIncompletePreview(error) || !mutationErrorCode(error);
    auto f = tipFailure(row, oldPrimary ? "old_primary" : "preview_refused", obs::ObsSeverity::warning);
    f.error = error;
    f.merchantOrderNo = textOf(row.merchantOrderNo);
    f.tipAmountCents = tip.cents();
    reportCardActionFailure(deps.report, f);
    tipToast(deps, *text);
}

QCoro::Task<bool> runCardTipAdjust(CardTipAdjustDeps deps, CardTransactionDto row, Money newTip,
                                   std::optional<Money> shownCardAmount, bool managerApproved) {
    // An approval the caller already holds stands in for the privilege call, so no second question
    // is asked.
    if (managerApproved) {
        const bool adjusted = co_await adjustInside(std::move(deps), std::move(row), newTip, shownCardAmount);
        co_return adjusted;
    }
    if (!deps.withAdjustTip)
        co_return false;
    // Starts as false and is shared with the action, so an action that was never run reads as a
    // tip not adjusted.
    auto answer = std::make_shared<bool>(false);
    // The lambda only starts a free coroutine and hands it copies. Were it a coroutine itself, its
    // captures would be read from a lambda object that may be gone after the first suspension.
    std::function<QCoro::Task<>()> action = [deps, row, newTip, shownCardAmount, answer] {
        return adjustUnderPrivilege(deps, row, newTip, shownCardAmount, answer);
    };
    const bool granted = co_await deps.withAdjustTip(std::move(action));
    // Both are needed: granted tells that the privilege was given, the shared answer that the tip
    // went through.
    co_return granted && *answer;
}

} // namespace glimmerpad
