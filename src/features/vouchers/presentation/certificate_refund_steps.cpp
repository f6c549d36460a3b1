/*
 * Supplies the steps of a gift certificate refund: preview the split, ask for confirmation,
 * reverse the card part, then record or book the result. refundSteps binds the helpers to one run
 * and returns them as callbacks, so the order is up to whoever holds them. The run carries the
 * shared state: the preview step fills run->preview, from which the later steps take amounts, legs
 * and ticket, and the confirm step fills run->staffId for the record step. Preview therefore has
 * to succeed before the others run, and confirm has to come before record.
 */
#include "features/vouchers/presentation/certificate_refund_run.h"

#include "core/models/checkout_models.h"
#include "core/utils/money_format.h"
#include "features/terminal/presentation/refund_payout.h"
#include "shared/l10n/app_localizations.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace glimmerpad::vouchers::certificate_refund {

using card_transactions::PendingCardRefund;

namespace {

QString refundTitleText() { return tr3("Refund certificate", "退服務券", "退服务券"); }
QString refundQuestionText(const QString& serial, Money amount, std::optional<Money> cash, Money card) {
    const QString a = utils::formatCents(amount.cents());
    // A missing cash amount shows as a dash, which keeps it apart from a cash amount of zero.
    const QString c = cash ? utils::formatCents(cash->cents()) : QStringLiteral("—");
    const QString k = utils::formatCents(card.cents());
    return tr3("Refund Gift Certificate #" + serial + "? " + a + " goes back the way it was paid: cash " + c + ", card " +
                   k + ". The certificate will be voided.",
               "要退服務券 #" + serial + " 嗎？" + a + " 依原付款方式退回：現金 " + c + "、信用卡 " + k + "。這張服務券會作廢。",
               "要退服务券 #" + serial + " 吗？" + a + " 依原付款方式退回：现金 " + c + "、信用卡 " + k + "。这张服务券会作废。");
}

// Returns the card plan derived from the stored preview. An empty result means the refund stops
// here, with the error already shown if the screen is still mounted.
QCoro::Task<std::optional<card_transactions::CardRefundPlan>> previewRefund(RunPtr run, QString holdKey) {
    std::exception_ptr failure;
    try {
        auto previewing = run->ports.repository->refundPreview(run->voucherId, holdKey);
        run->preview = co_await std::move(previewing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A failure that carries a refusal code is not reported but refreshes the vouchers. One
        // without a code is reported, even when the screen is gone, and leaves the list as it is.
        const std::optional<std::string> code = refusalCode(failure);
        if (!code)
            reportRefund(*run, "certificate_refund_preview", failure);
        if (!run->mounted())
            co_return std::nullopt;
        toastError(*run, errorMessage(*run, failure));
        if (code)
            refreshVouchers(*run);
        co_return std::nullopt;
    }
    co_return card_transactions::cardRefundPlanOf(run->preview);
}

QString confirmationText(const RefundRun& run, bool byHand) {
    const CertificateRefundPreview& preview = run.preview;
    QStringList parts;
    parts << refundQuestionText(run.code, preview.amount, preview.cashAmount, preview.creditCardAmount);
    std::vector<std::pair<Money, QString>> legs;
    for (const RefundLeg& leg : preview.legs)
        legs.emplace_back(leg.amount, leg.method);
    parts << customGiveBackLines(legs);
    // With byHand false and a card amount of 0 cents neither sentence is added, and the text ends
    // after the give-back lines.
    if (byHand)
        parts << card_transactions::cardRefundByHandText(preview.creditCardAmount);
    else if (preview.creditCardAmount.cents() > 0)
        parts << card_transactions::cardRefundThroughTerminalText();
    return parts.join(u' ');
}

QCoro::Task<bool> confirmRefund(RunPtr run, bool byHand) {
    const QString title = byHand ? card_transactions::cardRefundByHandTitle() : refundTitleText();
    const QString label = byHand ? card_transactions::cardRefundByHandLabel() : refundTitleText();
    auto confirming = run->ports.confirm(title, confirmationText(*run, byHand), label, QStringLiteral("undo"));
    const bool confirmed = co_await std::move(confirming);
    // Read after the dialog has closed, so it is the id in force at that moment, and stored
    // whatever the answer was.
    run->staffId = run->ports.staffId ? run->ports.staffId() : std::nullopt;
    co_return confirmed;
}

QCoro::Task<std::optional<card_transactions::CardRefundSale>> certificateSale(RunPtr run, std::int64_t ticketId) {
    auto looking = run->ports.saleForTicket(ticketId);
    const std::optional<CertificateCardSale> sale = co_await std::move(looking);
    if (!sale)
        co_return std::nullopt;
    card_transactions::CardRefundSale out;
    out.merchantOrderNo = sale->ref.merchantOrderNo;
    out.transNo = sale->ref.transNo;
    out.terminalIp = sale->ref.terminalIp;
    out.settled = sale->ref.settled;
    out.amount = sale->amount;
    co_return out;
}

QCoro::Task<card_transactions::CardRefundDrive> driveRefund(RunPtr run, QString holdKey,
                                                            std::optional<card_transactions::CardRefundSale> sale) {
    std::optional<terminal::CardSaleRef> ref;
    // Without a sale the reference stays empty, yet the port is still called and its result passed
    // on.
    if (sale) {
        terminal::CardSaleRef r;
        r.merchantOrderNo = sale->merchantOrderNo;
        r.transNo = sale->transNo;
        r.terminalIp = sale->terminalIp;
        r.settled = sale->settled;
        ref = r;
    }
    // An earlier approved reversal of this refund is found by the card step's own check of the
    // terminal's marker, once, and reused without a second refund.
    auto driving = run->ports.driveCard(run->preview.creditCardAmount, holdKey, run->preview.ticketId, run->voucherId, ref);
    const terminal::CardReversalDrive drive = co_await std::move(driving);
    card_transactions::CardRefundDrive out;
    out.cardReversal = drive.cardReversal;
    out.keptMarker = drive.keptMarker;
    // Of the notices only this one is carried over, as a flag; the others leave it false.
    out.noTerminalOrSale = drive.notice == terminal::CardReversalNotice::noTerminalOrSale;
    out.proceed = drive.proceed;
    co_return out;
}

// A card reversal takes precedence over byHand, so the body never holds both keys. With neither,
// it is an empty object.
OJson refundBody(const std::optional<OJson>& cardReversal, bool byHand) {
    OJson body = OJson::object();
    if (cardReversal)
        body["cardReversal"] = *cardReversal;
    else if (byHand)
        body["bookOnly"] = true;
    return body;
}

} // namespace

// Each lambda passes its run by value into a named coroutine, whose frame then owns a copy. Were
// the lambda itself the coroutine, its captures would live in the lambda object and could be gone
// on resume.
card_transactions::CardRefundSteps refundSteps(const RunPtr& run) {
    card_transactions::CardRefundSteps steps;
    steps.newKey = run->ports.newKey;
    steps.prepare = [run](QString holdKey) { return previewRefund(run, std::move(holdKey)); };
    steps.hasTerminal = run->ports.hasTerminal;
    // Left empty when the port is missing, because certificateSale calls the port without a check;
    // drive below is treated the same way.
    if (run->ports.saleForTicket)
        steps.saleForTicket = [run](std::int64_t ticketId) { return certificateSale(run, ticketId); };
    steps.confirm = [run](bool byHand) { return confirmRefund(run, byHand); };
    if (run->ports.driveCard)
        steps.drive = [run](QString holdKey, std::optional<card_transactions::CardRefundSale> sale) {
            return driveRefund(run, std::move(holdKey), std::move(sale));
        };
    steps.record = [run](QString holdKey, const OJson& cardReversal) {
        PendingCardRefund r;
        r.ticketId = run->preview.ticketId;
        r.idempotencyKey = holdKey.toStdString();
        // Built by the same function as the booking body, so a record and a booking with the same
        // reversal carry the same JSON.
        r.body = refundBody(cardReversal, false);
        r.staffId = run->staffId;
        r.cashAmount = run->preview.cashAmount;
        return r;
    };
    steps.booking = [run](QString holdKey, std::optional<OJson> cardReversal, bool byHand) {
        Booked b;
        b.amount = run->preview.amount;
        b.cashAmount = run->preview.cashAmount;
        // One leg paid with a custom tender is enough to set the flag, and later legs cannot clear
        // it.
        for (const RefundLeg& leg : run->preview.legs)
            b.hasCustomLegs = b.hasCustomLegs || models::customTenderName(leg.method).has_value();
        return bookingOf(run, refundBody(cardReversal, byHand), std::move(holdKey), b);
    };
    return steps;
}

} // namespace glimmerpad::vouchers::certificate_refund
