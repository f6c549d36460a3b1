#pragma once

// Pays a refund out (cash, a custom tender, or a refund to any card on the terminal) and books it on
// the primary in one run. The card way writes a pending record before the terminal may move money
// and removes it only once the primary has booked the payout, so that an unfinished payout is never
// paid twice and can always be finished later.

#include "core/terminal/pending_refund_payout_store.h"
#include "core/terminal/pending_sale_store.h"
#include "features/terminal/presentation/card_reversal_driver.h"
#include "features/terminal/presentation/refund_payout.h"
#include "features/terminal/presentation/refund_payout_gate.h"
#include "features/terminal/presentation/refund_payout_ports.h"

#include <QDateTime>

#include <chrono>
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

enum class RefundPayoutEnd { booked, leftPending, stay, switchToCash };
const char* refundPayoutEndName(RefundPayoutEnd end);

// One payout job, made by the caller.
struct RefundPayoutOp {
    std::string op;                          // refund, void, exchange, package_refund, package_void, gift_card_refund
    std::int64_t ticketId = 0;
    std::optional<std::int64_t> targetId;    // the package or gift card of "package_" and "gift_card_" ops
    Money amount;                            // what the caller expects to pay out
    // How the refund may be paid out now, asked under the idempotency key of this round.
    std::function<QCoro::Task<std::optional<RefundPayoutPreview>>(std::string key)> fetchPreview;
    // The caller's whole commit request around the payout map (under "refundPayout").
    std::function<nlohmann::ordered_json(const nlohmann::ordered_json& payout)> buildBody;
    // A failure of the preview or a plain commit, in the caller's words.
    std::function<void(std::exception_ptr)> onError;
    std::optional<std::int64_t> staffId;     // the signed-in staff when none
};

struct RefundPayoutServices {
    std::shared_ptr<PendingRefundPayoutStore> records;
    std::shared_ptr<PendingSaleStore> markers;
    std::shared_ptr<RefundPayoutCommits> commits;
    std::shared_ptr<CardReversalDriver> reversals;
    std::shared_ptr<CardReversalHolds> holds;
    // A manager's clearing of the ticket's hold when no readable record names its key.
    std::function<QCoro::Task<>(std::int64_t ticketId, QString reason)> clearHold;
    std::shared_ptr<PayoutStaff> staff;
    std::shared_ptr<obs::ObsLogger> logger;
    std::function<bool()> terminalConfigured;
    std::function<std::string()> transportName;
    std::function<std::optional<std::string>()> dejavooTerminalIp;
    // A commit that got no answer (not a cancellation) or an answer of 500 or more is sent again,
    // under the same key, after each of these in turn.
    std::vector<std::chrono::milliseconds> retryDelays{std::chrono::milliseconds(1000), std::chrono::milliseconds(2000)};
    std::function<QDateTime()> clock;
    std::function<std::string()> newKey;     // a fresh UUID v4
};

class RefundPayoutDriver : public std::enable_shared_from_this<RefundPayoutDriver> {
public:
    explicit RefundPayoutDriver(RefundPayoutServices services);

    QCoro::Task<RefundPayoutEnd> driveRefundPayout(std::shared_ptr<RefundPayoutUi> ui, RefundPayoutMethod method,
                                                   RefundPayoutOp op);
    // True when the pending payout was booked or dropped, false when it stays.
    QCoro::Task<bool> finishPendingRefundPayout(std::shared_ptr<RefundPayoutUi> ui, std::int64_t ticketId);
    RefundPayoutCardState payoutCardStateOf(std::int64_t ticketId, const std::optional<RefundPayoutPreview>& preview,
                                            bool cardAllowed = true) const;

    const RefundPayoutServices& services() const { return s_; }

private:
    struct Run;
    QCoro::Task<RefundPayoutEnd> plain(std::shared_ptr<Run> run);
    QCoro::Task<RefundPayoutEnd> card(std::shared_ptr<Run> run);
    QCoro::Task<RefundPayoutEnd> commitPlain(std::shared_ptr<Run> run, std::string key, nlohmann::ordered_json payout,
                                             std::optional<QString> success);
    QCoro::Task<RefundPayoutEnd> commitRecord(std::shared_ptr<RefundPayoutUi> ui, PendingRefundPayout record,
                                              std::optional<std::string> token, QString success);
    QCoro::Task<RefundPayoutEnd> settleUnconfirmed(std::shared_ptr<RefundPayoutUi> ui, PendingRefundPayout record,
                                                   std::optional<std::string> token,
                                                   std::optional<std::string> refusalCode);
    QCoro::Task<RefundPayoutEnd> commitManual(std::shared_ptr<RefundPayoutUi> ui, PendingRefundPayout record,
                                              std::int64_t managerId, std::optional<std::string> token);
    QCoro::Task<> send(const PendingRefundPayout& record, nlohmann::ordered_json body, std::optional<std::string> token);
    QCoro::Task<> dropRecord(std::int64_t ticketId, bool holdByTicket, bool marker, bool releaseHold);
    void clearMarker(std::int64_t ticketId);
    bool saveRecord(const PendingRefundPayout& record, const char* failureReason);
    void rememberMarkerMon(PendingRefundPayout& record);
    void reportError(const std::string& reason, std::exception_ptr error, nlohmann::ordered_json extra = {});
    nlohmann::ordered_json cardProof(const PaymentResult& result) const;

    RefundPayoutServices s_;
    std::set<std::int64_t> driving_;
};

Permission payoutPermissionFor(const std::string& op);
// The primary's refusal code of a permanent refusal (4xx but 401, 403, 408 and 429), else none.
std::optional<std::string> permanentRefusalCode(const std::exception_ptr& error);

} // namespace glimmerpad::terminal
