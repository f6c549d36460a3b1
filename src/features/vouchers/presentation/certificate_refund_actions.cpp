#include "features/vouchers/presentation/certificate_refund_actions.h"

#include "core/models/checkout_models.h"
#include "core/network/http/api_error.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "core/utils/elevation_freshness.h"
#include "core/utils/money_format.h"
#include "core/utils/voucher_messages.h"
#include "features/terminal/presentation/refund_payout.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>
#include <QLocale>

#include <exception>
#include <typeinfo>

namespace glimmerpad::vouchers {

namespace {

using OJson = nlohmann::ordered_json;

// ---- texts

QString refundFailedText() {
    return tr3("Couldn't refund this Gift Certificate. Please try again.", "無法退這張服務券，請再試一次。",
               "无法退这张服务券，请再试一次。");
}
QString unreadableRecordText() {
    return tr3("A card refund record for this certificate on this device could not be read. Do not refund this "
               "certificate again. Contact a manager.",
               "這台裝置上這張服務券的刷卡退款紀錄讀不出來。請不要再退這張服務券，聯絡管理者。",
               "这台装置上这张服务券的刷卡退款纪录读不出来。请不要再退这张服务券，联络管理者。");
}
QString refundTitleText() { return tr3("Refund certificate", "退服務券", "退服务券"); }
QString byHandTitleText() { return tr3("Refund the card by hand", "請手動退款到卡", "请手动退款到卡"); }
QString byHandConfirmText() { return tr3("I refunded it, record it", "我已退款，記帳", "我已退款，记账"); }
QString refundQuestionText(const QString& serial, Money amount, std::optional<Money> cash, Money card) {
    const QString a = utils::formatCents(amount.cents());
    const QString c = cash ? utils::formatCents(cash->cents()) : QStringLiteral("—");
    const QString k = utils::formatCents(card.cents());
    return tr3("Refund Gift Certificate #" + serial + "? " + a + " goes back the way it was paid: cash " + c + ", card " +
                   k + ". The certificate will be voided.",
               "要退服務券 #" + serial + " 嗎？" + a + " 依原付款方式退回：現金 " + c + "、信用卡 " + k + "。這張服務券會作廢。",
               "要退服务券 #" + serial + " 吗？" + a + " 依原付款方式退回：现金 " + c + "、信用卡 " + k + "。这张服务券会作废。");
}
QString byHandExplanationText(Money card) {
    const QString k = utils::formatCents(card.cents());
    return tr3("This device can't return " + k +
                   " to the customer's card through the terminal (no card terminal on this device, no card payment "
                   "found for the purchase, or the purchase used more than one card). Refund the customer on the card "
                   "terminal first, then press \"I refunded it, record it\".",
               "這台裝置沒辦法經刷卡機把 " + k +
                   " 退回客人的卡（這台裝置沒有刷卡機、找不到這筆購買的刷卡付款，或這筆購買用了不只一張卡）。請先到刷卡機把錢退給客人，再按「我已退款，記帳」。",
               "这台装置没办法经刷卡机把 " + k +
                   " 退回客人的卡（这台装置没有刷卡机、找不到这笔购买的刷卡付款，或这笔购买用了不只一张卡）。请先到刷卡机把钱退给客人，再按「我已退款，记账」。");
}
QString throughTerminalText() {
    return tr3("The card part goes back to the customer's card through the card terminal.",
               "信用卡的部分會經刷卡機退回客人的卡。", "信用卡的部分会经刷卡机退回客人的卡。");
}
QString bookedCashAndOtherText(Money cash) {
    const QString c = utils::formatCents(cash.cents());
    return tr3("Refunded. Give the customer " + c + " in cash, and return the other amount to the customer directly.",
               "已退款。請把 " + c + " 現金交給客人，並直接向客戶退還其他金額。",
               "已退款。请把 " + c + " 现金交给客人，并直接向客户退还其他金额。");
}
QString bookedCashText(Money cash) {
    const QString c = utils::formatCents(cash.cents());
    return tr3("Refunded. Give the customer " + c + " in cash.", "已退款。請把 " + c + " 現金交給客人。",
               "已退款。请把 " + c + " 现金交给客人。");
}
QString bookedRecordedOnlyText() {
    return tr3("Refunded. Recorded only — please return the amount to the customer directly.",
               "已退款。僅作記錄——請直接向客戶退還金額。", "已退款。仅作记录——请直接向客户退还金额。");
}
QString bookedText() { return tr3("Gift Certificate refunded.", "服務券已退款。", "服务券已退款。"); }
QString byHandRefusedText(const QString& failure) {
    return tr3("The card refund you made by hand is NOT recorded: the main register refused it. " + failure +
                   " Do not refund the customer's card again. Contact a manager.",
               "你手動退到卡的這筆錢沒有記帳：主機拒絕了。" + failure + "請不要再退客人的卡，聯絡管理者。",
               "你手动退到卡的这笔钱没有记账：主机拒绝了。" + failure + "请不要再退客人的卡，联络管理者。");
}
QString byHandUnansweredText() {
    return tr3("The card refund you made by hand is NOT recorded yet. Do not refund the customer's card again. Press the "
               "same button again to record it; when asked about the card, press \"I refunded it, record it\" without "
               "refunding the card a second time.",
               "你手動退到卡的款項還沒記帳。請不要再退一次款到客人的卡。請再按一次同一個按鈕來記帳；問到卡片時，直接按「我已退款，記帳」，不要再退一次卡。",
               "你手动退到卡的款项还没记账。请不要再退一次款到客人的卡。请再按一次同一个按钮来记账；问到卡片时，直接按「我已退款，记账」，不要再退一次卡。");
}
QString terminalNoRecordText(const QString& ref) {
    return tr3("The card terminal already refunded the customer (reference " + ref +
                   "), but the refund could not be recorded. Do not press Refund again. Contact a manager.",
               "刷卡機已退款給客人（單號 " + ref + "），但帳還沒記上。請不要再按退款，請聯絡管理者。",
               "刷卡机已退款给客人（单号 " + ref + "），但账还没记上。请不要再按退款，请联络管理者。");
}
QString terminalUnansweredText(const QString& ref) {
    return tr3("The card terminal already refunded the customer (reference " + ref +
                   "), but this device has not recorded it yet. Press Refund again on this device to record it; this "
                   "device will not use the terminal again.",
               "刷卡機已退款（單號 " + ref + "），但這台裝置還沒記帳。請在這台裝置再按一次退款補記帳，這台裝置不會再使用刷卡機。",
               "刷卡机已退款（单号 " + ref + "），但这台装置还没记账。请在这台装置再按一次退款补记账，这台装置不会再使用刷卡机。");
}
QString terminalNoSessionText(const QString& ref) {
    return tr3("The card terminal already refunded the customer (reference " + ref +
                   "), but no business session is open, so it could not be recorded. Open a session, then press Refund "
                   "again.",
               "刷卡機已退款給客人（單號 " + ref + "），但目前沒有開班，所以還沒記帳。請先開班，再按一次退款來補記。",
               "刷卡机已退款给客人（单号 " + ref + "），但目前没有开班，所以还没记账。请先开班，再按一次退款来补记。");
}
QString terminalExceedsSaleText(const QString& ref) {
    return tr3("The card terminal already refunded the customer (reference " + ref +
                   "), but the main register would not record it: it is more than this card sale had left. Do not "
                   "refund it on the terminal again. A manager must check the terminal batch and the books.",
               "刷卡機已退款給客人（單號 " + ref + "），但主機沒有記帳：金額超過這筆刷卡交易剩下可退的金額。請不要再用刷卡機退款，請管理者核對刷卡機批次與帳目。",
               "刷卡机已退款给客人（单号 " + ref + "），但主机没有记账：金额超过这笔刷卡交易剩下可退的金额。请不要再用刷卡机退款，请管理者核对刷卡机批次与账目。");
}
QString terminalRefusedText(const QString& ref) {
    return tr3("The card terminal already refunded the customer (reference " + ref +
                   "), but the refund could not be recorded. Do not refund it on the terminal again. Ask a manager to "
                   "check the books.",
               "刷卡機已退款給客人（單號 " + ref + "），但這筆退款記不了帳。請不要再用刷卡機退款，請管理者查帳。",
               "刷卡机已退款给客人（单号 " + ref + "），但这笔退款记不了账。请不要再用刷卡机退款，请管理者查账。");
}
QString storedRecordText(const QString& amount, const QString& time) {
    return tr3("The card terminal refunded " + amount + " at " + time + ", but this device has not recorded it yet. Record it now?",
               "刷卡機已在 " + time + " 退款 " + amount + "，但這台裝置還沒記帳。要現在補記嗎？",
               "刷卡机已在 " + time + " 退款 " + amount + "，但这台装置还没记账。要现在补记吗？");
}
QString storedRecordOldText() {
    return tr3("This was more than 7 days ago. Contact a manager.", "這筆已經超過 7 天了，請聯絡管理者。",
               "这笔已经超过 7 天了，请联络管理者。");
}
QString recordButtonText() { return tr3("Record refund", "補記帳", "补记账"); }
QString discardText() { return tr3("Discard this record", "刪除這筆紀錄", "删除这笔纪录"); }
QString discardWarningText() {
    return tr3("Only do this after a manager has checked the books and the customer's card. If the terminal already "
               "refunded and the books were not updated, discarding means the refund will not be recorded. After "
               "discarding, do NOT refund this certificate again unless a manager has confirmed on the card terminal "
               "or processor that the card was never refunded. Otherwise the customer is refunded twice.",
               "請先讓管理者核對帳目和客人的卡片再這樣做。如果刷卡機已經退款但帳還沒記上，刪除後這筆退款就不會被記帳。刪除後，除非管理者已在刷卡機或刷卡公司那邊確認這張卡從來沒有退過款，否則不要再退這張服務券，不然客人會被退兩次錢。",
               "请先让管理者核对账目和客人的卡片再这样做。如果刷卡机已经退款但账还没记上，删除后这笔退款就不会被记账。删除后，除非管理者已在刷卡机或刷卡公司那边确认这张卡从来没有退过款，否则不要再退这张服务券，不然客人会被退两次钱。");
}
QString discardedText() {
    return tr3("Record discarded. Do not refund this certificate again unless a manager has confirmed the card was never "
               "refunded.",
               "已刪除這筆紀錄。除非管理者確認這張卡從來沒有退過款，否則不要再退這張服務券。",
               "已删除这笔纪录。除非管理者确认这张卡从来没有退过款，否则不要再退这张服务券。");
}
QString updateMainRegisterText() {
    return tr3("Update the main register to refund Gift Certificates.", "請更新主機才能退服務券。", "请更新主机才能退服务券。");
}
QString saleTooSmallText(const QString& remaining, const QString& card) {
    return tr3("This card sale has only " + remaining + " left to refund — less than the " + card +
                   " card part. Nothing was refunded. Ask a manager.",
               "這筆刷卡交易只剩 " + remaining + " 可退，少於卡片部分的 " + card + "。這次沒有退款，請找管理者。",
               "这笔刷卡交易只剩 " + remaining + " 可退，少于卡片部分的 " + card + "。这次没有退款，请找管理者。");
}

// ---- the run

struct RefundRun {
    CertificateRefundPorts ports;
    QString code;
    std::int64_t ticketId = 0;   // as the screen gave it
    std::int64_t voucherId = 0;
    std::optional<std::string> token;   // captured by the run's own elevation
    std::optional<QDateTime> elevatedAt;

