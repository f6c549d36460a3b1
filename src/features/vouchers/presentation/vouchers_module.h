#pragma once

// The gift certificate feature's data: the certificate client over the screen services' client (so
// it follows a client rebuilt for a new primary) and the pending certificate refund records. Built
// after the card transactions feature, whose change counter the records raise.

#include "shared/boot/app_context.h"
#include "shared/boot/root_module.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace glimmerpad {
struct ScreenServices;
}
namespace glimmerpad::boot {
class RootObjects;
}

namespace glimmerpad::vouchers {

class PendingCertificateRefundStore;
class VoucherCertificatePort;
class VoucherRepository;

class VouchersModule final : public boot::FeatureModule {
public:
    explicit VouchersModule(boot::RootObjects& objects) : objects_(objects) {}

    void build(const boot::AppContext& context) override;
    void publish(boot::AppContext& context) override;

private:
    boot::RootObjects& objects_;
    std::shared_ptr<VoucherRepository> repository_;
    std::shared_ptr<PendingCertificateRefundStore> pendingRefunds_;
    std::shared_ptr<VoucherCertificatePort> certificatePort_;
    std::shared_ptr<const ScreenServices> services_;
};

} // namespace glimmerpad::vouchers

// What the gift certificate feature publishes.
namespace glimmerpad::boot::providers {
inline constexpr Provider<std::shared_ptr<vouchers::VoucherRepository>> voucherRepository{"voucherRepositoryProvider"};
// This device's records of certificate refunds the terminal paid and the primary has not booked;
// each save and clear raises the pending card reversal revision.
inline constexpr Provider<std::shared_ptr<vouchers::PendingCertificateRefundStore>> pendingCertificateRefundStore{
    "pendingCertificateRefundStoreProvider"};
} // namespace glimmerpad::boot::providers
