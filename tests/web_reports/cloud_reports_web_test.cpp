// The cloud reports on the real web engine (offscreen): an in-process primary whose cloud is the
// stand-in, the stand-in's TLS dashboard, and the embedded host in the cloud reports screen.

#include "core/catalogue/catalog_fixture.h"
#include "core/cloud_bridges/cloud_bridge_handlers.h"
#include "core/network/client/api_client.h"
#include "fakes/standin_cloud.h"
#include "features/reporting/presentation/cloud_reports_controller.h"
#include "features/reporting/presentation/embedded_reports_web_view_host.h"
#include "standin_cloud/reports/reports_module.h"
#include "standin_cloud/standin_test_support.h"
#include "support/manual_timers.h"
#include "support/qml_harness.h"
#include "support/qml_warnings.h"
#include "support/wait.h"

#include <QFile>
#include <QSslCertificate>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::reporting;
using namespace glimmerpad::test;

namespace {

constexpr int kPageWait = 30000;

// Sits between the API client and the in-process server and adds the manager's LAN bearer token
// and action token to every request, so the code under test never handles credentials itself.
class ManagerTransport final : public network::HttpTransport {
public:
    ManagerTransport(std::shared_ptr<network::InProcessTransport> inner, std::string lan, std::string action)
        : inner_(std::move(inner)), lan_(std::move(lan)), action_(std::move(action)) {}
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // The request arrives as a const reference, so the headers go on a copy. The copy lives in
        // the coroutine frame and stays valid while the inner send is suspended.
        network::ApiRequest own = request;
        own.headers.set("Authorization", "Bearer " + lan_);
        own.headers.set("X-Action-Token", action_);
        network::ApiReply reply = co_await inner_->send(own);
        co_return reply;
    }

private:
    std::shared_ptr<network::InProcessTransport> inner_;
    std::string lan_;
    std::string action_;
};

// Gives the SHA-256 digest of a PEM certificate as "sha256:" plus 64 lower-case hex digits, the
// form the web host's trust setting is given below. A file that cannot be opened yields an empty
// string.
std::string fingerprintOf(const std::string& pemPath) {
    QFile pem(QString::fromStdString(pemPath));
    if (!pem.open(QIODevice::ReadOnly))
        return {};
    const QSslCertificate cert(pem.readAll());
    return "sha256:" + cert.digest(QCryptographicHash::Sha256).toHex().toStdString();
}

// Member order matters: the store comes from the cloud, the origin from its reports module, the
// client from the server. Destruction runs backwards, so the harness goes first, then the
// controller and hosts, while the servers they talk to still exist. Lambdas here capture this, so
// a rig must stay where it was built.
struct WebRig {
    StandinCloud cloud;
    StandinCloud::Store store = cloud.createStore("Lumen Salon");
    standin::ReportsModule& reports = *dynamic_cast<standin::ReportsModule*>(cloud.server().module("reports"));
    std::string origin = reports.dashboardOrigin();
    CatalogServer s{[this](network::ServerDeps& deps) {
        network::CloudBridgeDeps link;
        link.endpoint = [this] { return std::optional<std::string>(cloud.url()); };
        link.storeId = [this] { return std::optional<std::string>(store.storeId); };
        link.deviceToken = [this] { return std::optional<std::string>(store.deviceToken); };
        link.uploadEnabled = [] { return true; };
        link.dashboardAddress = origin;
        deps.cloudBridges = link;
    }};
    // Calls pass from the client through the token-adding transport into the server's pipeline
    // without a socket. The fingerprint here is that of the catalogue server's certificate, not
    // the dashboard's.
    std::shared_ptr<network::ApiClient> client = std::make_shared<network::ApiClient>(std::make_shared<ManagerTransport>(
        std::make_shared<network::InProcessTransport>(s.pipeline, s.fx.cert.fingerprint), s.lanToken, s.settingsToken));
    ManualTimers timers; // the fail-safes never fire: readiness comes from the page alone
    // Gains one entry per call of the host factory and loses none, so its size tells a test how
    // many web views were built, including those for renewed sessions.
    std::vector<std::shared_ptr<EmbeddedReportsWebViewHost>> hosts;
    std::unique_ptr<CloudReportsController> vm;
    QmlHarness harness;

    // Without an argument the rig trusts the dashboard's real certificate; a given fingerprint
    // takes its place, which lets a test provoke a mismatch.
    explicit WebRig(std::optional<std::string> trusted = std::nullopt) {
        CloudReportsPorts p;
        p.screen.timers = timers.factory();
        p.origin = utils::parseDashboardOrigin(origin);
        p.repository = [this] { return std::make_shared<CloudReportsRepository>(client, utils::parseDashboardOrigin(origin)); };
        network::CloudTlsTrust trust;
        trust.extraCertificateFingerprint = trusted ? *trusted : fingerprintOf(reports.certificatePath());
        // trust is a local of the constructor and is captured by value, because the controller
        // calls this factory later.
        p.hosts = [this, trust](const utils::DashboardOrigin& o) {
            hosts.push_back(std::make_shared<EmbeddedReportsWebViewHost>(o, trust));
            return hosts.back();
        };
        p.staffId = [] { return std::optional<long long>(7); };
        vm = std::make_unique<CloudReportsController>(std::move(p));
    }
    bool open() {
        return harness.load(QStringLiteral("features/reporting/presentation/CloudReportsScreen.qml"),
                            {{QStringLiteral("vm"), QVariant::fromValue(vm.get())}});
    }
    std::size_t launches() {
        return jsonOf(cloudCall("GET", cloud.url() + "/standin/reports/launches"))["launches"].size();
    }
    // Ends the session on the cloud's side only; the controller is not told and has to find out
    // through the page.
    void endSession(const std::string& reason) {
        cloudCall("POST", cloud.url() + "/standin/reports/" + store.storeId + "/end-session",
                  nlohmann::json{{"reason", reason}}.dump());
    }
};

