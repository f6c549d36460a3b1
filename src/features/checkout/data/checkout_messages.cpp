/*
 * Chooses the cashier's text for a failed checkout from the HTTP status, the error code and the
 * kind of failure. checkoutRefusalText starts from the general answer of checkoutFailureMessage
 * and replaces it where the sale's context or a known refusal code says more. withCardChargedNote
 * then extends a finished message when a card leg exists. The wording of known codes comes from
 * refusalWords; the code sets here decide which codes are looked up there.
 */
#include "features/checkout/data/checkout_messages.h"

#include "core/network/http/api_error.h"
#include "core/utils/money_format.h"
#include "core/utils/refusal_words.h"
#include "features/checkout/data/checkout_client.h"
#include "features/checkout/data/checkout_line_edits.h"

#include <set>

namespace glimmerpad::checkout {

namespace {

// The detail in brackets is a status with its code, the name of an error kind or a type name, so
// staff can read it out when asking for help.
QString general(AppLanguage lang, const QString& detail) {
    return tr3(lang, "Something went wrong completing checkout. Please try again. (" + detail + ")",
               "結帳時發生問題，請再試一次。（" + detail + "）", "结账时发生问题，请再试一次。（" + detail + "）");
}

// Kinds treated as a device that cannot be reached. Other failures without a reply get the general
// text with the kind's name.
bool connectionKind(network::ApiErrorKind kind) {
    using K = network::ApiErrorKind;
    return kind == K::connectionTimeout || kind == K::sendTimeout || kind == K::receiveTimeout ||
           kind == K::connectionError;
}

} // namespace

// The result is dereferenced unchecked, so refusalWords has to keep a text for this code in its
// default voice.
QString priceChangedText(AppLanguage lang) {
    return *refusalWords(lang, "price_changed");
}

// The set is checked before refusalWords is asked, so a code that has words there but is not
// listed here still gives none and leaves the choice of text to the caller.
std::optional<QString> egiftRefusalMessage(AppLanguage lang, const std::string& code) {
    static const std::set<std::string> explained{"egift_lock",     "egift_deduction_invalid", "egift_invalid_state",
                                                 "egift_return_refused", "lookup_expired",  "insufficient_balance",
                                                 "card_not_active", "not_onboarded",        "rate_limited"};
    if (!explained.count(code))
        return std::nullopt;
    return refusalWords(lang, code, RefusalVoice::egift);
}

// The order of the tests matters. With taxExempt set, a 403 permission_denied asks for the tax
// exempt approval; without it, the same reply reaches the plain permission text below. A 401 for a
// missing action token has its own text only when taxExempt is set, and otherwise ends as the
// general text with "401 missing_action_token".
QString checkoutFailureMessage(AppLanguage lang, const std::exception_ptr& failure, bool taxExempt) {
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        // Without a reply the status is 0 and the code empty, so none of the status tests below
        // can match.
        const std::string code = e.reply ? e.errorCode() : std::string();
        const int status = e.reply ? e.reply->status : 0;
        if (taxExempt && ((status == 403 && code == "permission_denied") ||
                          (status == 401 && (code == "missing_action_token" || code == "invalid_action_token"))))
            return tr3(lang,
                       "Tax exempt needs a manager's approval. Turn tax exempt off and on again to enter the PIN, then try again.",
                       "免稅需要主管授權。請關閉再開啟免稅以輸入主管 PIN，然後再試一次。",
                       "免税需要主管授权。请关闭再开启免税以输入主管 PIN，然后再试一次。");
        if (status == 403 && code == "permission_denied")
            return *refusalWords(lang, code, RefusalVoice::checkout);
        if (!e.reply && connectionKind(e.kind))
            return tr3(lang, "Can't reach the main device. Check the connection and try again.",
                       "無法連上主機，請檢查連線後再試一次。", "无法连上主机，请检查连接后再试一次。");
        if (!e.reply)
            return general(lang, QString::fromLatin1(network::apiErrorKindName(e.kind)));
        return general(lang, code.empty() ? QString::number(status)
                                          : QString::number(status) + " " + QString::fromStdString(code));
    } catch (const CheckoutCallbackException& e) {
        return e.message; // worded for the cashier by the sale's opener
    } catch (...) {
    }
    // Reached for a null failure, shown as "Unknown", and for types not handled above, such as a
    // decode error.
    return general(lang, QString::fromStdString(failureTypeName(failure)));
}

