/*
 * Moves a ticket's line into service through two writes on the primary, and tells the caller how
 * far it got. runStartService sorts the dialog's choices into reassignments and the staff sent
 * with the start, then warns, reassigns and starts in that order. It reaches the primary only
 * through the port, whose API form sends the PATCH requests. Failures come back inside the result
 * instead of being thrown.
 */
#include "features/front_desk/data/start_service_flow.h"

#include "core/network/client/api_client.h"

#include <algorithm>
#include <stdexcept>

namespace glimmerpad::checkin {

namespace {

std::string frontDeskTicketPath(std::int64_t ticketId, const char* tail) {
    return "/api/tickets/" + std::to_string(ticketId) + tail;
}

// The client is looked up anew for each request rather than stored, so a replaced connection is
// picked up. With no client it throws, and the awaiting caller gets the error.
std::shared_ptr<network::ApiClient> frontDeskClient(const std::function<std::shared_ptr<network::ApiClient>()>& client) {
    auto c = client ? client() : nullptr;
    if (!c)
        throw std::runtime_error("no primary");
    return c;
}

} // namespace

QCoro::Task<> ApiFrontDeskTicketPort::reassignStaff(std::int64_t ticketId, std::int64_t lineId, std::int64_t staffId) {
    nlohmann::ordered_json body{{"ticketServiceId", lineId}, {"staffId", staffId}};
    // The key is sent with an explicit JSON null, not left out.
    body["actorStaffId"] = nullptr;
    co_await frontDeskClient(client_)->send(network::ApiClient::make("PATCH", frontDeskTicketPath(ticketId, "/reassign-staff"), body));
}

QCoro::Task<> ApiFrontDeskTicketPort::startService(std::int64_t ticketId, std::int64_t lineId,
                                                   std::optional<std::int64_t> staffId) {
    nlohmann::ordered_json body{{"ticketServiceId", lineId}};
    // A default-built JSON value is null, which is how "no staff" reaches the primary.
    body["staffId"] = staffId ? nlohmann::ordered_json(*staffId) : nlohmann::ordered_json();
    co_await frontDeskClient(client_)->send(network::ApiClient::make("PATCH", frontDeskTicketPath(ticketId, "/start-service"), body));
}

// The first choice for the line wins over its assignments; nullopt means neither exists.
std::optional<std::int64_t> effectiveStaffId(const models::TicketServiceDto& line,
                                             const std::vector<std::pair<std::int64_t, std::int64_t>>& choices) {
    for (const auto& [lineId, staffId] : choices)
        if (lineId == line.id)
            return staffId;
    if (!line.assignments.empty())
        return line.assignments.front().staffId;
    return std::nullopt;
}

// Arguments are taken by value so that they live in the coroutine across its waits; `line` points
// into that copy of the ticket. `ports.tickets` is a plain pointer and must stay valid until the
// flow ends.
QCoro::Task<StartServiceResult> runStartService(models::TicketWithDetails ticket, std::int64_t selectedLineId,
                                                std::vector<std::pair<std::int64_t, std::int64_t>> choices,
                                                StartServicePorts ports) {
    StartServiceResult result;
    const auto shown = [&] { return !ports.stillShown || ports.stillShown(); };
    try {
        const auto line = std::find_if(ticket.services.begin(), ticket.services.end(),
                                       [&](const auto& l) { return l.id == selectedLineId; });
        if (line == ticket.services.end())
            throw std::invalid_argument("the selected line is not on the ticket");
        const std::optional<std::int64_t> assigned =
            line->assignments.empty() ? std::nullopt : std::optional(line->assignments.front().staffId);

        // A choice for the selected line is a reassignment only when it replaces staff it already had.
        std::vector<std::pair<std::int64_t, std::int64_t>> changes;
        for (const auto& c : choices) {
            // Say the selected line is 7. With staff 3 assigned, choice (7, 5) is a reassignment
            // and (7, 3) is dropped as no change. With nobody assigned, (7, 5) is left out here
            // and 5 goes along with the start below. Choices for other lines are kept as they are.
            if (c.first == selectedLineId && (!assigned || *assigned == c.second))
                continue;
            changes.push_back(c);
        }

        if (ports.warnIfResourceBusy)
            co_await ports.warnIfResourceBusy(line->serviceId);

        for (const auto& [lineId, staffId] : changes) {
            if (!shown()) {
                result.outcome = StartServiceOutcome::stopped;
                co_return result;
            }
            // Asked again for each change, so the right must still hold when the next line is
            // written.
            if (!ports.canEditOrderItems || !ports.canEditOrderItems()) {
                bool granted = false;
                if (ports.askEditOrderItems)
                    granted = co_await ports.askEditOrderItems();
                // Looked at before `granted`, so a dialog closed during the prompt reports stopped
                // and not a refusal.
                if (!shown()) {
                    result.outcome = StartServiceOutcome::stopped;
                    co_return result;
                }
                if (!granted) {
                    result.outcome = StartServiceOutcome::privilegeRefused;
                    co_return result;
                }
            }
            co_await ports.tickets->reassignStaff(ticket.ticket.id, lineId, staffId);
            // Stays true if a later step stops or fails: lines already written are not rolled
            // back, and the caller can see that the ticket changed.
            result.reassigned = true;
        }

        std::optional<std::int64_t> startStaff;
        // Only a line without staff takes its choice here; otherwise null is sent, as any
        // replacement was already written by the loop above.
        if (!assigned)
            for (const auto& c : choices)
                if (c.first == selectedLineId)
                    startStaff = c.second;
        co_await ports.tickets->startService(ticket.ticket.id, selectedLineId, startStaff);
        // The start has been accepted by this point, so stopped here speaks of the dialog, not of
        // the service.
        if (!shown()) {
            result.outcome = StartServiceOutcome::stopped;
            co_return result;
        }
        result.outcome = StartServiceOutcome::started;
    } catch (...) {
        // Also catches the missing line, a failed busy check and a missing client; `error` is set
        // only on this path.
        result.error = std::current_exception();
        result.outcome = StartServiceOutcome::failed;
    }
    co_return result;
}

} // namespace glimmerpad::checkin
