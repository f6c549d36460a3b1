/*
 * Turns a failed ticket request, held as an exception pointer, into one sentence for the user.
 * Each function given such a pointer flattens it with read() into a status, a body and an error
 * code, then chooses words by those. The flows are chained from narrow to general: an exchange
 * falls back to the preview rules, those take their text from the bill reversal, and that one ends
 * in the general edit message. Functions returning an optional give nothing when the refusal is
 * not theirs, so the caller can tell.
 */
#include "features/checkout/presentation/ticket_refusal_messages.h"

#include "core/network/http/api_error.h"
#include "core/utils/money_format.h"
#include "core/utils/refusal_words.h"
#include "core/utils/voucher_messages.h"
#include "shared/l10n/app_localizations.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>

namespace glimmerpad::ticket {

namespace {

// Holds plain UTF-8 pointers and builds the QString in pick(), so the constants below need no
// QString at start-up and the language is chosen when a message is asked for.
struct Text {
    const char* en;
    const char* hant;
    const char* hans;
    QString pick() const { return tr3(QString::fromUtf8(en), QString::fromUtf8(hant), QString::fromUtf8(hans)); }
};

const Text kGeneric{"Couldn't save this change. Please try again.", "無法儲存這項變更，請再試一次。",
                    "无法保存这项变更，请再试一次。"};
const Text kMissing{"This ticket no longer exists. Close it and refresh the list.",
                    "這張帳單已不存在，請關閉後重新整理清單。", "这张账单已不存在，请关闭后重新整理清单。"};

// The codes a ticket change explains, by the status they come with; any other reads as a general text.
const std::set<std::string>& explained400() {
    static const std::set<std::string> t{"wrong_ticket",  "ticket_not_party", "cannot_split_booker",
                                         "invalid_guest", "nothing_to_split", "invalid_line_customer"};
    return t;
}

// A 409 whose code is not in this set is worded as "ticket_closed" by ticketEditErrorMessage,
// unless an earlier branch there handles it. A new code therefore has to be added here as well as
// given words.
const std::set<std::string>& explained409() {
    static const std::set<std::string> t{"store_credit_no_customer",
                                         "package_refund_via_admin",
                                         "over_refund",
                                         "invalid_line",
                                         "ticket_not_completed",
                                         "package_bound",
                                         "price_changed",
                                         "line_redeemed",
                                         "different_session",
                                         "package_customer_mismatch",
                                         "already_merged",
                                         "ticket_merged",
                                         "guest_already_split",
                                         "ticket_has_checkout_data",
                                         "same_ticket",
                                         "operation_already_applied",
                                         "operation_applied_before_restore",
                                         "mutation_context_changed",
                                         "gift_card_used",
                                         "certificate_refunded",
                                         "package_void_late",
                                         "deposit_surplus_booked",
                                         "reopen_card_paid_out",
                                         "merge_deposit_appointment_mismatch"};
    return t;
}

// A code that has no words in this language and voice gives the general text, so callers get a
// sentence either way.
QString words(const std::string& code, RefusalVoice voice = RefusalVoice::shared) {
    return refusalWords(activeLanguage(), code, voice).value_or(kGeneric.pick());
}

// The defaults describe a failure that is no ApiError. An ApiError without a reply differs from
// them only in isRequestFailure.
struct Refusal {
    bool isRequestFailure = false;
    int status = 0;  // 0: no reply
    // Stays null without a reply, so the is_object() tests fail and no member is read.
    nlohmann::json body;
    // Empty unless the body is an object with a string under "error".
    std::string code;
    // The reply as text, for lookups that must also work when it is not a JSON object.
    std::string rawBody;
};

// Rethrows the stored exception to reach its type and catches it again here. A type other than
// ApiError leaves the defaults in place.
Refusal read(const std::exception_ptr& failure) {
    Refusal r;
    // Rethrowing a null exception_ptr is undefined behaviour, so this check has to come first.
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
            // The type is tested before get<std::string>(), which throws on a number or null.
            if (r.body.is_object() && r.body.contains("error") && r.body["error"].is_string())
                r.code = r.body["error"].get<std::string>();
        }
    } catch (...) {
    }
    return r;
}

// Fills the hold from the reply's "hold" object. If that is absent or cannot be read, an empty
// hold is passed on, so the user still gets a hold message.
QString holdMessage(const Refusal& r, const DeviceNameLookup& roster) {
    models::CardReversalHoldDto hold;
    if (r.body.is_object() && r.body.contains("hold") && r.body["hold"].is_object()) {
        try {
            // The member is written out and parsed again to hand fromJson a models::Json.
            hold = models::CardReversalHoldDto::fromJson(models::Json::parse(r.body["hold"].dump()));
        } catch (const std::exception&) {
            hold = {};
        }
    }
    return cardReversalHoldMessage(hold, roster, false);
}

