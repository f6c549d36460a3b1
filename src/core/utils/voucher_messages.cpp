/*
 * Maps refusal codes to texts in English, Traditional and Simplified Chinese, and builds the
 * labels of certificate lines. Constant tables hold the words, one pair for general refusals and
 * one for refunds; in each pair a small table has the forms that carry an order number. A lookup
 * with a number tries that small table first and then the plain one, and a code in neither gives
 * no text. The order number can be read out of a reply body with voucherOrderNumber and passed in
 * by the caller. Nothing here keeps state between calls.
 */
#include "core/utils/voucher_messages.h"

#include "core/utils/refusal_words.h"

#include <string_view>

namespace glimmerpad::utils {

namespace {

// One refusal code with its words per language. The texts are UTF-8 bytes and become QString only
// when a lookup hits, so the tables can be constexpr.
struct VoucherWords {
    const char* code;
    const char* en;
    const char* hant;
    const char* hans;
};

// With an order number: the text before it and after it.
struct VoucherNumberWords {
    // Each pair is joined around the number as it stands, so the spaces, the "#" and the closing
    // punctuation must be part of the two halves.
    const char* code;
    const char* en[2];
    const char* hant[2];
    const char* hans[2];
};

// Codes are unique within this table, so its order does not matter; with a duplicate, the first
// row would win.
constexpr VoucherWords kGeneralWords[] = {
    {"voucher_code_taken", "This serial number is already used.", "這個序號已被使用。", "这个序号已被使用。"},
    {"voucher_not_found", "No Gift Certificate with this serial number was found. Check the number and try again.",
     "找不到這個序號的服務券，請確認序號後再試。", "找不到这个序号的服务券，请确认序号后再试。"},
    {"voucher_service_mismatch",
     "This Gift Certificate is for a different service than this line. Pick the matching service line.",
     "這張服務券的服務與此項目不符，請選擇對應的服務項目。", "这张服务券的服务与此项目不符，请选择对应的服务项目。"},
    {"voucher_ticket_mixed",
     "This main device can't sell a Gift Certificate together with other items or a customer. Put it on its own ticket.",
     "這台主機無法把服務券與其他項目或顧客放在同一張單，請讓服務券單獨一張單。",
     "这台主机无法把服务券与其他项目或顾客放在同一张单，请让服务券单独一张单。"},
    {"voucher_definition_invalid",
     "This item can't be sold as a Gift Certificate. A Gift Certificate must be set up for one session of a single "
     "service.",
     "這個項目不能當作服務券販售。服務券必須是指定單一服務的單次券。",
     "这个项目不能当作服务券销售。服务券必须是指定单一服务的单次券。"},
    {"voucher_sale_locked",
     "Not allowed on a ticket with a Gift Certificate: it can't be exchanged or split, and the certificate itself "
     "can't be refunded from the ticket, tipped or discounted. To undo a paid sale, void it under Settings → Gift "
     "Certificate Records (only possible while no Gift Certificate on it has been redeemed or refunded).",
     "含服務券的單不允許此操作：不能換貨或拆單，服務券本身也不能在工單上退款、收小費或折扣。要取消已付款的銷售，請到「設定 → "
     "服務券記錄」作廢（僅限單上服務券都尚未核銷或退款時）。",
     "含服务券的单不允许此操作：不能换货或拆单，服务券本身也不能在工单上退款、收小费或打折。要取消已付款的销售，请到「设置 → "
     "服务券记录」作废（仅限单上服务券都尚未核销或退款时）。"},
    {"invalid_voucher_code", "Enter a serial number of 1 to 32 characters.", "請輸入 1 至 32 個字元的序號。",
     "请输入 1 至 32 个字符的序号。"},
    {"voucher_not_redeemable",
     "This Gift Certificate can't be redeemed. It may already be used or voided, or its sale is being reversed.",
     "這張服務券無法核銷，可能已核銷、已作廢，或其銷售單正在退刷。", "这张服务券无法核销，可能已核销、已作废，或其销售单正在退刷。"},
    {"voucher_in_use", "This Gift Certificate is already on another open ticket. Remove it there first.",
     "這張服務券已在另一張進行中的訂單上，請先到該訂單移除。", "这张服务券已在另一张进行中的订单上，请先到该订单移除。"},
    {"voucher_line_locked",
     "This service line has already used its Gift Certificate, so the redemption can't be changed here. Refund the "
     "line instead.",
     "這個服務項目已用掉服務券，無法在這裡更改，請改用退款。", "这个服务项目已用掉服务券，无法在这里更改，请改用退款。"},
    {"voucher_restore_state_mismatch",
     "This Gift Certificate's record no longer matches the sale, so nothing was changed. Check the Gift Certificate "
     "list, then try again.",
     "這張服務券的紀錄與銷售單不一致，未做任何變更。請檢查服務券清單後再試。",
     "这张服务券的记录与销售单不一致，未做任何变更。请检查服务券清单后再试。"},
};

// Each code here also has a row in kGeneralWords, which serves when the order number is absent.
constexpr VoucherNumberWords kGeneralNumberWords[] = {
    {"voucher_code_taken", {"This serial number is already used on ticket #", "."}, {"這個序號已用在單 #", " 上。"},
     {"这个序号已用在单 #", " 上。"}},
    {"voucher_in_use", {"This Gift Certificate is already on open ticket #", ". Remove it there first."},
     {"這張服務券已在進行中的訂單 #", " 上，請先到該訂單移除。"}, {"这张服务券已在进行中的订单 #", " 上，请先到该订单移除。"}},
};

// Kept apart from kGeneralWords because the same code can need other words in a refund:
// voucher_not_found here does not ask the user to check the number. The two card_reversal rows
// share one text on purpose of the lookup, which needs a row for each code.
constexpr VoucherWords kRefundWords[] = {
    {"certificate_redeemed", "This Gift Certificate has already been redeemed, so it can't be refunded.",
     "這張服務券已經核銷，無法退款。", "这张服务券已经核销，无法退款。"},
    {"certificate_not_refundable", "This Gift Certificate is already void or refunded.", "這張服務券已經作廢或退款。",
     "这张服务券已经作废或退款。"},
    {"voucher_in_use", "This Gift Certificate is already on another open ticket. Remove it there first.",
     "這張服務券已在另一張進行中的訂單上，請先到該訂單移除。", "这张服务券已在另一张进行中的订单上，请先到该订单移除。"},
    {"certificate_refund_deposit_ticket",
     "The sale of this Gift Certificate took an online booking deposit, so it can't be refunded.",
     "賣出這張服務券的單收過線上訂金，無法退款。", "卖出这张服务券的单收过线上订金，无法退款。"},
    {"no_open_session", "No session is open. Open one before refunding a Gift Certificate.",
     "目前沒有開班。請先開班再退服務券。", "目前没有开班。请先开班再退服务券。"},
    {"refund_capacity_exceeded",
     "The sale ticket doesn't have enough cash or card payment left to refund this Gift Certificate.",
     "銷售單剩下的現金或刷卡金額不夠退這張服務券。", "销售单剩下的现金或刷卡金额不够退这张服务券。"},
    {"voucher_not_found", "This Gift Certificate was not found.", "找不到這張服務券。", "找不到这张服务券。"},
    {"card_reversal_required",
     "This refund could not be recorded. Nothing was refunded. Please update the app on this device and try again, or "
     "press Refund again.",
     "這筆退款無法記帳，什麼都沒有退。請更新這台裝置的 App 後再試一次，或再按一次退款。",
     "这笔退款无法记账，什么都没有退。请更新这台设备的 App 后再试一次，或再按一次退款。"},
    {"card_reversal_invalid",
     "This refund could not be recorded. Nothing was refunded. Please update the app on this device and try again, or "
     "press Refund again.",
     "這筆退款無法記帳，什麼都沒有退。請更新這台裝置的 App 後再試一次，或再按一次退款。",
     "这笔退款无法记账，什么都没有退。请更新这台设备的 App 后再试一次，或再按一次退款。"},
};

// Tells the user to take the certificate off the ticket before refunding, where the general form
// only says to remove it.
constexpr VoucherNumberWords kRefundNumberWords[] = {
    {"voucher_in_use", {"This Gift Certificate is on open ticket #", ". Remove it from that ticket before refunding it."},
     {"這張服務券掛在未結帳的工單 #", " 上。請先從該工單移除再退款。"}, {"这张服务券挂在未结账的工单 #", " 上。请先从该工单移除再退款。"}},
};

// Takes the table by reference to array, so N is deduced and a table can grow without a separate
// count to keep in step.
template <std::size_t N>
std::optional<QString> wordsOf(AppLanguage language, const VoucherWords (&table)[N], std::string_view code) {
    // The string_view makes this a comparison of contents; two plain char pointers would compare
    // addresses.
    for (const VoucherWords& w : table)
        if (code == w.code)
            return tr3(language, QString::fromUtf8(w.en), QString::fromUtf8(w.hant), QString::fromUtf8(w.hans));
    return std::nullopt;
}

// The numbered counterpart of wordsOf: all three language texts are put together around the
// number, and tr3 gets them with the language.
template <std::size_t N>
std::optional<QString> numberWordsOf(AppLanguage language, const VoucherNumberWords (&table)[N], std::string_view code,
                                     std::int64_t number) {
    const QString n = QString::number(number);
    for (const VoucherNumberWords& w : table)
        if (code == w.code)
            return tr3(language, QString::fromUtf8(w.en[0]) + n + QString::fromUtf8(w.en[1]),
                       QString::fromUtf8(w.hant[0]) + n + QString::fromUtf8(w.hant[1]),
                       QString::fromUtf8(w.hans[0]) + n + QString::fromUtf8(w.hans[1]));
    return std::nullopt;
}

} // namespace

// With voucher_in_use and 57 the English text reads "This Gift Certificate is already on open
// ticket #57. Remove it there first."; without a number the plain row answers. voucher_not_found
// with 57 misses the number table and still gets its plain words.
std::optional<QString> voucherErrorMessage(AppLanguage language, const std::optional<std::string>& code,
                                           std::optional<std::int64_t> orderNumber) {
    if (!code)
        return std::nullopt;
    // Tests whether a number is present, not its value, so 0 also selects the numbered form.
    if (orderNumber)
        if (std::optional<QString> text = numberWordsOf(language, kGeneralNumberWords, *code, *orderNumber))
            return text;
    return wordsOf(language, kGeneralWords, *code);
}

// A body that is no object, a missing key and a value that is no number, such as the text "57",
// all give none, so the caller falls back to the words without a number.
std::optional<std::int64_t> voucherOrderNumber(const nlohmann::ordered_json& body) {
    if (!body.is_object())
        return std::nullopt;
    const auto it = body.find("orderNumber");
    if (it == body.end() || !it->is_number())
        return std::nullopt;
    // Integers are read directly, because a detour through double would lose precision above 2^53.
    if (it->is_number_integer())
        return it->get<std::int64_t>();
    // The cast drops the fraction: 57.9 becomes 57.
    return static_cast<std::int64_t>(it->get<double>());
}

// With exceptions switched off, malformed text parses to a discarded value, which is not an object
// and so gives none instead of throwing.
std::optional<std::int64_t> voucherOrderNumber(const std::string& replyBody) {
    return voucherOrderNumber(nlohmann::ordered_json::parse(replyBody, nullptr, false));
}

// Looks only in the refund tables: a code that has words just in the general ones, such as
// voucher_sale_locked, gives none here.
std::optional<QString> certificateRefundRefusalMessage(AppLanguage language, const std::optional<std::string>& code,
                                                       std::optional<std::int64_t> orderNumber) {
    if (!code)
        return std::nullopt;
    // Neither refund table has this code, so without this branch it would end as none.
    if (*code == "egift_lock")
        return refusalWords(language, *code, RefusalVoice::egift);
    if (orderNumber)
        if (std::optional<QString> text = numberWordsOf(language, kRefundNumberWords, *code, *orderNumber))
            return text;
    return wordsOf(language, kRefundWords, *code);
}

// Handles the one code the refund tables lack and hands the rest on together with the order
// number.
std::optional<QString> certificateRefundHoldRefusalMessage(AppLanguage language, const std::string& code,
                                                           std::optional<std::int64_t> orderNumber) {
    if (code == "card_reversal_amount_mismatch")
        return tr3(language,
                   QStringLiteral("The card amount of this refund has changed. Nothing was refunded now. Reopen the "
                                  "refund and check again."),
                   QStringLiteral("這筆退款的刷卡金額變了，這次沒有退款。請重新開啟退款再確認一次。"),
                   QStringLiteral("这笔退款的刷卡金额变了，这次没有退款。请重新开启退款再确认一次。"));
    return certificateRefundRefusalMessage(language, code, orderNumber);
}

// An empty name counts as no name. "Spa Day" with code "AB12" gives "Spa Day #AB12"; without a
// code the label ends in " #".
QString voucherLineLabel(AppLanguage language, const std::optional<QString>& code, const std::optional<QString>& name) {
    const QString label = name && !name->isEmpty()
                              ? *name
                              : tr3(language, QStringLiteral("Gift Certificate"), QStringLiteral("服務券"),
                                    QStringLiteral("服务券"));
    return label + QStringLiteral(" #") + code.value_or(QString());
}

// The certificate flag is tested first, so a package name given along with it is ignored. Unlike
// the certificate name, a package name that is present but empty is returned as it is.
QString redeemedViaLabel(AppLanguage language, const std::optional<QString>& packageName, bool isCertificate,
                         const std::optional<QString>& voucherCode, const std::optional<QString>& voucherName) {
    if (isCertificate)
        return voucherLineLabel(language, voucherCode, voucherName);
    if (packageName)
        return *packageName;
    return tr3(language, QStringLiteral("Use package"), QStringLiteral("套票折抵"), QStringLiteral("套票折抵"));
}

} // namespace glimmerpad::utils
