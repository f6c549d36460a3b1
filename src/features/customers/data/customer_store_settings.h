#pragma once

#include "core/models/json_read.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::customers {

// The store settings the customer screens read.
struct CustomerStoreSettings {
    bool loyaltyEnabled = false;            // "loyaltyEnabled", false when absent or null
    double loyaltyEarnPointsPerDollar = 1;  // "loyaltyEarnPointsPerDollar", 1 when absent or null
    bool appointmentsEnabled = true;        // "appointmentModuleEnabled", on when absent or null

    // A member of another kind fails the read.
    static CustomerStoreSettings fromJson(models::JsonView object);
};

// GET /api/store-settings.
QCoro::Task<CustomerStoreSettings> fetchCustomerStoreSettings(std::shared_ptr<network::ApiClient> client);

} // namespace glimmerpad::customers
