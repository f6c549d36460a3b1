/*
 * Turns the outcome of a failed terminal operation into one text for the staff, in the current
 * language. terminalFailureMessage tests the causes from the most specific to the plainest and
 * returns at the first match, so the order of its checks decides which advice is shown. The cloud
 * causes come first, through cloudFailureMessage.
 */
#include "features/terminal/presentation/terminal_messages.h"

#include "shared/l10n/app_localizations.h"

namespace glimmerpad::terminal {

// Points at the terminal's own power and network, whereas the cloud text below points at the
// internet connection of this device.
QString terminalUnreachableText() {
    return tr3(QStringLiteral("Unable to reach the card terminal — check its power and network connection"),
               QStringLiteral("無法連接刷卡機，請檢查電源與網路連線"), QStringLiteral("无法连接刷卡机，请检查电源与网络连接"));
}

QString cloudUnreachableText() {
    return tr3(QStringLiteral("Can't reach CodePay — check this device's internet connection, then retry"),
               QStringLiteral("無法連線到 CodePay，請檢查這台裝置的網路連線後重試"),
               QStringLiteral("无法连接到 CodePay，请检查这台设备的网络连接后重试"));
}

// Neither this text nor the merchant portal one says declined: the outcome is open, and a blind
// retry could move the money twice.
QString couldNotConfirmText() {
    return tr3(QStringLiteral("Could not confirm — check the terminal before retrying"),
               QStringLiteral("無法確認 — 請先檢查終端機再重試"), QStringLiteral("无法确认 — 请先检查终端机再重试"));
}

QString merchantPortalText() {
    return tr3(QStringLiteral("The terminal didn't confirm — check the card processor's merchant portal before retrying"),
               QStringLiteral("刷卡機沒有回覆結果，重試前請先到收單商戶後台確認"),
               QStringLiteral("刷卡机没有回复结果，重试前请先到收单商户后台确认"));
}

// None means that there is no cloud cause to report, and the caller goes on to its other checks.
std::optional<QString> cloudFailureMessage(std::optional<CloudFailure> failure) {
    if (!failure) {
        return std::nullopt;
    }
    switch (*failure) {
    case CloudFailure::unreachable:
        return cloudUnreachableText();
    case CloudFailure::unconfirmed:
        return merchantPortalText();
    case CloudFailure::clockSkew:
        return tr3(QStringLiteral("CodePay rejected the request: this device's clock is wrong. Fix the date and time, then retry"),
                   QStringLiteral("CodePay 拒絕了請求：這台裝置的時間不正確，請校正日期時間後重試"),
                   QStringLiteral("CodePay 拒绝了请求：这台设备的时间不正确，请校正日期时间后重试"));
    case CloudFailure::notConfigured:
        return tr3(QStringLiteral("CodePay Cloud isn't set up in this build — contact support"),
                   QStringLiteral("此版本尚未設定 CodePay 雲端連線，請聯絡技術支援"),
                   QStringLiteral("此版本尚未设置 CodePay 云端连接，请联系技术支持"));
    case CloudFailure::missingTransNo:
        return tr3(QStringLiteral("This card sale has no CodePay transaction number on record, so the POS can't change it. "
                                  "Use the CodePay merchant portal"),
                   QStringLiteral("這筆刷卡沒有 CodePay 交易編號，無法從 POS 操作，請改用 CodePay 商戶後台"),
                   QStringLiteral("这笔刷卡没有 CodePay 交易编号，无法从 POS 操作，请改用 CodePay 商户后台"));
    case CloudFailure::missingMerchantNo:
        return tr3(QStringLiteral("No CodePay merchant number yet — complete one card sale first"),
                   QStringLiteral("尚未取得 CodePay 商戶編號，請先完成一筆刷卡交易"),
                   QStringLiteral("尚未取得 CodePay 商户编号，请先完成一笔刷卡交易"));
    }
    // The switch has no default, so a compiler can warn about an enumerator without a case. A
    // value that matches none ends up here and is treated like no cloud failure.
    return std::nullopt;
}

QString terminalFailureMessage(const PaymentResult& result) {
    // Takes precedence over the flags below: with CloudFailure::unreachable and connectionFailed
    // both set, the staff read about the internet connection and not about the terminal's power.
    if (auto cloud = cloudFailureMessage(result.cloudFailure)) {
        return *cloud;
    }
    if (result.failureReason == TerminalFailureReason::unsupportedTransport ||
        result.failureReason == TerminalFailureReason::noLocalTerminal) {
        return tr3(QStringLiteral("This device's terminal setup cannot do a card refund. Switch to cash."),
                   QStringLiteral("此裝置的終端機設定無法刷卡退款，請改用現金。"),
                   QStringLiteral("此设备的终端机设置无法刷卡退款，请改用现金。"));
    }
    if (result.failureReason == TerminalFailureReason::pendingOperation) {
        return tr3(QStringLiteral("Another card operation is unfinished. Finish it first."),
                   QStringLiteral("另一筆刷卡作業尚未完成，請先完成。"), QStringLiteral("另一笔刷卡作业尚未完成，请先完成。"));
    }
    // Must stay ahead of connectionFailed. A result with both set may have gone through before the
    // connection was lost, so it has to ask for a check of the terminal rather than read as a mere
    // connection fault.
    if (result.unknown()) {
        return couldNotConfirmText();
    }
    if (result.connectionFailed) {
        return terminalUnreachableText();
    }
    // A missing message and one of blanks only both end as the bare "Card declined". With "
    // Expired card " the text is "Card declined: Expired card". The terminal's wording is appended
    // as it came, untranslated.
    const QString message = QString::fromStdString(result.message.value_or("")).trimmed();
    if (!message.isEmpty()) {
        return tr3(QStringLiteral("Card declined: "), QStringLiteral("卡片遭拒："), QStringLiteral("卡片遭拒：")) + message;
    }
    return tr3(QStringLiteral("Card declined"), QStringLiteral("卡片遭拒"), QStringLiteral("卡片遭拒"));
}

} // namespace glimmerpad::terminal
