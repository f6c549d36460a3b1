/*
 * Holds what staff did to the deposit list and runs one deposit operation at a time. The owner
 * passes in the current page result; view() merges it with the loaded rows and the answers of
 * actions into everything to display. Operations are coroutines that lock through setBusy, wait
 * for dialogs or the server, store the answer or reload, and unlock before an exception goes on.
 * Changes are announced through the changed port, on which the owner derives the view again. After
 * a wait the shared alive flag is tested before a member is touched, since the controller may be
 * gone.
 */
#include "features/card_transactions/presentation/online_deposits_controller.h"

#include "core/network/http/api_error.h"

#include <algorithm>
#include <set>

namespace glimmerpad::card_transactions {

namespace {

OnlineDepositOp opOf(OnlineDepositAction action) {
    switch (action) {
    case OnlineDepositAction::refund: return OnlineDepositOp::refund;
    case OnlineDepositAction::keep: return OnlineDepositOp::keep;
    case OnlineDepositAction::retry: return OnlineDepositOp::retry;
    case OnlineDepositAction::markHandled: return OnlineDepositOp::markHandled;
    }
    return OnlineDepositOp::refund;
}

// The server call of an action: mark handled, a retry, or a refund of the chosen cents (0 keeps).
QCoro::Task<OnlineDepositItem> sendAction(std::shared_ptr<OnlineDepositsRepository> repository,
                                          OnlineDepositItem deposit, OnlineDepositAction action,
                                          std::optional<std::int64_t> cents, std::optional<std::string> scope) {
    const QString bookingId = deposit.bookingId.value_or(QString());
    // Tested first, because a mark-handled action also arrives without cents and would otherwise
    // run as a retry.
    if (action == OnlineDepositAction::markHandled) {
        OnlineDepositItem item = co_await repository->markHandled(bookingId, deposit.id, std::move(scope));
        co_return item;
    }
    // act() sends a refund or a keep only once an amount was chosen, so missing cents mean a retry
    // here.
    if (!cents) {
        OnlineDepositItem item = co_await repository->retryRefund(bookingId, deposit.id, std::move(scope));
        co_return item;
    }
    OnlineDepositItem item = co_await repository->refund(bookingId, deposit.id, *cents, std::move(scope));
    co_return item;
}

} // namespace

// The text is also the key under which view() remembers pages and by which the view model matches
// its query, so each filter needs a text of its own.
QString onlineDepositFilterStatus(OnlineDepositFilter filter) {
    switch (filter) {
    case OnlineDepositFilter::all: return QString();
    case OnlineDepositFilter::needsAttention: return kNeedsAttentionStatus;
    case OnlineDepositFilter::paid: return QStringLiteral("captured");
    case OnlineDepositFilter::refunded: return QStringLiteral("refunding,refunded,refunded_externally");
    case OnlineDepositFilter::kept: return QStringLiteral("retained");
    }
    return QString();
}

// With a page of ids a, b and extra rows b, c, the map gives a 0, b 1 and c 2. The second b
// overwrites slot 1, so the rows are a, the later b, and c before sorting.
std::vector<OnlineDepositItem> mergeOnlineDepositRows(const OnlineDepositPage& page,
                                                      const std::vector<OnlineDepositItem>& extra,
                                                      const std::map<QString, OnlineDepositItem>& updated) {
    std::vector<OnlineDepositItem> rows;
    rows.reserve(page.items.size() + extra.size());
    std::map<QString, std::size_t> at;
    const auto add = [&](const OnlineDepositItem& item) {
        // The size is read before the row is pushed, so the stored number is the row's index.
        const auto [it, fresh] = at.try_emplace(item.id, rows.size());
        if (fresh)
            rows.push_back(item);
        else
            rows[it->second] = item;
    };
    for (const auto& item : page.items)
        add(item);
    for (const auto& item : extra)
        add(item);
    // Answers only replace rows that are present; one for a deposit in neither the page nor the
    // extra rows adds nothing.
    if (!updated.empty()) {
        for (auto& row : rows) {
            if (const auto it = updated.find(row.id); it != updated.end())
                row = it->second;
        }
    }
    // Stable, so rows that onlineDepositOrder ranks equal keep the order in which they were
    // merged.
    std::stable_sort(rows.begin(), rows.end(), onlineDepositOrder);
    return rows;
}

std::optional<OnlineDepositItem> resolveSelectedDeposit(const std::vector<OnlineDepositItem>& rows,
                                                        const std::optional<QString>& selectedId) {
    if (rows.empty())
        return std::nullopt;
    if (!selectedId)
        return rows.front();
    for (const auto& row : rows) {
        if (row.id == *selectedId)
            return row;
    }
    // There is no fall back to the first row, so the panel does not jump to a deposit staff did
    // not choose.
    return std::nullopt;
}

std::optional<OnlineDepositError> onlineDepositListError(const OnlineDepositPageResult& result) {
    if (!result.failure || result.loading)
        return std::nullopt;
    try {
        // Rethrowing is the way to learn the type of the stored exception. Whatever is not a
        // deposit error is shown as Refused.
        std::rethrow_exception(result.failure);
    } catch (const OnlineDepositException& e) {
        return e.error;
    } catch (...) {
        return OnlineDepositError::Refused;
    }
}

OnlineDepositsController::OnlineDepositsController(OnlineDepositsControllerPorts ports) : ports_(std::move(ports)) {}

// Running coroutines hold a copy of this pointer and see the false after their wait.
OnlineDepositsController::~OnlineDepositsController() { *alive_ = false; }

void OnlineDepositsController::notify() {
    if (ports_.changed)
        ports_.changed();
}

// A page is remembered under its status text only when the read is neither loading nor failed.
// While loading, the remembered page stays visible, and offline it stands in for the failed read.
// Any other error shows no page, hence no rows and no selection.
OnlineDepositsView OnlineDepositsController::view(const OnlineDepositPageResult& result) {
    const QString key = statusText();
    if (result.page && !result.failure && !result.loading)
        lastPages_[key] = *result.page;
    OnlineDepositsView v;
    v.error = onlineDepositListError(result);
    const auto last = lastPages_.find(key);
    const std::optional<OnlineDepositPage> remembered =
        last == lastPages_.end() ? std::nullopt : std::optional<OnlineDepositPage>(last->second);
    if (!v.error)
        v.page = result.loading ? remembered : result.page;
    else if (*v.error == OnlineDepositError::Offline)
        v.page = remembered;
    if (v.page) {
        v.rows = mergeOnlineDepositRows(*v.page, state_.extra, state_.updated);
        v.offline = v.error == OnlineDepositError::Offline || v.page->cloudUnavailable;
        // Once Load more has answered, its cursors count instead of the page's. An empty map from
        // it ends the paging.
        const auto& cursors = state_.cursors ? *state_.cursors : v.page->cursors;
        v.more = !cursors.empty();
        v.skipped = v.page->skipped + state_.extraSkipped;
    } else {
        v.offline = v.error == OnlineDepositError::Offline;
        v.skipped = state_.extraSkipped;
    }
    v.selected = resolveSelectedDeposit(v.rows, state_.selectedId);
    return v;
}

void OnlineDepositsController::select(QString depositId) {
    state_.selectedId = std::move(depositId);
    notify();
}

// Drops the loaded rows and the answers of actions together. The filter, the selection and the
// loadingMore flag stay.
void OnlineDepositsController::resetPaging() {
    state_.extra.clear();
    state_.cursors.reset();
    state_.extraSkipped = 0;
    state_.updated.clear();
}

void OnlineDepositsController::setFilter(OnlineDepositFilter filter) {
    if (filter == state_.filter)
        return;
    // All fields change before notify(), since the listener derives the view from them at once.
    resetPaging();
    state_.filter = filter;
    state_.selectedId.reset();
    state_.unknownId.reset();
    notify();
}

// Keeps the filter and the selection. Clearing unknownId removes the block that an unknown result
// put on the panel's actions.
void OnlineDepositsController::reload() {
    resetPaging();
    state_.unknownId.reset();
    state_.checkId.reset();
    notify();
    if (ports_.rereadDeposits)
        ports_.rereadDeposits();
}

QCoro::Task<std::optional<OnlineDepositError>> OnlineDepositsController::loadMore(OnlineDepositPage shown) {
    if (state_.loadingMore)
        co_return std::nullopt;
    const std::shared_ptr<bool> alive = alive_;
    state_.loadingMore = true;
    notify();
    // Taken before the wait, because staff may switch the filter while the page is on its way.
    const OnlineDepositFilter asked = state_.filter;
    const std::map<QString, QString> cursors = state_.cursors ? *state_.cursors : shown.cursors;
    std::optional<OnlineDepositError> error;
    std::exception_ptr other;
    try {
        OnlineDepositPage next = co_await ports_.repository->list(onlineDepositFilterStatus(asked), cursors);
        // A page that answers an earlier filter is dropped.
        if (*alive && state_.filter == asked) {
            for (auto& item : next.items)
                state_.extra.push_back(std::move(item));
            state_.cursors = std::move(next.cursors);
            state_.extraSkipped += next.skipped;
        }
    } catch (const OnlineDepositException& e) {
        error = e.error;
    } catch (...) {
        other = std::current_exception();
    }
    // The flag drops before an unexpected exception goes on, or Load more would stay locked.
    if (*alive) {
        state_.loadingMore = false;
        notify();
    }
    if (other)
        std::rethrow_exception(other);
    co_return error;
}

// The default arguments clear the operation and the sending flag, so setBusy(true) only locks and
// setBusy(false) clears all three.
void OnlineDepositsController::setBusy(bool busy, std::optional<OnlineDepositOp> op, bool sending) {
    state_.busy = busy;
    state_.sending = sending;
    state_.sendingOp = op;
    notify();
}

void OnlineDepositsController::reportFailure(OnlineDepositAction action, const OnlineDepositItem& deposit,
                                             const char* code, std::exception_ptr failure) {
    if (!ports_.report)
        return;
    const std::string name = onlineDepositActionName(action);
    obs::ObsEventDraft d;
    d.type = "error";
    d.severity = obs::ObsSeverity::warning;
    d.message = "online deposit " + name + " failed: " + code;
    d.context["reason"] = "online_deposit_action_failed";
    d.context["action"] = name;
    d.context["error"] = code;
    d.context["depositId"] = deposit.id.toStdString();
    d.context["status"] = deposit.status.toStdString();
    d.error = std::move(failure);
    ports_.report(std::move(d));
}

QCoro::Task<OnlineDepositActOutcome> OnlineDepositsController::act(OnlineDepositItem deposit, OnlineDepositAction action,
                                                                   OnlineDepositsHost host) {
    using Kind = OnlineDepositActOutcome::Kind;
    // Nothing starts while another operation runs, while a refund of this deposit is unsettled,
    // without a booking id, or for an action the deposit does not allow. The default outcome is
    // skipped, for which staff see no message.
    if (state_.busy || deposit.isPendingRefund() || deposit.refundCheckPending || !deposit.bookingId ||
        !onlineDepositActions(deposit).count(action))
        co_return OnlineDepositActOutcome{};
    const std::shared_ptr<bool> alive = alive_;
    // Asked again after each wait, since the view may have closed during the PIN, a dialog or the
    // request.
    const auto live = [&] { return *alive && (!host.shown || host.shown()); };
    setBusy(true);
    bool granted = false;
    OnlineDepositActOutcome outcome;
    std::exception_ptr escaped;
    try {
        granted = co_await host.ensureRefundPrivilege();
        bool go = granted && live();
        std::optional<std::int64_t> cents;
        if (go && action == OnlineDepositAction::markHandled) {
            const bool confirmed = co_await host.confirmMarkHandled(deposit);
            go = confirmed && live();
        }
        if (go && (action == OnlineDepositAction::refund || action == OnlineDepositAction::keep)) {
            cents = co_await host.askRefundCents(deposit, action);
            go = cents.has_value() && live();
        }
        if (go) {
            setBusy(true, opOf(action), true);
            std::optional<std::string> scope;
            if (host.approvedScope)
                scope = host.approvedScope();
            try {
                OnlineDepositItem answered = co_await sendAction(ports_.repository, deposit, action, cents, scope);
                if (live()) {
                    // Copied first, because answered is moved from in the next call.
                    const QString id = answered.id;
                    state_.updated.insert_or_assign(id, std::move(answered));
                    state_.unknownId.reset();
                    state_.checkId.reset();
                    if (ports_.rereadAttention)
                        ports_.rereadAttention();
                    outcome.kind = Kind::done;
                    outcome.cents = cents;
                }
            } catch (const OnlineDepositException& e) {
                reportFailure(action, deposit, onlineDepositErrorCode(e.error), std::current_exception());
                if (live()) {
                    if (e.error == OnlineDepositError::WrongState || e.error == OnlineDepositError::HandledExternally)
                        reload();
                    // With no known result the panel disables its action buttons and offers the
                    // check. RefundInProgress also offers the check but does not set unknownId.
                    if (e.error == OnlineDepositError::ResultUnknown) {
                        state_.unknownId = deposit.id;
                        state_.checkId = deposit.id;
                    }
                    if (e.error == OnlineDepositError::RefundInProgress)
                        state_.checkId = deposit.id;
                    outcome.kind = Kind::failed;
                    outcome.error = e.error;
                }
            } catch (...) {
                // The server may have acted before an unexpected exception arose, so the deposit
                // is treated like one with an unknown result.
                reportFailure(action, deposit, "unexpected", std::current_exception());
                if (live()) {
                    state_.unknownId = deposit.id;
                    state_.checkId = deposit.id;
                    outcome.kind = Kind::unexpected;
                }
            }
        }
    } catch (...) {
        // A failure of the PIN or of a dialog is held here until the cleanup below has run.
        escaped = std::current_exception();
    }
    // The elevation ends and the panel unlocks on every path.
    if (granted && host.endRefundPrivilege)
        host.endRefundPrivilege();
    if (*alive)
        setBusy(false);
    if (escaped)
        std::rethrow_exception(escaped);
    co_return outcome;
}

// Shares the busy lock with act() and discard(). An exception from run is held back until the
// panel is unlocked.
QCoro::Task<> OnlineDepositsController::check(OnlineDepositItem deposit,
                                              std::function<QCoro::Task<bool>(QString bookingId)> run) {
    if (state_.busy || !deposit.bookingId)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    setBusy(true, OnlineDepositOp::check, true);
    std::exception_ptr failure;
    try {
        const bool changed = co_await run(*deposit.bookingId);
        if (changed && *alive)
            reload();
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive)
        setBusy(false);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> OnlineDepositsController::discard(OnlineDepositItem deposit,
                                                std::function<QCoro::Task<bool>(std::function<void(bool)>)> run) {
    // Needs a damaged proof or intent. Unlike check(), it does not ask for a booking id.
    if (state_.busy || (!deposit.corruptProofTicketId && !deposit.corruptIntent))
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    setBusy(true);
    // Switches only the display of the request. The panel stays locked between the server calls of
    // one discard.
    const auto setSending = [this, alive](bool sending) {
        if (*alive)
            setBusy(true, sending ? std::optional(OnlineDepositOp::discard) : std::nullopt, sending);
    };
    std::exception_ptr failure;
    try {
        const bool discarded = co_await run(setSending);
        if (discarded && *alive)
            reload();
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive)
        setBusy(false);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace glimmerpad::card_transactions
