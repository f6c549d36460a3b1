#pragma once

#include <exception>
#include <optional>

namespace glimmerpad::staff {

// Why the last PIN sign-in failed.
enum class PinLoginFailureKind {
    wrongPin,        // no active staff member has this PIN
    notTrusted,      // the primary does not trust this device, or its certificate did not match
    unreachable,     // a time-out or a connection error
    systemError,     // anything else
    tooManyAttempts, // the primary's attempt limiter refused for a while (429)
};

// "PinLoginFailureKind." followed by the value's name.
const char* pinLoginFailureKindText(PinLoginFailureKind kind);

PinLoginFailureKind classifyPinLoginFailure(const std::exception_ptr& error);

// The wait a 429 of the attempt limiter asked for, in whole seconds (at least 1); none for any other error.
std::optional<int> pinRetryAfterSeconds(const std::exception_ptr& error);

} // namespace glimmerpad::staff
