#pragma once

// The card reversal driver's view of the primary: its hold routes and the ticket's card sale, read
// through the terminal features' repository of primary routes.

#include "features/terminal/presentation/card_reversal_driver.h"

#include <functional>
#include <memory>

namespace glimmerpad::terminal {

class TerminalPrimaryRepository;

// Another device's hold and every other refusal become the driver's two exceptions.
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

} // namespace glimmerpad::terminal
