/*
 * Runs card refunds and voids on the terminal under a hold taken from the primary first, so that
 * nothing reaches the terminal when the hold is refused. driveCardReversal checks the amount,
 * terminal and sale, then goes through runHeldTerminalReversal, which takes the hold, runs the
 * operation and gives the hold back on a decline. Unreferenced refunds follow the same order with
 * their own release rule. After an approval the hold is left in place, and the result carries its
 * key for the caller's record.
 */
#include "features/terminal/presentation/card_reversal_driver.h"

#include "core/observability/obs_logger.h"
#include "core/utils/refusal_words.h"
#include "features/card_transactions/presentation/card_reversal_hold_note.h"
#include "features/terminal/presentation/terminal_messages.h"
#include "shared/l10n/app_localizations.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCardReversal, "glimmerpad.terminal.reversal")

namespace glimmerpad::terminal {

using Json = nlohmann::ordered_json;

namespace {
QString unreachableText() {
    return tr3(QStringLiteral("Can't reach the main register — nothing was refunded. Try again."),
               QStringLiteral("連不上主機，沒有退款。請再試一次。"), QStringLiteral("连不上主机，没有退款。请再试一次。"));
}

// Fire and forget: the hold is given back in the background.
QCoro::Task<> releaseLater(std::shared_ptr<CardReversalHolds> holds, QString key, std::int64_t ticketId) {
    // Nobody awaits this task, so a failure has to end here. The parameters are held by value,
    // which keeps the holds object alive even if the driver goes first.
    try {
        co_await holds->release(key, ticketId);
    } catch (...) {
        qCDebug(lcCardReversal) << "[card reversal] background hold release failed";
    }
}
} // namespace

// Gives words only for three refusal codes; nullopt tells takeHold to fall back to its general
// text. A cause of "package" changes the voice, not whether there is a text.
std::optional<QString> holdRefusalText(const std::string& code, const std::string& cause) {
    if (code != "package_used" && code != "certificate_refunded" && code != "package_void_late")
        return std::nullopt;
    return refusalWords(activeLanguage(), code, cause == "package" ? RefusalVoice::cardHoldPackage : RefusalVoice::cardHold);
}

void CardReversalDriver::reportHold(const std::string& reason, std::int64_t ticketId, const QString& purpose,
                                    std::exception_ptr error) {
    if (!logger_) {
        return;
    }
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "card reversal hold: " + reason;
    draft.context = Json{{"reason", reason}, {"ticketId", ticketId}, {"purpose", purpose.toStdString()}};
    draft.error = std::move(error);
    logger_->reportError(std::move(draft));
}

// Returns nullopt when the hold is granted and the text to show when it is not, so an empty answer
// is the good one. Both kinds of refusal are reported before the text is chosen.
QCoro::Task<std::optional<QString>> CardReversalDriver::takeHold(HoldRequest request) {
    std::exception_ptr error;
    std::optional<models::CardReversalHoldDto> foreign;
    std::optional<CardReversalHoldUnavailable> unavailable;
    try {
        co_await holds_->acquire(request);
        co_return std::nullopt;
    } catch (const CardReversalInProgress& e) {
        error = std::current_exception();
        foreign = e.hold;
    } catch (const CardReversalHoldUnavailable& e) {
        error = std::current_exception();
        unavailable = e;
    }
    if (foreign) {
        reportHold("card_reversal_hold_refused", request.ticketId, request.purpose, error);
        // Without a device name source the message still gets a callable lookup, one that finds no
        // name.
        DeviceNameLookup name = deviceName_ ? DeviceNameLookup(deviceName_) : DeviceNameLookup([](const QString&) {
            return std::optional<QString>();
        });
        co_return cardReversalHoldMessage(*foreign, name, false);
    }
    reportHold("card_reversal_hold_unavailable", request.ticketId, request.purpose, error);
    // Only a 409 can carry a refusal worth explaining. One with the code "package_used" returns
    // its own words here and skips the release below; one with an unreadable body or another code
    // falls through to the general text.
    if (unavailable->status == 409) {
        const Json body = Json::parse(unavailable->body, nullptr, false);
        if (body.is_object()) {
            const std::string code = body.value("error", "");
            const std::string cause = body.contains("cause") && body["cause"].is_string() ? body["cause"].get<std::string>() : "";
            if (auto text = holdRefusalText(code, cause)) {
                co_return text;
            }
        }
    }
    // The release is started but not awaited, so the refusal text doesn't wait on another call to
    // a primary that has just failed.
    if (unavailable->status != 404) {
        // The primary may have granted a hold whose answer was lost: give it back.
        auto started = releaseLater(holds_, request.key, request.ticketId);
    }
    co_return unreachableText();
}

QCoro::Task<> CardReversalDriver::release(QString key, std::int64_t ticketId, QString purpose) {
    // Two attempts: the first failure is retried silently, the second is reported and swallowed.
    // Callers can thus await this after a terminal operation without an exception replacing its
    // result.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            co_await holds_->release(key, ticketId);
            co_return;
        } catch (...) {
            if (attempt == 1) {
                reportHold("card_reversal_hold_release_failed", ticketId, purpose, std::current_exception());
            }
        }
    }
}

