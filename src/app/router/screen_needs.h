#pragma once

#include "shared/boot/screen_needs.h"

#include <QVariantMap>

namespace glimmerpad::router {

using boot::ScreenScope;

// Registers every built screen's needs under the key its route row names.
void registerScreenNeeds(boot::ScreenNeedsRegistry& registry);

// What each built screen of the route table is given (RouteDef::needs): its required properties,
// made from the container for one page. A screen that is a function of the container is testable
// by giving the same properties over a container of fakes.
namespace needs {

// A screen that only navigates: the router.
QVariantMap router(const ScreenScope& scope);
// The PIN screen: its view-model over the staff session, and the router it leaves through.
QVariantMap pinScreen(const ScreenScope& scope);
// The page behind the privilege dialog: the router, the location's arguments, the staff session.
QVariantMap privilegeRequired(const ScreenScope& scope);
// The time clock manager: its view-model over every screen's services.
QVariantMap timeClockManage(const ScreenScope& scope);
// The close-out of the route's session, in view or close mode.
QVariantMap sessionCloseout(const ScreenScope& scope);
// The customer directory: its view-model, opened on the location's customer when one is given.
QVariantMap customers(const ScreenScope& scope);
// The front desk: its queue and strips, the catalogue and the cart panel.
QVariantMap frontDesk(const ScreenScope& scope);
// The quick-sale page: the catalogue as a menu card and the cart panel.
QVariantMap sales(const ScreenScope& scope);
// The walk-in check-in, with the location's customer preselected when one is given.
QVariantMap walkIn(const ScreenScope& scope);

} // namespace needs

} // namespace glimmerpad::router
