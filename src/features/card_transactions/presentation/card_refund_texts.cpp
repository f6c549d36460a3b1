/*
 * Builds the wording staff see while money goes back to a customer's card and the refund is then
 * booked. The functions keep no state and hand tr3 an English, a Traditional and a Simplified
 * Chinese text, so a change of meaning has to be made in all three. Real choices are made in three
 * places: cardRefundAfterCardText picks a message from the outcome of the booking,
 * cardRefundSaleTooSmallText takes amounts out of an error reply, and cardRefundStoredPrompt joins
 * several of the other texts into one offer.
 */
#include "features/card_transactions/presentation/card_refund_texts.h"

#include "core/network/http/api_error.h"
#include "core/utils/money_format.h"
#include "features/card_transactions/data/card_reversal_commit.h"
#include "shared/l10n/app_localizations.h"

#include <QLocale>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace glimmerpad::card_transactions {

namespace {

// Used when there is no stored record. Unlike the unanswered and no-session texts it forbids
// another press of Refund, so do not merge it with them.
QString afterCardNoRecordText(const QString& ref) {
    return tr3("The card terminal already refunded the customer (reference " + ref +
                   "), but the refund could not be recorded. Do not press Refund again. Contact a manager.",
               "刷卡機已退款給客人（單號 " + ref + "），但帳還沒記上。請不要再按退款，請聯絡管理者。",
               "刷卡机已退款给客人（单号 " + ref + "），但账还没记上。请不要再按退款，请联系管理者。");
}
// Used when a record exists but no refusal code came back. It promises that a second press only
// books the refund, so a change to what that press does must change this text too.
QString afterCardUnansweredText(const QString& ref) {
    return tr3("The card terminal already refunded the customer (reference " + ref +
                   "), but this device has not recorded it yet. Press Refund again on this device to record it; this "
                   "device will not use the terminal again.",
               "刷卡機已退款（單號 " + ref + "），但這台裝置還沒記帳。請在這台裝置再按一次退款補記帳，這台裝置不會再使用刷卡機。",
               "刷卡机已退款（单号 " + ref + "），但这台设备还没记账。请在这台设备再按一次退款补记账，这台设备不会再使用刷卡机。");
}
QString afterCardNoSessionText(const QString& ref) {
    return tr3("The card terminal already refunded the customer (reference " + ref +
                   "), but no business session is open, so it could not be recorded. Open a session, then press Refund "
                   "again.",
               "刷卡機已退款給客人（單號 " + ref + "），但目前沒有開班，所以還沒記帳。請先開班，再按一次退款來補記。",
               "刷卡机已退款给客人（单号 " + ref + "），但目前没有开班，所以还没记账。请先开班，再按一次退款来补记。");
}
QString afterCardRefusedText(const QString& ref) {
    return tr3("The card terminal already refunded the customer (reference " + ref +
                   "), but the refund could not be recorded. Do not refund it on the terminal again. Ask a manager to "
                   "check the books.",
               "刷卡機已退款給客人（單號 " + ref + "），但這筆退款記不了帳。請不要再用刷卡機退款，請管理者查帳。",
               "刷卡机已退款给客人（单号 " + ref + "），但这笔退款记不了账。请不要再用刷卡机退款，请管理者查账。");
}
// Both values arrive already formatted. English names the amount first and Chinese the time first,
// which is why each language is put together separately.
QString storedRecordText(const QString& amount, const QString& time) {
    return tr3("The card terminal refunded " + amount + " at " + time + ", but this device has not recorded it yet. Record it now?",
               "刷卡機已在 " + time + " 退款 " + amount + "，但這台裝置還沒記帳。要現在補記嗎？",
               "刷卡机已在 " + time + " 退款 " + amount + "，但这台设备还没记账。要现在补记吗？");
}
QString saleTooSmallText(const QString& remaining, const QString& card) {
    return tr3("This card sale has only " + remaining + " left to refund — less than the " + card +
                   " card part. Nothing was refunded. Ask a manager.",
               "這筆刷卡交易只剩 " + remaining + " 可退，少於卡片部分的 " + card + "。這次沒有退款，請找管理者。",
               "这笔刷卡交易只剩 " + remaining + " 可退，少于卡片部分的 " + card + "。这次没有退款，请找管理者。");
}


} // namespace

