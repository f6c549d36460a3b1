/*
 * Decides whether a sale's card reversal must be held back and which text explains a local reason
 * for it. The two predicates treat an unknown state as a reason to block, and cardReversalBlocked
 * relies on cardReversalHeld having ruled that state out. The note works from the state alone and
 * does not look at the hold, so a sale can be blocked while the note is empty.
 */
#include "features/card_transactions/presentation/card_reversal_hold.h"

#include "shared/l10n/app_localizations.h"

namespace glimmerpad {

// A failure wins even if `state` still carries a value from an earlier read.
bool cardReversalHeld(const CardReversalBlockValue& value) {
    if (value.failed)
        return true;
    // Only a known state without a hold lets the sale go. With failed false and no state, which is
    // how loading looks, the function falls through to true.
    if (value.state && !value.state->hasHold)
        return false;
    return true;
}

bool cardReversalBlocked(const CardReversalBlockValue& value) {
    // This has to come first. A false result proves that `state` has a value, which makes the
    // dereference below valid.
    if (cardReversalHeld(value))
        return true;
    const auto& s = *value.state;
    return s.giftCardPending || s.packagePending || s.certificatePending || s.refundPayoutPending;
}

// One note is returned at a time, in the order gift card, package, certificate, payout. With a
// gift card and a package both pending, staff read about the gift card, and the package text
// follows once the gift card flag is gone and the note is asked for again.
std::optional<QString> cardReversalLocalPendingNote(const std::optional<CardReversalBlockState>& state, bool cardTx) {
    if (!state)
        return std::nullopt;
    if (state->giftCardPending)
        return cardTx
                   ? tr3(
                         "A gift card sold with this card payment was refunded on the card terminal but not recorded "
                         "yet. Press Refund on that gift card first to record it, then come back to this transaction.",
                         "這筆刷卡售出的禮品卡有一筆刷卡機已退款、但還沒記帳的紀錄。請先到該禮品卡按『退款』補記帳，再"
                         "處理這筆交易。",
                         "这笔刷卡售出的礼品卡有一笔刷卡机已退款、但还没记账的纪录。请先到该礼品卡按『退款』补记账，再"
                         "处理这笔交易。")
                   : tr3("A gift card on this ticket was refunded on the card terminal but not recorded yet. "
                               "Press Refund on that gift card first to record it, then come back to this ticket.",
                               "這張工單的禮品卡有一筆刷卡機已退款、但還沒記帳的紀錄。請先到該禮品卡按『退款』補記帳，"
                               "再處理這張工單。",
                               "这张工单的礼品卡有一笔刷卡机已退款、但还没记账的纪录。请先到该礼品卡按『退款』补记账，"
                               "再处理这张工单。");
    // This text and the certificate's offer to record or discard the refund, while the gift card
    // text offers recording only. Keep that difference when editing the wordings.
    if (state->packagePending)
        return cardTx
                   ? tr3("A package sold with this card payment was refunded on the card terminal but not "
                               "recorded yet. Open that package under the customer to record or discard the refund, "
                               "then come back to this transaction. If the customer no longer exists, contact support.",
                               "這筆刷卡售出的套餐在這台裝置上有一筆刷卡機已退款、但還沒記帳的紀錄。請到該顧客的套餐補"
                               "記帳或刪除這筆紀錄，再處理這筆交易。如果該顧客已不存在，請聯絡客服。",
                               "这笔刷卡售出的套餐在这台设备上有一笔刷卡机已退款、但还没记账的纪录。请到该顾客的套餐补"
                               "记账或删除这笔纪录，再处理这笔交易。如果该顾客已不存在，请联系客服。")
                   : tr3("A package on this ticket was refunded on the card terminal but not recorded yet. Open "
                               "that package under the customer to record or discard the refund, then come back to "
                               "this ticket. If the customer no longer exists, contact support.",
                               "這張工單的套餐在這台裝置上有一筆刷卡機已退款、但還沒記帳的紀錄。請到該顧客的套餐補記帳"
                               "或刪除這筆紀錄，再處理這張工單。如果該顧客已不存在，請聯絡客服。",
                               "这张工单的套餐在这台设备上有一笔刷卡机已退款、但还没记账的纪录。请到该顾客的套餐补记账"
                               "或删除这笔纪录，再处理这张工单。如果该顾客已不存在，请联系客服。");
    if (state->certificatePending)
        return cardTx ? tr3("A Gift Certificate sold with this card payment was refunded on the card terminal "
                                  "but not recorded yet. Open that certificate under Settings → Gift Certificate "
                                  "Records to record or discard the refund, then come back to this transaction.",
                                  "這筆刷卡售出的服務券在這台裝置上有一筆刷卡機已退款、但還沒記帳的紀錄。請到「設定 → "
                                  "服務券記錄」開啟該服務券補記帳或刪除這筆紀錄，再處理這筆交易。",
                                  "这笔刷卡售出的服务券在这台设备上有一笔刷卡机已退款、但还没记账的纪录。请到「设置 → "
                                  "服务券记录」开启该服务券补记账或删除这笔纪录，再处理这笔交易。")
                      : tr3("A Gift Certificate on this ticket was refunded on the card terminal but not "
                                  "recorded yet. Go to Settings → Gift Certificate Records and open that certificate "
                                  "to record or discard the refund.",
                                  "這張工單的服務券在這台裝置上有一筆刷卡機已退款、但還沒記帳的紀錄。請到「設定 → "
                                  "服務券記錄」開啟該服務券，補記帳或刪除這筆紀錄。",
                                  "这张工单的服务券在这台设备上有一笔刷卡机已退款、但还没记账的纪录。请到「设置 → "
                                  "服务券记录」开启该服务券，补记账或删除这笔纪录。");
    // The payout has a single wording, so cardTx makes no difference here.
    if (state->refundPayoutPending)
        return tr3("A card refund on this order is waiting to be finished.", "此訂單有一筆刷卡退款待完成。",
                         "此订单有一笔刷卡退款待完成。");
    // Also reached when hasHold is the only flag set: cardReversalBlocked is then true with no
    // note from here.
    return std::nullopt;
}

} // namespace glimmerpad