    bool mounted() const { return !ports.mounted || ports.mounted(); }
};
using RunPtr = std::shared_ptr<RefundRun>;

std::string failureType(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError&) {
        return "ApiError";
    } catch (const std::exception& e) {
        return typeid(e).name();
    } catch (...) {
    }
    return "unknown";
}

void reportRefund(const RefundRun& run, const std::string& reason, const std::exception_ptr& error,
                  obs::ObsSeverity severity = obs::ObsSeverity::warning, const OJson& extra = OJson::object()) {
    const std::string type = failureType(error);
    qDebug().noquote() << "[CertificateRefund]" << QString::fromStdString(reason) + ":" << QString::fromStdString(type);
    if (!run.ports.report)
        return;
    try {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = severity;
        draft.message = "gift certificate: " + reason + " (" + type + ")";
        draft.context["reason"] = reason;
        draft.context["screen"] = "settings";
        draft.context["voucherId"] = run.voucherId;
        draft.context["ticketId"] = run.ticketId;
        for (auto it = extra.begin(); it != extra.end(); ++it)
            draft.context[it.key()] = it.value();
        draft.error = error;
        run.ports.report(std::move(draft));
    } catch (...) {
    }
}

std::exception_ptr stateError(const char* what) { return std::make_exception_ptr(std::logic_error(what)); }

// Money in a breadcrumb's sentence: "$" and two decimals, "-" in front when negative.
std::string sentenceMoney(Money amount) {
    const std::int64_t cents = amount.cents() < 0 ? -amount.cents() : amount.cents();
    return std::string(amount.cents() < 0 ? "-$" : "$") + QString::asprintf("%lld.%02lld", static_cast<long long>(cents / 100),
                                                                             static_cast<long long>(cents % 100))
                                                                 .toStdString();
}

// A breadcrumb's first members: the action, the screen and the certificate.
OJson actionData(const char* action, std::int64_t voucherId) {
    OJson data = OJson::object();
    data["action"] = action;
    data["screen"] = "settings";
    data["voucherId"] = voucherId;
    return data;
}

// A breadcrumb that cannot be left is let go: logging never stops a refund.
void leaveBreadcrumb(const RefundRun& run, OJson data, std::string sentence) {
    if (!run.ports.breadcrumb)
        return;
    try {
        run.ports.breadcrumb(std::move(data), std::move(sentence));
    } catch (...) {
    }
}

OJson moneyRiskExtra(const QString& reference) {
    OJson extra = OJson::object();
    extra["merchantOrderNo"] = reference.toStdString();
    extra["moneyRisk"] = true;
    return extra;
}

int statusOf(const std::exception_ptr& failure) { return network::replyStatus(failure); }
std::string codeOf(const std::exception_ptr& failure) { return network::replyCode(failure); }

std::string bodyOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        return e.reply ? e.reply->body : std::string();
    } catch (...) {
    }
    return std::string();
}

