/*
 * Runs one refund of a sold gift certificate on top of the shared card refund run: it supplies the
 * texts, the error and breadcrumb reporting, and the booking sent to the primary.
 * runCertificateRefund builds one shared RefundRun, which the ports, bookings and steps here refer
 * to, and awaits the card run. A booking is made either from a stored record or through bookingOf
 * with a given body; its send calls the repository, and its outcome goes to booked or
 * failedWithoutCard. Replies are sorted by refusalCode into refusals, which are worded for staff,
 * and other failures, which are reported as errors.
 */
#include "features/vouchers/presentation/certificate_refund_actions.h"

#include "features/vouchers/presentation/certificate_refund_run.h"

#include "core/models/checkout_models.h"
#include "core/network/http/api_error.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/money_format.h"
#include "core/utils/voucher_messages.h"
#include "features/terminal/presentation/refund_payout.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>

#include <exception>
#include <stdexcept>

namespace glimmerpad::vouchers {

namespace certificate_refund {

using card_transactions::CardRefundEvent;
using card_transactions::PendingCardRefund;

// ---- texts

QString refundFailedText() {
    return tr3("Couldn't refund this Gift Certificate. Please try again.", "無法退這張服務券，請再試一次。",
               "无法退这张服务券，请再试一次。");
}
QString unreadableRecordText() {
    return tr3("A card refund record for this certificate on this device could not be read. Do not refund this "
               "certificate again. Contact a manager.",
               "這台裝置上這張服務券的刷卡退款紀錄讀不出來。請不要再退這張服務券，聯絡管理者。",
               "这台设备上这张服务券的刷卡退款纪录读不出来。请不要再退这张服务券，联系管理者。");
}
QString bookedText() { return tr3("Gift Certificate refunded.", "服務券已退款。", "服务券已退款。"); }
// The failure text goes into all three languages as it stands, so it must already be in the active
// language and be a whole sentence: the next sentence follows it directly.
QString byHandRefusedText(const QString& failure) {
    return tr3("The card refund you made by hand is NOT recorded: the main register refused it. " + failure +
                   " Do not refund the customer's card again. Contact a manager.",
               "你手動退到卡的這筆錢沒有記帳：主機拒絕了。" + failure + "請不要再退客人的卡，聯絡管理者。",
               "你手动退到卡的这笔钱没有记账：主机拒绝了。" + failure + "请不要再退客人的卡，联系管理者。");
}
// Shown before a stored record is dropped. The record holds the key and body with which an
// approved card refund can still be booked, so the text has to say that discarding gives that up
// and that a second refund would pay the customer twice.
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
// errorMessage picks this for a 404 that carries no code, as opposed to a 404 "voucher_not_found",
// which is an answer about the certificate itself.
QString updateMainRegisterText() {
    return tr3("Update the main register to refund Gift Certificates.", "請更新主機才能退服務券。", "请更新主机才能退服务券。");
}
// ---- the run


void reportRefund(const RefundRun& run, const std::string& reason, const std::exception_ptr& error,
                  obs::ObsSeverity severity, const OJson& extra) {
    // Only the type of the error goes into the log line and the message; the exception itself
    // travels in the draft. The log line is written even when no report port is set.
    const std::string type = obs::errorTypeName(error);
    qDebug().noquote() << "[CertificateRefund]" << QString::fromStdString(reason) + ":" << QString::fromStdString(type);
    if (!run.ports.report)
        return;
    // Reporting must not change the outcome of a refund, so whatever building or sending the draft
    // throws is swallowed here.
    try {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = severity;
        draft.message = "gift certificate: " + reason + " (" + type + ")";
        draft.context["reason"] = reason;
        draft.context["screen"] = "settings";
        draft.context["voucherId"] = run.voucherId;
        draft.context["ticketId"] = run.ticketId;
        // Copied after the fixed entries, so an extra entry with the same key, such as
        // "voucherId", would replace the fixed one.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            draft.context[it.key()] = it.value();
        draft.error = error;
        run.ports.report(std::move(draft));
    } catch (...) {
    }
}

void reportRunEvent(const RefundRun& run, CardRefundEvent event, const std::exception_ptr& failure, obs::ObsSeverity severity,
                    const card_transactions::CardRefundReportFacts& facts) {
    // Indexed by the numeric value of the event, so the order must follow the declaration of
    // CardRefundEvent: value 0 reports "certificate_refund_card_sale". A new, removed or moved
    // event needs the same change here, or the reasons shift and an index past the end is
    // undefined behaviour.
    static constexpr const char* kReasons[] = {
        "certificate_refund_card_sale",      "certificate_refund_terminal",      "certificate_refund_pending_save",
        "certificate_refund_pending_clear",  "certificate_refund_pending_discard", "certificate_refund_hold_release",
        "certificate_refund_record_discarded", "certificate_refund_commit_failed_after_card"};
    OJson extra = OJson::object();
    std::exception_ptr error = failure;
    if (event == CardRefundEvent::recordDiscarded) {
        // A discard is a decision of staff rather than a thrown error, so one is made up to give
        // the report a type; it replaces whatever failure was passed. An unreadable record is
        // reported by kind, since its reference is not used.
        error = std::make_exception_ptr(std::logic_error("record discarded"));
        if (facts.unreadable)
            extra["kind"] = "unreadable";
        else
            extra["merchantOrderNo"] = facts.reference.toStdString();
    } else if (event == CardRefundEvent::commitAfterCard) {
        // The card was already refunded when this commit failed, so the report carries the card
        // reference and marks that money has moved without being booked.
        extra["merchantOrderNo"] = facts.reference.toStdString();
        extra["moneyRisk"] = true;
    }
    reportRefund(run, kReasons[static_cast<int>(event)], error, severity, extra);
}

// A breadcrumb that cannot be left is let go: logging never stops a refund.
void leaveBreadcrumb(const RefundRun& run, const char* action, OJson extra, std::string sentence) {
    if (!run.ports.breadcrumb)
        return;
    try {
        // Built inside the try block, so that a failure while filling the data is let go just like
        // one in the port.
        OJson data = OJson::object();
        data["action"] = action;
        data["screen"] = "settings";
        data["voucherId"] = run.voucherId;
        for (auto it = extra.begin(); it != extra.end(); ++it)
            data[it.key()] = it.value();
        run.ports.breadcrumb(std::move(data), std::move(sentence));
    } catch (...) {
    }
}

// Money in a breadcrumb's sentence: "$" and two decimals, "-" in front when negative.
std::string sentenceMoney(Money amount) {
    // Sign and digits are handled apart, because dividing a negative amount would put the sign on
    // both parts. For example, -1205 cents gives 12 and 05, so "-$12.05"; 5 cents gives "$0.05".
    const std::int64_t cents = amount.cents() < 0 ? -amount.cents() : amount.cents();
    return std::string(amount.cents() < 0 ? "-$" : "$") + QString::asprintf("%lld.%02lld", static_cast<long long>(cents / 100),
                                                                             static_cast<long long>(cents % 100))
                                                                 .toStdString();
}

// Gets at the reply by rethrowing, as an exception_ptr cannot be inspected directly. The failure
// must hold an exception, since rethrowing a null one is undefined. An ApiError without a reply
// and any other exception both give an empty body.
std::string replyBodyOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        return e.reply ? e.reply->body : std::string();
    } catch (...) {
    }
    return std::string();
}

