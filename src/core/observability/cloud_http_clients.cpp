/*
 * Builds the cloud clients and the interceptor that logs their traffic. A logged client gets an
 * ObsInterceptor set to the cloud target, with a list of quiet paths; the unlogged one gets no
 * interceptor, so its requests never reach the logger from here. Each call makes a new client and
 * a new interceptor.
 */
#include "core/observability/cloud_http_clients.h"

#include "core/observability/obs_interceptor.h"

namespace glimmerpad::obs {

std::shared_ptr<network::Interceptor> cloudTrafficInterceptor(std::shared_ptr<ObsLogger> logger, bool captureErrors) {
    ObsInterceptorOptions options;
    options.target = ObsTarget::cloud;
    options.captureErrors = captureErrors;
    // The entries between ^ and $ are written as regular expressions, where [^/]+ stands for a
    // single path segment, here the store; the others are plain paths.
    std::set<std::string> quiet{"/v1/heartbeat",
                                "/v1/sync/batch",
                                "/v1/booking/outbox",
                                "/v1/booking/slug",
                                "^/v1/stores/[^/]+/devices$",
                                "^/v1/booking/merchant-requests$"};
    return std::make_shared<ObsInterceptor>(std::move(logger), std::move(quiet), options);
}

std::shared_ptr<network::CloudHttpClient> cloudHttpClient(std::shared_ptr<ObsLogger> logger, network::CloudTlsTrust trust,
                                                          bool captureErrors) {
    return std::make_shared<network::CloudHttpClient>(std::move(trust),
                                                      cloudTrafficInterceptor(std::move(logger), captureErrors));
}

std::shared_ptr<network::CloudHttpClient> cloudHttpClientUnlogged(network::CloudTlsTrust trust) {
    return std::make_shared<network::CloudHttpClient>(std::move(trust));
}

std::shared_ptr<network::AccountsClient> loggedAccountsClient(std::shared_ptr<ObsLogger> logger,
                                                              network::CloudTlsTrust trust) {
    // Errors are captured here, by the default of cloudTrafficInterceptor.
    return std::make_shared<network::AccountsClient>(std::move(trust), network::AccountsLimits{},
                                                     cloudTrafficInterceptor(std::move(logger)));
}

} // namespace glimmerpad::obs
