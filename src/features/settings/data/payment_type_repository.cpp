#include "features/settings/data/payment_type_repository.h"

#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"

namespace glimmerpad::settings {

QCoro::Task<std::vector<models::PaymentTypeDto>> PaymentTypeRepository::fetchAll() {
    const std::shared_ptr<network::ApiClient> client = client_();
    std::optional<network::ApiReply> reply;
    try {
        reply = co_await client->get("/api/payment-types");
    } catch (const network::ApiError& e) {
        if (e.reply && e.reply->status == 404)
            co_return std::vector<models::PaymentTypeDto>();
        throw;
    }
    co_return models::decodePaymentTypes(reply->body);
}

QCoro::Task<> PaymentTypeRepository::add(QString name) {
    const std::shared_ptr<network::ApiClient> client = client_();
    models::Json body = models::Json::object();
    body["name"] = name.toStdString();
    network::ApiRequest request = network::ApiClient::make("POST", "/api/payment-types", std::move(body));
    request.actionScopeToken = scope_;
    co_await client->send(std::move(request));
}

QCoro::Task<> PaymentTypeRepository::patch(std::int64_t id, models::Json body) {
    const std::shared_ptr<network::ApiClient> client = client_();
    network::ApiRequest request =
        network::ApiClient::make("PATCH", "/api/payment-types/" + std::to_string(id), std::move(body));
    request.actionScopeToken = scope_;
    co_await client->send(std::move(request));
}

QCoro::Task<> PaymentTypeRepository::setActive(std::int64_t id, bool active) {
    models::Json body = models::Json::object();
    body["isActive"] = active;
    co_await patch(id, std::move(body));
}

QCoro::Task<> PaymentTypeRepository::reorder(std::vector<models::PaymentTypeDto> methods) {
    for (std::size_t i = 0; i < methods.size(); ++i) {
        if (methods[i].sortOrder == static_cast<std::int64_t>(i))
            continue;
        models::Json body = models::Json::object();
        body["sortOrder"] = static_cast<std::int64_t>(i);
        co_await patch(methods[i].id, std::move(body));
    }
}

} // namespace glimmerpad::settings
