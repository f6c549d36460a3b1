#pragma once

// Edits of a cart row whose lines are partly on a server ticket: the ticket changes first, line
// by line, and the cart follows only what the primary applied. A line whose redemption write got
// no answer is left alone until the answer is known.

#include "features/cart/data/cart_notifier.h"
#include "features/cart/data/check_in_repository.h"

#include <functional>
#include <set>

namespace glimmerpad::checkin {

// Line writes and the ticket read the row edits need.
class CartLinePort {
public:
    virtual ~CartLinePort() = default;
    virtual QCoro::Task<> removeLine(CartItemKind kind, std::int64_t ticketId, std::int64_t lineId, bool neverBuffer) = 0;
    virtual QCoro::Task<> reassignStaff(std::int64_t ticketId, std::int64_t lineId, std::int64_t staffId) = 0;
    virtual QCoro::Task<> setProductQuantity(std::int64_t ticketId, std::int64_t lineId, int quantity) = 0;
    virtual QCoro::Task<models::TicketWithDetails> fetchTicket(std::int64_t ticketId) = 0;
    // A copy of a service line on the same ticket.
    virtual QCoro::Task<> duplicateService(std::int64_t ticketId, std::int64_t copyOfLineId, CartService service,
                                           std::optional<std::int64_t> staffId,
                                           std::optional<std::int64_t> customerId) = 0;
};

class ApiCartLinePort : public CartLinePort {
public:
    explicit ApiCartLinePort(ClientSource client) : client_(std::move(client)) {}
    QCoro::Task<> removeLine(CartItemKind kind, std::int64_t ticketId, std::int64_t lineId, bool neverBuffer) override;
    QCoro::Task<> reassignStaff(std::int64_t ticketId, std::int64_t lineId, std::int64_t staffId) override;
    QCoro::Task<> setProductQuantity(std::int64_t ticketId, std::int64_t lineId, int quantity) override;
    QCoro::Task<models::TicketWithDetails> fetchTicket(std::int64_t ticketId) override;
    QCoro::Task<> duplicateService(std::int64_t ticketId, std::int64_t copyOfLineId, CartService service,
                                   std::optional<std::int64_t> staffId, std::optional<std::int64_t> customerId) override;
    // What redeems a service line: a customer's package (none takes the redemption off), or a
    // certificate's code, whose write, like a certificate's clearing, is never held back for later.
    QCoro::Task<> setLineRedemption(std::int64_t ticketId, std::int64_t lineId, std::optional<std::int64_t> customerPackageId,
                                    std::optional<QString> voucherCode = std::nullopt, bool clearsVoucher = false,
                                    std::optional<std::string> actionToken = std::nullopt);
    QCoro::Task<> editNotes(std::int64_t ticketId, QString notes, std::optional<std::string> actionToken = std::nullopt);
    // The price of a written service line, with the approval's token when one was asked.
    QCoro::Task<> overrideServicePrice(std::int64_t ticketId, std::int64_t lineId, Money price,
                                       std::optional<std::string> actionToken = std::nullopt);

private:
    ClientSource client_;
};

// One edit of one written ticket line.
struct CartLineEdit {
    enum class Kind { remove, setQuantity, assignStaff, duplicate };
    Kind kind = Kind::remove;
    int quantity = 0;
    std::optional<std::int64_t> staffId = std::nullopt;
    // Ticket lines that redeem a certificate: removed never-buffer.
    std::set<std::int64_t> certificateLineIds = {};
    // What a duplicate copies: the service and the line's guest.
    std::optional<CartService> service = std::nullopt;
    std::optional<std::int64_t> customerId = std::nullopt;

    static CartLineEdit remove() { return {}; }
    static CartLineEdit setQuantity(int q) {
        CartLineEdit e;
        e.kind = Kind::setQuantity;
        e.quantity = q;
        return e;
    }
    static CartLineEdit assignStaff(std::optional<std::int64_t> id) {
        CartLineEdit e;
        e.kind = Kind::assignStaff;
        e.staffId = id;
        return e;
    }
    static CartLineEdit duplicate(CartService s, std::optional<std::int64_t> staff, std::optional<std::int64_t> customer) {
        CartLineEdit e;
        e.kind = Kind::duplicate;
        e.service = std::move(s);
        e.staffId = staff;
        e.customerId = customer;
        return e;
    }
    QCoro::Task<> apply(CartLinePort& port, CartItemKind kind, std::int64_t lineId, std::int64_t ticketId) const;
};

// The edit stopped part-way; the cart already follows what the primary applied.
struct CartEditFailed : std::exception {
    std::exception_ptr cause;
    std::int64_t ticketId = 0;
    explicit CartEditFailed(std::exception_ptr c, std::int64_t t) : cause(std::move(c)), ticketId(t) {}
    const char* what() const noexcept override { return "CartEditFailed"; }
};

class CartRowEditor {
public:
    struct Deps {
        CartNotifier* cart = nullptr;
        CartLinePort* lines = nullptr;
        std::function<std::optional<std::int64_t>()> appendToTicketId;
    };
    using CartChange = std::function<void(CartNotifier&)>;
    using PartialChange = std::function<void(CartNotifier&, const std::set<std::int64_t>& appliedLineIds)>;
    struct EditOptions {
        std::vector<std::int64_t> itemIds;
        std::optional<std::int64_t> onlyItemId;
        CartChange localEdit;
        CartChange applyToCart;
        PartialChange onPartialFailure;
    };

    explicit CartRowEditor(Deps deps) : d_(std::move(deps)) {}

    // The ticket of a written line: where it was written, else the ticket the cart adds to.
    std::optional<std::int64_t> serverTicketOf(const CartItem& line) const;
    // (unwritten, written) lines of the row, in cart order.
    std::pair<std::vector<CartItem>, std::vector<CartItem>> partition(const CartDisplayGroup& group) const;
    // The serial of the first line among the ids whose redemption write is unanswered.
    std::optional<QString> keptSerial(const std::vector<std::int64_t>& ids) const;

    // False when nothing was sent. Throws CartEditFailed once the cart follows a partial edit.
    QCoro::Task<bool> editLine(const CartDisplayGroup& group, CartLineEdit edit, EditOptions options);

    // More of a row: a row loaded from the ticket gets a copy of its last line on the ticket;
    // any other row a local line.
    QCoro::Task<bool> incrementRow(const CartDisplayGroup& group);
    QCoro::Task<bool> decrementRow(const CartDisplayGroup& group);
    QCoro::Task<bool> removeRow(const CartDisplayGroup& group);
    QCoro::Task<bool> changeServiceRowStaff(const CartDisplayGroup& group, std::optional<staff::StaffDto> staff);

private:
    Deps d_;
};

} // namespace glimmerpad::checkin
