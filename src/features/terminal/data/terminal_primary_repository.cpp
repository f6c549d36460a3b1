#include "features/terminal/data/terminal_primary_repository.h"

#include "core/network/client/api_client.h"

#include <QLoggingCategory>
#include <QUrl>

#include <chrono>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcTerminalPrimary, "glimmerpad.terminal.primary")

namespace glimmerpad::terminal {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::chrono::seconds kShortLimit{5};

void limit(network::ApiRequest& request, std::chrono::milliseconds within) {
    request.connectTimeout = within;
    request.sendTimeout = within;
    request.receiveTimeout = within;
}

std::string encoded(const std::string& value) {
    return QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(value))).toStdString();
}

bool notFound(const network::ApiError& e) { return e.reply && e.reply->status == 404; }

} // namespace

std::shared_ptr<network::ApiClient> TerminalPrimaryRepository::client() const {
    auto c = client_ ? client_() : nullptr;
    if (!c)
        throw network::ApiError(network::ApiErrorKind::connectionError, {}, std::nullopt, "no primary client");
    return c;
}

QCoro::Task<std::optional<Json>> TerminalPrimaryRepository::saleForTicket(std::int64_t ticketId,
                                                                          std::optional<std::string> mon) {
    std::string path = "/api/tickets/" + std::to_string(ticketId) + "/card-transaction";
    if (mon)
        path += "?merchantOrderNo=" + encoded(*mon);
    auto request = network::ApiClient::make("GET", path, std::nullopt);
    limit(request, kShortLimit);
    try {
        const auto reply = co_await client()->send(std::move(request));
        co_return Json::parse(reply.body);
    } catch (const network::ApiError& e) {
        if (notFound(e))
            co_return std::nullopt;
        throw;
    }
}

QCoro::Task<std::optional<UnbookedChargeState>> TerminalPrimaryRepository::unbookedSaleState(std::string mon) {
    auto request = network::ApiClient::make("GET", "/api/unbooked-card-charges/sale-state?merchantOrderNo=" + encoded(mon),
                                            std::nullopt);
    limit(request, kShortLimit);
    try {
        const auto reply = co_await client()->send(std::move(request));
        const Json body = Json::parse(reply.body);
        const std::string state = body.is_object() && body.contains("state") && body["state"].is_string()
                                      ? body["state"].get<std::string>()
                                      : "";
        if (state == "applied")
            co_return UnbookedChargeState::applied;
        if (state == "refunded")
            co_return UnbookedChargeState::refunded;
        if (state == "resolved")
            co_return UnbookedChargeState::resolved;
        co_return std::nullopt;
    } catch (const network::ApiError& e) {
        if (notFound(e))
            co_return std::nullopt;
        throw;
    }
}

QCoro::Task<std::optional<std::string>> TerminalPrimaryRepository::latestMerchantNo() {
    auto request = network::ApiClient::make("GET", "/api/card-transactions/merchant-no", std::nullopt);
    limit(request, kShortLimit);
    const auto reply = co_await client()->send(std::move(request));
    const Json body = Json::parse(reply.body, nullptr, false);
    if (body.is_object() && body.contains("merchantNo") && body["merchantNo"].is_string())
        co_return body["merchantNo"].get<std::string>();
    co_return std::nullopt;
}

QCoro::Task<std::optional<std::int64_t>> TerminalPrimaryRepository::ticketOrderNumber(std::int64_t ticketId) {
    auto request = network::ApiClient::make("GET", "/api/tickets/" + std::to_string(ticketId), std::nullopt);
    limit(request, kShortLimit);
    const auto reply = co_await client()->send(std::move(request));
    const Json body = Json::parse(reply.body, nullptr, false);
    const Json* ticket = body.is_object() && body.contains("ticket") && body["ticket"].is_object() ? &body["ticket"] : &body;
    if (ticket->is_object() && ticket->contains("orderNumber") && (*ticket)["orderNumber"].is_number_integer())
        co_return (*ticket)["orderNumber"].get<std::int64_t>();
    co_return std::nullopt;
}

