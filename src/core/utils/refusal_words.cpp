/*
 * Turns the code of a refused operation into a sentence for the screen, in one of three language
 * versions. Two constant tables hold the texts: a catalogue with the general wording of a code,
 * and overrides that apply only when the caller speaks with a certain voice. A lookup tries the
 * caller's voice, then the voices it falls back to, and the catalogue last. The first row found
 * supplies the text, and a code without a row yields no value. Nothing is stored between calls,
 * and the tables are never written.
 */
#include "core/utils/refusal_words.h"

#include <string_view>

namespace glimmerpad {

namespace {

// One row of either table, filled by position. All four members have the same type, so two swapped
// texts still compile and only show up on screen. Several codes share one wording through separate
// rows, as ticket_closed and ticket_not_open do, so a changed sentence has to be changed in each
// of them. The texts are shown as written, with no placeholders filled in: the "-" in the wording
// of card_not_active is what the reader sees. Plain pointers to literals let the tables be
// constexpr, with no strings built at start-up.
struct Words {
    // The lookup key, compared character by character with case and spaces. Most are identifiers,
    // but some are complete phrases such as "Invalid PIN" or "endAt must be after startAt";
    // correcting the spelling or the capitals of one here would stop it from matching.
    const char* code;
    // The English text. Like the two below, it has to be a real string in each row, since pick
    // converts all three whichever language is asked for.
    const char* en;
    // Traditional Chinese, UTF-8 in the literal. It comes before the simplified text here, in the
    // rows and in the call to tr3.
    const char* hant;
    // Simplified Chinese. Its wording is written separately and is not a character conversion of
    // the traditional text: "manager" in permission_denied has the verb 洽詢 there and 询问 here.
    const char* hans;
};

// A row that counts for one voice only. It replaces the catalogue row completely, in all three
// languages, so one lookup never mixes the two. A code may appear here several times under
// different voices: package_used has one wording for certificateSale, one for cardHold and one for
// cardHoldPackage. It may also be missing from the catalogue, as not_onboarded is; such a code has
// words only for the voices listed with it and for voices falling back to them.
struct VoiceWords {
    // Must not be shared: the search through the overrides ends as soon as it arrives at shared,
    // so a row with that voice would never be read. General wording belongs in the catalogue.
    RefusalVoice voice;
    // The code inside is matched together with the voice. Of two rows with the same voice and
    // code, the first one wins.
    Words words;
};

// One text per refusal code, for every screen that shows it.
constexpr Words kCatalogue[] = {
    // Sign-in and rights.
    {"missing_action_token", "Your sign-in has ended. Sign in again and retry.", "登入已失效，請重新登入後再試一次。",
     "登录已失效，请重新登录后再试一次。"},
    {"invalid_action_token", "Your sign-in has ended. Sign in again and retry.", "登入已失效，請重新登入後再試一次。",
     "登录已失效，请重新登录后再试一次。"},
    {"permission_denied", "You don't have permission to do this. Ask a manager.", "您沒有執行此操作的權限，請洽詢經理。",
     "您没有执行此操作的权限，请询问经理。"},
    {"missing_permissions", "You don't have permission to do this. Ask a manager.", "您沒有執行此操作的權限，請洽詢經理。",
     "您没有执行此操作的权限，请询问经理。"},
    {"rate_limited", "Too many attempts. Please wait a moment and try again.", "嘗試次數過多，請稍後再試。",
     "尝试次数过多，请稍后再试。"},

    // Tickets.
    {"ticket_closed", "Ticket is closed and can't be edited", "單據已關閉，無法編輯", "单据已关闭，无法编辑"},
    {"ticket_not_open", "Ticket is closed and can't be edited", "單據已關閉，無法編輯", "单据已关闭，无法编辑"},
    {"price_changed", "The price changed since this was last checked. Please re-check the ticket and try again.",
     "自上次確認後，價格已變動，請重新確認單據後再試一次。", "自上次确认后，价格已变动，请重新确认单据后再试一次。"},
    {"wrong_ticket", "This ticket's data has changed. Please close this ticket and reopen it, then try again.",
     "這張單的資料已經變更，請關閉後重新開啟這張單，再試一次。", "这张单的资料已经变更，请关闭后重新开启这张单，再试一次。"},
    {"ticket_not_party", "Only a group booking's shared ticket can be split.", "只有團體預約的共用帳單可以拆分。",
     "只有团体预约的共用账单可以拆分。"},
    {"cannot_split_booker", "The booker stays on this ticket and cannot be split off.", "預約人留在這張帳單上，不能拆出。",
     "预约人留在这张账单上，不能拆出。"},
    {"invalid_guest", "This guest has nothing on this ticket to move, or is no longer in the booking.",
     "這位客人在這張帳單上沒有可移動的項目，或已不在這筆預約中。", "这位客人在这张账单上没有可移动的项目，或已不在这笔预约中。"},
    {"nothing_to_split", "No guest has anything left to split off this ticket.", "沒有任何客人還有可拆出的項目。",
     "没有任何客人还有可拆出的项目。"},
    {"invalid_line_customer", "That guest is no longer on this booking. Close the ticket, open it again, and choose again.",
     "該客人已不在此預約中，請關閉帳單後重新開啟再選擇。", "该客人已不在此预约中，请关闭账单后重新开启再选择。"},
    {"store_credit_no_customer",
     "This ticket has no linked customer — store credit can't be issued. Refund to the original payment method instead.",
     "此單未綁定顧客，無法退款至店內儲值，請改退回原付款方式", "此单未绑定顾客，无法退款至店内储值，请改退回原付款方式"},
    {"package_refund_via_admin",
     "Packages can't be refunded from this ticket. Open the customer's profile, go to Packages, select the package, and tap Refund.",
     "無法從這張單退套餐款項。請開啟顧客的個人資料，前往「套餐」，選擇該套餐後點選 Refund。",
     "无法从这张单退套餐款项。请开启顾客的个人资料，前往「套餐」，选择该套餐后点选 Refund。"},
    {"over_refund", "This is more than is left to refund on this order. Nothing was refunded.",
     "金額超過此訂單剩餘可退款金額。未退款。", "金额超过此订单剩余可退款金额。未退款。"},
    {"invalid_line", "These items changed on another device. Close this and open it again. Nothing was changed.",
     "這些項目已在其他裝置上變更。請關閉後重新開啟。未做任何變更。", "这些项目已在其他设备上变更。请关闭后重新打开。未做任何变更。"},
    {"over_return", "Some of these items were already returned or refunded on another device. Close this and open it again. Nothing was changed.",
     "部分項目已在其他裝置上退貨或退款。請關閉後重新開啟。未做任何變更。", "部分项目已在其他设备上退货或退款。请关闭后重新打开。未做任何变更。"},
    {"ticket_not_completed", "This order is not paid, so nothing can be returned on it. Nothing was changed.",
     "此訂單尚未付款，無法退回任何項目。未做任何變更。", "此订单尚未付款，无法退回任何项目。未做任何变更。"},
    {"package_bound",
     "Can't change the customer — this ticket redeemed, sold or was paid with a package. Void the ticket and start a new sale for the correct customer instead (a ticket that sold a Gift Certificate is voided under Settings → Gift Certificate Records).",
     "無法更換客戶——此訂單已核銷、售出或使用套餐餘額付款。請先作廢（Void）此單，再為正確的客戶重新開單（含服務券的單請到「設定 → 服務券記錄」作廢）。",
     "无法更换客户——此订单已核销、售出或使用套餐余额付款。请先作废（Void）此单，再为正确的客户重新开单（含服务券的单请到「设定 → 服务券记录」作废）。"},
    {"line_redeemed", "This service is paid by a package or Gift Certificate, so its price can't be changed.",
     "這個服務由套餐或服務券支付，無法更改價格。", "这个服务由套餐或服务券支付，无法更改价格。"},
    {"different_session", "These tickets are from different business sessions.", "這兩張工單屬於不同的營業場次。",
     "这两张工单属于不同的营业场次。"},
    {"package_customer_mismatch",
     "Can't merge — this ticket uses or sells a package for a different customer than the ticket you are merging into. Remove the package redemption first, or merge into a ticket for the same customer.",
     "無法合併——此訂單使用或售出的套餐屬於與目標訂單不同的客戶。請先移除套餐核銷，或改為合併到同一位客戶的訂單。",
     "无法合并——此订单使用或售出的套餐属于与目标订单不同的客户。请先移除套餐核销，或改为合并到同一位客户的订单。"},
    {"already_merged", "That ticket has already been merged.", "該工單已經被合併過了。", "该工单已经被合并过了。"},
    {"ticket_merged", "That ticket has already been merged.", "該工單已經被合併過了。", "该工单已经被合并过了。"},
    {"guest_already_split", "This guest already has their own ticket.", "這位客人已經有自己的帳單了。",
     "这位客人已经有自己的账单了。"},
    {"ticket_has_checkout_data", "This ticket already has a payment or discount. Remove it before splitting.",
     "這張帳單已有付款或折扣，請先移除再拆分。", "这张账单已有付款或折扣，请先移除再拆分。"},
    {"same_ticket", "A ticket can't be merged into itself.", "帳單不能合併到自己。", "账单不能合并到自己。"},
    {"operation_already_applied", "This change was already saved. Refresh to see it.", "此變更已經儲存，請重新整理查看。",
     "此变更已经储存，请重新整理查看。"},
    {"operation_applied_before_restore",
     "This change was saved before the data was restored. Check the current state before trying again.",
     "此變更在資料還原前已儲存，請先確認目前內容再重試。", "此变更在资料还原前已储存，请先确认目前内容再重试。"},
    {"mutation_context_changed", "The main device changed after this was sent. Check the current state before trying again.",
     "送出後主機已變更，請先確認目前內容再重試。", "送出后主机已变更，请先确认目前内容再重试。"},

    // Voids.
    {"package_used", "This ticket can't be voided because its package has been used or is no longer active.",
     "此單的套票已被使用或已失效，無法作廢", "此单的套票已被使用或已失效，无法作废"},
    {"gift_card_used", "This ticket can't be voided because its gift card has been used or deactivated.",
     "此單的禮品卡已被使用或停用，無法作廢", "此单的礼品卡已被使用或停用，无法作废"},
    {"certificate_refunded",
     "This ticket can't be voided because a Gift Certificate on it has already been refunded. Refund any other unused certificate under Settings → Gift Certificate Records.",
     "此單有服務券已退款，無法作廢。其他未使用的服務券請到「設定 → 服務券記錄」退款。",
     "此单有服务券已退款，无法作废。其他未使用的服务券请到「设定 → 服务券记录」退款。"},
    {"package_void_late", "This ticket sold a package in an earlier shift, so it can't be voided now. Refund it instead.",
     "此單的套卡是在先前的班次賣出，現在無法作廢，請改用退款。", "此单的套卡是在先前的班次卖出，现在无法作废，请改用退款。"},
    {"void_deposit_decision_changed", "The deposit changed while you were voiding. Close this and try again.",
     "作廢時定金狀況已變更，請關閉後再試一次。", "作废时定金状况已变更，请关闭后再试一次。"},
    {"deposit_refund_over_remaining", "The deposit changed while you were voiding. Close this and try again.",
     "作廢時定金狀況已變更，請關閉後再試一次。", "作废时定金状况已变更，请关闭后再试一次。"},
    {"deposit_credited_at_checkout", "The deposit can't be refunded right now. Nothing was voided — choose Keep, or try again later.",
     "目前無法退定金，工單沒有作廢。請選「保留」，或稍後再試。", "目前无法退定金，工单没有作废。请选「保留」，或稍后再试。"},

    // Online deposits of a bill.
    {"deposit_surplus_booked",
     "This booking's unused online deposit was already booked as income, so this bill can't be reopened.",
     "這個預約沒用完的線上定金已記為收入，這張帳單不能重新開啟。", "这个预约没用完的线上定金已记为收入，这张账单不能重新开启。"},
    {"reopen_card_paid_out",
     "This card payment can't be voided any more: part of this bill was already paid back. Refund the bill instead.",
     "這筆刷卡不能再作廢：這張帳單已有一部分款項退出去了。請改用帳單退款。",
     "这笔刷卡不能再作废：这张账单已有一部分款项退出去了。请改用账单退款。"},
    {"merge_deposit_appointment_mismatch",
     "This bill belongs to a booking with an online deposit and can't be merged into a different booking's bill.",
     "這張帳單屬於含線上定金的預約，不能合併到其他預約的帳單。", "这张账单属于含线上定金的预约，不能合并到其他预约的账单。"},
    {"deposit_refund_result_unknown",
     "No answer in time — the online deposit part may have been refunded. Check the deposit refund before trying again.",
     "等候逾時，線上定金部分可能已經退還。請先查看定金退款結果，再決定是否重試。",
     "等候超时，线上定金部分可能已经退还。请先查看定金退款结果，再决定是否重试。"},
    {"deposit_refund_requires_cloud", "Update the main device to refund a bill paid partly with an online deposit.",
     "請先更新主裝置，才能退款含線上定金的帳單。", "请先更新主设备，才能退款含线上定金的账单。"},
    {"deposit_refund_unavailable",
     "The online deposit can no longer be refunded here. Refund only the part not paid by the online deposit.",
     "這筆線上定金已無法在這裡退還，請只退線上定金以外的部分。", "这笔线上定金已无法在这里退还，请只退线上定金以外的部分。"},
    {"deposit_share_unavailable",
     "Another guest's bill already used this booking's one online refund, so this bill's deposit share can't come back here.",
     "同一筆預約中另一位客人的帳單已用掉唯一一次線上退款，這張帳單的定金份額無法在這裡退還。",
     "同一笔预约中另一位客人的账单已用掉唯一一次线上退款，这张账单的定金份额无法在这里退还。"},
    {"deposit_partial_slice_unsupported",
     "This would refund only part of the online deposit, and the rest could never come back. Refund only the part not paid by the online deposit, or everything that is left.",
     "這樣只會退還部分線上定金，剩下的將無法再退。請只退線上定金以外的部分，或一次退還全部剩餘金額。",
     "这样只会退还部分线上定金，剩下的将无法再退。请只退线上定金以外的部分，或一次退还全部剩余金额。"},
    {"deposit_reversal_amount_mismatch", "The bill changed since this refund started. Start it again.",
     "退款開始後帳單已變更，請重新開始。", "退款开始后账单已变更，请重新开始。"},
    {"deposit_reversal_required", "This refund needs its online deposit part returned first. Start it again.",
     "這筆退款需要先退還線上定金部分，請重新開始。", "这笔退款需要先退还线上定金部分，请重新开始。"},
    {"deposit_refund_in_progress",
     "A deposit refund for this booking is running or waiting to finish. Finish or check it first.",
     "這筆預約的定金退款正在進行或尚未完成，請先完成或查看。", "这笔预约的定金退款正在进行或尚未完成，请先完成或查看。"},
    {"not_corrupt", "This refund record can be read, so it is not discarded. Use Check deposit refund instead.",
     "這筆退款紀錄可以正常讀取，所以不會刪除。請改按「查看定金退款」。", "这笔退款记录可以正常读取，所以不会删除。请改按「查看定金退款」。"},

    // Card reversals recorded after the terminal.
    {"card_reversal_not_one_sale",
     "The card was reversed on the terminal, but the main device would not record it: this card sale doesn't cover that amount. Check the order and the card list before trying again.",
     "刷卡機已退回卡片款項，但主機拒絕記錄：這筆刷卡銷售不足以涵蓋該金額。請先檢查訂單和刷卡列表再重試。",
     "刷卡机已退回卡片款项，但主机拒绝记录：这笔刷卡销售不足以涵盖该金额。请先检查订单和刷卡列表再重试。"},
    {"card_ref_mismatch",
     "The card was reversed on the terminal, but the main device would not record it: this card sale belongs to another order. Check the order and the card list before trying again.",
     "刷卡機已退回卡片款項，但主機拒絕記錄：這筆刷卡銷售屬於另一張訂單。請先檢查訂單和刷卡列表再重試。",
     "刷卡机已退回卡片款项，但主机拒绝记录：这笔刷卡销售属于另一张订单。请先检查订单和刷卡列表再重试。"},

    // Packages.
    {"package_insufficient", "Not enough balance on this package", "套餐餘額不足", "套餐余额不足"},
    {"package_scope", "This package doesn't cover the full amount due", "此套餐無法折抵完整金額", "此套餐无法折抵完整金额"},
    {"package_expired", "This package has expired", "此套餐已過期", "此套餐已过期"},
    {"package_wrong_customer", "That package card belongs to a different customer", "該套餐卡屬於其他顧客",
     "该套餐卡属于其他顾客"},
    {"package_invalid", "This package can't be used for payment", "此套餐無法用於付款", "此套餐无法用于付款"},
    {"package_limit_reached", "This package's usage limit has been reached", "此套餐已達使用上限", "此套餐已达使用上限"},
    {"package_daily_limit_reached", "This package has reached its daily limit", "此套餐已達今日使用上限",
     "此套餐已达今日使用上限"},
    {"package_weekly_limit_reached", "This package has reached its weekly limit", "此套餐已達本週使用上限",
     "此套餐已达本周使用上限"},
    {"package_pay_for_card", "This sale includes a gift card or package — pay with cash, card, or split instead",
     "此單包含禮品卡或套餐銷售，請改用現金、刷卡或分開付款", "此单包含礼品卡或套餐销售，请改用现金、刷卡或分开付款"},
    {"gift_card_pay_for_card", "This sale includes a gift card or package — pay with cash, card, or split instead",
     "此單包含禮品卡或套餐銷售，請改用現金、刷卡或分開付款", "此单包含礼品卡或套餐销售，请改用现金、刷卡或分开付款"},
    {"package_wrong_service", "This package doesn't cover this service", "此套餐不適用於這項服務", "此套餐不适用于这项服务"},
    {"certificate_not_a_package", "This ticket sells a Gift Certificate as a package. Remove that line from the ticket.",
     "此單把服務券當作套餐販售，請從單上移除該項目。", "此单把服务券当作套餐销售，请从单上移除该项目。"},

    // Payments.
    {"insufficient_points", "Points changed, please retry", "點數已變動，請重試", "点数已变动，请重试"},
    {"payment_total_mismatch", "The ticket total changed while you were paying. Please check the items and try again.",
     "付款過程中單據金額有變動，請確認品項後再試一次。", "付款过程中单据金额有变动，请确认品项后再试一次。"},
    {"certificate_mixed_tax_exempt",
     "A Gift Certificate sold with other items can't be tax exempt, so Tax exempt was turned off. Check the new total before taking payment.",
     "服務券與其他品項同單時不能免稅，已關閉免稅，收款前請確認新的總額。",
     "服务券与其他品项同单时不能免税，已关闭免税，收款前请确认新的总额。"},
    {"deposit_credit_changed", "The deposit changed. Review the amount and try again.", "定金狀態已變更，請確認金額後再試一次。",
     "定金状态已变更，请确认金额后再试一次。"},
    {"unexpected_deposit_leg", "The deposit changed. Review the amount and try again.", "定金狀態已變更，請確認金額後再試一次。",
     "定金状态已变更，请确认金额后再试一次。"},
    {"deposit_not_captured", "The online deposit hasn't been charged yet. Refresh, or try again in a moment.",
     "線上定金尚未扣款。請重新整理，或稍後再試。", "线上定金尚未扣款。请刷新，或稍后再试。"},
    {"unbooked_charge_not_open",
     "A card charge taken earlier for this ticket was recorded or closed on another device. The amounts were refreshed: check them and try again.",
     "這張單先前刷的卡已在另一台裝置記帳或被關閉。金額已更新，請確認後再試一次。",
     "这张单先前刷的卡已在另一台设备记账或被关闭。金额已更新，请确认后再试一次。"},
    {"unbooked_charge_not_found",
     "A card charge taken earlier for this ticket was recorded or closed on another device. The amounts were refreshed: check them and try again.",
     "這張單先前刷的卡已在另一台裝置記帳或被關閉。金額已更新，請確認後再試一次。",
     "这张单先前刷的卡已在另一台设备记账或被关闭。金额已更新，请确认后再试一次。"},
    {"unbooked_charge_not_applicable",
     "A card charge taken earlier for this ticket was recorded or closed on another device. The amounts were refreshed: check them and try again.",
     "這張單先前刷的卡已在另一台裝置記帳或被關閉。金額已更新，請確認後再試一次。",
     "这张单先前刷的卡已在另一台设备记账或被关闭。金额已更新，请确认后再试一次。"},
    {"invalid_payment_method",
     "The main device doesn't accept this payment method. Update this device, then try again. Nothing was charged.",
     "主機不接受這種付款方式。請更新這台裝置後再試一次。沒有收取任何款項。",
     "主机不接受这种付款方式。请更新这台设备后再试一次。没有收取任何款项。"},

    // E-gift cards.
    {"egift_lock",
     "This ticket has an e-gift payment in progress. Finish or release it first, in Checkout or Ticket Detail.",
     "此單有進行中的電子禮品卡付款，請先在結帳畫面或工單詳情完成或釋放。",
     "此单有进行中的电子礼品卡付款，请先在结账画面或工单详情完成或释放。"},
    {"egift_deduction_invalid", "This e-gift payment can no longer be used for this bill. Reopen Checkout and try again.",
     "此電子禮品卡付款已無法用於此帳單，請重新開啟結帳再試。", "此电子礼品卡付款已无法用于此账单，请重新打开结账再试。"},
    {"egift_invalid_state", "This e-gift payment can no longer be used for this bill. Reopen Checkout and try again.",
     "此電子禮品卡付款已無法用於此帳單，請重新開啟結帳再試。", "此电子礼品卡付款已无法用于此账单，请重新打开结账再试。"},
    {"egift_return_refused",
     "The e-gift refund was refused: the amount is more than the e-gift can take back, or its payment is not settled yet.",
     "電子禮品卡退款被拒：金額超過可退回的額度，或該筆付款尚未完成。", "电子礼品卡退款被拒：金额超过可退回的额度，或该笔付款尚未完成。"},
    {"lookup_expired", "The e-gift lookup expired. Please look the card up again.", "電子禮品卡查詢已逾時，請重新查詢卡片。",
     "电子礼品卡查询已超时，请重新查询卡片。"},
    {"insufficient_balance", "The e-gift balance is lower than this payment now. Please look the card up again.",
     "電子禮品卡餘額不足以支付此金額，請重新查詢卡片。", "电子礼品卡余额不足以支付此金额，请重新查询卡片。"},
    {"card_not_active", "This e-gift can't be used (status: -).", "此電子禮品卡目前無法使用（狀態：-）。",
     "此电子礼品卡目前无法使用（状态：-）。"},
    {"no_open_session", "No business session is open. Open one first.", "目前沒有開班，請先開班。", "目前没有开班，请先开班。"},

    // Staff and the time clock.
    {"invalid_range", "This date range can't be shown. Choose another range.", "無法顯示此日期區間，請選擇其他區間。",
     "无法显示此日期区间，请选择其他区间。"},
    {"Invalid PIN", "PIN not recognised. Please try again.", "PIN 錯誤，請重試", "PIN 错误，请重试"},
    {"Missing or invalid pin", "Enter a 4-digit PIN.", "請輸入 4 位數 PIN。", "请输入 4 位数 PIN。"},
    {"pin_in_use", "This PIN is already in use. Choose another one.", "此 PIN 已被使用，請選擇其他 PIN。",
     "此 PIN 已被使用，请选择其他 PIN。"},
    {"owner_required", "Only the store owner can do this.", "只有店主可以執行此操作。", "只有店主可以执行此操作。"},
    {"cannot_deactivate_owner", "The store owner can't be deactivated.", "無法停用店主。", "无法停用店主。"},
    {"system_role", "Built-in roles can't be changed.", "內建角色無法變更。", "内建角色无法变更。"},
    {"role_in_use", "This role is still given to staff members.", "仍有員工使用此角色。", "仍有员工使用此角色。"},
    {"name_required", "Enter a name.", "請輸入名稱。", "请输入名称。"},
    {"endAt must be after startAt", "The end must be after the start.", "結束時間必須晚於開始時間。", "结束时间必须晚于开始时间。"},
    {"commission_rate_out_of_range", "The commission rate is out of range.", "抽成比例超出範圍。", "抽成比例超出范围。"},
};

// A step's own words for a code, over the catalogue's.
constexpr VoiceWords kOverrides[] = {
    {RefusalVoice::checkout,
     {"permission_denied", "This discount needs manager approval. Ask a manager to approve it, then try again.",
      "此折扣需要主管授權。請主管輸入 PIN 核准後再試一次。", "此折扣需要主管授权。请主管输入 PIN 核准后再试一次。"}},
    {RefusalVoice::egift,
     {"not_onboarded",
      "This card isn't in this store's records, and e-gifts can't be checked right now. Check the internet connection and try again.",
      "本機沒有這張卡，目前無法查詢電子禮品卡。請檢查網路後再試。", "本机没有这张卡，目前无法查询电子礼品卡。请检查网络后再试。"}},
    {RefusalVoice::egift,
     {"rate_limited", "Too many e-gift lookups. Please wait a moment and try again.", "查詢太頻繁，請稍後再試。",
      "查询太频繁，请稍后再试。"}},
    {RefusalVoice::egift,
     {"card_reversal_in_progress", "A card refund or void is in progress on this ticket. Try again when it has finished.",
      "此單正在進行刷卡退款或作廢，請完成後再試。", "此单正在进行刷卡退款或作废，请完成后再试。"}},
    {RefusalVoice::egiftRelease,
     {"egift_invalid_state", "This e-gift payment was already used for the bill, so it can't be released.",
      "這筆電子禮品卡扣款已用於結帳，無法釋放。", "这笔电子礼品卡扣款已用于结账，无法释放。"}},
    {RefusalVoice::egiftPayOut,
     {"egift_invalid_state",
      "This return can't be paid in cash any more. It may already have been paid; the ticket now shows where it stands.",
      "這筆退回已無法改付現金，可能已經處理過；單上已顯示目前狀態。", "这笔退回已无法改付现金，可能已经处理过；单上已显示目前状态。"}},
    {RefusalVoice::egiftPayOut,
     {"no_open_session", "No business session is open. Open one, then pay out the cash.", "目前沒有開班。請先開班，再改付現金。",
      "目前没有开班。请先开班，再改付现金。"}},
    {RefusalVoice::ticketEdit,
     {"permission_denied", "Your role can't edit this order. Ask a manager to approve it.",
      "你的角色沒有編輯這張單的權限，請找主管授權。", "你的角色没有编辑这张单的权限，请找主管授权。"}},
    {RefusalVoice::certificateSale,
     {"package_used", "This ticket can't be voided because at least one Gift Certificate on it has already been redeemed.",
      "此單至少有一張服務券已被核銷，無法作廢", "此单至少有一张服务券已被核销，无法作废"}},
    {RefusalVoice::billDeposit,
     {"not_onboarded", "This store isn't connected to online booking yet.", "此店家尚未連接線上預約。", "此店家尚未连接线上预约。"}},
    {RefusalVoice::billDeposit,
     {"wrong_state",
      "The online service refused the deposit refund because the deposit's status changed. Nothing was refunded.",
      "定金狀態已變更，線上服務拒絕了退款，沒有退還任何款項。", "定金状态已变更，线上服务拒绝了退款，没有退还任何款项。"}},
    {RefusalVoice::billDeposit,
     {"in_progress", "A deposit refund for this bill is already running. Wait a moment, then try again.",
      "這張帳單的定金退款正在進行中，請稍候再試。", "这张账单的定金退款正在进行中，请稍候再试。"}},
    {RefusalVoice::voidDeposit,
     {"deposit_refund_unavailable",
      "The deposit can't be refunded right now. Nothing was voided — choose Keep, or try again later.",
      "目前無法退定金，工單沒有作廢。請選「保留」，或稍後再試。", "目前无法退定金，工单没有作废。请选「保留」，或稍后再试。"}},
    {RefusalVoice::exchange,
     {"invalid_line",
      "A product in this exchange is no longer for sale, or these items changed on another device. Remove it, or close this and open it again. Nothing was changed.",
      "此交換中的商品已停售，或這些項目已在其他裝置上變更。請移除它，或關閉後重新開啟。未做任何變更。",
      "此交换中的商品已停售，或这些项目已在其他设备上变更。请移除它，或关闭后重新打开。未做任何变更。"}},
    {RefusalVoice::ticketMerge,
     {"ticket_has_checkout_data", "One of these tickets already has a payment or discount. Remove it before merging.",
      "其中一張帳單已有付款或折扣，請先移除再合併。", "其中一张账单已有付款或折扣，请先移除再合并。"}},
    {RefusalVoice::ticketMerge,
     {"voucher_sale_locked",
      "A ticket with a Gift Certificate can't be merged with another ticket. Check out each ticket on its own.",
      "含服務券的單無法與其他單合併。請分別結帳。", "含服务券的单无法与其他单合并。请分别结账。"}},
    {RefusalVoice::partyTicket,
     {"package_wrong_customer",
      "That package card belongs to a different customer. Split this guest off the ticket to use their own package.",
      "該套餐卡屬於其他顧客。請先將此客人拆成獨立帳單，再使用其本人的套餐。",
      "该套餐卡属于其他顾客。请先将此客人拆成独立账单，再使用其本人的套餐。"}},
    {RefusalVoice::cardHold,
     {"package_used",
      "A Gift Certificate sold on this ticket has already been redeemed, so the sale can't be reversed. Nothing was refunded.",
      "這張單賣出的服務券已有被核銷的，無法沖銷這筆銷售。沒有退款。", "这张单卖出的服务券已有被核销的，无法冲销这笔销售。没有退款。"}},
    {RefusalVoice::cardHold,
     {"certificate_refunded",
      "A Gift Certificate sold on this ticket has already been refunded, so the sale can't be voided. Nothing was refunded. Refund any other unused certificate under Settings → Gift Certificate Records.",
      "這張單賣出的服務券已有退款，無法作廢這筆銷售。沒有退款。其他未使用的服務券請到「設定 → 服務券記錄」退款。",
      "这张单卖出的服务券已有退款，无法作废这笔销售。没有退款。其他未使用的服务券请到「设定 → 服务券记录」退款。"}},
    {RefusalVoice::cardHold,
     {"package_void_late",
      "This ticket sold a package in an earlier shift, so it can't be voided, only refunded. Nothing was refunded.",
      "此單的套卡是在先前的班次賣出，無法作廢，只能退款。沒有退款。", "此单的套卡是在先前的班次卖出，无法作废，只能退款。没有退款。"}},
    {RefusalVoice::cardHoldPackage,
     {"package_used", "A package sold on this ticket has already been used, so the sale can't be voided. Nothing was refunded.",
      "這張單賣出的套卡已有使用紀錄，無法作廢這筆銷售。沒有退款。", "这张单卖出的套卡已有使用记录，无法作废这笔销售。没有退款。"}},
};

// A package sale's card reversal reads the certificate sale's words for every code it has none of.
RefusalVoice fallbackOf(RefusalVoice voice) {
    // Each path has to arrive at shared, because that value ends the loop in refusalWords; two
    // voices falling back to each other would keep it running for a code that neither has. A voice
    // not named here goes straight to the catalogue, however close it seems to another one.
    // egiftRelease does not inherit from egift: its rate_limited reads "Too many attempts", the
    // general text, and not "Too many e-gift lookups".
    return voice == RefusalVoice::cardHoldPackage ? RefusalVoice::cardHold : RefusalVoice::shared;
}

// Converts a row to the one text to show. The literals are read as UTF-8, so this source has to be
// stored and compiled as UTF-8 for the Chinese texts to come out right.
QString pick(AppLanguage language, const Words& w) {
    // All three strings are built before tr3 chooses among them. The order English, traditional,
    // simplified has to be kept: the arguments share one type, and a mix-up would put the wrong
    // script on screen without an error.
    return tr3(language, QString::fromUtf8(w.en), QString::fromUtf8(w.hant), QString::fromUtf8(w.hans));
}

} // namespace

// Looks for the most specific wording first. With cardHoldPackage, package_used is found under
// that voice itself and speaks of a used package; certificate_refunded is missing there and comes
// from cardHold; over_refund is in neither and comes from the catalogue. An empty result means
// that no table knows the code for this voice, so the caller must be ready to show something else.
// The code is never put into the text.
std::optional<QString> refusalWords(AppLanguage language, const std::string& code, RefusalVoice voice) {
    // No code, no words; this ends the call before either table is walked.
    if (code.empty())
        return std::nullopt;
    // The outer loop goes through voices and the inner one through rows, and this nesting sets the
    // priority: a row of the caller's own voice beats a row of its fallback wherever the two stand
    // in the table. With the loops exchanged, table order would decide, and cardHoldPackage would
    // get the certificate wording of package_used, since that cardHold row stands earlier. For the
    // shared voice the body does not run at all.
    for (RefusalVoice v = voice; v != RefusalVoice::shared; v = fallbackOf(v))
        for (const auto& o : kOverrides)
            if (o.voice == v && code == o.words.code)
                return pick(language, o.words);
    // Reached when no override fits. The first row with the code is used, so a second row for the
    // same code further down would have no effect. A linear search is enough for a table of this
    // size, and it lets the rows stay grouped by topic instead of sorted by code.
    for (const auto& w : kCatalogue)
        if (code == w.code)
            return pick(language, w);
    // An unknown code is reported as no value and not as an empty string, so a caller can tell it
    // from a text. A code that has overrides only, such as voucher_sale_locked, also ends here
    // when it is asked for with a voice other than ticketMerge.
    return std::nullopt;
}

} // namespace glimmerpad
