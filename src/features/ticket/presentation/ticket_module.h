#pragma once

// The tickets feature's module: the pattern every feature's module follows. It builds the feature's
// long-lived objects from what earlier modules published (build), publishes what other features read
// under keys declared in its own header (publish; no other feature reads the tickets feature, so it
// publishes nothing), and registers its screens' needs under the keys their route rows name
// (registerScreens). A screen's needs are one struct of ports read from the container, every port
// required save the OptionalPorts; the wiring check walks it over the real composition root.

#include "features/ticket/presentation/ticket_detail_view_model.h"
#include "features/ticket/presentation/ticket_reversal_dialogs.h"
#include "features/ticket/presentation/ticket_screen_view_model.h"
#include "shared/boot/app_context.h"
#include "shared/boot/late_slot.h"
#include "shared/boot/root_module.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

namespace glimmerpad::checkin {
class CertificatePort;
}
namespace glimmerpad::checkout {
class CheckoutLauncher;
}
namespace glimmerpad::card_transactions {
class PendingCardRefundStore;
}
namespace glimmerpad::gift_cards {
class GiftCardAdminRepository;
} // namespace glimmerpad::gift_cards
namespace glimmerpad::network {
class ApiClient;
class ClientBundleProvider;
} // namespace glimmerpad::network
namespace glimmerpad::router {
class PrivilegePrompt;
}
namespace glimmerpad::staff {
class StaffSessionService;
}

namespace glimmerpad::boot {
class RootObjects;
class ShellNavigation;
struct ScreenScope;
} // namespace glimmerpad::boot

namespace glimmerpad::ticket {

// What the tickets screen ("/tickets") is made with, read from the container for one page.
struct TicketScreenNeeds {
    std::shared_ptr<const ScreenServices> services;
    // Where the New Walk-in and Reports buttons lead.
    boot::ShellNavigation* navigation = nullptr;
    // Empties the cart before a new sale starts from the screen.
    std::function<void()> resetCart;
    TicketScreenViewModel::StaffAvailabilityPort staffAvailability;
    TicketDetailPorts detail;
    // What the refund, exchange, void, merge, split and tip dialogs are opened with
    // (detail.openReversal opens them).
    TicketReversalDeps reversal;
    // The screen itself, for the flows that show another ticket in its place (a ticket split off) and
    // that ask whether its panel still shows. The screen fills them once its view-model exists.
    boot::LateSlot<void(std::int64_t)> openTicket{"ticketScreenOpenTicket", [](std::int64_t) {}};
    boot::LateSlot<bool()> panelShown{"ticketPanelShown", [] { return false; }};
};

class TicketModule final : public boot::FeatureModule {
public:
    explicit TicketModule(boot::RootObjects& objects);

    // The checkout of a stored ticket (the panel's Checkout), over the checkout's launcher.
    void build(const boot::AppContext& context) override;
    // The void of a ticket opened from elsewhere (a gift certificate's sale), and the check of a
    // ticket against this device's gift card refund records for the card transactions screen.
    void publish(boot::AppContext& context) override;
    // "tickets": the ticket list and its detail panel, opened on the location's ticket, customer or
    // all dates.
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;

private:
    // Opens the checkout dialog for a stored ticket; answers, once it closed, whether it was paid.
    std::function<QCoro::Task<bool>(std::int64_t ticketId)> checkout_;
    std::function<QCoro::Task<>(const boot::AppContext* context, std::int64_t ticketId)> detailDialog_;
    std::function<QCoro::Task<bool>(std::int64_t ticketId, std::function<void(bool)> checking)> hostedVoid_;
    std::function<QCoro::Task<bool>(std::int64_t ticketId)> giftCardRefundPending_;
};

// Whether this device keeps a gift card refund record (paid on the terminal, not booked) for a card
// the ticket sold: false at once while no record is kept, else the ticket is read for its gift card
// lines. A failed read raises.
QCoro::Task<bool> ticketGiftCardRefundPending(std::shared_ptr<card_transactions::PendingCardRefundStore> store,
                                              std::shared_ptr<gift_cards::GiftCardAdminRepository> repository,
                                              std::function<std::shared_ptr<network::ApiClient>()> client,
                                              std::int64_t ticketId);

// What the checkout of a stored ticket is opened with: the checkout's launcher, the API client, the
// signed-in staff (their permissions and a granted approval's token) and the privilege prompt.
struct StoredTicketCheckout {
    checkout::CheckoutLauncher* launcher = nullptr;
    network::ClientBundleProvider* api = nullptr;
    QPointer<staff::StaffSessionService> session;
    router::PrivilegePrompt* prompt = nullptr;
    // The gift certificate client's look-up of a serial to redeem.
    std::shared_ptr<checkin::CertificatePort> certificates;
};

// The panel's Checkout: reads the stored ticket, opens the checkout dialog for it and answers, once
// the dialog closed, whether the ticket was paid.
std::function<QCoro::Task<bool>(std::int64_t ticketId)> storedTicketCheckoutPort(StoredTicketCheckout deps);

// The tickets screen's needs for one page, read from the container; `checkout` is the module's.
TicketScreenNeeds ticketScreenNeeds(const boot::ScreenScope& scope,
                                    std::function<QCoro::Task<bool>(std::int64_t ticketId)> checkout);

} // namespace glimmerpad::ticket

// What the gift certificate feature gives the ticket panel (published before the tickets screen is
// gathered).
namespace glimmerpad::boot::providers {
// The redeem dialog of one service line: true when it staged a certificate there.
inline constexpr Provider<std::function<QCoro::Task<bool>(std::optional<std::string> token, QString serviceName,
                                                          std::int64_t ticketId, std::int64_t lineId)>>
    voucherRedeemDialog{"voucherRedeemDialogProvider"};
// The ticket's own void flow opened for a ticket id from another screen: it reads the ticket, its
// card reversal block and whether the main device is reachable, runs the paid-void gate, then the
// void, or toasts why not; `checking` is told while the sale is being checked. True when the
// ticket was voided.
inline constexpr Provider<std::function<QCoro::Task<bool>(std::int64_t ticketId, std::function<void(bool checking)> checking)>>
    ticketHostedVoid{"ticketHostedVoidProvider"};
// The ticket's live detail panel in a dialog of its own over the current screen (a turn sheet's
// ticket cell); completes when the dialog closed. The context is read before anything is awaited.
inline constexpr Provider<std::function<QCoro::Task<>(const boot::AppContext* context, std::int64_t ticketId)>>
    ticketDetailDialog{"ticketDetailDialogProvider"};
} // namespace glimmerpad::boot::providers
