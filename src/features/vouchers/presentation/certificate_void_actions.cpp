/*
 * Voids the whole ticket that sold a certificate, after showing everything the ticket holds.
 * runCertificateSaleVoid reads the ticket, builds the dialog content with
 * certificateSaleVoidDialog, waits for the answer and hands over to the hosted void flow, checking
 * after the read and after the answer that the screen is still there. The amounts in the dialog
 * are already formatted text, so whatever displays it has no sums to do.
 */
#include "features/vouchers/presentation/certificate_void_actions.h"

#include "core/observability/obs_event.h"
#include "core/utils/gift_card_mask.h"
#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"

#include <QVariantList>

namespace glimmerpad::vouchers {

namespace {

QVariantMap voidLine(const QString& label, Money amount) {
    QVariantMap m;
    m.insert(QStringLiteral("label"), label);
    m.insert(QStringLiteral("amount"), utils::formatCents(amount.cents()));
    return m;
}

obs::ObsEventDraft ticketLoadFailed(std::int64_t ticketId, std::exception_ptr error) {
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "certificate sale void: ticket load failed";
    draft.context["reason"] = "certificate_void_ticket_load_failed";
    draft.context["ticketId"] = ticketId;
    draft.error = std::move(error);
    return draft;
}

} // namespace

QVariantMap certificateSaleVoidDialog(const models::TicketWithDetails& t) {
    // A ticket without an order number is named by its id instead.
    const QString number = QString::number(t.ticket.orderNumber.value_or(t.ticket.id));
    QVariantList lines;
    for (const models::TicketServiceDto& s : t.services)
        if (s.status != QLatin1String("voided"))
            lines << voidLine(s.serviceName, s.price);
    // The line amount is unit price times quantity: 3 pieces at 1250 cents give 3750 cents and a
    // name ending in "×3". A single piece keeps the bare name.
    for (const models::TicketProductLine& p : t.activeProducts())
        lines << voidLine(p.quantity >= 2 ? p.name + QStringLiteral(" ×") + QString::number(p.quantity) : p.name,
                          Money::fromCents(p.price.cents() * p.quantity));
    for (const models::TicketGiftCardDto& g : t.giftCards) {
        const QString kind = g.type == QLatin1String("topup") ? tr3("Gift Card Top-up", "禮品卡儲值", "礼品卡储值")
                                                             : tr3("Gift Card Purchase", "購買禮品卡", "购买礼品卡");
        lines << voidLine(kind + QStringLiteral(" · ") + utils::maskGiftCardCode(g.code, QStringLiteral("•")), g.amount);
    }
    for (const models::TicketPackageDto& p : t.packages)
        lines << voidLine(p.name, p.price);
    for (const models::TicketVoucherDto& v : t.vouchers)
        lines << voidLine(v.name + QStringLiteral(" #") + v.code, v.price);
    // The paid figure is the sum of the payments, not of the lines above, and refunds are not
    // taken off: payments of 3000 and 2000 cents with 1000 refunded show 5000 paid and 1000
    // refunded.
    Money paid;
    for (const models::PaymentDto& p : t.payments)
        paid += p.amount;
    QVariantMap d;
    d.insert(QStringLiteral("title"), tr3("Void the whole sale on ticket #" + number + "?", "要作廢工單 #" + number + " 的整筆銷售嗎？",
                                          "要作废工单 #" + number + " 的整笔销售吗？"));
    d.insert(QStringLiteral("intro"), tr3("Everything on this ticket is voided, not only this certificate:",
                                          "這張工單上的所有品項都會作廢，不只這張服務券：",
                                          "这张工单上的所有品项都会作废，不只这张服务券："));
    d.insert(QStringLiteral("lines"), lines);
    d.insert(QStringLiteral("paidLabel"), tr3("Paid", "已付款", "已付款"));
    d.insert(QStringLiteral("paid"), utils::formatCents(paid.cents()));
    d.insert(QStringLiteral("refunded"), t.refundedTotal.cents() > 0 ? utils::formatCents(t.refundedTotal.cents()) : QString());
    d.insert(QStringLiteral("refundedLabel"), tr3("Already refunded", "已退款金額", "已退款金额"));
    d.insert(QStringLiteral("cancelLabel"), tr3("Cancel", "取消", "取消"));
    d.insert(QStringLiteral("confirmLabel"), tr3("Continue to void", "繼續作廢", "继续作废"));
    return d;
}

// The ports are taken by value so that the coroutine owns its callbacks across every suspension.
// The confirm and hostedVoid ports must be set, as they are called without a check.
QCoro::Task<> runCertificateSaleVoid(CertificateVoidPorts ports, std::int64_t ticketId) {
    std::optional<models::TicketWithDetails> ticket;
    try {
        auto reading = ports.fetchTicket(ticketId);
        ticket = co_await std::move(reading);
    } catch (...) {
        // Once the screen is gone the failure is dropped without a report or a toast.
        if (ports.mounted && !ports.mounted())
            co_return;
        if (ports.report)
            ports.report(ticketLoadFailed(ticketId, std::current_exception()));
        if (ports.toastError)
            ports.toastError(tr3("Couldn't load this ticket. Please try again.", "無法載入此訂單，請再試一次。",
                                 "无法载入此订单，请再试一次。"));
        co_return;
    }
    if (ports.mounted && !ports.mounted())
        co_return;
    // An unpaid ticket gets no dialog; the refresh brings the screen up to date with the ticket's
    // present state.
    if (!ticket->isPaid()) {
        if (ports.refresh)
            ports.refresh();
        co_return;
    }
    const QVariantMap dialog = certificateSaleVoidDialog(*ticket);
    auto asking = ports.confirm(dialog);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || (ports.mounted && !ports.mounted()))
        co_return;
    // The result of the void flow is not looked at: the refresh below follows a completed void and
    // a declined one alike.
    auto voiding = ports.hostedVoid(ticketId, ports.checking);
    co_await std::move(voiding);
    if (ports.mounted && ports.mounted() && ports.refresh)
        ports.refresh();
}

} // namespace glimmerpad::vouchers
