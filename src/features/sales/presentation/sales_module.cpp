/*
 * Registers the sales page as a pair of functions: salesScreenNeeds() gathers what the page needs
 * from the scope's context, and makeSalesScreen() turns that into the values named catalogue, cart
 * and router.
 */
#include "features/sales/presentation/sales_module.h"

#include "features/cart/presentation/cart_module.h"
#include "features/cart/presentation/desk_dialogs.h"
#include "features/sales/presentation/catalogue_panel_screen.h"
#include "shared/boot/screen_needs.h"

namespace glimmerpad::checkin {

namespace {

SalesScreenNeeds salesScreenNeeds(const boot::ScreenScope& s) {
    // Filled by position, so the order must match the fields of SalesScreenNeeds.
    return {cataloguePanelPorts(s.context), s.context.read(boot::providers::cartPanel)};
}

QVariantMap makeSalesScreen(SalesScreenNeeds n, const boot::ScreenScope& s) {
    return {{QStringLiteral("catalogue"), cataloguePanelValue(n.catalogue, s.owner)},
            {QStringLiteral("cart"), cartPanelValue(n.cartPanel)},
            {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

} // namespace

void SalesModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    screens.add(QStringLiteral("sales"), salesScreenNeeds, makeSalesScreen);
}

} // namespace glimmerpad::checkin