// The outcome is read from two fields: a refusal means the terminal was not asked, a result is the
// terminal's answer, and neither means that the host went away or the operation gave no answer.
// Only a decline gives the hold back after the operation; an approval, an unknown outcome and a
// missing result all keep it.
QCoro::Task<HeldOperation> CardReversalDriver::runHeldTerminalReversal(
    std::shared_ptr<TerminalDialogHost> host, Money amount, QString holdKey, std::string origMon,
    std::optional<std::string> saleTerminalIp, std::optional<std::string> origTransNo, QString purpose,
    std::int64_t ticketId, ReversalType type, bool skipResultDwell, std::optional<std::int64_t> voucherId,
    bool keepMarkerOnApproval) {
    HeldOperation out{holdKey, std::nullopt, std::nullopt, ticketId};
    HoldRequest request{holdKey, ticketId, purpose, amount, origMon, voucherId};
    out.refusal = co_await takeHold(std::move(request));
    if (out.refusal) {
        co_return out;
    }
    // The host may have gone while the hold was being acquired. The terminal has not been asked
    // yet, so the hold can be given back.
    if (!host->mounted()) {
        co_await release(holdKey, ticketId, purpose);
        co_return out;
    }
    out.result = co_await operations_->runTerminalReversal(host, amount, origMon, saleTerminalIp, origTransNo,
                                                           skipResultDwell, ticketId, type, keepMarkerOnApproval);
    // Money moved, or may have: the hold stays for the caller's record.
    if (out.result && out.result->declined()) {
        co_await release(holdKey, ticketId, purpose);
    }
    co_return out;
}

QCoro::Task<HeldOperation> CardReversalDriver::runHeldTerminalUnreferencedRefund(
    std::shared_ptr<TerminalDialogHost> host, Money amount, QString holdKey,
    TerminalUnreferencedRefundFlow::OnApproved onApproved, std::int64_t ticketId) {
    const QString purpose = QStringLiteral("refund_payout_card");
    HeldOperation out{holdKey, std::nullopt, std::nullopt, ticketId};
    HoldRequest request{holdKey, ticketId, purpose, amount, std::nullopt, std::nullopt};
    out.refusal = co_await takeHold(std::move(request));
    if (out.refusal) {
        co_return out;
    }
    if (!host->mounted()) {
        co_await release(holdKey, ticketId, purpose);
        co_return out;
    }
    out.result = co_await operations_->runTerminalUnreferencedRefund(host, amount, std::move(onApproved), ticketId);
    // A missing result releases the hold here, unlike in runHeldTerminalReversal. The hold stays
    // for approvalNotRecorded, and for a result that is not a decline and has no failure reason.
    const bool neverReached = !out.result || out.result->declined() ||
                              (out.result->failureReason &&
                               *out.result->failureReason != TerminalFailureReason::approvalNotRecorded);
    if (neverReached) {
        co_await release(holdKey, ticketId, purpose);
    }
    co_return out;
}

