/*
 * Fetches the open unbooked card charges over HTTP and closes a single one as refunded or
 * resolved. Both calls put the same limits on their request and await the client. listOpen() turns
 * the reply into DTOs, where the lenient readers give none for a bad member and fromJson decides
 * which members a charge can't do without. resolve() examines a failure and turns two known
 * refusals into UnbookedChargeGone.
 */
#include "features/card_transactions/data/unbooked_charges_repository.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"

#include <chrono>

namespace glimmerpad::card_transactions {

namespace {

// Set for sending and for receiving separately, so a whole call can take longer than this.
constexpr std::chrono::seconds kLimit{5};

std::optional<std::string> optString(const nlohmann::json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::int64_t> optInteger(const nlohmann::json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_number())
        return std::nullopt;
    // Goes through double, so a fraction is cut off (12.9 gives 12) and whole numbers are exact up
    // to 2^53. The text "12" is no number and gives none.
    return static_cast<std::int64_t>(it->get<double>());
}

std::optional<QDateTime> optTime(const nlohmann::json& o, const char* key) {
    const auto text = optString(o, key);
    if (!text)
        return std::nullopt;
    QDateTime t = QDateTime::fromString(QString::fromStdString(*text), Qt::ISODateWithMs);
    // Second try for a text the first format doesn't accept; if both fail the time is none.
    if (!t.isValid())
        t = QDateTime::fromString(QString::fromStdString(*text), Qt::ISODate);
    return t.isValid() ? std::optional(t) : std::nullopt;
}

// Must run before the request is moved into send(), as a later change would not reach the call.
void withUnbookedLimits(network::ApiRequest& request) {
    request.setFlag("noEmergencyBuffer");
    request.sendTimeout = kLimit;
    request.receiveTimeout = kLimit;
}

} // namespace

// Requires just "id" and "reportedAt". Elsewhere a mistyped member is treated like an absent one:
// kind and device become "", the others stay empty.
UnbookedChargeDto UnbookedChargeDto::fromJson(const nlohmann::json& o) {
    if (!o.is_object())
        throw models::JsonDecodeError("charge", "is not an object");
    UnbookedChargeDto c;
    const auto id = optInteger(o, "id");
    if (!id)
        throw models::JsonDecodeError("id", "is not a number");
    c.id = *id;
    const auto reported = optTime(o, "reportedAt");
    if (!reported)
        throw models::JsonDecodeError("reportedAt", "is not a time");
    c.reportedAt = *reported;
    c.kindWire = optString(o, "kind").value_or(std::string());
    c.sourceDeviceId = optString(o, "sourceDeviceId").value_or(std::string());
    c.ticketId = optInteger(o, "ticketId");
    c.merchantOrderNo = optString(o, "merchantOrderNo");
    c.cardBrand = optString(o, "cardBrand");
    c.cardLast4 = optString(o, "cardLast4");
    c.chargedCents = optInteger(o, "chargedCents");
    c.billCents = optInteger(o, "billCents");
    c.newTipCents = optInteger(o, "newTipCents");
    c.chargedAt = optTime(o, "chargedAt");
    // Anything but a real boolean leaves the field at its default.
    if (const auto it = o.find("billKnown"); it != o.end() && it->is_boolean())
        c.billKnown = it->get<bool>();
    return c;
}

const char* wireText(UnbookedCloseState state) {
    return state == UnbookedCloseState::refunded ? "refunded" : "resolved";
}

QCoro::Task<std::vector<UnbookedChargeDto>> UnbookedChargesRepository::listOpen() {
    auto request = network::ApiClient::make("GET", "/api/unbooked-card-charges", std::nullopt);
    request.queryParameters["state"] = "open";
    withUnbookedLimits(request);
    network::ApiReply reply;
    try {
        reply = co_await client_()->send(std::move(request));
    } catch (const network::ApiError& e) {
        // A 404 is answered as "no open charges". Other failures, including those without a reply,
        // go on to the caller.
        if (e.reply && e.reply->status == 404)
            co_return std::vector<UnbookedChargeDto>{};
        throw;
    }
    const nlohmann::json body = reply.json();
    std::vector<UnbookedChargeDto> out;
    if (!body.is_object())
        co_return out;
    const auto charges = body.find("charges");
    if (charges == body.end() || charges->is_null())
        co_return out;
    if (!charges->is_array())
        throw models::JsonDecodeError("charges", "is not a list");
    // One malformed charge fails the whole call, so the caller never gets a list that silently
    // lacks an entry.
    for (const auto& c : *charges)
        out.push_back(UnbookedChargeDto::fromJson(c));
    co_return out;
}

QCoro::Task<> UnbookedChargesRepository::resolve(std::int64_t id, UnbookedCloseState state, std::string key,
                                                 QString note) {
    nlohmann::ordered_json body = {{"action", wireText(state)}, {"note", note.toStdString()}};
    auto request = network::ApiClient::make("POST", "/api/unbooked-card-charges/" + std::to_string(id) + "/resolve",
                                            std::move(body));
    // By the usual meaning of this header, a retry of the same close should pass the same key and
    // a different close a new one.
    request.headers.set("Idempotency-Key", key);
    withUnbookedLimits(request);
    try {
        co_await client_()->send(std::move(request));
    } catch (const network::ApiError& e) {
        // 0 stands for a failure without a reply. It matches neither case below, so e.reply is
        // known to be set where it is dereferenced.
        const int status = e.reply ? e.reply->status : 0;
        const std::string code = e.errorCode();
        // Status and code must both match, so a 404 with another code is rethrown instead of
        // passing for a charge that is gone.
        if ((status == 409 && code == "unbooked_charge_not_open") || (status == 404 && code == "unbooked_charge_not_found")) {
            const nlohmann::json reply = e.reply->json();
            // The state is passed on when the reply has it as text, else none.
            throw UnbookedChargeGone(reply.is_object() ? optString(reply, "state") : std::nullopt);
        }
        throw;
    }
}

} // namespace glimmerpad::card_transactions
