/*
 * Carries one press of a refund through a chain of coroutines over a shared run object. A stored
 * record is settled first, and a new refund starts only when that step answers true. A new refund
 * fixes one hold key, chooses between terminal and by hand, moves the card money, saves a record
 * of the approval and then books. The run holds the product's ports and the elevation token, which
 * the steps read, renew or drop. Until money has moved, a declined question or elevation ends the
 * run; after a terminal approval it goes on to the booking, and a failed booking leaves the record
 * standing unless staff discard it.
 */
#include "features/card_transactions/presentation/card_refund_run.h"

#include "core/network/http/api_error.h"
#include "core/utils/detach.h"
#include "core/utils/elevation_freshness.h"
#include "features/card_transactions/presentation/card_refund_texts.h"

#include <stdexcept>
#include <utility>

namespace glimmerpad::card_transactions {

namespace {

// Exceptions from the report port are swallowed, because reports are made in the middle of money
// steps and a throw here would skip the saving, clearing or booking that follows.
void cardRefundReport(const CardRefundRun& run, CardRefundEvent event, std::exception_ptr failure,
                      obs::ObsSeverity severity, CardRefundReportFacts facts = {}) {
    if (!run.ports.report)
        return;
    try {
        run.ports.report(event, std::move(failure), severity, facts);
    } catch (...) {
    }
}

// The text is built only when it will be shown, so an empty text function or a closed screen
// simply means no toast.
void cardRefundToastError(const CardRefundRun& run, const std::function<QString()>& text) {
    if (run.mounted() && run.ports.toastError && text)
        run.ports.toastError(text());
}

// A product's refusalOf replaces the 409 rule entirely, even when it answers none. By default a
// 409 yields its reply code, while a 500 yields none and so is not treated as a refusal.
std::optional<std::string> cardRefundRefusal(const CardRefundRun& run, const std::exception_ptr& failure) {
    if (run.ports.refusalOf)
        return run.ports.refusalOf(failure);
    if (network::replyStatus(failure) != 409)
        return std::nullopt;
    return network::replyCode(failure);
}

// One attempt; 409 "operation_already_applied" counts as booked.
QCoro::Task<std::optional<Money>> cardRefundSendOnce(
    std::function<QCoro::Task<std::optional<Money>>(std::optional<std::string>)> send, std::optional<std::string> token) {
    try {
        // send is a by-value parameter, so this frame keeps the callable and its captures alive
        // while the attempt is suspended.
        auto sending = send(std::move(token));
        const std::optional<Money> booked = co_await std::move(sending);
        co_return booked;
    } catch (const network::ApiError& e) {
        // Any other error leaves this coroutine unchanged, so that the retry around it can judge
        // it.
        if (!(e.reply && e.reply->status == 409 && e.errorCode() == "operation_already_applied"))
            throw;
    }
    // Reached only after the 409 for a refund that was already booked. The empty amount means
    // success without a figure, not failure.
    co_return std::nullopt;
}

// The steps run in this order so that the refusal is on the record before any dialog waits:
// report, save the refusal, show the message, discard if chosen, then tell the product it was
// refused.
QCoro::Task<> cardRefundFailedAfterCard(CardRefundRunPtr run, std::exception_ptr failure, CardRefundBooking booking) {
    CardRefundReportFacts facts;
    facts.reference = booking.reference;
    cardRefundReport(*run, CardRefundEvent::commitAfterCard, failure, obs::ObsSeverity::error, facts);
    const std::optional<std::string> refusal = cardRefundRefusal(*run, failure);
    if (booking.record && refusal) {
        try {
            // If this save fails, the run only warns and still shows the message, since staff must
            // learn that the card money went back.
            run->ports.records->save(booking.record->withRefusal(*refusal));
        } catch (...) {
            cardRefundReport(*run, CardRefundEvent::recordSave, std::current_exception(), obs::ObsSeverity::warning);
        }
    }
    if (!run->mounted())
        co_return;
    const QString text = run->ports.texts.commitFailed
                             ? run->ports.texts.commitFailed(booking.reference, booking.record.has_value(), refusal, failure)
                             : QString();
    // Discard is offered only for a refusal that can no longer succeed. After a timeout, for
    // example, there is no refusal, so the record stays available for another booking.
    const bool canDiscard = booking.record && refusal &&
                            isPermanentCardReversalRefusal(*refusal, run->ports.kind == CardRefundKind::package);
    bool discard = false;
    if (run->ports.commitFailed) {
        auto showing = run->ports.commitFailed(text, canDiscard);
        discard = co_await std::move(showing);
    }
    // The dialog's answer counts only when discard was offered, and the screen is checked again
    // because it may have closed while the dialog waited.
    if (discard && canDiscard && run->mounted()) {
        auto discarding = discardCardRefund(run, booking.record);
        co_await std::move(discarding);
    }
    if (refusal && run->ports.refused)
        run->ports.refused();
}

// When the holdTicket port is set its answer is final: none means no release, even if the record
// names a ticket.
void cardRefundReleaseHold(const CardRefundRunPtr& run, const PendingCardRefund& record) {
    const std::optional<std::int64_t> ticket =
        run->ports.holdTicket ? run->ports.holdTicket(record) : record.ticketId;
    if (!ticket || !run->ports.releaseHold)
        return;
    auto releasing = run->ports.releaseHold(QString::fromStdString(record.idempotencyKey), *ticket);
    // The release is not awaited, and the weak pointer keeps its failure handler from prolonging
    // the run. A failure that arrives after the run has gone is not reported.
    const std::weak_ptr<CardRefundRun> weak = run;
    utils::detach(std::move(releasing), [weak](std::exception_ptr failure) {
        if (const CardRefundRunPtr r = weak.lock())
            cardRefundReport(*r, CardRefundEvent::holdRelease, std::move(failure), obs::ObsSeverity::warning);
    });
}

} // namespace

// The coroutines take this pointer by value, so the run outlives a caller that lets go of it while
// a step is suspended.
CardRefundRunPtr makeCardRefundRun(CardRefundPorts ports) {
    auto run = std::make_shared<CardRefundRun>();
    run->ports = std::move(ports);
    return run;
}

QCoro::Task<bool> elevateCardRefund(CardRefundRunPtr run) {
    if (!run->mounted() || !run->ports.elevate)
        co_return false;
    auto asking = run->ports.elevate();
    const CardRefundElevation granted = co_await std::move(asking);
    if (!granted.granted)
        co_return false;
    // The token is stored even if the screen has closed meanwhile and the answer is false. A grant
    // without a token leaves this empty, and freshCardRefund then never asks again.
    run->token = granted.token;
    run->elevatedAt = run->now();
    co_return run->mounted();
}

QCoro::Task<bool> permitCardRefund(CardRefundRunPtr run) {
    if (!run->mounted())
        co_return false;
    // Staff with the privilege of their own get no token, so their bookings are sent with an empty
    // one.
    if (run->ports.permitted && run->ports.permitted())
        co_return true;
    const bool granted = co_await elevateCardRefund(run);
    co_return granted;
}

QCoro::Task<bool> freshCardRefund(CardRefundRunPtr run) {
    // Only a token the run holds can age. One granted at 10:00 is asked for again at 10:04, and a
    // declined renewal answers false, which stops the caller before money moves.
    if (run->token && !utils::isElevationFresh(run->elevatedAt, run->now())) {
        const bool renewed = co_await elevateCardRefund(run);
        co_return renewed;
    }
    co_return run->mounted();
}

QCoro::Task<> bookCardRefund(CardRefundRunPtr run, CardRefundBooking booking) {
    const auto send = booking.send;
    // The token is read once and copied, so each retry sends the same one.
    const std::optional<std::string> token = run->token;
    std::function<QCoro::Task<std::optional<Money>>()> attempt = [send, token] { return cardRefundSendOnce(send, token); };
    std::optional<Money> refunded;
    std::exception_ptr failure;
    try {
        auto retrying = retryTransient<std::optional<Money>>(std::move(attempt), run->ports.retryDelays, run->ports.timers);
        refunded = co_await std::move(retrying);
    } catch (...) {
        // co_await is not allowed inside a catch block, so the exception is carried out and
        // handled below.
        failure = std::current_exception();
    }
    if (failure && booking.cardReversed) {
        auto failing = cardRefundFailedAfterCard(run, failure, std::move(booking));
        co_await std::move(failing);
        co_return;
    }
    if (failure) {
        // No card money went back through the terminal here, so there is no record to keep and the
        // product's own handler decides what to say.
        if (booking.failed) {
            auto failing = booking.failed(failure);
            co_await std::move(failing);
        }
        co_return;
    }
    if (booking.cardReversed) {
        try {
            if (run->ports.records)
                run->ports.records->clear(run->ports.kind, run->ports.id);
        } catch (...) {
            // The refund is booked even if its record could not be removed, so this is a warning
            // and the steps below still run.
            cardRefundReport(*run, CardRefundEvent::recordClear, std::current_exception(), obs::ObsSeverity::warning);
        }
    }
    if (booking.keptMarker && run->ports.clearKeptMarker)
        run->ports.clearKeptMarker(*booking.keptMarker);
    // Called whether or not the screen is still shown. The amount is empty when the primary named
    // none or had already applied the refund.
    if (booking.booked)
        booking.booked(refunded);
}

// True means no stored record stands in the way, or there is no store. Every path that finds a
// record, readable or not, answers false, even after it was booked or discarded, so one press
// never both settles an old refund and starts a new one.
QCoro::Task<bool> settleStoredCardRefund(CardRefundRunPtr run,
                                         std::function<CardRefundBooking(const PendingCardRefund& record)> bookingOf) {
    const CardRefundPorts& p = run->ports;
    if (!p.records)
        co_return true;
    if (const std::optional<PendingCardRefund> record = p.records->read(p.kind, p.id, p.belongs)) {
        const CardRefundPrompt prompt =
            p.texts.recordPrompt ? p.texts.recordPrompt(*record, run->now()) : CardRefundPrompt();
        if (!p.askRecord)
            co_return false;
        auto asking = p.askRecord(prompt.text, prompt.canDiscard, p.texts.recordLabel());
        const CardRefundRecordChoice choice = co_await std::move(asking);
        if (!run->mounted())
            co_return false;
        // A discard that the prompt did not offer falls through to the next check and ends the run
        // without touching the record.
        if (choice == CardRefundRecordChoice::discard && prompt.canDiscard) {
            auto discarding = discardCardRefund(run, *record);
            co_await std::move(discarding);
            co_return false;
        }
        if (choice != CardRefundRecordChoice::record)
            co_return false;
        const bool allowed = co_await permitCardRefund(run);
        if (!allowed)
            co_return false;
        auto booking = bookCardRefund(run, bookingOf(*record));
        co_await std::move(booking);
        co_return false;
    }
    if (!p.records->hasUnreadable(p.kind, p.id, p.belongs))
        co_return true;
    if (!p.askRecord)
        co_return false;
    const std::optional<QString> noLabel;
    // Without a record label the dialog has nothing to book: an unreadable record can only be
    // discarded or left alone.
    auto asking = p.askRecord(p.texts.unreadable ? p.texts.unreadable() : QString(), true, noLabel);
    const CardRefundRecordChoice choice = co_await std::move(asking);
    if (choice == CardRefundRecordChoice::discard && run->mounted()) {
        auto discarding = discardCardRefund(run, std::nullopt);
        co_await std::move(discarding);
    }
    co_return false;
}

// The order matters: the record is removed first, and the hold is given back only once that has
// succeeded. An empty record stands for an unreadable one, which has no ticket to release.
QCoro::Task<> discardCardRefund(CardRefundRunPtr run, std::optional<PendingCardRefund> record) {
    const CardRefundPorts& p = run->ports;
    if (!run->mounted() || !p.confirm)
        co_return;
    const QString label = p.texts.discardLabel();
    const QString warning = p.texts.discardWarning ? p.texts.discardWarning() : QString();
    auto confirming = p.confirm(label, warning, label, p.texts.discardIcon);
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed || !run->mounted())
        co_return;
    if (!(p.permitted && p.permitted())) {
        const bool granted = co_await elevateCardRefund(run);
        // The privilege only authorises the discard: its token goes unused.
        run->token.reset();
        // Token and time are dropped together, granted or not, including a token the run held
        // before. A false answer also covers a screen closed during the dialog, and the record
        // then stays.
        run->elevatedAt.reset();
        if (!granted)
            co_return;
    }
    try {
        if (p.records)
            p.records->clear(p.kind, p.id);
    } catch (...) {
        cardRefundReport(*run, CardRefundEvent::recordDiscard, std::current_exception(), obs::ObsSeverity::error);
        cardRefundToastError(*run, p.texts.failed);
        // The record still stands and can be booked later, so its hold must not be released.
        co_return;
    }
    if (record)
        cardRefundReleaseHold(run, *record);
    CardRefundReportFacts facts;
    facts.reference = record ? record->reference() : QString();
    facts.unreadable = !record;
    if (p.discardedStep) {
        try {
            p.discardedStep(facts);
        } catch (...) {
        }
    }
    cardRefundReport(*run, CardRefundEvent::recordDiscarded, nullptr, obs::ObsSeverity::warning, facts);
    if (run->mounted() && p.toastWarning && p.texts.discarded)
        p.toastWarning(p.texts.discarded());
}

