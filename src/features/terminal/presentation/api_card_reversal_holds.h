#pragma once

// The card reversal driver's view of the primary: the card transactions feature's hold client and
// the ticket's card sale from the card journal's client, over the terminal features' repository of
// primary routes.

#include "features/card_transactions/data/card_transaction_dto.h"
#include "features/terminal/presentation/card_reversal_driver.h"

#include <functional>
#include <memory>

namespace glimmerpad::terminal {

class TerminalPrimaryRepository;

// Another device's hold and every other refusal are the hold client's two exceptions.
class ApiCardReversalHolds final : public CardReversalHolds {
public:
    explicit ApiCardReversalHolds(std::shared_ptr<TerminalPrimaryRepository> repo) : repo_(std::move(repo)) {}
    QCoro::Task<> acquire(HoldRequest r) override;
    QCoro::Task<> release(QString key, std::int64_t ticketId) override;

private:
    std::shared_ptr<TerminalPrimaryRepository> repo_;
};

// The ticket's newest card sale on the primary; none when it has none.
std::function<QCoro::Task<std::optional<CardSaleRef>>(std::int64_t ticketId)>
primaryCardSaleLookup(std::shared_ptr<TerminalPrimaryRepository> repo);

// The card sale a journal row describes.
CardSaleRef cardSaleRefOf(const card_transactions::CardTransactionDto& sale);

} // namespace glimmerpad::terminal
