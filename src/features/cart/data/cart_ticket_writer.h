#pragma once

// Writes the cart's unwritten lines to a server ticket: one create for a new ticket, or one
// request per line to an existing one. The notifier is told after each success, so a write cut
// short leaves an exact record of what the primary holds and the next attempt appends the rest.

#include "features/cart/data/cart_notifier.h"
#include "features/cart/data/cart_redemption_issue.h"
#include "features/cart/data/check_in_repository.h"

#include <exception>
#include <functional>

namespace glimmerpad::network {
class CertificateTicketRegistry;
}

namespace glimmerpad::checkin {

std::optional<std::int64_t> cartResumableTicketId(const CartState& state, std::optional<std::int64_t> appendToTicketId);

// True when the primary answered (a status below 500): the write did not land.
bool writeAnswered(const std::exception_ptr& error);

// The certificate refusal a write's error carries for a redemption line, when any.
std::optional<CartRedemptionIssue> redemptionRefusal(const CartItem& line, const std::exception_ptr& error);

class CartTicketWriter {
public:
    struct Deps {
        CartNotifier* cart = nullptr;
        CheckInRepository* checkIn = nullptr;
        CartTicketPort* tickets = nullptr;
        CertificatePort* certificates = nullptr;
        network::CertificateTicketRegistry* registry = nullptr;
        // Reads a ticket when a refusal says an earlier unanswered write may have landed on it.
        std::function<QCoro::Task<models::TicketWithDetails>(std::int64_t ticketId)> fetchTicket = nullptr;
        // The token of the elevation held for adding to this ticket, when one is held.
        std::function<std::optional<std::string>(std::int64_t ticketId)> appendScope = nullptr;
    };
    explicit CartTicketWriter(Deps deps) : d_(deps) {}

    // The target ticket's id once every line of the snapshot is on it.
    QCoro::Task<std::int64_t> write(std::optional<std::string> actionToken, std::optional<std::int64_t> appendToTicketId,
                                    CartStatePtr state);
    int autoStartSkipped() const { return autoStartSkipped_; }
    void resetAutoStartSkipped() { autoStartSkipped_ = 0; }

private:
    QCoro::Task<std::int64_t> create(const CartState& s, std::optional<std::string> token, bool neverBuffer);
    QCoro::Task<> append(std::int64_t ticket, const CartState& s, std::optional<std::string> token, bool neverBuffer,
                         std::optional<std::string> scope);
    QCoro::Task<> tail(std::int64_t ticket, const CartState& s, bool neverBuffer, std::optional<std::string> scope);
    // The line of the ticket that an earlier unanswered redemption write made, when no cart line holds it.
    QCoro::Task<std::optional<std::int64_t>> claimRedeemedLine(std::int64_t ticket, CartItem line);
    QCoro::Task<std::optional<std::int64_t>> claimCertificateSale(std::int64_t ticket, CartItem line);

    Deps d_;
    int autoStartSkipped_ = 0;
};

} // namespace glimmerpad::checkin
