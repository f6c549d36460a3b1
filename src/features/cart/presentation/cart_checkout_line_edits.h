#pragma once

// The cart's answers to the checkout dialog's line edits, certificate edits and customer changes
// while a sale that started in the cart is being paid. A line already on a ticket changes there
// first and the cart mirrors it; a line only in the cart changes in the cart and is re-priced.
// Every callback answers the sale's whole new lines, or a CheckoutCallbackException worded for
// the cashier.

#include "features/cart/data/cart_customer_change.h"
#include "features/cart/data/cart_notifier.h"
#include "features/cart/data/cart_row_editor.h"
#include "features/cart/data/check_in_repository.h"
#include "features/checkout/data/checkout_line_edits.h"

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::checkin {

struct CartCheckoutRunDeps {
    CartNotifier* cart = nullptr;
    CartLinePort* lines = nullptr;
    // The ticket the cart adds to, read when the checkout started; never changed by the callbacks.
    std::optional<std::int64_t> appendTo;
    // Whether the cart panel is still shown; once it is not, the cart is no longer read through it.
    std::function<bool()> shown;
    // PATCH /api/tickets/<T>/services/<line>/redemption: a package, a certificate serial, or none
    // (clearing a certificate when `clearsVoucher`), with the approval's token when there is one.
    std::function<QCoro::Task<>(std::int64_t ticketId, std::int64_t lineId, std::optional<std::int64_t> customerPackageId,
                                std::optional<QString> voucherCode, bool clearsVoucher,
                                std::optional<std::string> actionToken)>
        setLineRedemption;
    std::function<QCoro::Task<>(std::int64_t ticketId, QString notes)> editNotes;
    CertificatePort* certificates = nullptr;
    std::function<QCoro::Task<CartCustomerChange>(std::optional<models::CustomerDto>)> changeCustomer;
    std::function<QCoro::Task<std::vector<models::CustomerPackageDto>>(std::int64_t customerId)> packagesOf;
    std::function<QCoro::Task<std::optional<models::MembershipTierDto>>(std::int64_t customerId)> tierOf;
    // The redeem approval's token still usable for certificate writes; none: send none.
    std::function<std::optional<std::string>()> heldRedeemToken;
    std::function<void(const std::string& reason)> reportError;
};

// The state of one checkout run: what the callbacks share.
struct CartCheckoutRun {
    CartCheckoutRunDeps deps;
    models::CheckoutLines initialLines;
    std::vector<models::CustomerPackageDto> customerPackages;
};

// Names the package each redeemed service line uses, from the customer's packages.
void nameRedeemedLines(models::CheckoutLines& lines, const std::vector<models::CustomerPackageDto>& packages);

// The cart's lines as the dialog shows them, with the run's package names on redeemed lines.
models::CheckoutLines rebuildCartCheckoutLines(const CartCheckoutRun& run);

// The callbacks handed to the checkout dialog for this run.
checkout::CheckoutLineEdits cartCheckoutLineEdits(std::shared_ptr<CartCheckoutRun> run);

} // namespace glimmerpad::checkin