// A 409 refusal's code ("" without one), or 404 "voucher_not_found"; none for anything else.
std::optional<std::string> refusalCode(const std::exception_ptr& failure) {
    const int status = statusOf(failure);
    if (status == 409)
        return codeOf(failure);
    if (status == 404 && codeOf(failure) == "voucher_not_found")
        return std::string("voucher_not_found");
    return std::nullopt;
}

QString errorMessage(const RefundRun& run, const std::exception_ptr& failure) {
    const int status = statusOf(failure);
    if (status == 0)
        return refundFailedText();
    const std::string code = codeOf(failure);
    if (status == 404 && code.empty())
        return updateMainRegisterText();
    if (status == 409 && code == "card_reversal_in_progress" && run.ports.holdMessage)
        if (std::optional<QString> hold = run.ports.holdMessage(failure))
            return *hold;
    const OJson body = OJson::parse(bodyOf(failure), nullptr, false);
    if (code == "card_reversal_exceeds_sale" && body.is_object() && body.contains("saleRemaining") &&
        body["saleRemaining"].is_number() && body.contains("cardAmount") && body["cardAmount"].is_number())
        return saleTooSmallText(utils::formatMoney(body["saleRemaining"].get<double>()),
                         utils::formatMoney(body["cardAmount"].get<double>()));
    if (std::optional<QString> text = utils::certificateRefundRefusalMessage(
            activeLanguage(), code.empty() ? std::nullopt : std::optional<std::string>(code), utils::voucherOrderNumber(body)))
        return *text;
    return refundFailedText();
}

