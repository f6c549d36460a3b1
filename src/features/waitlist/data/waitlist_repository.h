#pragma once

// The device's client of the store's waitlist: the entry as the primary serves it and the one
// repository over the waitlist routes. Each operation is one request with the client's defaults; a
// failure reaches the caller as it came. The client adds no entries.

#include "core/models/json_read.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::waitlist {

// One waitlist entry. A member of the wrong JSON type or a date text that does not parse fails the
// whole read.
struct WaitlistEntryDto {
    std::int64_t id = 0;
    std::int64_t customerId = 0;
    std::vector<std::int64_t> preferredStaffIds;   // empty: any staff member
    std::vector<std::int64_t> preferredServiceIds; // empty: any service
    std::optional<QDateTime> preferredDateStart;
    std::optional<QDateTime> preferredDateEnd;
    QString priority;
    std::int64_t maxResponseMin = 0;               // minutes an offer stays open; 0: no limit
    QString status;                                // "waiting", "offered" or "cancelled"
    std::optional<QDateTime> offeredAt;
    QDateTime createdAt;
    std::optional<QString> notes;

    static WaitlistEntryDto fromJson(const models::Json& object);
};

class WaitlistRepository {
public:
    using ClientSource = std::function<std::shared_ptr<network::ApiClient>()>;
    explicit WaitlistRepository(ClientSource client) : client_(std::move(client)) {}

    // GET /api/waitlist (with ?status= when given), oldest first; a missing body is no entries.
    QCoro::Task<std::vector<WaitlistEntryDto>> fetchAll(std::optional<QString> status = std::nullopt);
    // POST /api/waitlist/<id>/offer.
    QCoro::Task<> offer(std::int64_t id);
    // DELETE /api/waitlist/<id>: the entry is cancelled, its row stays.
    QCoro::Task<> cancel(std::int64_t id);

private:
    std::shared_ptr<network::ApiClient> client() const;
    ClientSource client_;
};

} // namespace glimmerpad::waitlist
