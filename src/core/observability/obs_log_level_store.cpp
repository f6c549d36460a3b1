/*
 * Holds a log level that falls back to normal by itself when its verbose period ends. The
 * constructor and apply() check whether an end time still lies ahead of the clock; if so, a
 * single-shot timer is armed, and its handler writes normal once the time is reached. The level
 * and its end live in atomics for readers and in two preference keys for the next start.
 */
#include "core/observability/obs_log_level_store.h"

#include "core/device/device_preferences.h"

#include <QDebug>

#include <algorithm>
#include <charconv>
#include <climits>

namespace glimmerpad::obs {

namespace {
// Accepts only text that is a number from its first to its last character: "12x", an empty text or
// an overflowing number gives nothing.
std::optional<std::int64_t> readInt(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return value;
}
} // namespace

ObsLogLevelStore::ObsLogLevelStore(device::DevicePreferences& prefs, ObsClock clock, QObject* parent)
    : QObject(parent), prefs_(prefs), clock_(clock ? std::move(clock) : ObsClock(systemNowMs)) {
    restore_.setSingleShot(true);
    connect(&restore_, &QTimer::timeout, this, &ObsLogLevelStore::onRestoreTimer);
    try {
        const auto level = prefs_.get(kLevelKey);
        const auto until = readInt(prefs_.get(kUntilKey));
        // Verbose without a readable end is not restored, since nothing would ever end it.
        if (level == "verbose" && until) {
            if (*until > clock_()) {
                level_ = ObsLogLevel::verbose;
                until_ = *until;
                armRestore(*until);
            } else {
                persist(ObsLogLevel::normal, std::nullopt);
            }
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "[ObsLogLevelStore] cannot read the stored level:" << e.what();
    }
}

bool ObsLogLevelStore::apply(const std::string& level, std::optional<std::int64_t> untilTs) {
    if (level == "normal") {
        persist(ObsLogLevel::normal, std::nullopt);
        return true;
    }
    if (level != "verbose" || !untilTs)
        return false;
    if (*untilTs > clock_()) {
        persist(ObsLogLevel::verbose, untilTs);
        armRestore(*untilTs);
    } else {
        persist(ObsLogLevel::normal, std::nullopt);
    }
    return true;
}

std::optional<std::int64_t> ObsLogLevelStore::verboseUntil() const {
    if (level_.load() != ObsLogLevel::verbose)
        return std::nullopt;
    return until_.load();
}

// Memory changes before the preferences, so when the write throws, the new level still holds until
// the next start.
void ObsLogLevelStore::persist(ObsLogLevel level, std::optional<std::int64_t> until) {
    level_ = level;
    until_ = until.value_or(0);
    if (level == ObsLogLevel::normal)
        restore_.stop();
    try {
        prefs_.set(kLevelKey, logLevelText(level));
        if (until)
            prefs_.set(kUntilKey, std::to_string(*until));
        else
            prefs_.remove(kUntilKey);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[ObsLogLevelStore] cannot store the level:" << e.what();
    }
}

void ObsLogLevelStore::armRestore(std::int64_t until) {
    restore_.stop();
    // A QTimer holds an int of milliseconds: a longer period is waited out in steps.
    const std::int64_t wait = std::clamp<std::int64_t>(until - clock_(), 0, INT_MAX);
    restore_.start(static_cast<int>(wait));
}

void ObsLogLevelStore::onRestoreTimer() {
    if (level_.load() != ObsLogLevel::verbose)
        return;
    // A 30-day period is 2592000000 ms, over the timer's limit of 2147483647, so the first timeout
    // comes too soon and the remaining 444516353 ms are armed here.
    if (until_.load() > clock_()) {
        armRestore(until_.load());
        return;
    }
    persist(ObsLogLevel::normal, std::nullopt);
}

} // namespace glimmerpad::obs
