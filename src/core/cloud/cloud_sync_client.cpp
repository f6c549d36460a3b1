/*
 * Carries the store's rows to and from the cloud: `postBatch` and `postLateBatch` send them up,
 * `getRestoreRows` fetches them back page by page. Each builds its call with `callOf`, sends it
 * through the shared CloudHttpClient, reads the body with `bodyOf` and sorts the status into its
 * result. Network failures and refusals come back as values, while an answer that is JSON of the
 * wrong shape throws.
 */
#include "core/cloud/cloud_sync_client.h"

#include "core/models/json_read.h"
#include "core/models/json_view.h"

#include <QUrl>
#include <QUuid>

#include <chrono>

namespace glimmerpad::network {

namespace {

using models::JsonDocument;
using models::JsonView;

constexpr auto kConnectLimit = std::chrono::seconds(8);
constexpr auto kIdleLimit = std::chrono::seconds(25);

// A failed certificate check or a refused address is left out: the caller then sees a plain
// failure, not an offline device.
bool isNetworkFailure(CloudAnswer::Failure failure) {
    return failure == CloudAnswer::Failure::timeout || failure == CloudAnswer::Failure::connectTimeout ||
           failure == CloudAnswer::Failure::transport;
}

CloudCall callOf(std::string method, std::string url, std::optional<std::string> bearer) {
    CloudCall call;
    call.method = std::move(method);
    call.url = std::move(url);
    call.bearer = std::move(bearer);
    call.connectLimit = kConnectLimit;
    call.idleLimit = kIdleLimit;
    return call;
}

// The answer's body as an object: an empty body is an empty object, text that is no JSON is none
// (a plain failure), and JSON that is no object throws.
std::optional<JsonDocument> bodyOf(const CloudAnswer& answer) {
    if (models::isBlankJsonText(answer.body))
        return JsonDocument("{}", "sync reply");
    auto document = JsonDocument::tryParse(answer.body);
    if (!document)
        return std::nullopt;
    models::json::requireObject(document->root(), "sync reply");
    return document;
}

// Escapes all but unreserved characters, so a value cannot end its query parameter early: "a+b="
// becomes "a%2Bb%3D".
std::string encoded(const std::string& value) {
    return QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
}

} // namespace

CloudSyncClient::CloudSyncClient(CloudTlsTrust trust) : http_(std::make_shared<CloudHttpClient>(std::move(trust))) {}

QByteArray CloudSyncClient::batchBody(const std::string& storeId, const std::string& deviceId,
                                      const std::string& batchId, const std::vector<nlohmann::ordered_json>& rows,
                                      const std::optional<std::string>& reason) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["storeId"] = storeId;
    body["deviceId"] = deviceId;
    body["batchId"] = batchId;
    body["schemaVersion"] = kSchemaVersion;
    if (reason)
        body["reason"] = *reason;
    // The rows are written after the head as they stand: copying them into the body first cost as much as
    // writing them.
    constexpr auto replace = nlohmann::ordered_json::error_handler_t::replace;
    // Compact output, so the text ends in the object's closing brace. The `replace` handler writes
    // U+FFFD for invalid UTF-8, where the default would throw and one bad text would stop the
    // whole batch.
    std::string text = body.dump(-1, ' ', false, replace);
    // Takes off the closing brace to reopen the object. The comma that follows is valid because
    // the head always has members: {"storeId":"s",...,"schemaVersion":n} becomes
    // {"storeId":"s",...,"schemaVersion":n,"rows":[...]}. No rows give an empty list.
    text.pop_back();
    text += ",\"rows\":[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            text += ',';
        text += rows[i].dump(-1, ' ', false, replace);
    }
    text += "]}";
    return QByteArray::fromStdString(text);
}

