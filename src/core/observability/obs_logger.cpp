#include "core/observability/obs_logger.h"

#include "core/observability/serial_executor.h"

namespace glimmerpad::obs {

// First slice: the interface only; filing arrives with the ring files and the queue.
ObsLogger::ObsLogger(std::string deviceId, std::shared_ptr<ObsLogLevelStore> levels, std::shared_ptr<PendingEventQueue> queue,
                     std::shared_ptr<RingBufferStore> ring, RoleSource role, std::shared_ptr<ObsSeq> seq,
                     std::string sessionId, ObsClock clock)
    : deviceId_(std::move(deviceId)), levels_(std::move(levels)), queue_(std::move(queue)), ring_(std::move(ring)),
      role_(std::move(role)), seq_(std::move(seq)), sessionId_(std::move(sessionId)), clock_(std::move(clock)),
      filing_(std::make_unique<SerialExecutor>()) {}

ObsLogger::~ObsLogger() = default;

void ObsLogger::breadcrumb(const std::string&, const nlohmann::ordered_json&, const std::optional<std::string>&) noexcept {}

std::shared_future<void> ObsLogger::reportError(ObsEventDraft) noexcept {
    std::promise<void> done;
    done.set_value();
    return done.get_future().share();
}

ObsLogLevel ObsLogger::level() const noexcept { return ObsLogLevel::normal; }
void ObsLogger::setUploadHook(std::function<void()> hook) { std::lock_guard l(mutex_); uploadHook_ = std::move(hook); }
void ObsLogger::setErrorCounterHook(std::function<void()> hook) { std::lock_guard l(mutex_); errorCounterHook_ = std::move(hook); }
std::vector<nlohmann::ordered_json> ObsLogger::recentBreadcrumbs() const { return {}; }
void ObsLogger::flush() { filing_->drain(); }
std::shared_ptr<ObsLogger> ObsLogger::open(const QString&, device::DevicePreferences&, std::string, ObsClock) { return nullptr; }
RoleSource roleSourceFromPreferences(device::DevicePreferences&) { return [] { return std::string("primary"); }; }

} // namespace glimmerpad::obs
