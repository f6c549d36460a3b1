#include "features/checkout/data/checkout_messages.h"

#include "core/network/http/api_error.h"
#include "core/utils/money_format.h"
#include "features/checkout/data/checkout_client.h"
#include "features/checkout/data/checkout_line_edits.h"

#include <set>

namespace glimmerpad::checkout {

namespace {

QString general(AppLanguage lang, const QString& detail) {
    return tr3(lang, "Something went wrong completing checkout. Please try again. (" + detail + ")",
               "結帳時發生問題，請再試一次。（" + detail + "）", "结账时发生问题，请再试一次。（" + detail + "）");
}

bool connectionKind(network::ApiErrorKind kind) {
    using K = network::ApiErrorKind;
    return kind == K::connectionTimeout || kind == K::sendTimeout || kind == K::receiveTimeout ||
           kind == K::connectionError;
}

} // namespace

QString priceChangedText(AppLanguage lang) {
    return tr3(lang, "The price changed since this was last checked. Please re-check the ticket and try again.",
               "自上次確認後，價格已變動，請重新確認單據後再試一次。", "自上次确认后，价格已变动，请重新确认单据后再试一次。");
}

std::optional<QString> egiftRefusalMessage(AppLanguage lang, const std::string& code) {
    if (code == "egift_lock")
        return tr3(lang,
                   "This ticket has an e-gift payment in progress. Finish or release it first, in Checkout or Ticket Detail.",
                   "此單有進行中的電子禮品卡付款，請先在結帳畫面或工單詳情完成或釋放。",
                   "此单有进行中的电子礼品卡付款，请先在结账画面或工单详情完成或释放。");
    if (code == "egift_deduction_invalid" || code == "egift_invalid_state")
        return tr3(lang, "This e-gift payment can no longer be used for this bill. Reopen Checkout and try again.",
                   "此電子禮品卡付款已無法用於此帳單，請重新開啟結帳再試。",
                   "此电子礼品卡付款已无法用于此账单，请重新打开结账再试。");
    if (code == "egift_return_refused")
        return tr3(lang,
                   "The e-gift refund was refused: the amount is more than the e-gift can take back, or its payment is not settled yet.",
                   "電子禮品卡退款被拒：金額超過可退回的額度，或該筆付款尚未完成。",
                   "电子礼品卡退款被拒：金额超过可退回的额度，或该笔付款尚未完成。");
    if (code == "lookup_expired")
        return tr3(lang, "The e-gift lookup expired. Please look the card up again.", "電子禮品卡查詢已逾時，請重新查詢卡片。",
                   "电子礼品卡查询已超时，请重新查询卡片。");
    if (code == "insufficient_balance")
        return tr3(lang, "The e-gift balance is lower than this payment now. Please look the card up again.",
                   "電子禮品卡餘額不足以支付此金額，請重新查詢卡片。", "电子礼品卡余额不足以支付此金额，请重新查询卡片。");
    if (code == "card_not_active")
        return tr3(lang, "This e-gift can't be used (status: -).", "此電子禮品卡目前無法使用（狀態：-）。",
                   "此电子礼品卡目前无法使用（状态：-）。");
    if (code == "not_onboarded")
        return tr3(lang,
                   "This card isn't in this store's records, and e-gifts can't be checked right now. Check the internet connection and try again.",
                   "本機沒有這張卡，目前無法查詢電子禮品卡。請檢查網路後再試。",
                   "本机没有这张卡，目前无法查询电子礼品卡。请检查网络后再试。");
    if (code == "rate_limited")
        return tr3(lang, "Too many e-gift lookups. Please wait a moment and try again.", "查詢太頻繁，請稍後再試。",
                   "查询太频繁，请稍后再试。");
    return std::nullopt;
}

QString checkoutFailureMessage(AppLanguage lang, const std::exception_ptr& failure, bool taxExempt) {
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        const std::string code = e.reply ? e.errorCode() : std::string();
        const int status = e.reply ? e.reply->status : 0;
        if (taxExempt && ((status == 403 && code == "permission_denied") ||
                          (status == 401 && (code == "missing_action_token" || code == "invalid_action_token"))))
            return tr3(lang,
                       "Tax exempt needs a manager's approval. Turn tax exempt off and on again to enter the PIN, then try again.",
                       "免稅需要主管授權。請關閉再開啟免稅以輸入主管 PIN，然後再試一次。",
                       "免税需要主管授权。请关闭再开启免税以输入主管 PIN，然后再试一次。");
        if (status == 403 && code == "permission_denied")
            return tr3(lang, "This discount needs manager approval. Ask a manager to approve it, then try again.",
                       "此折扣需要主管授權。請主管輸入 PIN 核准後再試一次。", "此折扣需要主管授权。请主管输入 PIN 核准后再试一次。");
        if (!e.reply && connectionKind(e.kind))
            return tr3(lang, "Can't reach the main device. Check the connection and try again.",
                       "無法連上主機，請檢查連線後再試一次。", "无法连上主机，请检查连线后再试一次。");
        if (!e.reply)
            return general(lang, QString::fromLatin1(network::apiErrorKindName(e.kind)));
        return general(lang, code.empty() ? QString::number(status)
                                          : QString::number(status) + " " + QString::fromStdString(code));
    } catch (const CheckoutCallbackException& e) {
        return e.message; // worded for the cashier by the sale's opener
    } catch (...) {
    }
    return general(lang, QString::fromStdString(failureTypeName(failure)));
}

