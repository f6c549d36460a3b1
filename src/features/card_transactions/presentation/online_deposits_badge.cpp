/*
 * Counts the deposits that wait for staff and turns the count into a short badge text. The query
 * runs badgeValue, which stamps its result with the time of asking; refreshIfStale compares that
 * stamp with the clock to decide on another read. The shared unavailable flag ends the asking for
 * all badges that hold it.
 */
#include "features/card_transactions/presentation/online_deposits_badge.h"

namespace glimmerpad::card_transactions {

namespace {

constexpr qint64 kBadgeFreshSeconds = 120;

QCoro::Task<OnlineDepositsBadgeValue> badgeValue(OnlineDepositsBadgePorts ports) {
    // Taken before the request, so the two minutes run from the asking, not from the answer.
    const QDateTime now = ports.clock ? ports.clock() : QDateTime::currentDateTime();
    if (ports.unavailable && *ports.unavailable)
        co_return OnlineDepositsBadgeValue{now, std::nullopt};
    try {
        const OnlineDepositPage page = co_await ports.list(QStringLiteral("needs_attention"));
        std::int64_t count = 0;
        for (const auto& item : page.items) {
            // Deposits marked as handled on the terminal are listed but not counted.
            if (!item.handledExternally)
                ++count;
        }
        co_return OnlineDepositsBadgeValue{now, onlineDepositsBadgeLabel(count, page.truncated)};
    } catch (const OnlineDepositException& e) {
        // Only these two errors set the flag. Other deposit errors return the epoch as their time,
        // so the next refreshIfStale reads again.
        if (e.error == OnlineDepositError::NotOnboarded || e.error == OnlineDepositError::OldPrimary) {
            if (ports.unavailable)
                *ports.unavailable = true;
            co_return OnlineDepositsBadgeValue{now, std::nullopt};
        }
        // Asked again at the next look.
        co_return OnlineDepositsBadgeValue{QDateTime::fromMSecsSinceEpoch(0), std::nullopt};
    } catch (...) {
        // An unexpected failure keeps the present time, so refreshIfStale waits 120 seconds before
        // it asks again.
        co_return OnlineDepositsBadgeValue{now, std::nullopt};
    }
}

} // namespace

std::optional<QString> onlineDepositsBadgeLabel(std::int64_t count, bool truncated) {
    if (count < 1 && !truncated)
        return std::nullopt;
    return QString::number(count) + (truncated ? QStringLiteral("+") : QString());
}

OnlineDepositsBadge::OnlineDepositsBadge(OnlineDepositsBadgePorts ports, const ScreenServices& services, QObject* parent)
    : QObject(parent), ports_(std::move(ports)),
      query_(new QueryOf<OnlineDepositsBadgeValue>(QStringLiteral("onlineDepositsAttentionBadge"), this)) {
    query_->setFetch([ports = ports_] { return badgeValue(ports); });
    query_->watch(services, {models::DataDomain::onlineDeposits});
    connect(query_, &Query::changed, this, &OnlineDepositsBadge::changed);
}

QString OnlineDepositsBadge::label() const {
    const auto& v = query_->value();
    return v && v->label ? *v->label : QString();
}

void OnlineDepositsBadge::refreshIfStale() {
    if (query_->status() == Query::Status::Idle || (query_->failed() && !query_->loading())) {
        query_->reload();
        return;
    }
    const auto& v = query_->value();
    if (!v || query_->loading())
        return;
    const QDateTime now = ports_.clock ? ports_.clock() : QDateTime::currentDateTime();
    if (v->askedAt.secsTo(now) >= kBadgeFreshSeconds)
        query_->reload();
}

} // namespace glimmerpad::card_transactions
