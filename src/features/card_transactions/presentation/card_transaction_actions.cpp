/*
 * Voids or refunds a card sale: the primary previews the split, staff confirm, the terminal gives
 * the card part back, and the primary records it. One key runs through the previews, the terminal
 * step and the record; it is kept on the device from just before the terminal is asked until the
 * outcome is settled, so an interrupted attempt resumes under the same key. runCardReversal checks
 * for pending work and takes the privilege, reverseInside previews again and drives the terminal,
 * and recordReversal commits. Once the terminal has moved money, recording goes on even if the
 * screen closes.
 */
#include "features/card_transactions/presentation/card_transaction_actions.h"

#include "core/network/client/api_client.h"
#include "core/network/client/money_failure.h"
#include "core/utils/detach.h"
#include "core/utils/money_format.h"
#include "features/card_transactions/data/card_reversal_commit.h"
#include "features/card_transactions/data/card_reversal_hold_repository.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/card_transactions/presentation/card_action_failure.h"
#include "features/card_transactions/presentation/card_tip_adjust.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/guarded_mutation.h"
#include "shared/ui/money_commit.h"

#include <cmath>
#include <set>
#include <utility>

namespace glimmerpad {

using Json = nlohmann::ordered_json;

// ---- the kept attempt keys ----

namespace {

// The word is stored in the kept record as well as used in failure reports, so changing it would
// make keyFor turn away the keys already stored on a device.
const char* typeName(ReversalType type) { return type == ReversalType::voidTxn ? "void" : "refund"; }

} // namespace

// Parsing runs without exceptions: damaged text gives a discarded value, which is not an object
// and so counts as no key. A record of the other type is turned away too, so a refund never
// continues under the key of a void of the same sale.
std::optional<std::string> CardReversalAttemptKeys::keyFor(const std::string& mon, ReversalType type) const {
    const auto text = prefs_.get(kCardReversalAttemptPrefix + mon);
    if (!text)
        return std::nullopt;
    const nlohmann::json record = nlohmann::json::parse(*text, nullptr, false);
    if (!record.is_object() || record.value("type", std::string()) != typeName(type))
        return std::nullopt;
    const auto key = record.find("key");
    if (key == record.end() || !key->is_string() || key->get<std::string>().empty())
        return std::nullopt;
    return key->get<std::string>();
}

// There is one record per merchant order number, so keeping a key for a refund replaces one kept
// for a void. The ticket id is stored with it, but keyFor does not compare it.
void CardReversalAttemptKeys::keep(const std::string& mon, ReversalType type, const std::string& key,
                                   std::int64_t ticketId) {
    nlohmann::json record = {{"key", key}, {"type", typeName(type)}, {"ticketId", ticketId}};
    prefs_.set(kCardReversalAttemptPrefix + mon, record.dump());
}

void CardReversalAttemptKeys::forget(const std::string& mon) { prefs_.remove(kCardReversalAttemptPrefix + mon); }

namespace {

// ---- texts ----

QString giftCardPendingText() {
    return tr3("A gift card sold with this card payment was refunded on the card terminal but not recorded yet. Press "
               "Refund on that gift card first to record it, then come back to this transaction.",
               "這筆刷卡售出的禮品卡有一筆刷卡機已退款、但還沒記帳的紀錄。請先到該禮品卡按『退款』補記帳，再處理這筆交易。",
               "这笔刷卡售出的礼品卡有一笔刷卡机已退款、但还没记账的纪录。请先到该礼品卡按『退款』补记账，再处理这笔交易。");
}

// Serves both the codes the primary sends and the ones previewRefusal works out here. An unknown
// code gives nothing, which leaves the choice of another text to the caller.
std::optional<QString> refusalCodeText(const std::string& code, bool isVoid) {
    if (code == "void_no_card_left" || code == "no_card_payment")
        return tr3("There is no card money left on this order to void. Nothing was changed.",
                   "此訂單已無可撤銷的卡片金額。未做任何變更。", "此订单已无可撤销的卡片金额。未做任何变更。");
    if (code == "refund_paid_in_cash")
        return tr3("Part or all of this refund goes back another way, not to this card. Refund it from the ticket "
                   "screen instead. Nothing was changed.",
                   "此退款有部分或全部不會退回這張卡。請改從訂單畫面退款。未做任何變更。",
                   "此退款有部分或全部不会退回这张卡。请改从订单画面退款。未做任何变更。");
    if (code == "card_reversal_not_one_sale")
        return tr3("This card sale doesn't have enough left to cover this on its own: the order was paid with more "
                   "than one card. Nothing was sent to the terminal. Use a smaller amount, or refund it from the "
                   "ticket screen.",
                   "這筆刷卡銷售剩餘的金額不足以單獨涵蓋此金額：這張訂單用了不只一張卡付款。未傳送任何指令到刷卡機。請改用較小"
                   "的金額，或在訂單畫面退款。",
                   "这笔刷卡销售剩余的金额不足以单独涵盖此金额：这张订单用了不只一张卡付款。未发送任何指令到刷卡机。请改用较小"
                   "的金额，或在订单画面退款。");
    if (code == "card_ref_mismatch")
        return tr3("This card transaction no longer matches its order. Refresh the list and try again. Nothing was "
                   "changed.",
                   "這筆卡片交易已不屬於此訂單。請重新整理列表後再試。未做任何變更。",
                   "这笔卡片交易已不属于此订单。请刷新列表后再试。未做任何变更。");
    if (code == "refund_allocation_unknown")
        return tr3("The main device didn't say where all of this refund would go, so nothing was sent to the "
                   "terminal. Refund it from the ticket screen instead. Nothing was changed.",
                   "主機未說明這筆退款會全部退到哪裡，因此未送出到刷卡機。請改從訂單畫面退款。未做任何變更。",
                   "主机未说明这笔退款会全部退到哪里，因此未发送到刷卡机。请改从订单画面退款。未做任何变更。");
    if (code == "no_card_sale")
        return tr3("The main device can't find this card sale. Refresh the list and try again. Nothing was changed.",
                   "主機找不到這筆卡片交易。請重新整理列表後再試。未做任何變更。",
                   "主机找不到这笔卡片交易。请刷新列表后再试。未做任何变更。");
    if (code == "reopen_not_supported")
        return tr3("This ticket sold a gift card, package or Gift Certificate — void the whole sale instead of just "
                   "this card transaction (with a Gift Certificate: Settings → Gift Certificate Records; otherwise "
                   "from the ticket).",
                   "此訂單售出禮品卡、套票或服務券，無法只撤銷這筆卡片交易 — 請改為作廢整張單（含服務券的單到「設定 → "
                   "服務券記錄」，其他在工單上作廢）。",
                   "此订单售出礼品卡、套票或服务券，无法只撤销这笔卡片交易 — 请改为作废整张单（含服务券的单到「设置 → "
                   "服务券记录」，其他在工单上作废）。");
    if (code == "card_already_settled")
        return tr3("This card sale is already settled, so it can't be voided. Refund it instead. Nothing was changed.",
                   "這筆卡片交易已結算，無法撤銷。請改用退款。未做任何變更。",
                   "这笔卡片交易已结算，无法撤销。请改用退款。未做任何变更。");
    // For a refund this code falls through to the empty answer, because the sentence speaks of a
    // void; cardPreviewRefusalText then uses the shared refusal texts instead.
    if (code == "ticket_not_completed" && isVoid)
        return tr3("This order is not paid yet, so there is no card sale to void. Nothing was changed.",
                   "此訂單尚未付款，沒有可撤銷的卡片交易。未做任何變更。",
                   "此订单尚未付款，没有可撤销的卡片交易。未做任何变更。");
    if (code == "reopen_card_paid_out")
        return tr3("This card payment can't be voided any more: part of this bill was already paid back. Refund the "
                   "bill instead.",
                   "這筆刷卡不能再作廢：這張帳單已有一部分款項退出去了。請改用帳單退款。",
                   "这笔刷卡不能再作废：这张账单已有一部分款项退出去了。请改用账单退款。");
    if (code == "deposit_surplus_booked")
        return tr3("This booking's unused online deposit was already booked as income, so this bill can't be "
                   "reopened.",
                   "這個預約沒用完的線上定金已記為收入，這張帳單不能重新開啟。",
                   "这个预约没用完的线上定金已记为收入，这张账单不能重新开启。");
    return std::nullopt;
}

QString refundCapMissingText() {
    return tr3("Update the main device to refund this order. It cannot work out the refund amount yet.",
               "請先更新主機才能退款此訂單。主機目前無法計算退款金額。",
               "请先更新主机才能退款此订单。主机目前无法计算退款金额。");
}

QString oldPrimaryVoidText() {
    return tr3("Update the main device to void card sales here. It cannot check this void yet.",
               "請先更新主機才能在此撤銷卡片交易。主機目前無法檢查這筆撤銷。",
               "请先更新主机才能在此撤销卡片交易。主机目前无法检查这笔撤销。");
}

QString unconfirmedText() {
    return tr3("Could not confirm — check the card processor's merchant portal before retrying",
               "無法確認 — 重試前請先到收單商戶後台確認", "无法确认 — 重试前请先到收单商户后台确认");
}

QString recordFailedText() {
    return tr3("Reversed on the terminal, but recording failed — contact support",
               "終端機已反向，但記錄失敗 — 請聯絡支援", "终端机已反向，但记录失败 — 请联系支持");
}

// The promise that nothing is recorded a second time rests on recordReversal sending every try
// under the hold's key. A new key per try would make this sentence untrue.
QString retryRecordingText() {
    return tr3("The terminal gave the money back, but the main device did not answer in time, so it may not be "
               "recorded yet. Retry recording sends the same record again; if the main device already recorded it, "
               "it is not recorded a second time.",
               "終端機已退款，但主機未及時回應，可能還沒記錄。「重試記錄」會把同一筆紀錄再送一次；主機已記上的話不會再記一"
               "次。",
               "终端机已退款，但主机未及时响应，可能还没记录。「重试记录」会把同一笔纪录再发送一次；主机已记上的话不会再记一"
               "次。");
}

QString orderPart(const CardTransactionDto& sale) {
    return sale.orderNumber ? QStringLiteral(" · Order #") + QString::number(*sale.orderNumber) : QString();
}

// ---- reply facts ----

struct ReplyFacts {
    // Stays 0 when the primary gave no reply, which is how callers tell a lost connection or a
    // local error from a refusal.
    int status = 0;
    std::optional<std::string> code;
    nlohmann::json body;
};

// Rethrows the stored exception to reach its type. Only an ApiError that carries a reply fills
// anything in; other exceptions are swallowed and leave the defaults. The body is kept even when
// it holds no error text.
ReplyFacts replyFacts(const std::exception_ptr& error) {
    ReplyFacts facts;
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        if (!e.reply)
            return facts;
        facts.status = e.reply->status;
        facts.body = e.reply->json();
        if (facts.body.is_object()) {
            const auto it = facts.body.find("error");
            if (it != facts.body.end() && it->is_string())
                facts.code = it->get<std::string>();
        }
    } catch (...) {
    }
    return facts;
}

// An empty text counts as absent, so the terminal step gets no value rather than a blank address
// or transaction number.
std::optional<std::string> saleText(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? std::optional(text->toStdString()) : std::nullopt;
}

// Fills what each failure report here has in common; callers add the error, the amount, the
// terminal result or the money risk before sending it.
CardActionFailure failureOf(const CardTransactionDto& sale, ReversalType type, const char* reason,
                            obs::ObsSeverity severity) {
    CardActionFailure f;
    f.action = typeName(type);
    f.reason = reason;
    f.severity = severity;
    f.ticketId = sale.ticketId;
    f.cardTransactionId = sale.id;
    return f;
}

// A caller that gives no mounted function is taken as still shown, so its messages and steps are
// not held back.
bool shown(const CardReversalDeps& deps) { return !deps.mounted || deps.mounted(); }

// Messages end with the screen, but failure reports do not pass through here, so they are still
// sent after it has closed.
void toast(const CardReversalDeps& deps, const QString& text) {
    if (deps.errorToast && shown(deps))
        deps.errorToast(text);
}

const char* sourceOf(ReversalType type, bool cap) {
    if (cap)
        return "cardTx.refundCap";
    return type == ReversalType::voidTxn ? "cardTx.voidPreview" : "cardTx.refundPreview";
}

// Sends a failed preview one of two ways. A refusal that has a sentence is reported as a warning
// and shown; anything else goes to the money failure notifier under a source name. With the screen
// gone no sentence is looked up, so even a plain refusal takes the second way.
void reportPreviewFailure(const CardReversalDeps& deps, const std::exception_ptr& error, const CardTransactionDto& sale,
                          ReversalType type, bool cap) {
    const std::optional<QString> text =
        shown(deps) ? cardPreviewRefusalText(error, type == ReversalType::voidTxn, deps.refusals, deps.deviceName)
                    : std::nullopt;
    if (!text) {
        if (deps.moneyFailure)
            deps.moneyFailure(network::classifyMoneyFailure(error, sourceOf(type, cap)));
        return;
    }
    auto f = failureOf(sale, type, "preview_refused", obs::ObsSeverity::warning);
    f.error = error;
    reportCardActionFailure(deps.report, f);
    toast(deps, *text);
}

// The ticket id is dereferenced, so callers must have checked it. The amount goes out only with a
// refund: the sale amount that confirmAndVoid passes for a void is dropped here. A refund without
// an amount is how fetchCardRefundCap asks for the limit.
card_transactions::RefundPreviewRequest previewRequest(const CardTransactionDto& sale, ReversalType type,
                                                       const std::string& holdKey, std::optional<Money> amount) {
    card_transactions::RefundPreviewRequest r;
    r.ticketId = *sale.ticketId;
    r.kind = type == ReversalType::voidTxn ? QStringLiteral("reopen") : QStringLiteral("refund");
    if (type == ReversalType::refund)
        r.amount = amount;
    r.holdKey = holdKey;
    r.cardTransactionId = sale.id;
    return r;
}

// The card itself is in this set along with the balances. A method outside it, such as cash, makes
// previewRefusal turn the whole refund away.
bool storedValueMethod(const QString& method) {
    static const std::set<QString> kinds{QStringLiteral("credit_card"), QStringLiteral("gift_card"),
                                         QStringLiteral("egift_card"),  QStringLiteral("package"),
                                         QStringLiteral("store_credit"), QStringLiteral("online_deposit")};
    return kinds.contains(method);
}

// The refusal the preview's figures call for, if any.
std::optional<std::string> previewRefusal(const card_transactions::ReversalPreviewResult& p,
                                          const CardTransactionDto& sale, ReversalType type, Money booked) {
    // Checks run in order and a later one overwrites an earlier one, so for a refund the
    // allocation refusals win over a sale mismatch. For a void the two blocks cannot both apply:
    // the first needs a card amount above zero, the last one of zero or less.
    const Money card = p.creditCardAmount;
    std::optional<std::string> refusal;
    // Applies only when the preview gives the card sales left and some money goes to a card. No
    // single sale able to take it means the order needs more than one card; a different sale means
    // the row is out of date. A row without an order number is compared as empty text.
    if (p.cardSalesLeft && card.cents() > 0) {
        if (!p.cardReversalSale)
            refusal = "card_reversal_not_one_sale";
        else if (p.cardReversalSale->merchantOrderNo != sale.merchantOrderNo.value_or(QString()))
            refusal = "card_ref_mismatch";
    }
    // Say 50.00 is booked. Allocations of 30.00 to credit_card and 20.00 to gift_card leave
    // nothing over, so there is no refusal. If the 20.00 goes to cash, otherOut is 20.00 and the
    // answer is refund_paid_in_cash. If that line is missing, 50.00 less 30.00 leaves 20.00
    // unexplained and the answer is refund_allocation_unknown.
    if (type == ReversalType::refund) {
        Money otherOut;
        Money allocated;
        for (const auto& a : p.allocations) {
            allocated = allocated + a.amount;
            if (!storedValueMethod(a.method))
                otherOut = otherOut + a.amount;
        }
        if (otherOut.cents() > 0)
            refusal = "refund_paid_in_cash";
        else if ((booked - allocated).cents() > 0)
            refusal = "refund_allocation_unknown";
    } else if (card.cents() <= 0) {
        refusal = "void_no_card_left";
    }
    return refusal;
}

// The privilege runner takes an action without a result, so the outcome travels through the shared
// flag. The flag keeps its starting value of false when the body throws or the action never runs.
QCoro::Task<> grantedAction(std::function<QCoro::Task<bool>()> body, std::shared_ptr<bool> answer) {
    *answer = co_await body();
}

// Sends the record a single time. A void carries no amount; the repeats are made by the caller,
// which passes the same key each time.
QCoro::Task<network::ApiReply> recordOnce(std::shared_ptr<CardTransactionRepository> repository, ReversalType type,
                                          std::int64_t actor, std::optional<Json> cardReversal, std::string key,
                                          std::int64_t ticketId, Money amount) {
    if (type == ReversalType::voidTxn)
        co_return co_await repository->voidCardSale(actor, std::move(cardReversal), std::move(key), ticketId);
    co_return co_await repository->refundCardSale(actor, std::move(cardReversal), std::move(key), ticketId, amount);
}

QCoro::Task<bool> askRecordRetry(std::function<QCoro::Task<bool>(QString)> ask) {
    if (!ask)
        co_return false;
    co_return co_await ask(retryRecordingText());
}

// Missing terminal texts are written as null, while terminalIp is left out altogether when the
// terminal gave none. merchantOrderNo belongs to the reversal and origMerchantOrderNo to the sale
// it reverses, so the two must not be swapped.
Json cardReversalOf(const CardTransactionDto& sale, const terminal::PaymentResult& r, const std::string& transport,
                    Money card) {
    auto text = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); };
    Json map = Json::object();
    map["merchantOrderNo"] = r.merchantOrderNo;
    map["origMerchantOrderNo"] = sale.merchantOrderNo ? Json(sale.merchantOrderNo->toStdString()) : Json(nullptr);
    map["transNo"] = text(r.transNo);
    map["authCode"] = text(r.authCode);
    map["refNo"] = text(r.refNo);
    map["cardLast4"] = text(r.cardLast4);
    map["cardBrand"] = text(r.cardBrand);
    map["responseCode"] = text(r.responseCode);
    map["transport"] = transport;
    if (r.terminalIp)
        map["terminalIp"] = *r.terminalIp;
    // The amount is the card part that was previewed and sent to the terminal, not a figure read
    // back from the terminal's result.
    map["amount"] = card.dollars();
    return map;
}