TEST(CloudReportsWeb, ShowsTheDashboardAndSwitchesItsViews) {
    // Qt 6.4's web view says this when its window goes after a language and theme switch.
    ExpectQmlWarning relooked(QStringLiteral("WebEngineView: Cannot find member data"));
    // Declared after the expected warning so that it is destroyed first: the warning comes while
    // the rig's window goes, when the expectation must still be alive.
    WebRig rig;
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(waitUntil([&] { return rig.vm->pageReady(); }, kPageWait)) << rig.vm->stateName().toStdString();
    ASSERT_EQ(rig.hosts.size(), 1u);
    // The fragment is dropped before comparing because a launch address carries its one-off code
    // there, as in /launch#code=abc.
    EXPECT_EQ(rig.hosts[0]->address().toString(QUrl::RemoveFragment).toStdString(), rig.origin + "/launch");
    for (const QVariant& row : rig.vm->sections())
        EXPECT_TRUE(row.toMap().value("enabled").toBool());
    rig.timers.advance(std::chrono::milliseconds(700));
    rig.harness.waitForFrame();
    rig.harness.shotEveryScript(QStringLiteral("cloud_reports_web_ready"));

    rig.harness.click(rig.harness.findItem(QStringLiteral("cloudSection_sales")));
    // Also guards the next wait, which would otherwise pass at once on the readiness of the
    // previous view.
    EXPECT_FALSE(rig.vm->pageReady()) << "the page's gate is armed again";
    ASSERT_TRUE(waitUntil([&] { return rig.vm->pageReady(); }, kPageWait));
    EXPECT_EQ(rig.hosts[0]->address().toString().toStdString(), rig.origin + "/reports?view=sales");
    // Still one launch: changing the view moves the existing session to another address and does
    // not ask for a new code.
    EXPECT_EQ(rig.launches(), 1u);

    // A link off the dashboard is not followed, and no address off it is ever loaded.
    EXPECT_FALSE(rig.hosts[0]->allowsNavigation(QUrl("https://example.com/")));
    // Only the scheme differs, https against http, with host and port unchanged, so this shows
    // that the scheme counts as part of the origin.
    EXPECT_THROW(waitFor(rig.hosts[0]->load(QUrl(QString::fromStdString(rig.origin).replace("https", "http")))),
                 std::logic_error);
}

TEST(CloudReportsWeb, AnUnauthorizedSessionIsRenewedOnceAndAnInactiveStoreEndsIt) {
    WebRig rig;
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(waitUntil([&] { return rig.vm->pageReady(); }, kPageWait));
    rig.endSession("unauthorized");
    // The host count is needed beside pageReady, which may still be true from the first page just
    // after the session ends.
    ASSERT_TRUE(waitUntil([&] { return rig.hosts.size() == 2 && rig.vm->pageReady(); }, kPageWait))
        << rig.vm->stateName().toStdString();
    EXPECT_EQ(rig.launches(), 2u) << "a fresh code";
    rig.endSession("unauthorized");
    ASSERT_TRUE(waitUntil([&] { return rig.vm->stateName() == "error"; }, kPageWait));
    EXPECT_EQ(rig.vm->failureName(), "deviceUnauthorized");
    EXPECT_EQ(rig.launches(), 2u) << "not renewed twice within the minute";

    rig.harness.click(rig.harness.findItem(QStringLiteral("cloudReportsRetry")));
    // Waiting for readiness proves the earlier error state is gone; otherwise the wait for "error"
    // below could be met by the old failure.
    ASSERT_TRUE(waitUntil([&] { return rig.vm->pageReady(); }, kPageWait));
    rig.endSession("store_inactive");
    ASSERT_TRUE(waitUntil([&] { return rig.vm->stateName() == "error"; }, kPageWait));
    EXPECT_EQ(rig.vm->failureName(), "storeInactive");
}

TEST(CloudReportsWeb, RefusesALaunchElsewhereAndACertificateOfAnotherFingerprint) {
    {
        WebRig rig;
        // Scripted before the screen opens, since opening requests the launch. The reply is a
        // well-formed 200 whose address uses the cloud's own port instead of the dashboard origin,
        // so only the address can cause the refusal.
        rig.cloud.script("POST", "/v1/bff/integrations/pos/dashboard-launches", 200,
                         nlohmann::json{{"launchUrl", "https://127.0.0.1:" + std::to_string(rig.cloud.port()) +
                                                          "/launch#code=abc"}}
                             .dump());
        ASSERT_TRUE(rig.open());
        ASSERT_TRUE(waitUntil([&] { return rig.vm->stateName() == "error"; }, kPageWait));
        EXPECT_EQ(rig.vm->failureName(), "launchFailed");
        // The address is checked before the host factory is called, so no web view exists at all.
        EXPECT_TRUE(rig.hosts.empty()) << "nothing is loaded";
    }
    {
        // Has the same shape as a real fingerprint, "sha256:" and 64 hex digits, but does not
        // match the dashboard's certificate.
        WebRig rig(std::string("sha256:") + std::string(64, '0'));
        ASSERT_TRUE(rig.open());
        ASSERT_TRUE(waitUntil([&] { return rig.vm->stateName() == "error"; }, kPageWait)) << rig.vm->stateName().toStdString();
        // The launch reply is not scripted here, so the failure arises when the page is loaded and
        // is reported as "network", not "launchFailed".
        EXPECT_EQ(rig.vm->failureName(), "network");
        EXPECT_EQ(rig.reports.dashboardOrigin(), rig.origin);
    }
}

} // namespace
