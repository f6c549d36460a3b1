/*
 * Turns the end of an awaited payout into the dialog's next step, asking whether the dialog is
 * still there only after the wait, since it can go away while the payout runs.
 */
#include "features/ticket/presentation/reversal_dialog_run.h"

namespace glimmerpad::ticket {

QCoro::Task<PayoutDialogNext> runDialogPayout(std::function<QCoro::Task<terminal::RefundPayoutEnd>()> payout,
                                              std::function<bool()> present,
                                              std::function<void(std::exception_ptr)> failed) {
    terminal::RefundPayoutEnd end = terminal::RefundPayoutEnd::stay;
    std::exception_ptr failure;
    try {
        end = co_await payout();
    } catch (...) {
        // Only stored here, because present() has to be asked before failed may tell anyone; a
        // missing failed callback still ends in stay.
        failure = std::current_exception();
    }
    if (!present())
        co_return PayoutDialogNext::gone;
    if (failure) {
        if (failed)
            failed(failure);
        co_return PayoutDialogNext::stay;
    }
    switch (end) {
    case terminal::RefundPayoutEnd::booked:
    case terminal::RefundPayoutEnd::leftPending:
        co_return PayoutDialogNext::close;
    case terminal::RefundPayoutEnd::switchToCash:
        co_return PayoutDialogNext::toCash;
    case terminal::RefundPayoutEnd::stay:
        break;
    }
    co_return PayoutDialogNext::stay;
}

} // namespace glimmerpad::ticket
