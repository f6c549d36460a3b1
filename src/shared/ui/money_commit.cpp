/*
 * Works out what to tell the user when a money write failed and may still have been recorded. A
 * failure arrives as an exception_ptr and is rethrown to copy its reply status and error code into
 * plain facts, on which the checks rely. failureAsksRetryRecording() deals with calls that got no
 * reply, retryLeavesItUnknown() with replies that leave the outcome open, and UnconfirmedCommit
 * carries the failure along with the flag that selects its message.
 */
#include "shared/ui/money_commit.h"

#include "core/network/client/api_client.h"
#include "core/network/client/money_failure.h"
#include "shared/l10n/app_localizations.h"

#include <array>

namespace glimmerpad {

namespace {

// An exception_ptr can be read only by rethrowing it. A null one throws nothing and ends at the
// fallback text, as does an exception not derived from std::exception.
std::string moneyCommitFailureText(const std::exception_ptr& failure) {
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown failure";
}

// What a failure tells of the primary's answer, copied out of the exception.
struct MoneyCommitFailureFacts {
    bool apiError = false;
    // Separates an answered call from an unanswered one, for which status stays 0.
    bool hasReply = false;
    int status = 0;
    std::string code;
};

// A null pointer or an exception other than ApiError leaves the defaults, which callers read as no
// API error and no reply.
MoneyCommitFailureFacts moneyCommitFacts(const std::exception_ptr& failure) {
    MoneyCommitFailureFacts facts;
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        facts.apiError = true;
        facts.hasReply = e.reply.has_value();
        facts.status = e.reply ? e.reply->status : 0;
        facts.code = e.errorCode();
    } catch (...) {
    }
    return facts;
}

// Consulted only for a 409 reply. The first two codes are also the ones moneyCommitAppliedCode()
// accepts, so a change to them concerns both places.
constexpr std::array<const char*, 5> kUnknownAfterRetryCodes = {
    "operation_already_applied", "operation_applied_before_restore", "operation_needs_review",
    "mutation_context_changed", "idempotency_conflict"};

bool moneyCommitAppliedCode(const std::string& code) {
    return code == "operation_already_applied" || code == "operation_applied_before_restore";
}

} // namespace

// The base class is initialised first, so its text is built from failure_ before that is moved
// into the member. The body has to read the member, as the parameter has been moved from by then.
UnconfirmedCommit::UnconfirmedCommit(std::exception_ptr failure_, bool afterRetry_)
    : std::runtime_error("UnconfirmedCommit(afterRetry: " + std::string(afterRetry_ ? "true" : "false") +
                         "): " + moneyCommitFailureText(failure_)),
      failure(std::move(failure_)), afterRetry(afterRetry_) {
    const auto facts = moneyCommitFacts(failure);
    alreadyApplied = facts.hasReply && facts.status == 409 && moneyCommitAppliedCode(facts.code);
}

// True for 401 and 403 whatever their code, and for a 409 with a listed code. No reply, a 500 or a
// 409 with another code gives false.
bool retryLeavesItUnknown(const std::exception_ptr& failure) {
    const auto facts = moneyCommitFacts(failure);
    if (!facts.hasReply)
        return false;
    if (facts.status == 401 || facts.status == 403)
        return true;
    if (facts.status != 409)
        return false;
    for (const char* c : kUnknownAfterRetryCodes)
        if (facts.code == c)
            return true;
    return false;
}

bool failureAsksRetryRecording(const std::exception_ptr& failure) {
    const auto facts = moneyCommitFacts(failure);
    // Even an error reply is an answer, so it stops here, as does an exception other than
    // ApiError.
    if (!facts.apiError || facts.hasReply)
        return false;
    const auto cause = network::classifyMoneyFailure(failure, "commit").cause;
    return cause == network::MoneyFailureCause::timeout || cause == network::MoneyFailureCause::primaryUnreachable;
}

QString unconfirmedCommitMessage(const UnconfirmedCommit& unconfirmed) {
    if (unconfirmed.alreadyApplied)
        return tr3(QStringLiteral("The main device says this was already recorded, but its answer didn't arrive. "
                                  "Check the record before trying again."),
                   QStringLiteral("主機表示這筆已經記錄，但沒有收到回覆。再試之前請先查看記錄。"),
                   QStringLiteral("主机表示这笔已经记录，但没有收到回复。再试之前请先查看记录。"));
    return tr3(QStringLiteral(
                   "This may already be recorded; the result is being checked. Check the record before trying again."),
               QStringLiteral("這筆可能已經記錄，正在確認結果。再試之前請先查看記錄。"),
               QStringLiteral("这笔可能已经记录，正在确认结果。再试之前请先查看记录。"));
}

QString MoneyCommitTexts::mayBeRecorded() {
    return tr3(
        QStringLiteral("The main device didn't answer in time, so this may already be recorded. Retry recording to "
                       "check the result: it is sent under the same key and is never recorded twice."),
        QStringLiteral(
            "主機沒有及時回應，這筆可能已經記錄。按「重試記錄」確認結果：會以同一個識別碼送出，不會重複記錄。"),
        QStringLiteral(
            "主机没有及时响应，这笔可能已经记录。按“重试记录”确认结果：会以同一个识别码送出，不会重复记录。"));
}

QString MoneyCommitTexts::exchangeMayBeRecorded() {
    return tr3(QStringLiteral("The main device didn't answer in time, so this exchange may already be recorded. Retry "
                              "recording to check the result: it is never recorded twice."),
               QStringLiteral("主機沒有及時回應，這筆換貨可能已經記錄。按「重試記錄」確認結果，不會重複記錄。"),
               QStringLiteral("主机没有及时响应，这笔换货可能已经记录。按“重试记录”确认结果，不会重复记录。"));
}

// The reference is inserted as given into all three texts, so it should not be empty;
// holdSaleReference() yields one that never is.
QString MoneyCommitTexts::clearHoldWarning(const QString& saleReference) {
    return tr3(
        QStringLiteral(
            "Clear it only if the terminal batch shows no refund or void for this sale. If it shows one, the money is "
            "already back on the card: do not clear the hold and do not refund again. Contact support with sale ") +
            saleReference + QStringLiteral("."),
        QStringLiteral("只有在刷卡機批次裡沒有這筆交易的退款或作廢時才清除。如果批次裡有，代表錢已經退回卡片：請不要清"
                       "除鎖定，也不要再退款一次，並聯絡客服，告知交易 ") +
            saleReference + QStringLiteral("。"),
        QStringLiteral("只有在刷卡机批次里没有这笔交易的退款或作废时才清除。如果批次里有，代表钱已经退回卡片：请不要清"
                       "除锁定，也不要再退款一次，并联系客服，告知交易 ") +
            saleReference + QStringLiteral("。"));
}

QString MoneyCommitTexts::holdSaleReference(const QString& origMerchantOrderNo, qint64 ticketId) {
    if (!origMerchantOrderNo.isEmpty())
        return origMerchantOrderNo;
    // Without an order number, ticket 42 is shown as "#42".
    return QStringLiteral("#") + QString::number(ticketId);
}

} // namespace glimmerpad
