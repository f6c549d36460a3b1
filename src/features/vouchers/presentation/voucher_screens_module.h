#pragma once

// The gift certificate screens: the records of sold certificates and one certificate's detail with
// its refund and sale void. Registered after the features whose services they use (terminal, card
// transactions, ticket).

#include "shared/boot/root_module.h"

namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::vouchers {

class VoucherScreensModule final : public boot::FeatureModule {
public:
    explicit VoucherScreensModule(boot::RootObjects&) {}

    void build(const boot::AppContext&) override {}
    // "soldCertificates" and "soldCertificateDetail".
    void registerScreens(boot::ScreenNeedsRegistry& screens) override;
};

} // namespace glimmerpad::vouchers
