/*
 * Reads, adds, renames and deletes reason types, with one HTTP request per call. Each method asks
 * client_ for the client afresh and keeps the shared pointer in its coroutine frame until the
 * reply is in, so the client outlives the wait. Nothing is cached and the writes drop their reply,
 * so a caller that wants the changed list calls fetchAll again.
 */
#include "features/settings/data/void_reason_types.h"

#include "core/network/client/api_client.h"

namespace glimmerpad::settings {

namespace {
constexpr const char* kBase = "/api/void-reason-types";
}

QCoro::Task<std::vector<models::ReasonTypeDto>> VoidReasonTypeRepository::fetchAll() {
    const std::shared_ptr<network::ApiClient> client = client_();
    const network::ApiReply reply = co_await client->get(kBase);
    co_return models::decodeReasonTypes(reply.body);
}

QCoro::Task<> VoidReasonTypeRepository::create(QString name, std::int64_t sortOrder) {
    const std::shared_ptr<network::ApiClient> client = client_();
    models::Json body = models::Json::object();
    body["name"] = name.toStdString();
    body["sortOrder"] = sortOrder;
    co_await client->send(network::ApiClient::make("POST", kBase, std::move(body)));
}

// Only the name is sent, so a rename carries no sort order; id 7 gives the path
// /api/void-reason-types/7.
QCoro::Task<> VoidReasonTypeRepository::update(std::int64_t id, QString name) {
    const std::shared_ptr<network::ApiClient> client = client_();
    models::Json body = models::Json::object();
    body["name"] = name.toStdString();
    co_await client->send(network::ApiClient::make("PATCH", std::string(kBase) + "/" + std::to_string(id), std::move(body)));
}

QCoro::Task<> VoidReasonTypeRepository::remove(std::int64_t id) {
    const std::shared_ptr<network::ApiClient> client = client_();
    co_await client->send(network::ApiClient::make("DELETE", std::string(kBase) + "/" + std::to_string(id), std::nullopt));
}

} // namespace glimmerpad::settings