QCoro::Task<> TerminalPrimaryRepository::acquireHold(std::string key, std::int64_t ticketId, Json body) {
    auto request = network::ApiClient::make("POST", "/api/tickets/" + std::to_string(ticketId) + "/card-reversal-hold",
                                            std::move(body));
    request.headers.set("X-Card-Reversal-Hold", key);
    request.setFlag("noEmergencyBuffer");
    request.setFlag("skipElevationToken");
    limit(request, kShortLimit);
    co_await client()->send(std::move(request));
}

QCoro::Task<> TerminalPrimaryRepository::releaseHold(std::string key, std::int64_t ticketId) {
    auto request =
        network::ApiClient::make("DELETE", "/api/tickets/" + std::to_string(ticketId) + "/card-reversal-hold", std::nullopt);
    request.headers.set("X-Card-Reversal-Hold", key);
    request.setFlag("noEmergencyBuffer");
    request.setFlag("skipElevationToken");
    limit(request, kShortLimit);
    co_await client()->send(std::move(request));
}

QCoro::Task<> TerminalPrimaryRepository::clearHold(std::int64_t ticketId, std::string reason) {
    Json body = Json::object();
    body["attestation"] = "terminal_shows_no_reversal";
    body["reason"] = reason;
    auto request = network::ApiClient::make("POST", "/api/tickets/" + std::to_string(ticketId) + "/card-reversal-hold/clear",
                                            body);
    request.setFlag("noEmergencyBuffer");
    limit(request, kShortLimit);
    co_await client()->send(std::move(request));
}

QCoro::Task<> TerminalPrimaryRepository::commitPayout(std::string op, std::int64_t ticketId,
                                                      std::optional<std::int64_t> targetId, Json body, std::string key,
                                                      std::optional<std::string> token) {
    std::string method = "POST";
    std::string path;
    const std::string ticket = "/api/tickets/" + std::to_string(ticketId);
    if (op == "refund") {
        path = ticket + "/refunds";
    } else if (op == "void") {
        method = "PATCH";
        path = ticket + "/void";
    } else if (op == "exchange") {
        path = ticket + "/exchanges";
    } else if ((op == "package_refund" || op == "package_void") && targetId) {
        path = "/api/customer-packages/" + std::to_string(*targetId) + (op == "package_refund" ? "/refund" : "/void");
    } else if (op == "gift_card_refund" && targetId) {
        path = "/api/gift-cards/" + std::to_string(*targetId) + "/refund";
    } else {
        throw std::invalid_argument("refund payout op without a route: " + op);
    }
    auto request = network::ApiClient::make(method, path, std::move(body));
    request.headers.set("Idempotency-Key", key);
    request.headers.set("X-Card-Reversal-Hold", key);
    if (token)
        request.headers.set("X-Action-Token", *token);
    request.setFlag("noEmergencyBuffer");
    co_await client()->send(std::move(request));
}

QCoro::Task<bool> ApiPrimarySaleLookup::cardSaleRecorded(PendingSale sale) {
    try {
        const auto found = co_await repository_->saleForTicket(sale.ticketId, sale.mon);
        co_return found && found->is_object() && found->contains("merchantOrderNo") &&
            (*found)["merchantOrderNo"].is_string() && (*found)["merchantOrderNo"].get<std::string>() == sale.mon;
    } catch (const std::exception& e) {
        qCDebug(lcTerminalPrimary).noquote() << "[cardSaleRecorded] lookup failed:" << typeid(e).name();
        co_return false;
    }
}

QCoro::Task<std::optional<UnbookedChargeState>> ApiPrimarySaleLookup::queueState(std::string mon) {
    co_return co_await repository_->unbookedSaleState(std::move(mon));
}

} // namespace glimmerpad::terminal
