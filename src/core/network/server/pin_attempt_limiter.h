#pragma once

#include "core/network/http/http_types.h"
#include "core/network/http/clock.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace glimmerpad::network {

// Slows down guessing of staff PINs. A four-digit PIN has 10,000 values, so every route that tests
// one counts the wrong answers, per device and for the whole store. A few free failures, then each
// further failure locks the device (or, past the store's own allowance, every device) for twice as
// long as the last, up to a ceiling. A right PIN clears the device's count; the store's count only
// fades once no failure has come for a while, so spreading guesses over many devices does not help.
class PinAttemptLimiter {
public:
    struct Policy {
        int deviceFreeFailures = 5;
        int storeFreeFailures = 20;
        std::chrono::seconds firstLock{30};
        std::chrono::seconds longestLock{900};
        std::chrono::seconds forgetAfter{3600};   // a count with no failure for this long starts again
    };

    explicit PinAttemptLimiter(Clock clock = systemClock()) : PinAttemptLimiter(std::move(clock), Policy{}) {}
    PinAttemptLimiter(Clock clock, Policy policy) : clock_(std::move(clock)), policy_(policy) {}

    // How long the device must wait before it may test a PIN again; none when it may now.
    std::optional<std::chrono::seconds> retryAfter(const std::string& deviceKey);
    void recordFailure(const std::string& deviceKey);
    void recordSuccess(const std::string& deviceKey);

private:
    struct Count {
        int failures = 0;
        std::chrono::system_clock::time_point lastFailure{};
        std::chrono::system_clock::time_point lockedUntil{};
    };
    void fail(Count& count, int freeFailures, std::chrono::system_clock::time_point now) const;
    void forgetIfStale(Count& count, std::chrono::system_clock::time_point now) const;

    Clock clock_;
    Policy policy_;
    std::mutex mutex_;
    std::unordered_map<std::string, Count> devices_;
    Count store_;
};

// Who is guessing: the LAN session's device, else the peer address.
std::string pinAttemptKey(const HttpRequest& request);

// 429 {"error":"too_many_attempts"} with Retry-After in whole seconds.
HttpResponse tooManyAttempts(std::chrono::seconds wait);

} // namespace glimmerpad::network
