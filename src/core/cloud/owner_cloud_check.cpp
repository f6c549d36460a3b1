/*
 * Builds functions that ask the account service whether a token belongs to an owner of this store.
 * Each check reads the endpoint and the store id anew, tests them, and then looks for the store
 * among the account's entries. Failures along the way become result values, so the caller has no
 * exceptions to handle.
 */
#include "core/cloud/owner_cloud_check.h"

#include "core/cloud/cloud_sync_config.h"

#include "core/database/app_database.h"
#include "core/database/ops/app_settings_store.h"

#include <algorithm>
#include <cctype>

namespace glimmerpad::network {

namespace {

std::string lower(std::string text) {
    // The character is taken as unsigned because std::tolower is undefined for negative values
    // other than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

OwnerCloudCheck cloudOwnerCheck(std::shared_ptr<AccountsClient> accounts, CloudLinkSetting endpoint,
                                CloudLinkSetting storeId) {
    return [accounts = std::move(accounts), endpoint = std::move(endpoint),
            storeId = std::move(storeId)](std::string token) {
        // The inner lambda captures nothing and takes all it needs as parameters, which are copied
        // into the coroutine's frame. Captures would live in the lambda object, which is gone
        // before the task has finished.
        return [](std::decay_t<decltype(accounts)> accounts, std::decay_t<decltype(endpoint)> endpoint,
                  std::decay_t<decltype(storeId)> storeId, std::string token) -> QCoro::Task<OwnerCloudResult> {
            std::optional<std::string> base;
            std::optional<std::string> store;
            try {
                base = endpoint ? endpoint() : std::nullopt;
                store = storeId ? storeId() : std::nullopt;
            } catch (const std::exception&) {
                // A setting that cannot be read is treated like one that is not there.
                co_return OwnerCloudResult::unreachable;
            }
            if (!base || base->empty() || !store || store->empty() || !isAcceptedCloudEndpoint(*base))
                co_return OwnerCloudResult::unreachable;
            try {
                const MeResult me = co_await accounts->me(std::move(token), *base);
                // One matching entry with the role is enough, so a store listed twice is an
                // owner's if either entry says so. A missing role compares as empty text and does
                // not match.
                for (const auto& entry : me.stores)
                    if (entry.storeId == *store && lower(entry.role.value_or(std::string())) == "owner")
                        co_return OwnerCloudResult::owner;
                co_return OwnerCloudResult::notOwner;
            } catch (const UnauthorizedException&) {
                co_return OwnerCloudResult::invalidToken;
            } catch (...) {
                // This catches everything else, network errors and unusable answers included, and
                // must stay after the handler for a refused token.
                co_return OwnerCloudResult::unreachable;
            }
        }(accounts, endpoint, storeId, std::move(token));
    };
}

OwnerCloudCheck cloudOwnerCheckFromConfig(std::shared_ptr<const CloudSyncConfig> config, CloudTlsTrust trust) {
    // Both lambdas share ownership of the configuration, so it lives as long as the check does.
    return cloudOwnerCheck(std::make_shared<AccountsClient>(std::move(trust)),
                           [config] { return config->endpointNow(); }, [config] { return config->storeIdNow(); });
}

OwnerCloudCheck cloudOwnerCheckFromStore(db::AppDatabase& db, CloudTlsTrust trust) {
    // The configuration refers to the database without owning it, so the database must outlive the
    // returned check.
    return cloudOwnerCheckFromConfig(std::make_shared<const CloudSyncConfig>(db, std::string()), std::move(trust));
}

} // namespace glimmerpad::network
