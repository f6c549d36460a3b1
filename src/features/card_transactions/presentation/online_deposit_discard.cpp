/*
 * Runs the removal of a damaged deposit refund record as a chain of coroutines, with every outside
 * effect reached through the caller's ports. Control passes from the privilege port into a guard
 * and then the flow: preview, question, removal, view refresh, closing message. Bill deposit
 * failures from either server call come back to the guard, which turns them into a result and a
 * toast. The texts are built by functions that depend only on their arguments, so the warning
 * before the removal and the advice after it follow the same rules.
 */
#include "features/card_transactions/presentation/online_deposit_discard.h"

#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::card_transactions {

namespace {

QString billText(std::int64_t bill) { return QString::number(bill); }

// Amounts stay whole cents until this point; 1250 goes to formatMoney as 12.5.
QString cents(std::int64_t value) { return formatMoney(double(value) / 100.0); }

// The text after the discard, none when the success toast says enough.
std::optional<QString> afterDiscardText(const DepositDiscardView& reply, std::optional<std::int64_t> bill,
                                        const std::optional<QString>& bookingId) {
    // A known bill always gets its next step, even when the cloud answered, because the bill still
    // has to be refunded or voided again. Without a bill, only an unchecked cloud calls for a
    // warning.
    if (bill)
        return depositProofNextStep(reply, *bill, bookingId, true);
    if (reply.cloudChecked)
        return std::nullopt;
    return tr3("Record discarded. Do not refund this deposit again until the cloud is reachable and you have checked its "
               "status in Online Transactions.",
               "紀錄已刪除。在雲端恢復、並在「線上交易」確認這筆定金的狀態之前，不要再次退款。",
               "记录已删除。在云端恢复、并在「线上交易」确认这笔定金的状态之前，不要再次退款。");
}

// Wraps one server call so that setSending(false) follows setSending(true) whether the call
// returns or throws. Both callables are taken by value, so they live in the coroutine frame while
// the call is suspended.
QCoro::Task<DepositDiscardView> sending(std::function<void(bool)> setSending,
                                        std::function<QCoro::Task<DepositDiscardView>()> call) {
    if (setSending)
        setSending(true);
    // The exception is held here so the busy state is cleared first, then rethrown with its type
    // intact, which discardGuarded needs to recognise it.
    std::exception_ptr failure;
    DepositDiscardView view;
    try {
        view = co_await call();
    } catch (...) {
        failure = std::current_exception();
    }
    if (setSending)
        setSending(false);
    if (failure)
        std::rethrow_exception(failure);
    co_return view;
}

// A caller that sets no shown port counts as still on screen.
bool stillShown(const DepositDiscardPorts& ports) { return !ports.shown || ports.shown(); }

QCoro::Task<bool> discardFlow(DepositDiscardPorts ports, std::optional<QString> bookingId,
                              std::optional<std::int64_t> proofTicketId, std::function<void(bool)> setSending) {
    // The privilege step may have waited for a manager's PIN, so the view can be gone before the
    // flow starts. The same check follows each server call, since the view can also close while
    // one is pending.
    if (!stillShown(ports))
        co_return false;
    const std::shared_ptr<OnlineDepositsRepository> repository = ports.repository;
    // The preview runs before the question, so staff decide with the cloud's current answer in
    // front of them; it uses the same two ids as the removal.
    std::function<QCoro::Task<DepositDiscardView>()> preview = [repository, bookingId, proofTicketId] {
        return repository->previewDiscard(bookingId, proofTicketId);
    };
    const DepositDiscardView cloud = co_await sending(setSending, std::move(preview));
    if (!stillShown(ports))
        co_return false;
    // The bill named by the server wins over the caller's ticket id. With neither, the question
    // leaves out the next step for the bill.
    const std::optional<std::int64_t> bill = cloud.ticketId ? cloud.ticketId : proofTicketId;
    DepositDiscardConfirm question = depositDiscardConfirm(cloud, bill, bookingId, ports.statusLabel);
    // Without a way to ask there is no consent, so nothing is removed.
    if (!ports.confirm)
        co_return false;
    const bool confirmed = co_await ports.confirm(std::move(question));
    if (!confirmed)
        co_return false;
    std::function<QCoro::Task<DepositDiscardView>()> remove = [repository, bookingId, proofTicketId] {
        return repository->discard(bookingId, proofTicketId);
    };
    const DepositDiscardView reply = co_await sending(setSending, std::move(remove));
    // This comes before the shown check because the record is already gone: other deposit views
    // must reload even if this one was closed meanwhile.
    if (ports.refreshDepositViews)
        ports.refreshDepositViews();
    // Closing the view now only skips the message; the result stays true because the removal
    // happened.
    if (!stillShown(ports))
        co_return true;
    // The next step is worked out again from the removal's own reply, as the cloud may have become
    // reachable or changed since the preview. The bill from the preview fills in when the reply
    // names none.
    const std::optional<QString> next = afterDiscardText(reply, reply.ticketId ? reply.ticketId : bill, bookingId);
    if (!next) {
        if (ports.toastSuccess)
            ports.toastSuccess(tr3("Damaged record discarded.", "已刪除損壞的紀錄。", "已删除损坏的记录。"));
    } else if (ports.showNextStep) {
        co_await ports.showNextStep(*next);
    }
    co_return true;
}

// The failure's event, the views refreshed when the record is gone already, and what staff see.
bool answerFailure(const DepositDiscardPorts& ports, const DepositBillRefundException& e,
                   const std::optional<QString>& bookingId, std::optional<std::int64_t> proofTicketId) {
    const std::string name = depositBillRefundErrorName(e.kind);
    // Reported before the kinds are told apart, so a record that turned out to be gone is logged
    // as well.
    if (ports.report) {
        obs::ObsEventDraft d;
        d.type = "error";
        d.severity = obs::ObsSeverity::warning;
        d.message = "online deposit discard failed: " + name;
        d.context["reason"] = "online_deposit_discard_failed";
        d.context["error"] = name;
        if (bookingId)
            d.context["bookingId"] = bookingId->toStdString();
        if (proofTicketId)
            d.context["proofTicketId"] = *proofTicketId;
        d.error = std::make_exception_ptr(e);
        ports.report(std::move(d));
    }
    // These two kinds mean there is no record left to remove, for example because another device
    // was faster. That is answered as success with a refresh, so the stale row can leave the list.
    if (e.kind == DepositBillRefundError::intentNotFound || e.kind == DepositBillRefundError::proofNotFound) {
        if (ports.refreshDepositViews)
            ports.refreshDepositViews();
        if (stillShown(ports) && ports.toastSuccess)
            ports.toastSuccess(tr3("Nothing is pending.", "沒有待處理的退款。", "没有待处理的退款。"));
        return true;
    }
    // The toast needs both ports: one to word the failure and one to show it. The false result is
    // returned either way.
    if (stillShown(ports) && ports.toastError && ports.errorText)
        ports.toastError(ports.errorText(e));
    return false;
}

// Only DepositBillRefundException is turned into an answer; any other exception passes through to
// the caller of the whole task.
QCoro::Task<bool> discardGuarded(DepositDiscardPorts ports, std::optional<QString> bookingId,
                                 std::optional<std::int64_t> proofTicketId, std::function<void(bool)> setSending) {
    // A copy of the exception outlives the catch block, so the answer is given after the handler
    // has ended.
    std::optional<DepositBillRefundException> refused;
    bool result = false;
    try {
        // ports is copied rather than moved because answerFailure still needs it after a failure.
        result = co_await discardFlow(ports, bookingId, proofTicketId, std::move(setSending));
    } catch (const DepositBillRefundException& e) {
        refused = e;
    }
    if (refused)
        co_return answerFailure(ports, *refused, bookingId, proofTicketId);
    co_return result;
}

} // namespace

