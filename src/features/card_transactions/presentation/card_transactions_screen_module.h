#pragma once

#include "shared/boot/root_module.h"

#include <memory>

namespace glimmerpad::boot {
class RootObjects;
}
namespace glimmerpad::terminal {
class PendingBatchCloseStore;
}

namespace glimmerpad::card_transactions {

// The card transactions screen at "/card-transactions": the journal the card module publishes, the
// terminal's batch close, the device's batch close marker and the receipt printer.
class CardTransactionsScreenModule final : public boot::FeatureModule {
public:
    explicit CardTransactionsScreenModule(boot::RootObjects& objects) : objects_(objects) {}

    void build(const boot::AppContext& context) override;
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;

private:
    boot::RootObjects& objects_;
    std::shared_ptr<terminal::PendingBatchCloseStore> batchMarker_;
    // Set for the rest of the run once the store proved not onboarded or its primary too old.
    std::shared_ptr<bool> badgeUnavailable_ = std::make_shared<bool>(false);
};

} // namespace glimmerpad::card_transactions
