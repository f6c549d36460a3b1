/*
 * Collects the cart's open-price service lines and lets checkout go on at once when each already
 * has its price decided. Otherwise the lines go to the confirm port together with a write
 * callback, and that port's answer becomes the result. The callback changes a line not yet on a
 * ticket in the cart alone; for a written line it changes the ticket first, then mirrors the price
 * into the cart. The cart is held weakly and checked again after suspensions, since it may be
 * destroyed meanwhile.
 */
#include "features/cart/presentation/cart_open_price_gate.h"

#include <QPointer>

namespace glimmerpad::checkin {

QCoro::Task<bool> passCartOpenPriceGate(CartNotifier& cartRef, CartOpenPriceGatePorts ports) {
    QPointer<CartNotifier> cart(&cartRef);
    std::vector<CartItem> lines;
    std::vector<OpenPriceGateLine> gateLines;
    bool undecided = false;
    for (const auto& i : cart->state()->items) {
        if (i.kind != CartItemKind::service || !i.service || !isOpenPriceType(i.service->priceType) ||
            i.redeemPackageId || i.voucherId)
            continue;
        OpenPriceGateLine g;
        g.lineKey = static_cast<int>(i.id);
        g.label = i.service->name;
        g.groupKey = static_cast<int>(i.service->id);
        // Only a decided line carries an amount, and that amount later makes changing it need
        // approval.
        if (needsOpenPriceDecision(i.service->priceType, i.unitPrice().dollars(), i.customPrice.has_value()))
            undecided = true;
        else
            g.amount = i.unitPrice();
        lines.push_back(i);
        gateLines.push_back(g);
    }
    if (!undecided)
        co_return true;
    // Shared because the callback is copied, yet its writes must be readable here once the dialog
    // ends.
    auto changed = std::make_shared<std::set<std::int64_t>>();
    auto apply = [cart, lines, ports, changed](OpenPriceGateLine gate, Money price,
                                               std::shared_ptr<OpenPriceWriteRun> run) {
        // Everything is passed as parameters, which the coroutine frame keeps; captures would die
        // with the closure while the coroutine is suspended.
        return [](std::decay_t<decltype(cart)> cart, std::decay_t<decltype(lines)> lines,
                  std::decay_t<decltype(ports)> ports, std::decay_t<decltype(changed)> changed, OpenPriceGateLine gate,
                  Money price, std::shared_ptr<OpenPriceWriteRun> run) -> QCoro::Task<bool> {
            const CartItem* line = nullptr;
            for (const auto& l : lines)
                if (l.id == gate.lineKey)
                    line = &l;
            if (!line || !cart)
                co_return false;
            const auto ticket = ports.serverTicketOf ? ports.serverTicketOf(*line) : std::nullopt;
            const bool written = line->ticketLineId && ticket;
            // A first price on an unwritten line skips approval; changing one already set at 40
            // needs it.
            if (written || gate.amount) {
                const bool approved = co_await approveOpenPriceWrite(run, ports.approval);
                if (!approved || !cart)
                    co_return false;
            }
            const std::int64_t id = line->id;
            std::vector<std::int64_t> ids(1, id);
            if (!written) {
                const bool ok = co_await cart->overrideItemPrice(ids, price);
                co_return ok;
            }
            try {
                co_await ports.overrideServiceLinePrice(*ticket, *line->ticketLineId, price, run->actionToken);
            } catch (...) {
                if (ports.priceWriteFailed)
                    ports.priceWriteFailed(std::current_exception());
                co_return false;
            }
            // Recorded before the cart commit, so the ticket counts as changed even if that commit
            // doesn't end as quoted.
            changed->insert(*ticket);
            if (!cart)
                co_return false;
            std::function<void(CartNotifier&)> mirror = [ids, price](CartNotifier& c) {
                c.overrideItemPrice(ids, price);
            };
            const auto commit = co_await cart->commitServerWritten(mirror);
            co_return commit == ServerWrittenCommit::quoted;
        }(cart, lines, ports, changed, std::move(gate), std::move(price), std::move(run));
    };
    const bool answer = co_await ports.confirm(gateLines, apply);
    if (!cart)
        co_return false;
    // Reported even when the answer is false, as prices already written stay on their tickets.
    if (!changed->empty() && ports.ticketsChanged)
        ports.ticketsChanged(*changed);
    co_return answer;
}

} // namespace glimmerpad::checkin