// The order of the tests decides the advice. No booking comes first, since then there is no cloud
// deposit to wait for; an unchecked cloud comes next, because redoing the refund could return the
// money twice. Only after that is the status trusted.
QString depositProofNextStep(const DepositDiscardView& cloud, std::int64_t bill, const std::optional<QString>& bookingId,
                             bool afterDiscard) {
    const QString n = billText(bill);
    if (!bookingId)
        return tr3(QStringLiteral("This bill has no online booking, so there is no cloud deposit to check. Redo the refund "
                                  "or void of bill #") +
                       n + QStringLiteral("; if the customer paid a deposit online, confirm with the payment processor first."),
                   QStringLiteral("這張帳單沒有線上預約，雲端沒有定金可查。請重做帳單 #") + n +
                       QStringLiteral(" 的退款或作廢；如果客人曾在線上付過定金，請先向付款處理商確認。"),
                   QStringLiteral("这张账单没有线上预约，云端没有定金可查。请重做账单 #") + n +
                       QStringLiteral(" 的退款或作废；如果客人曾在线上付过定金，请先向支付处理商确认。"));
    if (!cloud.cloudChecked)
        return tr3(QStringLiteral("Do not redo the refund or void of bill #") + n +
                       QStringLiteral(" yet. First wait until the cloud is reachable and check this deposit's status in "
                                      "Online Transactions; only then refund or void the bill again."),
                   QStringLiteral("先不要重做帳單 #") + n +
                       QStringLiteral(" 的退款或作廢。請等雲端恢復，並在「線上交易」確認這筆定金的狀態後，再重新退款或作廢。"),
                   QStringLiteral("先不要重做账单 #") + n +
                       QStringLiteral(" 的退款或作废。请等云端恢复，并在「线上交易」确认这笔定金的状态后，再重新退款或作废。"));
    const QString status = cloud.cloudStatus.value_or(QString());
    // The refunding status counts as returned too, so staff redo only the card or cash part and
    // the deposit isn't paid back a second time.
    if (status == QLatin1String("refunding") || status == QLatin1String("refunded") ||
        status == QLatin1String("refunded_externally"))
        return tr3(QStringLiteral("The deposit was already returned by the cloud. Redo the refund or void of bill #") + n +
                       QStringLiteral(" for the card or cash part only; reports will differ by the deposit amount until "
                                      "reviewed."),
                   QStringLiteral("雲端已經退還了這筆定金。請只對帳單 #") + n +
                       QStringLiteral(" 的刷卡或現金部分重做退款或作廢；在核對之前，報表會和實際相差定金的金額。"),
                   QStringLiteral("云端已经退还了这笔定金。请只对账单 #") + n +
                       QStringLiteral(" 的刷卡或现金部分重做退款或作废；在核对之前，报表会和实际相差定金的金额。"));
    // What remains is a checked deposit without a cloud refund, so the whole bill can be redone.
    // The flag only changes the wording: before the removal it is a step to come, afterwards one
    // to do now.
    if (afterDiscard)
        return tr3(QStringLiteral("Now refund or void bill #") + n +
                       QStringLiteral(" again. Until then the bill still shows the deposit as paid."),
                   QStringLiteral("請現在對帳單 #") + n + QStringLiteral(" 重新退款或作廢。完成之前，帳單上的定金仍顯示為已付。"),
                   QStringLiteral("请现在对账单 #") + n + QStringLiteral(" 重新退款或作废。完成之前，账单上的定金仍显示为已付。"));
    return tr3(QStringLiteral("After discarding, refund or void bill #") + n + QStringLiteral(" again."),
               QStringLiteral("刪除後，請再對帳單 #") + n + QStringLiteral(" 重新退款或作廢一次。"),
               QStringLiteral("删除后，请再对账单 #") + n + QStringLiteral(" 重新退款或作废一次。"));
}

