#pragma once

// Removes a damaged deposit refund record from the desk: behind the refund privilege it asks what
// the cloud says of the deposit, shows that with a warning and the next step for the bill, removes
// the record once staff confirm, refreshes the deposit views and says what to do next. It moves no
// money.

#include "core/observability/obs_event.h"
#include "features/card_transactions/data/online_deposits_repository.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::card_transactions {

// What the confirmation shows.
struct DepositDiscardConfirm {
    QString title;
    QString subtitle;
    QString amountLine;
    QString detailLine;
    QString note;
    QString confirmLabel;
    bool destructive = true;
};

struct DepositDiscardPorts {
    std::shared_ptr<OnlineDepositsRepository> repository;
    // Runs the flow with the right to refund (at once, or after a manager's PIN); false when refused.
    std::function<QCoro::Task<bool>(std::function<QCoro::Task<bool>()> flow)> withRefundPrivilege;
    std::function<bool()> shown;
    // True only when staff confirmed.
    std::function<QCoro::Task<bool>(DepositDiscardConfirm)> confirm;
    // The closing dialog "Record discarded" with the text and "Got it"; done when it closed.
    std::function<QCoro::Task<>(QString text)> showNextStep;
    std::function<void(QString)> toastSuccess;
    std::function<void(QString)> toastError;
    std::function<void()> refreshDepositViews;
    // The bill deposit failure in staff's words.
    std::function<QString(const DepositBillRefundException&)> errorText;
    // A cloud deposit status's label.
    std::function<QString(const QString&)> statusLabel;
    std::function<void(obs::ObsEventDraft)> report;
};

// True when the record was discarded or nothing was pending any more (the list then reloads);
// false when nothing was done or the discard failed. `setSending` is told around each server call.
QCoro::Task<bool> discardDamagedDepositRecord(DepositDiscardPorts ports, std::optional<QString> bookingId,
                                              std::optional<std::int64_t> corruptProofTicketId,
                                              std::function<void(bool)> setSending);

// The confirmation for what the preview said; `bill` is the bill whose record is damaged, if any.
DepositDiscardConfirm depositDiscardConfirm(const DepositDiscardView& cloud, std::optional<std::int64_t> bill,
                                            const std::optional<QString>& bookingId,
                                            const std::function<QString(const QString&)>& statusLabel);
// What to do next about the bill (none without one).
QString depositProofNextStep(const DepositDiscardView& cloud, std::int64_t bill, const std::optional<QString>& bookingId,
                             bool afterDiscard);

} // namespace glimmerpad::card_transactions
