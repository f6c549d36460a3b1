#pragma once

// The demonstration store's primary in this process, linked to the stand-in cloud's demonstration
// store, as the demonstration program is: its online deposits are the ones the stand-in seeds for
// the store's bookings. A device reaches it through an API client signed in as a second device.

#include "core/admin/demo_sales.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/network/client/api_client.h"
#include "core/network/store_fixture.h"
#include "core/online_booking/booking_deposits_client.h"
#include "core/utils/demo_cloud_link.h"
#include "fakes/standin_cloud.h"
#include "standin_cloud/frame/standin_context.h"
#include "temp_dir.h"
#include "wait.h"

#include <QFile>

#include <memory>
#include <string>

namespace glimmerpad::test {

// Lets every request reach the primary and then, while `drop` is set, loses its answer, as a
// connection that fails after the request went out.
class DroppedAnswers : public network::HttpTransport {
public:
    explicit DroppedAnswers(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        network::ApiReply reply = co_await inner_->send(request);
        if (drop)
            throw network::ApiError(network::ApiErrorKind::receiveTimeout, request, std::nullopt, "no reply in time");
        co_return reply;
    }
    bool drop = false;

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

struct DemoDepositsPrimary {
    TempDir dir;
    StandinCloud cloud{[] {
        StandinCloud::Options o;
        o.demo = true;
        return o;
    }()};
    StoreFixture primary;
    std::string deviceToken;
    // A staff token that may refund and see card transactions.
    std::string staffToken;

    DemoDepositsPrimary() {
        const QString config = dir.file(QStringLiteral("first_run.json"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
        file.close();
        db::DemoRandom random(7);
        db::seedAllDemoData(*primary.db, true,
                            db::DemoSeedInputs{QDateTime::currentDateTime().addSecs(-1), &random, config,
                                               network::seedDemoSalesIfMissing});
        cloud.server().onStateThread([this](standin::StandinContext& c) {
            deviceToken = c.addDevice(utils::kDemoCloudStoreId, std::nullopt).deviceToken;
        });
        network::ServerDeps deps = primary.fx.deps();
        deps.bookingDeposits =
            std::make_shared<online_booking::BookingDepositsClient>(std::make_shared<network::CloudHttpClient>());
        network::CloudBridgeDeps link;
        link.endpoint = [url = cloud.url()] { return std::optional<std::string>(url); };
        link.storeId = [] { return std::optional<std::string>(utils::kDemoCloudStoreId); };
        link.deviceToken = [this] { return std::optional<std::string>(deviceToken); };
        link.uploadEnabled = [] { return true; };
        deps.cloudBridges = link;
        primary.pipeline = network::buildPipeline(deps, primary.fx.routes());
        staffToken = primary.fx.tokens
                         .mint({network::Permission::refundOrder, network::Permission::accessCCtransaction}, true, 1,
                               std::chrono::hours(12))
                         .token;
    }

    // The headers a signed-in second device sends.
    network::Headers headers() const {
        network::Headers h;
        h.set("Content-Type", "application/json");
        h.set("Authorization", "Bearer " + primary.lanToken);
        h.set("X-Action-Token", staffToken);
        return h;
    }
    // A device's client of the primary, with `front` (when given) in front of it.
    std::shared_ptr<network::ApiClient> client(
        std::function<std::shared_ptr<network::HttpTransport>(std::shared_ptr<network::HttpTransport>)> front = {}) {
        std::shared_ptr<network::HttpTransport> t =
            std::make_shared<network::InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint);
        if (front)
            t = front(t);
        return std::make_shared<network::ApiClient>(t, headers());
    }
    // The stand-in's record of the demonstration store's deposits.
    nlohmann::ordered_json standinDeposits() {
        network::CloudHttpClient http;
        network::CloudCall call;
        call.url = cloud.url() + "/standin/deposits/" + utils::kDemoCloudStoreId;
        return nlohmann::ordered_json::parse(test::waitFor(http.send(std::move(call))).body)["deposits"];
    }
};

} // namespace glimmerpad::test
