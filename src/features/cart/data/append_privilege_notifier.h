#pragma once

// The elevation the ticket panel asked for when it loaded a ticket into the cart to add to it. The
// cart keeps it while it works on that ticket and ends it, exactly once, when it no longer does:
// the ticket it adds to changes, the cart empties, or another grant is held.

#include "features/cart/data/cart_notifier.h"
#include "features/staff/data/staff_session_service.h"

#include <QObject>

#include <functional>
#include <optional>

namespace glimmerpad::checkin {

class AppendPrivilegeNotifier : public QObject {
    Q_OBJECT

public:
    using EndGrant = std::function<void(const staff::PrivilegeGrant&)>;
    explicit AppendPrivilegeNotifier(EndGrant endGrant = {}, QObject* parent = nullptr);
    ~AppendPrivilegeNotifier() override;

    // Ends the grant when the cart it follows empties.
    void watch(CartNotifier* cart);
    // The ticket the cart adds to changed: a grant for another ticket ends.
    void appendTargetChanged(std::optional<std::int64_t> ticketId);

    std::optional<staff::PrivilegeGrant> forTicket(std::int64_t ticketId) const;
    void hold(std::int64_t ticketId, staff::PrivilegeGrant grant);
    void end();
    std::optional<std::int64_t> heldTicketId() const { return ticketId_; }

private:
    EndGrant endGrant_;
    std::optional<staff::PrivilegeGrant> grant_;
    std::optional<std::int64_t> ticketId_;
    bool cartEmpty_ = true;
};

} // namespace glimmerpad::checkin
