#pragma once

#include "features/session/data/session_records.h"

#include <QCoro/QCoroTask>

#include <functional>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
struct ApiRequest;
}

namespace glimmerpad::session {

// The store settings the session screens follow; each is off (0) while it cannot be read.
struct CloseoutSettings {
    bool cashReconciliation = false;
    Money varianceThreshold;
    bool blindClose = false;
};

// The primary's cash sessions. Failures are the client's errors (network::ApiError), raised
// unchanged; a reply that cannot be read raises models::JsonDecodeError.
class SessionRepository {
public:
    explicit SessionRepository(std::shared_ptr<network::ApiClient> client)
        : client_(std::move(client)) {}

    // None when no session is open.
    QCoro::Task<std::optional<SessionDto>> fetchCurrent();
    QCoro::Task<std::vector<SessionDto>> fetchHistory();
    QCoro::Task<SessionSummaryDto> fetchSummary(std::int64_t sessionId);
    // The count of the last close; none when there is none.
    QCoro::Task<std::optional<Money>> fetchPreviousFloat();
    QCoro::Task<SessionDto> open(std::optional<std::int64_t> staffId, std::optional<Money> startingFloat);
    QCoro::Task<SessionDto> setStartingFloat(std::int64_t sessionId, Money amount);
    // `idempotencyKey` is the same for every try of one close.
    QCoro::Task<SessionDto> close(std::int64_t sessionId, std::optional<Money> countedCash,
                                  std::optional<QString> notes, std::optional<std::int64_t> staffId,
                                  std::string idempotencyKey);
    QCoro::Task<SessionZReportDto> fetchZReport(std::int64_t sessionId);
    QCoro::Task<std::vector<CashMovementDto>> fetchCashMovements(std::int64_t sessionId);
    // `actionToken`: an elevation token sent in place of the signed-in staff member's.
    QCoro::Task<> addCashMovement(std::int64_t sessionId, std::optional<std::string> actionToken,
                                  std::string idempotencyKey, std::optional<QString> reason,
                                  std::optional<std::int64_t> staffId, Money amount, QString type);
    QCoro::Task<> deleteCashMovement(std::int64_t sessionId, std::int64_t movementId);
    QCoro::Task<CloseoutSettings> fetchCloseoutSettings();

    // How a caller's grant marks a request of this repository (none: as it is).
    std::function<void(network::ApiRequest&)> scope;

private:
    QCoro::Task<std::string> send(network::ApiRequest request);

    std::shared_ptr<network::ApiClient> client_;
};

} // namespace glimmerpad::session
