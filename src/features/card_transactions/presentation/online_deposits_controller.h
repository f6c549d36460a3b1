#pragma once

// The state of the Online Transactions view while it is open: the status filter, the rows "Load
// more" added, the deposits actions answered, the selection and the flags that lock the panel while
// an action runs; what the view shows of the current list page; and the deposit actions (refund,
// keep, retry, mark handled), the refund check and the discard of a damaged record, one at a time.

#include "core/observability/obs_event.h"
#include "features/card_transactions/data/online_deposits_repository.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::card_transactions {

enum class OnlineDepositFilter { all, needsAttention, paid, refunded, kept };
inline constexpr OnlineDepositFilter kOnlineDepositFilters[] = {OnlineDepositFilter::all, OnlineDepositFilter::needsAttention,
                                                                OnlineDepositFilter::paid, OnlineDepositFilter::refunded,
                                                                OnlineDepositFilter::kept};
// The status text the filter asks the list for ("" for every status).
QString onlineDepositFilterStatus(OnlineDepositFilter filter);
inline const QString kNeedsAttentionStatus = QStringLiteral("needs_attention");

// The operation whose request is on its way.
enum class OnlineDepositOp { refund, keep, retry, markHandled, check, discard };

struct OnlineDepositsState {
    OnlineDepositFilter filter = OnlineDepositFilter::all;
    std::vector<OnlineDepositItem> extra;                 // rows "Load more" added, in load order
    std::optional<std::map<QString, QString>> cursors;    // none: the shown page's
    std::int64_t extraSkipped = 0;
    bool loadingMore = false;
    std::map<QString, OnlineDepositItem> updated;         // what actions answered, by deposit id
    std::optional<QString> selectedId;                    // none: the first row
    bool busy = false;
    bool sending = false;
    std::optional<OnlineDepositOp> sendingOp;
    std::optional<QString> unknownId;                     // the last action on it got no usable answer
    std::optional<QString> checkId;                       // offered the check although it does not ask for it
};

// The current result of the list page of the filter's status.
struct OnlineDepositPageResult {
    bool loading = false;
    std::optional<OnlineDepositPage> page; // the last page the read gave, also while it reads again
    std::exception_ptr failure;            // the last read failed (and is not reading again)
};

// What the view shows, derived anew on each change.
struct OnlineDepositsView {
    std::optional<OnlineDepositPage> page;
    std::optional<OnlineDepositError> error;
    bool offline = false;
    std::vector<OnlineDepositItem> rows;
    std::optional<OnlineDepositItem> selected;
    bool more = false;
    std::int64_t skipped = 0;
};

// The page's items then `extra`, each id once where it first came, replaced by what an action
// answered for it, in display order.
std::vector<OnlineDepositItem> mergeOnlineDepositRows(const OnlineDepositPage& page,
                                                      const std::vector<OnlineDepositItem>& extra,
                                                      const std::map<QString, OnlineDepositItem>& updated);
// The deposit of the panel: none without rows or when the chosen one is no longer listed.
std::optional<OnlineDepositItem> resolveSelectedDeposit(const std::vector<OnlineDepositItem>& rows,
                                                        const std::optional<QString>& selectedId);
// The failure of the list to show: none while it reads again.
std::optional<OnlineDepositError> onlineDepositListError(const OnlineDepositPageResult& result);

// How an action ended.
struct OnlineDepositActOutcome {
    enum class Kind { done, failed, unexpected, skipped };
    Kind kind = Kind::skipped;
    std::optional<std::int64_t> cents;        // done: the cents a refund or keep sent
    std::optional<OnlineDepositError> error;  // failed
};

// What the asking view does for an action, in the order the controller asks.
struct OnlineDepositsHost {
    std::function<bool()> shown;
    // True when the signed-in staff may refund or a manager's PIN granted it.
    std::function<QCoro::Task<bool>()> ensureRefundPrivilege;
    std::function<QCoro::Task<bool>(OnlineDepositItem)> confirmMarkHandled;
    // The cents chosen (0 keeps the deposit), none when cancelled.
    std::function<QCoro::Task<std::optional<std::int64_t>>(OnlineDepositItem, OnlineDepositAction)> askRefundCents;
    // The granted elevation's token the server call runs under, none without one.
    std::function<std::optional<std::string>()> approvedScope;
    std::function<void()> endRefundPrivilege;
};

struct OnlineDepositsControllerPorts {
    std::shared_ptr<OnlineDepositsRepository> repository;
    std::function<void(obs::ObsEventDraft)> report;
    // Every deposit list page and the attention badge read again.
    std::function<void()> rereadDeposits;
    // The "needs attention" page and the attention badge read again.
    std::function<void()> rereadAttention;
    // Told after each change of the state.
    std::function<void()> changed;
};

class OnlineDepositsController {
public:
    explicit OnlineDepositsController(OnlineDepositsControllerPorts ports);
    ~OnlineDepositsController();
    OnlineDepositsController(const OnlineDepositsController&) = delete;
    OnlineDepositsController& operator=(const OnlineDepositsController&) = delete;

    const OnlineDepositsState& state() const { return state_; }
    QString statusText() const { return onlineDepositFilterStatus(state_.filter); }
    // What to show for the current result of the filter's page; remembers a page that arrived.
    OnlineDepositsView view(const OnlineDepositPageResult& result);

    void select(QString depositId);
    void setFilter(OnlineDepositFilter filter);
    void reload();
    // The next rows after `shown`; the failure staff are told of, none on success.
    QCoro::Task<std::optional<OnlineDepositError>> loadMore(OnlineDepositPage shown);
    QCoro::Task<OnlineDepositActOutcome> act(OnlineDepositItem deposit, OnlineDepositAction action, OnlineDepositsHost host);
    // `run` checks the booking's deposit refund and answers true when the list should reload.
    QCoro::Task<> check(OnlineDepositItem deposit, std::function<QCoro::Task<bool>(QString bookingId)> run);
    // `run` discards the damaged record, telling each server call through `setSending`.
    QCoro::Task<> discard(OnlineDepositItem deposit,
                          std::function<QCoro::Task<bool>(std::function<void(bool)> setSending)> run);

private:
    void resetPaging();
    void setBusy(bool busy, std::optional<OnlineDepositOp> op = std::nullopt, bool sending = false);
    void notify();
    void reportFailure(OnlineDepositAction action, const OnlineDepositItem& deposit, const char* code,
                       std::exception_ptr failure);

    OnlineDepositsControllerPorts ports_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    OnlineDepositsState state_;
    std::map<QString, OnlineDepositPage> lastPages_;
};

} // namespace glimmerpad::card_transactions
