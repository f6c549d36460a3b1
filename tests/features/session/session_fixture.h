#pragma once

// A primary with the till's routes in process, and an API client of a secondary device acting as a
// manager who holds every session, cash and report permission.

#include "core/network/client/api_client.h"
#include "core/till/till_fixture.h"

namespace glimmerpad::test {

struct SessionPrimary : TillStore {
    std::shared_ptr<network::InProcessTransport> transport;
    std::shared_ptr<network::ApiClient> client;
    // Requests that reached the primary, "METHOD path".
    std::vector<std::string> requests;

    SessionPrimary() {
        transport = std::make_shared<network::InProcessTransport>(pipeline, fx.cert.fingerprint);
        transport->inject = [this](const network::ApiRequest& r) -> std::optional<network::ApiErrorKind> {
            requests.push_back(r.method + " " + r.path);
            return std::nullopt;
        };
        network::Headers headers;
        headers.set("Authorization", "Bearer " + lanToken);
        headers.set("X-Action-Token", managerToken);
        client = std::make_shared<network::ApiClient>(transport, headers);
    }

    long countOf(const std::string& request) const {
        return std::count(requests.begin(), requests.end(), request);
    }
};

} // namespace glimmerpad::test
