/*
 * Holds the onboarding flag and picks a redirect from an ordered list of rules, where the first
 * that fits wins. The device role comes before onboarding, and onboarding before sign-in, so
 * reordering the tests changes where a path ends up. A primary with unfinished onboarding goes
 * from "/pin" to "/onboarding", signed in or not.
 */
#include "app/router/onboarding_redirect.h"

namespace glimmerpad::router {

void OnboardingState::setComplete(bool complete) {
    // Listeners hear of real changes only; setting the same value again is silent.
    if (complete_ == complete)
        return;
    complete_ = complete;
    listeners_.notify();
}

bool onboardingCompleteFromSetting(const std::optional<std::string>& value) {
    return value && *value == "true";
}

std::optional<QString> onboardingRedirect(const OnboardingInputs& in) {
    const bool secondary = in.deviceRole == device::DeviceRole::secondary;
    if (secondary && !device::isUsablePrimaryAddress(in.primaryAddress)) {
        if (in.path == u"/setup" || in.path == u"/settings/device-role" || in.path == u"/privilege-required")
            return std::nullopt;
        return QStringLiteral("/setup");
    }
    if (in.path == u"/setup")
        return QStringLiteral("/pin");
    const bool primary = in.deviceRole == device::DeviceRole::primary;
    if (primary && !in.onboardingComplete && in.path != u"/onboarding")
        return QStringLiteral("/onboarding");
    if (in.path == u"/onboarding") {
        if (in.onboardingComplete && !in.restoreFinishHold)
            return QStringLiteral("/dashboard");
        return std::nullopt;
    }
    if (!in.signedIn)
        return in.path == u"/pin" ? std::nullopt : std::optional<QString>(QStringLiteral("/pin"));
    if (in.path == u"/pin")
        return QStringLiteral("/dashboard");
    return std::nullopt;
}

} // namespace glimmerpad::router