// The deposit refusals of a bill reversal whose text needs no figure.
const std::set<std::string>& depositCodes() {
    // The pending, unresolved and too recent codes are not listed, because billDepositErrorText
    // builds their sentences itself from the reply.
    static const std::set<std::string> t{"deposit_refund_result_unknown",
                                         "deposit_refund_requires_cloud",
                                         "not_onboarded",
                                         "wrong_state",
                                         "in_progress",
                                         "deposit_refund_unavailable",
                                         "deposit_share_unavailable",
                                         "deposit_partial_slice_unsupported",
                                         "deposit_reversal_amount_mismatch",
                                         "deposit_reversal_required",
                                         "deposit_refund_in_progress",
                                         "not_corrupt"};
    return t;
}

// Accepts a JSON integer only: 1250 is returned, while 12.5, "1250" and a missing key give
// nothing. contains() must come before the lookup, since operator[] on a const object requires the
// key to exist.
std::optional<std::int64_t> integerMember(const nlohmann::json& body, const char* key) {
    if (body.is_object() && body.contains(key) && body[key].is_number_integer())
        return body[key].get<std::int64_t>();
    return std::nullopt;
}

} // namespace

// The empty result doubles as a test: refundPreviewRefusalMessage calls this just to learn whether
// a code is a deposit refusal.
std::optional<QString> billDepositErrorText(const std::string& code, const nlohmann::json& body) {
    if (depositCodes().count(code))
        return words(code, RefusalVoice::billDeposit);
    if (code == "deposit_reversal_pending") {
        const auto cents = integerMember(body, "amountCents");
        // Tests for presence, not for a value, so an amount of 0 is still named in the sentence.
        if (!cents)
            return Text{"Another refund of this bill is waiting to finish. Finish it first.",
                        "這張帳單還有另一筆退款尚未完成，請先完成它。", "这张账单还有另一笔退款尚未完成，请先完成它。"}
                .pick();
        const QString amount = utils::formatCents(*cents);
        // The single arg() call fills both %1 marks, because QString::arg replaces each occurrence
        // of the lowest-numbered marker.
        return tr3(QStringLiteral("A deposit refund of %1 is already in progress for this bill. Redo the refund for exactly %1, or check Online Transactions."),
                   QStringLiteral("這張帳單已有一筆 %1 的定金退款正在處理。請以剛好 %1 重新退款，或查看線上交易。"),
                   QStringLiteral("这张账单已有一笔 %1 的定金退款正在处理。请以刚好 %1 重新退款，或查看线上交易。"))
            .arg(amount);
    }
    if (code == "deposit_proof_unresolved") {
        // An empty status counts as absent, so the sentence never ends its bracket with nothing
        // after the colon.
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
        // Without a usable figure the wait is taken as 60 seconds, which reads as 1 minute.
        const std::int64_t seconds = integerMember(body, "retryAfterSeconds").value_or(60);
        // Rounds up so the user is not sent back too early: 60 seconds give 119 / 60 = 1 minute,
        // 61 give 120 / 60 = 2. The lower bound turns 0 seconds, where 59 / 60 is 0, into 1
        // minute.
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
    // Deposit codes must be tried before the general message. "wrong_state", for example, is not
    // in explained409(), so the 409 branch there would word it as a closed ticket.
    if (r.status == 409 && !r.code.empty())
        if (auto text = billDepositErrorText(r.code, r.body))
            return *text;
    return ticketEditErrorMessage(failure, options);
}

QString ticketEditErrorMessage(const std::exception_ptr& failure, const RefusalOptions& options) {
    const Refusal r = read(failure);
    // Something other than a request failed, so there is no status or code to explain.
    if (!r.isRequestFailure)
        return kGeneric.pick();
    // A gift certificate refusal reads the certificate words first, wherever it comes from.
    if (!r.code.empty())
        if (std::optional<QString> text =
                utils::voucherErrorMessage(activeLanguage(), r.code, utils::voucherOrderNumber(r.rawBody)))
            return *text;
    // Reached when the voucher words did not claim the code. A request without a reply has status
    // 0 and ends in the default branch.
    switch (r.status) {
    // The reply's own code is not used for the wording here; each 403 reads as a missing
    // permission.
    case 403:
        return words("permission_denied", RefusalVoice::ticketEdit);
    case 400:
        // An unknown or empty code gives the general text here, unlike a 409, which falls back to
        // "ticket_closed".
        return explained400().count(r.code) ? words(r.code) : kGeneric.pick();
    case 409: {
        // Handled apart from the table because its sentence is built from the hold in the body and
        // the roster in the options.
        if (r.code == "card_reversal_in_progress")
            return holdMessage(r, options.roster);
        // The same code is worded differently when the ticket sells gift certificates, which the
        // reply does not tell; the caller says so through options.voucherSale.
        if (r.code == "package_used")
            return words(r.code, options.voucherSale ? RefusalVoice::certificateSale : RefusalVoice::shared);
        // An empty code is not in the set either, so a 409 without a readable body also reads as a
        // closed ticket.
        return words(explained409().count(r.code) ? r.code : "ticket_closed");
    }
    case 404:
        return kMissing.pick();
    default:
        return kGeneric.pick();
    }
}

// Decides only whether the refusal is one to explain; the words come from
// billReversalErrorMessage, so preview and reversal read alike.
std::optional<QString> refundPreviewRefusalMessage(const std::exception_ptr& failure, const RefusalOptions& options) {
    const Refusal r = read(failure);
    if (r.status != 409 || r.code.empty())
        return std::nullopt;
    static const std::set<std::string> explained{"over_refund", "invalid_line", "ticket_not_completed",
                                                 "package_refund_via_admin", "store_credit_no_customer",
                                                 "card_reversal_in_progress", "voucher_sale_locked"};
    // A code passes if it is listed above or is a deposit refusal. Without this gate the general
    // message would answer for unknown codes too, and the caller could not tell them apart.
    if (!explained.count(r.code) && !billDepositErrorText(r.code, r.body))
        return std::nullopt;
    return billReversalErrorMessage(failure, options);
}

std::optional<QString> exchangeRefusalMessage(const std::exception_ptr& failure, const RefusalOptions& options) {
    const Refusal r = read(failure);
    if (r.status != 409 || r.code.empty())
        return std::nullopt;
    // Must precede the fallback: "invalid_line" is also explained there, but in the shared voice,
    // and "over_return" would give no text at all.
    if (r.code == "invalid_line" || r.code == "over_return")
        return words(r.code, RefusalVoice::exchange);
    return refundPreviewRefusalMessage(failure, options);
}

// Needs no test for an empty code, since an empty code matches neither name below.
std::optional<QString> cardReversalRecordRefusal(const std::exception_ptr& failure) {
    const Refusal r = read(failure);
    if (r.status != 409)
        return std::nullopt;
    if (r.code == "card_reversal_not_one_sale" || r.code == "card_ref_mismatch")
        return words(r.code);
    return std::nullopt;
}

std::optional<QString> voidDepositRefusalMessage(const std::exception_ptr& failure) {
    const Refusal r = read(failure);
    if (r.status != 409)
        return std::nullopt;
    // "deposit_refund_unavailable" is also a bill deposit code. Here it is read in the voidDeposit
    // voice, so the function called decides the wording.
    static const std::set<std::string> explained{"void_deposit_decision_changed", "deposit_refund_over_remaining",
                                                 "deposit_credited_at_checkout", "deposit_refund_unavailable"};
    if (explained.count(r.code))
        return words(r.code, RefusalVoice::voidDeposit);
    return std::nullopt;
}

// Any other failure answers false, including a request without a reply, so a lost connection does
// not end the offer to void.
bool isFinalVoidRefusal(const std::exception_ptr& failure) {
    const Refusal r = read(failure);
    static const std::set<std::string> finalCodes{"gift_card_used", "package_used", "certificate_refunded",
                                                  "package_void_late", "ticket_merged"};
    return r.status == 409 && finalCodes.count(r.code) != 0;
}

// Looks at the body alone, whatever the status, and returns nothing unless "ticketId" is a JSON
// integer.
std::optional<std::int64_t> ticketMergeFailedTicketId(const std::exception_ptr& failure) {
    const Refusal r = read(failure);
    if (!r.isRequestFailure || !r.body.is_object() || !r.body.contains("ticketId") || !r.body["ticketId"].is_number_integer())
        return std::nullopt;
    return r.body["ticketId"].get<std::int64_t>();
}

QString ticketMergeErrorMessage(const std::exception_ptr& failure) {
    const Refusal r = read(failure);
    if (r.isRequestFailure && r.status == 404) {
        // Tells two kinds of 404 apart. A reply that is neither a JSON object nor mentions
        // "not_found" is taken as a main device that does not know the request, while
        // {"error":"not_found"} goes on to the general message and reads as a missing ticket.
        const bool mentionsNotFound = r.rawBody.find("not_found") != std::string::npos;
        if (!r.body.is_object() && !mentionsNotFound)
            return Text{"The main device needs to be updated before it can merge several tickets at once.",
                        "主機需要先更新，才能一次合併多張工單。", "主机需要先更新，才能一次合并多张工单。"}
                .pick();
    }
    // Comes before the general message, which would give "ticket_has_checkout_data" in the shared
    // voice instead of the merge one.
    if (r.status == 409 && r.body.is_object()) {
        if (r.code == "ticket_has_checkout_data" || r.code == "voucher_sale_locked")
            return words(r.code, RefusalVoice::ticketMerge);
    }
    // Uses the default options, so a hold message gets an empty roster and "package_used" reads in
    // the shared voice.
    return ticketEditErrorMessage(failure);
}

} // namespace glimmerpad::ticket
