/*
 * Reads gift cards and promotion rules with GET requests and parses the replies into values that
 * outlive the reply. A card that does not exist is an empty result, not an error. Other client
 * errors are passed on to the caller.
 */
#include "features/checkout/data/gift_card_repository.h"

#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"

#include <QUrl>

namespace glimmerpad::checkout {

namespace json = models::json;

GiftCardDto giftCardFromJson(models::JsonView object) {
    json::requireObject(object, "gift card");
    GiftCardDto card;
    // Only the id may be missing; code, balance and active are required.
    card.id = json::optInteger(object, "id");
    card.code = json::text(object, "code");
    card.balance = json::money(object, "balance");
    card.active = json::boolean(object, "active");
    return card;
}

std::vector<GiftCardPromoRuleDto> promoRulesFromJson(models::JsonView list) {
    if (!list.isList())
        json::fail("promoRules", "is not a list");
    std::vector<GiftCardPromoRuleDto> out;
    for (const models::JsonView rule : list.elements())
        out.push_back(GiftCardPromoRuleDto::fromJson(rule));
    return out;
}

QCoro::Task<std::optional<GiftCardDto>> GiftCardRepository::lookup(QString code, bool includeInactive) {
    // A code is one path segment: a slash, a space or a "?" in it travels encoded.
    std::string path = "/api/gift-cards/" + QUrl::toPercentEncoding(code).toStdString();
    if (includeInactive)
        path += "?includeInactive=true";
    std::optional<network::ApiReply> reply;
    try {
        reply = co_await client_()->get(path);
    } catch (const network::ApiError& e) {
        // The error may carry no reply at all, so that is tested before the status. Only a 404
        // means that no card has the code.
        if (e.reply && e.reply->status == 404)
            co_return std::nullopt;
        throw;
    }
    // The temporary document lives until the end of this full expression, long enough for the
    // fields to be copied out of it.
    co_return giftCardFromJson(models::JsonDocument(reply->body, "gift card").root());
}

QCoro::Task<std::vector<GiftCardPromoRuleDto>> GiftCardRepository::activePromoRules() {
    const network::ApiReply reply = co_await client_()->get("/api/gift-card-promo-rules?activeOnly=true");
    co_return promoRulesFromJson(models::JsonDocument(reply.body, "promoRules").root());
}

} // namespace glimmerpad::checkout
