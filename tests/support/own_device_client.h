#pragma once

// The primary device's own client of its server's pipeline, in process: every request carries the
// LAN session of the server's own device, as the program's client to its own server does.

#include "core/catalogue/catalog_fixture.h"
#include "core/network/client/api_client.h"

#include <memory>
#include <string>

namespace glimmerpad::test {

class OwnDeviceTransport final : public network::HttpTransport {
public:
    OwnDeviceTransport(std::shared_ptr<network::InProcessTransport> inner, std::string session)
        : inner_(std::move(inner)), session_(std::move(session)) {}
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        network::ApiRequest own = request;
        own.headers.set("Authorization", "Bearer " + session_);
        network::ApiReply reply = co_await inner_->send(own);
        co_return reply;
    }

private:
    std::shared_ptr<network::InProcessTransport> inner_;
    std::string session_;
};

inline std::shared_ptr<network::ApiClient> ownDeviceClient(CatalogServer& server) {
    auto inner = std::make_shared<network::InProcessTransport>(server.pipeline, server.fx.cert.fingerprint);
    return std::make_shared<network::ApiClient>(
        std::make_shared<OwnDeviceTransport>(inner, server.fx.sessionFor(server.fx.primary.id).token));
}

} // namespace glimmerpad::test
