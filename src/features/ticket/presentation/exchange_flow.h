#pragma once

// Swapping product units of a paid ticket for other products. The primary prices every exchange;
// this flow checks the price again just before money moves (and again after a card was keyed by
// hand), collects or gives back the difference, and records the exchange under one idempotency key.
// Once card money has moved the exchange is recorded whatever happens to the screen.

#include "core/observability/obs_event.h"
#include "core/terminal/payment_terminal.h"
#include "features/terminal/presentation/card_reversal_driver.h"
#include "features/terminal/presentation/refund_payout_driver.h"
#include "features/ticket/data/ticket_repository.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace glimmerpad::ticket {

// 1: the customer pays; -1: the store gives back; 0: even. Whole cents: a cent either way counts.
int exchangeDirection(const ExchangePreview& preview);

// The dialog's answer: the request and the complete preview staff confirmed.
struct ExchangeResult {
    ExchangePreviewRequest request;
    ExchangePreview preview;
    std::optional<QString> refundTarget;   // original or store_credit, only when the store gives back
    std::optional<QString> reason;

    int direction() const { return exchangeDirection(preview); }
    // Signed: what the customer pays by the chosen method, or minus what goes back.
    Money netAmount() const;
    bool collectsByCard() const;
    // The card share of a give-back to the original payment that no payout carries.
    Money cardGiveBack() const;
    // The fresh preview prices this exchange as the confirmed one did.
    bool stillPricedBy(const ExchangePreview& fresh) const;
};

struct ExchangeFlowPorts {
    std::shared_ptr<TicketRepository> repo;
    std::function<bool()> showing;
    std::function<std::optional<std::int64_t>()> actor;
    std::function<QString()> newKey;
    std::function<QCoro::Task<bool>(QString message)> askRetry;
    std::function<void(QString kind, QString text)> toast;
    std::function<void(obs::ObsEventDraft)> report;
    // A failed request that has no refusal text: the shared money failure notice.
    std::function<void(std::exception_ptr, std::string operation)> moneyFailure;
    std::function<std::optional<std::string>()> takeToken;
    std::function<void(std::string action, QString sentence, std::optional<std::int64_t> amountCents)> operation;
    std::function<bool()> terminalConfigured;
    std::function<std::string()> transportName;
    // The sale on the terminal; none when it gave no result.
    std::function<QCoro::Task<std::optional<terminal::PaymentResult>>(Money amount)> runSale;
    // The payment confirmation with the amount large; true on "Confirm Payment".
    std::function<QCoro::Task<bool>(QString amountText, QString prompt, QString subLine)> confirmByHand;
    // The ticket's card sale that a give-back may go back to, by its order number; none without one.
    std::function<QCoro::Task<std::optional<terminal::CardSaleRef>>(QString merchantOrderNo)> saleForTicket;
    std::function<QCoro::Task<terminal::CardReversalDrive>(Money amount, QString holdKey, terminal::CardSaleRef sale)>
        runCardRefund;
    std::function<QCoro::Task<terminal::RefundPayoutEnd>(RefundPayoutMethod, terminal::RefundPayoutOp)> payout;
    // Starts the receipts a completed sale prints by itself and returns at once; cardSale when a
    // terminal sale paid the difference.
    std::function<void(bool cardSale)> autoPrint;
};

class ExchangeFlow {
public:
    ExchangeFlow(std::int64_t ticketId, ExchangeFlowPorts ports);

    // Checks the price, moves the money and records the exchange; true when it is recorded.
    QCoro::Task<bool> record(ExchangeResult result);
    // A give-back the primary plans as a payout, from inside the dialog.
    QCoro::Task<terminal::RefundPayoutEnd> payout(ExchangeResult result, RefundPayoutMethod method, Money amount);
    bool paidOut() const { return paidOut_; }

private:
    QCoro::Task<std::optional<ExchangePreview>> repriced(const ExchangeResult& result);
    QCoro::Task<bool> keyedStillPriced(const ExchangeResult& result, Money keyed);
    void logExchange(const ExchangeResult& result);
    void reportFailure(const std::string& reason, std::exception_ptr error, bool moneyRisk,
                       nlohmann::ordered_json extra = nlohmann::ordered_json::object());

    std::int64_t ticketId_;
    ExchangeFlowPorts ports_;
    bool paidOut_ = false;
};

// The tender's name in the log's sentences.
QString exchangeTenderLogName(const std::optional<QString>& method);
QString exchangeLogText(std::int64_t ticketId, const ExchangeResult& result);
// The card record of an approved sale, as the exchange commit carries it.
nlohmann::ordered_json exchangeCardBundle(const terminal::PaymentResult& sale, const std::string& transport, Money amount);

} // namespace glimmerpad::ticket