void toastError(const RefundRun& run, const QString& text) {
    if (run.ports.toastError)
        run.ports.toastError(text);
}

void refreshVouchers(const RefundRun& run) {
    if (run.ports.refresh)
        run.ports.refresh();
}

QCoro::Task<bool> elevate(RunPtr run) {
    if (!run->mounted() || !run->ports.elevate)
        co_return false;
    auto asking = run->ports.elevate();
    const CertificateRefundElevation granted = co_await std::move(asking);
    if (!granted.granted)
        co_return false;
    run->token = granted.token;
    run->elevatedAt = run->ports.clock();
    co_return run->mounted();
}

QCoro::Task<bool> authorized(RunPtr run) {
    if (!run->mounted())
        co_return false;
    if (run->ports.canManage && run->ports.canManage())
        co_return true;
    const bool granted = co_await elevate(run);
    co_return granted;
}

QCoro::Task<bool> elevationFresh(RunPtr run) {
    if (run->elevatedAt && !utils::isElevationFresh(run->elevatedAt, run->ports.clock())) {
        const bool renewed = co_await elevate(run);
        if (!renewed)
            co_return false;
    }
    co_return run->mounted();
}

QString referenceOf(const OJson& body) {
    const auto reversal = body.find("cardReversal");
    if (reversal == body.end() || !reversal->is_object())
        return QString();
    const auto mon = reversal->find("merchantOrderNo");
    if (mon == reversal->end() || !mon->is_string())
        return QString();
    return QString::fromStdString(mon->get<std::string>());
}

// A hold release started without waiting; its failure is only reported.
void detachRelease(const RefundRun& run, QCoro::Task<> releasing) {
    const RefundRun copy = run;
    utils::detach(std::move(releasing), [copy](std::exception_ptr failure) {
        reportRefund(copy, "certificate_refund_hold_release", failure);
    });
}

// ---- J: discarding a record

