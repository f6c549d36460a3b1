/*
 * Reads and replaces the tip split of one ticket over a single REST path, with GET for the read
 * and POST for the write. Both calls get their client from the stored source at the moment of
 * sending and add the optional action token the same way. The read drops malformed entries one by
 * one, while the write sends staff ids and cents but no names.
 */
#include "features/ticket/data/tip_allocation_repository.h"

#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace glimmerpad::ticket {

namespace {

std::string tipPath(std::int64_t ticketId) { return "/api/tickets/" + std::to_string(ticketId) + "/tip-allocations"; }

// Header and flag are set together or not at all; without a token the request stays as built.
void withTipToken(network::ApiRequest& r, const std::optional<std::string>& token) {
    if (!token)
        return;
    r.headers.set("X-Action-Token", *token);
    r.setFlag("explicitActionToken");
}

} // namespace

QCoro::Task<std::vector<TipShare>> TipAllocationRepository::currentSplit(std::int64_t ticketId,
                                                                         std::optional<std::string> actionToken) {
    network::ApiRequest r = network::ApiClient::make("GET", tipPath(ticketId), std::nullopt);
    withTipToken(r, actionToken);
    const network::ApiReply reply = co_await client_()->send(std::move(r));
    // With exceptions turned off, unparsable text gives a discarded value that fails the object
    // check below, so the caller gets an empty list and no exception.
    const auto body = nlohmann::json::parse(reply.body, nullptr, false);
    std::vector<TipShare> out;
    if (!body.is_object() || !body.contains("allocations") || !body["allocations"].is_array())
        co_return out;
    for (const auto& a : body["allocations"]) {
        if (!a.is_object() || !a.contains("staffId") || !a["staffId"].is_number_integer() || !a.contains("amountCents") ||
            !a["amountCents"].is_number())
            continue;
        TipShare s;
        s.staffId = a["staffId"].get<std::int64_t>();
        if (a.contains("staffName") && a["staffName"].is_string())
            s.staffName = QString::fromStdString(a["staffName"].get<std::string>());
        // The amount may be any JSON number, so it is read as a double and rounded to whole cents:
        // 1250.0 gives 1250.
        s.amount = Money::fromCents(static_cast<std::int64_t>(std::llround(a["amountCents"].get<double>())));
        out.push_back(s);
    }
    co_return out;
}

QCoro::Task<> TipAllocationRepository::resplit(std::int64_t ticketId, std::vector<TipShare> shares,
                                               std::string idempotencyKey, std::optional<std::string> actionToken) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& s : shares)
        list.push_back({{"staffId", s.staffId}, {"amountCents", s.amount.cents()}});
    network::ApiRequest r =
        network::ApiClient::make("POST", tipPath(ticketId), nlohmann::ordered_json{{"allocations", list}});
    // The caller owns the key, so a retry of the same split must pass the same one again.
    r.headers.set("Idempotency-Key", idempotencyKey);
    withTipToken(r, actionToken);
    r.setFlag("noEmergencyBuffer");
    co_await client_()->send(std::move(r));
}

} // namespace glimmerpad::ticket
