/*
 * Settles a card operation whose outcome was left open, either before another one starts or at
 * login. The store holds one marker in a slot and a list of parked sales; resolveBeforeNewOp asks
 * the terminal about the marker and the primary about approved sales, then reuses, drops, parks or
 * refuses. Many of its paths end in partB, which checks the ticket's parked sales when the new
 * operation is a sale. An empty result means that no earlier payment stands in for the new
 * operation and no refusal was issued. Other code can run while a co_await is suspended, so
 * several steps read the slot again before clearing it.
 */
#include "core/terminal/pending_sale_recovery.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_logger.h"

#include <QCoroSignal>
#include <QLoggingCategory>
#include "core/utils/wake_timer.h"

#include <QTimer>

#include <limits>

Q_LOGGING_CATEGORY(lcRecovery, "glimmerpad.terminal.recovery")

namespace glimmerpad::terminal {

using Json = nlohmann::ordered_json;

const char* unbookedChargeStateName(UnbookedChargeState state) {
    switch (state) {
    case UnbookedChargeState::applied:
        return "applied";
    case UnbookedChargeState::refunded:
        return "refunded";
    case UnbookedChargeState::resolved:
        return "resolved";
    }
    // The switch covers the named states; a value outside them, as from a cast, ends up here.
    return "applied";
}

const char* recoveryModeName(RecoveryMode mode) {
    switch (mode) {
    case RecoveryMode::approvedButUnrecorded:
        return "approvedButUnrecorded";
    case RecoveryMode::alreadyRecorded:
        return "alreadyRecorded";
    case RecoveryMode::ownerRefunded:
        return "ownerRefunded";
    case RecoveryMode::ownerResolved:
        return "ownerResolved";
    case RecoveryMode::egiftAmountMismatch:
        return "egiftAmountMismatch";
    case RecoveryMode::unrecordedSameTicket:
        return "unrecordedSameTicket";
    case RecoveryMode::unconfirmedSameTicket:
        return "unconfirmedSameTicket";
    case RecoveryMode::unconfirmedKept:
        return "unconfirmedKept";
    case RecoveryMode::needsAck:
        return "needsAck";
    case RecoveryMode::loginApproved:
        return "loginApproved";
    case RecoveryMode::loginUnconfirmed:
        return "loginUnconfirmed";
    }
    return "needsAck";
}

// Packs a refusal as an ordinary payment result with the reason pendingOperation. The merchant
// order number is that of the earlier operation in the way, not of the new one.
PaymentResult pendingRefusal(const std::string& message, const std::string& mon) {
    return PaymentResult::fromException(
        PaymentTerminalException(message, true, true, std::nullopt, TerminalFailureReason::pendingOperation), mon);
}

namespace {
std::string qs(const PendingSale& s) {
    return s.mon + " (" + std::to_string(s.amountCents) + "c, ticket " + std::to_string(s.ticketId) + ")";
}
// Works on its own copy, so the caller's record and the stored one keep their flag until the
// result is parked.
PendingSale withUnconfirmed(PendingSale sale, bool unconfirmed) {
    sale.unconfirmed = unconfirmed;
    return sale;
}
// Shows the prompt while the screen that asks is still there.
QCoro::Task<void> showIfMounted(std::shared_ptr<RecoveryPrompter> prompter, RecoveryMode mode, PendingSale sale) {
    // The arguments are taken by value, so they live in the coroutine frame while the prompt is
    // open, whatever the caller does with its own copies.
    if (prompter && prompter->mounted()) {
        co_await prompter->show(mode, sale);
    }
}
} // namespace

PendingSaleRecovery::PendingSaleRecovery(std::shared_ptr<PendingSaleStore> store,
                                         std::shared_ptr<PrimarySaleLookup> primary, TerminalAt terminalAt,
                                         std::shared_ptr<obs::ObsLogger> logger, std::function<void()> dropped)
    : store_(std::move(store)), primary_(std::move(primary)), terminalAt_(std::move(terminalAt)),
      logger_(std::move(logger)), dropped_(std::move(dropped)) {}

std::shared_ptr<PaymentTerminal> PendingSaleRecovery::terminalFor(const PendingSale& sale,
                                                                  const std::shared_ptr<PaymentTerminal>& fallback) const {
    // The terminal that handled the sale is the one to ask about it. Without a recorded address,
    // or without a way to look one up, the terminal of the new operation is asked instead.
    if (sale.terminalIp && !sale.terminalIp->empty() && terminalAt_) {
        return terminalAt_(sale.terminalIp);
    }
    return fallback;
}

// Asks the terminal what became of a pending operation, choosing the query by its kind. Every
// failure ends as an unknown outcome instead of an exception: no terminal, a timeout and a
// throwing query all leave the initial result in place. Callers therefore have to treat unknown as
// "money may have moved", not as declined.
QCoro::Task<PaymentResult> PendingSaleRecovery::queryPendingOp(std::shared_ptr<PaymentTerminal> terminal,
                                                               PendingSale sale, std::string where,
                                                               std::optional<std::chrono::milliseconds> timeout) {
    PaymentResult result;
    result.outcome = PaymentOutcome::unknown;
    result.merchantOrderNo = sale.mon;
    if (terminal) {
        // Held by shared_ptr because the query may finish after this coroutine has returned; its
        // answer then lands in memory that still exists.
        struct Shared {
            std::optional<PaymentResult> value;
            std::exception_ptr error;
            bool done = false;
            QTimer* wake = nullptr;
        };
        auto shared = std::make_shared<Shared>();
        utils::WakeTimer wake;
        wake.setSingleShot(true);
        shared->wake = &wake;
        // Captures nothing and takes everything as parameters: those are copied into the coroutine
        // frame, whereas captures would stay in this local lambda and be gone when an abandoned
        // query resumes.
        auto ask = [](std::shared_ptr<PaymentTerminal> t, PendingSale s, std::shared_ptr<Shared> out) -> QCoro::Task<> {
            try {
                if (s.kind == kPendingKindRefundPayout) {
                    out->value = co_await t->queryUnreferencedRefund(s.mon);
                } else if (s.kind == kPendingKindReversal) {
                    // Named first: a braced temporary inside co_await is destroyed twice by this compiler.
                    ReversalQuery q{s.reversalType.value_or(ReversalType::refund), s.mon, s.origMon.value_or(""),
                                    s.origTransNo};
                    out->value = co_await t->queryReversal(std::move(q));
                } else {
                    out->value = co_await t->query(s.mon);
                }
            } catch (...) {
                out->error = std::current_exception();
            }
            out->done = true;
            // Null once the waiting side has moved on, so a late answer does not touch a timer
            // that no longer exists. Otherwise a zero delay wakes the waiter through the event
            // loop.
            if (out->wake != nullptr) {
                out->wake->start(0);
            }
        };
        auto running = ask(terminal, sale, shared);
        // The query starts running at the call above and may already be finished; waiting then
        // would last until the timer's full limit, since the wake-up start(0) could be overwritten
        // by the longer one.
        if (!shared->done) {
            // A lookup that outlives its time limit is abandoned: it finishes unseen.
            wake.start(timeout ? *timeout : std::chrono::milliseconds(std::numeric_limits<int>::max()));
            co_await qCoro(&wake, &utils::WakeTimer::fired);
        }
        // Has to happen before wake leaves scope, since the query may still hold shared.
        shared->wake = nullptr;
        std::string reason;
        std::exception_ptr error;
        // The flag decides, not which event fired the timer, so an answer that arrived just as the
        // limit ran out is still used.
        if (!shared->done) {
            reason = "pending_sale_query_timeout";
        } else if (shared->error) {
            error = shared->error;
            try {
                std::rethrow_exception(error);
            } catch (const PaymentTerminalException&) {
                reason = "pending_sale_query_failed";
            } catch (...) {
                reason = "pending_sale_query_error";
            }
        } else if (shared->value) {
            result = *shared->value;
        }
        // Failures and timeouts are reported here because the returned unknown outcome does not
        // tell the caller why.
        if (!reason.empty() && logger_) {
            obs::ObsEventDraft draft;
            draft.type = "card_terminal_failure";
            draft.severity = obs::ObsSeverity::error;
            draft.message = "pending " + sale.kind + " terminal query failed: " +
                            (error ? obs::failureText(error) : std::string("timed out"));
            draft.context = Json{{"reason", reason},
                                 {"kind", sale.kind},
                                 {"merchantOrderNo", sale.mon},
                                 {"ticketId", sale.ticketId},
                                 {"where", where}};
            draft.error = error;
            logger_->reportError(std::move(draft));
        }
    }
    if (logger_) {
        logger_->breadcrumb("terminal",
                            Json{{"op", "pending_" + sale.kind + "_check_" + where},
                                 {"outcome", outcomeName(result.outcome)},
                                 {"amountCents", sale.amountCents},
                                 {"merchantOrderNo", sale.mon}},
                            "Pending card " + sale.kind + " " + sale.mon + " checked at " + where + ": " +
                                outcomeName(result.outcome));
    }
    co_return result;
}

// Tells whether an approved sale is already dealt with: applied when the primary has booked it,
// otherwise the state in the owner queue. Empty covers several cases alike: no primary to ask, no
// state in the queue, or a failed queue lookup. Callers go on as if the sale were still
// unrecorded, so a lost connection does not discard a record of money taken.
QCoro::Task<std::optional<UnbookedChargeState>> PendingSaleRecovery::stateOnPrimary(PendingSale sale,
                                                                                    std::string where) {
    if (!primary_) {
        co_return std::nullopt;
    }
    bool booked = false;
    try {
        booked = co_await primary_->cardSaleRecorded(sale);
    } catch (...) {
        booked = false;  // a failed booking lookup reads as not booked
    }
    // A booking outranks the queue, which is then not asked at all.
    if (booked) {
        co_return UnbookedChargeState::applied;
    }
    try {
        co_return co_await primary_->queueState(sale.mon);
    } catch (...) {
        const auto error = std::current_exception();
        if (logger_) {
            obs::ObsEventDraft draft;
            draft.type = "error";
            draft.severity = obs::ObsSeverity::warning;
            draft.message = "owner queue state of an earlier card sale unavailable, used as before: " +
                            obs::errorTypeName(error);
            draft.context["reason"] = "unbooked_sale_state_unavailable";
            draft.context["where"] = where;
            draft.context["merchantOrderNo"] = sale.mon;
            draft.context["ticketId"] = sale.ticketId;
            draft.error = error;
            logger_->reportError(std::move(draft));
        }
    }
    co_return std::nullopt;
}

void noteEarlierSaleDropped(obs::ObsLogger* logger, const PendingSale& sale, UnbookedChargeState state,
                            const std::string& where) {
    if (!logger)
        return;
    // Only applied means booked; refunded and resolved are decisions from the owner queue, and the
    // wording of the breadcrumb follows that split.
    const bool booked = state == UnbookedChargeState::applied;
    const std::string name = unbookedChargeStateName(state);
    const std::string ticket = std::to_string(sale.ticketId);
    logger->breadcrumb("terminal",
                       Json{{"op", booked ? "earlier_sale_already_booked" : "earlier_sale_closed_by_owner"},
                            {"state", name},
                            {"where", where},
                            {"amountCents", sale.amountCents},
                            {"merchantOrderNo", sale.mon},
                            {"ticketId", sale.ticketId}},
                       "Earlier card sale " + sale.mon + " of ticket " + ticket + " " +
                           (booked ? std::string("is already booked") : "was " + name + " in the owner queue") +
                           ": dropped at " + where + ", not reused");
}

// Removes both places a sale can be kept, the parked list and the slot, then logs it and notifies
// dropped_ once the store is up to date. The slot is cleared only when it holds this very sale,
// since it may by now belong to another operation.
void PendingSaleRecovery::dropCopy(const PendingSale& sale, UnbookedChargeState state, const std::string& where) {
    store_->unpark(sale.mon);
    if (auto marker = store_->read(); marker && marker->mon == sale.mon) {
        store_->clear();
    }
    noteEarlierSaleDropped(logger_.get(), sale, state, where);
    if (dropped_)
        dropped_();
}

// Moves an approved sale out of the slot so a new operation can use it. Returns empty when the
// sale was parked as unrecorded, or the state that let it be dropped.
QCoro::Task<std::optional<UnbookedChargeState>> PendingSaleRecovery::parkUnlessDone(PendingSale sale) {
    const auto state = co_await stateOnPrimary(sale, "slot_park");
    if (!state) {
        // Parked before the slot is cleared below, so the sale is on record somewhere at each
        // point in between.
        store_->park(sale);
        qCDebug(lcRecovery).noquote() << "[resolvePendingSaleBeforeNewOp] approved sale"
                                      << QString::fromStdString(qs(sale)) << "is not recorded — kept.";
    } else {
        dropCopy(sale, *state, "slot_park");
        qCDebug(lcRecovery).noquote() << "[resolvePendingSaleBeforeNewOp] approved sale" << QString::fromStdString(qs(sale))
                                      << "is" << unbookedChargeStateName(*state) << "— cleared.";
    }
    // The lookup above suspended, so the slot is read again. After dropCopy it no longer holds
    // this sale and nothing happens.
    if (auto marker = store_->read(); marker && marker->mon == sale.mon) {
        store_->clear();
    }
    co_return state;
}

// Like parkUnlessDone but without asking the primary: the terminal could not say whether the sale
// went through, so it is kept with the unconfirmed flag and queried again by resolveParkedSalesOf.
void PendingSaleRecovery::parkUnconfirmed(const PendingSale& sale) {
    store_->park(withUnconfirmed(sale, true));
    if (auto marker = store_->read(); marker && marker->mon == sale.mon) {
        store_->clear();
    }
    qCDebug(lcRecovery).noquote() << "[resolvePendingSaleBeforeNewOp] sale" << QString::fromStdString(qs(sale))
                                  << "unconfirmed — kept.";
}

std::optional<PaymentResult> PendingSaleRecovery::blockedByPendingPayout(const PendingSale& marker,
                                                                         const std::string& newKind) const {
    if (marker.kind != kPendingKindRefundPayout || newKind == kPendingKindRefundPayout) {
        return std::nullopt;
    }
    // Read afresh because the payout may have been settled while a prompt was open; if the slot no
    // longer holds a payout, nothing blocks. The refusal names the payout found now, which can
    // differ from the marker passed in.
    auto now = store_->read();
    if (!now || now->kind != kPendingKindRefundPayout) {
        return std::nullopt;
    }
    return pendingRefusal(kRefusalPendingPayout, now->mon);
}

// Returns an approved result to use instead of a new charge, a refusal, or empty. Where a cashier
// must see the outcome but the prompting screen is gone, it returns empty and leaves the marker in
// the slot.
QCoro::Task<std::optional<PaymentResult>> PendingSaleRecovery::resolveBeforeNewOp(
    RecoveryRequest request, std::shared_ptr<PaymentTerminal> terminal, std::shared_ptr<RecoveryPrompter> prompter) {
    auto mounted = [&] { return prompter && prompter->mounted(); };
    auto show = [&](RecoveryMode mode, const PendingSale& sale) { return showIfMounted(prompter, mode, sale); };
    const auto marker = store_->read();
    if (!marker) {
        co_return co_await partB(std::move(request), std::move(terminal), std::move(prompter));
    }
    const PendingSale m = *marker;
    const std::string& k = m.kind;
    const std::string& newKind = request.newKind;
    const auto lookup = co_await queryPendingOp(terminalFor(m, terminal), m, "before_" + newKind);
    // An unset expected ticket compares unequal to any number, so a sale without a ticket does not
    // count as the same ticket.
    const bool sameTicketSale = newKind == kPendingKindSale && request.expectedTicketId == m.ticketId;

    if (lookup.approved()) {
        // A payout may be reused just by a payout of the same ticket and amount. With 2500c
        // pending for ticket 41, starting a sale shows the prompt and is refused while the payout
        // stays in the slot; a payout for ticket 42 is shown the prompt but gets no refusal.
        if (k == kPendingKindRefundPayout &&
            !(newKind == kPendingKindRefundPayout && request.expectedAmountCents == m.amountCents &&
              request.expectedTicketId == m.ticketId)) {
            if (!mounted()) {
                co_return std::nullopt;
            }
            co_await show(RecoveryMode::approvedButUnrecorded, m);
            co_return blockedByPendingPayout(m, newKind);
        }
        bool reusable = k == newKind;
        if (reusable && k == kPendingKindSale) {
            // An expectation left unset accepts any value, one that is set must match. A marker of
            // 1250c on ticket 7 fits a request for 1250c on ticket 7, but not one for 1300c, which
            // goes on to the parking branch below.
            reusable = (!request.expectedAmountCents || *request.expectedAmountCents == m.amountCents) &&
                       (!request.expectedTicketId || *request.expectedTicketId == m.ticketId);
        }
        if (reusable && k == kPendingKindReversal) {
            // Only the same reversal of the same sale stands for the new one; a refund must never
            // be recorded against another sale.
            reusable = request.expectedReversal && request.expectedAmountCents == m.amountCents &&
                       request.expectedTicketId == m.ticketId &&
                       m.origMon == request.expectedReversal->origMerchantOrderNo &&
                       m.reversalType.value_or(ReversalType::refund) == request.expectedReversal->type;
        }
        if (reusable) {
            std::optional<UnbookedChargeState> state;
            // Only sales are looked up on the primary; for the other kinds state stays empty and
            // the approved result is reused directly.
            if (k == kPendingKindSale) {
                state = co_await stateOnPrimary(m, "slot_before_sale");
            }
            // Already booked, so returning the approval would let the same charge be recorded
            // twice. The refusal ends this attempt without touching the parked sales.
            if (state == UnbookedChargeState::applied) {
                dropCopy(m, *state, "slot_before_sale");
                co_await show(RecoveryMode::alreadyRecorded, m);
                co_return pendingRefusal(kRefusalSaleRecorded, m.mon);
            }
            // The owner has refunded or resolved the charge, so it can no longer pay for this
            // ticket. The new sale goes on, subject to the parked sales.
            if (state) {
                dropCopy(m, *state, "slot_before_sale");
                const RecoveryMode settled =
                    *state == UnbookedChargeState::refunded ? RecoveryMode::ownerRefunded : RecoveryMode::ownerResolved;
                co_await show(settled, m);
                co_return co_await partB(std::move(request), std::move(terminal), std::move(prompter));
            }
            // Parks a copy first, so a record of the gift card sale outlives the clearing of the
            // slot.
            if (request.keepEgiftMarkerOnReuse && m.egift && k == kPendingKindSale) {
                store_->park(m);
            }
            store_->clear();
            // Marks the charge as used, so a copy that is still parked is skipped when this
            // checkout asks for another payment of the same amount.
            if (request.reusedThisCheckout) {
                request.reusedThisCheckout->insert(m.mon);
            }
            co_return lookup;
        }
        // The sale was approved but does not fit the new operation. With 1250c open on ticket 7, a
        // new sale of 1300c on ticket 7 is refused, while a sale on ticket 8 shows the prompt and
        // goes on to the parked sales of ticket 8.
        if (k == kPendingKindSale) {
            const auto state = co_await parkUnlessDone(m);
            if (!state) {
                const RecoveryMode unrecorded =
                    sameTicketSale ? (m.egift ? RecoveryMode::egiftAmountMismatch : RecoveryMode::unrecordedSameTicket)
                                   : RecoveryMode::approvedButUnrecorded;
                co_await show(unrecorded, m);
                if (sameTicketSale) {
                    co_return pendingRefusal(kRefusalUnrecordedSale, m.mon);
                }
            } else if (*state != UnbookedChargeState::applied && sameTicketSale) {
                const RecoveryMode settled =
                    *state == UnbookedChargeState::refunded ? RecoveryMode::ownerRefunded : RecoveryMode::ownerResolved;
                co_await show(settled, m);
            }
            co_return co_await partB(std::move(request), std::move(terminal), std::move(prompter));
        }
        // An approved reversal while another operation starts: money went back that no ticket may
        // record yet. The cashier acknowledges it before the marker goes.
        qCDebug(lcRecovery).noquote() << "[resolvePendingSaleBeforeNewOp] a stuck" << QString::fromStdString(k) << "("
                                      << QString::fromStdString(m.mon) << ") actually succeeded while starting a new"
                                      << QString::fromStdString(newKind) << "— shown for acknowledgement.";
        if (!mounted()) {
            co_return std::nullopt;
        }
        co_await show(RecoveryMode::needsAck, m);
        // The prompt may stay open for long; a marker written in the meantime has another order
        // number and must survive.
        if (auto now = store_->read(); now && now->mon == m.mon) {
            store_->clear();
        }
        co_return co_await partB(std::move(request), std::move(terminal), std::move(prompter));
    }
    // A declined operation moved no money, so the marker goes whatever its kind.
    if (lookup.declined()) {
        store_->clear();
        co_return co_await partB(std::move(request), std::move(terminal), std::move(prompter));
    }
    // Unknown.
    if (k == kPendingKindSale) {
        parkUnconfirmed(m);
        // On the same ticket no prompt is needed here: partB finds the sale just parked, asks
        // again and shows its own prompt if it still blocks.
        if (!sameTicketSale) {
            co_await show(RecoveryMode::unconfirmedKept, withUnconfirmed(m, true));
        }
        co_return co_await partB(std::move(request), std::move(terminal), std::move(prompter));
    }
    if (!mounted()) {
        co_return std::nullopt;
    }
    co_await show(RecoveryMode::needsAck, m);
    // The cashier has acknowledged a reversal nobody can confirm; a refund payout stays until it is
    // settled by its own gate.
    if (k == kPendingKindReversal) {
        if (auto now = store_->read(); now && now->mon == m.mon) {
            store_->clear();
        }
    }
    // Reached with an unconfirmed payout or reversal. A payout refuses any new operation that is
    // not itself a payout; an acknowledged reversal lets it pass.
    if (auto refusal = blockedByPendingPayout(m, newKind)) {
        co_return refusal;
    }
    if (!mounted()) {
        co_return std::nullopt;
    }
    co_return co_await partB(std::move(request), std::move(terminal), std::move(prompter));
}

// Second stage, for sales with a known ticket only. That check also guarantees the ticket id that
// resolveParkedSalesOf dereferences.
QCoro::Task<std::optional<PaymentResult>> PendingSaleRecovery::partB(RecoveryRequest request,
                                                                     std::shared_ptr<PaymentTerminal> terminal,
                                                                     std::shared_ptr<RecoveryPrompter> prompter) {
    if (request.newKind != kPendingKindSale || !request.expectedTicketId) {
        co_return std::nullopt;
    }
    auto outcome = co_await resolveParkedSalesOf(request, terminal);
    const bool mounted = prompter && prompter->mounted();
    for (const auto& [sale, state] : outcome.closed) {
        if (mounted) {
            const RecoveryMode settled =
                state == UnbookedChargeState::refunded ? RecoveryMode::ownerRefunded : RecoveryMode::ownerResolved;
            co_await prompter->show(settled, sale);
        }
    }
    // With nothing blocking, reused is either the approval of a parked sale to take over or empty,
    // which leaves the way free.
    if (!outcome.blocking) {
        co_return outcome.reused;
    }
    const PendingSale& b = *outcome.blocking;
    if (prompter && prompter->mounted()) {
        // Unconfirmed comes first: as long as it is unclear whether the money was taken, an amount
        // mismatch is not the message to show.
        const RecoveryMode blocked = b.unconfirmed ? RecoveryMode::unconfirmedSameTicket
                                                   : (b.egift ? RecoveryMode::egiftAmountMismatch : RecoveryMode::unrecordedSameTicket);
        co_await prompter->show(blocked, b);
    }
    co_return pendingRefusal(kRefusalUnrecordedSale, b.mon);
}

// Goes through the ticket's parked sales in stored order and stops at the first that can be reused
// or that blocks. Sales closed on the way are collected for partB to show, even if a later one
// blocks.
QCoro::Task<PendingSaleRecovery::ParkedOutcome> PendingSaleRecovery::resolveParkedSalesOf(
    RecoveryRequest request, std::shared_ptr<PaymentTerminal> terminal) {
    ParkedOutcome out;
    for (PendingSale sale : store_->parked()) {
        if (sale.ticketId != *request.expectedTicketId) {
            continue;
        }
        // Reuse below leaves the copy parked, so this set is what keeps one charge from paying
        // twice. With two payments of 1000c in one checkout, the first takes the parked 1000c sale
        // and the second skips it.
        if (request.reusedThisCheckout && request.reusedThisCheckout->count(sale.mon) > 0) {
            continue;
        }
        const auto state = co_await stateOnPrimary(sale, "parked_before_sale");
        // Booked sales leave the list without a prompt, as there is nothing for the cashier to
        // decide.
        if (state == UnbookedChargeState::applied) {
            store_->unpark(sale.mon);
            continue;
        }
        if (state) {
            dropCopy(sale, *state, "parked_before_sale");
            out.closed.emplace_back(sale, *state);
            continue;
        }
        const bool amountMatches = request.expectedAmountCents == sale.amountCents;
        // A confirmed sale of another amount blocks without asking the terminal: 1250c parked
        // against 1300c requested stops here. An unconfirmed one is queried even then, because a
        // decline would remove it.
        if (!sale.unconfirmed && !amountMatches) {
            out.blocking = sale;
            co_return out;
        }
        const auto lookup = co_await queryPendingOp(terminalFor(sale, terminal), sale, "parked_before_sale");
        if (sale.unconfirmed) {
            if (lookup.declined()) {
                store_->unpark(sale.mon);
                continue;
            }
            if (!lookup.approved()) {
                out.blocking = sale;
                co_return out;
            }
            // Stored again as confirmed before the amount is judged, so the terminal's answer is
            // kept even if the sale then blocks.
            sale = withUnconfirmed(sale, false);
            store_->park(sale);
        }
        if (amountMatches && lookup.approved()) {
            if (request.reusedThisCheckout) {
                request.reusedThisCheckout->insert(sale.mon);
            }
            out.reused = lookup;
            co_return out;
        }
        // Left here are sales with the wrong amount, just confirmed, and confirmed ones that the
        // terminal did not approve this time. Neither can pay for the ticket, and neither is
        // dropped.
        out.blocking = sale;
        co_return out;
    }
    co_return out;
}

// Checks the slot once at login, with a time limit so an unreachable terminal does not hold it up.
// There is no fallback terminal, so a missing one gives an unknown outcome. Apart from a declined
// sale or reversal, the marker stays for resolveBeforeNewOp to settle.
QCoro::Task<void> PendingSaleRecovery::promptAtLogin(std::shared_ptr<RecoveryPrompter> prompter,
                                                     std::chrono::milliseconds timeout) {
    const auto marker = store_->read();
    if (!marker) {
        co_return;
    }
    const PendingSale m = *marker;
    const auto terminal = terminalAt_ ? terminalAt_(m.terminalIp) : nullptr;
    const auto lookup = co_await queryPendingOp(terminal, m, "login", timeout);
    const auto now = store_->read();
    // The marker was cleared or replaced during the query, so the answer no longer concerns what
    // is in the slot.
    if (!now || now->mon != m.mon) {
        co_return;
    }
    // A declined payout is not cleared here; it falls through to the prompt and is shown as
    // unconfirmed.
    if (m.kind != kPendingKindRefundPayout && lookup.declined()) {
        store_->clear();
        co_return;
    }
    if (prompter && prompter->mounted()) {
        // Only an approved sale is announced as approved. An approved reversal or payout is shown
        // as unconfirmed, like an unknown outcome.
        const RecoveryMode atLogin =
            m.kind == kPendingKindSale && lookup.approved() ? RecoveryMode::loginApproved : RecoveryMode::loginUnconfirmed;
        co_await prompter->show(atLogin, m);
    }
}

} // namespace glimmerpad::terminal
