/*
 * Puts a usable screen back after a sign-out. Each onLoggedOut replaces the pending timers with
 * two new ones, both calling check, which closes leftover dialogs and sends the router to "/pin"
 * unless the screen is usable. The two checks share reported_, so a repair made by the first keeps
 * the second quiet.
 */
#include "app/router/logout_screen_guard.h"

#include "app/router/app_router.h"
#include "app/router/dialog_host.h"
#include "core/observability/error_summary.h"

namespace glimmerpad::router {

LogoutScreenGuard::LogoutScreenGuard(AppRouter& router, DialogHost& dialogs, Actions actions)
    : router_(router), dialogs_(dialogs), actions_(std::move(actions)) {
    actions_.timers = utils::orEventLoopTimers(std::move(actions_.timers));
}

LogoutScreenGuard::~LogoutScreenGuard() {
    dispose();
}

void LogoutScreenGuard::dispose() {
    pending_.clear();
}

QString LogoutScreenGuard::currentLocation() const {
    const QString path = router_.path();
    return path.isEmpty() ? QStringLiteral("unknown") : path;
}

void LogoutScreenGuard::onLoggedOut(const QString& reason) {
    if (actions_.breadcrumb)
        actions_.breadcrumb(("Signed out (" + reason + ") on " + currentLocation()).toStdString());
    reported_ = false;
    // Timers of an earlier sign-out go first, so a second sign-out within two seconds is timed
    // afresh.
    pending_.clear();
    for (const auto delay : {kFirstCheck, kSecondCheck}) {
        auto timer = actions_.timers();
        timer->start(delay, [this] { check(); });
        pending_.push_back(std::move(timer));
    }
}

void LogoutScreenGuard::check() {
    try {
        if (actions_.signedIn && actions_.signedIn())
            return;
        const int closed = dialogs_.mounted() ? dialogs_.closeAll() : 0;
        const QString location = currentLocation();
        const int pins = actions_.pinScreenCount ? actions_.pinScreenCount() : 0;
        // "/pin" needs a mounted PIN screen as well: "/pin" with a count of 0 is navigated to
        // again, while "/onboarding" counts by its path alone.
        const bool usable = (location == u"/pin" && pins > 0) || location == u"/onboarding" || location == u"/setup";
        if (!usable)
            router_.go(QStringLiteral("/pin"));
        if ((closed > 0 || !usable) && !reported_) {
            reported_ = true;
            if (actions_.report)
                actions_.report("Sign-out left the screen unusable; repaired",
                                {{"location", location.toStdString()}, {"dialogsClosed", closed}, {"pinMounted", pins}});
        }
    } catch (...) {
        // Failures are reported each time, whatever reported_ says, and do not reach the timer's
        // caller.
        if (actions_.report)
            actions_.report("Sign-out screen check failed: " + obs::errorTypeName(std::current_exception()),
                            nlohmann::ordered_json::object());
    }
}

} // namespace glimmerpad::router
