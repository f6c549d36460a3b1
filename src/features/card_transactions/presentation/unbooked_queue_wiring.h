#pragma once

// The unbooked charges queue of the card transactions screen over the program's services: the
// primary's queue routes and tickets, the checkout quote, the staff session and its PIN prompt, the
// kit's dialogs and toasts, and the router.

#include "features/card_transactions/presentation/unbooked_charges_queue.h"
#include "features/card_transactions/presentation/unrecorded_card_ops_model.h"
#include "shared/boot/app_context.h"
#include "shared/ui/screen_services.h"

#include <memory>

namespace glimmerpad::card_transactions {

UnbookedQueuePorts unbookedQueuePorts(const boot::AppContext& context, std::shared_ptr<const ScreenServices> screen);

// This device's unrecorded card operations over its write buffer, its parked sales, the card
// journal, the unbooked card reporter and the manager's PIN.
UnrecordedCardOpsPorts unrecordedCardOpsPorts(const boot::AppContext& context,
                                              std::shared_ptr<const ScreenServices> screen);

} // namespace glimmerpad::card_transactions