// A value means that the primary answered and declined: failedWithoutCard then skips the error
// report and reads the certificate again. A 409 without a code still counts, so callers must test
// for presence and not for an empty string.
std::optional<std::string> refusalCode(const std::exception_ptr& failure) {
    const int status = network::replyStatus(failure);
    if (status == 409)
        return network::replyCode(failure);
    // A 404 with another code or none is not a refusal of this certificate and falls through to
    // none.
    if (status == 404 && network::replyCode(failure) == "voucher_not_found")
        return std::string("voucher_not_found");
    return std::nullopt;
}

// An empty code is passed on as none, so a 409 without a code is not looked up under an empty
// name. The order number for the wording is read from the reply body.
std::optional<QString> refusalWords(const std::optional<std::string>& code, const std::exception_ptr& failure) {
    const std::optional<std::string> given = code && !code->empty() ? code : std::nullopt;
    return utils::certificateRefundRefusalMessage(activeLanguage(), given, utils::voucherOrderNumber(replyBodyOf(failure)));
}

// The checks run from the most specific wording to the most general, and the first match wins.
// Status 0 gets the general text at once, as there is no status to judge by.
QString errorMessage(const RefundRun& run, const std::exception_ptr& failure) {
    const int status = network::replyStatus(failure);
    if (status == 0)
        return refundFailedText();
    const std::string code = network::replyCode(failure);
    if (status == 404 && code.empty())
        return updateMainRegisterText();
    // The hold wording comes first because it can name the device that holds the card; when the
    // port has no words for this reply, the checks below still apply.
    if (status == 409 && code == "card_reversal_in_progress" && run.ports.holdMessage)
        if (std::optional<QString> hold = run.ports.holdMessage(failure))
            return *hold;
    if (std::optional<QString> text = card_transactions::cardRefundSaleTooSmallText(failure))
        return *text;
    // When no wording exists for the code, the general "try again" text stands in, so staff are
    // always told something.
    return refusalWords(code, failure).value_or(refundFailedText());
}

