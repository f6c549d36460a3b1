/*
 * Turns classified money failures and online deposit errors into one sentence in the active
 * language, and shows the money failures as error toasts. A MoneyFailure is judged in a fixed
 * order: two error codes with texts of their own, then the flags saying that an earlier step was
 * saved, then the bare cause. Deposit errors take a separate path, a switch over the error whose
 * wording can depend on where it is read. The texts depend on nothing but the arguments and the
 * language; the one thing kept between calls is the listener's pointer to its toast.
 */
#include "shared/ui/money_failure_message.h"

#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

namespace glimmerpad {

namespace {

// One text in English, Traditional Chinese and Simplified Chinese, in the order tr3 takes them.
// The pointers are not owned: they are filled with string literals, which outlive any call.
struct Three {
    const char* en;
    const char* hant;
    const char* hans;
};

// The literals are decoded as UTF-8 because the Chinese texts, and the dashes in the English ones,
// don't fit in ASCII.
QString pick(const Three& t) {
    return tr3(QString::fromUtf8(t.en), QString::fromUtf8(t.hant), QString::fromUtf8(t.hans));
}

// A text with the server's code in the middle.
QString pickWithCode(const Three& before, const Three& after, const QString& code) {
    // Each language brings its own head and tail around the code. With the code "locked", the
    // English refusal reads "The main device refused this change (locked). Nothing was changed."
    // The code is joined on as it is, so a percent sign in it is not taken for a placeholder.
    return pick(before) + code + pick(after);
}

} // namespace

QString messageFor(const MoneyFailure& f) {
    using Cause = MoneyFailure::Cause;
    // This code and the next are tested before the cause and the saved flags, so their texts win
    // whatever those say. They tell the cashier what to correct on the ticket, which the general
    // texts can't.
    if (f.errorCode == QLatin1String("certificate_not_a_package"))
        return pick({"This ticket sells a Gift Certificate as a package. Remove that line from the ticket.",
                     "此單把服務券當作套餐販售，請從單上移除該項目。",
                     "此单把服务券当作套餐销售，请从单上移除该项目。"});
    if (f.errorCode == QLatin1String("certificate_mixed_tax_exempt"))
        return pick({"A Gift Certificate sold with other items can't be tax exempt, so Tax exempt was turned off. "
                     "Check the new total before taking payment.",
                     "服務券與其他品項同單時不能免稅，已關閉免稅，收款前請確認新的總額。",
                     "服务券与其他品项同单时不能免税，已关闭免税，收款前请确认新的总额。"});
    // The code is quoted only for a rejection that has one; with a time-out or an unreachable
    // device it is ignored.
    const bool withCode = f.cause == Cause::Rejected && !f.errorCode.isEmpty();
    // A rejection without a code is handled as Unknown, since the Rejected texts would otherwise
    // show an empty pair of brackets. All three switches below use this local cause, so reading
    // f.cause there would bring the empty brackets back.
    const Cause cause = f.cause == Cause::Rejected && !withCode ? Cause::Unknown : f.cause;

    // Tested before changeSaved because it says more: with both flags set, the cashier has to
    // learn that the latest change is missing, and the changeSaved texts would say that it was
    // saved.
    if (f.laterChangeDropped) {
        switch (cause) {
        case Cause::PrimaryUnreachable:
            return pick({"Your latest change wasn't made — can't reach the main device. An earlier step was saved, but "
                         "the amount isn't refreshed.",
                         "最新的變更沒有生效——連不上主機。先前的步驟已儲存，但金額未能更新。",
                         "最新的变更没有生效——连不上主机。先前的步骤已保存，但金额未能更新。"});
        case Cause::Timeout:
            return pick({"Your latest change wasn't made — the main device took too long to answer. An earlier step "
                         "was saved, but the amount isn't refreshed.",
                         "最新的變更沒有生效——主機回應逾時。先前的步驟已儲存，但金額未能更新。",
                         "最新的变更没有生效——主机响应超时。先前的步骤已保存，但金额未能更新。"});
        case Cause::Rejected:
            return pickWithCode({"Your latest change wasn't made — the main device refused it (",
                                 "最新的變更沒有生效——主機拒絕了請求（", "最新的变更没有生效——主机拒绝了请求（"},
                                {"). An earlier step was saved, but the amount isn't refreshed.",
                                 "）。先前的步驟已儲存，但金額未能更新。", "）。先前的步骤已保存，但金额未能更新。"},
                                f.errorCode);
        // Unknown leaves the switch for the general text after it. With no default label, a
        // compiler that warns about enum switches can point out a Cause added later.
        case Cause::Unknown:
            break;
        }
        return pick({"Your latest change wasn't made. An earlier step was saved, but the amount isn't refreshed.",
                     "最新的變更沒有生效。先前的步驟已儲存，但金額未能更新。",
                     "最新的变更没有生效。先前的步骤已保存，但金额未能更新。"});
    }
    // Here the change itself was recorded and only the new amount could not be fetched, so each
    // text opens with the saved change and gives the cause second.
    if (f.changeSaved) {
        switch (cause) {
        case Cause::PrimaryUnreachable:
            return pick({"The change was saved, but the amount couldn't be refreshed — can't reach the main device.",
                         "變更已儲存，但金額未能更新——連不上主機。", "变更已保存，但金额未能更新——连不上主机。"});
        case Cause::Timeout:
            return pick({"The change was saved, but the amount couldn't be refreshed — the main device took too long "
                         "to answer.",
                         "變更已儲存，但金額未能更新——主機回應逾時。", "变更已保存，但金额未能更新——主机响应超时。"});
        case Cause::Rejected:
            return pickWithCode(
                {"The change was saved, but the amount couldn't be refreshed — the main device refused it (",
                 "變更已儲存，但金額未能更新——主機拒絕了請求（", "变更已保存，但金额未能更新——主机拒绝了请求（"},
                {").", "）。", "）。"}, f.errorCode);
        case Cause::Unknown:
            break;
        }
        return pick({"The change was saved, but the amount couldn't be refreshed.", "變更已儲存，但金額未能更新。",
                     "变更已保存，但金额未能更新。"});
    }
    // Reached only with both flags false, so no earlier step is reported as saved and the texts
    // can say that nothing was changed. Timeout is the exception.
    switch (cause) {
    case Cause::PrimaryUnreachable:
        return pick({"Can't reach the main device. Nothing was changed.", "連不上主機，這次操作沒有生效。",
                     "连不上主机，这次操作没有生效。"});
    case Cause::Timeout:
        // A time-out leaves the outcome unknown: the write may have been recorded.
        return pick(
            {"The main device took too long to answer, so this may already be recorded. The result is being checked.",
             "主機回應逾時，這筆可能已經記錄，正在確認結果。", "主机响应超时，这笔可能已经记录，正在确认结果。"});
    case Cause::Rejected:
        return pickWithCode({"The main device refused this change (", "主機拒絕了這次變更（", "主机拒绝了这次变更（"},
                            {"). Nothing was changed.", "），這次操作沒有生效。", "），这次操作没有生效。"},
                            f.errorCode);
    case Cause::Unknown:
        break;
    }
    // Also the text for a rejection that came without a code.
    return pick({"Couldn't update the amount. Nothing was changed.", "金額更新失敗，這次操作沒有生效。",
                 "金额更新失败，这次操作没有生效。"});
}

// inAppointment changes the words of two errors only, ResultUnknown and NotFound. There it sends
// the reader to Online Transactions, while the default text asks for a refresh of what is on the
// screen. The other errors read the same in both places.
QString onlineDepositErrorText(OnlineDepositError error, bool inAppointment) {
    using E = OnlineDepositError;
    switch (error) {
    case E::Offline:
        return pick({"Can't reach the online service. Showing the last list; refunds are paused.",
                     "無法連線到線上服務。顯示上次的清單，暫停退款操作。",
                     "无法连接到线上服务。显示上次的清单，暂停退款操作。"});
    // The refund may or may not have happened, so both wordings ask for a check before another
    // try: repeating it at once could request a refund that has already gone through.
    case E::ResultUnknown:
        if (inAppointment)
            return pick(
                {"No answer in time — the refund may have gone through. Check Online Transactions before trying again.",
                 "等候逾時，退款可能已經完成。重試前請先查看線上交易。",
                 "等候超时，退款可能已经完成。重试前请先查看线上交易。"});
        return pick(
            {"No answer in time — the refund may have gone through. Refresh to see the result before trying again.",
             "等候逾時，退款可能已經完成。請先重新整理查看結果，再決定是否重試。",
             "等候超时，退款可能已经完成。请先刷新查看结果，再决定是否重试。"});
    case E::OldPrimary:
        return pick({"Update the main device to use Online Transactions.", "請更新主機版本以使用線上交易。",
                     "请更新主机版本以使用线上交易。"});
    case E::NotOnboarded:
        return pick({"This store isn't connected to online booking yet.", "此店家尚未連接線上預約。",
                     "此店家尚未连接线上预约。"});
    case E::NoAccess:
        return pick(
            {"You don't have permission to refund deposits.", "你沒有退還定金的權限。", "你没有退还定金的权限。"});
    case E::CreditedAtCheckout:
        return pick({"Paid toward the bill — refund it from the bill.", "已在帳單中抵用，請從帳單退款。",
                     "已在账单中抵用，请从账单退款。"});
    case E::SurplusBooked:
        return pick({"Kept as income when a ticket was voided — it can't be refunded here.",
                     "作廢工單時已列為保留收入，無法在這裡退款。", "作废工单时已列为保留收入，无法在这里退款。"});
    case E::InProgress:
        return pick({"A refund for this deposit is already running. Wait a moment, then refresh.",
                     "這筆定金正在退款中，請稍候再重新整理。", "这笔定金正在退款中，请稍候再刷新。"});
    // Unlike InProgress, which is about this very deposit and asks for a short wait, this one is
    // about a deposit refund anywhere in the booking, and that refund may need staff to finish it.
    case E::RefundInProgress:
        return pick({"A deposit refund for this booking is running or waiting to finish. Finish or check it first.",
                     "這筆預約的定金退款正在進行或尚未完成，請先完成或查看。",
                     "这笔预约的定金退款正在进行或尚未完成，请先完成或查看。"});
    case E::WrongState:
        return pick({"This deposit's status changed.", "這筆定金的狀態已經改變。", "这笔定金的状态已经改变。"});
    case E::BookingMismatch:
        return pick({"This deposit belongs to another booking. Refresh and try again.",
                     "這筆定金屬於其他預約，請重新整理後再試。", "这笔定金属于其他预约，请刷新后再试。"});
    case E::NotFound:
        if (inAppointment)
            return pick({"This deposit was not found. Check Online Transactions.", "找不到這筆定金，請查看線上交易。",
                         "找不到这笔定金，请查看线上交易。"});
        return pick({"This deposit was not found. Refresh the list.", "找不到這筆定金，請重新整理清單。",
                     "找不到这笔定金，请刷新清单。"});
    case E::HandledExternally:
        return pick({"This refund was already marked as handled on the terminal.", "這筆退款已標記為在刷卡機處理。",
                     "这笔退款已标记为在刷卡机处理。"});
    // Refused shares the text after the switch with any value that has no case, so an unexpected
    // error still gets words.
    case E::Refused:
        break;
    }
    return pick({"The online service refused this. Contact support if it keeps happening.",
                 "線上服務拒絕了這個操作，持續發生請聯絡支援。", "线上服务拒绝了这个操作，持续发生请联系支持。"});
}

// toast_ is a QPointer and becomes null when the toast is destroyed, so a failure that arrives
// later is dropped instead of reaching a dead object.
void MoneyFailureListener::onFailure(const MoneyFailure& failure) {
    if (toast_)
        toast_->error(messageFor(failure));
}

} // namespace glimmerpad
