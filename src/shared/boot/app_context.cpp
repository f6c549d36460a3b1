#include "shared/boot/app_context.h"

#include <set>

namespace glimmerpad::boot {

QStringList AppContext::overrides() const {
    QStringList out;
    for (const std::string& name : order_)
        out << QString::fromStdString(name);
    return out;
}

std::string AppContext::notOverriddenMessage(const std::string& provider) {
    // The providers whose defaults fail with a message of their own.
    // (The program exit service's key is the application's: app/boot/providers.h.)
    static const std::set<std::string> mustBeOverridden = {providers::lanAuthService.name, providers::startServing.name,
                                                           providers::stopServing.name, "exitProgramServiceProvider"};
    if (mustBeOverridden.count(provider))
        return provider + " must be overridden";
    if (provider == providers::pushService)
        return provider + " not overridden";
    return provider + " is not available";
}

} // namespace glimmerpad::boot
