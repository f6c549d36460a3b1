#pragma once

// Completing a sale that package and certificate redemptions pay in full, without the checkout
// dialog: the primary quotes the ticket alone, then the ticket is completed with no payment.

#include "features/cart/data/cart_model.h"
#include "features/cart/data/check_in_repository.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <vector>

namespace glimmerpad::checkin {

// The primary's quote of the ticket named a certificate problem: nothing was completed.
struct ZeroDueRefusal : std::exception {
    std::string code;
    std::optional<std::int64_t> orderNumber;
    ZeroDueRefusal(std::string c, std::optional<std::int64_t> order) : code(std::move(c)), orderNumber(order) {}
    const char* what() const noexcept override { return "ZeroDueRefusal"; }
};

class CartZeroDueCompleter {
public:
    explicit CartZeroDueCompleter(ClientSource client) : client_(std::move(client)) {}

    // Quotes the ticket and completes it under `key`. A completion whose answer was lost is sent
    // again byte for byte under the same key, without a new quote: the primary then answers what it
    // stored, where a fresh quote of a ticket it already closed would be refused.
    QCoro::Task<> complete(std::int64_t ticketId, std::string key, std::optional<std::int64_t> checkoutStaffId,
                           bool neverBuffer);

    // A ticket the cart adds to still needs the checkout dialog when a deposit of it is being
    // refunded or credited: the dialog settles that. Any failure answers true.
    QCoro::Task<bool> appendTargetNeedsCheckoutDialog(std::int64_t ticketId);

    // The amount a ticket still owes, as the primary quotes it alone, when it may be completed
    // without the checkout dialog; none when the dialog must settle it (a certificate issue, a
    // deposit being refunded or credited). Fails with the quote's failure.
    QCoro::Task<std::optional<Money>> dueWithoutDialog(std::int64_t ticketId);

    // The key of the completion of the ticket whose answer was lost: a new attempt sends it again.
    std::optional<std::string> unansweredKey(std::int64_t ticketId) const {
        return unanswered_ && unanswered_->ticketId == ticketId ? std::optional<std::string>(unanswered_->key)
                                                                : std::nullopt;
    }

private:
    struct Sent {
        std::int64_t ticketId = 0;
        std::string key;
        nlohmann::ordered_json body;
        bool neverBuffer = false;
    };
    ClientSource client_;
    std::optional<Sent> unanswered_;
};

} // namespace glimmerpad::checkin
