#pragma once

#include "core/models/card_reversal_hold_dto.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::card_transactions {

using models::CardReversalHoldDto;

// The primary's card reversal holds. Failures are the client's errors (network::ApiError).
class CardReversalHoldRepository {
public:
    explicit CardReversalHoldRepository(std::shared_ptr<network::ApiClient> client) : client_(std::move(client)) {}

    QCoro::Task<std::vector<CardReversalHoldDto>> list();
    // A manager's attestation that the terminal batch shows no refund or void of the sale;
    // `actionToken`: the token of the manager's elevation, when the signed-in staff lacks the right.
    QCoro::Task<> clear(std::int64_t ticketId, std::optional<QString> reason = std::nullopt,
                        std::optional<std::string> actionToken = std::nullopt);

private:
    std::shared_ptr<network::ApiClient> client_;
};

} // namespace glimmerpad::card_transactions
