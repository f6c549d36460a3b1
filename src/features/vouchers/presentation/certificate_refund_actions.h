#pragma once

// Refunding one sold gift certificate as a whole: the primary voids it and gives the money back the
// way it was paid. The card part goes back through this device's terminal under the primary's card
// reversal hold, with a pending record written the moment the terminal approved and one key for the
// hold, the terminal step and the idempotent commit, so that a crash or a lost answer never refunds
// twice and never loses a refund. Where the terminal cannot, staff refund the card by hand and the
// primary only books it.

#include "core/models/card_reversal_hold_dto.h"
#include "core/utils/money.h"
#include "core/utils/timer.h"
#include "features/card_transactions/data/card_reversal_commit.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"
#include "features/card_transactions/presentation/card_refund_run.h"
#include "features/terminal/presentation/card_reversal_driver.h"
#include "features/vouchers/data/voucher_repository.h"

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::obs {
struct ObsEventDraft;
}

namespace glimmerpad::vouchers {

// The ticket's card sale as the card journal answers it, with its amount.
struct CertificateCardSale {
    terminal::CardSaleRef ref;
    Money amount;
};

using CertificateRecordChoice = card_transactions::CardRefundRecordChoice;
using CertificateRefundElevation = card_transactions::CardRefundElevation;

struct CertificateRefundPorts {
    std::shared_ptr<VoucherRepository> repository;
    std::shared_ptr<card_transactions::PendingCardRefundStore> records;
    // Whether this device has a card terminal.
    std::function<bool()> hasTerminal;
    // The sale ticket's card sale; none when it has none. Fails when the journal cannot tell.
    std::function<QCoro::Task<std::optional<CertificateCardSale>>(std::int64_t ticketId)> saleForTicket;
    // The card step under the hold of `holdKey` (purpose "certificate_refund"), its reversal marker
    // kept on approval.
    std::function<QCoro::Task<terminal::CardReversalDrive>(Money amount, QString holdKey, std::int64_t ticketId,
                                                           std::int64_t voucherId,
                                                           std::optional<terminal::CardSaleRef> sale)>
        driveCard;
    // Clears the reversal marker the card step kept, once the record is saved or the refund booked.
    std::function<void(const std::string& merchantOrderNo)> clearKeptMarker;
    std::function<QCoro::Task<>(QString holdKey, std::int64_t ticketId)> releaseHold;
    // The primary's hold of a 409 "card_reversal_in_progress" reply, worded with the device's name.
    std::function<std::optional<QString>(const std::exception_ptr& failure)> holdMessage;
    // Whether the signed-in staff holds manageGiftCards, and the privilege dialog otherwise.
    std::function<bool()> canManage;
    std::function<QCoro::Task<CertificateRefundElevation>()> elevate;
    std::function<std::optional<std::int64_t>()> staffId;
    // A danger confirmation that only its buttons close: true for the confirm button.
    std::function<QCoro::Task<bool>(QString title, QString message, QString confirmLabel, QString icon)> confirm;
    // The message dialog: true when "Discard this record" was pressed.
    std::function<QCoro::Task<bool>(QString text, bool canDiscard)> message;
    // The record dialog: Cancel, Discard (when offered), the record label (when given).
    std::function<QCoro::Task<CertificateRecordChoice>(QString text, bool canDiscard, std::optional<QString> recordLabel)>
        askRecord;
    std::function<void(QString)> toastSuccess;
    std::function<void(QString)> toastError;
    std::function<void(QString)> toastWarning;
    // Whether the screen that started the refund is still shown.
    std::function<bool()> mounted;
    // Reads the certificate again after a refusal (the reply of a refusal names no change).
    std::function<void()> refresh;
    // Run after every refund the primary booked.
    std::function<void()> bookedHook;
    std::function<void(obs::ObsEventDraft)> report;
    // Leaves a user-action breadcrumb: the action's data (action, screen and the rest) and its sentence.
    std::function<void(nlohmann::ordered_json data, std::string sentence)> breadcrumb;
    card_transactions::CardReversalClock clock = card_transactions::systemCardReversalClock();
    std::vector<std::chrono::milliseconds> retryDelays = card_transactions::cardReversalCommitRetryDelays();
    utils::TimerFactory timers;
    std::function<QString()> newKey;
};

// One press of Refund on the certificate `voucherId` (serial `code`) sold on `ticketId`. Shows its
// own dialogs and messages; completes when the run ended.
QCoro::Task<> runCertificateRefund(CertificateRefundPorts ports, QString code, std::int64_t ticketId,
                                   std::int64_t voucherId);

} // namespace glimmerpad::vouchers
