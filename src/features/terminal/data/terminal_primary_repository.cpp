/*
 * Carries the card terminal's questions and refund commits to the primary. Sale and charge lookups
 * go through a card journal client and the ticket number through a plain GET, all under the same
 * short limit, while commitPayout picks its route by op and is sent without that limit. The only
 * state is the client getter, which is asked again for each request built here, so no client is
 * kept between calls. On top of this, ApiPrimarySaleLookup answers recovery's two questions.
 */
#include "features/terminal/data/terminal_primary_repository.h"

#include "core/network/client/api_client.h"

#include <QLoggingCategory>

#include <chrono>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcTerminalPrimary, "glimmerpad.terminal.primary")

namespace glimmerpad::terminal {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::chrono::seconds kShortLimit{5};

// Each of the three timeouts gets the full value rather than a share of it: with kShortLimit,
// connecting, sending and receiving are each set to 5000 ms.
void limit(network::ApiRequest& request, std::chrono::milliseconds within) {
    request.connectTimeout = within;
    request.sendTimeout = within;
    request.receiveTimeout = within;
}

} // namespace

std::shared_ptr<network::ApiClient> TerminalPrimaryRepository::client() const {
    // An unset getter and a getter that returns null end the same way, as a connectionError, so
    // callers handle a missing primary like one that can't be reached.
    auto c = client_ ? client_() : nullptr;
    if (!c)
        throw network::ApiError(network::ApiErrorKind::connectionError, {}, std::nullopt, "no primary client");
    return c;
}

std::shared_ptr<card_transactions::CardTransactionRepository> TerminalPrimaryRepository::journal() const {
    return std::make_shared<card_transactions::CardTransactionRepository>(client_);
}

std::shared_ptr<card_transactions::CardReversalHoldRepository> TerminalPrimaryRepository::holds() const {
    // Unlike journal(), which passes the getter on, this resolves the client at once and so throws
    // here when there is none.
    return std::make_shared<card_transactions::CardReversalHoldRepository>(client());
}

QCoro::Task<std::optional<card_transactions::CardTransactionDto>>
TerminalPrimaryRepository::saleForTicket(std::int64_t ticketId, std::optional<std::string> mon) {
    std::optional<QString> number;
    if (mon)
        number = QString::fromStdString(*mon);
    const auto cards = journal();
    co_return co_await cards->saleForTicket(ticketId, number, kShortLimit);
}

QCoro::Task<std::optional<UnbookedChargeState>> TerminalPrimaryRepository::unbookedSaleState(std::string mon) {
    const auto cards = journal();
    const auto state = co_await cards->unbookedSaleState(QString::fromStdString(mon), kShortLimit);
    // The states are matched one by one, so a value outside these three ends as nullopt and
    // recovery isn't handed a state it has no action for.
    if (state == card_transactions::UnbookedChargeState::applied)
        co_return UnbookedChargeState::applied;
    if (state == card_transactions::UnbookedChargeState::refunded)
        co_return UnbookedChargeState::refunded;
    if (state == card_transactions::UnbookedChargeState::resolved)
        co_return UnbookedChargeState::resolved;
    co_return std::nullopt;
}

QCoro::Task<std::optional<std::string>> TerminalPrimaryRepository::latestMerchantNo() {
    const auto cards = journal();
    co_return co_await cards->latestMerchantNo(kShortLimit);
}

QCoro::Task<std::optional<std::int64_t>> TerminalPrimaryRepository::ticketOrderNumber(std::int64_t ticketId) {
    auto request = network::ApiClient::make("GET", "/api/tickets/" + std::to_string(ticketId), std::nullopt);
    limit(request, kShortLimit);
    const auto reply = co_await client()->send(std::move(request));
    // Parsing without exceptions gives a discarded value for a malformed body. That is not an
    // object, so it falls through to nullopt instead of throwing.
    const Json body = Json::parse(reply.body, nullptr, false);
    // The ticket may be wrapped in a "ticket" object or be the body itself. The contains checks
    // must come first, because operator[] on a const Json requires the key to exist.
    const Json* ticket = body.is_object() && body.contains("ticket") && body["ticket"].is_object() ? &body["ticket"] : &body;
    if (ticket->is_object() && ticket->contains("orderNumber") && (*ticket)["orderNumber"].is_number_integer())
        co_return (*ticket)["orderNumber"].get<std::int64_t>();
    co_return std::nullopt;
}

QCoro::Task<> TerminalPrimaryRepository::commitPayout(std::string op, std::int64_t ticketId,
                                                      std::optional<std::int64_t> targetId, Json body, std::string key,
                                                      std::optional<std::string> token) {
    std::string method = "POST";
    std::string path;
    const std::string ticket = "/api/tickets/" + std::to_string(ticketId);
    // For example, "void" on ticket 7 becomes PATCH /api/tickets/7/void, while "package_void" with
    // target 12 becomes POST /api/customer-packages/12/void. The package and gift card ops need
    // targetId; without it they end in the last branch like an unknown op, before any request is
    // made.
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
    // One key fills both headers, so the idempotency key passed in must also be the key of the
    // card reversal hold.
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
        // The order number is compared again on the row that came back; a row without a number, or
        // with another one, counts as not recorded.
        co_return found && found->merchantOrderNo == QString::fromStdString(sale.mon);
    } catch (const std::exception& e) {
        // False therefore means "not confirmed" as well as "not there". Only the exception's type
        // is logged, not its message.
        qCDebug(lcTerminalPrimary).noquote() << "[cardSaleRecorded] lookup failed:" << typeid(e).name();
        co_return false;
    }
}

QCoro::Task<std::optional<UnbookedChargeState>> ApiPrimarySaleLookup::queueState(std::string mon) {
    co_return co_await repository_->unbookedSaleState(std::move(mon));
}

} // namespace glimmerpad::terminal
