#pragma once

// The makers of cloud clients: every cloud client of the program goes over the one cloud HTTP client,
// with the diagnostics interceptor for the "cloud" destination, except the diagnostics' own traffic,
// whose failures must not make events of their own.

#include "core/cloud/accounts_client.h"
#include "core/cloud/cloud_http.h"

#include <memory>

namespace glimmerpad::obs {

class ObsLogger;

// The interceptor of cloud traffic: routine answers of the busy paths (heartbeat, sync batches,
// booking outbox and slug, the roster, merchant requests) leave no breadcrumb.
std::shared_ptr<network::Interceptor> cloudTrafficInterceptor(std::shared_ptr<ObsLogger> logger,
                                                              bool captureErrors = true);

std::shared_ptr<network::CloudHttpClient> cloudHttpClient(std::shared_ptr<ObsLogger> logger,
                                                          network::CloudTlsTrust trust = {}, bool captureErrors = true);
std::shared_ptr<network::CloudHttpClient> cloudHttpClientUnlogged(network::CloudTlsTrust trust = {});

// The accounts client over a logged cloud client with the default limits (connect 8 s, 25 s).
std::shared_ptr<network::AccountsClient> loggedAccountsClient(std::shared_ptr<ObsLogger> logger,
                                                              network::CloudTlsTrust trust = {});

} // namespace glimmerpad::obs
