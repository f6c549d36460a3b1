/*
 * Turns each location change into a delayed apply, which may ask for a further delayed refresh.
 * Both steps are queued, so the binding can be unbound before either runs.
 */
#include "app/router/route_elevation_scope.h"

#include "app/router/app_router.h"

#include <QTimer>

namespace glimmerpad::router {

RouteElevationBinding::RouteElevationBinding(AppRouter& router, Leave leave, AfterFrame afterFrame)
    : router_(router), leave_(std::move(leave)), afterFrame_(std::move(afterFrame)) {
    if (!afterFrame_)
        afterFrame_ = [this](std::function<void()> task) { QTimer::singleShot(0, this, std::move(task)); };
    listener_ = connect(&router_, &AppRouter::locationChanged, this, [this] {
        // The task holds its own share of the flag, so it can read false there even after the
        // binding is destroyed.
        afterFrame_([this, active = active_] {
            if (*active)
                apply();
        });
    });
}

RouteElevationBinding::~RouteElevationBinding() {
    unbind();
}

void RouteElevationBinding::unbind() {
    *active_ = false;
    disconnect(listener_);
}

void RouteElevationBinding::apply() {
    if (router_.routeList().empty())
        return;
    if (!leave_(router_.stackLocations()))
        return;
    afterFrame_([this, active = active_] {
        if (*active)
            router_.refresh();
    });
}

} // namespace glimmerpad::router
