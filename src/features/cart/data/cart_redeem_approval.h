#pragma once

// Redeeming a certificate on a service line needs editOrderItems. Staff without it get a manager's
// one-off approval; its token is kept for a short while and goes with the redemption writes only.

#include "features/cart/data/cart_model.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::checkin {

struct RedeemApproval {
    bool ok = true;
    std::optional<std::string> token;
};

// The approval token and when it was given. It stays usable for 180 s, so that a hold and the
// writes that follow it do not ask a manager twice.
class RedeemApprovalHolder {
public:
    static constexpr qint64 lifeSeconds = 180;

    void store(const QDateTime& at, std::string token);
    std::optional<std::string> freshToken(const QDateTime& now) const;
    void clear();

private:
    std::optional<QDateTime> at_;
    std::optional<std::string> token_;
};

struct RedeemApprovalPorts {
    // The signed-in staff member holds editOrderItems (their own token goes with the requests).
    std::function<bool()> holdsEditOrderItems;
    // The clock of elevations.
    std::function<QDateTime()> now;
    // The privilege dialog for editOrderItems: the approving grant's token, its elevation already
    // ended on this device; none when refused.
    std::function<QCoro::Task<std::optional<std::string>>()> ask;
};

// A line that redeems a certificate and is not on a ticket yet.
bool cartHasCertificateRedemption(const CartState& state);

// The held fresh token when the cart has a redemption line and the signed-in staff member needs
// one; never asks.
std::optional<std::string> heldRedeemToken(const CartState& state, const RedeemApprovalHolder& holder,
                                           const RedeemApprovalPorts& ports);

// Whether a write of `state` may go on, and the token it sends with its redemption writes. May show
// the approval dialog.
QCoro::Task<RedeemApproval> redeemApprovalFor(CartStatePtr state, std::shared_ptr<RedeemApprovalHolder> holder,
                                              RedeemApprovalPorts ports);

} // namespace glimmerpad::checkin
