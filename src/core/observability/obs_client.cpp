#include "core/observability/obs_client.h"

#include "core/cloud/cloud_http.h"
#include "core/network/http/api_error.h"
#include "core/observability/obs_event.h"

#include <charconv>

namespace glimmerpad::obs {

using network::ApiError;
using network::ApiErrorKind;
using network::ApiReply;
using network::ApiRequest;
using nlohmann::ordered_json;

namespace {
// The answer body as an object: an empty or missing body counts as {}; any other text must be an
// object or the call fails.
ordered_json decodeBody(const ApiRequest& request, const ApiReply& reply) {
    if (reply.body.find_first_not_of(" \t\r\n") == std::string::npos)
        return ordered_json::object();
    auto decoded = ordered_json::parse(reply.body, nullptr, false);
    if (!decoded.is_object())
        throw ApiError(ApiErrorKind::badResponse, request, reply, "the answer is not a JSON object");
    return decoded;
}

bool okTrue(const ordered_json& body) {
    auto it = body.find("ok");
    return it != body.end() && it->is_boolean() && it->get<bool>();
}

std::optional<int> headerSeconds(const ApiReply& reply) {
    const auto text = reply.headers.get("retry-after");
    if (!text)
        return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size() || text->empty())
        return std::nullopt;
    return value;
}

ApiRequest describe(const std::string& path) {
    ApiRequest r;
    r.method = "POST";
    r.path = path;
    return r;
}

QByteArray jsonBytes(const ordered_json& value) {
    return QByteArray::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}
} // namespace

std::vector<ObsCommand> ObsCommand::listFrom(const ordered_json& value) {
    std::vector<ObsCommand> out;
    if (!value.is_array())
        return out;
    for (const auto& item : value) {
        if (!item.is_object())
            continue;
        auto id = item.find("commandId");
        auto type = item.find("type");
        if (id == item.end() || !id->is_string() || id->get<std::string>().empty() || type == item.end()
            || !type->is_string() || type->get<std::string>().empty())
            continue;
        ObsCommand c{id->get<std::string>(), type->get<std::string>(), ordered_json::object()};
        auto params = item.find("params");
        if (params != item.end() && params->is_object())
            c.params = *params;
        out.push_back(std::move(c));
    }
    return out;
}

ObsClient::ObsClient(Limits limits) : limits_(limits), http_(std::make_unique<network::CloudHttpClient>()) {}

ObsClient::~ObsClient() = default;

QCoro::Task<ApiReply> ObsClient::post(std::string endpoint, std::string path, std::string token, QByteArray body,
                                      QByteArray contentType) {
    network::CloudCall call;
    call.method = "POST";
    call.url = network::cloudUrl(std::move(endpoint), path);
    call.bearer = std::move(token);
    call.headers.set("Content-Type", contentType.toStdString());
    call.body = std::move(body);
    call.connectLimit = limits_.connect;
    call.idleLimit = limits_.transfer;
    const ApiRequest request = describe(path);
    ApiReply answer = co_await http_->exchange(std::move(call), request);
    if (answer.status >= 500)
        throw ApiError(ApiErrorKind::badResponse, request, answer, "HTTP " + std::to_string(answer.status));
    co_return answer;
}

QCoro::Task<ObsEventsResult> ObsClient::logEvents(std::string batchId, std::string sourceDeviceId, std::string token,
                                                  std::string endpoint, std::vector<ordered_json> events,
                                                  std::string storeId) {
    ordered_json body = ordered_json::object();
    body["storeId"] = storeId;
    body["deviceId"] = sourceDeviceId;
    body["batchId"] = batchId;
    body["events"] = ordered_json::array();
    for (auto& e : events)
        body["events"].push_back(std::move(e));
    const std::string path = "/v1/logs/events";
    const ApiReply reply = co_await post(endpoint, path, token, jsonBytes(body), QByteArray("application/json"));
    ObsEventsResult result;
    if (reply.status == 429) {
        result.retryAfterSeconds = headerSeconds(reply);
        co_return result;
    }
    if (reply.status != 200)
        co_return result;
    const ordered_json answer = decodeBody(describe(path), reply);
    if (!okTrue(answer))
        co_return result;
    result.ok = true;
    auto rejected = answer.find("rejected");
    if (rejected != answer.end() && rejected->is_array()) {
        for (const auto& item : *rejected) {
            if (!item.is_object())
                continue;
            auto id = item.find("eventId");
            if (id != item.end() && id->is_string())
                result.rejectedIds.insert(id->get<std::string>());
        }
    }
    co_return result;
}

