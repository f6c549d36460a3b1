#pragma once

// The primary's e-gift routes as the ticket panel uses them: retry a deduction with the cloud,
// release a deduction still open, pay a failed return in cash. None of these is ever held back
// in the emergency write buffer: each moves money on a card or in the drawer.

#include <QCoro/QCoroTask>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::ticket {

class TicketEgiftClient {
public:
    using ClientSource = std::function<std::shared_ptr<network::ApiClient>()>;
    explicit TicketEgiftClient(ClientSource client) : client_(std::move(client)) {}
    virtual ~TicketEgiftClient() = default;

    // POST /api/egift/deductions/<id>/retry, waiting up to 25 s for the answer.
    virtual QCoro::Task<> retry(std::int64_t deductionId);
    // The retry of a deduction of the ticket. When its answer was lost, the ticket's open deduction
    // is read again: the same deduction still open counts as the answer; otherwise the first failure goes on.
    QCoro::Task<> retryOnTicket(std::int64_t ticketId, std::int64_t deductionId);
    // GET /api/egift/deductions?ticketId=<id>: the id of the ticket's open deduction; none when it
    // has none or the read failed.
    virtual QCoro::Task<std::optional<std::int64_t>> openDeductionId(std::int64_t ticketId);
    // POST /api/egift/deductions/<id>/release, with a manager's token when one approved it.
    virtual QCoro::Task<> release(std::int64_t deductionId, std::optional<std::string> actionToken = std::nullopt);
    // POST /api/egift/returns/<id>/resolve-cash with an empty object.
    virtual QCoro::Task<> resolveWithCash(std::int64_t returnId, std::optional<std::string> actionToken = std::nullopt);

    // No answer came: a time-out, a connection failure or an unknown transport failure.
    static bool isLostAnswer(const std::exception_ptr& failure);

private:
    ClientSource client_;
};

} // namespace glimmerpad::ticket