void CardReversalDriver::clearKeptMarker(const std::string& merchantOrderNo) {
    operations_->clearMarkerOf(merchantOrderNo);
}

// proceed is set in three cases: nothing to reverse, no terminal or sale to reverse on (with a
// notice), and an approval. A refused hold, a decline, an unknown outcome or a closed host returns
// without setting it, so the caller must check it before recording the refund.
QCoro::Task<CardReversalDrive> CardReversalDriver::driveCardReversal(
    std::shared_ptr<TerminalDialogHost> host, std::function<void(const QString&)> errorToast, Money amount,
    QString holdKey, QString purpose, std::int64_t ticketId, ReversalType type, std::optional<CardSaleRef> sale,
    std::optional<std::int64_t> voucherId, bool keepMarkerOnApproval) {
    CardReversalDrive out;
    if (amount.cents() <= 0) {
        out.proceed = true;
        co_return out;
    }
    if (!terminalConfigured_ || !terminalConfigured_()) {
        out.notice = CardReversalNotice::noTerminalOrSale;
        out.proceed = true;
        co_return out;
    }
    // A sale given by the caller wins over the lookup. An exception from the lookup is not caught
    // here and ends the drive before a hold is taken.
    if (!sale && saleLookup_)
        sale = co_await saleLookup_(ticketId);
    if (!sale || sale->merchantOrderNo.empty()) {
        out.notice = CardReversalNotice::noTerminalOrSale;
        out.proceed = true;
        co_return out;
    }
    // The lookup may have suspended for a while, so the host is checked again before the hold is
    // requested; at this point there is nothing to release.
    if (!host->mounted()) {
        out.notice = CardReversalNotice::aborted;
        co_return out;
    }
    // A settled batch can no longer be voided on the terminal.
    if (type == ReversalType::voidTxn && sale->settled)
        type = ReversalType::refund;
    const std::string origMon = sale->merchantOrderNo;
    const HeldOperation held = co_await runHeldTerminalReversal(host, amount, holdKey, origMon, sale->terminalIp,
                                                                sale->transNo, purpose, ticketId, type, false, voucherId,
                                                                keepMarkerOnApproval);
    // Filled in only once a hold has been requested, and also when it was refused.
    out.holdKey = holdKey;
    const QString portal = tr3(QStringLiteral("Could not confirm — check the card processor's merchant portal before retrying"),
                               QStringLiteral("無法確認 — 重試前請先到收單商戶後台確認"),
                               QStringLiteral("无法确认 — 重试前请先到收单商户后台确认"));
    // A refused hold shows its own text. With no refusal and no result the outcome is uncertain,
    // so the user is sent to the merchant portal instead.
    if (!held.result) {
        if (host->mounted() && errorToast)
            errorToast(held.refusal.value_or(portal));
        out.notice = CardReversalNotice::aborted;
        co_return out;
    }
    const PaymentResult& r = *held.result;
    if (r.approved()) {
        // Absent values are written as null, so these keys are present in each approved reversal,
        // whereas terminalIp is left out when unknown.
        auto text = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); };
        Json map = Json::object();
        map["merchantOrderNo"] = r.merchantOrderNo;
        map["origMerchantOrderNo"] = origMon;
        map["transNo"] = text(r.transNo);
        map["authCode"] = text(r.authCode);
        map["refNo"] = text(r.refNo);
        map["cardLast4"] = text(r.cardLast4);
        map["cardBrand"] = text(r.cardBrand);
        map["responseCode"] = text(r.responseCode);
        map["transport"] = transportName_ ? transportName_() : std::string("none");
        if (r.terminalIp)
            map["terminalIp"] = *r.terminalIp;
        map["amount"] = amount.dollars();
        out.cardReversal = std::move(map);
        if (keepMarkerOnApproval)
            out.keptMarker = r.merchantOrderNo;
        out.proceed = true;
        co_return out;
    }
    // proceed stays unset here. An unknown outcome gets the portal text because the money may have
    // moved; other failures get their own message.
    if (host->mounted() && errorToast)
        errorToast(r.unknown() ? portal : terminalFailureMessage(r));
    co_return out;
}

} // namespace glimmerpad::terminal
