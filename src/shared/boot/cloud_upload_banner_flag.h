#pragma once

// Whether the notice that asks to activate the store's cloud account was closed: the primary's app
// setting `cloud_upload_banner_dismissed`, read and written by the settings feature.

#include "shared/boot/app_context.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace glimmerpad::boot {

struct CloudUploadBannerFlag {
    // True once the setting holds "true"; a failed read reaches the caller.
    std::function<QCoro::Task<bool>()> dismissed;
    // Stores "true".
    std::function<QCoro::Task<>()> setDismissed;
};

namespace providers {
inline constexpr Provider<CloudUploadBannerFlag> cloudUploadBannerDismissed{"cloudUploadBannerDismissedProvider"};
} // namespace providers

} // namespace glimmerpad::boot
