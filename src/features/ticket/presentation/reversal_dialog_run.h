#pragma once

// What the refund and the exchange dialogs share around the payout they hand to their flow: the wait,
// a payout that fails instead of ending, what its end does to the dialog, and closing once.

#include "core/utils/timer.h"
#include "features/terminal/presentation/refund_payout_driver.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace glimmerpad::ticket {

// After a payout: the dialog went away meanwhile, closes without an answer (the flow recorded or
// parked the reversal), stays open, or stays open with cash chosen.
enum class PayoutDialogNext { gone, close, stay, toCash };

// Awaits the payout. A payout that throws unlocks the dialog like one that ended `stay`, after
// `failed` has told staff and filed it; nothing is told once the dialog is gone (`present` false).
QCoro::Task<PayoutDialogNext> runDialogPayout(std::function<QCoro::Task<terminal::RefundPayoutEnd>()> payout,
                                              std::function<bool()> present,
                                              std::function<void(std::exception_ptr)> failed);

// Closes a dialog once: stops its pending preview wait and keeps its answer. False when it was
// closed already.
template <class Result>
bool closeDialogOnce(bool& closed, utils::Timer& previewTimer, bool& previewTimerPending, std::optional<Result>& kept,
                     std::optional<Result> answer) {
    if (closed)
        return false;
    closed = true;
    previewTimer.stop();
    previewTimerPending = false;
    kept = std::move(answer);
    return true;
}

} // namespace glimmerpad::ticket