// Offers another try after a decline, and does nothing when no dialog is wired or the screen has
// gone.
void openRetry(const CardReversalDeps& deps, const CardTransactionDto& sale, ReversalType type, const std::string& key,
               Money requested, Money card, const terminal::PaymentResult& result) {
    if (!deps.openRetryDialog || !shown(deps))
        return;
    TerminalRetry texts =
        terminalRetryTexts(type == ReversalType::voidTxn ? TerminalRetryUse::voidSale : TerminalRetryUse::refund);
    if (deps.terminal.failureText)
        texts.message = deps.terminal.failureText(result);
    texts.details = terminalRetryDetailLines(cardLabel(sale), sale.orderNumber, utils::formatCents(card.cents()));
    // Everything is captured by value because the dialog may start the retry long after this call
    // has returned. It begins again at runCardReversal, so pending work, privilege and preview are
    // all checked anew, and card serves as the expected amount: if the split has changed
    // meanwhile, the retry stops before the terminal.
    std::function<void()> retry = [deps, sale, type, key, requested, card] {
        utils::detach(runCardReversal(deps, key, sale, type, requested, card), uncaughtCardActionFailure(deps.report));
    };
    deps.openRetryDialog(std::move(texts), std::move(retry));
}

// After the terminal step (or without one): the record under the hold's key.
QCoro::Task<bool> recordReversal(CardReversalDeps deps, std::string key, CardTransactionDto sale, ReversalType type,
                                 std::int64_t actor, Money requested, std::optional<Json> cardReversal,
                                 std::optional<std::string> keptMarker) {
    // Needs a sale with a ticket, which runCardReversal has checked. A card reversal is present
    // exactly when the terminal has approved one, and that decides below how hard recording is
    // pursued and what staff are told.
    const std::int64_t ticketId = *sale.ticketId;
    const auto repository = deps.repository();
    const bool cardMoved = cardReversal.has_value();
    const auto delays = deps.commitDelays;
    const auto timers = deps.timers;
    MoneyCommitSteps<network::ApiReply> steps;
    // Handing back the hold's key, rather than making a new one, ties the record to the terminal
    // step done under that key.
    steps.makeKey = [key] { return key; };
    // There are two layers of repetition: retryTransient repeats the request after the given
    // delays, and commitUnderOneKey may run this whole step again. Both pass the same key on. Each
    // call of once makes a fresh request from the copies it holds.
    steps.commit = [repository, type, actor, cardReversal, ticketId, requested, delays, timers](std::string k) {
        std::function<QCoro::Task<network::ApiReply>()> once = [repository, type, actor, cardReversal, k, ticketId,
                                                                 requested] {
            return recordOnce(repository, type, actor, cardReversal, k, ticketId, requested);
        };
        return card_transactions::retryTransient<network::ApiReply>(std::move(once), delays, timers);
    };
    const auto mounted = deps.mounted;
    steps.ask = [ask = deps.askRetryRecording, mounted, cardMoved](std::exception_ptr) {
        // Once the terminal gave money back the question is asked wherever staff are.
        if (!cardMoved && mounted && !mounted())
            return askRecordRetry({});
        return askRecordRetry(ask);
    };
    // Without card money a closed screen ends the attempts. After a terminal approval they go on,
    // since stopping would leave the money returned but unrecorded.
    steps.mayContinue = [mounted, cardMoved] { return cardMoved || !mounted || mounted(); };

    std::exception_ptr failure;
    bool unconfirmed = false;
    try {
        co_await commitUnderOneKey(std::move(steps));
    } catch (const UnconfirmedCommit& u) {
        // An unconfirmed end that is known to be applied leaves failure empty and is handled as a
        // success below. Otherwise the failure is kept together with the unconfirmed mark, which
        // later prevents the key from being forgotten. Any other exception is a definite failure.
        if (!u.alreadyApplied) {
            failure = u.failure;
            unconfirmed = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    const std::string origMon = saleText(sale.merchantOrderNo).value_or(std::string());
    // Drops the terminal's marker and the kept key together, once nothing is left for a later
    // attempt to finish. It captures by reference, so it may only be called while this coroutine
    // is running. Without a terminal step there is no marker to clear.
    const auto settle = [&deps, &keptMarker, &origMon] {
        if (keptMarker && deps.terminal.clearKeptMarker)
            deps.terminal.clearKeptMarker(*keptMarker);
        if (deps.attempts && !origMon.empty())
            deps.attempts->forget(origMon);
    };
    // The marker and key are cleared and afterReversal runs before the screen is looked at, so
    // they happen even when it has closed. The false that follows then means only that no screen
    // is left to react; the reversal itself is recorded.
    if (!failure) {
        settle();
        if (deps.afterReversal)
            deps.afterReversal();
        if (!shown(deps))
            co_return false;
        if (deps.successToast)
            deps.successToast(tr3("Done", "完成", "完成"), 3000);
        co_return true;
    }
    const ReplyFacts facts = replyFacts(failure);
    // A refusal for good after the terminal moved money: kept as a refused card write, which the
    // unrecorded card operations show and the owner queue receives. An unconfirmed end leaves it
    // open whether the primary took it: the marker and the key stay for the next attempt.
    if (cardMoved && !unconfirmed && facts.status >= 400 && facts.status <= 499 && facts.status != 401 &&
        facts.status != 403 && facts.status != 408 && facts.status != 429 && deps.recordRefusedCardWrite) {
        // A 409 or 422 lands here. A 401, 403, 408 or 429 does not, because the same request may
        // still be accepted later; for those the marker and key stay. So does a failure without a
        // reply, whose status is 0.
        sync::RefusedCardWriteRecord record;
        record.method = type == ReversalType::voidTxn ? "PATCH" : "POST";
        // For ticket 12 a void is filed as PATCH /api/tickets/12/reopen and a refund as POST
        // /api/tickets/12/refunds.
        record.path = "/api/tickets/" + std::to_string(ticketId) + (type == ReversalType::voidTxn ? "/reopen" : "/refunds");
        nlohmann::json body = nlohmann::json::object();
        if (type == ReversalType::refund) {
            body["kind"] = "amount";
            body["target"] = "original";
            body["amount"] = requested.dollars();
            body["reason"] = "card_refund";
        } else {
            body["reason"] = "card_void";
        }
        body["actorStaffId"] = actor;
        // The reversal is built as ordered JSON while the record's body is plain JSON, a different
        // type, so it is converted by way of its text.
        body["cardReversal"] = nlohmann::json::parse(cardReversal->dump());
        record.body = std::move(body);
        record.idempotencyKey = key;
        record.status = facts.status;
        record.errorCode = facts.code;
        deps.recordRefusedCardWrite(std::move(record));
        // Comes after the refused write is handed over: if that call throws, the marker and the
        // key are still there for another attempt.
        settle();
    }
    auto f = failureOf(sale, type, "record_failed", obs::ObsSeverity::error);
    f.error = failure;
    f.merchantOrderNo = origMon.empty() ? std::nullopt : std::optional(origMon);
    // Money is at risk only when the terminal has paid back something the primary has not
    // confirmed as recorded.
    f.moneyRisk = cardMoved;
    reportCardActionFailure(deps.report, f);
    if (!shown(deps))
        co_return false;
    std::optional<QString> text;
    // After a terminal approval the wording comes from the whole failure. Without one, the
    // primary's code may have a deposit sentence of its own; card_reversal_in_progress is excluded
    // from that lookup.
    if (cardMoved) {
        if (deps.refusals.record)
            text = deps.refusals.record(failure);
    } else if (facts.code && *facts.code != "card_reversal_in_progress" && deps.refusals.deposit) {
        text = deps.refusals.deposit(*facts.code, facts.body);
    }
    toast(deps, text.value_or(recordFailedText()));
    co_return false;
}

// Runs with the privilege held. The order matters: staff, terminal and a fresh preview are checked
// first, the key is kept next, and only then is the terminal asked to move money. The screen is
// checked at the start because asking for the privilege can take a while.
QCoro::Task<bool> reverseInside(CardReversalDeps deps, std::string key, CardTransactionDto sale, ReversalType type,
                                Money requested, Money expectedCard) {
    if (!shown(deps))
        co_return false;
    const std::optional<std::int64_t> actor = deps.signedInStaff ? deps.signedInStaff() : std::nullopt;
    if (!actor)
        co_return false;
    if (!deps.terminal.hasTerminal || !deps.terminal.hasTerminal()) {
        reportCardActionFailure(deps.report, failureOf(sale, type, "no_terminal", obs::ObsSeverity::warning));
        co_return false;
    }
    // The earlier preview was made before the confirmation and the privilege prompt, so the split
    // is asked for again right before money moves.
    const std::optional<CardReversalOutcome> outcome =
        co_await previewCardReversal(deps, key, sale, type, requested);
    if (!outcome || !shown(deps))
        co_return false;
    // One cent in either direction is enough to stop: confirmed 45.00 and now 44.99 gives a
    // difference of 1 after abs. Staff agreed to one exact amount, so a new one needs a new
    // confirmation.
    if (std::abs((outcome->card - expectedCard).cents()) > 0) {
        auto f = failureOf(sale, type, "card_amount_changed", obs::ObsSeverity::warning);
        f.cardAmount = outcome->card.dollars();
        reportCardActionFailure(deps.report, f);
        toast(deps, tr3("The card amount changed since you confirmed. Nothing was sent to the terminal. Check it and "
                        "try again.",
                        "確認後卡片金額已變更。未送出到刷卡機。請檢查後再試一次。",
                        "确认后卡片金额已变更。未发送到刷卡机。请检查后再试一次。"));
        co_return false;
    }
    const Money card = outcome->card;
    // A refund that goes wholly to balances such as a gift card has no card part, so it is
    // recorded without a terminal step or a kept key. A void does not get here, since
    // previewRefusal turns away one with no card money.
    if (card.cents() <= 0) {
        const bool recorded =
            co_await recordReversal(deps, key, sale, type, *actor, requested, std::nullopt, std::nullopt);
        co_return recorded;
    }
    const std::string origMon = saleText(sale.merchantOrderNo).value_or(std::string());
    // Must be worked out before the key is kept below; afterwards the stored key would equal this
    // one every time and a leftover from an earlier attempt could not be told from a new one.
    const bool reused = deps.attempts && deps.attempts->keyFor(origMon, type) == key;
    // Kept before the terminal is asked: a crash from here on leaves the key for the next attempt.
    if (deps.attempts)
        deps.attempts->keep(origMon, type, key, *sale.ticketId);
    const QString purpose = type == ReversalType::voidTxn ? QStringLiteral("card_tx_void") : QStringLiteral("card_tx_refund");
    const CardReversalStepResult held =
        co_await deps.terminal.reverse(card, QString::fromStdString(key), origMon, saleText(sale.terminalIp),
                                       saleText(sale.transNo), purpose, *sale.ticketId, type);
    if (held.refusal) {
        // A refused hold moved nothing under this attempt; an earlier attempt's key stays with its marker.
        if (!reused && deps.attempts)
            deps.attempts->forget(origMon);
        toast(deps, *held.refusal);
        co_return false;
    }
    // Neither a refusal nor a result is treated like a refused hold, only without a message: a key
    // first kept by this attempt goes, a reused one stays.
    if (!held.result) {
        if (!reused && deps.attempts)
            deps.attempts->forget(origMon);
        co_return false;
    }
    const terminal::PaymentResult& result = *held.result;
    // Unknown and declined part ways here. After an unknown result the money may have moved, so
    // the kept key stays and the next attempt of this type continues under it; no retry dialog is
    // offered. A decline forgets the key and opens one.
    if (!result.approved()) {
        auto f = failureOf(sale, type, result.unknown() ? "unconfirmed" : "declined", obs::ObsSeverity::error);
        f.result = result;
        f.moneyRisk = result.unknown();
        f.cardAmount = card.dollars();
        reportCardActionFailure(deps.report, f);
        if (result.unknown()) {
            toast(deps, unconfirmedText());
        } else {
            // The driver gave the hold back; the retry starts again under the same key.
            if (deps.attempts)
                deps.attempts->forget(origMon);
            openRetry(deps, sale, type, key, requested, card, result);
        }
        co_return false;
    }
    const std::string transport = deps.terminal.transport ? deps.terminal.transport() : std::string("none");
    const Json cardReversal = cardReversalOf(sale, result, transport, card);
    // The approval is recorded even when the screen has gone meanwhile; only its messages are left out.
    const bool recorded = co_await recordReversal(deps, key, sale, type, *actor, requested, cardReversal,
                                                  result.merchantOrderNo);
    co_return recorded;
}

} // namespace

// Prefers the key a former attempt left for this sale and type, so that attempt is continued
// rather than a second one started beside it. The caller must pass the chosen key to every later
// step.
std::string cardReversalAttemptKey(const CardReversalDeps& deps, const CardTransactionDto& sale, ReversalType type) {
    if (deps.attempts && sale.merchantOrderNo)
        if (auto kept = deps.attempts->keyFor(sale.merchantOrderNo->toStdString(), type))
            return *kept;
    return deps.makeHoldKey ? deps.makeHoldKey() : card_transactions::newCardReversalHoldKey();
}

// An empty answer tells reportPreviewFailure that there is no sentence for this failure and that
// it belongs with the money failures.
std::optional<QString> cardPreviewRefusalText(const std::exception_ptr& error, bool isVoid,
                                              const CardReversalRefusalTexts& refusals,
                                              const DeviceNameLookup& deviceName) {
    const ReplyFacts facts = replyFacts(error);
    if (facts.status == 0)
        return std::nullopt;
    // Codes are looked up only for 409 and 404. A 404 has a sentence only for no_card_sale; with
    // any other code, or none, it is not treated as a refusal.
    const std::optional<std::string> code =
        facts.status == 409 || facts.status == 404 ? mutationErrorCode(error) : std::nullopt;
    if (facts.status == 404)
        return code == "no_card_sale" ? refusalCodeText(*code, isVoid) : std::nullopt;
    if (code) {
        // These codes get the wording made for a single card transaction. Other codes go on to the
        // shared refusal texts, as does ticket_not_completed when the request is a refund.
        static const std::set<std::string> own{"card_ref_mismatch",    "card_reversal_not_one_sale",
                                               "reopen_not_supported", "card_already_settled",
                                               "no_card_payment",      "reopen_card_paid_out",
                                               "deposit_surplus_booked"};
        if (own.contains(*code) || (isVoid && *code == "ticket_not_completed"))
            return refusalCodeText(*code, isVoid);
    }
    return refusals.preview ? refusals.preview(error, deviceName) : std::nullopt;
}

// Asks for a refund preview without an amount and returns only the most the card can take back.
// Every way of not knowing the limit gives nothing, so a caller must not read an empty answer as
// zero.
QCoro::Task<std::optional<Money>> fetchCardRefundCap(CardReversalDeps deps, std::string holdKey,
                                                     CardTransactionDto sale) {
    if (!sale.ticketId)
        co_return std::nullopt;
    card_transactions::ReversalPreviewResult preview;
    try {
        preview = co_await deps.repository()->previewReversal(
            previewRequest(sale, ReversalType::refund, holdKey, std::nullopt));
    } catch (...) {
        reportPreviewFailure(deps, std::current_exception(), sale, ReversalType::refund, true);
        co_return std::nullopt;
    }
    // The test is for presence, not size: a limit of 0.00 is returned as an answer, while a
    // missing one leads to the request to update the main device.
    if (preview.maxCardRefund)
        co_return preview.maxCardRefund;
    reportCardActionFailure(deps.report, failureOf(sale, ReversalType::refund, "refund_cap_missing",
                                                   obs::ObsSeverity::warning));
    toast(deps, refundCapMissingText());
    co_return std::nullopt;
}

// Used before the confirmation and again in reverseInside. An empty answer means the attempt ends:
// failures and refusals have been reported by then, and a sale without a ticket ends quietly.
QCoro::Task<std::optional<CardReversalOutcome>> previewCardReversal(CardReversalDeps deps, std::string holdKey,
                                                                    CardTransactionDto sale, ReversalType type,
                                                                    std::optional<Money> requested) {
    if (!sale.ticketId)
        co_return std::nullopt;
    card_transactions::ReversalPreviewResult preview;
    try {
        preview = co_await deps.repository()->previewReversal(previewRequest(sale, type, holdKey, requested));
    } catch (...) {
        reportPreviewFailure(deps, std::current_exception(), sale, type, false);
        co_return std::nullopt;
    }
    CardReversalOutcome outcome;
    outcome.card = preview.creditCardAmount;
    // For a void the booked figure is the card part. For a refund it is the primary's
    // refundAmount, else the requested amount, else zero: a 50.00 refund with 30.00 on the card
    // has booked 50.00 and card 30.00.
    outcome.booked = type == ReversalType::voidTxn ? outcome.card
                                                   : preview.refundAmount.value_or(requested.value_or(Money()));
    if (const auto refusal = previewRefusal(preview, sale, type, outcome.booked)) {
        auto f = failureOf(sale, type, refusal->c_str(), obs::ObsSeverity::warning);
        f.cardAmount = outcome.card.dollars();
        reportCardActionFailure(deps.report, f);
        if (auto text = refusalCodeText(*refusal, type == ReversalType::voidTxn))
            toast(deps, *text);
        co_return std::nullopt;
    }
    co_return outcome;
}

// Carries a void from the first preview through the question to the reversal. True comes back only
// when it was recorded and the screen was still shown at the end.
QCoro::Task<bool> confirmAndVoid(CardReversalDeps deps, std::function<bool()> movedOn, std::function<void(bool)> fetching,
                                 CardTransactionDto sale) {
    if (!sale.fullyReversed) {
        reportCardActionFailure(deps.report,
                                failureOf(sale, ReversalType::voidTxn, "old_primary", obs::ObsSeverity::warning));
        toast(deps, oldPrimaryVoidText());
        co_return false;
    }
    const std::string key = cardReversalAttemptKey(deps, sale, ReversalType::voidTxn);
    if (fetching)
        fetching(true);
    std::optional<CardReversalOutcome> outcome;
    // Request failures are already handled inside previewCardReversal. This catch covers whatever
    // else escapes, so that fetching is switched off before the exception travels on and the
    // caller is not left showing a running request.
    try {
        outcome = co_await previewCardReversal(deps, key, sale, ReversalType::voidTxn, sale.amount);
    } catch (...) {
        if (fetching)
            fetching(false);
        throw;
    }
    if (fetching)
        fetching(false);
    // The screen may have closed, or movedOn may have become true, while the preview was under
    // way; the question would then concern a sale no longer in front of staff.
    if (!outcome || !shown(deps) || (movedOn && movedOn()))
        co_return false;
    const QString card = utils::formatMoney(outcome->card.dollars());
    const QString n = sale.orderNumber ? QString::number(*sale.orderNumber) : QString();
    TransactionConfirm c;
    c.destructive = true;
    c.title = sale.orderNumber ? tr3("Void transaction for Order #" + n + "?", "要作廢訂單 #" + n + " 的這筆交易嗎？",
                                     "要作废订单 #" + n + " 的这笔交易吗？")
                               : tr3("Void this transaction?", "要作廢這筆交易嗎？", "要作废这笔交易吗？");
    c.subtitle = cardLabel(sale) + orderPart(sale);
    c.amountLine = tr3("Transaction total  ", "交易總額  ", "交易总额  ") + card;
    const QString tip = sale.effectiveTip ? utils::formatMoney(sale.effectiveTip->dollars()) : QStringLiteral("—");
    c.detailLine = tr3("Tip " + tip + " · Current batch", "小費 " + tip + "．目前批次", "小费 " + tip + "．目前批次");
    c.note = tr3("This removes the " + card + " sale from the open batch. This action can't be undone.",
                 "這會將這筆 " + card + " 的交易從目前批次移除，此操作無法復原。",
                 "这会将这笔 " + card + " 的交易从目前批次移除，此操作无法复原。");
    c.confirmLabel = tr3("Void Transaction", "作廢交易", "作废交易");
    // Starts as false, so without a confirm function nothing is voided.
    bool confirmed = false;
    if (deps.confirm)
        confirmed = co_await deps.confirm(std::move(c));
    if (!confirmed || !shown(deps))
        co_return false;
    // The confirmed card amount is passed twice: as the requested amount, which the preview
    // request leaves out for a void, and as the expected amount that reverseInside compares with
    // its fresh preview.
    const bool recorded = co_await runCardReversal(deps, key, sale, ReversalType::voidTxn, outcome->card, outcome->card);
    co_return recorded;
}

// The common entry for voids and refunds, and for the retry after a decline. Work still unrecorded
// on this device blocks it before the privilege is asked for, so staff do not enter a PIN for
// something that cannot start.
QCoro::Task<bool> runCardReversal(CardReversalDeps deps, std::string holdKey, CardTransactionDto sale,
                                  ReversalType type, Money requested, Money expectedCard) {
    if (!sale.ticketId)
        co_return false;
    if (deps.localPending) {
        std::optional<QString> pending;
        try {
            pending = co_await deps.localPending(*sale.ticketId);
        } catch (...) {
            // Not knowing counts as pending: no card refund starts while one may be unrecorded.
            pending = giftCardPendingText();
        }
        if (pending) {
            toast(deps, *pending);
            co_return false;
        }
    }
    if (!deps.withPrivilege)
        co_return false;
    // Shared rather than local by reference, because the action is handed to the privilege runner
    // and holds its own share of the flag.
    auto answer = std::make_shared<bool>(false);
    std::function<QCoro::Task<bool>()> body = [deps, holdKey, sale, type, requested, expectedCard] {
        return reverseInside(deps, holdKey, sale, type, requested, expectedCard);
    };
    std::function<QCoro::Task<>()> action = [body, answer] { return grantedAction(body, answer); };
    const Permission permission = type == ReversalType::voidTxn ? Permission::voidTicket : Permission::refundOrder;
    const bool granted = co_await deps.withPrivilege(permission, std::move(action));
    // Granted alone says nothing about the reversal: the action may have been allowed and then
    // declined or left unrecorded. Both must be true.
    co_return granted && *answer;
}

// Only words the question and sends nothing. It expects an outcome from previewCardReversal, which
// has already refused refunds that pay out another way, such as cash.
TransactionConfirm cardRefundConfirm(const CardTransactionDto& sale, const CardReversalOutcome& outcome) {
    const QString booked = utils::formatMoney(outcome.booked.dollars());
    const QString card = utils::formatMoney(outcome.card.dollars());
    const QString n = sale.orderNumber ? QString::number(*sale.orderNumber) : QString();
    const QString label = cardLabel(sale);
    TransactionConfirm c;
    c.destructive = true;
    c.title = sale.orderNumber ? tr3("Refund transaction for Order #" + n + "?", "要退款訂單 #" + n + " 的這筆交易嗎？",
                                     "要退款订单 #" + n + " 的这笔交易吗？")
                               : tr3("Refund this transaction?", "要退款這筆交易嗎？", "要退款这笔交易吗？");
    c.subtitle = label + orderPart(sale);
    c.amountLine = tr3("Refund total  ", "退款總額  ", "退款总额  ") + booked;
    const QString total = utils::formatMoney(sale.amount.dollars());
    c.detailLine = tr3("Original sale total  ", "原始交易總額  ", "原始交易总额  ") + total;
    // What the card does not take back: booked 50.00 and card 30.00 leave 20.00, and the note
    // names both destinations. With booked equal to card the rest is zero and the note speaks of
    // the card alone.
    const Money rest = outcome.booked - outcome.card;
    if (rest.cents() > 0) {
        const QString r = utils::formatMoney(rest.dollars());
        c.note = tr3(card + " will be refunded to " + label + ", and " + r +
                         " goes back to the customer's gift card, package or store credit balance.",
                     card + " 將退還到 " + label + "，" + r + " 退回顧客的禮品卡、套票或儲值金餘額。",
                     card + " 将退还到 " + label + "，" + r + " 退回顾客的礼品卡、套票或储值金余额。");
    } else {
        c.note = tr3(card + " will be refunded to " + label + ". A separate refund transaction will be added to History.",
                     card + " 將退還到 " + label + "，History 會新增一筆獨立的退款交易紀錄。",
                     card + " 将退还到 " + label + "，History 会新增一笔独立的退款交易纪录。");
    }
    c.confirmLabel = tr3("Refund ", "退款 ", "退款 ") + booked;
    return c;
}

} // namespace glimmerpad
