/*
 * Judges failed attempts at recording a card refund and supplies the waits between them.
 * retryTransient in the header drives it: a caught failure goes to isTransientFailure, and while
 * that says yes and a delay is left, waitOn suspends the coroutine before the next run. The
 * refusal check reads a code alone and takes no part in that loop.
 */
#include "features/card_transactions/data/card_reversal_commit.h"

#include "core/network/http/api_error.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <array>
#include <memory>
#include <string_view>

namespace glimmerpad::card_transactions {

CardReversalClock systemCardReversalClock() {
    return [] { return QDateTime::currentDateTime(); };
}

std::vector<std::chrono::milliseconds> cardReversalCommitRetryDelays() {
    return {std::chrono::seconds(1), std::chrono::seconds(2)};
}

bool isTransientFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        // An answer decides by its status before the kind is looked at: 503 is repeated, 409 is
        // not.
        if (e.reply)
            return e.reply->status >= 500;
        return e.kind != network::ApiErrorKind::cancel;
    } catch (...) {
        return false;
    }
}

bool isPermanentCardReversalRefusal(const std::optional<std::string>& code, bool forPackage) {
    if (!code)
        return false;
    static constexpr std::array<std::string_view, 17> kPermanent = {
        "card_used", "card_not_active", "card_adjusted", "card_has_topups", "refund_capacity_exceeded",
        "card_reversal_required", "card_reversal_invalid", "card_reversal_amount_mismatch",
        "card_reversal_orig_mismatch", "idempotency_conflict", "operation_applied_before_restore",
        "operation_needs_review", "mutation_context_changed", "certificate_redeemed", "certificate_not_refundable",
        "certificate_refund_deposit_ticket", "voucher_not_found",
    };
    for (std::string_view permanent : kPermanent)
        if (*code == permanent)
            return true;
    return forPackage && (*code == "card_already_redeemed" || *code == "refund_exceeds_paid");
}

QCoro::Task<> waitOn(utils::TimerFactory timers, std::chrono::milliseconds delay) {
    // QPromise can be moved but not copied, so the callback shares it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    // Held in the coroutine's frame, so the timer lives until the co_await below has resumed.
    std::unique_ptr<utils::Timer> timer = utils::orEventLoopTimers(std::move(timers))();
    timer->start(delay, [promise] { promise->finish(); });
    co_await done;
}

} // namespace glimmerpad::card_transactions
