#include "features/checkout/presentation/ticket_refusal_messages.h"

#include "core/network/http/api_error.h"
#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>

namespace glimmerpad::ticket {

namespace {

struct Text {
    const char* en;
    const char* hant;
    const char* hans;
    QString pick() const { return tr3(QString::fromUtf8(en), QString::fromUtf8(hant), QString::fromUtf8(hans)); }
};

const Text kGeneric{"Couldn't save this change. Please try again.", "無法儲存這項變更，請再試一次。",
                    "无法储存这项变更，请再试一次。"};
const Text kRole{"Your role can't edit this order. Ask a manager to approve it.",
                 "你的角色沒有編輯這張單的權限，請找主管授權。", "你的角色没有编辑这张单的权限，请找主管授权。"};
const Text kClosed{"Ticket is closed and can't be edited", "單據已關閉，無法編輯", "单据已关闭，无法编辑"};
const Text kMissing{"This ticket no longer exists. Close it and refresh the list.",
                    "這張帳單已不存在，請關閉後重新整理清單。", "这张账单已不存在，请关闭后重新整理清单。"};
const Text kPackageUsedCertificate{"This ticket can't be voided because at least one Gift Certificate on it has already been redeemed.",
                                   "此單至少有一張服務券已被核銷，無法作廢", "此单至少有一张服务券已被核销，无法作废"};
const Text kPackageUsed{"This ticket can't be voided because its package has been used or is no longer active.",
                        "此單的套票已被使用或已失效，無法作廢", "此单的套票已被使用或已失效，无法作废"};

const std::map<std::string, Text>& table400() {
    static const std::map<std::string, Text> t{
        {"wrong_ticket", {"This ticket's data has changed. Please close this ticket and reopen it, then try again.",
                          "這張單的資料已經變更，請關閉後重新開啟這張單，再試一次。",
                          "这张单的资料已经变更，请关闭后重新开启这张单，再试一次。"}},
        {"ticket_not_party", {"Only a group booking's shared ticket can be split.", "只有團體預約的共用帳單可以拆分。",
                              "只有团体预约的共用账单可以拆分。"}},
        {"cannot_split_booker", {"The booker stays on this ticket and cannot be split off.",
                                 "預約人留在這張帳單上，不能拆出。", "预约人留在这张账单上，不能拆出。"}},
        {"invalid_guest", {"This guest has nothing on this ticket to move, or is no longer in the booking.",
                           "這位客人在這張帳單上沒有可移動的項目，或已不在這筆預約中。",
                           "这位客人在这张账单上没有可移动的项目，或已不在这笔预约中。"}},
        {"nothing_to_split", {"No guest has anything left to split off this ticket.", "沒有任何客人還有可拆出的項目。",
                              "没有任何客人还有可拆出的项目。"}},
        {"invalid_line_customer", {"That guest is no longer on this booking. Close the ticket, open it again, and choose again.",
                                   "該客人已不在此預約中，請關閉帳單後重新開啟再選擇。",
                                   "该客人已不在此预约中，请关闭账单后重新开启再选择。"}},
    };
    return t;
}

const std::map<std::string, Text>& table409() {
    static const std::map<std::string, Text> t{
        {"store_credit_no_customer",
         {"This ticket has no linked customer — store credit can't be issued. Refund to the original payment method instead.",
          "此單未綁定顧客，無法退款至店內儲值，請改退回原付款方式", "此单未绑定顾客，无法退款至店内储值，请改退回原付款方式"}},
        {"package_refund_via_admin",
         {"Packages can't be refunded from this ticket. Open the customer's profile, go to Packages, select the package, and tap Refund.",
          "無法從這張單退套餐款項。請開啟顧客的個人資料，前往「套餐」，選擇該套餐後點選 Refund。",
          "无法从这张单退套餐款项。请开启顾客的个人资料，前往「套餐」，选择该套餐后点选 Refund。"}},
        {"over_refund", {"This is more than is left to refund on this order. Nothing was refunded.",
                         "金額超過此訂單剩餘可退款金額。未退款。", "金额超过此订单剩余可退款金额。未退款。"}},
        {"invalid_line", {"These items changed on another device. Close this and open it again. Nothing was changed.",
                          "這些項目已在其他裝置上變更。請關閉後重新開啟。未做任何變更。",
                          "这些项目已在其他设备上变更。请关闭后重新打开。未做任何变更。"}},
        {"ticket_not_completed", {"This order is not paid, so nothing can be returned on it. Nothing was changed.",
                                  "此訂單尚未付款，無法退回任何項目。未做任何變更。",
                                  "此订单尚未付款，无法退回任何项目。未做任何变更。"}},
        {"package_bound",
         {"Can't change the customer — this ticket redeemed, sold or was paid with a package. Void the ticket and start a new sale for the correct customer instead (a ticket that sold a Gift Certificate is voided under Settings → Gift Certificate Records).",
          "無法更換客戶——此訂單已核銷、售出或使用套餐餘額付款。請先作廢（Void）此單，再為正確的客戶重新開單（含服務券的單請到「設定 → 服務券記錄」作廢）。",
          "无法更换客户——此订单已核销、售出或使用套餐余额付款。请先作废（Void）此单，再为正确的客户重新开单（含服务券的单请到「设定 → 服务券记录」作废）。"}},
        {"price_changed", {"The price changed since this was last checked. Please re-check the ticket and try again.",
                           "自上次確認後，價格已變動，請重新確認單據後再試一次。",
                           "自上次确认后，价格已变动，请重新确认单据后再试一次。"}},
        {"line_redeemed", {"This service is paid by a package or Gift Certificate, so its price can't be changed.",
                           "這個服務由套餐或服務券支付，無法更改價格。", "这个服务由套餐或服务券支付，无法更改价格。"}},
        {"different_session", {"These tickets are from different business sessions.", "這兩張工單屬於不同的營業場次。",
                               "这两张工单属于不同的营业场次。"}},
        {"package_customer_mismatch",
         {"Can't merge — this ticket uses or sells a package for a different customer than the ticket you are merging into. Remove the package redemption first, or merge into a ticket for the same customer.",
          "無法合併——此訂單使用或售出的套餐屬於與目標訂單不同的客戶。請先移除套餐核銷，或改為合併到同一位客戶的訂單。",
          "无法合并——此订单使用或售出的套餐属于与目标订单不同的客户。请先移除套餐核销，或改为合并到同一位客户的订单。"}},
        {"already_merged", {"That ticket has already been merged.", "該工單已經被合併過了。", "该工单已经被合并过了。"}},
        {"ticket_merged", {"That ticket has already been merged.", "該工單已經被合併過了。", "该工单已经被合并过了。"}},
        {"guest_already_split", {"This guest already has their own ticket.", "這位客人已經有自己的帳單了。",
                                 "这位客人已经有自己的账单了。"}},
        {"ticket_has_checkout_data", {"This ticket already has a payment or discount. Remove it before splitting.",
                                      "這張帳單已有付款或折扣，請先移除再拆分。", "这张账单已有付款或折扣，请先移除再拆分。"}},
        {"same_ticket", {"A ticket can't be merged into itself.", "帳單不能合併到自己。", "账单不能合并到自己。"}},
        {"operation_already_applied", {"This change was already saved. Refresh to see it.", "此變更已經儲存，請重新整理查看。",
                                       "此变更已经储存，请重新整理查看。"}},
        {"operation_applied_before_restore",
         {"This change was saved before the data was restored. Check the current state before trying again.",
          "此變更在資料還原前已儲存，請先確認目前內容再重試。", "此变更在资料还原前已储存，请先确认目前内容再重试。"}},
        {"mutation_context_changed", {"The main device changed after this was sent. Check the current state before trying again.",
                                      "送出後主機已變更，請先確認目前內容再重試。", "送出后主机已变更，请先确认目前内容再重试。"}},
        {"gift_card_used", {"This ticket can't be voided because its gift card has been used or deactivated.",
                            "此單的禮品卡已被使用或停用，無法作廢", "此单的礼品卡已被使用或停用，无法作废"}},
        {"certificate_refunded",
         {"This ticket can't be voided because a Gift Certificate on it has already been refunded. Refund any other unused certificate under Settings → Gift Certificate Records.",
          "此單有服務券已退款，無法作廢。其他未使用的服務券請到「設定 → 服務券記錄」退款。",
          "此单有服务券已退款，无法作废。其他未使用的服务券请到「设定 → 服务券记录」退款。"}},
        {"package_void_late", {"This ticket sold a package in an earlier shift, so it can't be voided now. Refund it instead.",
                               "此單的套卡是在先前的班次賣出，現在無法作廢，請改用退款。",
                               "此单的套卡是在先前的班次卖出，现在无法作废，请改用退款。"}},
        {"deposit_surplus_booked",
         {"This booking's unused online deposit was already booked as income, so this bill can't be reopened.",
          "這個預約沒用完的線上定金已記為收入，這張帳單不能重新開啟。", "这个预约没用完的线上定金已记为收入，这张账单不能重新开启。"}},
        {"reopen_card_paid_out",
         {"This card payment can't be voided any more: part of this bill was already paid back. Refund the bill instead.",
          "這筆刷卡不能再作廢：這張帳單已有一部分款項退出去了。請改用帳單退款。",
          "这笔刷卡不能再作废：这张账单已有一部分款项退出去了。请改用账单退款。"}},
        {"merge_deposit_appointment_mismatch",
         {"This bill belongs to a booking with an online deposit and can't be merged into a different booking's bill.",
          "這張帳單屬於含線上定金的預約，不能合併到其他預約的帳單。", "这张账单属于含线上定金的预约，不能合并到其他预约的账单。"}},
    };
    return t;
}

struct Refusal {
    bool isRequestFailure = false;
    int status = 0;  // 0: no reply
    nlohmann::json body;
    std::string code;
    std::string rawBody;
};

Refusal read(const std::exception_ptr& failure) {
    Refusal r;
    if (!failure)
        return r;
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        r.isRequestFailure = true;
        if (e.reply) {
            r.status = e.reply->status;
            r.body = e.reply->json();
            r.rawBody = e.reply->body;
            if (r.body.is_object() && r.body.contains("error") && r.body["error"].is_string())
                r.code = r.body["error"].get<std::string>();
        }
    } catch (...) {
    }
    return r;
}

QString holdMessage(const Refusal& r, const DeviceNameLookup& roster) {
    models::CardReversalHoldDto hold;
    if (r.body.is_object() && r.body.contains("hold") && r.body["hold"].is_object()) {
        try {
            hold = models::CardReversalHoldDto::fromJson(models::Json::parse(r.body["hold"].dump()));
        } catch (const std::exception&) {
            hold = {};
        }
    }
    return cardReversalHoldMessage(hold, roster, false);
}

// The deposit refusals of a bill reversal, by code: the refusals whose text needs no figure.
const std::map<std::string, Text>& depositTable() {
    static const std::map<std::string, Text> t{
        {"deposit_refund_result_unknown",
         {"No answer in time — the online deposit part may have been refunded. Check the deposit refund before trying again.",
          "等候逾時，線上定金部分可能已經退還。請先查看定金退款結果，再決定是否重試。",
          "等候超时，线上定金部分可能已经退还。请先查看定金退款结果，再决定是否重试。"}},
        {"deposit_refund_requires_cloud",
         {"Update the main device to refund a bill paid partly with an online deposit.",
          "請先更新主裝置，才能退款含線上定金的帳單。", "请先更新主设备，才能退款含线上定金的账单。"}},
        {"not_onboarded", {"This store isn't connected to online booking yet.", "此店家尚未連接線上預約。", "此店家尚未连接线上预约。"}},
        {"wrong_state",
         {"The online service refused the deposit refund because the deposit's status changed. Nothing was refunded.",
          "定金狀態已變更，線上服務拒絕了退款，沒有退還任何款項。", "定金状态已变更，线上服务拒绝了退款，没有退还任何款项。"}},
        {"in_progress",
         {"A deposit refund for this bill is already running. Wait a moment, then try again.",
          "這張帳單的定金退款正在進行中，請稍候再試。", "这张账单的定金退款正在进行中，请稍候再试。"}},
        {"deposit_refund_unavailable",
         {"The online deposit can no longer be refunded here. Refund only the part not paid by the online deposit.",
          "這筆線上定金已無法在這裡退還，請只退線上定金以外的部分。", "这笔线上定金已无法在这里退还，请只退线上定金以外的部分。"}},
        {"deposit_share_unavailable",
         {"Another guest's bill already used this booking's one online refund, so this bill's deposit share can't come back here.",
          "同一筆預約中另一位客人的帳單已用掉唯一一次線上退款，這張帳單的定金份額無法在這裡退還。",
          "同一笔预约中另一位客人的账单已用掉唯一一次线上退款，这张账单的定金份额无法在这里退还。"}},
        {"deposit_partial_slice_unsupported",
         {"This would refund only part of the online deposit, and the rest could never come back. Refund only the part not paid by the online deposit, or everything that is left.",
          "這樣只會退還部分線上定金，剩下的將無法再退。請只退線上定金以外的部分，或一次退還全部剩餘金額。",
          "这样只会退还部分线上定金，剩下的将无法再退。请只退线上定金以外的部分，或一次退还全部剩余金额。"}},
        {"deposit_reversal_amount_mismatch",
         {"The bill changed since this refund started. Start it again.", "退款開始後帳單已變更，請重新開始。",
          "退款开始后账单已变更，请重新开始。"}},
        {"deposit_reversal_required",
         {"This refund needs its online deposit part returned first. Start it again.",
          "這筆退款需要先退還線上定金部分，請重新開始。", "这笔退款需要先退还线上定金部分，请重新开始。"}},
        {"deposit_refund_in_progress",
         {"A deposit refund for this booking is running or waiting to finish. Finish or check it first.",
          "這筆預約的定金退款正在進行或尚未完成，請先完成或查看。", "这笔预约的定金退款正在进行或尚未完成，请先完成或查看。"}},
        {"not_corrupt",
         {"This refund record can be read, so it is not discarded. Use Check deposit refund instead.",
          "這筆退款紀錄可以正常讀取，所以不會刪除。請改按「查看定金退款」。", "这笔退款记录可以正常读取，所以不会删除。请改按「查看定金退款」。"}},
    };
    return t;
}

std::optional<std::int64_t> integerMember(const nlohmann::json& body, const char* key) {
    if (body.is_object() && body.contains(key) && body[key].is_number_integer())
        return body[key].get<std::int64_t>();
    return std::nullopt;
}

} // namespace

