#include "features/card_transactions/data/card_reversal_hold_repository.h"

#include "core/network/client/api_client.h"

#include <chrono>

namespace glimmerpad::card_transactions {

using models::Json;

namespace {

constexpr std::chrono::seconds kHoldRequestLimit{5};

void holdRepoLimit(network::ApiRequest& request) {
    request.connectTimeout = kHoldRequestLimit;
    request.sendTimeout = kHoldRequestLimit;
    request.receiveTimeout = kHoldRequestLimit;
}

nlohmann::ordered_json holdClearBody(const std::optional<QString>& reason) {
    nlohmann::ordered_json body{{"attestation", "terminal_shows_no_reversal"}};
    if (reason && !reason->trimmed().isEmpty())
        body["reason"] = reason->trimmed().toStdString();
    return body;
}

} // namespace

QCoro::Task<std::vector<CardReversalHoldDto>> CardReversalHoldRepository::list() {
    auto request = network::ApiClient::make("GET", "/api/card-reversal-holds", std::nullopt);
    holdRepoLimit(request);
    const network::ApiReply reply = co_await client_->send(std::move(request));
    const Json items = Json::parse(reply.body);
    if (!items.is_array())
        throw models::JsonDecodeError("card reversal holds", "must be a list");
    std::vector<CardReversalHoldDto> holds;
    for (const Json& item : items)
        holds.push_back(CardReversalHoldDto::fromJson(item));
    co_return holds;
}

QCoro::Task<> CardReversalHoldRepository::clear(std::int64_t ticketId, std::optional<QString> reason,
                                                std::optional<std::string> actionToken) {
    auto request = network::ApiClient::make(
        "POST", "/api/tickets/" + std::to_string(ticketId) + "/card-reversal-hold/clear", holdClearBody(reason));
    request.setFlag("noEmergencyBuffer");
    if (actionToken)
        request.actionScopeToken = *actionToken;
    holdRepoLimit(request);
    co_await client_->send(std::move(request));
}

} // namespace glimmerpad::card_transactions
