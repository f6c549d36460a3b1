/*
 * Builds the wording a cashier sees about e-gift deductions, in English, Traditional Chinese or
 * Simplified Chinese: leg labels, refusals, release questions, lookup failures and the banner. The
 * functions here keep no state; each picks its text from the arguments alone, so the same input
 * gives the same words. The specific cases are tested first and a general sentence catches the
 * rest. The banner text builds on the leg label and on a state worked out from the deduction's
 * status and card flag, and refusal wording shared with the rest of checkout comes from
 * egiftRefusalMessage.
 */
#include "features/checkout/data/egift_messages.h"

#include "core/utils/money_format.h"
#include "features/checkout/data/checkout_messages.h"

namespace glimmerpad::checkout {

namespace {

// For fixed sentences only; text with a runtime value inside is joined per language and handed to
// tr3 directly. The order is English, Traditional, Simplified, and since all three are plain char
// pointers, the compiler won't notice two of them swapped. The literals hold non-ASCII characters,
// so they must be decoded as UTF-8.
QString egiftText(AppLanguage lang, const char* en, const char* hant, const char* hans) {
    return tr3(lang, QString::fromUtf8(en), QString::fromUtf8(hant), QString::fromUtf8(hans));
}

} // namespace

// An empty reference gives the bare label with no trailing space, so callers can append to the
// result directly.
QString egiftLegLabel(AppLanguage lang, const QString& maskedRef) {
    const QString head = egiftText(lang, "E-Gift", "電子禮品卡", "电子礼品卡");
    return maskedRef.isEmpty() ? head : head + QStringLiteral(" ") + maskedRef;
}

// The match on "merged" is exact and case-sensitive. Any other status is shown to the cashier as
// received, untranslated, in all three languages.
QString egiftCardStatusMessage(AppLanguage lang, const QString& cardStatus) {
    if (cardStatus == QLatin1String("merged"))
        return egiftText(lang, "This e-gift was merged into another card. Please use the new card.",
                         "此卡片已合併，請改用新卡。", "此卡片已合并，请改用新卡。");
    return tr3(lang, QStringLiteral("This e-gift can't be used (status: ") + cardStatus + QStringLiteral(")."),
               QString::fromUtf8("此電子禮品卡目前無法使用（狀態：") + cardStatus + QString::fromUtf8("）。"),
               QString::fromUtf8("此电子礼品卡目前无法使用（状态：") + cardStatus + QString::fromUtf8("）。"));
}

// Goes from the most specific wording to the least. A code without wording of its own still
// appears in the final sentence, so the cashier can read it out to someone.
QString egiftDeclinedMessage(AppLanguage lang, const EgiftDeductionDto& deduction) {
    const QString code = deduction.errorCode;
    if (code.isEmpty())
        return egiftText(lang, "The e-gift payment was declined. Nothing was taken from the card.",
                         "電子禮品卡扣款被拒，卡片未被扣款。", "电子礼品卡扣款被拒，卡片未被扣款。");
    // If egiftRefusalMessage has no text for the code, control falls through to the general
    // sentence below instead of returning nothing.
    if (code == QLatin1String("insufficient_balance") || code == QLatin1String("rate_limited"))
        if (auto text = egiftRefusalMessage(lang, code.toStdString()))
            return *text;
    // Two spellings of the same refusal lead to one message, the one that sends the cashier to the
    // new card.
    if (code == QLatin1String("merged") || code == QLatin1String("card_merged"))
        return egiftCardStatusMessage(lang, QStringLiteral("merged"));
    return tr3(lang, QStringLiteral("The e-gift payment was declined (") + code + QStringLiteral("). Nothing was taken from the card."),
               QString::fromUtf8("電子禮品卡扣款被拒（") + code + QString::fromUtf8("），卡片未被扣款。"),
               QString::fromUtf8("电子礼品卡扣款被拒（") + code + QString::fromUtf8("），卡片未被扣款。"));
}

// The cases are tested in order: no card started, no terminal, no known pending amount, known
// pending amount. With noTerminal set, pending is ignored even when it has a value. Both amounts
// and the card name are inserted as given, so they must arrive already formatted for display.
QString egiftReleaseConfirmMessage(AppLanguage lang, const QString& amount, const QString& card,
                                   const std::optional<QString>& pending, bool cardStarted, bool noTerminal) {
    const auto u = [](const char* s) { return QString::fromUtf8(s); };
    if (!cardStarted)
        return tr3(lang, u("Give ") + amount + u(" back to ") + card + u("? Collect that amount another way."),
                   u("要將 ") + amount + u(" 退回 ") + card + u(" 嗎？這筆金額需改用其他方式收款。"),
                   u("要将 ") + amount + u(" 退回 ") + card + u(" 吗？这笔金额需改用其他方式收款。"));
    // Here the card machine is the only place to learn whether the charge went through, so the
    // text makes the cashier check it before charging again.
    if (noTerminal)
        return tr3(lang,
                   u("The card may already have been charged on the card machine: do not charge it again without "
                     "checking. Releasing gives ") +
                       amount + u(" back to ") + card + u("; collect ") + amount +
                       u(" another way. Then check out again: if the card machine shows the card payment as approved, "
                         "record that amount without charging again; otherwise take the payment normally."),
                   u("信用卡可能已在刷卡機上扣款：未確認前請勿再刷。釋放會把 ") + amount + u(" 退回 ") + card + u("，") + amount +
                       u(" 需改用其他方式收取。之後重新結帳：若刷卡機顯示這筆卡款已核准，請只記錄該金額、不要再次刷卡；否則照常收款。"),
                   u("信用卡可能已在刷卡机上扣款：未确认前请勿再刷。释放会把 ") + amount + u(" 退回 ") + card + u("，") + amount +
                       u(" 需改用其他方式收取。之后重新结账：若刷卡机显示这笔卡款已核准，请只记录该金额、不要再次刷卡；否则照常收款。"));
    if (!pending)
        return tr3(lang,
                   u("A card payment may already have gone through. Releasing gives ") + amount + u(" back to ") + card +
                       u("; collect that amount another way."),
                   u("刷卡可能已成功。釋放會把 ") + amount + u(" 退回 ") + card + u("，該金額需改用其他方式收取。"),
                   u("刷卡可能已成功。释放会把 ") + amount + u(" 退回 ") + card + u("，该金额需改用其他方式收取。"));
    // pending has a value here, because the branch above returned otherwise. With amount "$20.00"
    // and pending "$30.00", the text gives $20.00 back to the card and asks for a card part of
    // exactly $30.00. Keep the two apart when editing: amount is the e-gift's, pending is the
    // card's.
    return tr3(lang,
               u("A card payment of ") + *pending +
                   u(" for this ticket was started on this device and may already have gone through. Releasing gives ") +
                   amount + u(" back to ") + card + u(". Then check out again with a card part of exactly ") + *pending +
                   u(": the app checks that card payment and records it without charging the card again. Collect the rest another way."),
               u("這張工單在本機已開始一筆 ") + *pending + u(" 的刷卡，可能已扣款成功。釋放會把 ") + amount + u(" 退回 ") + card +
                   u("。之後重新結帳時，刷卡部分請剛好設為 ") + *pending +
                   u("：系統會核對這筆刷卡並直接記錄，不會再次扣款。其餘金額請改用其他方式收取。"),
               u("这张工单在本机已开始一笔 ") + *pending + u(" 的刷卡，可能已扣款成功。释放会把 ") + amount + u(" 退回 ") + card +
                   u("。之后重新结账时，刷卡部分请刚好设为 ") + *pending +
                   u("：系统会核对这笔刷卡并直接记录，不会再次扣款。其余金额请改用其他方式收取。"));
}

QString egiftLookupFailureMessage(AppLanguage lang, EgiftLookupFailure failure) {
    switch (failure) {
    case EgiftLookupFailure::notFound:
        return egiftText(lang, "No gift card or e-gift was found with this number.", "查無此禮品卡或電子禮品卡。",
                         "查无此礼品卡或电子礼品卡。");
    // This and the next case dereference the result unchecked, so egiftRefusalMessage must keep
    // wording for "not_onboarded" and "rate_limited".
    case EgiftLookupFailure::offline: return *egiftRefusalMessage(lang, "not_onboarded");
    case EgiftLookupFailure::rateLimited: return *egiftRefusalMessage(lang, "rate_limited");
    case EgiftLookupFailure::primaryOutdated:
        return egiftText(lang, "The main device (Primary) needs an update before e-gifts can be used.",
                         "主機（Primary）需要更新才能使用電子禮品卡。", "主机（Primary）需要更新才能使用电子礼品卡。");
    // Leaves the switch for the general text below, which also keeps the function returning for a
    // value outside the listed ones.
    case EgiftLookupFailure::unavailable: break;
    }
    return egiftText(lang, "The e-gift can't be checked right now. Please try again.", "目前無法處理電子禮品卡，請再試一次。",
                     "目前无法处理电子礼品卡，请再试一次。");
}

QString egiftOutOfDateMessage(AppLanguage lang) {
    return egiftText(lang,
                     "This e-gift payment was already used or given back, so this screen is out of date. Close "
                     "Checkout and open it again before taking any payment.",
                     "這筆電子禮品卡扣款已被使用或已退回，此畫面已過期。請先關閉結帳再重新開啟，才能收款。",
                     "这笔电子礼品卡扣款已被使用或已退回，此画面已过期。请先关闭结账再重新打开，才能收款。");
}

// Both variants leave the release to a manager. They differ in where the cashier looks for the
// charge: on the card machine with noTerminal, otherwise on the device that took the card or in
// Card Transactions.
QString egiftCardNotRecoverableMessage(AppLanguage lang, bool noTerminal) {
    if (noTerminal)
        return egiftText(
            lang,
            "The card for this payment may already have been charged on the card machine: do not charge it again "
            "without checking. A manager releases the e-gift, then check out again. If the card machine shows this "
            "payment as approved, record that amount without charging again; otherwise take the payment normally. The "
            "released e-gift amount has to be collected another way.",
            "這筆付款的信用卡可能已在刷卡機上扣款：未確認前請勿再刷。請主管釋放電子禮品卡扣款後重新結帳。若刷卡機顯示這筆付款已核准，請只記錄該金額、不要再次刷卡；否則照常收款。釋放的電子禮品卡金額需改用其他方式收取。",
            "这笔付款的信用卡可能已在刷卡机上扣款：未确认前请勿再刷。请主管释放电子礼品卡扣款后重新结账。若刷卡机显示这笔付款已核准，请只记录该金额、不要再次刷卡；否则照常收款。释放的电子礼品卡金额需改用其他方式收取。");
    return egiftText(lang,
                     "The card payment for this e-gift was started, and this device holds no record of it. Finish the "
                     "payment on the device that took the card, or check Card Transactions before going on. A manager "
                     "can release the e-gift.",
                     "此電子禮品卡付款已開始刷卡，但這台裝置沒有該筆刷卡的紀錄。請到刷卡的那台裝置完成付款，或先查看「信用卡交易」再繼續。主管可釋放電子禮品卡扣款。",
                     "此电子礼品卡付款已开始刷卡，但这台设备没有该笔刷卡的记录。请到刷卡的那台设备完成付款，或先查看「信用卡交易」再继续。主管可释放电子礼品卡扣款。");
}

// Pending wins over cardStarted, so an unconfirmed deduction shows as waiting whatever its card
// flag says. Any other status is split by cardStarted alone; whether the deduction is still open
// is not checked here, so callers decide that first.
EgiftBannerState egiftBannerState(const EgiftDeductionDto& deduction) {
    if (deduction.status == QLatin1String("pending"))
        return EgiftBannerState::waiting;
    return deduction.cardStarted ? EgiftBannerState::cardStarted : EgiftBannerState::held;
}

// Waiting returns early with its own pair of buttons, cancel and retry. The other two states only
// set the line, then share the release and continue buttons after the switch.
EgiftBannerText egiftBannerText(AppLanguage lang, const EgiftDeductionDto& deduction) {
    const QString label = egiftLegLabel(lang, deduction.maskedRef);
    const QString amount = utils::formatMoney(deduction.amount.dollars());
    EgiftBannerText out;
    switch (egiftBannerState(deduction)) {
    case EgiftBannerState::waiting:
        out.line = label + QStringLiteral(" · ") + amount +
                   egiftText(lang, " — waiting for the cloud to confirm", " — 等待雲端確認", " — 等待云端确认");
        out.secondary = egiftText(lang, "Cancel e-gift", "取消電子禮品卡", "取消电子礼品卡");
        out.primary = egiftText(lang, "Retry", "重試", "重试");
        return out;
    case EgiftBannerState::cardStarted:
        // Word order differs: English puts "taken" after the amount, Chinese puts its word before
        // it, so the middle piece is chosen per language. For a label "E-Gift 1234" and an amount
        // shown as $20.00, English starts "E-Gift 1234 · $20.00 taken".
        out.line = label + tr3(lang, QStringLiteral(" · ") + amount, QString::fromUtf8(" · 已扣 ") + amount,
                               QString::fromUtf8(" · 已扣 ") + amount) +
                   egiftText(lang,
                             " taken — a card payment was started. Continue on the device that took the card; it "
                             "checks that card payment instead of charging again.",
                             " — 已開始刷卡。請在刷卡的那台裝置按「繼續付款」，它會先核對該筆刷卡，而不是再刷一次。",
                             " — 已开始刷卡。请在刷卡的那台设备按「继续付款」，它会先核对该笔刷卡，而不是再刷一次。");
        break;
    case EgiftBannerState::held:
        out.line = label + tr3(lang, QStringLiteral(" · ") + amount, QString::fromUtf8(" · 已扣 ") + amount,
                               QString::fromUtf8(" · 已扣 ") + amount) +
                   egiftText(lang, " taken — finish the payment or release it", " — 請完成付款或釋放",
                             " — 请完成付款或释放");
        break;
    }
    out.secondary = egiftText(lang, "Release e-gift", "釋放電子禮品卡", "释放电子礼品卡");
    out.primary = egiftText(lang, "Continue payment", "繼續付款", "继续付款");
    return out;
}

} // namespace glimmerpad::checkout