std::optional<QString> billDepositErrorText(const std::string& code, const nlohmann::json& body) {
    if (const auto it = depositTable().find(code); it != depositTable().end())
        return it->second.pick();
    if (code == "deposit_reversal_pending") {
        const auto cents = integerMember(body, "amountCents");
        if (!cents)
            return Text{"Another refund of this bill is waiting to finish. Finish it first.",
                        "這張帳單還有另一筆退款尚未完成，請先完成它。", "这张账单还有另一笔退款尚未完成，请先完成它。"}
                .pick();
        const QString amount = utils::formatCents(*cents);
        return tr3(QStringLiteral("A deposit refund of %1 is already in progress for this bill. Redo the refund for exactly %1, or check Online Transactions."),
                   QStringLiteral("這張帳單已有一筆 %1 的定金退款正在處理。請以剛好 %1 重新退款，或查看線上交易。"),
                   QStringLiteral("这张账单已有一笔 %1 的定金退款正在处理。请以刚好 %1 重新退款，或查看线上交易。"))
            .arg(amount);
    }
    if (code == "deposit_proof_unresolved") {
        const bool hasStatus = body.is_object() && body.contains("depositStatus") && body["depositStatus"].is_string() &&
                               !body["depositStatus"].get<std::string>().empty();
        if (!hasStatus)
            return Text{"The online service can't confirm whether the deposit part was refunded. Check Online Transactions or contact support before trying again.",
                        "線上服務無法確認定金部分是否已退還。重試前請先查看線上交易，或聯絡支援。",
                        "线上服务无法确认定金部分是否已退还。重试前请先查看线上交易，或联系支持。"}
                .pick();
        const QString label = QString::fromStdString(body["depositStatus"].get<std::string>());
        return tr3(QStringLiteral("The online service can't confirm whether the deposit part was refunded (the deposit shows: %1). Check Online Transactions or contact support before trying again."),
                   QStringLiteral("線上服務無法確認定金部分是否已退還（定金目前狀態：%1）。重試前請先查看線上交易，或聯絡支援。"),
                   QStringLiteral("线上服务无法确认定金部分是否已退还（定金目前状态：%1）。重试前请先查看线上交易，或联系支持。"))
            .arg(label);
    }
    if (code == "deposit_proof_too_recent") {
        const std::int64_t seconds = integerMember(body, "retryAfterSeconds").value_or(60);
        const std::int64_t minutes = std::clamp<std::int64_t>((seconds + 59) / 60, 1, 1048576);
        return tr3(QStringLiteral("The deposit refund started moments ago and may still go through. Try again in %1 min."),
                   QStringLiteral("定金退款剛剛才送出，可能仍會完成。請在 %1 分鐘後再試。"),
                   QStringLiteral("定金退款刚刚才发出，可能仍会完成。请在 %1 分钟后再试。"))
            .arg(minutes);
    }
    return std::nullopt;
}

