/*
 * Turns wrong PINs into growing lock times, counted per device key and for the store. Nothing here
 * refuses a PIN by itself: callers ask retryAfter() before testing one, then record the outcome.
 * One mutex guards the map and the store's count.
 */
#include "core/network/server/pin_attempt_limiter.h"

#include <algorithm>

namespace glimmerpad::network {

using namespace std::chrono;

void PinAttemptLimiter::forgetIfStale(Count& count, system_clock::time_point now) const {
    // The second time test keeps a running lock alive under a policy whose locks outlast
    // forgetAfter.
    if (count.failures > 0 && now - count.lastFailure >= policy_.forgetAfter && now >= count.lockedUntil)
        count = Count{};
}

void PinAttemptLimiter::fail(Count& count, int freeFailures, system_clock::time_point now) const {
    forgetIfStale(count, now);
    ++count.failures;
    count.lastFailure = now;
    const int over = count.failures - freeFailures;
    if (over <= 0)
        return;
    // 30 s, 60 s, 120 s ... up to the ceiling.
    seconds lock = policy_.firstLock;
    // With 5 free failures, the 8th has over = 3 and locks for 120 s; the 11th reaches 960 s and
    // is cut to 900. Stopping at the ceiling also keeps the doubling from overflowing.
    for (int i = 1; i < over && lock < policy_.longestLock; ++i)
        lock *= 2;
    count.lockedUntil = now + std::min(lock, policy_.longestLock);
}

std::optional<seconds> PinAttemptLimiter::retryAfter(const std::string& deviceKey) {
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    system_clock::time_point until = store_.lockedUntil;
    // find() rather than [], so asking creates no entry.
    if (auto it = devices_.find(deviceKey); it != devices_.end())
        until = std::max(until, it->second.lockedUntil);
    if (until <= now)
        return std::nullopt;
    // Whole seconds, rounded up: a client that waits as told is never refused again for the rest.
    return std::max(seconds(1), ceil<seconds>(until - now));
}

void PinAttemptLimiter::recordFailure(const std::string& deviceKey) {
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    fail(devices_[deviceKey], policy_.deviceFreeFailures, now);
    fail(store_, policy_.storeFreeFailures, now);
    // Devices that stopped guessing long ago need no entry.
    if (devices_.size() > 256)
        std::erase_if(devices_, [&](const auto& entry) {
            // Same test as forgetIfStale(), so a locked device keeps its entry.
            return now - entry.second.lastFailure >= policy_.forgetAfter && now >= entry.second.lockedUntil;
        });
}

void PinAttemptLimiter::recordSuccess(const std::string& deviceKey) {
    std::lock_guard lock(mutex_);
    devices_.erase(deviceKey);
}

std::string pinAttemptKey(const HttpRequest& request) {
    // The prefixes keep a device id from sharing a count with an equal address.
    if (const auto* device = request.contextValue<std::string>("lanDeviceId"); device && !device->empty())
        return "device:" + *device;
    return "peer:" + request.remoteAddress;
}

HttpResponse tooManyAttempts(seconds wait) {
    HttpResponse r = HttpResponse::error(429, "too_many_attempts");
    r.headers.set("Retry-After", std::to_string(wait.count()));
    return r;
}

} // namespace glimmerpad::network
