#pragma once

// The void and refund of the card transactions screen over the program's services: the primary's
// card journal client and holds, the staff session and its PIN prompt, the card terminal, this
// device's pending records and write buffer, the toasts and the kit's dialogs.

#include "features/card_transactions/presentation/card_reversal_panel.h"
#include "features/card_transactions/presentation/card_transaction_actions.h"
#include "shared/boot/app_context.h"
#include "shared/ui/screen_services.h"

#include <functional>
#include <memory>

namespace glimmerpad {

// `mounted` tells whether the screen is still shown.
CardReversalDeps cardReversalDeps(const boot::AppContext& context, std::shared_ptr<const ScreenServices> screen,
                                  std::function<bool()> mounted);

// The panel's ports over the same services (the screen adds the hold read and the permission check).
CardReversalPanelPorts cardReversalPanelPorts(const boot::AppContext& context,
                                              std::shared_ptr<const ScreenServices> screen);

} // namespace glimmerpad
