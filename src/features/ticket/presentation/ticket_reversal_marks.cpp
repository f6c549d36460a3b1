/*
 * Turns the refund, exchange, merge and split state of a ticket into the badge, banner and link
 * texts shown with it. The free functions build each text from the ticket model, and the view
 * model wraps them in maps and lists for the view. It works from its own copy of the ticket last
 * passed to update(), so its getters give empty values until a ticket is set. Opening another
 * ticket and finishing a pending refund go out through callbacks, which may be unset.
 */
#include "features/ticket/presentation/ticket_reversal_marks.h"

#include "core/utils/money_format.h"
#include "features/ticket/presentation/ticket_screen_logic.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>

namespace glimmerpad::ticket {

namespace {

QString guestLabel(std::int64_t number) {
    return tr3(QStringLiteral("Guest %1"), QStringLiteral("客人 %1"), QStringLiteral("客人 %1")).arg(number);
}

} // namespace

// The sign is taken off first because / and % on negative cents would both carry a minus. -1205
// gives 12 and 05, shown as "$-12.05"; the zero padding turns 5 cents into "$0.05".
QString reversalBadgeAmount(Money amount) {
    const std::int64_t cents = amount.cents();
    const std::int64_t whole = cents < 0 ? -cents : cents;
    return QStringLiteral("$") + (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(whole / 100) +
           QStringLiteral(".") + QStringLiteral("%1").arg(whole % 100, 2, 10, QLatin1Char('0'));
}

std::optional<QString> refundBadgeText(const models::TicketWithDetails& ticket) {
    if (!ticket.refundedTotal.isPositive())
        return std::nullopt;
    const QString amount = reversalBadgeAmount(ticket.refundedTotal);
    if (ticket.isPartiallyRefunded())
        return tr3(QStringLiteral("Partially refunded "), QStringLiteral("部分退款 "), QStringLiteral("部分退款 ")) + amount;
    return tr3(QStringLiteral("Refunded "), QStringLiteral("已退款 "), QStringLiteral("已退款 ")) + amount;
}

// The list of exchanges decides, not the amount, so an even exchange still shows its badge, with
// net $0.00.
std::optional<QString> exchangeBadgeText(const models::TicketWithDetails& ticket) {
    if (ticket.exchanges.empty())
        return std::nullopt;
    const QString net = reversalBadgeAmount(ticket.exchangedNet);
    return tr3(QStringLiteral("Exchanged (net %1)"), QStringLiteral("已交換（淨 %1）"), QStringLiteral("已交换（净 %1）")).arg(net);
}

std::optional<QString> mergedBannerText(const models::TicketDto& ticket) {
    if (!ticket.mergedIntoTicketId)
        return std::nullopt;
    const QString number = ticketNumberText(ticket.mergedIntoOrderNumber, *ticket.mergedIntoTicketId, ticket.mergedIntoSessionNumber);
    return tr3(QStringLiteral("Merged into %1"), QStringLiteral("已合併至 %1"), QStringLiteral("已合并至 %1")).arg(number);
}

// The ticket this one was split from comes first, with no trailing text, then the tickets split
// off it in their stored order.
std::vector<SplitLinkRow> splitLinkRows(const models::TicketDto& ticket) {
    std::vector<SplitLinkRow> rows;
    if (ticket.splitFromTicketId) {
        const QString number = ticketNumberText(ticket.splitFromOrderNumber, *ticket.splitFromTicketId, ticket.splitFromSessionNumber);
        rows.push_back({*ticket.splitFromTicketId,
                        tr3(QStringLiteral("Split from %1"), QStringLiteral("拆分自 %1"), QStringLiteral("拆分自 %1")).arg(number),
                        QString()});
    }
    for (const auto& link : ticket.splitTickets) {
        QString name;
        // guestIndex counts from zero, so index 0 reads "Guest 1". A guest without an index falls
        // back to the customer name, and with neither the label is the ticket number alone.
        if (link.isGuest && link.guestIndex)
            name = guestLabel(*link.guestIndex + 1);
        else if (link.customerName)
            name = *link.customerName;
        QString label = ticketNumberText(link.orderNumber, link.id, link.sessionNumber);
        if (!name.isEmpty())
            label += QStringLiteral(" · ") + name;
        rows.push_back({link.id, label,
                        utils::formatMoney(link.total.dollars()) + QStringLiteral(" · ") + ticketStatusLabel(link.status)});
    }
    return rows;
}

TicketReversalMarksViewModel::TicketReversalMarksViewModel(QObject* parent) : QObject(parent) {}

// Signals a change because the banner and the split links derive "tappable" from whether this
// callback is set.
void TicketReversalMarksViewModel::setOpenTicket(std::function<void(std::int64_t)> open) {
    open_ = std::move(open);
    emit changed();
}

// Copies the ticket, so the getters don't depend on the caller's pointer later. Null clears it and
// forces the pending flag off; the signal comes after both fields agree.
void TicketReversalMarksViewModel::update(const models::TicketWithDetails* ticket, bool payoutPending) {
    if (ticket)
        ticket_ = *ticket;
    else
        ticket_.reset();
    payoutPending_ = ticket && payoutPending;
    emit changed();
}

QVariantMap TicketReversalMarksViewModel::mergedBanner() const {
    if (!ticket_)
        return {};
    const auto text = mergedBannerText(ticket_->ticket);
    if (!text)
        return {};
    // The text exists only when mergedIntoTicketId is set, which is what allows the dereference
    // here.
    return {{"text", *text},
            {"ticketId", QVariant::fromValue<qlonglong>(*ticket_->ticket.mergedIntoTicketId)},
            {"tappable", static_cast<bool>(open_)}};
}

QVariantList TicketReversalMarksViewModel::splitLinks() const {
    QVariantList out;
    if (!ticket_)
        return out;
    for (const auto& row : splitLinkRows(ticket_->ticket))
        out << QVariantMap{{"key", QStringLiteral("ticketSplitLink-%1").arg(row.ticketId)},
                           {"label", row.label},
                           {"trailing", row.trailing},
                           {"ticketId", QVariant::fromValue<qlonglong>(row.ticketId)},
                           {"tappable", static_cast<bool>(open_)}};
    return out;
}

QString TicketReversalMarksViewModel::refundBadge() const {
    return ticket_ ? refundBadgeText(*ticket_).value_or(QString()) : QString();
}

QVariantMap TicketReversalMarksViewModel::exchangeBadge() const {
    if (!ticket_)
        return {};
    const auto text = exchangeBadgeText(*ticket_);
    if (!text)
        return {};
    // Violet on the light theme, gold on the dark one: apart from the refund's warning tone.
    return {{"text", *text}, {"color", QStringLiteral("#7C3AED")}, {"colorDark", QStringLiteral("#E3B341")}};
}

bool TicketReversalMarksViewModel::showPendingNote() const {
    return ticket_ && payoutPending_ && !ticket_->isClosed();
}

QVariantMap TicketReversalMarksViewModel::texts() const {
    return {
        {"pendingNote", tr3(QStringLiteral("A card refund on this order is waiting to be finished."),
                            QStringLiteral("此訂單有一筆刷卡退款待完成。"), QStringLiteral("此订单有一笔刷卡退款待完成。"))},
        {"finish", tr3(QStringLiteral("Finish pending refund"), QStringLiteral("完成待處理退款"), QStringLiteral("完成待处理退款"))},
    };
}

void TicketReversalMarksViewModel::openTicket(qlonglong ticketId) {
    if (open_)
        open_(ticketId);
}

void TicketReversalMarksViewModel::finishPendingRefund() {
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
    runFinishPendingRefund();
}

QCoro::Task<> TicketReversalMarksViewModel::runFinishPendingRefund() {
    // finishing_ turns away a second tap while the first run is still waiting.
    if (!ticket_ || !payoutPending_ || finishing_ || !finish_)
        co_return;
    // Copied before the wait, since update() may replace or clear ticket_ meanwhile.
    const std::int64_t ticketId = ticket_->ticket.id;
    const auto alive = alive_;
    finishing_ = true;
    emit changed();
    // Stays false when finish_ throws, so onFinished_ still hears of the failed try.
    bool resolved = false;
    try {
        resolved = co_await finish_(ticketId);
    } catch (...) {
        // The payout driver tells staff what went wrong; the record stays for the next try.
        qDebug() << "[TicketDetailPanel] finish pending refund failed for ticket" << ticketId;
    }
    // The object may be gone after the wait, so no member is touched before this check, which
    // reads the local copy of the flag.
    if (!*alive)
        co_return;
    // Cleared before onFinished_ runs, so the callback already finds this run ended.
    finishing_ = false;
    emit changed();
    if (onFinished_)
        onFinished_(resolved);
}

} // namespace glimmerpad::ticket
