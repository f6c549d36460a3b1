#pragma once

// What the refund, the exchange and the void flows share around recording a reversal: one
// idempotency key for every try, the retry question after a lost answer, and a retry only while the
// same staff member is signed in and, until card money has moved, while the panel still shows the
// ticket; the filing of a failed step, the card money given back by hand, and the payout's start.

#include "core/observability/obs_event.h"
#include "features/terminal/presentation/refund_payout.h"
#include "features/ticket/presentation/reversal_card_step.h"
#include "shared/ui/money_commit.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace glimmerpad::ticket {

// What the refund and the void flows are given alike.
struct ReversalFlowPorts {
    CardStepPorts card;
    // The signed-in staff member; a retry goes out only while the same one is signed in.
    std::function<std::optional<std::int64_t>()> actor;
    std::function<QString()> newKey;
    // Staff choose whether to send a write that got no answer again (under the same key).
    std::function<QCoro::Task<bool>(QString message)> askRetry;
    std::function<void(QString kind, QString text)> toast;   // kind: error, warning, success
    std::function<void(obs::ObsEventDraft)> report;
    // The panel's operation log (action, sentence, cents); a failure to write it is swallowed.
    std::function<void(std::string action, QString sentence, std::optional<std::int64_t> amountCents)> operation;
};

struct ReversalCommitGuard {
    std::function<bool()> showing;
    std::function<std::optional<std::int64_t>()> signedIn;   // none: nobody is checked
    std::optional<std::int64_t> actor;                       // who started the commit
    bool cardMoved = false;                                  // the terminal already moved money
    std::function<QCoro::Task<bool>(QString)> askRetry;      // none: never retried
    QString question;
    bool askOnlyWhileShowing = false;
};

// The guard of a refund's or a void's record over its card step.
ReversalCommitGuard reversalCommitGuard(const ReversalFlowPorts& ports, std::optional<std::int64_t> actor, bool cardMoved,
                                        QString question);

// Files a failed step of a reversal under its reason: an error, or a warning for a refusal (409)
// while no money moved; `extra` joins the context.
void reportReversalFailure(const std::function<void(obs::ObsEventDraft)>& report, const std::string& reason,
                           std::int64_t ticketId, std::exception_ptr error, bool moneyRisk,
                           const nlohmann::ordered_json& extra = nlohmann::ordered_json::object());

// Card money went back on the terminal and nothing recorded it.
QString recordingFailedAfterCardText();
// The record of a refund or a void failed after card money moved: filed as money at risk under
// `reason`, and staff are told even once the panel is gone.
void tellRecordFailedAfterCard(const ReversalFlowPorts& ports, const std::string& reason, std::int64_t ticketId,
                               std::exception_ptr error);
// A retried record whose outcome the primary could not tell.
QString recordUnconfirmedText();

// Files the card money no single card sale covers and, while the panel shows the ticket, has staff
// acknowledge the instruction to give it back by hand.
QCoro::Task<> tellCardsByHand(CardStepPorts card, std::function<void(obs::ObsEventDraft)> report, std::int64_t ticketId,
                              CardsByHand byHand, bool isVoid);

// The payout block of a reversal preview as the payout choice and driver take it.
RefundPayoutPreview payoutPreviewOf(const models::RefundPayoutPreview& p);

// A payout from the dialog may start: the panel still shows the ticket and this device has a payout
// driver (staff are told when it has none).
bool payoutMayStart(const std::function<bool()>& showing, bool hasDriver,
                    const std::function<void(QString kind, QString text)>& toast);

template <class T>
QCoro::Task<T> commitReversalUnderOneKey(ReversalCommitGuard guard, std::function<std::string()> makeKey,
                                         std::function<QCoro::Task<T>(std::string key)> commit) {
    MoneyCommitSteps<T> steps;
    steps.makeKey = std::move(makeKey);
    steps.commit = std::move(commit);
    steps.ask = [guard](std::exception_ptr) {
        return [](std::decay_t<decltype(guard)> guard) -> QCoro::Task<bool> {
            if (!guard.askRetry || (guard.askOnlyWhileShowing && !guard.showing()))
                co_return false;
            co_return co_await guard.askRetry(guard.question);
        }(guard);
    };
    steps.mayContinue = [guard] {
        const bool sameStaff = !guard.signedIn || guard.signedIn() == guard.actor;
        return sameStaff && (guard.cardMoved || guard.showing());
    };
    co_return co_await commitUnderOneKey(std::move(steps));
}

} // namespace glimmerpad::ticket
