#pragma once

// The card part of a void or refund: asks the primary what card money goes back, gives it back on
// this device's terminal under the primary's card reversal hold, and answers whether the reversal
// may be recorded and with which card fields.

#include "features/ticket/data/ticket_repository.h"
#include "features/terminal/presentation/card_reversal_driver.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::ticket {

enum class CardReversalDecision { abort, proceedNoCard, proceedWithCard };

// Card money no single card sale covers: staff give it back by hand after the record.
struct CardsByHand {
    Money amount;
    std::vector<models::ReversalCardSale> cards;
};

struct CardReversalStep {
    CardReversalDecision decision = CardReversalDecision::proceedNoCard;
    std::optional<OJson> bundle;            // after an approved terminal step only
    std::optional<CardsByHand> byHand;
};

struct CardStepPorts {
    std::shared_ptr<TicketRepository> repo;
    // The screen that started the flow still shows its ticket.
    std::function<bool()> showing;
    std::function<bool()> terminalConfigured;
    // The terminal step under the hold for `amount`; it has told staff why when it does not proceed.
    std::function<QCoro::Task<terminal::CardReversalDrive>(Money amount, QString holdKey, QString purpose,
                                                           terminal::ReversalType type)>
        runTerminal;
    // A message with one "Done" button that staff must tap; a tap beside it does not close it.
    std::function<QCoro::Task<>(QString message)> acknowledge;
    std::function<void(QString)> errorToast;
};

bool ticketPaidByCard(const models::TicketWithDetails& ticket);

// `preview` names the kind, target, lines and amount; its hold key is set here. A refund passes
// the total staff confirmed: a preview that moved further than half a cent from it stops the step.
QCoro::Task<CardReversalStep> driveTicketCardReversal(CardStepPorts ports, models::TicketWithDetails ticket,
                                                      RefundPreviewRequest preview, QString holdKey,
                                                      std::optional<Money> confirmedRefund);

// The card step a refund or a void is recorded after, with `holdKey` (none: no card step runs). None
// when the reversal stops there: the step failed (`failed` files it and tells staff), staff backed
// out, or the panel went away before any card money moved.
QCoro::Task<std::optional<CardReversalStep>> cardStepBeforeRecord(CardStepPorts ports, models::TicketWithDetails ticket,
                                                                  RefundPreviewRequest preview,
                                                                  std::optional<QString> holdKey,
                                                                  std::optional<Money> confirmedRefund,
                                                                  std::function<void(std::exception_ptr)> failed);

// The instruction for card money no single sale covers, after the record.
QString cardsByHandMessage(const CardsByHand& byHand, bool isVoid);
// The instruction when this device has no terminal: staff give the card money back by hand before
// the reversal is recorded.
QString noTerminalGiveBackMessage(Money amount);

} // namespace glimmerpad::ticket
