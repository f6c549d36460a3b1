/*
 * Passes each call on to the router given to fill() and does nothing while there is none; calls
 * made before that are dropped, not replayed.
 */
#include "shared/boot/shell_navigation.h"

#include <stdexcept>

namespace glimmerpad::boot {

void LateShellNavigation::fill(ShellNavigation& router) {
    if (router_)
        throw std::logic_error("the shell navigation is already initialised");
    router_ = &router;
}

void LateShellNavigation::go(const QString& location, const QVariant& value) {
    if (router_)
        router_->go(location, value);
}

void LateShellNavigation::push(const QString& location, const QVariant& value) {
    if (router_)
        router_->push(location, value);
}

void LateShellNavigation::back() {
    if (router_)
        router_->back();
}

QStringList LateShellNavigation::stackLocations() const {
    return router_ ? router_->stackLocations() : QStringList();
}

// Without a router the question is dropped and the hold is null, so it has to be asked again once
// a router is there.
std::shared_ptr<void> LateShellNavigation::askBeforeLeaving(LeaveQuestion question) {
    return router_ ? router_->askBeforeLeaving(std::move(question)) : nullptr;
}

} // namespace glimmerpad::boot
