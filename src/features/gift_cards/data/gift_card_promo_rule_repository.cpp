#include "features/gift_cards/data/gift_card_promo_rule_repository.h"

#include "core/network/client/api_client.h"

namespace glimmerpad::gift_cards {

namespace json = models::json;

QCoro::Task<PromoRuleList> GiftCardPromoRuleRepository::list(bool activeOnly) {
    network::ApiRequest request = network::ApiClient::make("GET", "/api/gift-card-promo-rules", std::nullopt);
    if (activeOnly)
        request.queryParameters["activeOnly"] = "true";
    const std::shared_ptr<network::ApiClient> client = client_();
    const network::ApiReply reply = co_await client->send(std::move(request));
    const models::Json body = reply.body.empty() ? models::Json() : models::Json::parse(reply.body);
    PromoRuleList rules;
    if (body.is_null())
        co_return rules;
    if (!body.is_array())
        json::fail("promotion rules", "must be a list");
    for (const models::Json& rule : body)
        rules.push_back(GiftCardPromoRuleDto::fromJson(rule));
    co_return rules;
}

QCoro::Task<PromoRuleList> GiftCardPromoRuleRepository::listActive() { return list(true); }

QCoro::Task<PromoRuleList> GiftCardPromoRuleRepository::listAll() { return list(false); }

QCoro::Task<std::int64_t> GiftCardPromoRuleRepository::create(models::Json body, std::optional<std::string> actionToken) {
    network::ApiRequest request = network::ApiClient::make("POST", "/api/gift-card-promo-rules", std::move(body));
    if (actionToken)
        request.headers.set("X-Action-Token", *actionToken);
    const std::shared_ptr<network::ApiClient> client = client_();
    const network::ApiReply reply = co_await client->send(std::move(request));
    const models::Json answer = reply.body.empty() ? models::Json() : models::Json::parse(reply.body);
    if (!answer.is_object())
        json::fail("promotion rule", "is missing");
    co_return json::integer(answer, "id");
}

QCoro::Task<> GiftCardPromoRuleRepository::update(std::int64_t id, models::Json body, std::optional<std::string> actionToken) {
    network::ApiRequest request =
        network::ApiClient::make("PATCH", "/api/gift-card-promo-rules/" + std::to_string(id), std::move(body));
    if (actionToken)
        request.headers.set("X-Action-Token", *actionToken);
    const std::shared_ptr<network::ApiClient> client = client_();
    co_await client->send(std::move(request));
}

} // namespace glimmerpad::gift_cards
