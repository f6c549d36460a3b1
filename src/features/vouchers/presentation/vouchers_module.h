#pragma once

// The gift certificate feature's data: the certificate client over the screen services' client (so
// it follows a client rebuilt for a new primary), and whether this device keeps an unbooked
// certificate refund record of a ticket (in the card transactions feature's card refund records,
// which is built before it).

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

namespace glimmerpad::card_transactions {
class PendingCardRefundStore;
}

namespace glimmerpad::vouchers {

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
    std::shared_ptr<VoucherCertificatePort> certificatePort_;
    std::shared_ptr<card_transactions::PendingCardRefundStore> records_;
    std::shared_ptr<const ScreenServices> services_;
};

} // namespace glimmerpad::vouchers

// What the gift certificate feature publishes.
namespace glimmerpad::boot::providers {
inline constexpr Provider<std::shared_ptr<vouchers::VoucherRepository>> voucherRepository{"voucherRepositoryProvider"};
} // namespace glimmerpad::boot::providers
