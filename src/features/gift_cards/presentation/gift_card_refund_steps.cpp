/*
 * Supplies the gift card's own steps to the card money-back run: preview, card sale lookup,
 * payout, confirmation, terminal step, pending record and booking. gcrSteps binds them all to one
 * shared GcrRun, which is how they pass data on. The preview step fills run->preview and the
 * confirmation fills run->staffId; the later steps read both, so the preview has to come first and
 * the confirmation before the record and the booking. One key is handed through preview, terminal
 * step, record and booking.
 */
#include "features/gift_cards/presentation/gift_card_refund_run.h"

#include "core/models/checkout_models.h"
#include "core/network/http/api_error.h"
#include "shared/l10n/app_localizations.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace glimmerpad::gift_cards::gift_card_refund {

namespace {

QString gcrTitle() { return tr3("Refund purchase", "退還購買", "退还购买"); }

// Stores the primary's answer in run->preview before it returns the plan made from it, because
// payout, confirmation, terminal step, record and booking read that field and not the plan. On
// failure it shows the error itself and returns none.
QCoro::Task<std::optional<card_transactions::CardRefundPlan>> gcrPreview(GcrRunPtr run, QString key) {
    const Ports& p = *run->ports;
    try {
        const std::shared_ptr<GiftCardAdminRepository> repository = p.repository;
        run->preview = co_await repository->refundPreview(run->card.id, key.toStdString());
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // A 409 is an answer of the primary, so it is only shown to the user; other failures are
        // reported as well.
        if (network::replyStatus(failure) != 409)
            gcrReport(p, "refund_preview", failure, run->card.id);
        gcrToastError(p, giftCardRefundErrorText(p, failure));
        co_return std::nullopt;
    }
    co_return card_transactions::cardRefundPlanOf(run->preview);
}

// A ticket without a card sale gives none, while a sale without an order number gives an empty
// merchantOrderNo. A failed lookup is not caught here and reaches the caller, so "cannot tell"
// stays distinct from "no sale".
QCoro::Task<std::optional<card_transactions::CardRefundSale>> gcrSale(PortsPtr ports, std::int64_t ticketId) {
    const auto lookup = ports->saleForTicket;
    const std::optional<GiftCardSaleInfo> sale = co_await lookup(ticketId);
    if (!sale)
        co_return std::nullopt;
    card_transactions::CardRefundSale out;
    out.merchantOrderNo = sale->merchantOrderNo.value_or(std::string());
    out.amount = sale->amount;
    co_return out;
}

// Before each payout: an approval older than 180 s is asked again, and the run's approval goes
// back to the holder for the payout driver's booking.
QCoro::Task<bool> gcrBeforePayout(GcrRunPtr run) {
    const bool fresh = co_await card_transactions::freshCardRefund(run->refund);
    // The token is read after the wait, since asking again may have changed it. A stale, refused
    // approval puts nothing in the holder.
    if (fresh && run->refund->token && run->ports->holdToken)
        run->ports->holdToken(*run->refund->token);
    co_return fresh;
}

// False means that the primary offered no payout or named no ticket, so this step did nothing.
// True means that the payout path applied, whether it booked, was left pending, was cancelled or
// had no payout port; it is not a sign of success.
QCoro::Task<bool> gcrPayout(GcrRunPtr run) {
    const Ports& p = *run->ports;
    const GiftCardRefundPreview& preview = run->preview;
    if (!models::RefundPayoutPreview::offered(preview.payout) || !preview.ticketId)
        co_return false;
    if (!p.payout)
        co_return true;
    const std::int64_t id = run->card.id;
    std::function<QCoro::Task<bool>()> before = [run] { return gcrBeforePayout(run); };
    const auto payout = p.payout;
    const std::optional<GiftCardPayoutOutcome> outcome = co_await payout(id, *preview.ticketId, *preview.payout, std::move(before));
    if (!outcome)
        co_return true;
    // A payout left pending also refreshes the reads, but only a booked one gets the log entry and
    // the toast below.
    if (outcome->booked || outcome->leftPending)
        gcrAfterBooked(p, id, "refresh", p.afterBooked);
    if (!outcome->booked)
        co_return true;
    gcrLogStep(p, "gift_card_refunded", QStringLiteral("Refunded gift card #%1 %2").arg(id).arg(gcrLogMoney(preview.purchaseAmount)), id,
               preview.purchaseAmount);
    // This check stands after the log entry, so a booked refund is logged even when the screen has
    // closed. A credit card payout shows no toast here.
    if (!gcrMounted(p) || !p.toastSuccess || outcome->method == u"credit_card")
        co_return true;
    if (outcome->method == u"cash")
        p.toastSuccess(tr3(QStringLiteral("Refunded. Give the customer %1 in cash."), QStringLiteral("已退款。請以現金交給顧客 %1。"),
                           QStringLiteral("已退款。请以现金交给顾客 %1。"))
                           .arg(gcrMoney(outcome->total)));
    else if (const auto name = models::customTenderName(outcome->method))
        p.toastSuccess(tr3(QStringLiteral("Send %1 back by %2 yourself. Recorded only."), QStringLiteral("請自行以%2退還 %1。僅作記錄。"),
                           QStringLiteral("请自行以%2退还 %1。仅作记录。"))
                           .arg(gcrMoney(outcome->total), *name));
    co_return true;
}

// Joins whole sentences with spaces. With a purchase of 50 paid as 20 cash and 30 by card, the
// first sentence names 50, 20 and 30; without a cash amount a dash takes its place. A preview
// without legs gets the short question about an unused card instead.
QString gcrConfirmMessage(const GiftCardRefundPreview& preview, bool manual) {
    QStringList parts;
    if (!preview.legs.empty())
        parts << tr3(QStringLiteral("Refund %1 the way it was paid: cash %2, card %3. The gift card will be deactivated."),
                     QStringLiteral("依原付款方式退還 %1：現金 %2、刷卡 %3。此禮品卡將被停用。"),
                     QStringLiteral("依原付款方式退还 %1：现金 %2、刷卡 %3。此礼品卡将被停用。"))
                     .arg(gcrMoney(preview.purchaseAmount), preview.cashAmount ? gcrMoney(*preview.cashAmount) : QStringLiteral("—"),
                          gcrMoney(preview.creditCardAmount));
    else
        parts << tr3("Refund this unused card? It will be deactivated.", "要退還這張未使用的卡嗎？它將被停用。", "要退还这张未使用的卡吗？它将被停用。");
    // Both values go into one arg call because it replaces the markers in a single pass: a tender
    // name that itself contains "%1" stays as it is. The Chinese texts put %2 before %1.
    for (const GiftCardRefundLeg& leg : preview.legs)
        if (const auto name = models::customTenderName(leg.method))
            parts << tr3(QStringLiteral("Return %1 by %2 yourself; it is recorded only."), QStringLiteral("請自行以%2退還 %1；僅作記錄。"),
                         QStringLiteral("请自行以%2退还 %1；仅作记录。"))
                         .arg(gcrMoney(leg.amount), *name);
    if (manual)
        parts << card_transactions::cardRefundByHandText(preview.creditCardAmount);
    else if (preview.creditCardAmount > Money::zero() && !preview.legs.empty())
        parts << card_transactions::cardRefundThroughTerminalText();
    return parts.join(QLatin1Char(' '));
}

// Returns true only for a confirmed dialog on a screen that is still shown. Without a dialog port
// nothing can be confirmed, so the answer is false.
QCoro::Task<bool> gcrConfirm(GcrRunPtr run, bool manual) {
    const auto confirm = run->ports->confirm;
    if (!confirm)
        co_return false;
    const QString title = manual ? card_transactions::cardRefundByHandTitle() : gcrTitle();
    const QString label = manual ? card_transactions::cardRefundByHandLabel() : gcrTitle();
    const QString message = gcrConfirmMessage(run->preview, manual);
    const QString icon = QStringLiteral("undo");
    const bool confirmed = co_await confirm(title, message, label, icon);
    // Taken after the dialog closed, so the record and the booking carry the member signed in at
    // that moment.
    run->staffId = run->ports->staffId ? run->ports->staffId() : std::nullopt;
    co_return confirmed && gcrMounted(*run->ports);
}

// Sends the preview's card amount to the terminal with the run's key as hold key. Without a ticket
// or a terminal port it throws before anything is sent.
QCoro::Task<card_transactions::CardRefundDrive> gcrDrive(GcrRunPtr run, QString key) {
    const Ports& p = *run->ports;
    if (!run->preview.ticketId || !p.cardReversal)
        throw std::runtime_error("no purchase ticket for the terminal step");
    const auto step = p.cardReversal;
    const terminal::CardReversalDrive drive = co_await step(run->preview.creditCardAmount, key, *run->preview.ticketId);
    card_transactions::CardRefundDrive out;
    out.cardReversal = drive.cardReversal;
    out.noTerminalOrSale = drive.notice == terminal::CardReversalNotice::noTerminalOrSale;
    out.proceed = drive.proceed;
    co_return out;
}

} // namespace

