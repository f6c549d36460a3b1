#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::printing {

// Fetches receipt bytes from the primary. Each call uses the device's current API client; its
// failures (network::ApiError) reach the caller.
class ReceiptRepository {
public:
    using ClientSource = std::function<std::shared_ptr<network::ApiClient>()>;
    explicit ReceiptRepository(ClientSource client) : client_(std::move(client)) {}

    // One copy ("customer" or "merchant") of a ticket receipt, for one card sale when given.
    QCoro::Task<QByteArray> fetchBytes(std::int64_t ticketId, std::optional<std::int64_t> cardTransactionId,
                                       QString copy);
    // The Z report of a cash session, with its staff earnings.
    QCoro::Task<QByteArray> fetchSessionReceiptBytes(std::int64_t sessionId);
    // One section of a report over a date range ("yyyy-MM-dd").
    QCoro::Task<QByteArray> fetchReportReceiptBytes(nlohmann::ordered_json data, QString from, QString to,
                                                    QString section);

private:
    ClientSource client_;
};

} // namespace glimmerpad::printing
