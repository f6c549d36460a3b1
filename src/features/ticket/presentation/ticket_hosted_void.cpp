/*
 * Voids one ticket in two stages: a check, then the dialog. checkSale reads the ticket and after
 * it the card reversal holds, and runHostedTicketVoid puts both through paidVoidGate. An enabled
 * gate leads on to openTicketReversal; a refusal becomes an error toast and false. A ticket that
 * can't be read throws to the caller, while holds that can't be read reach the gate as a failed
 * block.
 */
#include "features/ticket/presentation/ticket_hosted_void.h"

#include "core/models/card_reversal_hold_dto.h"
#include "features/card_transactions/data/card_reversal_hold_repository.h"
#include "features/card_transactions/presentation/card_reversal_hold_note.h"
#include "features/ticket/data/ticket_repository.h"
#include "features/ticket/presentation/paid_void_gate.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

#include <exception>
#include <optional>
#include <vector>

namespace glimmerpad::ticket {

namespace {

struct SaleCheck {
    models::TicketWithDetails ticket;
    CardReversalBlockValue block;
};

QCoro::Task<SaleCheck> checkSale(const HostedVoidDeps& deps, std::int64_t ticketId) {
    const ScreenServices& screen = deps.reversal.services;
    SaleCheck out;
    TicketRepository tickets(screen.requireClient());
    auto reading = tickets.fetchTicket(ticketId);
    out.ticket = co_await std::move(reading);
    try {
        card_transactions::CardReversalHoldRepository holds(screen.requireClient());
        auto listing = holds.list();
        const std::vector<models::CardReversalHoldDto> all = co_await std::move(listing);
        // What this device keeps is the base, and hasHold is set afterwards from the list,
        // replacing whatever localPending put there.
        CardReversalBlockState state = deps.localPending ? deps.localPending(ticketId) : CardReversalBlockState{};
        state.hasHold = cardReversalHoldForTicket(all, ticketId).has_value();
        out.block.state = state;
    } catch (...) {
        // Caught here because the ticket is already read: the gate then judges it with an unknown
        // hold state instead of the whole check failing.
        out.block.failed = true;
    }
    co_return out;
}

} // namespace

QCoro::Task<bool> runHostedTicketVoid(HostedVoidDeps deps, std::int64_t ticketId, std::function<void(bool checking)> checking) {
    const ScreenServices& screen = deps.reversal.services;
    if (checking)
        checking(true);
    std::optional<SaleCheck> check;
    std::exception_ptr failure;
    try {
        auto checkingSale = checkSale(deps, ticketId);
        check = co_await std::move(checkingSale);
    } catch (...) {
        failure = std::current_exception();
    }
    if (checking)
        checking(false);
    // Held back until checking(false) has run, so a busy sign also ends on failure. Past this line
    // check has a value.
    if (failure)
        std::rethrow_exception(failure);
    const VoidGate gate = paidVoidGate(check->ticket, deps.primaryUnreachable && deps.primaryUnreachable(), check->block, true);
    if (!gate.enabled) {
        if (screen.toast)
            screen.toast->error(gate.note.value_or(tr3("This sale can't be voided right now. Please try again.",
                                                       "這筆銷售暫時無法作廢，請再試一次。", "这笔销售暂时无法作废，请再试一次。")));
        co_return false;
    }
    auto voiding = openTicketReversal(deps.reversal, ticketId, QStringLiteral("void"));
    const bool voided = co_await std::move(voiding);
    co_return voided;
}

} // namespace glimmerpad::ticket