DepositDiscardConfirm depositDiscardConfirm(const DepositDiscardView& cloud, std::optional<std::int64_t> bill,
                                            const std::optional<QString>& bookingId,
                                            const std::function<QString(const QString&)>& statusLabel) {
    DepositDiscardConfirm c;
    c.title = tr3("Discard the damaged refund record?", "要刪除損壞的退款紀錄嗎？", "要删除损坏的退款记录吗？");
    c.subtitle = tr3("What the cloud says", "雲端目前的狀態", "云端目前的状态");
    // Reaching the cloud isn't enough: it must also have returned a status, otherwise the state is
    // shown as unknown.
    const bool answered = cloud.cloudChecked && cloud.cloudStatus;
    // Without a label function the raw status code is shown.
    c.amountLine = answered ? (statusLabel ? statusLabel(*cloud.cloudStatus) : *cloud.cloudStatus)
                            : tr3("Could not check", "無法確認", "无法确认");
    // An absent refund amount and one below 1 cent both read as no refund; 2000 gives the refunded
    // line with 20.0 formatted as money.
    if (!answered)
        c.detailLine = tr3("The cloud could not be reached, or this deposit was not found there, so its state is unknown.",
                           "連不上雲端，或雲端找不到這筆定金，所以不知道目前的狀態。",
                           "连不上云端，或云端找不到这笔定金，所以不知道目前的状态。");
    else if (!cloud.cloudRefundCents || *cloud.cloudRefundCents < 1)
        c.detailLine = tr3("The cloud shows no refund for this deposit.", "雲端顯示這筆定金沒有退款。",
                           "云端显示这笔定金没有退款。");
    else
        c.detailLine = tr3(QStringLiteral("Refunded so far: ") + cents(*cloud.cloudRefundCents),
                           QStringLiteral("已退款：") + cents(*cloud.cloudRefundCents),
                           QStringLiteral("已退款：") + cents(*cloud.cloudRefundCents));
    c.note = cloud.cloudChecked
                 ? tr3("Only the damaged record on this POS is removed. Nothing is refunded or charged.",
                       "只會刪除這台 POS 上損壞的紀錄，不會退款，也不會扣款。",
                       "只会删除这台 POS 上损坏的记录，不会退款，也不会扣款。")
                 : tr3("Careful: this deposit's cloud state is unknown. It may already have been refunded. You may discard "
                       "the record, but do not redo any refund or void until the cloud is reachable and you have checked "
                       "this deposit's status in Online Transactions.",
                       "注意：不知道這筆定金在雲端的狀態，它可能已經退款了。可以刪除紀錄，但在雲端恢復、並在「線上交易」確認這筆定金的狀態之前，不要重做任何退款或作廢。",
                       "注意：不知道这笔定金在云端的状态，它可能已经退款了。可以删除记录，但在云端恢复、并在「线上交易」确认这笔定金的状态之前，不要重做任何退款或作废。");
    // The flag is false because this text is shown before anything has been removed.
    if (bill)
        c.note += QStringLiteral("\n\n") + depositProofNextStep(cloud, *bill, bookingId, false);
    c.confirmLabel = tr3("Discard damaged record", "刪除損壞的紀錄", "删除损坏的记录");
    c.destructive = true;
    return c;
}

QCoro::Task<bool> discardDamagedDepositRecord(DepositDiscardPorts ports, std::optional<QString> bookingId,
                                              std::optional<std::int64_t> corruptProofTicketId,
                                              std::function<void(bool)> setSending) {
    // Without the privilege port the flow can't be authorised, so it doesn't run at all.
    if (!ports.withRefundPrivilege)
        co_return false;
    // The lambda owns copies of all it needs, since the port may run it later, and discardGuarded
    // takes its arguments by value, so the running task doesn't depend on the lambda staying
    // alive.
    std::function<QCoro::Task<bool>()> flow = [ports, bookingId, corruptProofTicketId, setSending] {
        return discardGuarded(ports, bookingId, corruptProofTicketId, setSending);
    };
    const bool result = co_await ports.withRefundPrivilege(std::move(flow));
    co_return result;
}

} // namespace glimmerpad::card_transactions
