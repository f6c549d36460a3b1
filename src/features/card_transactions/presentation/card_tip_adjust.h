#pragma once

// Changing the tip of one card sale after the sale: the primary's confirming preview of the new
// card total, the tip adjustment on the terminal, and the primary's record of it.

#include "core/observability/obs_event.h"
#include "core/sync/sync_buffer_service.h"
#include "core/terminal/payment_terminal.h"
#include "core/utils/money.h"
#include "core/utils/timer.h"
#include "features/card_transactions/data/card_transaction_dto.h"
#include "features/card_transactions/presentation/card_action_dialogs.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace glimmerpad::card_transactions {
class CardTransactionRepository;
}
namespace glimmerpad::network {
struct MoneyFailure;
}

namespace glimmerpad {

using card_transactions::CardTransactionDto;
using card_transactions::CardTransactionRepository;
using card_transactions::TipAdjustPreview;

// A preview answer without one of its five figures: a primary too old to work out the new total.
class TipPreviewIncomplete : public std::runtime_error {
public:
    TipPreviewIncomplete() : std::runtime_error("TipPreviewIncomplete") {}
};

// Why a sale's tip cannot change: a split tender, or a deposit refund still being finished.
QString cardTipSplitTenderText();
QString cardTipDepositRefundText();

// The card brand ("—" without one), then " · " and the last four digits when they are known.
QString cardLabel(const CardTransactionDto& row);

// The primary's figures for the row with the new tip; fails as the request fails, and with
// TipPreviewIncomplete when a figure is missing. The replay key lets the primary honour the record
// made under the same key with the approval this preview was asked under.
QCoro::Task<TipAdjustPreview> fetchCardTipPreview(std::shared_ptr<CardTransactionRepository> repository,
                                                  CardTransactionDto row, Money newTip,
                                                  std::optional<std::string> replayKey = std::nullopt);

// What staff read for a preview the primary refused; none when it is no known refusal.
std::optional<QString> cardTipPreviewRefusalText(const std::exception_ptr& error);

// The services the tip adjustment reaches, as the card transactions screen gives them.
struct CardTipAdjustDeps {
    std::function<std::shared_ptr<CardTransactionRepository>()> repository;
    // The signed-in staff member, the actor of the record; none: nobody is signed in.
    std::function<std::optional<std::int64_t>()> signedInStaff;
    // Runs the action under the adjustTip privilege, asking for a PIN when needed; false when refused.
    std::function<QCoro::Task<bool>(std::function<QCoro::Task<>()> action)> withAdjustTip;
    // The screen is still shown.
    std::function<bool()> mounted;
    // A card terminal is configured on this device, and the name of its transport.
    std::function<bool()> hasTerminal;
    std::function<std::string()> terminalTransport;
    // The tip adjustment on the terminal behind its progress dialog; none when no terminal ran it.
    std::function<QCoro::Task<std::optional<terminal::PaymentResult>>(
        std::string merchantOrderNo, std::optional<std::string> saleTerminalIp, Money cardAmount, Money tip,
        std::optional<std::string> transNo)>
        runTerminalTipAdjust;
    // What staff read for a terminal that declined.
    std::function<QString(const terminal::PaymentResult&)> terminalFailureText;
    // Keeps a card write the primary refused, without waiting.
    std::function<void(sync::RefusedCardWriteRecord)> recordRefusedCardWrite;
    std::function<void(const network::MoneyFailure&)> moneyFailure;
    std::function<void(obs::ObsEventDraft)> report;
    // The card journal and the ticket, report and session data are read again.
    std::function<void()> invalidate;
    std::function<void(QString message)> errorToast;
    std::function<void(QString message, int durationMs)> successToast;
    // The question after the record got no answer: true to send it again under its key.
    std::function<QCoro::Task<bool>(QString message)> askRetryRecording;
    // The retry offer after the terminal declined; `retry` runs when staff choose it.
    std::function<void(TerminalRetry texts, std::function<void()> retry)> openRetryDialog;
    // A new idempotency key for each attempt; the client's when empty.
    std::function<std::string()> makeKey;
    // Where the time limit of the primary's allowed check takes its timer; the event loop's when empty.
    utils::TimerFactory timers;
};

// True when the tip was adjusted on the terminal and recorded, or when there is nothing to change.
// Every refusal, failure and decline is reported and shown here and answers false.
QCoro::Task<bool> runCardTipAdjust(CardTipAdjustDeps deps, CardTransactionDto row, Money newTip,
                                   std::optional<Money> shownCardAmount = std::nullopt, bool managerApproved = false);

// Shows and files a failed preview: its refusal text, or the money failure of "cardTx.tipPreview".
void reportCardTipPreviewFailure(const CardTipAdjustDeps& deps, const std::exception_ptr& error, Money tip,
                                 const CardTransactionDto& row);

} // namespace glimmerpad
