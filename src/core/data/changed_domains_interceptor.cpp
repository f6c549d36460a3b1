/*
 * Both hooks, for replies and for errors, pass the reply's headers to tell(), which parses the
 * named domains and hands a non-empty set to the bus.
 */
#include "core/data/changed_domains_interceptor.h"

#include "core/data/changed_domains.h"

namespace glimmerpad::data {

void ChangedDomainsInterceptor::tell(const network::Headers& headers) const {
    if (!bus_ || !headers.has(kChangedDomainsHeader))
        return;
    const DataDomainSet domains = parseChangedDomains(headers.value(kChangedDomainsHeader));
    if (domains.size() > 0)
        bus_->invalidateDomains(domains);
}

QCoro::Task<> ChangedDomainsInterceptor::onResponse(const network::ApiRequest&, network::ApiReply& reply) {
    tell(reply.headers);
    co_return;
}

QCoro::Task<std::optional<network::ApiReply>> ChangedDomainsInterceptor::onError(network::ApiError& error) {
    // An error without a reply has no headers to read.
    if (error.reply)
        tell(error.reply->headers);
    co_return std::nullopt;
}

} // namespace glimmerpad::data