QString billReversalErrorMessage(const std::exception_ptr& failure, const RefusalOptions& options) {
    const Refusal r = read(failure);
    if (r.status == 409 && !r.code.empty())
        if (auto text = billDepositErrorText(r.code, r.body))
            return *text;
    return ticketEditErrorMessage(failure, options);
}

QString ticketEditErrorMessage(const std::exception_ptr& failure, const RefusalOptions& options) {
    const Refusal r = read(failure);
    if (!r.isRequestFailure)
        return kGeneric.pick();
    switch (r.status) {
    case 403:
        return kRole.pick();
    case 400: {
        const auto it = table400().find(r.code);
        return it != table400().end() ? it->second.pick() : kGeneric.pick();
    }
    case 409: {
        if (r.code == "card_reversal_in_progress")
            return holdMessage(r, options.roster);
        if (r.code == "package_used")
            return options.voucherSale ? kPackageUsedCertificate.pick() : kPackageUsed.pick();
        const auto it = table409().find(r.code);
        return it != table409().end() ? it->second.pick() : kClosed.pick();
    }
    case 404:
        return kMissing.pick();
    default:
        return kGeneric.pick();
    }
}

std::optional<QString> refundPreviewRefusalMessage(const std::exception_ptr& failure, const RefusalOptions& options) {
    const Refusal r = read(failure);
    if (r.status != 409 || r.code.empty())
        return std::nullopt;
    static const std::set<std::string> explained{"over_refund", "invalid_line", "ticket_not_completed",
                                                 "package_refund_via_admin", "store_credit_no_customer",
                                                 "card_reversal_in_progress", "voucher_sale_locked"};
    if (!explained.count(r.code) && !billDepositErrorText(r.code, r.body))
        return std::nullopt;
    return billReversalErrorMessage(failure, options);
}

