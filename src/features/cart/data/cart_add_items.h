#pragma once

// "Add Items" of an open ticket: the ticket is loaded into the cart to add to it. A staff member
// without the right to edit orders gets a manager's elevation first; the cart holds it for as
// long as it works on that ticket (AppendPrivilegeNotifier), so the lines added later are written
// under it, and ends it when it no longer does.

#include "core/utils/app_language.h"
#include "features/cart/data/append_privilege_notifier.h"
#include "features/cart/data/cart_notifier.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace glimmerpad::checkin {

// The ticket's customer and its booking's guests, worded in the language given.
AppendLineOwners appendLineOwnersOf(const models::TicketWithDetails& ticket, AppLanguage language);

class CartAddItems {
public:
    struct Deps {
        CartNotifier* cart = nullptr;
        AppendPrivilegeNotifier* privilege = nullptr;
        std::function<bool(Permission)> holds;
        // The PIN prompt for the permission (the approver must also hold `also`); none when refused.
        std::function<QCoro::Task<std::optional<staff::PrivilegeGrant>>(Permission, PermissionSet also, QString route)>
            askPrivilege;
        std::function<QCoro::Task<models::TicketWithDetails>(std::int64_t ticketId)> fetchTicket;
        std::function<std::optional<std::int64_t>()> appendTo;
        std::function<void(std::optional<std::int64_t>)> setAppendTo;
        // Opens the sales screen on the loaded cart.
        std::function<void()> openSales;
        // The loaded ticket's line owners, for the rows of the lines added to it.
        std::function<void(AppendLineOwners)> setLineOwners;
        // The language their labels are worded in; English when none.
        std::function<AppLanguage()> language;
        // Ends a grant the cart did not keep; the grant's own end() when none.
        std::function<void(const staff::PrivilegeGrant&)> endGrant;
    };
    explicit CartAddItems(Deps deps) : d_(std::move(deps)) {}

    // True when the ticket is in the cart; a second call while one runs answers false at once.
    // A failure ends the elevation asked for it, puts the append target back and goes on.
    QCoro::Task<bool> run(std::int64_t ticketId);
    bool running() const { return running_; }

private:
    QCoro::Task<bool> load(std::int64_t ticketId);
    void end(const staff::PrivilegeGrant& grant) const;

    Deps d_;
    bool running_ = false;
};

} // namespace glimmerpad::checkin