QCoro::Task<> discardRecord(RunPtr run, std::optional<PendingCertificateRefund> record) {
    if (!run->mounted() || !run->ports.confirm)
        co_return;
    auto confirming = run->ports.confirm(discardText(), discardWarningText(), discardText(), QStringLiteral("trash"));
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed || !run->mounted())
        co_return;
    if (!(run->ports.canManage && run->ports.canManage())) {
        const bool granted = co_await elevate(run);
        if (!granted)
            co_return;
        run->token.reset(); // the discard spends no token
    }
    try {
        run->ports.records->clear(run->voucherId);
    } catch (...) {
        reportRefund(*run, "certificate_refund_pending_discard", std::current_exception(), obs::ObsSeverity::error);
        if (run->mounted())
            toastError(*run, refundFailedText());
        co_return;
    }
    OJson extra = OJson::object();
    if (record) {
        extra["merchantOrderNo"] = record->reference().toStdString();
        if (run->ports.releaseHold) {
            auto releasing = run->ports.releaseHold(QString::fromStdString(record->idempotencyKey), record->ticketId);
            detachRelease(*run, std::move(releasing));
        }
    } else {
        extra["kind"] = "unreadable";
    }
    reportRefund(*run, "certificate_refund_record_discarded", stateError("record discarded"), obs::ObsSeverity::warning, extra);
    OJson crumb = actionData("certificate_refund_record_discarded", run->voucherId);
    if (record)
        crumb["reversalRef"] = record->reference().toStdString();
    leaveBreadcrumb(*run, std::move(crumb),
                    "Discarded the unrecorded refund record of gift certificate #" + std::to_string(run->voucherId));
    if (run->mounted() && run->ports.toastWarning)
        run->ports.toastWarning(discardedText());
}


// ---- F: the commit

struct CommitArgs {
    std::optional<Money> amount;
    OJson body = OJson::object();
    std::optional<Money> cashAmount;
    QString holdKey;
    std::int64_t ticketId = 0;
    std::optional<PendingCertificateRefund> record;
    bool hasCustomLegs = false;
    std::optional<std::string> keptMarker;   // the card step's marker, cleared once booked
};

// The refund, with 409 "operation_already_applied" read as booked without an amount.
QCoro::Task<std::optional<Money>> refundOnce(std::shared_ptr<VoucherRepository> repository, std::int64_t voucherId,
                                             std::optional<std::string> token, OJson body, QString key) {
    try {
        auto sending = repository->refund(voucherId, token, body, key);
        const std::optional<Money> refunded = co_await std::move(sending);
        co_return refunded;
    } catch (const network::ApiError& e) {
        if (!(e.reply && e.reply->status == 409 && e.errorCode() == "operation_already_applied"))
            throw;
    }
    co_return std::nullopt;
}

QCoro::Task<> failedWithoutCard(RunPtr run, std::exception_ptr failure, bool bookOnly) {
    const std::optional<std::string> code = refusalCode(failure);
    if (!code)
        reportRefund(*run, "certificate_refund", failure, obs::ObsSeverity::error);
    if (!run->mounted())
        co_return;
    if (!bookOnly) {
        toastError(*run, errorMessage(*run, failure));
    } else if (code) {
        if (run->ports.message) {
            auto showing = run->ports.message(byHandRefusedText(errorMessage(*run, failure)), false);
            co_await std::move(showing);
        }
    } else {
        toastError(*run, byHandUnansweredText());
    }
    if (code)
        refreshVouchers(*run);
}

QCoro::Task<> failedAfterCard(RunPtr run, std::exception_ptr failure, OJson body,
                              std::optional<PendingCertificateRefund> record) {
    const QString reference = referenceOf(body);
    reportRefund(*run, "certificate_refund_commit_failed_after_card", failure, obs::ObsSeverity::error,
                 moneyRiskExtra(reference));
    const std::optional<std::string> code = refusalCode(failure);
    if (record && code) {
        try {
            run->ports.records->save(record->withRefusal(*code));
        } catch (...) {
            reportRefund(*run, "certificate_refund_pending_save", std::current_exception());
        }
    }
    if (!run->mounted())
        co_return;
    QString text;
    if (!record)
        text = terminalNoRecordText(reference);
    else if (!code)
        text = terminalUnansweredText(reference);
    else if (*code == "no_open_session")
        text = terminalNoSessionText(reference);
    else if (*code == "card_reversal_exceeds_sale")
        text = terminalExceedsSaleText(reference);
    else {
        text = terminalRefusedText(reference);
        if (std::optional<QString> words = utils::certificateRefundRefusalMessage(
                activeLanguage(), *code, utils::voucherOrderNumber(bodyOf(failure))))
            text += u' ' + *words;
    }
    const bool canDiscard = record && code && card_transactions::isPermanentCardReversalRefusal(*code);
    bool discard = false;
    if (run->ports.message) {
        auto showing = run->ports.message(text, canDiscard);
        discard = co_await std::move(showing);
    }
    if (discard && canDiscard) {
        auto discarding = discardRecord(run, record);
        co_await std::move(discarding);
    }
    if (code)
        refreshVouchers(*run);
}

