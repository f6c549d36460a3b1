#pragma once

#include "core/network/client/api_client.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace glimmerpad::network {

enum class MoneyFailureCause { primaryUnreachable, timeout, rejected, unknown };
const char* moneyFailureCauseName(MoneyFailureCause cause);

// A failed money request as the screens tell it to staff.
struct MoneyFailure {
    MoneyFailureCause cause = MoneyFailureCause::unknown;
    std::string operation;
    std::optional<std::string> errorCode;   // only for rejected
    bool changeSaved = false;               // the change reached the primary before the failure
    bool laterChangeDropped = false;        // a change that should have followed was not sent

    MoneyFailure withChangeSaved(bool laterDropped) const {
        MoneyFailure copy = *this;
        copy.changeSaved = true;
        copy.laterChangeDropped = laterDropped;
        return copy;
    }
    bool operator==(const MoneyFailure&) const = default;
};

MoneyFailure classifyMoneyFailure(std::exception_ptr error, std::string operation);

// Thrown by a money flow that has already reported its failure, so outer handlers stay quiet.
struct MoneyFailureReported : std::exception {
    const char* what() const noexcept override { return "MoneyFailureReported"; }
};

// An event for the observability log: type, severity ("error", "warning"), message and context.
struct ClientEvent {
    std::string type;
    std::string severity;
    std::string message;
    nlohmann::ordered_json context = nlohmann::ordered_json::object();
};

// Keeps the last money failure for the screens, files it, and marks the link down when the
// primary could not be reached.
class MoneyFailureNotifier {
public:
    // `markUnreachable` tells the link watch that the primary could not be reached.
    MoneyFailureNotifier(std::function<void()> markUnreachable, std::function<void(const ClientEvent&)> reportEvent)
        : markUnreachable_(std::move(markUnreachable)), report_(std::move(reportEvent)) {}

    void report(const MoneyFailure& failure);
    const std::optional<MoneyFailure>& last() const { return last_; }
    std::function<void(const MoneyFailure&)> onChanged;

private:
    std::function<void()> markUnreachable_;
    std::function<void(const ClientEvent&)> report_;
    std::optional<MoneyFailure> last_;
};

} // namespace glimmerpad::network