std::optional<QString> exchangeRefusalMessage(const std::exception_ptr& failure, const RefusalOptions& options) {
    const Refusal r = read(failure);
    if (r.status != 409 || r.code.empty())
        return std::nullopt;
    if (r.code == "invalid_line")
        return Text{"A product in this exchange is no longer for sale, or these items changed on another device. Remove it, or close this and open it again. Nothing was changed.",
                    "此交換中的商品已停售，或這些項目已在其他裝置上變更。請移除它，或關閉後重新開啟。未做任何變更。",
                    "此交换中的商品已停售，或这些项目已在其他设备上变更。请移除它，或关闭后重新打开。未做任何变更。"}
            .pick();
    if (r.code == "over_return")
        return Text{"Some of these items were already returned or refunded on another device. Close this and open it again. Nothing was changed.",
                    "部分項目已在其他裝置上退貨或退款。請關閉後重新開啟。未做任何變更。",
                    "部分项目已在其他设备上退货或退款。请关闭后重新打开。未做任何变更。"}
            .pick();
    return refundPreviewRefusalMessage(failure, options);
}

std::optional<QString> cardReversalRecordRefusal(const std::exception_ptr& failure) {
    const Refusal r = read(failure);
    if (r.status != 409)
        return std::nullopt;
    if (r.code == "card_reversal_not_one_sale")
        return Text{"The card was reversed on the terminal, but the main device would not record it: this card sale doesn't cover that amount. Check the order and the card list before trying again.",
                    "刷卡機已退回卡片款項，但主機拒絕記錄：這筆刷卡銷售不足以涵蓋該金額。請先檢查訂單和刷卡列表再重試。",
                    "刷卡机已退回卡片款项，但主机拒绝记录：这笔刷卡销售不足以涵盖该金额。请先检查订单和刷卡列表再重试。"}
            .pick();
    if (r.code == "card_ref_mismatch")
        return Text{"The card was reversed on the terminal, but the main device would not record it: this card sale belongs to another order. Check the order and the card list before trying again.",
                    "刷卡機已退回卡片款項，但主機拒絕記錄：這筆刷卡銷售屬於另一張訂單。請先檢查訂單和刷卡列表再重試。",
                    "刷卡机已退回卡片款项，但主机拒绝记录：这笔刷卡销售属于另一张订单。请先检查订单和刷卡列表再重试。"}
            .pick();
    return std::nullopt;
}