QCoro::Task<> commit(RunPtr run, CommitArgs args) {
    const bool withCard = args.body.contains("cardReversal");
    const bool bookOnly = args.body.value("bookOnly", false);
    std::shared_ptr<VoucherRepository> repository = run->ports.repository;
    const std::int64_t voucherId = run->voucherId;
    const std::optional<std::string> token = run->token;
    const OJson body = args.body;
    const QString key = args.holdKey;
    std::function<QCoro::Task<std::optional<Money>>()> operation = [repository, voucherId, token, body, key] {
        return refundOnce(repository, voucherId, token, body, key);
    };
    std::optional<Money> refunded;
    std::exception_ptr failure;
    try {
        auto retrying = card_transactions::retryTransient<std::optional<Money>>(std::move(operation),
                                                                                  run->ports.retryDelays, run->ports.timers);
        refunded = co_await std::move(retrying);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (withCard) {
            auto failing = failedAfterCard(run, failure, args.body, args.record);
            co_await std::move(failing);
        } else {
            auto failing = failedWithoutCard(run, failure, bookOnly);
            co_await std::move(failing);
        }
        co_return;
    }
    if (withCard) {
        try {
            run->ports.records->clear(run->voucherId);
        } catch (...) {
            reportRefund(*run, "certificate_refund_pending_clear", std::current_exception());
        }
    }
    if (args.keptMarker && run->ports.clearKeptMarker)
        run->ports.clearKeptMarker(*args.keptMarker);
    const std::optional<Money> booked = refunded ? refunded : args.amount;
    OJson crumb = actionData("certificate_refunded", run->voucherId);
    std::string sentence = "Refunded gift certificate #" + std::to_string(run->voucherId);
    if (booked) {
        crumb["amountCents"] = booked->cents();
        sentence += " " + sentenceMoney(*booked);
    }
    crumb["bookOnly"] = bookOnly;
    if (withCard)
        crumb["reversalRef"] = args.body["cardReversal"].value("merchantOrderNo", std::string());
    leaveBreadcrumb(*run, std::move(crumb), std::move(sentence));
    try {
        if (run->ports.bookedHook)
            run->ports.bookedHook();
        refreshVouchers(*run);
    } catch (...) {
        reportRefund(*run, "certificate_refund_after_booked_refresh", std::current_exception());
    }
    if (!run->mounted() || !run->ports.toastSuccess)
        co_return;
    const bool cash = args.cashAmount && args.cashAmount->cents() > 0;
    if (cash)
        run->ports.toastSuccess(args.hasCustomLegs ? bookedCashAndOtherText(*args.cashAmount) : bookedCashText(*args.cashAmount));
    else
        run->ports.toastSuccess(args.hasCustomLegs ? bookedRecordedOnlyText() : bookedText());
}

// ---- I: booking a stored record

QCoro::Task<> settleRecord(RunPtr run, PendingCertificateRefund record) {
    QString amount = QStringLiteral("—");
    const auto reversal = record.body.find("cardReversal");
    if (reversal != record.body.end() && reversal->is_object()) {
        const auto a = reversal->find("amount");
        if (a != reversal->end() && a->is_number())
            amount = utils::formatMoney(a->get<double>());
    }
    const QDateTime now = run->ports.clock();
    const bool old = record.savedAt.secsTo(now) > 604800;
    const QString time = QLocale(QLocale::English).toString(record.savedAt.toLocalTime(), QStringLiteral("MMM d, yyyy  h:mm AP"));
    QStringList parts;
    parts << storedRecordText(amount, time);
    if (old)
        parts << storedRecordOldText();
    if (record.lastRefusal && *record.lastRefusal == "card_reversal_exceeds_sale")
        parts << terminalExceedsSaleText(record.reference());
    else if (std::optional<QString> words = utils::certificateRefundRefusalMessage(activeLanguage(), record.lastRefusal))
        parts << *words;
    const bool canDiscard = old || card_transactions::isPermanentCardReversalRefusal(record.lastRefusal);
    if (!run->ports.askRecord)
        co_return;
    auto asking = run->ports.askRecord(parts.join(u' '), canDiscard, recordButtonText());
    const CertificateRecordChoice choice = co_await std::move(asking);
    if (choice == CertificateRecordChoice::discard) {
        auto discarding = discardRecord(run, record);
        co_await std::move(discarding);
        co_return;
    }
    if (choice != CertificateRecordChoice::record)
        co_return;
    const bool allowed = co_await authorized(run);
    if (!allowed)
        co_return;
    CommitArgs args;
    args.body = record.body;
    args.cashAmount = record.cashAmount;
    args.holdKey = QString::fromStdString(record.idempotencyKey);
    args.ticketId = record.ticketId;
    args.record = record;
    auto committing = commit(run, std::move(args));
    co_await std::move(committing);
}

