#pragma once

#include "core/utils/timer.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace glimmerpad::router {

class AppRouter;
class DialogHost;

// After a sign-out the redirect moves the location to the PIN screen, but dialogs opened above
// every screen stay, and the PIN screen may not come up at all. The guard looks twice (400 ms and
// 2 s after the sign-out), closes the leftover dialogs, goes to "/pin" when the screen is not
// usable, and reports a repair once per sign-out.
class LogoutScreenGuard {
public:
    struct Actions {
        std::function<bool()> signedIn;
        std::function<int()> pinScreenCount;
        // A warning event with its context.
        std::function<void(const std::string& message, const nlohmann::ordered_json& context)> report;
        std::function<void(const std::string& text)> breadcrumb;
        utils::TimerFactory timers;   // the event loop's when empty
    };
    static constexpr std::chrono::milliseconds kFirstCheck{400};
    static constexpr std::chrono::milliseconds kSecondCheck{2000};

    LogoutScreenGuard(AppRouter& router, DialogHost& dialogs, Actions actions);
    ~LogoutScreenGuard();

    // reason: "taken over" or "ended".
    void onLoggedOut(const QString& reason);
    // One look at the screen.
    void check();
    // The path on screen, or "unknown" before the first navigation.
    QString currentLocation() const;
    void dispose();

private:
    AppRouter& router_;
    DialogHost& dialogs_;
    Actions actions_;
    std::vector<std::unique_ptr<utils::Timer>> pending_;
    bool reported_ = false;
};

} // namespace glimmerpad::router
