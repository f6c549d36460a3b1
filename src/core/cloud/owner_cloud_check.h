#pragma once

#include "core/cloud/accounts_client.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class CloudSyncConfig;

// What the cloud says of an access token, for this store.
enum class OwnerCloudResult {
    owner,        // the account is an owner of this store
    notOwner,     // a valid account, but not an owner of this store
    invalidToken, // the cloud refused the token
    unreachable,  // no usable cloud link, no answer, or an answer that cannot be used
};

// (cloud access token) -> the answer; never throws.
using OwnerCloudCheck = std::function<QCoro::Task<OwnerCloudResult>(std::string token)>;

// Read at the moment of the check: the store's configured cloud link.
using CloudLinkSetting = std::function<std::optional<std::string>()>;

// Asks the account service whether the token's account owns the store: the store's entry must carry
// the role "owner" (any letter case). The cloud is reached only through the configured endpoint, and
// only over https (or plain http to this machine's loopback, the stand-in cloud); without an endpoint
// or a store id, or with any other address, the answer is unreachable and nothing is sent.
OwnerCloudCheck cloudOwnerCheck(std::shared_ptr<AccountsClient> accounts, CloudLinkSetting endpoint,
                                CloudLinkSetting storeId);

// The same over the store's app settings "cloud_sync_endpoint" and "store_id", read on the store
// thread when a check runs (the server's handlers run there).
OwnerCloudCheck cloudOwnerCheckFromStore(db::AppDatabase& db, CloudTlsTrust trust = {});
// The same through the one cloud configuration of the program (its built-in address included).
OwnerCloudCheck cloudOwnerCheckFromConfig(std::shared_ptr<const CloudSyncConfig> config, CloudTlsTrust trust = {});

} // namespace glimmerpad::network