// Each closure holds the run by value, and each coroutine gets its own copy of the pointer, so a
// step can go on after the screen closed.
card_transactions::CardRefundSteps gcrSteps(const GcrRunPtr& run) {
    const PortsPtr ports = run->ports;
    card_transactions::CardRefundSteps steps;
    if (ports->newKey)
        steps.newKey = [newKey = ports->newKey] { return QString::fromStdString(newKey()); };
    steps.prepare = [run](QString key) { return gcrPreview(run, std::move(key)); };
    steps.hasTerminal = ports->terminalConfigured;
    if (ports->saleForTicket)
        steps.saleForTicket = [ports](std::int64_t ticketId) { return gcrSale(ports, ticketId); };
    steps.payout = [run](QString, bool) { return gcrPayout(run); };
    steps.confirm = [run](bool manual) { return gcrConfirm(run, manual); };
    // The sale passed in is unused: amount and ticket come from the preview.
    steps.drive = [run](QString key, std::optional<card_transactions::CardRefundSale>) { return gcrDrive(run, std::move(key)); };
    // Built from the same run fields as the booking below, so a later press can book the same
    // amounts under the same key. The card is identified by the hash of its code, not by the code.
    steps.record = [run](QString key, const OJson& cardReversal) {
        PendingCardRefund r;
        r.idempotencyKey = key.toStdString();
        r.body["cardReversal"] = cardReversal;
        r.purchaseAmount = run->preview.purchaseAmount;
        r.staffId = run->staffId;
        r.cardCodeHash = giftCardCodeHash(run->card.code);
        r.cashAmount = run->preview.cashAmount;
        return r;
    };
    steps.booking = [run](QString key, std::optional<OJson> cardReversal, bool manual) {
        GcrBooking b;
        b.bookOnly = manual;
        b.cardReversal = cardReversal;
        b.cashAmount = run->preview.cashAmount;
        b.purchaseAmount = run->preview.purchaseAmount;
        b.staffId = run->staffId;
        // One leg with a custom tender is enough to set this; cash and card legs alone leave it
        // false.
        b.customLegs = std::any_of(run->preview.legs.begin(), run->preview.legs.end(),
                                   [](const GiftCardRefundLeg& leg) { return models::customTenderName(leg.method).has_value(); });
        return gcrBooking(run->ports, run->card.id, key.toStdString(), b);
    };
    // A refund by hand is booked only while the screen is shown.
    steps.bookByHandWhenGone = false;
    return steps;
}

} // namespace glimmerpad::gift_cards::gift_card_refund
