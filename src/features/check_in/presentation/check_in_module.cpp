#include "features/check_in/presentation/check_in_module.h"

#include "features/check_in/presentation/walk_in_check_in_view_model.h"
#include "shared/boot/screen_needs.h"

namespace glimmerpad::checkin {

namespace {

WalkInScreenNeeds walkInScreenNeeds(const boot::ScreenScope& s) {
    return {walkInCheckInPorts(s.context)};
}

QVariantMap makeWalkInScreen(WalkInScreenNeeds n, const boot::ScreenScope& s) {
    const QVariant id = s.arguments.value(QStringLiteral("customerId"));
    const std::optional<std::int64_t> initial =
        id.isValid() && !id.isNull() ? std::optional<std::int64_t>(id.toLongLong()) : std::nullopt;
    return {{QStringLiteral("vm"), QVariant::fromValue(makeWalkInCheckInViewModel(n.walkIn, initial, s.owner))},
            {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

} // namespace

void CheckInModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    screens.add(QStringLiteral("walkIn"), walkInScreenNeeds, makeWalkInScreen);
}

} // namespace glimmerpad::checkin
