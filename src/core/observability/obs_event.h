#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace glimmerpad::obs {

// How bad a reported failure is; the wire texts are "fatal", "error" and "warning".
enum class ObsSeverity { fatal, error, warning };
const char* severityText(ObsSeverity severity);

// The device's log level: verbose adds detail to breadcrumbs and request logs for a while.
enum class ObsLogLevel { normal, verbose };
const char* logLevelText(ObsLogLevel level);

// One failure as its reporter describes it. Handed whole to ObsLogger::reportError.
struct ObsEventDraft {
    std::string type;                                                   // snake_case kind of event
    ObsSeverity severity = ObsSeverity::error;
    std::string message;
    std::optional<std::string> stack;
    nlohmann::ordered_json context = nlohmann::ordered_json::object();  // only allow-listed keys survive
    std::exception_ptr error;                                           // the caught failure, when there is one
};

// Milliseconds since the Unix epoch; replaceable so that tests can move time.
using ObsClock = std::function<std::int64_t()>;
std::int64_t systemNowMs();

// The text of a caught failure, for debug lines and event messages.
std::string failureText(const std::exception_ptr& failure);

// The event of a caught failure as a screen or a flow files it: type "error", the message and the
// context as given, the failure's type name (errorTypeName: "ApiError", "system_error") under
// "kind" unless the context names one, and the failure itself.
ObsEventDraft failureEvent(std::string message, std::exception_ptr error,
                           nlohmann::ordered_json context = nlohmann::ordered_json::object(),
                           ObsSeverity severity = ObsSeverity::warning);

// Lets a key through once per window and counts the refusals in between. Safe from any thread.
class DedupWindow {
public:
    static constexpr std::size_t kKeyLimit = 2048;

    explicit DedupWindow(std::chrono::milliseconds window, ObsClock clock = systemNowMs);

    // True when the key was not let through within the window (and records now); false counts one refusal.
    bool allow(const std::string& key);
    // The refusals counted for the key since it was last taken (0 when none); clears them.
    int takeSuppressed(const std::string& key);
    std::size_t size() const;

private:
    void evict(std::int64_t now);

    std::int64_t windowMs_;
    ObsClock clock_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::int64_t> lastAllowed_;
    std::unordered_map<std::string, int> suppressed_;
};

// A random version-4 UUID in canonical lower-case form.
std::string newUuid();

// The breadcrumbs without the taps, selections and toggles that a following user action sentence
// (within 3 s) already tells; oldest first.
std::vector<nlohmann::ordered_json> dedupTapsForEvent(const std::vector<nlohmann::ordered_json>& breadcrumbs);

} // namespace glimmerpad::obs
