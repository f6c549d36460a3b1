#pragma once

#include "core/data/domain_bus.h"
#include "core/network/client/api_client.h"

#include <QPointer>

namespace glimmerpad::data {

// Tells the device's bus the domains a reply of the primary names (X-Changed-Domains), once per
// reply, whatever its status: every query of those domains on this device reads again. The one
// place a write's domains reach the bus. It comes first among a client's interceptors, so it sees
// a refusal before another interceptor resends it; a resend goes through the whole client again
// and is told as the reply it is. The bus is held weakly: a reply that ends after it is gone tells nobody.
class ChangedDomainsInterceptor : public network::Interceptor {
public:
    explicit ChangedDomainsInterceptor(DomainBus* bus) : bus_(bus) {}

    QCoro::Task<> onResponse(const network::ApiRequest& request, network::ApiReply& reply) override;
    QCoro::Task<std::optional<network::ApiReply>> onError(network::ApiError& error) override;

private:
    void tell(const network::Headers& headers) const;

    QPointer<DomainBus> bus_;
};

} // namespace glimmerpad::data
