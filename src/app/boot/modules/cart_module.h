#pragma once

#include "features/cart/data/cart_customer_change.h"
#include "features/cart/data/cart_model.h"
#include "features/checkout/data/checkout_line_edits.h"
#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad {
class AppToast;
}
namespace glimmerpad::checkin {
class CartNotifier;
class AppendPrivilegeNotifier;
class CartAddItems;
class CartLinePort;
class CertificatePort;
class CartPanelViewModel;
struct CartState;
}
namespace glimmerpad::staff {
class StaffSessionService;
class StaffScheduleCache;
}
namespace glimmerpad::customers {
class CustomerDialogPorts;
}
namespace glimmerpad::network {
class ApiClient;
}
namespace glimmerpad::router {
class PrivilegePrompt;
}

namespace glimmerpad::boot {

class NetworkModule;
class ObservabilityModule;
class ShellModule;

// The front desk's cart: one notifier for the program's life, priced by the primary's quote,
// written to its tickets, and the panel that the front desk and the sales page host.
class CartModule final : public RootModule {
public:
    explicit CartModule(RootObjects& objects) : objects_(objects) {}

    void build(NetworkModule& network, ObservabilityModule& obs, ShellModule& shell, QPointer<AppToast> toast);
    // The signed-in staff member is named as the one who completed a sale with nothing to pay.
    void attachStaffSession(staff::StaffSessionService* session) { session_ = session; }
    // A customer chosen in the cart's search passes these alerts first.
    void attachCustomerDialogs(customers::CustomerDialogPorts* dialogs) { customerDialogs_ = dialogs; }
    // The day's staff lists that the rows' staff picker offers.
    void attachStaffSchedule(staff::StaffScheduleCache* schedule) { schedule_ = schedule; }
    // A manager approves certificate redemptions of staff who may not redeem.
    void attachPrivilegePrompt(router::PrivilegePrompt* prompt) { prompt_ = prompt; }
    void publish(AppContext& context) override;
    // The checkout the cart opens for a written sale.
    void setCheckoutOpener(std::function<QCoro::Task<bool>(std::int64_t, std::shared_ptr<const checkin::CartState>)> opener);
    std::optional<std::int64_t> appendTo() const { return appendTo_; }
    // The callbacks through which the checkout dialog changes the cart's sale while it is paid.
    checkout::CheckoutLineEdits checkoutLineEdits(const models::CheckoutLines& initial) const;
    // The customer picker dialog: the customer chosen (alerts passed), none when closed without one.
    std::function<QCoro::Task<std::optional<models::CustomerDto>>()> customerPicker() const { return customerPicker_; }
    // The cart's redeem approval, shared with the dialog so the cart's writes carry its token.
    std::function<QCoro::Task<bool>()> redeemApproval() const;

private:
    RootObjects& objects_;
    checkin::CartNotifier* cart_ = nullptr;
    checkin::CartPanelViewModel* panel_ = nullptr;
    // The existing ticket the cart adds to; none for a new sale.
    std::optional<std::int64_t> appendTo_;
    // Whom lines added to that ticket may be for; kept only while the cart adds to that ticket.
    std::optional<checkin::AppendLineOwners> lineOwners_;
    void setAppendTarget(std::optional<std::int64_t> id);
    std::optional<QString> pendingQueueTab_;
    staff::StaffSessionService* session_ = nullptr;
    customers::CustomerDialogPorts* customerDialogs_ = nullptr;
    router::PrivilegePrompt* prompt_ = nullptr;
    std::function<std::shared_ptr<network::ApiClient>()> client_;
    checkin::CartLinePort* linePort_ = nullptr;
    checkin::CertificatePort* certificates_ = nullptr;
    std::function<QCoro::Task<checkin::CartCustomerChange>(std::optional<models::CustomerDto>)> changeCustomer_;
    const ShellModule* shell_ = nullptr;
    std::function<void(const std::string&)> reportError_;
    checkin::AppendPrivilegeNotifier* appendPrivilege_ = nullptr;
    checkin::CartAddItems* addItems_ = nullptr;
    std::function<QCoro::Task<std::optional<models::CustomerDto>>()> customerPicker_;
    staff::StaffScheduleCache* schedule_ = nullptr;
};

} // namespace glimmerpad::boot
