/*
 * Keeps one privilege grant paired with the id of its ticket. The cart's state changes, a new
 * append target, a newer grant and destruction all lead to end(), which clears the pair and passes
 * the grant to the callback, or does nothing when no grant is held.
 */
#include "features/cart/data/append_privilege_notifier.h"

namespace glimmerpad::checkin {

AppendPrivilegeNotifier::AppendPrivilegeNotifier(EndGrant endGrant, QObject* parent)
    : QObject(parent), endGrant_(std::move(endGrant)) {
    if (!endGrant_)
        endGrant_ = [](const staff::PrivilegeGrant& grant) { grant.end(); };
}

AppendPrivilegeNotifier::~AppendPrivilegeNotifier() {
    end();
}

void AppendPrivilegeNotifier::watch(CartNotifier* cart) {
    cartEmpty_ = cart->state()->items.empty();
    connect(cart, &CartNotifier::stateChanged, this, [this, cart] {
        const bool empty = cart->state()->items.empty();
        // Only the step from filled to empty counts, so a state change on a cart that was already
        // empty leaves the grant held.
        const bool emptied = empty && !cartEmpty_;
        cartEmpty_ = empty;
        if (emptied)
            end();
    });
}

void AppendPrivilegeNotifier::appendTargetChanged(std::optional<std::int64_t> ticketId) {
    // With a grant for ticket 7, a target of 8 or none ends it, and 7 keeps it.
    if (ticketId_ && ticketId != ticketId_)
        end();
}

std::optional<staff::PrivilegeGrant> AppendPrivilegeNotifier::forTicket(std::int64_t ticketId) const {
    if (ticketId_ && *ticketId_ == ticketId)
        return grant_;
    return std::nullopt;
}

void AppendPrivilegeNotifier::hold(std::int64_t ticketId, staff::PrivilegeGrant grant) {
    // Storing over the old grant would lose it without a call to endGrant_.
    end();
    grant_ = std::move(grant);
    ticketId_ = ticketId;
}

void AppendPrivilegeNotifier::end() {
    if (!grant_)
        return;
    // Cleared first: ending the grant may notify listeners that read this notifier.
    const staff::PrivilegeGrant ending = *grant_;
    grant_.reset();
    ticketId_.reset();
    endGrant_(ending);
}

} // namespace glimmerpad::checkin
