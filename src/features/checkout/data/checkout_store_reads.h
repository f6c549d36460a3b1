#pragma once

// What the checkout reads of the store and the customer before a payment: the discount approval
// threshold and whether loyalty is on, the store's own tenders, the customer's membership tier and
// loyalty balance; and the one request it makes of the primary for the cloud: pull the online
// bookings, with their deposits, now.

#include "core/models/customer_dto.h"
#include "core/models/json_read.h"
#include "core/utils/money.h"
#include "features/checkout/data/checkout_client.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace glimmerpad::checkout {

struct CheckoutStoreSettings {
    double discountPinThreshold = 0.1;   // "discountPinThreshold", a fraction of the discount base
    bool loyaltyEnabled = false;         // "loyaltyEnabled"
    static CheckoutStoreSettings fromJson(models::JsonView object);
};

struct LoyaltyDto {
    std::int64_t pointsBalance = 0;
    std::optional<Money> pointsBalanceValue;
    static LoyaltyDto fromJson(models::JsonView object);
};

class CheckoutStoreReads {
public:
    explicit CheckoutStoreReads(ClientSource client) : client_(std::move(client)) {}
    virtual ~CheckoutStoreReads() = default;

    // GET /api/store-settings.
    virtual QCoro::Task<CheckoutStoreSettings> storeSettings();
    // GET /api/payment-types: the names of the store's own payment methods that are on, in order.
    virtual QCoro::Task<QStringList> customTenders();
    // GET /api/customers/<id>/tier: none when the customer has no tier.
    virtual QCoro::Task<std::optional<models::MembershipTierDto>> customerTier(std::int64_t customerId);
    // GET /api/customers/<id>/loyalty: none when there is no such customer.
    virtual QCoro::Task<std::optional<LoyaltyDto>> loyalty(std::int64_t customerId);
    // POST /api/booking-outbox/pull, never buffered, 20 s: whether the primary reached the cloud. An
    // answer other than {"ok": true} and every failure of the request answer false.
    virtual QCoro::Task<bool> pullBookingOutbox();

private:
    ClientSource client_;
};

} // namespace glimmerpad::checkout
