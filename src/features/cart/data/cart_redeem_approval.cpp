/*
 * Decides whether a cart write may go on when the cart redeems a certificate, and which approval
 * token it carries. Both entry points test in the same order: no redemption line, then the staff
 * member's own right, then a token still held. Only redeemApprovalFor goes on to ask, and it
 * stores the answer so that heldRedeemToken can find it afterwards.
 */
#include "features/cart/data/cart_redeem_approval.h"

#include <algorithm>

namespace glimmerpad::checkin {

void RedeemApprovalHolder::store(const QDateTime& at, std::string token) {
    at_ = at;
    token_ = std::move(token);
}

std::optional<std::string> RedeemApprovalHolder::freshToken(const QDateTime& now) const {
    if (!at_ || !token_)
        return std::nullopt;
    // Whole seconds: at 179 the token still counts, at 180 it does not. A negative age, as when
    // the clock was set back since the approval, ends it too.
    const qint64 age = at_->secsTo(now);
    if (age < 0 || age >= lifeSeconds)
        return std::nullopt;
    return token_;
}

void RedeemApprovalHolder::clear() {
    at_.reset();
    token_.reset();
}

bool cartHasCertificateRedemption(const CartState& state) {
    return std::any_of(state.items.begin(), state.items.end(), [](const CartItem& i) { return i.isRedemptionLine(); });
}

std::optional<std::string> heldRedeemToken(const CartState& state, const RedeemApprovalHolder& holder,
                                           const RedeemApprovalPorts& ports) {
    if (!cartHasCertificateRedemption(state))
        return std::nullopt;
    if (ports.holdsEditOrderItems && ports.holdsEditOrderItems())
        return std::nullopt;
    return holder.freshToken(ports.now ? ports.now() : QDateTime::currentDateTimeUtc());
}

QCoro::Task<RedeemApproval> redeemApprovalFor(CartStatePtr state, std::shared_ptr<RedeemApprovalHolder> holder,
                                              RedeemApprovalPorts ports) {
    if (!cartHasCertificateRedemption(*state))
        co_return RedeemApproval{};
    if (ports.holdsEditOrderItems && ports.holdsEditOrderItems())
        co_return RedeemApproval{};
    const auto clock = [&ports] { return ports.now ? ports.now() : QDateTime::currentDateTimeUtc(); };
    if (auto held = holder->freshToken(clock()))
        co_return RedeemApproval{true, std::move(held)};
    if (!ports.ask)
        co_return RedeemApproval{false, std::nullopt};
    const std::optional<std::string> token = co_await ports.ask();
    if (!token)
        co_return RedeemApproval{false, std::nullopt};
    // The clock is read again because the dialog may have been open for long, and the token's life
    // counts from the answer.
    const QDateTime at = clock();
    holder->store(at, *token);
    co_return RedeemApproval{true, holder->freshToken(at)};
}

} // namespace glimmerpad::checkin