void toastError(const RefundRun& run, const QString& text) {
    if (run.ports.toastError)
        run.ports.toastError(text);
}

void refreshVouchers(const RefundRun& run) {
    if (run.ports.refresh)
        run.ports.refresh();
}

card_transactions::CardRefundTexts certificateRefundTexts() {
    card_transactions::CardRefundTexts t;
    t.failed = refundFailedText;
    t.terminalFailed = refundFailedText;
    t.saleLookupFailed = refundFailedText;
    t.byHand = card_transactions::cardRefundByHandText;
    t.discardWarning = discardWarningText;
    t.discarded = discardedText;
    t.unreadable = unreadableRecordText;
    t.recordPrompt = [](const PendingCardRefund& record, const QDateTime& now) {
        // A record without a card amount shows a dash in the prompt instead of a sum.
        const std::optional<Money> card = record.cardAmount();
        const QString amount = card ? utils::formatMoney(card->dollars()) : QStringLiteral("—");
        return card_transactions::cardRefundStoredPrompt(
            record, now, amount, utils::certificateRefundRefusalMessage(activeLanguage(), record.lastRefusal));
    };
    t.commitFailed = [](const QString& reference, bool hasRecord, const std::optional<std::string>& refusal,
                        const std::exception_ptr& failure) {
        // The shared text comes first. The certificate's own words are added only when a record
        // exists and the refusal is neither "no_open_session" nor "card_reversal_exceeds_sale";
        // for those two the shared text stands alone.
        QString text = card_transactions::cardRefundAfterCardText(reference, hasRecord, refusal);
        if (hasRecord && refusal && *refusal != "no_open_session" && *refusal != "card_reversal_exceeds_sale")
            if (const std::optional<QString> words = utils::certificateRefundRefusalMessage(
                    activeLanguage(), *refusal, utils::voucherOrderNumber(replyBodyOf(failure))))
                text += u' ' + *words;
        return text;
    };
    return t;
}

card_transactions::CardRefundPorts refundPortsOf(const RunPtr& run) {
    card_transactions::CardRefundPorts c =
        card_transactions::cardRefundPortsFrom(run->ports, card_transactions::CardRefundKind::certificate, run->voucherId);
    c.permitted = run->ports.canManage;
    c.commitFailed = run->ports.message;
    card_transactions::reportCardRefundTo(c, run, &reportRunEvent);
    // The run owns the card refund built from these ports, so a strong pointer in the callbacks
    // below would make the two keep each other alive. Each callback locks the pointer and does
    // nothing once the run is gone.
    const std::weak_ptr<RefundRun> weak = run;
    c.discardedStep = [weak](const card_transactions::CardRefundReportFacts& facts) {
        const RunPtr r = weak.lock();
        if (!r)
            return;
        OJson extra = OJson::object();
        // An unreadable record leaves its breadcrumb without a reference.
        if (!facts.unreadable)
            extra["reversalRef"] = facts.reference.toStdString();
        leaveBreadcrumb(*r, "certificate_refund_record_discarded", extra,
                        "Discarded the unrecorded refund record of gift certificate #" + std::to_string(r->voucherId));
    };
    c.refusalOf = refusalCode;
    c.refused = [weak] {
        if (const RunPtr r = weak.lock())
            refreshVouchers(*r);
    };
    c.texts = certificateRefundTexts();
    return c;
}

// ---- the booking

void booked(const RefundRun& run, const Booked& b, std::optional<Money> refunded) {
    // The amount handed in with the booking's outcome wins over the one known beforehand. When
    // both are missing, the breadcrumb names no amount.
    const std::optional<Money> amount = refunded ? refunded : b.amount;
    OJson extra = OJson::object();
    std::string sentence = "Refunded gift certificate #" + std::to_string(run.voucherId);
    if (amount) {
        extra["amountCents"] = amount->cents();
        sentence += " " + sentenceMoney(*amount);
    }
    extra["bookOnly"] = b.bookOnly;
    if (b.reversalRef)
        extra["reversalRef"] = *b.reversalRef;
    leaveBreadcrumb(run, "certificate_refunded", extra, std::move(sentence));
    // The refund is booked by now, so a failing hook or refresh is only reported, as a warning,
    // and the success message below still appears. If the hook throws, the refresh is skipped.
    try {
        if (run.ports.bookedHook)
            run.ports.bookedHook();
        refreshVouchers(run);
    } catch (...) {
        reportRefund(run, "certificate_refund_after_booked_refresh", std::current_exception());
    }
    // Breadcrumb, hook and refresh run even after the screen was left; only the message needs it
    // to be shown.
    if (!run.mounted() || !run.ports.toastSuccess)
        return;
    // Staff must hand over cash, so a cash part above zero decides the text first. For example,
    // $20.00 in cash plus custom legs names the cash and the other part, while no cash and no
    // custom legs gives the plain "refunded" text.
    if (b.cashAmount && b.cashAmount->cents() > 0)
        run.ports.toastSuccess(b.hasCustomLegs ? card_transactions::cardRefundBookedCashAndOtherText(*b.cashAmount)
                                               : card_transactions::cardRefundBookedCashText(*b.cashAmount));
    else
        run.ports.toastSuccess(b.hasCustomLegs ? card_transactions::cardRefundBookedRecordedOnlyText() : bookedText());
}

