#pragma once

#include "core/models/customer_dto.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>

namespace glimmerpad::customers {

// What the alert refresh needs of the cart: which customer it holds, and a way to replace that
// customer's alert fields while it still holds them.
struct CartCustomerPort {
    static constexpr bool checkedPorts = true;
    std::function<std::optional<std::int64_t>()> selectedCustomerId;
    std::function<void(std::int64_t customerId, const std::function<models::CustomerDto(const models::CustomerDto&)>&)>
        refreshAlerts;
};

// When the cart holds this customer: reads the customer's notes again and, if the cart still holds
// them, gives it the alerts of those notes. A failure is filed and goes no further.
QCoro::Task<> syncCartCustomerAlerts(CartCustomerPort cart, ScreenServices services, std::int64_t customerId);

} // namespace glimmerpad::customers
