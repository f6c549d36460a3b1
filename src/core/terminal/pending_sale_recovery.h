#pragma once

// Settles a card operation left unresolved on this device (its marker) and the parked sales of a
// ticket before money moves again, and tells the cashier what happened. Looks an operation up at
// most once per check and never sends it again.

#include "core/terminal/payment_terminal.h"
#include "core/terminal/pending_sale_store.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::terminal {

// A sale's state on the primary, as recovery sees it; none: not booked and open, or unknown.
enum class UnbookedChargeState { applied, refunded, resolved };
const char* unbookedChargeStateName(UnbookedChargeState state);

// Leaves the "terminal" breadcrumb that an earlier sale, booked or closed in the owner queue
// meanwhile, was dropped at `where` and not reused. Nothing without a logger.
void noteEarlierSaleDropped(obs::ObsLogger* logger, const PendingSale& sale, UnbookedChargeState state,
                            const std::string& where);

// What the primary knows of an earlier card sale. Built over the card journal's client; a failed
// booking lookup answers false, a failed queue lookup throws (reported, then read as none).
class PrimarySaleLookup {
public:
    virtual ~PrimarySaleLookup() = default;
    virtual QCoro::Task<bool> cardSaleRecorded(PendingSale sale) = 0;
    virtual QCoro::Task<std::optional<UnbookedChargeState>> queueState(std::string merchantOrderNo) = 0;
};

// The eleven notices of the recovery dialog.
enum class RecoveryMode {
    approvedButUnrecorded,
    alreadyRecorded,
    ownerRefunded,
    ownerResolved,
    egiftAmountMismatch,
    unrecordedSameTicket,
    unconfirmedSameTicket,
    unconfirmedKept,
    needsAck,
    loginApproved,
    loginUnconfirmed,
};
const char* recoveryModeName(RecoveryMode mode);

// Shows a notice and waits until it is closed. `mounted` is false once the screen that started the
// operation has gone: then no notice is shown.
class RecoveryPrompter {
public:
    virtual ~RecoveryPrompter() = default;
    virtual bool mounted() const = 0;
    virtual QCoro::Task<void> show(RecoveryMode mode, PendingSale sale) = 0;
};

// What a new reversal refers to: an earlier reversal marker is reused only for the same one.
struct ExpectedReversal {
    std::string origMerchantOrderNo;
    ReversalType type = ReversalType::refund;
};

struct RecoveryRequest {
    std::string newKind;  // "sale", "reversal", "tip_adjust", "refund_payout"
    std::optional<std::int64_t> expectedAmountCents;
    std::optional<std::int64_t> expectedTicketId;
    std::optional<ExpectedReversal> expectedReversal;
    bool keepEgiftMarkerOnReuse = false;
    std::set<std::string>* reusedThisCheckout = nullptr;  // owned by the calling checkout
};

inline constexpr const char* kRefusalSaleRecorded = "this card sale is already recorded";
inline constexpr const char* kRefusalUnrecordedSale = "an approved card sale of this ticket is not recorded";
inline constexpr const char* kRefusalPendingPayout = "a refund payout is unresolved";

class PendingSaleRecovery {
public:
    using TerminalAt = std::function<std::shared_ptr<PaymentTerminal>(const std::optional<std::string>& address)>;

    // `dropped` is called after an earlier sale's copy was dropped, so that lists of what this
    // device holds are built again.
    PendingSaleRecovery(std::shared_ptr<PendingSaleStore> store, std::shared_ptr<PrimarySaleLookup> primary,
                        TerminalAt terminalAt, std::shared_ptr<obs::ObsLogger> logger = nullptr,
                        std::function<void()> dropped = {});

    // None: go ahead with the new operation. A result: answer it instead (an approval that stands for
    // the new operation, or a refusal).
    QCoro::Task<std::optional<PaymentResult>> resolveBeforeNewOp(RecoveryRequest request,
                                                                 std::shared_ptr<PaymentTerminal> terminal,
                                                                 std::shared_ptr<RecoveryPrompter> prompter);
    // The sign-in notice: looks a leftover marker up and tells the cashier, deciding nothing else.
    QCoro::Task<void> promptAtLogin(std::shared_ptr<RecoveryPrompter> prompter,
                                    std::chrono::milliseconds timeout = std::chrono::milliseconds(15000));

    // Looks one operation up, once; never fails (a failure reads as unknown).
    QCoro::Task<PaymentResult> queryPendingOp(std::shared_ptr<PaymentTerminal> terminal, PendingSale sale,
                                              std::string where,
                                              std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // A refusal while a refund payout is unresolved and another kind of operation would start.
    std::optional<PaymentResult> blockedByPendingPayout(const PendingSale& marker, const std::string& newKind) const;

private:
    struct ParkedOutcome {
        std::optional<PendingSale> blocking;
        std::vector<std::pair<PendingSale, UnbookedChargeState>> closed;
        std::optional<PaymentResult> reused;
    };
    QCoro::Task<std::optional<UnbookedChargeState>> stateOnPrimary(PendingSale sale, std::string where);
    QCoro::Task<std::optional<UnbookedChargeState>> parkUnlessDone(PendingSale sale);
    void parkUnconfirmed(const PendingSale& sale);
    void dropCopy(const PendingSale& sale, UnbookedChargeState state, const std::string& where);
    QCoro::Task<ParkedOutcome> resolveParkedSalesOf(RecoveryRequest request, std::shared_ptr<PaymentTerminal> terminal);
    QCoro::Task<std::optional<PaymentResult>> partB(RecoveryRequest request, std::shared_ptr<PaymentTerminal> terminal,
                                                    std::shared_ptr<RecoveryPrompter> prompter);
    std::shared_ptr<PaymentTerminal> terminalFor(const PendingSale& sale,
                                                 const std::shared_ptr<PaymentTerminal>& fallback) const;

    std::shared_ptr<PendingSaleStore> store_;
    std::shared_ptr<PrimarySaleLookup> primary_;
    TerminalAt terminalAt_;
    std::shared_ptr<obs::ObsLogger> logger_;
    std::function<void()> dropped_;
};

PaymentResult pendingRefusal(const std::string& message, const std::string& merchantOrderNo);

} // namespace glimmerpad::terminal
