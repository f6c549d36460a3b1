/*
 * Sends the e-gift requests that move money, all built by one helper that sets the same buffering
 * flags on each. Retrying on a ticket combines the others: it sends the retry, sorts a failure
 * into answered or lost, and only for a lost one reads the ticket's open deduction before deciding
 * whether to raise the failure.
 */
#include "features/ticket/data/ticket_egift_client.h"

#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"

#include <chrono>

namespace glimmerpad::ticket {

namespace {

using network::ApiClient;
using network::ApiRequest;

ApiRequest post(std::string path, std::optional<std::string> token) {
    ApiRequest r = ApiClient::make("POST", std::move(path), nlohmann::ordered_json::object());
    r.setFlag("neverBuffer");
    r.setFlag("noEmergencyBuffer");
    // An empty token counts as none, so neither the header nor its flag is set.
    if (token && !token->empty()) {
        r.headers.set("X-Action-Token", *token);
        r.setFlag("explicitActionToken");
    }
    return r;
}

} // namespace

QCoro::Task<> TicketEgiftClient::retry(std::int64_t deductionId) {
    ApiRequest r = post("/api/egift/deductions/" + std::to_string(deductionId) + "/retry", std::nullopt);
    r.receiveTimeout = std::chrono::seconds(25);
    co_await client_()->send(std::move(r));
}

QCoro::Task<> TicketEgiftClient::retryOnTicket(std::int64_t ticketId, std::int64_t deductionId) {
    // Kept past the handler because C++ does not allow co_await inside a catch block.
    std::exception_ptr failure;
    try {
        co_await retry(deductionId);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A refusal that came with a reply is final and is raised without another read.
    if (!isLostAnswer(failure))
        std::rethrow_exception(failure);
    const std::optional<std::int64_t> open = co_await openDeductionId(ticketId);
    // For deduction 7, an open 7 ends the call normally, while 8 or no id raises the first
    // failure, since an empty optional never equals a number.
    if (open != deductionId)
        std::rethrow_exception(failure);
}

QCoro::Task<std::optional<std::int64_t>> TicketEgiftClient::openDeductionId(std::int64_t ticketId) {
    try {
        const network::ApiReply reply = co_await client_()->get("/api/egift/deductions?ticketId=" + std::to_string(ticketId));
        // With exceptions switched off, unreadable JSON gives a discarded value, which fails the
        // object check.
        const auto body = nlohmann::json::parse(reply.body, nullptr, false);
        if (!body.is_object())
            co_return std::nullopt;
        const auto id = body.find("deductionId");
        if (id == body.end() || !id->is_number_integer())
            co_return std::nullopt;
        co_return id->get<std::int64_t>();
    } catch (...) {
        // A failed read is no answer: the retry's own failure stands.
    }
    co_return std::nullopt;
}

QCoro::Task<> TicketEgiftClient::release(std::int64_t deductionId, std::optional<std::string> actionToken) {
    co_await client_()->send(post("/api/egift/deductions/" + std::to_string(deductionId) + "/release", std::move(actionToken)));
}

QCoro::Task<> TicketEgiftClient::resolveWithCash(std::int64_t returnId, std::optional<std::string> actionToken) {
    co_await client_()->send(post("/api/egift/returns/" + std::to_string(returnId) + "/resolve-cash", std::move(actionToken)));
}

// Rethrows to learn the type, so the pointer must not be null. A reply outweighs the error kind,
// and exceptions of other types count as answered.
bool TicketEgiftClient::isLostAnswer(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        if (e.reply)
            return false;
        using K = network::ApiErrorKind;
        return e.kind == K::receiveTimeout || e.kind == K::sendTimeout || e.kind == K::connectionTimeout ||
               e.kind == K::connectionError || e.kind == K::unknown;
    } catch (...) {
    }
    return false;
}

} // namespace glimmerpad::ticket
