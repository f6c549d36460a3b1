#pragma once

#include "shared/boot/app_context.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace glimmerpad::boot {

// The store's close-out history for a screen that lists it (the reports): made for `parent`, its
// rows lay a session's close-out over that screen through `open`.
using SessionHistoryFactory =
    std::function<QObject*(QObject* parent, std::function<void(const QString& location, const QVariant& value)> open)>;

namespace providers {
inline constexpr Provider<SessionHistoryFactory> sessionHistoryFactory{"sessionHistoryFactoryProvider"};
}

} // namespace glimmerpad::boot