// Builds the general text first, then rethrows the same failure to read the status and code that
// the special cases need.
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
    // Replaces the base text whatever the error code, the tax exempt wording included. It does not
    // return at once, but a 401 or 403 matches none of the later tests and so reaches the last
    // return.
    if (context.certificateWritePending && (status == 403 || status == 401))
        base = tr3(lang, "Redeeming a Gift Certificate needs a manager's approval. Take payment again to enter the PIN.",
                   "核銷服務券需要主管核准。請再次收款並輸入 PIN。", "核销服务券需要主管核准。请再次收款并输入 PIN。");
    // Comes ahead of the general connection text because a sale with a certificate is not kept
    // offline, which the cashier has to know.
    if (context.sellsCertificate && noAnswerOnConnection)
        return tr3(lang,
                   "Can't reach the main device. A sale with a Gift Certificate is never saved offline - reconnect and try again.",
                   "連不上主機。含服務券的銷售不會離線暫存，請連線後再試。", "连不上主机。含服务券的销售不会离线暂存，请联网后再试。");
    // A code added to either set also needs words in the checkout voice of refusalWords, because
    // the lookups below dereference the result.
    static const std::set<std::string> refused409{
        "insufficient_points",     "ticket_closed",           "payment_total_mismatch", "certificate_mixed_tax_exempt",
        "price_changed",           "deposit_credit_changed",  "deposit_not_captured",   "unbooked_charge_not_open",
        "unbooked_charge_not_found", "unbooked_charge_not_applicable"};
    static const std::set<std::string> refused400{"gift_card_pay_for_card", "unexpected_deposit_leg",
                                                  "invalid_payment_method"};
    // Every 409 returns inside this block: a listed code gets its own words, then an e-gift code
    // such as egift_lock gets the e-gift words, and anything else is told as a changed balance.
    // The base text is not used for a 409.
    if (status == 409) {
        if (refused409.count(code))
            return *refusalWords(lang, code, RefusalVoice::checkout);
        if (auto egift = egiftRefusalMessage(lang, code))
            return *egift;
        return tr3(lang, "Balance changed, please retry", "餘額已變動，請重試", "余额已变动，请重试");
    }
    // Other 400 replies keep the base text, for example the general one ending in "(400
    // some_code)".
    if (status == 400 && refused400.count(code))
        return *refusalWords(lang, code, RefusalVoice::checkout);
    return base;
}

QString withCardChargedNote(AppLanguage lang, const QString& message, const std::optional<models::PaymentEntry>& cardLeg) {
    if (!cardLeg)
        return message;
    const QString amount = utils::formatMoney(cardLeg->amount.dollars());
    // The dash stays unless the card data is an object with a text merchantOrderNo. The checks run
    // in this order because reading a missing key from a const JSON value is undefined and get
    // would throw on another type.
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
    // Tried after the built-in methods, so a custom tender cannot take over one of their labels. A
    // method nobody knows is shown as it came.
    if (auto name = models::customTenderName(method))
        return *name;
    return method;
}

// Looks at the code alone, not the status. voucher_code_taken counts as stale only if this sale
// sells a certificate.
bool isStaleQuoteRefusal(const std::string& code, bool sellsCertificate) {
    static const std::set<std::string> stale{"deposit_credit_changed",   "deposit_not_captured",
                                             "unexpected_deposit_leg",   "deposit_refund_in_progress",
                                             "unbooked_charge_not_open", "unbooked_charge_not_found",
                                             "unbooked_charge_not_applicable", "voucher_not_redeemable",
                                             "voucher_service_mismatch", "certificate_mixed_tax_exempt"};
    return stale.count(code) > 0 || (code == "voucher_code_taken" && sellsCertificate);
}

} // namespace glimmerpad::checkout
