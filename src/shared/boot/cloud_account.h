#pragma once

// The store's cloud account as the other features reach it: its cloud user status, the page that
// gives a store made without an account one ("Enable cloud upload"), and what follows that page once
// it has succeeded. The settings feature owns the flow and publishes these; the dashboard's notice
// and the help centre read them.

#include "shared/boot/app_context.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <optional>
#include <string>

namespace glimmerpad::boot {

struct CloudAccount {
    // The app setting cloud_user_status ("anonymous", "registered"); none when missing or empty. A
    // failed read reaches the caller.
    std::function<QCoro::Task<std::optional<std::string>>()> userStatus;
    // Opens the flow as a cover over every screen; true once it has enabled cloud upload, false when
    // the user left it.
    std::function<QCoro::Task<bool>()> enableCloudUpload;
    // After the flow succeeded: every reader of the status reads it again, then the first backup is
    // offered while `stillShown` holds.
    std::function<QCoro::Task<>(std::function<bool()> stillShown)> completeEnableCloudUpload;
    // Calls the function whenever the status may have changed, for as long as the receiver lives.
    std::function<void(QObject* receiver, std::function<void()> changed)> onUserStatusChanged;
    // Another writer stored the status (the demonstration store's link): every reader reads it again.
    std::function<void()> userStatusWritten;
};

namespace providers {
inline constexpr Provider<CloudAccount> cloudAccount{"cloudAccountProvider"};
} // namespace providers

} // namespace glimmerpad::boot