QString cardRefundFailedText() { return tr3("Action failed. Please try again.", "操作失敗，請再試一次。", "操作失败，请再试一次。"); }
QString cardRefundByHandTitle() { return tr3("Refund the card by hand", "請手動退款到卡", "请手动退款到卡"); }
QString cardRefundByHandLabel() { return tr3("I refunded it, record it", "我已退款，記帳", "我已退款，记账"); }
QString cardRefundRecordLabel() { return tr3("Record refund", "補記帳", "补记账"); }
QString cardRefundDiscardLabel() { return tr3("Discard this record", "刪除這筆紀錄", "删除这笔纪录"); }
// The 7 days repeat the 604800-second limit in cardRefundStoredPrompt. Change both together.
QString cardRefundOldRecordText() {
    return tr3("This was more than 7 days ago. Contact a manager.", "這筆已經超過 7 天了，請聯絡管理者。", "这笔已经超过 7 天了，请联系管理者。");
}
// The button words quoted here repeat cardRefundByHandLabel in each language, as they do in
// cardRefundByHandText. Renaming the button means editing all three functions, or staff are told
// to press something that is not there.
QString cardRefundByHandUnrecordedText() {
    return tr3("The card refund you made by hand is NOT recorded yet. Do not refund the customer's card again. Press the "
               "same button again to record it; when asked about the card, press \"I refunded it, record it\" without "
               "refunding the card a second time.",
               "你手動退到卡的款項還沒記帳。請不要再退一次款到客人的卡。請再按一次同一個按鈕來記帳；問到卡片時，直接按「我已退款，記帳」，不要再退一次卡。",
               "你手动退到卡的款项还没记账。请不要再退一次款到客人的卡。请再按一次同一个按钮来记账；问到卡片时，直接按「我已退款，记账」，不要再退一次卡。");
}

QString cardRefundByHandText(Money card) {
    const QString k = utils::formatCents(card.cents());
    return tr3("This device can't return " + k +
                   " to the customer's card through the terminal (no card terminal on this device, no card payment "
                   "found for the purchase, or the purchase used more than one card). Refund the customer on the card "
                   "terminal first, then press \"I refunded it, record it\".",
               "這台裝置沒辦法經刷卡機把 " + k +
                   " 退回客人的卡（這台裝置沒有刷卡機、找不到這筆購買的刷卡付款，或這筆購買用了不只一張卡）。請先到刷卡機把錢退給客人，再按「我已退款，記帳」。",
               "这台设备没办法经刷卡机把 " + k +
                   " 退回客人的卡（这台设备没有刷卡机、找不到这笔购买的刷卡付款，或这笔购买用了不只一张卡）。请先到刷卡机把钱退给客人，再按「我已退款，记账」。");
}
QString cardRefundThroughTerminalText() {
    return tr3("The card part goes back to the customer's card through the card terminal.",
               "信用卡的部分會經刷卡機退回客人的卡。", "信用卡的部分会经刷卡机退回客人的卡。");
}
QString cardRefundBookedCashAndOtherText(Money cash) {
    const QString c = utils::formatCents(cash.cents());
    return tr3("Refunded. Give the customer " + c + " in cash, and return the other amount to the customer directly.",
               "已退款。請把 " + c + " 現金交給客人，並直接向客戶退還其他金額。",
               "已退款。请把 " + c + " 现金交给客人，并直接向客户退还其他金额。");
}
QString cardRefundBookedCashText(Money cash) {
    const QString c = utils::formatCents(cash.cents());
    return tr3("Refunded. Give the customer " + c + " in cash.", "已退款。請把 " + c + " 現金交給客人。",
               "已退款。请把 " + c + " 现金交给客人。");
}
QString cardRefundBookedRecordedOnlyText() {
    return tr3("Refunded. Recorded only — please return the amount to the customer directly.",
               "已退款。僅作記錄——請直接向客戶退還金額。", "已退款。仅作记录——请直接向客户退还金额。");
}
// Shown both right after a failed booking and later as part of a stored record's offer, so the
// wording has to make sense in either place.
QString cardRefundExceedsSaleText(const QString& ref) {
    return tr3("The card terminal already refunded the customer (reference " + ref +
                   "), but the main register would not record it: it is more than this card sale had left. Do not "
                   "refund it on the terminal again. A manager must check the terminal batch and the books.",
               "刷卡機已退款給客人（單號 " + ref + "），但主機沒有記帳：金額超過這筆刷卡交易剩下可退的金額。請不要再用刷卡機退款，請管理者核對刷卡機批次與帳目。",
               "刷卡机已退款给客人（单号 " + ref + "），但主机没有记账：金额超过这笔刷卡交易剩下可退的金额。请不要再用刷卡机退款，请管理者核对刷卡机批次与账目。");
}

