/*
 * Reads and edits the cancel reasons through the API client, and settles which reason text applies
 * when the list is short, changed or empty. Each repository method asks the client source anew and
 * holds the returned pointer until its request is done, so a later call can use another client.
 * The names helper wraps one given client in a temporary repository and keeps only the names.
 */
#include "features/appointment/data/cancel_reason_types.h"

#include "core/network/client/api_client.h"

#include <stdexcept>

namespace glimmerpad::appointment {

namespace {
constexpr const char* kCancelReasonsBase = "/api/cancel-reason-types";
}

QCoro::Task<std::vector<models::ReasonTypeDto>> CancelReasonTypeRepository::fetchAll() {
    const std::shared_ptr<network::ApiClient> client = client_();
    const network::ApiReply reply = co_await client->get(kCancelReasonsBase);
    co_return models::decodeReasonTypes(reply.body);
}

QCoro::Task<> CancelReasonTypeRepository::create(QString name, std::int64_t sortOrder) {
    const std::shared_ptr<network::ApiClient> client = client_();
    models::Json body = models::Json::object();
    body["name"] = name.toStdString();
    body["sortOrder"] = sortOrder;
    co_await client->send(network::ApiClient::make("POST", kCancelReasonsBase, std::move(body)));
}

QCoro::Task<> CancelReasonTypeRepository::update(std::int64_t id, QString name) {
    const std::shared_ptr<network::ApiClient> client = client_();
    models::Json body = models::Json::object();
    // The body carries the name alone, so this call has no way to change the sort order.
    body["name"] = name.toStdString();
    co_await client->send(
        network::ApiClient::make("PATCH", std::string(kCancelReasonsBase) + "/" + std::to_string(id), std::move(body)));
}

QCoro::Task<> CancelReasonTypeRepository::remove(std::int64_t id) {
    const std::shared_ptr<network::ApiClient> client = client_();
    co_await client->send(
        network::ApiClient::make("DELETE", std::string(kCancelReasonsBase) + "/" + std::to_string(id), std::nullopt));
}

QCoro::Task<QStringList> fetchCancelReasonNames(std::shared_ptr<network::ApiClient> client) {
    // Checked here because the repository uses its client without a test; the exception reaches
    // the caller when the task is awaited.
    if (!client)
        throw std::runtime_error("no primary");
    CancelReasonTypeRepository repository([client] { return client; });
    const std::vector<models::ReasonTypeDto> reasons = co_await repository.fetchAll();
    QStringList names;
    for (const auto& r : reasons)
        names << r.name;
    co_return names;
}

QStringList defaultCancelReasons() {
    return {QStringLiteral("Customer Request"), QStringLiteral("Staff Unavailable"), QStringLiteral("Rescheduling"),
            QStringLiteral("Other")};
}

QString resolveCancelReason(const std::optional<QString>& chosen, const QStringList& reasons) {
    // The match is exact and case-sensitive. With "Other" chosen and only "Rescheduling" listed,
    // the answer is "Rescheduling".
    if (chosen && reasons.contains(*chosen))
        return *chosen;
    if (!reasons.isEmpty())
        return reasons.front();
    return QStringLiteral("Cancelled without reason");
}

} // namespace glimmerpad::appointment
