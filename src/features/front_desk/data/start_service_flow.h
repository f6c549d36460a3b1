#pragma once

// Moving a waiting customer into service: staff picked in the dialog are reassigned on the
// primary (each needs the editOrderItems privilege), then the chosen line starts.

#include "core/models/ticket_with_details.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::checkin {

// The ticket writes of the front desk.
class FrontDeskTicketPort {
public:
    virtual ~FrontDeskTicketPort() = default;
    // PATCH /api/tickets/<id>/reassign-staff
    virtual QCoro::Task<> reassignStaff(std::int64_t ticketId, std::int64_t lineId, std::int64_t staffId) = 0;
    // PATCH /api/tickets/<id>/start-service; "staffId" is always sent, null for none.
    virtual QCoro::Task<> startService(std::int64_t ticketId, std::int64_t lineId, std::optional<std::int64_t> staffId) = 0;
};

class ApiFrontDeskTicketPort : public FrontDeskTicketPort {
public:
    explicit ApiFrontDeskTicketPort(std::function<std::shared_ptr<network::ApiClient>()> client)
        : client_(std::move(client)) {}
    QCoro::Task<> reassignStaff(std::int64_t ticketId, std::int64_t lineId, std::int64_t staffId) override;
    QCoro::Task<> startService(std::int64_t ticketId, std::int64_t lineId, std::optional<std::int64_t> staffId) override;

private:
    std::function<std::shared_ptr<network::ApiClient>()> client_;
};

struct StartServicePorts {
    FrontDeskTicketPort* tickets = nullptr;
    // The dialog is still on screen; a flow whose dialog went away stops at its next check.
    std::function<bool()> stillShown;
    // The signed-in staff member holds editOrderItems.
    std::function<bool()> canEditOrderItems;
    // The privilege dialog for editOrderItems: true when someone who holds it signed in.
    std::function<QCoro::Task<bool>()> askEditOrderItems;
    // The warning toast for busy resources of the service; a failed check fails the start.
    std::function<QCoro::Task<>(std::int64_t serviceId)> warnIfResourceBusy;
};

enum class StartServiceOutcome { started, privilegeRefused, stopped, failed };

struct StartServiceResult {
    StartServiceOutcome outcome = StartServiceOutcome::failed;
    std::exception_ptr error;
    bool reassigned = false;
};

// A line's staff: the dialog's choice, else its first assignment.
std::optional<std::int64_t> effectiveStaffId(const models::TicketServiceDto& line,
                                             const std::vector<std::pair<std::int64_t, std::int64_t>>& choices);

// `choices` holds the staff picked per line id, in the order they were picked.
QCoro::Task<StartServiceResult> runStartService(models::TicketWithDetails ticket, std::int64_t selectedLineId,
                                                std::vector<std::pair<std::int64_t, std::int64_t>> choices,
                                                StartServicePorts ports);

} // namespace glimmerpad::checkin
