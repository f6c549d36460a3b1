#pragma once

#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::terminal {

class PayoutStaff;
class TerminalPrimaryRepository;
struct TerminalServices;

// The card terminal: the device's terminal from its settings, the markers and payout records in the
// device preferences, the entry points of card operations, reversals and refund payouts, the host
// that shows their dialogs on the root overlay, and the checkout's side of the terminal.
class TerminalModule final : public boot::FeatureModule {
public:
    explicit TerminalModule(boot::RootObjects& objects) : objects_(objects) {}
    ~TerminalModule() override { *alive_ = false; }

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;

private:
    boot::RootObjects& objects_;
    std::shared_ptr<const TerminalServices> services_;
    std::shared_ptr<TerminalPrimaryRepository> repo_;
    std::shared_ptr<PayoutStaff> payoutStaff_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::terminal

// What the card terminal feature publishes.
namespace glimmerpad::boot::providers {
// The card terminal's entry points and the host of their dialogs.
inline constexpr Provider<std::shared_ptr<const terminal::TerminalServices>> terminalServices{"terminalServicesProvider"};
// The sign-in notice of a card operation left unresolved: the root runs it after every sign-in.
inline constexpr Provider<std::function<QCoro::Task<>()>> terminalRecoveryPrompt{"terminalRecoveryPromptProvider"};
} // namespace glimmerpad::boot::providers
