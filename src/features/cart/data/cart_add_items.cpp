/*
 * Loads an open ticket into the cart so that items can be added to it, asking for elevation first
 * when the staff member lacks the edit permission. run() handles permission and the life of the
 * grant, and load() moves the append target, fetches the ticket and fills the cart. A grant passes
 * to the privilege notifier only after a successful load; otherwise it is ended here.
 */
#include "features/cart/data/cart_add_items.h"

#include "core/utils/app_language.h"

namespace glimmerpad::checkin {

AppendLineOwners appendLineOwnersOf(const models::TicketWithDetails& ticket, AppLanguage language) {
    AppendLineOwners out;
    out.ticketId = ticket.ticket.id;
    out.owners = models::ticketLineOwners(
        ticket, [language](std::int64_t n) { return tr3(language, "Guest ", "客人 ", "客人 ") + QString::number(n); },
        tr3(language, "Guest", "訪客", "访客"));
    return out;
}

QCoro::Task<bool> CartAddItems::run(std::int64_t ticketId) {
    if (running_)
        co_return false;
    running_ = true;
    // Its destructor clears the flag on every way out, including a refused prompt or an exception,
    // so a later run can start.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{running_};

    std::optional<staff::PrivilegeGrant> grant;
    if (!d_.holds || !d_.holds(Permission::editOrderItems)) {
        if (!d_.askPrivilege)
            co_return false;
        // Whoever approves must also hold the price override the cart offers this staff member.
        PermissionSet also;
        if (d_.holds && d_.holds(Permission::overridePrice))
            also.insert(Permission::overridePrice);
        grant = co_await d_.askPrivilege(Permission::editOrderItems, also, QStringLiteral("/sales"));
        if (!grant)
            co_return false;
    }
    bool loaded = false;
    try {
        loaded = co_await load(ticketId);
    } catch (...) {
        // Until hold() takes it, the grant lives only in this coroutine, so it must end before the
        // error goes on.
        if (grant)
            end(*grant);
        throw;
    }
    if (!grant)
        co_return loaded;
    if (loaded && d_.privilege)
        d_.privilege->hold(ticketId, std::move(*grant));
    else
        end(*grant);
    co_return loaded;
}

void CartAddItems::end(const staff::PrivilegeGrant& grant) const {
    if (d_.endGrant)
        d_.endGrant(grant);
    else
        grant.end();
}

QCoro::Task<bool> CartAddItems::load(std::int64_t ticketId) {
    const std::optional<std::int64_t> before = d_.appendTo ? d_.appendTo() : std::nullopt;
    const auto restore = [&] {
        if (d_.setAppendTo)
            d_.setAppendTo(before);
    };
    // The target moves before the fetch, so a throw or a refused load has to put the earlier one
    // back.
    if (d_.setAppendTo)
        d_.setAppendTo(ticketId);
    bool loaded = false;
    AppendLineOwners owners;
    try {
        models::TicketWithDetails ticket = co_await d_.fetchTicket(ticketId);
        // The owners are read here because the next step moves the ticket away.
        owners = appendLineOwnersOf(ticket, d_.language ? d_.language() : AppLanguage::English);
        loaded = co_await d_.cart->loadFromTicket(std::move(ticket));
    } catch (...) {
        restore();
        throw;
    }
    if (!loaded) {
        restore();
        co_return false;
    }
    if (d_.setLineOwners)
        d_.setLineOwners(std::move(owners));
    if (d_.openSales)
        d_.openSales();
    co_return true;
}

} // namespace glimmerpad::checkin