// ---- D: by hand or through the terminal

struct CardPath {
    bool byHand = false;
    std::optional<CertificateCardSale> sale;
};

QCoro::Task<CardPath> cardPath(RunPtr run, CertificateRefundPreview preview) {
    CardPath path;
    if (!run->ports.hasTerminal || !run->ports.hasTerminal()) {
        path.byHand = true;
        co_return path;
    }
    if (preview.terminalReversible) {
        path.byHand = !*preview.terminalReversible;
        co_return path;
    }
    auto looking = run->ports.saleForTicket(preview.ticketId);
    path.sale = co_await std::move(looking);
    // Whole cents: a sale of 49.996 reads 50.00 and covers a card part of 50.00; 49.994 does not.
    path.byHand = !(path.sale && !path.sale->ref.merchantOrderNo.empty() &&
                    path.sale->amount.cents() >= preview.creditCardAmount.cents());
    co_return path;
}

QString confirmationText(const RefundRun& run, const CertificateRefundPreview& preview, bool cardPart, bool byHand) {
    QStringList parts;
    parts << refundQuestionText(run.code, preview.amount, preview.cashAmount, preview.creditCardAmount);
    std::vector<std::pair<Money, QString>> legs;
    for (const RefundLeg& leg : preview.legs)
        legs.emplace_back(leg.amount, leg.method);
    parts << customGiveBackLines(legs);
    if (byHand)
        parts << byHandExplanationText(preview.creditCardAmount);
    else if (cardPart)
        parts << throughTerminalText();
    return parts.join(u' ');
}

// ---- C: the refund

