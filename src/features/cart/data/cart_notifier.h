#pragma once

// The one owner of the cart. A change first becomes the target; the shown state moves to it once
// the primary's quote for it was accepted. One re-pricing run at a time: changes made while a
// run is in flight only move the target, and the run picks the newest one up when it answers.

#include "core/models/ticket_with_details.h"
#include "core/network/client/money_failure.h"
#include "features/cart/data/cart_model.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace glimmerpad::checkin {

// Where the cart's prices come from: the primary's quote route and the customer's tier.
class CartQuoteSource {
public:
    virtual ~CartQuoteSource() = default;
    virtual QCoro::Task<CartQuote> quote(nlohmann::ordered_json request) = 0;
    // None: the customer has no tier.
    virtual QCoro::Task<std::optional<models::MembershipTierDto>> tier(std::int64_t customerId) = 0;
};

enum class CartOutcome { quoted, rolledBack, stale };
enum class ServerWrittenCommit { quoted, stale };

// A run's end, awaited by every submission that joined it.
class CartRunSignal {
public:
    bool done() const { return done_; }
    CartOutcome outcome() const { return outcome_; }
    void complete(CartOutcome outcome);
    static std::shared_ptr<CartRunSignal> completed(CartOutcome outcome);

    struct Awaiter {
        std::shared_ptr<CartRunSignal> signal;
        bool await_ready() const noexcept { return signal->done_; }
        void await_suspend(std::coroutine_handle<> h) { signal->waiters_.push_back(h); }
        CartOutcome await_resume() const noexcept { return signal->outcome_; }
    };

private:
    bool done_ = false;
    CartOutcome outcome_ = CartOutcome::rolledBack;
    std::vector<std::coroutine_handle<>> waiters_;
};
inline CartRunSignal::Awaiter operator co_await(std::shared_ptr<CartRunSignal> s) {
    return CartRunSignal::Awaiter{std::move(s)};
}

class CartNotifier : public QObject {
    Q_OBJECT

public:
    struct Ports {
        std::shared_ptr<CartQuoteSource> source;
        // The existing ticket the cart adds to, when any.
        std::function<std::optional<std::int64_t>()> appendToTicketId;
        std::function<void(const network::MoneyFailure&)> reportFailure;
        std::function<std::string()> newKey;
    };

    explicit CartNotifier(Ports ports, QObject* parent = nullptr);
    ~CartNotifier() override;

    const CartStatePtr& state() const { return shown_; }
    const CartStatePtr& target() const { return target_; }
    bool busy() const { return busy_; }

    // Adding lines.
    QCoro::Task<bool> addService(CartService service, std::optional<staff::StaffDto> staff = std::nullopt);
    QCoro::Task<bool> addServiceWithCustomPrice(CartService service, std::optional<staff::StaffDto> staff, Money price);
    QCoro::Task<bool> addServiceWithAddOns(CartService service, std::vector<CartService> addOns,
                                           std::optional<staff::StaffDto> staff = std::nullopt,
                                           std::optional<Money> customPrice = std::nullopt);
    QCoro::Task<bool> addAddOnsTo(std::int64_t parentId, std::vector<CartService> addOns);
    QCoro::Task<bool> addProduct(CartProduct product, std::optional<Money> customPrice = std::nullopt);
    QCoro::Task<bool> addPackage(CartPackage package);
    QCoro::Task<bool> addGiftCards(std::optional<Money> bonus, std::vector<QString> codes,
                                   std::optional<std::int64_t> promoRuleId, Money amount);
    bool hasGiftCard(const QString& code) const;
    bool addCertificate(QString serial, CartPackage definition, QString presentedBy, QString recipientName,
                        std::optional<QString> recipientPhone, std::optional<staff::StaffDto> staff = std::nullopt);

    // Quantity, removal, price.
    QCoro::Task<bool> incrementQuantity(CartDisplayGroup group);
    QCoro::Task<bool> decrementQuantity(CartDisplayGroup group);
    QCoro::Task<bool> removeItems(std::vector<std::int64_t> ids);
    QCoro::Task<bool> removeItem(std::int64_t id) { return removeItems({id}); }
    QCoro::Task<bool> overrideItemPrice(std::vector<std::int64_t> ids, Money price);

    // Staff and owners.
    QCoro::Task<bool> assignStaffToItems(std::vector<std::int64_t> ids, std::optional<staff::StaffDto> staff);
    std::set<std::int64_t> staffFollowersOf(const std::vector<std::int64_t>& ids,
                                            const std::optional<staff::StaffDto>& staff, bool written) const;
    QCoro::Task<bool> setServiceOwner(std::vector<std::int64_t> ids, std::optional<std::int64_t> customerId);
    // Takes staff who are no longer active off their lines; nothing happens when all are active.
    QCoro::Task<bool> pruneInactiveStaffAssignments(std::set<std::int64_t> activeStaffIds);