QCoro::Task<CloudSyncBatchResult> CloudSyncClient::postBatch(std::string deviceId, std::string endpoint,
                                                             std::vector<nlohmann::ordered_json> rows,
                                                             std::string storeId, std::optional<std::string> token) {
    // The local copy keeps the HTTP client alive while this coroutine is suspended, even if the
    // CloudSyncClient goes away; nothing after the wait uses a member.
    const std::shared_ptr<CloudHttpClient> http = http_;
    CloudCall call = callOf("POST", cloudUrl(endpoint, "/v1/sync/batch"), std::move(token));
    call.headers.set("Content-Type", "application/json");
    // Each call makes a new batch id, so sending the same rows again is a new batch to the cloud.
    // `postLateBatch` takes its id from the caller instead.
    call.body = batchBody(storeId, deviceId, QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), rows);
    // Made in a statement of its own: GCC 12 destroys the temporaries of a co_await expression twice.
    QCoro::Task<CloudAnswer> sent = http->send(std::move(call));
    const CloudAnswer answer = co_await std::move(sent);
    CloudSyncBatchResult result;
    if (!answer.answered()) {
        result.offline = isNetworkFailure(answer.failure);
        co_return result;
    }
    // Decided before the body is parsed, so that a 502 with a JSON array for a body is a plain
    // failure and does not throw.
    if (answer.status >= 500)
        co_return result;
    const std::optional<JsonDocument> body = bodyOf(answer);
    if (!body)
        co_return result;
    const JsonView root = body->root();
    if (answer.status == 200 && models::json::flag(root, "ok")) {
        // Acknowledged and rejected are not exclusive: a 200 with "ok" true and seq 7 under
        // "rejected" sets `acked` and also puts 7 in `rejected`. A caller must look at both before
        // it treats a row as stored.
        result.acked = true;
        if (const auto rejected = models::json::member(root, "rejected")) {
            if (!rejected->isList())
                throw models::JsonDecodeError("rejected", "is not a list");
            for (const JsonView item : rejected->elements()) {
                models::json::requireObject(item, "rejected[]");
                const std::int64_t seq = models::json::integer(item, "seq");
                result.rejected.insert(seq);
                // The reason is optional: without a text the seq is still rejected but has no
                // entry in `rejectionReasons`.
                if (const auto reason = models::json::member(item, "reason"); reason && reason->isText())
                    result.rejectionReasons[seq] = std::string(reason->asText());
            }
        }
        co_return result;
    }
    // Any other status, or a 200 whose "ok" is false, leaves every flag unset, which is the plain
    // failure.
    switch (answer.status) {
    case 403:
        result.pendingActivation = true;
        break;
    case 401:
        result.unauthorized = true;
        break;
    case 409:
        result.deviceConflict = true;
        break;
    default:
        break;
    }
    co_return result;
}

// Sends rows under the caller's batch id and a fixed reason, and folds the outcome into one bool:
// true only for a 200 whose body says "ok". The kind of failure and any list of rejected rows are
// not passed on.
QCoro::Task<bool> CloudSyncClient::postLateBatch(std::string batchId, std::string deviceId, std::string endpoint,
                                                 std::vector<nlohmann::ordered_json> rows, std::string storeId,
                                                 std::string token) {
    const std::shared_ptr<CloudHttpClient> http = http_;
    CloudCall call = callOf("POST", cloudUrl(endpoint, "/v1/sync/late-batch"), std::move(token));
    call.headers.set("Content-Type", "application/json");
    call.body = batchBody(storeId, deviceId, batchId, rows, std::string("unsynced_on_role_change"));
    // Made in a statement of its own: GCC 12 destroys the temporaries of a co_await expression twice.
    QCoro::Task<CloudAnswer> sent = http->send(std::move(call));
    const CloudAnswer answer = co_await std::move(sent);
    // Leaves before parsing, so only the body of a 200 can throw.
    if (!answer.answered() || answer.status != 200)
        co_return false;
    const std::optional<JsonDocument> body = bodyOf(answer);
    co_return body && models::json::flag(body->root(), "ok");
}

QCoro::Task<RestoreRowsPage> CloudSyncClient::getRestoreRows(std::optional<std::string> cursor, std::string endpoint,
                                                             std::string storeId, std::string token) {
    const std::shared_ptr<CloudHttpClient> http = http_;
    std::string url = cloudUrl(endpoint, "/v1/restore/rows") + "?storeId=" + encoded(storeId);
    if (cursor)
        url += "&cursor=" + encoded(*cursor);
    // The limit is fixed, so a caller moves through the rows by the cursor alone: none for the
    // first page, then the `nextCursor` of the page before.
    url += "&limit=" + std::to_string(kRestorePageLimit);
    QCoro::Task<CloudAnswer> sent = http->send(callOf("GET", std::move(url), std::move(token)));
    const CloudAnswer answer = co_await std::move(sent);
    RestoreRowsPage page;
    if (!answer.answered()) {
        page.network = isNetworkFailure(answer.failure);
        co_return page;
    }
    if (answer.status >= 500)
        co_return page;
    const std::optional<JsonDocument> body = bodyOf(answer);
    if (!body)
        co_return page;
    // The body has been parsed by now, so a 4xx answer with JSON that is no object throws before
    // it gets here. A status other than 400 or 401 leaves only `ok` false.
    if (answer.status != 200) {
        page.unauthorized = answer.status == 401;
        page.badRequest = answer.status == 400;
        co_return page;
    }
    const JsonView root = body->root();
    page.ok = true;
    // A page without a "rows" list is still `ok`, with no rows.
    if (const auto rows = models::json::member(root, "rows"); rows && rows->isList()) {
        for (const JsonView row : rows->elements()) {
            if (row.isObject())
                page.rows.push_back(row.toJson());
            else
                ++page.malformedRows;
        }
    }
    if (const auto next = models::json::member(root, "nextCursor")) {
        // Throws where the rows above are lenient: a cursor of the wrong type must not pass for a
        // missing one, or the paging could end with rows left behind.
        if (!next->isText())
            throw models::JsonDecodeError("nextCursor", "is neither text nor null");
        page.nextCursor = std::string(next->asText());
    }
    if (const auto version = models::json::member(root, "schemaVersion"); version && version->isNumber())
        page.schemaVersion = static_cast<std::int64_t>(version->asDouble());
    co_return page;
}

} // namespace glimmerpad::network
