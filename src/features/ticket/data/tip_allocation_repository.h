#pragma once

// The tip split of a paid ticket on the primary: who holds which share now, and a new split of the
// same tip. Failures are the API client's errors, unchanged.

#include "core/utils/money.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::ticket {

struct TipShare {
    std::int64_t staffId = 0;
    QString staffName;
    Money amount;
    bool operator==(const TipShare&) const = default;
};

class TipAllocationRepository {
public:
    using ClientSource = std::function<std::shared_ptr<network::ApiClient>()>;
    explicit TipAllocationRepository(ClientSource client) : client_(std::move(client)) {}
    virtual ~TipAllocationRepository() = default;

    // The shares held now; an action token the caller chose goes with the read.
    virtual QCoro::Task<std::vector<TipShare>> currentSplit(std::int64_t ticketId,
                                                            std::optional<std::string> actionToken = std::nullopt);
    // Stores the new split under the key; never held in the emergency write buffer.
    virtual QCoro::Task<> resplit(std::int64_t ticketId, std::vector<TipShare> shares, std::string idempotencyKey,
                                  std::optional<std::string> actionToken = std::nullopt);

private:
    ClientSource client_;
};

} // namespace glimmerpad::ticket
