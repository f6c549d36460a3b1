#pragma once

// The tip entry and the tip adjustment of the card transactions screen over the program's
// services: the primary's card journal client, the staff session and its PIN prompt, the card
// terminal, the write buffer, the toasts and the kit's dialogs.

#include "features/card_transactions/presentation/card_tip_adjust.h"
#include "features/card_transactions/presentation/card_tip_entry.h"
#include "shared/boot/app_context.h"
#include "shared/ui/screen_services.h"

#include <functional>
#include <memory>

namespace glimmerpad {

// `mounted` tells whether the screen is still shown.
CardTipAdjustDeps cardTipAdjustDeps(const boot::AppContext& context, std::shared_ptr<const ScreenServices> screen,
                                    std::function<bool()> mounted);

// The entry's ports over the same services; its live preview and its save use `deps`.
CardTipEntryPorts cardTipEntryPorts(const boot::AppContext& context, const ScreenServices& screen,
                                    CardTipAdjustDeps deps);

} // namespace glimmerpad
