/*
 * Asks the primary for ready-made receipt bytes, one POST per receipt. Each fetch builds its
 * request, takes a client from the source and leaves the sending to postForBytes, which returns
 * the reply body untouched. Nothing is kept between calls.
 */
#include "core/printing/receipt_repository.h"

#include "core/network/client/api_client.h"

#include <stdexcept>

namespace glimmerpad::printing {

namespace {

// Holds its own share of the client, so the client stays alive until the reply is in. A source
// that has no client to give ends in std::runtime_error, which a caller catching only ApiError
// does not catch.
QCoro::Task<QByteArray> postForBytes(std::shared_ptr<network::ApiClient> client, network::ApiRequest request) {
    if (!client)
        throw std::runtime_error("no API client");
    const network::ApiReply reply = co_await client->send(std::move(request));
    // Copied by length, so zero bytes inside the printer data survive.
    co_return QByteArray::fromStdString(reply.body);
}

} // namespace

QCoro::Task<QByteArray> ReceiptRepository::fetchBytes(std::int64_t ticketId, std::optional<std::int64_t> cardTransactionId,
                                                      QString copy) {
    network::ApiRequest request =
        network::ApiClient::make("POST", "/api/tickets/" + std::to_string(ticketId) + "/receipt", std::nullopt);
    request.queryParameters["copy"] = copy.toStdString();
    // Without a card sale the parameter is left out altogether, not sent empty.
    if (cardTransactionId)
        request.queryParameters["cardTransactionId"] = std::to_string(*cardTransactionId);
    const std::shared_ptr<network::ApiClient> client = client_();
    const QByteArray bytes = co_await postForBytes(client, std::move(request));
    co_return bytes;
}

QCoro::Task<QByteArray> ReceiptRepository::fetchSessionReceiptBytes(std::int64_t sessionId) {
    network::ApiRequest request =
        network::ApiClient::make("POST", "/api/sessions/" + std::to_string(sessionId) + "/receipt", std::nullopt);
    request.queryParameters["full"] = "true";
    const std::shared_ptr<network::ApiClient> client = client_();
    const QByteArray bytes = co_await postForBytes(client, std::move(request));
    co_return bytes;
}

QCoro::Task<QByteArray> ReceiptRepository::fetchReportReceiptBytes(nlohmann::ordered_json data, QString from, QString to,
                                                                   QString section) {
    // The ordered JSON type keeps the keys in the order written here. The report data is moved in,
    // which spares a copy of it.
    nlohmann::ordered_json body = {{"section", section.toStdString()},
                                   {"from", from.toStdString()},
                                   {"to", to.toStdString()},
                                   {"data", std::move(data)}};
    const std::shared_ptr<network::ApiClient> client = client_();
    const QByteArray bytes =
        co_await postForBytes(client, network::ApiClient::make("POST", "/api/reports/receipt", std::move(body)));
    co_return bytes;
}

} // namespace glimmerpad::printing
