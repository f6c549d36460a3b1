/*
 * Fetches the store settings and picks out the few the customer side needs, with a default for
 * each one left out.
 */
#include "features/customers/data/customer_store_settings.h"

#include "core/network/client/api_client.h"

namespace glimmerpad::customers {

CustomerStoreSettings CustomerStoreSettings::fromJson(models::JsonView object) {
    models::json::requireObject(object, "store settings");
    CustomerStoreSettings s;
    // Tested first because the strict boolean read is meant for a member that is there; otherwise
    // the struct's default stands.
    if (models::json::member(object, "loyaltyEnabled"))
        s.loyaltyEnabled = models::json::boolean(object, "loyaltyEnabled");
    // This assigns in either case, so the fallback here overrides the struct's initializer and has
    // to be kept equal to it.
    s.loyaltyEarnPointsPerDollar = models::json::optDecimal(object, "loyaltyEarnPointsPerDollar").value_or(1.0);
    if (models::json::member(object, "appointmentModuleEnabled"))
        s.appointmentsEnabled = models::json::boolean(object, "appointmentModuleEnabled");
    return s;
}

QCoro::Task<CustomerStoreSettings> fetchCustomerStoreSettings(std::shared_ptr<network::ApiClient> client) {
    const network::ApiReply reply = co_await client->get("/api/store-settings");
    co_return models::json::decodeObject<CustomerStoreSettings>(reply.body, "store settings");
}

} // namespace glimmerpad::customers