QString checkoutRefusalText(AppLanguage lang, const std::exception_ptr& failure, const RefusalContext& context) {
    QString base = checkoutFailureMessage(lang, failure, context.taxExemptWithoutDiscountApproval);
    int status = 0;
    std::string code;
    bool noAnswerOnConnection = false;
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        status = e.reply ? e.reply->status : 0;
        code = e.reply ? e.errorCode() : std::string();
        noAnswerOnConnection = !e.reply && connectionKind(e.kind);
    } catch (...) {
    }
    if (context.certificateWritePending && (status == 403 || status == 401))
        base = tr3(lang, "Redeeming a Gift Certificate needs a manager's approval. Take payment again to enter the PIN.",
                   "核銷服務券需要主管核准。請再次收款並輸入 PIN。", "核销服务券需要主管核准。请再次收款并输入 PIN。");
    if (context.sellsCertificate && noAnswerOnConnection)
        return tr3(lang,
                   "Can't reach the main device. A sale with a Gift Certificate is never saved offline - reconnect and try again.",
                   "連不上主機。含服務券的銷售不會離線暫存，請連線後再試。", "连不上主机。含服务券的销售不会离线暂存，请联网后再试。");
    if (status == 409) {
        if (code == "insufficient_points")
            return tr3(lang, "Points changed, please retry", "點數已變動，請重試", "点数已变动，请重试");
        if (code == "ticket_closed")
            return tr3(lang, "Ticket is closed and can't be edited", "單據已關閉，無法編輯", "单据已关闭，无法编辑");
        if (code == "payment_total_mismatch")
            return tr3(lang, "The ticket total changed while you were paying. Please check the items and try again.",
                       "付款過程中單據金額有變動，請確認品項後再試一次。", "付款过程中单据金额有变动，请确认品项后再试一次。");
        if (code == "certificate_mixed_tax_exempt")
            return tr3(lang,
                       "A Gift Certificate sold with other items can't be tax exempt, so Tax exempt was turned off. Check the new total before taking payment.",
                       "服務券與其他品項同單時不能免稅，已關閉免稅，收款前請確認新的總額。",
                       "服务券与其他品项同单时不能免税，已关闭免税，收款前请确认新的总额。");
        if (code == "price_changed")
            return priceChangedText(lang);
        if (auto egift = egiftRefusalMessage(lang, code))
            return *egift;
        if (code == "deposit_credit_changed")
            return tr3(lang, "The deposit changed. Review the amount and try again.", "定金狀態已變更，請確認金額後再試一次。",
                       "定金状态已变更，请确认金额后再试一次。");
        if (code == "deposit_not_captured")
            return tr3(lang, "The online deposit hasn't been charged yet. Refresh, or try again in a moment.",
                       "線上定金尚未扣款。請重新整理，或稍後再試。", "线上定金尚未扣款。请刷新，或稍后再试。");
        if (code == "unbooked_charge_not_open" || code == "unbooked_charge_not_found" ||
            code == "unbooked_charge_not_applicable")
            return tr3(lang,
                       "A card charge taken earlier for this ticket was recorded or closed on another device. The amounts were refreshed: check them and try again.",
                       "這張單先前刷的卡已在另一台裝置記帳或被關閉。金額已更新，請確認後再試一次。",
                       "这张单先前刷的卡已在另一台设备记账或被关闭。金额已更新，请确认后再试一次。");
        return tr3(lang, "Balance changed, please retry", "餘額已變動，請重試", "余额已变动，请重试");
    }
    if (status == 400) {
        if (code == "gift_card_pay_for_card")
            return tr3(lang, "This sale includes a gift card or package — pay with cash, card, or split instead",
                       "此單包含禮品卡或套餐銷售，請改用現金、刷卡或分開付款", "此单包含礼品卡或套餐销售，请改用现金、刷卡或分开付款");
        if (code == "unexpected_deposit_leg")
            return tr3(lang, "The deposit changed. Review the amount and try again.", "定金狀態已變更，請確認金額後再試一次。",
                       "定金状态已变更，请确认金额后再试一次。");
        if (code == "invalid_payment_method")
            return tr3(lang,
                       "The main device doesn't accept this payment method. Update this device, then try again. Nothing was charged.",
                       "主機不接受這種付款方式。請更新這台裝置後再試一次。沒有收取任何款項。",
                       "主机不接受这种付款方式。请更新这台设备后再试一次。没有收取任何款项。");
    }
    return base;
}

