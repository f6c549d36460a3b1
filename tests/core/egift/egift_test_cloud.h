/*
 * Implements the EgiftCloud interface on in-memory state that a test fills and reads directly. A
 * deduction or reversal is first recorded, then waits if a gate exists, and only afterwards takes
 * its reply from the queue of its kind. Balance lookups and the onboarding check skip all three
 * steps: they are neither recorded nor held, and answer from the card list and a flag. There is no
 * locking, so the test and the calls are expected to share one thread.
 */
#pragma once

// A scripted e-gift cloud for the ledger's tests: it records every call and answers the replies
// queued for it (a success with a fresh operation id when none is queued). A held gate keeps every
// call waiting until the test opens it.

#include "core/egift/egift_cloud_client.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace glimmerpad::test {

class ScriptedEgiftCloud final : public egift::EgiftCloud {
public:
    struct Call {
        std::string kind;   // "deduct" or "reverse"
        std::int64_t amount = 0;
        bool replay = false;
        std::string key;
        std::string subject;   // the card number, or the deduction's operation id
    };

    std::vector<Call> calls;
    std::deque<egift::EgiftResult> deductReplies;
    std::deque<egift::EgiftResult> reverseReplies;
    bool onboarded = true;

    // Call this before the calls that should wait, since each call looks for the gate once, right
    // after it is recorded. The promise has to be started before it can be finished.
    void hold() {
        gate_ = std::make_unique<QPromise<void>>();
        gate_->start();
    }
    // The finished gate stays in place. Later calls find its future already finished and go
    // straight on, until hold() puts a new one there.
    void open() {
        if (gate_)
            gate_->finish();
    }

    static egift::EgiftResult answer(egift::EgiftOutcome outcome, bool sent, std::optional<std::string> code = {},
                                     std::optional<std::string> operationId = {}) {
        egift::EgiftResult r;
        r.outcome = outcome;
        r.sent = sent;
        r.errorCode = std::move(code);
        r.operationId = std::move(operationId);
        return r;
    }

    QCoro::Task<egift::EgiftBalanceResult> balance(std::string cardNumber) override {
        egift::EgiftBalanceResult out = balanceOf(cardNumber);
        co_return out;
    }
    QCoro::Task<egift::EgiftResult> deduct(std::int64_t amountMinor, std::string cardNumber, bool isReplay,
                                           std::string operationKey) override {
        // Recorded before the wait, so a test can count a call that is still held.
        record("deduct", amountMinor, isReplay, operationKey, cardNumber);
        if (gate_) {
            QFuture<void> waiting = gate_->future();
            co_await waiting;
        }
        // The reply is chosen after the gate opens, so one queued while the call was held is still
        // used.
        co_return next(deductReplies);
    }
    QCoro::Task<egift::EgiftResult> reverse(std::int64_t amountMinor, std::string operationId, bool isReplay,
                                            std::string operationKey, std::string reason) override {
        record("reverse", amountMinor, isReplay, operationKey, operationId);
        lastReason = reason;
        if (gate_) {
            QFuture<void> waiting = gate_->future();
            co_await waiting;
        }
        co_return next(reverseReplies);
    }
    QCoro::Task<bool> isOnboarded() override {
        const bool value = onboarded;
        co_return value;
    }

    // Holds the reason of the latest reversal only; it is not part of the recorded Call.
    std::string lastReason;
    // Cards the balance call knows: number -> (masked, cents, status).
    struct Card {
        std::string masked;
        std::int64_t cents = 0;
        std::string status = "active";
    };
    std::vector<std::pair<std::string, Card>> cards;

    std::size_t count(const std::string& kind) const {
        std::size_t n = 0;
        for (const auto& c : calls)
            n += c.kind == kind;
        return n;
    }

private:
    void record(const char* kind, std::int64_t amount, bool replay, const std::string& key, const std::string& subject) {
        calls.push_back(Call{kind, amount, replay, key, subject});
    }
    egift::EgiftResult next(std::deque<egift::EgiftResult>& queue) {
        if (!queue.empty()) {
            egift::EgiftResult r = queue.front();
            queue.pop_front();
            return r;
        }
        egift::EgiftResult ok;
        ok.outcome = egift::EgiftOutcome::succeeded;
        ok.sent = true;
        // Deductions and reversals share this counter, so the ids differ across both kinds:
        // cloud-op-1, cloud-op-2 and so on. Queued replies do not advance it.
        ok.operationId = "cloud-op-" + std::to_string(++made_);
        // A fixed figure that does not depend on the amount or on the cards list.
        ok.availableBalanceMinor = 5000;
        return ok;
    }
    egift::EgiftBalanceResult balanceOf(const std::string& number) const {
        egift::EgiftBalanceResult out;
        // The first entry with the number wins if a card is listed twice. An unknown number falls
        // through to the error code, with no card set.
        for (const auto& [n, card] : cards)
            if (n == number) {
                out.card = egift::EgiftBalance{card.masked, card.cents, card.status};
                return out;
            }
        out.errorCode = "card_not_found";
        return out;
    }

    std::unique_ptr<QPromise<void>> gate_;
    int made_ = 0;
};

} // namespace glimmerpad::test
