#pragma once

#include <QStringList>

#include <any>
#include <map>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace glimmerpad::boot {

// A read of a provider that start-up did not override.
struct ProviderNotOverridden : std::logic_error {
    using std::logic_error::logic_error;
};

// The container every screen reads its services from. Start-up fills it once, in a fixed order,
// with what it built; a test fills one with fakes. A provider nobody overrode answers with its
// default: most fail with the message that says so.
class AppContext {
public:
    // Sets (or replaces) the provider's value. T is what readers ask for: a pointer, a shared
    // pointer, a value or a std::function.
    template <class T>
    void override(const std::string& provider, T value) {
        if (!values_.count(provider))
            order_.push_back(provider);
        values_[provider] = std::move(value);
    }

    template <class T>
    T read(const std::string& provider) const {
        const auto it = values_.find(provider);
        if (it == values_.end())
            throw ProviderNotOverridden(notOverriddenMessage(provider));
        if (const T* value = std::any_cast<T>(&it->second))
            return *value;
        throw std::logic_error(provider + " holds another type than " + typeid(T).name());
    }

    // The provider's value, or the fallback while it is not overridden.
    template <class T>
    T readOr(const std::string& provider, T fallback) const {
        return has(provider) ? read<T>(provider) : std::move(fallback);
    }

    bool has(const std::string& provider) const { return values_.count(provider) != 0; }
    // The overridden providers in the order they were first set.
    QStringList overrides() const;

    // What a read of a provider without its override says.
    static std::string notOverriddenMessage(const std::string& provider);

private:
    std::map<std::string, std::any> values_;
    std::vector<std::string> order_;
};

// The providers start-up overrides, by the names the screens read them under.
namespace providers {
inline constexpr const char* sharedPreferences = "sharedPreferencesProvider";
inline constexpr const char* database = "databaseProvider";
inline constexpr const char* onboardingComplete = "onboardingCompleteProvider";
inline constexpr const char* deviceIdSync = "deviceIdSyncProvider";
inline constexpr const char* deviceModelSync = "deviceModelSyncProvider";
inline constexpr const char* primaryOwnCertFingerprint = "primaryOwnCertFingerprintProvider";
inline constexpr const char* cloudSyncStatus = "cloudSyncStatusProvider";
inline constexpr const char* cloudSyncWorker = "cloudSyncWorkerProvider";
inline constexpr const char* cloudSyncScheduler = "cloudSyncSchedulerProvider";
inline constexpr const char* pushService = "pushServiceProvider";
inline constexpr const char* heartbeatScheduler = "heartbeatSchedulerProvider";
inline constexpr const char* rosterService = "rosterServiceProvider";
inline constexpr const char* lanAuthService = "lanAuthServiceProvider";
inline constexpr const char* cloudSyncRunOnce = "cloudSyncRunOnceProvider";
inline constexpr const char* cloudSyncIsRunning = "cloudSyncIsRunningProvider";
inline constexpr const char* cloudSyncBacklog = "cloudSyncBacklogProvider";
inline constexpr const char* obsLogger = "obsLoggerProvider";
inline constexpr const char* obsCaptureSwitch = "obsCaptureSwitchProvider";
inline constexpr const char* obsPrimaryCapability = "obsPrimaryCapabilityProvider";
inline constexpr const char* obsMetrics = "obsMetricsProvider";
inline constexpr const char* errorEventUploader = "errorEventUploaderProvider";
inline constexpr const char* stopServing = "stopServingProvider";
inline constexpr const char* exitProgramService = "exitProgramServiceProvider";
inline constexpr const char* startServing = "startServingProvider";
inline constexpr const char* tourSandboxDeps = "tourSandboxDepsProvider";
inline constexpr const char* tourPrefs = "tourPrefsProvider";
inline constexpr const char* importService = "importServiceProvider";
inline constexpr const char* importPollNow = "importPollNowProvider";
} // namespace providers

} // namespace glimmerpad::boot
