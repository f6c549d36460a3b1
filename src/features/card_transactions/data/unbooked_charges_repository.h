#pragma once

// The client of the primary's queue of unbooked card charges: card charges a terminal approved that
// no bill records. It lists the open ones and records how one was dealt with; the deep link that
// opens the queue is read by the screen router.

#include "core/sync/unbooked_card_reporter.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::card_transactions {

using sync::UnbookedChargeKind;

// One open charge as the list gives it.
struct UnbookedChargeDto {
    std::int64_t id = 0;
    std::string kindWire;
    QDateTime reportedAt;
    std::string sourceDeviceId;
    std::optional<std::int64_t> ticketId;
    std::optional<std::string> merchantOrderNo;
    std::optional<std::string> cardBrand;
    std::optional<std::string> cardLast4;
    std::optional<std::int64_t> chargedCents;
    std::optional<std::int64_t> billCents;
    std::optional<std::int64_t> newTipCents;
    std::optional<QDateTime> chargedAt;
    std::optional<bool> billKnown;

    std::optional<UnbookedChargeKind> kind() const { return sync::unbookedChargeKindFromWire(kindWire); }
    // The new tip of a tip adjustment, else what the card was charged.
    std::optional<std::int64_t> shownCents() const {
        return kind() == UnbookedChargeKind::tipAdjust ? newTipCents : chargedCents;
    }
    // Fails with models::JsonDecodeError without a numeric "id" or a readable "reportedAt".
    static UnbookedChargeDto fromJson(const nlohmann::json& object);
};

// The states a charge can be closed with here (the primary also knows open and applied).
enum class UnbookedCloseState { refunded, resolved };
const char* wireText(UnbookedCloseState state);

// The resolve of a charge that is no longer open: its state as the primary gave it.
class UnbookedChargeGone : public std::runtime_error {
public:
    explicit UnbookedChargeGone(std::optional<std::string> state)
        : std::runtime_error("UnbookedChargeGone(" + state.value_or(std::string()) + ")"), state(std::move(state)) {}
    std::optional<std::string> state;
};

class UnbookedChargesRepository {
public:
    using ClientGetter = std::function<std::shared_ptr<network::ApiClient>()>;
    explicit UnbookedChargesRepository(ClientGetter client) : client_(std::move(client)) {}

    // The open charges, newest report first; a primary without the queue (404) has none.
    QCoro::Task<std::vector<UnbookedChargeDto>> listOpen();
    // Records how the charge was dealt with, under the idempotency key. Fails with
    // UnbookedChargeGone when it is closed or gone, with the client's time-out when the primary did
    // not answer in time, and with the client's error for any other refusal.
    QCoro::Task<> resolve(std::int64_t id, UnbookedCloseState state, std::string idempotencyKey, QString note);

private:
    ClientGetter client_;
};

} // namespace glimmerpad::card_transactions
