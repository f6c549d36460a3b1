/*
 * Sends the promotion rule calls to the primary as HTTP requests and decodes the replies. Both
 * public reads go through list and differ only in the activeOnly query parameter; the two writes
 * pass the caller's JSON body on and add the action token as a header when there is one. The
 * client is fetched from client_ for each call and held in a local, so it stays alive while the
 * request is awaited.
 */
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
    // An empty body is parsed as the JSON text null, which ends as an empty list below instead of
    // a parse error.
    const models::JsonDocument document(reply.body.empty() ? std::string_view("null") : std::string_view(reply.body),
                                        "promotion rules");
    const models::JsonView body = document.root();
    PromoRuleList rules;
    if (body.isNull())
        co_return rules;
    if (!body.isList())
        json::fail("promotion rules", "must be a list");
    for (const models::JsonView rule : body.elements())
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
    // An empty body becomes null here too, but null is no object, so a create without an answer
    // fails instead of returning an id.
    const models::JsonDocument answer(reply.body.empty() ? std::string_view("null") : std::string_view(reply.body),
                                      "promotion rule");
    if (!answer.root().isObject())
        json::fail("promotion rule", "is missing");
    co_return json::integer(answer.root(), "id");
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
