#pragma once

// What a ticket carries of its reversals and family: the refund and exchange badges, the banner of a
// merged ticket, the links between a shared ticket and the tickets split off it, and the note of a
// card refund payout this device left unfinished, with the action that finishes it.

#include "core/models/ticket_with_details.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::ticket {

// "$" and the amount with exactly two decimals, no grouping; a minus goes after the dollar sign.
QString reversalBadgeAmount(Money amount);
// "Refunded $n" or "Partially refunded $n"; none while nothing was refunded.
std::optional<QString> refundBadgeText(const models::TicketWithDetails& ticket);
// "Exchanged (net $n)"; none without exchanges.
std::optional<QString> exchangeBadgeText(const models::TicketWithDetails& ticket);
// "Merged into #n"; none unless the ticket went into another.
std::optional<QString> mergedBannerText(const models::TicketDto& ticket);

struct SplitLinkRow {
    std::int64_t ticketId = 0;
    QString label;
    QString trailing;   // empty for the "Split from" row
};
// The source ticket first, then each ticket split off, in the primary's order.
std::vector<SplitLinkRow> splitLinkRows(const models::TicketDto& ticket);

class TicketReversalMarksViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The ticket panel makes its reversal marks")
    // {text, ticketId, tappable}; empty unless the ticket was merged into another.
    Q_PROPERTY(QVariantMap mergedBanner READ mergedBanner NOTIFY changed)
    // {key, label, trailing, ticketId, tappable} per row.
    Q_PROPERTY(QVariantList splitLinks READ splitLinks NOTIFY changed)
    Q_PROPERTY(QString refundBadge READ refundBadge NOTIFY changed)
    // {text, color, colorDark}; empty without exchanges.
    Q_PROPERTY(QVariantMap exchangeBadge READ exchangeBadge NOTIFY changed)
    // An open ticket whose card refund payout waits on this device.
    Q_PROPERTY(bool showPendingNote READ showPendingNote NOTIFY changed)
    Q_PROPERTY(bool finishing READ finishing NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    explicit TicketReversalMarksViewModel(QObject* parent = nullptr);
    ~TicketReversalMarksViewModel() override { *alive_ = false; }

    // The host's way to show another ticket; without it the links and the banner cannot be tapped.
    void setOpenTicket(std::function<void(std::int64_t)> open);
    // Settles the unfinished card refund payout of a ticket: true when it was booked or dropped.
    void setFinishPending(std::function<QCoro::Task<bool>(std::int64_t)> finish) { finish_ = std::move(finish); }
    // Told after a finish, with whether it resolved the payout.
    void setOnFinished(std::function<void(bool resolved)> done) { onFinished_ = std::move(done); }

    // The ticket shown now (none: nothing) and whether its payout is pending on this device.
    void update(const models::TicketWithDetails* ticket, bool payoutPending);

    QVariantMap mergedBanner() const;
    QVariantList splitLinks() const;
    QString refundBadge() const;
    QVariantMap exchangeBadge() const;
    bool showPendingNote() const;
    bool finishing() const { return finishing_; }
    QVariantMap texts() const;
    bool canFinish() const { return static_cast<bool>(finish_); }

    Q_INVOKABLE void openTicket(qlonglong ticketId);
    Q_INVOKABLE void finishPendingRefund();
    QCoro::Task<> runFinishPendingRefund();

signals:
    void changed();

private:
    std::optional<models::TicketWithDetails> ticket_;
    bool payoutPending_ = false;
    bool finishing_ = false;
    std::function<void(std::int64_t)> open_;
    std::function<QCoro::Task<bool>(std::int64_t)> finish_;
    std::function<void(bool)> onFinished_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::ticket
