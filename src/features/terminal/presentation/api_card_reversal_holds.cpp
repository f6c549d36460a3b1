/*
 * Adapts the primary's repository to what the card reversal driver asks for: taking and giving
 * back holds, and finding a ticket's card sale. Hold calls fetch a fresh hold client each time,
 * and their exceptions pass through to the driver.
 */
#include "features/terminal/presentation/api_card_reversal_holds.h"

#include "core/network/client/api_client.h"
#include "features/terminal/data/terminal_primary_repository.h"

namespace glimmerpad::terminal {

QCoro::Task<> ApiCardReversalHolds::acquire(HoldRequest r) {
    const auto holds = repo_->holds();
    co_await holds->acquire(r.key.toStdString(), r.ticketId, r.purpose, r.amount, r.origMerchantOrderNo, r.voucherId);
}

QCoro::Task<> ApiCardReversalHolds::release(QString key, std::int64_t ticketId) {
    const auto holds = repo_->holds();
    co_await holds->release(key.toStdString(), ticketId);
}

CardSaleRef cardSaleRefOf(const card_transactions::CardTransactionDto& found) {
    CardSaleRef sale;
    // A journal row without an order number gives an empty string, which driveCardReversal treats
    // as having no sale.
    sale.merchantOrderNo = found.merchantOrderNo.value_or(QString()).toStdString();
    if (found.transNo)
        sale.transNo = found.transNo->toStdString();
    if (found.terminalIp)
        sale.terminalIp = found.terminalIp->toStdString();
    sale.settled = found.settled;
    return sale;
}

std::function<QCoro::Task<std::optional<CardSaleRef>>(std::int64_t ticketId)>
primaryCardSaleLookup(std::shared_ptr<TerminalPrimaryRepository> repo) {
    return [repo](std::int64_t ticketId) {
        // The coroutine takes its values as parameters, which are copied into its frame. Captures
        // would live in the lambda object, which may be gone while the lookup is suspended.
        return [](std::decay_t<decltype(repo)> repo, std::int64_t ticketId) -> QCoro::Task<std::optional<CardSaleRef>> {
            const auto found = co_await repo->saleForTicket(ticketId, std::nullopt);
            if (!found)
                co_return std::nullopt;
            co_return cardSaleRefOf(*found);
        }(repo, std::move(ticketId));
    };
}

} // namespace glimmerpad::terminal
