#pragma once

// The stand-in's report dashboard. A device of an active store asks for a launch of one view
// (POST /v1/bff/integrations/pos/dashboard-launches) and is given a one-time address on the
// dashboard, a second listener of its own: TLS on 127.0.0.1 with a self-signed certificate kept as
// dashboard-cert.pem in the state directory. /launch takes its code once (the code travels in the
// address's fragment, so the page hands it over) and opens /reports, which shows the store's name and
// the view's title. The page tells its host what happens through console messages: "dashboard:ready"
// once it shows, "dashboard:session-ended:<reason>" when its session ends. The inspection routes list
// the launches and end a store's live sessions.

#include "standin_cloud/frame/standin_module.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace glimmerpad::network {
class HttpsListener;
}

namespace glimmerpad::standin {

class ReportsModule final : public StandinModule {
public:
    static constexpr std::uint16_t kDefaultDashboardPort = 8788;
    // 0: a free port. Without `listenAtStart` the dashboard listens from the first time it is needed
    // (its certificate, made on first use, costs a moment that most tests of the stand-in never need).
    explicit ReportsModule(std::uint16_t dashboardPort = kDefaultDashboardPort, bool listenAtStart = true);
    ~ReportsModule() override;

    std::string name() const override { return "reports"; }
    void createTables(StateDb& db) override;
    void mount(network::Router& router, StandinContext& context) override;
    void mountInspection(network::Router& router, StandinContext& context) override;
    void startListening(StandinContext& context) override;
    void stopListening() override;

    // "https://127.0.0.1:<port>"; starts the dashboard when it is not listening yet (empty when the
    // stand-in is not started).
    std::string dashboardOrigin();
    // Where the certificate's PEM text is kept.
    std::string certificatePath();

    struct State;

private:
    void ensureListening();

    std::uint16_t wantedPort_;
    bool listenAtStart_;
    std::mutex listening_;
    StandinContext* context_ = nullptr;
    std::atomic<std::uint16_t> port_{0};
    std::string certificatePath_;
    std::shared_ptr<State> state_;
    std::unique_ptr<network::HttpsListener> listener_;
};

} // namespace glimmerpad::standin