// The result starts with proceed false, so every early return tells startCardRefund to stop
// without booking.
QCoro::Task<CardRefundMoved> moveCardRefund(CardRefundRunPtr run, CardRefundMove move) {
    CardRefundMoved moved;
    const bool fresh = co_await freshCardRefund(run);
    if (!fresh || !move.drive)
        co_return moved;
    CardRefundDrive drive;
    std::exception_ptr failure;
    try {
        auto driving = move.drive();
        drive = co_await std::move(driving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        cardRefundReport(*run, CardRefundEvent::terminal, failure, obs::ObsSeverity::error);
        cardRefundToastError(*run, run->ports.texts.terminalFailed);
        co_return moved;
    }
    if (!drive.proceed)
        co_return moved;
    // This counts only when the step also said proceed. The elevation is checked again because the
    // card step may have outlasted it.
    if (drive.noTerminalOrSale) {
        const bool freshAgain = co_await freshCardRefund(run);
        if (!freshAgain || !run->ports.confirm)
            co_return moved;
        const CardRefundTexts& t = run->ports.texts;
        const QString text = t.byHand ? t.byHand(move.amount) : QString();
        auto confirming = run->ports.confirm(t.byHandTitle(), text, t.byHandLabel(), QStringLiteral("undo"));
        // Staff refunded the card by hand: it is recorded whatever became of the screen since.
        const bool refundedByHand = co_await std::move(confirming);
        moved.proceed = refundedByHand;
        moved.byHand = refundedByHand;
        co_return moved;
    }
    // The run proceeds even without a reversal; the booking then goes out as one with no card
    // money at stake.
    moved.proceed = true;
    moved.cardReversal = drive.cardReversal;
    moved.keptMarker = drive.keptMarker;
    if (!moved.cardReversal || !move.record)
        co_return moved;
    PendingCardRefund record = move.record(*moved.cardReversal);
    // The run stamps kind and id itself, so the record is saved under the same pair that
    // bookCardRefund and discardCardRefund later clear.
    record.kind = run->ports.kind;
    record.id = run->ports.id;
    record.savedAt = run->now();
    try {
        // Thrown inside the try so that a missing store takes the same path as a failed save:
        // reported as an error, while the booking still follows because the money has moved.
        if (!run->ports.records)
            throw std::logic_error("no pending record store");
        run->ports.records->save(record);
        // Set only after save returned, so a record here means one was written.
        moved.record = record;
    } catch (...) {
        cardRefundReport(*run, CardRefundEvent::recordSave, std::current_exception(), obs::ObsSeverity::error);
    }
    // The record stands for the approval now; without one the marker stays until booked.
    if (moved.record && moved.keptMarker && run->ports.clearKeptMarker) {
        run->ports.clearKeptMarker(*moved.keptMarker);
        // Emptied so that the booking does not clear the same marker a second time.
        moved.keptMarker.reset();
    }
    co_return moved;
}

namespace {

struct CardRefundPath {
    bool byHand = false;
    // Empty also when no lookup was made, so the card step must cope without a sale.
    std::optional<CardRefundSale> sale;
};

// By hand without a sale ticket or a terminal, where the primary says the terminal cannot reverse
// the sale, or without a card sale that covers the card part. None when the journal cannot tell
// (reported and told).
QCoro::Task<std::optional<CardRefundPath>> cardRefundPathOf(CardRefundRunPtr run, const CardRefundSteps& steps,
                                                            CardRefundPlan plan) {
    // steps is a reference held across suspension. It stays valid because startCardRefund owns the
    // steps in its own frame and awaits this task.
    CardRefundPath path;
    if (!plan.ticketId || !steps.hasTerminal || !steps.hasTerminal()) {
        path.byHand = true;
        co_return path;
    }
    // The primary's word settles the path without a journal lookup, unless the product wants the
    // sale in any case.
    if (plan.reversible && !steps.saleAlways) {
        path.byHand = !*plan.reversible;
        co_return path;
    }
    if (!steps.saleForTicket) {
        path.byHand = true;
        co_return path;
    }
    std::exception_ptr failure;
    try {
        auto looking = steps.saleForTicket(*plan.ticketId);
        path.sale = co_await std::move(looking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        cardRefundReport(*run, CardRefundEvent::cardSale, failure, obs::ObsSeverity::warning);
        cardRefundToastError(*run, run->ports.texts.saleLookupFailed);
        co_return std::nullopt;
    }
    // Whole cents: a sale of 49.996 reads 50.00 and covers a card part of 50.00; 49.994 does not.
    const std::optional<CardRefundSale>& sale = path.sale;
    // The primary's word, when given, outranks the amounts. With none, a sale of 30.00 against a
    // card part of 45.00 compares 3000 with 4500 cents and goes by hand; with a word of true the
    // same sale goes to the terminal.
    path.byHand = !sale || sale->merchantOrderNo.empty() ||
                  !plan.reversible.value_or(sale->amount.cents() >= plan.card.cents());
    co_return path;
}

} // namespace

QCoro::Task<> startCardRefund(CardRefundRunPtr run, CardRefundSteps steps) {
    const bool allowed = co_await permitCardRefund(run);
    if (!allowed)
        co_return;
    // One key serves the whole run: preparation, payout, card step, record and booking all receive
    // it, which ties a later retry to the same refund.
    const QString holdKey = steps.newKey ? steps.newKey() : QString::fromStdString(obs::newUuid());
    auto preparing = steps.prepare(holdKey);
    const std::optional<CardRefundPlan> plan = co_await std::move(preparing);
    if (!plan || !run->mounted())
        co_return;
    // A refund without a card part skips the path choice and the terminal, and byHand stays false.
    const bool cardPart = plan->card.isPositive();
    CardRefundPath path;
    if (cardPart) {
        auto deciding = cardRefundPathOf(run, steps, *plan);
        const std::optional<CardRefundPath> decided = co_await std::move(deciding);
        if (!decided || !run->mounted())
            co_return;
        path = *decided;
    }
    bool byHand = path.byHand;
    // By-hand refunds renew here, before the last question, because the check after that question
    // is skipped for them.
    if (steps.freshFirst || byHand) {
        const bool fresh = co_await freshCardRefund(run);
        if (!fresh)
            co_return;
    }
    if (steps.payout) {
        auto paying = steps.payout(holdKey, byHand);
        const bool paid = co_await std::move(paying);
        // The payout took over the refund, so nothing is booked here.
        if (paid)
            co_return;
    }
    if (steps.confirm) {
        auto confirming = steps.confirm(byHand);
        const bool confirmed = co_await std::move(confirming);
        if (!confirmed)
            co_return;
    }
    // The questions above may have taken minutes, so the elevation is checked again just before
    // the terminal or the booking.
    if (!byHand) {
        const bool fresh = co_await freshCardRefund(run);
        if (!fresh)
            co_return;
    }
    CardRefundMoved moved;
    if (cardPart && !byHand) {
        CardRefundMove move;
        move.amount = plan->card;
        // The callables are copied into the lambdas, along with the key and the sale. Without a
        // drive the move answers not to proceed, and the run ends.
        const auto drive = steps.drive;
        const std::optional<CardRefundSale> sale = path.sale;
        if (drive)
            move.drive = [drive, holdKey, sale] { return drive(holdKey, sale); };
        const auto record = steps.record;
        if (record)
            move.record = [record, holdKey](const nlohmann::ordered_json& cardReversal) { return record(holdKey, cardReversal); };
        auto moving = moveCardRefund(run, std::move(move));
        moved = co_await std::move(moving);
        if (!moved.proceed)
            co_return;
        // The card step may have found no terminal or sale, so a refund that started for the
        // terminal can be booked as by hand.
        byHand = moved.byHand;
    }
    // Money that went through the terminal is booked whatever became of the screen since.
    if (!moved.cardReversal && !run->mounted() && !(byHand && steps.bookByHandWhenGone))
        co_return;
    if (!steps.booking)
        co_return;
    CardRefundBooking booking = steps.booking(holdKey, moved.cardReversal, byHand);
    // The run overwrites these fields, whatever the product set. cardReversed decides how a
    // failure is handled, so it must follow the actual reversal.
    booking.cardReversed = moved.cardReversal.has_value();
    booking.record = moved.record;
    booking.keptMarker = moved.keptMarker;
    auto committing = bookCardRefund(run, std::move(booking));
    co_await std::move(committing);
}

// When a stored record was found, or no steps were given, the press ends after the settling and
// steps is never used.
QCoro::Task<> runCardRefund(CardRefundRunPtr run, std::function<CardRefundBooking(const PendingCardRefund& record)> stored,
                            std::optional<CardRefundSteps> steps) {
    const bool open = co_await settleStoredCardRefund(run, std::move(stored));
    if (!open || !steps)
        co_return;
    auto refunding = startCardRefund(run, std::move(*steps));
    co_await std::move(refunding);
}

} // namespace glimmerpad::card_transactions
