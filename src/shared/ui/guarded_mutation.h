#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace glimmerpad {

struct ScreenServices;

// Files a failed write: message, context, the failure itself.
using MutationReport =
    std::function<void(const std::string& message, const nlohmann::ordered_json& context, std::exception_ptr error)>;

// Files a failed write through the screen's services, as a warning.
MutationReport mutationReportOn(const ScreenServices& services);

// The "error" member of a failed request's JSON reply; none for any other failure.
std::optional<std::string> mutationErrorCode(const std::exception_ptr& failure);

struct GuardedMutation {
    std::function<QCoro::Task<>()> mutation;
    QString failureMessage; // shown when nothing more specific is known
    nlohmann::ordered_json eventContext = nlohmann::ordered_json::object();
    std::function<void(const QString& text)> show; // a toast or the settings snack bar
    std::string reason;                            // snake_case name of the write
    std::function<std::optional<QString>(const std::optional<std::string>& code)> messageFor;
    // Asked before messageFor, with the failure itself (a time-out with an unknown outcome has no
    // code); none leaves it to messageFor.
    std::function<std::optional<QString>(const std::exception_ptr& failure)> messageForFailure;
    std::function<bool()> mounted; // the screen is still there
    MutationReport report;
};

// Runs a write from a settings or staff screen: true when it succeeded; on any failure it reports
// once, shows one message (unless the screen is gone) and answers false. Never throws.
QCoro::Task<bool> runGuardedMutation(GuardedMutation m);

// A write that may have reached the primary although no answer came back (a send or receive
// time-out): the screen reads again rather than tell staff nothing changed.
bool outcomeUnknown(const std::exception_ptr& failure);

} // namespace glimmerpad