std::optional<QString> voidDepositRefusalMessage(const std::exception_ptr& failure) {
    const Refusal r = read(failure);
    if (r.status != 409)
        return std::nullopt;
    if (r.code == "void_deposit_decision_changed" || r.code == "deposit_refund_over_remaining")
        return Text{"The deposit changed while you were voiding. Close this and try again.", "作廢時定金狀況已變更，請關閉後再試一次。",
                    "作废时定金状况已变更，请关闭后再试一次。"}
            .pick();
    if (r.code == "deposit_credited_at_checkout" || r.code == "deposit_refund_unavailable")
        return Text{"The deposit can't be refunded right now. Nothing was voided — choose Keep, or try again later.",
                    "目前無法退定金，工單沒有作廢。請選「保留」，或稍後再試。", "目前无法退定金，工单没有作废。请选「保留」，或稍后再试。"}
            .pick();
    return std::nullopt;
}

bool isFinalVoidRefusal(const std::exception_ptr& failure) {
    const Refusal r = read(failure);
    static const std::set<std::string> finalCodes{"gift_card_used", "package_used", "certificate_refunded",
                                                  "package_void_late", "ticket_merged"};
    return r.status == 409 && finalCodes.count(r.code) != 0;
}

std::optional<std::int64_t> ticketMergeFailedTicketId(const std::exception_ptr& failure) {
    const Refusal r = read(failure);
    if (!r.isRequestFailure || !r.body.is_object() || !r.body.contains("ticketId") || !r.body["ticketId"].is_number_integer())
        return std::nullopt;
    return r.body["ticketId"].get<std::int64_t>();
}

QString ticketMergeErrorMessage(const std::exception_ptr& failure) {
    const Refusal r = read(failure);
    if (r.isRequestFailure && r.status == 404) {
        const bool mentionsNotFound = r.rawBody.find("not_found") != std::string::npos;
        if (!r.body.is_object() && !mentionsNotFound)
            return Text{"The main device needs to be updated before it can merge several tickets at once.",
                        "主機需要先更新，才能一次合併多張工單。", "主机需要先更新，才能一次合并多张工单。"}
                .pick();
    }
    if (r.status == 409 && r.body.is_object()) {
        if (r.code == "ticket_has_checkout_data")
            return Text{"One of these tickets already has a payment or discount. Remove it before merging.",
                        "其中一張帳單已有付款或折扣，請先移除再合併。", "其中一张账单已有付款或折扣，请先移除再合并。"}
                .pick();
        if (r.code == "voucher_sale_locked")
            return Text{"A ticket with a Gift Certificate can't be merged with another ticket. Check out each ticket on its own.",
                        "含服務券的單無法與其他單合併。請分別結帳。", "含服务券的单无法与其他单合并。请分别结账。"}
                .pick();
    }
    return ticketEditErrorMessage(failure);
}

} // namespace glimmerpad::ticket
