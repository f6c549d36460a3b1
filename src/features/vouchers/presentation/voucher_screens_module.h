#pragma once

// The gift certificate screens: the records of sold certificates and one certificate's detail with
// its refund and sale void. Registered after the features whose services they use (terminal, card
// transactions, ticket).

#include "shared/boot/root_module.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::vouchers {

class VoucherScreensModule final : public boot::FeatureModule {
public:
    explicit VoucherScreensModule(boot::RootObjects&) {}

    // The certificate sale dialog of the front desk's chip, over the cart.
    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;
    // "soldCertificates" and "soldCertificateDetail".
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;

private:
    std::function<QCoro::Task<>()> addCertificate_;
    std::function<bool()> primaryUnreachable_;
};

} // namespace glimmerpad::vouchers
