#pragma once

#include "core/network/client/action_token_interceptor.h"
#include "core/network/client/emergency_buffer.h"
#include "core/network/lan/lan_session.h"
#include "fakes/fake_staff_session.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {

// Answers each request with what the test's script gives (a reply, or a thrown ApiError).
class ScriptedTransport : public network::HttpTransport {
public:
    std::function<network::ApiReply(const network::ApiRequest&)> script;
    std::vector<network::ApiRequest> sent;
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        sent.push_back(request);
        network::ApiReply reply = script(request);
        co_return reply;
    }
};

inline network::ApiReply jsonReply(int status, const nlohmann::json& body, network::Headers headers = {}) {
    network::ApiReply r;
    r.status = status;
    r.body = body.dump();
    r.headers = std::move(headers);
    r.headers.set("content-type", "application/json");
    return r;
}

// A secondary's API client over the in-process transport to a store primary, with the action
// token, LAN session and emergency buffer interceptors, and its own local store for the buffer.
struct ClientStack {
    StoreFixture& primary;
    std::string deviceId = "dev-secondary";
    std::unique_ptr<db::AppDatabase> localDb = db::AppDatabase::inMemory(false);
    FakeStaffSession staff;
    network::SessionSafety safety;
    network::AuthorizationRecovery recovery;
    network::PrimaryEpochCache epochs;
    network::CertificateTicketRegistry registry;
    std::shared_ptr<network::InProcessTransport> transport;
    std::shared_ptr<network::ApiClient> api;
    int switches = 0;

    explicit ClientStack(StoreFixture& p) : primary(p) {
        transport = std::make_shared<network::InProcessTransport>(p.pipeline, p.fx.cert.fingerprint);
        network::Headers defaults;
        defaults.set("Content-Type", "application/json");
        defaults.set("X-Device-Id", deviceId);
        api = std::make_shared<network::ApiClient>(transport, defaults);
        auto plain = std::make_shared<network::ApiClient>(transport, defaults);
        auto lan = std::make_shared<network::LanSessionService>(
            plain, p.fx.roster, p.fx.secondary.keypair, deviceId,
            [&p, id = deviceId] { return p.fx.lanAuth.mintSession(id).token; });
        api->addInterceptor(std::make_shared<network::ActionTokenInterceptor>(staff, safety, recovery,
                                                                              network::resendThrough(api)));
        api->addInterceptor(std::make_shared<network::LanSessionInterceptor>(lan, plain));
        network::EmergencyBufferWiring w;
        w.registry = &registry;
        w.epochCache = &epochs;
        w.database = localDb.get();
        w.roleCan = [this](const network::Permission& perm) { return staff.can(perm); };
        w.resend = network::resendThrough(api);
        w.emergencySwitch = [this] { ++switches; };
        api->addInterceptor(std::make_shared<network::EmergencyBufferInterceptor>(std::move(w)));
        staff.signIn(7, p.staffToken, {kEdit});
    }

    std::vector<db::SyncBufferData> buffered() { return localDb->syncBuffer().selectAll("ORDER BY id"); }
};

template <class T>
network::ApiError expectApiError(QCoro::Task<T> task) {
    try {
        test::waitFor(std::move(task));
    } catch (const network::ApiError& e) {
        return e;
    }
    ADD_FAILURE() << "the request succeeded";
    return network::ApiError(network::ApiErrorKind::unknown, {}, std::nullopt, "");
}

} // namespace glimmerpad::test
