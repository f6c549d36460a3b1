#pragma once

// The client of the two money-committing ticket routes: the checkout of a ticket and the discount
// approval recorded before a card charge. `checkoutBody` is the one writer of the checkout body.

#include "features/checkout/data/checkout_quote.h"

namespace glimmerpad::checkout {

struct TipAllocation {
    std::int64_t staffId = 0;
    std::int64_t amountCents = 0;
};

struct CheckoutBodyInput {
    std::vector<models::PaymentEntry> payments;
    Money discountAmount;
    std::string discountSource;
    Money quotedTotal;
    CheckoutQuoteTip tip;
    std::optional<double> tierDiscountRate;
    std::int64_t redeemPoints = 0;
    std::optional<std::vector<TipAllocation>> tipAllocations;
    std::optional<std::int64_t> checkoutStaffId;
    bool taxExempt = false;
};

Json checkoutBody(const CheckoutBodyInput& in);

struct CompleteCheckoutInput {
    std::int64_t ticketId = 0;
    CheckoutBodyInput body;
    // The sale sells a gift certificate or redeems one on a service line.
    bool touchesCertificates = false;
    std::optional<std::string> actionToken;
    std::optional<std::string> idempotencyKey;
    std::optional<std::string> taxExemptToken;
    bool taxExemptTokenIsApproval = false;
};

// Never held by the emergency buffer: a sale that moves e-gift money, is tax exempt or touches a
// certificate needs the primary's answer, not a replay later.
bool checkoutNeverBuffered(const CompleteCheckoutInput& in);
network::ApiRequest completeCheckoutRequest(const CompleteCheckoutInput& in);

class CheckoutRepository {
public:
    explicit CheckoutRepository(ClientSource client) : client_(std::move(client)) {}
    virtual ~CheckoutRepository() = default;

    // Completes when the primary answered with a success status; every failure passes on unchanged.
    virtual QCoro::Task<> completeCheckout(CompleteCheckoutInput in);
    // The commit key when the primary recorded the approval, else none.
    virtual QCoro::Task<std::optional<std::string>> recordDiscountApproval(std::string actionToken,
                                                                           std::int64_t ticketId, Money discountAmount);
    // The ticket's status ("completed", ...), for settling a lost checkout answer.
    virtual QCoro::Task<QString> ticketStatus(std::int64_t ticketId);

private:
    ClientSource client_;
};

} // namespace glimmerpad::checkout