// The checks run from the strongest condition down. A missing record wins over any refusal: with
// hasRecord false and refusal "no_open_session" the result is the no-record text, not the advice
// to open a session and press Refund again.
QString cardRefundAfterCardText(const QString& reference, bool hasRecord, const std::optional<std::string>& refusal) {
    if (!hasRecord)
        return afterCardNoRecordText(reference);
    // Has to stay ahead of the comparisons below, which dereference the optional.
    if (!refusal)
        return afterCardUnansweredText(reference);
    if (*refusal == "no_open_session")
        return afterCardNoSessionText(reference);
    if (*refusal == "card_reversal_exceeds_sale")
        return cardRefundExceedsSaleText(reference);
    // Catches every other refusal code, including ones added later, with the cautious advice not
    // to use the terminal again.
    return afterCardRefusedText(reference);
}

// Gives a text only when the reply matches fully. In all other cases the result is empty and the
// caller has to supply its own message.
std::optional<QString> cardRefundSaleTooSmallText(const std::exception_ptr& failure) {
    if (network::replyStatus(failure) != 409 || network::replyCode(failure) != "card_reversal_exceeds_sale")
        return std::nullopt;
    // An exception_ptr cannot be inspected directly, so the failure is rethrown to reach the
    // ApiError. Other exception types, and errors thrown while reading the body, end in the empty
    // result.
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        // An error without a reply becomes a null JSON value, which fails the is_object test
        // below.
        const nlohmann::json body = e.reply ? e.reply->json() : nlohmann::json();
        // The body is const, and operator[] on a const nlohmann object must not be given a missing
        // key, so contains comes before each lookup. The is_number tests keep a string or null
        // amount from being converted.
        if (body.is_object() && body.contains("saleRemaining") && body["saleRemaining"].is_number() &&
            body.contains("cardAmount") && body["cardAmount"].is_number())
            return saleTooSmallText(utils::formatMoney(body["saleRemaining"].get<double>()),
                                    utils::formatMoney(body["cardAmount"].get<double>()));
    } catch (...) {
    }
    return std::nullopt;
}

CardRefundPrompt cardRefundStoredPrompt(const PendingCardRefund& record, const QDateTime& now, const QString& amount,
                                        const std::optional<QString>& refusalWords) {
    // 604800 is 7 × 24 × 3600 seconds, and the comparison is strict: a record exactly seven days
    // old is not yet old, one second later it is. A savedAt after `now` gives a negative span and
    // counts as recent.
    const bool old = record.savedAt.secsTo(now) > 604800;
    // The locale is fixed, so the month name and AM/PM stay English inside the Chinese texts as
    // well, whatever the device's locale is.
    const QString time =
        QLocale(QLocale::English, QLocale::UnitedStates).toString(record.savedAt.toLocalTime(), QStringLiteral("MMM d, yyyy  h:mm AP"));
    QStringList parts;
    parts << storedRecordText(amount, time);
    if (old)
        parts << cardRefundOldRecordText();
    // An empty lastRefusal simply compares unequal. The exceeds-sale text replaces refusalWords
    // even when the caller passed some, so the two never appear together.
    if (record.lastRefusal == std::optional<std::string>("card_reversal_exceeds_sale"))
        parts << cardRefundExceedsSaleText(record.reference());
    else if (refusalWords)
        parts << *refusalWords;
    CardRefundPrompt prompt;
    prompt.text = parts.join(u' ');
    // Either reason is enough. A two-day-old record with a permanent refusal can be discarded
    // although no age note is shown, and an old one can be discarded without any refusal.
    prompt.canDiscard = old || isPermanentCardReversalRefusal(record.lastRefusal);
    return prompt;
}

} // namespace glimmerpad::card_transactions
