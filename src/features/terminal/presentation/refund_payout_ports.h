#pragma once

// What the refund payout driver, its gate and its step need from the rest of the program: the
// primary's commit routes, the signed-in staff and their elevations, and the screen that started
// the run (its toasts and dialogs). Each is an interface so that a test can stand in for it.

#include "core/models/permission.h"
#include "core/utils/money.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::terminal {

class PayoutGateViewModel;
class RefundPayoutDialogViewModel;
class TerminalDialogHost;

// The commit of a refund with its payout: by op, POST /api/tickets/{id}/refunds, PATCH .../void,
// POST .../exchanges, POST /api/customer-packages/{target}/refund or /void, POST
// /api/gift-cards/{target}/refund. Every one carries "Idempotency-Key" and "X-Card-Reversal-Hold"
// set to the key, "X-Action-Token" when a token is given, and is never buffered. Fails with the
// client's error (network::ApiError) on a failure or a non-success answer.
class RefundPayoutCommits {
public:
    virtual ~RefundPayoutCommits() = default;
    virtual QCoro::Task<> commit(std::string op, std::int64_t ticketId, std::optional<std::int64_t> targetId,
                                 nlohmann::ordered_json body, std::string idempotencyKey,
                                 std::optional<std::string> actionToken) = 0;
};

// The signed-in staff member, their permissions and the elevation that a PIN lent them.
class PayoutStaff {
public:
    virtual ~PayoutStaff() = default;
    virtual bool can(Permission permission) const = 0;
    virtual std::optional<std::int64_t> staffId() const = 0;
    // The held action token of the last elevation, emptying the holder.
    virtual std::optional<std::string> takeToken() = 0;
    // Puts a token back when the holder is empty.
    virtual void restoreToken(const std::string& token) = 0;
    virtual std::optional<std::int64_t> lastElevatedStaffId() const = 0;
    // The PIN dialog for the permission; true when granted (the token is then held).
    virtual QCoro::Task<bool> askPrivilege(Permission permission) = 0;
};

enum class DeclinedChoice { tryAgain, switchToCash, cancel };

// The screen that started a payout run.
class RefundPayoutUi {
public:
    virtual ~RefundPayoutUi() = default;
    // False once the screen has gone: then nothing is shown.
    virtual bool mounted() const = 0;
    virtual void errorToast(const QString& text) = 0;
    virtual void successToast(const QString& text) = 0;
    // A message with one "Close" button; completes when closed.
    virtual QCoro::Task<> alert(QString text) = 0;
    // "Card refund did not go through": Cancel, Switch to cash, and Try again when offered.
    virtual QCoro::Task<DeclinedChoice> askDeclined(QString text, bool offerRetry) = 0;
    // "Finish pending refund" for an approved record: true for "Record it".
    virtual QCoro::Task<bool> askRecordNow(QString text) = 0;
    // Shows the gate until it closes itself (with its answer in the view-model).
    virtual QCoro::Task<> showGate(PayoutGateViewModel& gate) = 0;
    // Shows the payout dialog until it closes itself (with its answer in the view-model).
    virtual QCoro::Task<> showPayoutDialog(RefundPayoutDialogViewModel& dialog) = 0;
    // Where the terminal's own dialog opens.
    virtual std::shared_ptr<TerminalDialogHost> terminalHost() = 0;
};

} // namespace glimmerpad::terminal