QString withCardChargedNote(AppLanguage lang, const QString& message, const std::optional<models::PaymentEntry>& cardLeg) {
    if (!cardLeg)
        return message;
    const QString amount = utils::formatMoney(cardLeg->amount.dollars());
    QString ref = QStringLiteral("-");
    if (cardLeg->card && cardLeg->card->is_object() && cardLeg->card->contains("merchantOrderNo") &&
        (*cardLeg->card)["merchantOrderNo"].is_string())
        ref = QString::fromStdString((*cardLeg->card)["merchantOrderNo"].get<std::string>());
    return message + "\n" +
           tr3(lang,
               "The card has already been charged (" + amount + ", ref " + ref +
                   "). Do not swipe again — choose the same payment method again to save it, or ask a manager if it keeps failing. If the terminal shows no such charge, check the card processor's portal with this ref.",
               "此卡已刷卡成功並扣款（" + amount + "，單號 " + ref +
                   "）。請勿重刷——再選一次同一付款方式即可完成記錄，若仍失敗請找主管處理。若刷卡機上看不到這筆扣款，請用此單號到收單商戶後台查詢。",
               "此卡已刷卡成功并扣款（" + amount + "，单号 " + ref +
                   "）。请勿重刷——再选一次同一付款方式即可完成记录，若仍失败请找主管处理。若刷卡机上看不到这笔扣款，请用此单号到收单商户后台查询。");
}

QString checkoutTenderLabel(AppLanguage lang, const QString& method) {
    if (method == QLatin1String("cash"))
        return tr3(lang, "Cash", "現金", "现金");
    if (method == QLatin1String("credit_card"))
        return tr3(lang, "Card", "信用卡", "信用卡");
    if (method == QLatin1String("gift_card"))
        return tr3(lang, "Gift Card", "禮品卡", "礼品卡");
    if (method == QLatin1String("package"))
        return tr3(lang, "Stored Value", "儲值金額", "储值金额");
    if (method == QLatin1String("store_credit"))
        return tr3(lang, "Store Credit", "店內信用", "店内信用");
    if (method == QLatin1String("online_deposit"))
        return tr3(lang, "Online deposit", "線上定金", "线上定金");
    if (method == QLatin1String("egift_card"))
        return tr3(lang, "E-Gift", "電子禮品卡", "电子礼品卡");
    if (auto name = models::customTenderName(method))
        return *name;
    return method;
}

bool isStaleQuoteRefusal(const std::string& code, bool sellsCertificate) {
    static const std::set<std::string> stale{"deposit_credit_changed",   "deposit_not_captured",
                                             "unexpected_deposit_leg",   "deposit_refund_in_progress",
                                             "unbooked_charge_not_open", "unbooked_charge_not_found",
                                             "unbooked_charge_not_applicable", "voucher_not_redeemable",
                                             "voucher_service_mismatch", "certificate_mixed_tax_exempt"};
    return stale.count(code) > 0 || (code == "voucher_code_taken" && sellsCertificate);
}

} // namespace glimmerpad::checkout
