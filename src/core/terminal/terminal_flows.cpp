/*
 * Carries one card operation from request to outcome, so that a lost answer is neither forgotten
 * nor answered by charging or refunding again. Each flow sends its request once and turns a
 * PaymentTerminalException into a result; all but the batch close follow an unknown outcome with a
 * single lookup. Sales, reversals and refunds to any card first write a marker to the
 * PendingSaleStore and remove it only when the outcome is settled, so a marker left behind stands
 * for an open question. The run() methods call shared_from_this(), so a flow must already be owned
 * by a shared pointer.
 */
#include "core/terminal/terminal_flows.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_logger.h"

#include <QLoggingCategory>

#include <atomic>

Q_LOGGING_CATEGORY(lcTerminalFlow, "glimmerpad.terminal.flow")

namespace glimmerpad::terminal {

using Json = nlohmann::ordered_json;

// Ticket 7 at 1700 ms gives "SP7T1700". The T keeps the two numbers apart: without it ticket 1 at
// 23 and ticket 12 at 3 would give the same text.
std::string saleOrderNo(std::int64_t ticketId, std::int64_t ms) {
    return "SP" + std::to_string(ticketId) + "T" + std::to_string(ms);
}

// Same scheme with another prefix, so a reversal cannot share a number with a sale of the same
// ticket and millisecond.
std::string reversalOrderNo(std::int64_t ticketId, std::int64_t ms) {
    return "RV" + std::to_string(ticketId) + "T" + std::to_string(ms);
}

namespace {

// Does nothing without a logger, so callers need no check of their own. It only reports: the
// calling flow has already chosen its result or does so itself.
void reportFlowFailure(const std::shared_ptr<obs::ObsLogger>& logger, const std::string& prefix, Json context,
                       const PaymentTerminalException& e) {
    if (!logger) {
        return;
    }
    obs::ObsEventDraft draft;
    draft.type = "card_terminal_failure";
    draft.severity = obs::ObsSeverity::error;
    draft.message = prefix + e.message;
    draft.context = std::move(context);
    // Stores a copy of the exception, so the draft does not depend on the caller's catch block.
    draft.error = std::make_exception_ptr(e);
    logger->reportError(std::move(draft));
}

// What a failure report of the terminal says: the failure's kind, then what the flow knows.
Json terminalFailureContext(const Json& known) {
    // The inner pair makes this an object with one key. The known fields follow in their own
    // order, and a "kind" among them would replace this one.
    Json context{{"kind", "PaymentTerminalException"}};
    for (auto it = known.begin(); it != known.end(); ++it)
        context[it.key()] = it.value();
    return context;
}

// Starts from a fresh result, so nothing from the first, inconclusive answer survives except the
// order number. Being neither approved nor declined, it leaves the marker in place.
PaymentResult unknownLookup(const std::string& mon) {
    PaymentResult r;
    r.outcome = PaymentOutcome::unknown;
    r.merchantOrderNo = mon;
    return r;
}

// A sale the terminal approved that nobody will record: parked, so the next checkout of the ticket
// finds it instead of charging the card again.
void parkUnreceivedSale(PendingSaleStore& store, const std::string& mon) {
    // The store may be empty or may by now hold the marker of another operation; only the marker
    // with this sale's own number may be moved.
    auto marker = store.read();
    if (!marker || marker->mon != mon) {
        return;
    }
    // Park first, then clear: in the other order there would be a moment when the charge is
    // recorded nowhere.
    store.park(*marker);
    store.clear();
    qCDebug(lcTerminalFlow).noquote() << "[TerminalSaleFlow] approved sale" << QString::fromStdString(mon)
                                      << "arrived after its dialog gave up — parked.";
}

// One flag for the whole process, shared by all flow objects, because a second refund could be
// started from a different flow instance.
std::atomic<bool>& refundInFlight() {
    static std::atomic<bool> flag{false};
    return flag;
}
// Last sequence number handed out, also shared by the whole process, so two flow instances cannot
// issue the same one.
std::atomic<std::int64_t>& lastRefundSeq() {
    static std::atomic<std::int64_t> seq{0};
    return seq;
}

} // namespace

// ---- sale ----

TerminalSaleFlow::TerminalSaleFlow(std::shared_ptr<PaymentTerminal> terminal, std::shared_ptr<PendingSaleStore> store,
                                   std::optional<std::string> terminalIp, std::shared_ptr<obs::ObsLogger> logger,
                                   EpochClock clock)
    : terminal_(std::move(terminal)), store_(std::move(store)), terminalIp_(std::move(terminalIp)),
      logger_(std::move(logger)), clock_(clock ? std::move(clock) : EpochClock(epochMs)) {}

// Sends the sale, looks it up if the outcome is unknown, then settles the marker. A
// PaymentTerminalException is returned as a result; another exception leaves the coroutine, and
// the marker then stays. With keepMarkerOnApproval an approved sale's marker is left for the
// caller to clear.
QCoro::Task<PaymentResult> TerminalSaleFlow::run(Money amount, std::int64_t ticketId, Money tip, bool egift,
                                                 bool keepMarkerOnApproval) {
    auto self = shared_from_this();  // the flow goes on after a dialog that gave up has gone
    // Generated once and used for the marker, the request and the lookup, so that all three speak
    // of the same charge.
    const std::string mon = saleOrderNo(ticketId, clock_());
    // Written before the terminal is contacted: if the program stops during the sale, the marker
    // is what shows that a charge may exist.
    store_->mark(amount.cents(), kPendingKindSale, mon, terminalIp_, ticketId, egift);

    PaymentResult result;
    // A flag instead of a lookup inside the handler, because C++ does not allow co_await in a
    // catch block.
    bool lookUp = false;
    try {
        PaymentSaleRequest request{amount, tip, mon};
        result = co_await terminal_->sale(std::move(request));
        // An unknown outcome can arrive in two ways, as a returned result here or as an exception
        // with its unknown flag set below; both lead to the same lookup.
        lookUp = result.unknown();
    } catch (const PaymentTerminalException& e) {
        result = PaymentResult::fromException(e, mon);
        reportFlowFailure(logger_, "TerminalSaleFlow.run sale failed: ",
                          terminalFailureContext({{"ticketId", ticketId}, {"merchantOrderNo", mon},
                               {"unknown", e.unknown}}),
                          e);
        lookUp = e.unknown;
    }
    if (lookUp) {
        qCDebug(lcTerminalFlow).noquote() << "[TerminalSaleFlow] sale outcome unknown for" << QString::fromStdString(mon)
                                          << "— running recovery query";
        try {
            // Asks about the sale instead of sending it again, since a second send could charge
            // the card twice. The answer replaces the first result completely.
            result = co_await terminal_->query(mon);
        } catch (const PaymentTerminalException& e) {
            // The lookup failed too, so the outcome stays open and the marker is kept.
            result = unknownLookup(mon);
            reportFlowFailure(logger_, "TerminalSaleFlow.run recovery query failed: ",
                              terminalFailureContext({{"ticketId", ticketId}, {"merchantOrderNo", mon}}),
                              e);
        }
    }
    if (result.approved()) {
        // Read after the last wait, so a dialog that gave up during the lookup is noticed as well.
        // An approval with a listener clears the marker, one without a listener parks it, and
        // keepMarkerOnApproval leaves it untouched in both cases.
        if (audience_.gaveUp()) {
            // Nobody receives this approval: removing the marker would leave no record of the charge.
            if (!keepMarkerOnApproval) {
                parkUnreceivedSale(*store_, mon);
            }
        } else if (!keepMarkerOnApproval) {
            store_->clear();
        }
    } else if (result.declined()) {
        // A decline means nothing was charged, so the marker goes whatever keepMarkerOnApproval
        // says.
        store_->clear();
    }
    co_return result;
}

// ---- void or refund ----

TerminalReversalFlow::TerminalReversalFlow(std::shared_ptr<PaymentTerminal> terminal,
                                           std::shared_ptr<PendingSaleStore> store,
                                           std::optional<std::string> terminalIp,
                                           std::shared_ptr<obs::ObsLogger> logger, EpochClock clock)
    : terminal_(std::move(terminal)), store_(std::move(store)), terminalIp_(std::move(terminalIp)),
      logger_(std::move(logger)), clock_(clock ? std::move(clock) : EpochClock(epochMs)) {}

// Gives the money of an earlier sale back by void or refund, in the same steps as a sale. The
// reversal has its own order number, and origMon names the sale it reverses.
QCoro::Task<PaymentResult> TerminalReversalFlow::run(Money amount, std::string origMon,
                                                     std::optional<std::string> origTransNo, std::int64_t ticketId,
                                                     ReversalType type, bool keepMarkerOnApproval) {
    auto self = shared_from_this();
    const std::string mon = reversalOrderNo(ticketId, clock_());
    const std::string typeName = reversalTypeName(type);
    // The marker also holds the original order number, the transaction number and the reversal
    // type, the same details that the lookup below needs.
    store_->mark(amount.cents(), kPendingKindReversal, mon, terminalIp_, ticketId, false, origMon, origTransNo, type);

    PaymentReversalRequest request{amount, mon, origMon, origTransNo};
    PaymentResult result;
    bool lookUp = false;
    try {
        // The request goes out as a copy in both branches. A type other than voidTxn is sent as a
        // refund.
        if (type == ReversalType::voidTxn) {
            result = co_await terminal_->voidTxn(request);
        } else {
            result = co_await terminal_->refund(request);
        }
        lookUp = result.unknown();
    } catch (const PaymentTerminalException& e) {
        result = PaymentResult::fromException(e, mon);
        reportFlowFailure(logger_, "TerminalReversalFlow.run " + typeName + " failed: ",
                          terminalFailureContext({{"ticketId", ticketId}, {"merchantOrderNo", mon},
                               {"reversalType", typeName}, {"unknown", e.unknown}}),
                          e);
        lookUp = e.unknown;
    }
    if (lookUp) {
        try {
            // Carries both numbers: mon identifies this attempt, origMon the sale it belongs to.
            ReversalQuery query{type, mon, origMon, origTransNo};
            result = co_await terminal_->queryReversal(std::move(query));
        } catch (const PaymentTerminalException& e) {
            result = unknownLookup(mon);
            reportFlowFailure(logger_, "TerminalReversalFlow.run recovery query failed: ",
                              terminalFailureContext({{"ticketId", ticketId}, {"merchantOrderNo", mon},
                                   {"reversalType", typeName}}),
                              e);
        }
    }
    // An approval that nobody receives keeps its marker: recovery shows it for acknowledgement, so
    // the money given back is not forgotten.
    if (result.declined() || (result.approved() && !audience_.gaveUp() && !keepMarkerOnApproval)) {
        // Reached on each decline, but on an approval only if someone still listens and the caller
        // did not ask to keep the marker. Unlike a sale, an unheard approval is not parked; its
        // marker just stays where it is.
        store_->clear();
    }
    co_return result;
}

// ---- tip adjustment ----

TerminalTipAdjustFlow::TerminalTipAdjustFlow(std::shared_ptr<PaymentTerminal> terminal,
                                             std::shared_ptr<obs::ObsLogger> logger)
    : terminal_(std::move(terminal)), logger_(std::move(logger)) {}

// Changes the tip on an existing sale, so mon is the sale's own number and no new one is made.
// This flow has no store and writes no marker: its result is the only place where an unclear
// outcome shows.
QCoro::Task<PaymentResult> TerminalTipAdjustFlow::run(std::string mon, Money cardAmount, Money tipAmount,
                                                      std::optional<std::string> transNo) {
    auto self = shared_from_this();
    PaymentResult result;
    bool lookUp = false;
    try {
        PaymentTipAdjustRequest request{mon, tipAmount, transNo, cardAmount};
        result = co_await terminal_->tipAdjust(std::move(request));
        lookUp = result.unknown();
    } catch (const PaymentTerminalException& e) {
        result = PaymentResult::fromException(e, mon);
        reportFlowFailure(logger_, "TerminalTipAdjustFlow.run tip adjust failed: ",
                          terminalFailureContext({{"merchantOrderNo", mon},
                               {"tipAmountCents", tipAmount.cents()}, {"unknown", e.unknown}}),
                          e);
        lookUp = e.unknown;
    }
    if (lookUp) {
        try {
            // The query looks up the sale by its number, and the sale was there before the tip. An
            // approved answer is therefore turned into unknown, while a decline or an unknown
            // passes as it is; once the lookup has run, this flow cannot report an approval.
            auto lookup = co_await terminal_->query(mon);
            // The lookup confirms the sale, not the new tip.
            result = lookup.approved() ? lookup.copyWith(PaymentOutcome::unknown) : lookup;
        } catch (const PaymentTerminalException& e) {
            result = unknownLookup(mon);
            reportFlowFailure(logger_, "TerminalTipAdjustFlow.run recovery query failed: ",
                              terminalFailureContext({{"merchantOrderNo", mon},
                                   {"tipAmountCents", tipAmount.cents()}}),
                              e);
        }
    }
    co_return result;
}

// ---- refund to any card ----

TerminalUnreferencedRefundFlow::TerminalUnreferencedRefundFlow(std::shared_ptr<PaymentTerminal> terminal,
                                                               std::shared_ptr<PendingSaleStore> store,
                                                               std::optional<std::string> terminalIp,
                                                               std::shared_ptr<obs::ObsLogger> logger, EpochClock clock)
    : terminal_(std::move(terminal)), store_(std::move(store)), terminalIp_(std::move(terminalIp)),
      logger_(std::move(logger)), clock_(clock ? std::move(clock) : EpochClock(epochMs)) {}

// Static, so a caller can ask without holding a flow; it answers for the whole process.
bool TerminalUnreferencedRefundFlow::inFlight() { return refundInFlight().load(); }

// Yields numbers that rise across all tickets even if the clock stalls or is set back. With 5000
// as the last number, a clock at 5000 gives 5001, and a clock then set back to 4000 gives 5002.
std::string TerminalUnreferencedRefundFlow::nextOrderNo(std::int64_t ticketId) {
    auto& last = lastRefundSeq();
    std::int64_t previous = last.load();
    std::int64_t n = 0;
    // If another thread took a number in between, the failed exchange loads it into previous and
    // the next round computes from there. The weak form may also fail for no reason, which the
    // loop absorbs.
    do {
        n = std::max(clock_(), previous + 1);
    } while (!last.compare_exchange_weak(previous, n));
    return "UR" + std::to_string(ticketId) + "T" + std::to_string(n);
}

// Pays out to a card without reference to a sale. It refuses to start while another operation is
// open, sends once, looks up at most once, and lets onApproved record the payout before the marker
// is cleared.
QCoro::Task<PaymentResult> TerminalUnreferencedRefundFlow::run(Money amount, OnApproved onApproved,
                                                               std::int64_t ticketId) {
    auto self = shared_from_this();
    // Checked before the flag and the marker are touched, so a refused amount leaves no trace. The
    // order number in the result is empty because none has been made yet.
    if (amount.cents() <= 0) {
        co_return PaymentResult::fromException(PaymentTerminalException("refund amount must be positive", false, false,
                                                                        std::nullopt,
                                                                        TerminalFailureReason::invalidAmount),
                                               "");
    }
    // A marker of whatever kind blocks the refund, an unresolved sale included. Nothing suspends
    // between this check and setting the flag, so two runs on the same thread cannot both get
    // through.
    if (refundInFlight().load() || store_->read()) {
        co_return PaymentResult::fromException(PaymentTerminalException("another terminal operation is unresolved", true,
                                                                        true, std::nullopt,
                                                                        TerminalFailureReason::pendingOperation),
                                               "");
    }
    refundInFlight() = true;
    // Clears the flag on each way out, exceptions and early co_return included. It is declared
    // after the refusals above, because a refused run must not clear the flag of the refund that
    // is still under way.
    struct Reset {
        ~Reset() { refundInFlight() = false; }
    } reset;

    const std::string mon = nextOrderNo(ticketId);
    store_->mark(amount.cents(), kPendingKindRefundPayout, mon, terminalIp_, ticketId);
    // Built once and reused by the reports below. The first report adds the unknown flag to a
    // copy, so it does not appear in the later ones.
    const Json opContext = terminalFailureContext([&] {
        return Json{{"op", "unreferencedRefund"}, {"ticketId", ticketId}, {"merchantOrderNo", mon}};
    }());
    PaymentResult result;
    bool lookUp = false;
    try {
        UnreferencedRefundRequest request{amount, mon};
        result = co_await terminal_->unreferencedRefund(std::move(request));
        lookUp = result.unknown();
    } catch (const PaymentTerminalException& e) {
        result = PaymentResult::fromException(e, mon);
        Json context = opContext;
        context["unknown"] = e.unknown;
        reportFlowFailure(logger_, "TerminalUnreferencedRefundFlow.run refund failed: ", context, e);
        lookUp = e.unknown;
    }
    if (lookUp) {
        qCDebug(lcTerminalFlow).noquote() << "[TerminalUnreferencedRefundFlow] outcome unknown for"
                                          << QString::fromStdString(mon) << "— running ONE lookup, never a re-send";
        try {
            // Looks up by the number of this payout. Sending the refund again could pay the
            // customer twice.
            result = co_await terminal_->queryUnreferencedRefund(mon);
        } catch (const PaymentTerminalException& e) {
            result = unknownLookup(mon);
            reportFlowFailure(logger_, "TerminalUnreferencedRefundFlow.run recovery query failed: ", opContext, e);
        }
    }
    // Runs for an approval from the terminal or from the lookup, and before the marker is cleared,
    // so a stop halfway through the recording still leaves the marker. The callback may be empty.
    if (result.approved() && onApproved) {
        try {
            co_await onApproved(result);
        } catch (...) {
            // The callback may throw anything, and reportFlowFailure takes only a
            // PaymentTerminalException, so the failure's text is wrapped in one.
            const PaymentTerminalException e(obs::failureText(std::current_exception()), true);
            reportFlowFailure(logger_, "TerminalUnreferencedRefundFlow.run onApproved failed: ", opContext, e);
            // The money has left the terminal but nothing records it yet: the marker stays.
            co_return result.copyWith(PaymentOutcome::unknown, TerminalFailureReason::approvalNotRecorded);
        }
    }
    // An unknown outcome keeps the marker, and the check at the start of run() then refuses
    // further refunds until the marker is gone.
    if (result.approved() || result.declined()) {
        store_->clear();
    }
    co_return result;
}

// ---- batch close ----

TerminalBatchCloseFlow::TerminalBatchCloseFlow(std::shared_ptr<PaymentTerminal> terminal,
                                               std::shared_ptr<obs::ObsLogger> logger)
    : terminal_(std::move(terminal)), logger_(std::move(logger)) {}

// Works without marker or lookup: a failure is reported and returned, and nothing is tried again
// here.
QCoro::Task<PaymentResult> TerminalBatchCloseFlow::run() {
    auto self = shared_from_this();
    try {
        // Awaited inside the try, so that a failure during the close reaches the handler below.
        co_return co_await terminal_->batchClose();
    } catch (const PaymentTerminalException& e) {
        reportFlowFailure(logger_, "TerminalBatchCloseFlow.run failed: ",
                          terminalFailureContext({{"unknown", e.unknown}}), e);
        // The text "batch" fills the place of the order number, which a close does not have.
        co_return PaymentResult::fromException(e, "batch");
    }
}

} // namespace glimmerpad::terminal