QCoro::Task<> refund(RunPtr run) {
    const bool allowed = co_await authorized(run);
    if (!allowed || !run->mounted())
        co_return;
    const QString holdKey = run->ports.newKey ? run->ports.newKey() : QString::fromStdString(obs::newUuid());
    std::optional<CertificateRefundPreview> previewed;
    std::exception_ptr previewFailure;
    try {
        auto previewing = run->ports.repository->refundPreview(run->voucherId, holdKey);
        previewed = co_await std::move(previewing);
    } catch (...) {
        previewFailure = std::current_exception();
    }
    if (previewFailure) {
        const std::optional<std::string> code = refusalCode(previewFailure);
        if (!code)
            reportRefund(*run, "certificate_refund_preview", previewFailure);
        if (!run->mounted())
            co_return;
        toastError(*run, errorMessage(*run, previewFailure));
        if (code)
            refreshVouchers(*run);
        co_return;
    }
    if (!run->mounted())
        co_return;
    const CertificateRefundPreview preview = *previewed;
    const bool cardPart = preview.creditCardAmount.cents() > 0;
    CardPath path;
    if (cardPart) {
        std::exception_ptr saleFailure;
        try {
            auto deciding = cardPath(run, preview);
            path = co_await std::move(deciding);
        } catch (...) {
            saleFailure = std::current_exception();
        }
        if (saleFailure) {
            reportRefund(*run, "certificate_refund_card_sale", saleFailure);
            if (run->mounted())
                toastError(*run, refundFailedText());
            co_return;
        }
    }
    bool byHand = cardPart && path.byHand;
    if (byHand) {
        const bool fresh = co_await elevationFresh(run);
        if (!fresh)
            co_return;
    }
    const QString message = confirmationText(*run, preview, cardPart, byHand);
    auto confirming = run->ports.confirm(byHand ? byHandTitleText() : refundTitleText(), message, byHand ? byHandConfirmText() : refundTitleText(),
                                         QStringLiteral("undo"));
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed)
        co_return;
    if (!byHand) {
        const bool fresh = co_await elevationFresh(run);
        if (!fresh)
            co_return;
    }
    const std::optional<std::int64_t> staffId = run->ports.staffId ? run->ports.staffId() : std::nullopt;
    std::optional<OJson> cardReversal;
    std::optional<std::string> keptMarker;
    if (cardPart && !byHand) {
        // An earlier approved reversal of this refund is found by the card step's own check of the
        // terminal's marker, once, and reused without a second refund.
        const bool fresh = co_await elevationFresh(run);
        if (!fresh || !run->mounted())
            co_return;
        std::optional<terminal::CardSaleRef> sale;
        if (path.sale)
            sale = path.sale->ref;
        terminal::CardReversalDrive drive;
        std::exception_ptr stepFailure;
        try {
            auto driving = run->ports.driveCard(preview.creditCardAmount, holdKey, preview.ticketId, run->voucherId, sale);
            drive = co_await std::move(driving);
        } catch (...) {
            stepFailure = std::current_exception();
        }
        if (stepFailure) {
            reportRefund(*run, "certificate_refund_terminal", stepFailure, obs::ObsSeverity::error);
            if (run->mounted())
                toastError(*run, refundFailedText());
            co_return;
        }
        if (!drive.proceed)
            co_return;
        if (drive.notice == terminal::CardReversalNotice::noTerminalOrSale) {
            const bool freshAgain = co_await elevationFresh(run);
            if (!freshAgain || !run->mounted())
                co_return;
            auto manual = run->ports.confirm(byHandTitleText(), byHandExplanationText(preview.creditCardAmount), byHandConfirmText(), QStringLiteral("undo"));
            const bool refundedByHand = co_await std::move(manual);
            // Staff refunded the card by hand: it is recorded whatever became of the screen since.
            if (!refundedByHand)
                co_return;
            byHand = true;
        } else {
            cardReversal = drive.cardReversal;
            keptMarker = drive.keptMarker;
        }
    }
    OJson body = OJson::object();
    if (cardReversal)
        body["cardReversal"] = *cardReversal;
    else if (byHand)
        body["bookOnly"] = true;
    std::optional<PendingCertificateRefund> record;
    if (cardReversal) {
        PendingCertificateRefund r;
        r.voucherId = run->voucherId;
        r.ticketId = preview.ticketId;
        r.idempotencyKey = holdKey.toStdString();
        r.body = body;
        r.savedAt = run->ports.clock();
        r.staffId = staffId;
        r.cashAmount = preview.cashAmount;
        try {
            run->ports.records->save(r);
            record = r;
        } catch (...) {
            reportRefund(*run, "certificate_refund_pending_save", std::current_exception(), obs::ObsSeverity::error);
        }
        // The record stands for the approved reversal now; without it the marker stays until booked.
        if (record && keptMarker && run->ports.clearKeptMarker) {
            run->ports.clearKeptMarker(*keptMarker);
            keptMarker.reset();
        }
    }
    // Once money moved (the terminal, or staff by hand) the commit runs whatever became of the screen.
    if (!(!cardPart || cardReversal || byHand || run->mounted()))
        co_return;
    bool custom = false;
    for (const RefundLeg& leg : preview.legs)
        custom = custom || models::customTenderName(leg.method).has_value();
    CommitArgs args;
    args.amount = preview.amount;
    args.body = body;
    args.cashAmount = preview.cashAmount;
    args.holdKey = holdKey;
    args.ticketId = preview.ticketId;
    args.record = record;
    args.hasCustomLegs = custom;
    args.keptMarker = keptMarker;
    auto committing = commit(run, std::move(args));
    co_await std::move(committing);
}

} // namespace

QCoro::Task<> runCertificateRefund(CertificateRefundPorts ports, QString code, std::int64_t ticketId,
                                   std::int64_t voucherId) {
    auto run = std::make_shared<RefundRun>();
    run->ports = std::move(ports);
    run->code = std::move(code);
    run->ticketId = ticketId;
    run->voucherId = voucherId;
    if (const std::optional<PendingCertificateRefund> record = run->ports.records->read(voucherId)) {
        auto settling = settleRecord(run, *record);
        co_await std::move(settling);
        co_return;
    }
    if (run->ports.records->hasUnreadable(voucherId)) {
        if (!run->ports.askRecord)
            co_return;
        auto asking = run->ports.askRecord(unreadableRecordText(), true, std::nullopt);
        const CertificateRecordChoice choice = co_await std::move(asking);
        if (choice == CertificateRecordChoice::discard) {
            auto discarding = discardRecord(run, std::nullopt);
            co_await std::move(discarding);
        }
        co_return;
    }
    auto refunding = refund(run);
    co_await std::move(refunding);
}

} // namespace glimmerpad::vouchers