    // Redemptions.
    QCoro::Task<bool> setServiceRedemptions(std::map<std::int64_t, std::optional<std::int64_t>> byLine);
    QCoro::Task<bool> setServiceRedemption(std::int64_t id, std::optional<std::int64_t> customerPackageId) {
        return setServiceRedemptions({{id, customerPackageId}});
    }
    bool redeemVoucher(std::int64_t id, const CartVoucher& voucher);
    void removeVoucher(std::int64_t id);
    // Mirrors a certificate redemption the primary already holds on a written line.
    QCoro::Task<bool> setWrittenVoucher(std::int64_t id, std::optional<CartVoucher> voucher);
    std::set<QString> cartVoucherSerials() const;
    std::vector<CartItem> writtenRedemptions() const;

    // Bookkeeping of server writes (local).
    void markItemPersisted(std::int64_t id, std::int64_t ticketId, std::optional<std::int64_t> ticketLineId);
    void markRedemptionsSent(const std::vector<std::int64_t>& ids, std::optional<std::string> createKey);
    void markRedemptionsNotSaved(const std::vector<std::int64_t>& ids);
    // The line's write key, made once and kept until the line is persisted.
    std::string ensureLineWriteKey(std::int64_t id);
    // Runs `write`, whose submissions mirror what the server already holds.
    QCoro::Task<ServerWrittenCommit> commitServerWritten(const std::function<void(CartNotifier&)>& write,
                                                         bool laterChange = false);

    // Customer, notes, key, reset.
    QCoro::Task<bool> selectCustomer(models::CustomerDto customer);
    QCoro::Task<bool> clearCustomer();
    void refreshCustomerAlerts(std::int64_t customerId,
                               const std::function<models::CustomerDto(const models::CustomerDto&)>& update);
    void setNotes(QString notes);
    std::string ensureSaleAttemptKey();
    void clearSaleAttemptKey();
    void clear();

    // A ticket taken over as the whole cart.
    QCoro::Task<bool> loadFromTicket(models::TicketWithDetails ticket);
    // The cart rebuilt from the ticket the primary returned, keeping the local lines it does not hold yet.
    QCoro::Task<ServerWrittenCommit> reloadFromTicket(models::TicketWithDetails ticket);
    CartState cartFromTicket(const models::TicketWithDetails& ticket);
    // The rebuild's submission, for a caller already inside commitServerWritten.
    void submitReloadedFrom(const models::TicketWithDetails& ticket);
    // Takes lines the primary no longer holds out of the cart (a submission of its own).
    void dropLines(const std::vector<std::int64_t>& ids);

    // Re-pricing.
    QCoro::Task<bool> retryQuote();
    QCoro::Task<bool> requoteWritten();
    QCoro::Task<bool> settledOk();
    QCoro::Task<> settled();
    QCoro::Task<bool> submit(CartState next);
    std::shared_ptr<CartRunSignal> submitDetailed(CartStatePtr next);
    // Re-pricing after a change that may keep the sale attempt key only when the create is unchanged.
    QCoro::Task<bool> apply(CartState next);

    std::int64_t nextLineId() { return counter_++; }

signals:
    void stateChanged();
    void busyChanged(bool busy);

private:
    QCoro::Task<> run(std::shared_ptr<CartRunSignal> signal);
    void publish(CartStatePtr state);
    void local(const std::function<void(CartState&)>& update);
    void setBusy(bool busy);
    void dropWritten();
    bool sameRequest(const CartState& a, const CartState& b) const;
    CartItem newLine(CartItemKind kind);

    Ports ports_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    CartStatePtr shown_ = emptyCart();
    CartStatePtr target_ = emptyCart();
    bool inFlight_ = false;
    bool busy_ = false;
    std::shared_ptr<CartRunSignal> runSignal_ = CartRunSignal::completed(CartOutcome::quoted);
    CartStatePtr written_;
    bool changedSinceWritten_ = false;
    bool inServerWrite_ = false;
    std::shared_ptr<CartRunSignal> serverWriteSignal_;
    std::int64_t counter_ = 0;
};

bool sameSaleAttempt(const CartState& a, const CartState& b);

// An empty cart that adds to no ticket.
void resetCartForNewSale(CartNotifier& cart, const std::function<void(std::optional<std::int64_t>)>& setAppendToTicketId);

// The staff member may take a service of the category.
bool canTakeCategory(const staff::StaffDto& staff, std::int64_t categoryId);

} // namespace glimmerpad::checkin
