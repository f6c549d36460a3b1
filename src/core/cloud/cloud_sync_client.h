#pragma once

// The client of the cloud's sync API: batches of outbox rows, the one late batch of a device that
// stopped being primary with rows unsent, and the pages of the store's rows for a restore. Every
// answer becomes a result record; a status of 500 or more and no answer at all are results too.
// Replies are read through the JSON reading rules; a reply that breaks them in a way no result
// describes (a body that is no object, a refusal without an integer seq, a cursor that is neither
// text nor null) throws models::JsonDecodeError.

#include "core/cloud/cloud_http.h"

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::network {

struct CloudSyncBatchResult {
    bool acked = false;
    std::set<std::int64_t> rejected;
    // Only for refusals that carried a text reason.
    std::map<std::int64_t, std::string> rejectionReasons;
    bool offline = false;            // no connection, or a time-out
    bool pendingActivation = false;  // 403: the store's cloud account is not active yet
    bool unauthorized = false;       // 401
    bool deviceConflict = false;     // 409
    // None of the five: a plain failure.
    bool plainFailure() const { return !acked && !offline && !pendingActivation && !unauthorized && !deviceConflict; }
};

struct RestoreRowsPage {
    bool ok = false;
    std::vector<nlohmann::ordered_json> rows;
    std::optional<std::string> nextCursor;
    std::optional<std::int64_t> schemaVersion;
    bool unauthorized = false;   // 401
    bool badRequest = false;     // 400
    bool network = false;        // no connection, or a time-out
    int malformedRows = 0;       // row entries that were not objects
};

class CloudSyncClient {
public:
    static constexpr int kSchemaVersion = 138;
    static constexpr int kRestorePageLimit = 500;

    explicit CloudSyncClient(CloudTlsTrust trust = {});
    virtual ~CloudSyncClient() = default;

    // POST <endpoint>/v1/sync/batch {"storeId", "deviceId", "batchId" (a new UUID per call),
    // "schemaVersion", "rows"}; "Authorization" only with a token.
    virtual QCoro::Task<CloudSyncBatchResult> postBatch(std::string deviceId, std::string endpoint,
                                                        std::vector<nlohmann::ordered_json> rows,
                                                        std::string storeId, std::optional<std::string> token);
    // POST <endpoint>/v1/sync/late-batch with the caller's batch id and the reason
    // "unsynced_on_role_change"; true exactly for a 200 whose body says "ok": true.
    QCoro::Task<bool> postLateBatch(std::string batchId, std::string deviceId, std::string endpoint,
                                    std::vector<nlohmann::ordered_json> rows, std::string storeId, std::string token);
    // GET <endpoint>/v1/restore/rows?storeId=…[&cursor=…]&limit=500.
    QCoro::Task<RestoreRowsPage> getRestoreRows(std::optional<std::string> cursor, std::string endpoint,
                                                std::string storeId, std::string token);

    // The body of a batch, as sent (tests and the late batch's callers derive from it).
    static QByteArray batchBody(const std::string& storeId, const std::string& deviceId, const std::string& batchId,
                                const std::vector<nlohmann::ordered_json>& rows,
                                const std::optional<std::string>& reason = std::nullopt);

private:
    std::shared_ptr<CloudHttpClient> http_;
};

} // namespace glimmerpad::network