// Takes its arguments by value because the coroutine may be suspended on the dialog while the
// caller's own copies are gone.
QCoro::Task<> failedWithoutCard(RunPtr run, std::exception_ptr failure, bool bookOnly) {
    const std::optional<std::string> code = refusalCode(failure);
    if (!code)
        reportRefund(*run, "certificate_refund", failure, obs::ObsSeverity::error);
    if (!run->mounted())
        co_return;
    // Without bookOnly an error toast is enough. With bookOnly staff already refunded the card by
    // hand, so a refusal gets a dialog that is awaited, and any other failure gets the text for an
    // unrecorded refund by hand.
    if (!bookOnly) {
        toastError(*run, errorMessage(*run, failure));
    } else if (code) {
        if (run->ports.message) {
            auto showing = run->ports.message(byHandRefusedText(errorMessage(*run, failure)), false);
            co_await std::move(showing);
        }
    } else {
        toastError(*run, card_transactions::cardRefundByHandUnrecordedText());
    }
    if (code)
        refreshVouchers(*run);
}

// Derives bookOnly and the reversal reference from the body, so what staff are told matches what
// is sent; a bookOnly value already set in b is overwritten.
card_transactions::CardRefundBooking bookingOf(const RunPtr& run, OJson body, QString key, Booked b) {
    card_transactions::CardRefundBooking booking;
    booking.key = key.toStdString();
    booking.reference = card_transactions::cardReversalReference(body);
    b.bookOnly = body.value("bookOnly", false);
    if (body.contains("cardReversal"))
        b.reversalRef = body["cardReversal"].value("merchantOrderNo", std::string());
    const std::shared_ptr<VoucherRepository> repository = run->ports.repository;
    const std::int64_t voucherId = run->voucherId;
    // Body and key are captured once, so repeated sends differ only in the token and the primary
    // can recognise them as the same commit.
    booking.send = [repository, voucherId, body, key](std::optional<std::string> token) {
        return repository->refund(voucherId, std::move(token), body, key);
    };
    booking.booked = [run, b](std::optional<Money> refunded) { booked(*run, b, refunded); };
    const bool bookOnly = b.bookOnly;
    booking.failed = [run, bookOnly](std::exception_ptr failure) { return failedWithoutCard(run, failure, bookOnly); };
    return booking;
}

// Resumes the booking of a card refund that already went through: the record's own body and key
// are reused, and cardReversed is set because the card step is done. Only the cash amount is
// carried over for the messages, so the total in the breadcrumb comes from the outcome alone.
card_transactions::CardRefundBooking storedBooking(const RunPtr& run, const PendingCardRefund& record) {
    Booked b;
    b.cashAmount = record.cashAmount;
    card_transactions::CardRefundBooking booking =
        bookingOf(run, record.body, QString::fromStdString(record.idempotencyKey), b);
    booking.cardReversed = true;
    booking.record = record;
    return booking;
}

} // namespace certificate_refund

QCoro::Task<> runCertificateRefund(CertificateRefundPorts ports, QString code, std::int64_t ticketId,
                                   std::int64_t voucherId) {
    auto run = std::make_shared<certificate_refund::RefundRun>();
    run->ports = std::move(ports);
    run->code = std::move(code);
    run->ticketId = ticketId;
    run->voucherId = voucherId;
    // Must come after the fields above are set: refundPortsOf copies ports and the voucher id out
    // of the run, and later changes to them would not reach the card run.
    run->refund = card_transactions::makeCardRefundRun(certificate_refund::refundPortsOf(run));
    std::function<card_transactions::CardRefundBooking(const card_transactions::PendingCardRefund&)> stored =
        [run](const card_transactions::PendingCardRefund& record) { return certificate_refund::storedBooking(run, record); };
    auto running = card_transactions::runCardRefund(run->refund, std::move(stored), certificate_refund::refundSteps(run));
    co_await std::move(running);
}

} // namespace glimmerpad::vouchers
