#pragma once

// Fills in the name of an unnamed guest of a booking on the primary, before the guest's lines are
// split off onto a ticket of their own.

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::ticket {

class GuestNameRepository {
public:
    using ClientSource = std::function<std::shared_ptr<network::ApiClient>()>;
    explicit GuestNameRepository(ClientSource client) : client_(std::move(client)) {}

    // PATCH /api/appointments/<id> with {"guest": {"action": "set", "guestIndex", "name"}}.
    QCoro::Task<> renameGuest(std::int64_t appointmentId, std::int64_t guestIndex, QString name);
    // PATCH /api/appointments/<id> with {"guest": {"action": "link", "guestIndex", "customerId"}}.
    QCoro::Task<> linkGuest(std::int64_t appointmentId, std::int64_t guestIndex, std::int64_t customerId);

private:
    ClientSource client_;
};

} // namespace glimmerpad::ticket