QCoro::Task<ObsBundleResult> ObsClient::logBundle(std::string commandId, std::string deviceId, std::string token,
                                                  std::string endpoint, std::optional<std::int64_t> fromTs,
                                                  std::optional<std::int64_t> toTs, QByteArray gzip,
                                                  std::string storeId) {
    ordered_json meta = ordered_json::object();
    meta["storeId"] = storeId;
    meta["deviceId"] = deviceId;
    meta["commandId"] = commandId;
    if (fromTs)
        meta["fromTs"] = *fromTs;
    if (toTs)
        meta["toTs"] = *toTs;
    const QByteArray boundary = "----glimmerpad" + QByteArray::fromStdString(newUuid()).replace("-", "");
    QByteArray body;
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"meta\"\r\n\r\n";
    body += jsonBytes(meta) + "\r\n";
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"device.log.gz\"\r\n";
    body += "Content-Type: application/gzip\r\n\r\n";
    body += gzip + "\r\n";
    body += "--" + boundary + "--\r\n";
    const std::string path = "/v1/logs/bundle";
    const ApiReply reply =
        co_await post(endpoint, path, token, body, "multipart/form-data; boundary=" + boundary);
    ObsBundleResult result;
    if (reply.status == 409) {
        result.alreadyUploaded = true;
        co_return result;
    }
    if (reply.status != 200)
        co_return result;
    const ordered_json answer = decodeBody(describe(path), reply);
    result.ok = okTrue(answer);
    auto id = answer.find("bundleId");
    if (id != answer.end() && id->is_string())
        result.bundleId = id->get<std::string>();
    co_return result;
}

QCoro::Task<std::vector<ObsCommand>> ObsClient::pollCommands(std::string token, std::string endpoint,
                                                             std::string storeId) {
    try {
        const std::string path = "/v1/commands/poll";
        ordered_json request = ordered_json::object();
        request["storeId"] = storeId;
        const ApiReply reply = co_await post(endpoint, path, token, jsonBytes(request), QByteArray("application/json"));
        if (reply.status != 200)
            co_return std::vector<ObsCommand>{};
        const ordered_json answer = decodeBody(describe(path), reply);
        auto commands = answer.find("commands");
        co_return commands == answer.end() ? std::vector<ObsCommand>{} : ObsCommand::listFrom(*commands);
    } catch (...) {
        co_return std::vector<ObsCommand>{};
    }
}

QCoro::Task<bool> ObsClient::ackCommands(std::vector<ObsCommandAck> acks, std::string token, std::string endpoint,
                                         std::string storeId) {
    ordered_json list = ordered_json::array();
    for (const auto& a : acks) {
        ordered_json item = ordered_json::object();
        item["commandId"] = a.commandId;
        item["status"] = a.status;
        item["error"] = a.error ? ordered_json(*a.error) : ordered_json(nullptr);
        list.push_back(std::move(item));
    }
    const std::string path = "/v1/commands/ack";
    ordered_json request = ordered_json::object();
    request["storeId"] = storeId;
    request["acks"] = std::move(list);
    const ApiReply reply = co_await post(endpoint, path, token, jsonBytes(request), QByteArray("application/json"));
    if (reply.status != 200)
        co_return false;
    co_return okTrue(decodeBody(describe(path), reply));
}

} // namespace glimmerpad::obs
