// The device's cloud report launch: the checks of the dashboard's addresses, and the launch asked of
// an in-process primary whose cloud is the stand-in on this machine, with its TLS dashboard.

#include "core/catalogue/catalog_fixture.h"
#include "core/cloud/cloud_http.h"
#include "core/cloud_bridges/cloud_bridge_handlers.h"
#include "core/network/client/api_client.h"
#include "core/utils/detach.h"
#include "fakes/standin_cloud.h"
#include "standin_cloud/standin_test_support.h"
#include "features/reporting/data/cloud_reports_repository.h"
#include "standin_cloud/reports/reports_module.h"
#include "support/held_transport.h"
#include "support/manual_timers.h"

#include <QFile>
#include <QSslCertificate>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using reporting::CloudReportsFailure;
using utils::CloudReportView;
using ojson = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// Parses an origin that the calling test expects to be valid. A refusal is recorded as a failure
// but does not stop the test, and the default-constructed origin then stands in so the empty
// optional is not read.
utils::DashboardOrigin originOf(const std::string& text) {
    const auto origin = utils::parseDashboardOrigin(text);
    EXPECT_TRUE(origin) << text;
    return origin.value_or(utils::DashboardOrigin{});
}

TEST(CloudReportLinks, OriginTexts) {
    struct Case {
        const char* text;
        // nullopt marks a text the parser must refuse.
        std::optional<std::string> origin; // as written back
    };
    // The accepted texts show what is normalised: the host is lowercased and a bare closing slash
    // is dropped, while a written port stays, even 443. The refused ones each carry something
    // beyond scheme, host and port, or use http, a host ending in a dot, or no text.
    const Case cases[] = {
        {"https://Dash.Example.com", "https://dash.example.com"},
        {"https://dash.example.com/", "https://dash.example.com"},
        {"https://dash.example.com:8443", "https://dash.example.com:8443"},
        {"https://dash.example.com:443", "https://dash.example.com:443"},
        {"https://dash.example.com/reports", std::nullopt},
        {"http://dash.example.com", std::nullopt},
        {"https://dash.example.com.", std::nullopt},
        {"https://user@dash.example.com", std::nullopt},
        {"https://dash.example.com?x=1", std::nullopt},
        {"https://dash.example.com#top", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto origin = utils::parseDashboardOrigin(c.text);
        // Must stop the test on a mismatch: past this line both optionals are set or both are
        // empty, so *c.origin can be read whenever origin is set.
        ASSERT_EQ(origin.has_value(), c.origin.has_value());
        if (origin) {
            EXPECT_EQ(utils::dashboardOriginUrl(*origin).toString().toStdString(), *c.origin);
        }
    }
}

// Two origins that differ in nothing but the port, so each address shows whether the port takes
// part in the comparison.
TEST(CloudReportLinks, AddressesOnTheDashboard) {
    const auto plain = originOf("https://dash.example.com");
    const auto own = originOf("https://dash.example.com:8443");
    struct Case {
        const char* address;
        bool onPlain;
        bool onOwnPort;
    };
    // Port 443 written out equals no port, since it is the https default, so the second address
    // matches the plain origin. Host case, path, query and fragment make no difference there. The
    // scheme does count: http on 8443 is refused by the origin on 8443 although host and port
    // agree. So does a user name before the host.
    const Case cases[] = {
        {"https://dash.example.com/reports", true, false},
        {"https://DASH.example.com:443/x?y#z", true, false},
        {"https://dash.example.com:8443/reports", false, true},
        {"http://dash.example.com/reports", false, false},
        {"http://dash.example.com:8443/reports", false, false},
        {"https://other.example.com/reports", false, false},
        {"https://me@dash.example.com/reports", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(utils::isDashboardOrigin(QUrl(c.address), plain), c.onPlain);
        EXPECT_EQ(utils::isDashboardOrigin(QUrl(c.address), own), c.onOwnPort);
    }
}

TEST(CloudReportLinks, LaunchAddresses) {
    const auto origin = originOf("https://dash.example.com");
    struct Case {
        const char* text;
        bool valid;
    };
    // The path must be exactly /launch: a closing slash, a capital letter or even an empty query
    // after it is refused. The fragment must be code= followed by at least one character, and the
    // first case shows letters, digits and . _ - ~ accepted. An escape such as %20 or a second
    // parameter after & makes the address invalid.
    const Case cases[] = {
        {"https://dash.example.com/launch#code=ab.C_9-~", true},
        {"https://dash.example.com:443/launch#code=x", true},
        {"https://dash.example.com:8443/launch#code=x", false},
        {"https://dash.example.com/launch/#code=x", false},
        {"https://dash.example.com/Launch#code=x", false},
        {"https://dash.example.com/launch?#code=x", false},
        {"https://dash.example.com/launch?a=1#code=x", false},
        {"https://dash.example.com/launch", false},
        {"https://dash.example.com/launch#code=", false},
        {"https://dash.example.com/launch#code=a%20b", false},
        {"https://dash.example.com/launch#code=a&next=/x", false},
        {"https://dash.example.com/launch#token=x", false},
        {" https://dash.example.com/launch#code=x", false},
        {"https://dash.example.com/launch#code=x\n", false},
        {"http://dash.example.com/launch#code=x", false},
        {"https://evil.example.com/launch#code=x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The raw text is passed, not a QUrl, so a space in front or a newline at the end is part
        // of what gets judged.
        EXPECT_EQ(utils::validatedLaunchUri(c.text, origin).has_value(), c.valid);
    }
}

TEST(CloudReportLinks, ViewPagesAndLaunchLanguage) {
    // The closing slash must not survive parsing, or the pages below would come out with two
    // slashes before reports.
    const auto origin = originOf("https://dash.example.com:8443/");
    // The overview is the page without a view parameter; the other views name themselves in the
    // query.
    EXPECT_EQ(utils::allowlistedReportUri(origin, CloudReportView::overview).toString().toStdString(),
              "https://dash.example.com:8443/reports");
    EXPECT_EQ(utils::allowlistedReportUri(origin, CloudReportView::sales).toString().toStdString(),
              "https://dash.example.com:8443/reports?view=sales");
    EXPECT_EQ(utils::allowlistedReportUri(origin, CloudReportView::sessions).toString().toStdString(),
              "https://dash.example.com:8443/reports?view=sessions");
    // The language alone decides: Traditional and Simplified Chinese both give zh, and the region
    // plays no part. A language without a dashboard text, here French, gives no value instead of
    // falling back to English.
    EXPECT_EQ(utils::launchLocaleFor(QLocale(QLocale::English, QLocale::UnitedStates)), "en");
    EXPECT_EQ(utils::launchLocaleFor(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan)), "zh");
    EXPECT_EQ(utils::launchLocaleFor(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China)), "zh");
    EXPECT_EQ(utils::launchLocaleFor(QLocale(QLocale::French, QLocale::France)), std::nullopt);
}

// A device's requests to the primary, as a manager who may see the reports.
class ManagerTransport final : public network::HttpTransport {
public:
    ManagerTransport(std::shared_ptr<network::InProcessTransport> inner, std::string lan, std::string action)
        : inner_(std::move(inner)), lan_(std::move(lan)), action_(std::move(action)) {}
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // The request arrives const, so the headers go on a copy. The copy lives in the
        // coroutine's frame and so stays valid while the inner transport is awaited.
        network::ApiRequest own = request;
        own.headers.set("Authorization", "Bearer " + lan_);
        own.headers.set("X-Action-Token", action_);
        network::ApiReply reply = co_await inner_->send(own);
        co_return reply;
    }
    // Public so that a test can set inject on it and make requests fail after the whole rig is
    // built.
    std::shared_ptr<network::InProcessTransport> inner_;

private:
    std::string lan_;
    std::string action_;
};

// A primary whose cloud is the stand-in, for one of its stores with a device token.
struct LaunchRig {
    // The order of these members matters. Each is initialised from ones above it: the store and
    // the reports module from the cloud, the primary from all of these, then transport, client and
    // repository. Destruction runs the other way, so the users go before what they use.
    StandinCloud cloud;
    StandinCloud::Store store = cloud.createStore("Lumen Salon");
    standin::ReportsModule& reports = *dynamic_cast<standin::ReportsModule*>(cloud.server().module("reports"));
    // A copy apart from store.deviceToken, so a test can spoil or clear it and later put the
    // store's real token back.
    std::optional<std::string> token = store.deviceToken;
    CatalogServer s{[this](network::ServerDeps& deps) {
        network::CloudBridgeDeps link;
        // These callbacks read the rig when they are called, not when the primary is built, which
        // is how a changed token reaches a primary already running. They capture this, so the rig
        // must stay where it was constructed.
        link.endpoint = [this] { return std::optional<std::string>(cloud.url()); };
        link.storeId = [this] { return std::optional<std::string>(store.storeId); };
        link.deviceToken = [this] { return token; };
        link.uploadEnabled = [] { return true; };
        // Unlike the callbacks above, this is a value taken once. The repository below parses the
        // same origin, so primary and device check launch addresses against the same dashboard.
        link.dashboardAddress = reports.dashboardOrigin();
        deps.cloudBridges = link;
    }};
    std::shared_ptr<ManagerTransport> transport = std::make_shared<ManagerTransport>(
        std::make_shared<network::InProcessTransport>(s.pipeline, s.fx.cert.fingerprint), s.lanToken, s.settingsToken);
    std::shared_ptr<network::ApiClient> client = std::make_shared<network::ApiClient>(transport);
    // Declared before the repository because its callback appends here, so the list is still there
    // for as long as the repository exists.
    std::vector<obs::ObsEventDraft> reported;
    reporting::CloudReportsRepository repository{client, utils::parseDashboardOrigin(reports.dashboardOrigin()),
                                                 [this](obs::ObsEventDraft d) { reported.push_back(std::move(d)); }};

    // Runs one launch to its end and gives back its failure, or nullopt when it succeeded. Just
    // the launch exception is caught; another exception type leaves this method and fails the
    // test.
    std::optional<CloudReportsFailure> failureOf(CloudReportView view = CloudReportView::overview) {
        try {
            test::waitFor(repository.launch(view, "en"), 30000);
        } catch (const reporting::CloudReportsLaunchException& e) {
            return e.failure();
        }
        return std::nullopt;
    }
    void setActive(bool active) {
        cloud.server().onStateThread([&](standin::StandinContext& c) { c.setStoreActive(store.storeId, active); });
    }
    // Calls on the dashboard, trusting its certificate by its fingerprint.
    network::CloudAnswer dashboard(const std::string& method, const std::string& path, std::string body = {},
                                   std::string cookie = {}) {
        QFile pem(QString::fromStdString(reports.certificatePath()));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(pem.open(QIODevice::ReadOnly));
        const QSslCertificate cert(pem.readAll());
        network::CloudTlsTrust trust;
        // The digest is taken over the certificate's DER form, and toHex gives plain lowercase
        // digits without separators, after the sha256: prefix.
        trust.extraCertificateFingerprint = "sha256:" + cert.digest(QCryptographicHash::Sha256).toHex().toStdString();
        // A new client for each call, so a session is carried by the cookie argument alone.
        // Leaving that argument out makes the call a visitor without a session.
        network::CloudHttpClient http(trust);
        network::CloudCall call;
        call.method = method;
        call.url = reports.dashboardOrigin() + path;
        if (!cookie.empty())
            call.headers.set("Cookie", cookie);
        // The body is used for POST alone; one given with another method is ignored.
        if (method == "POST") {
            call.headers.set("Content-Type", "application/json");
            call.body = QByteArray::fromStdString(body);
        }
        call.idleLimit = std::chrono::seconds(10);
        return test::waitFor(http.send(std::move(call)), 30000);
    }
};

// Cuts the first five characters off the fragment without looking at them, so code=abc gives abc.
// It suits addresses the repository has already accepted, whose fragment begins with code=.
std::string codeOf(const QUrl& launch) {
    return launch.fragment().mid(QStringLiteral("code=").size()).toStdString();
}

// Plays the browser's part after a launch: load the launch page, trade the code for a session
// cookie, read the reports with it, then see the session ended from the cloud's side. The steps
// depend on each other and must keep this order.
TEST(CloudReportsLaunch, OpensTheDashboardOnceWithTheLaunchedView) {
    LaunchRig rig;
    EXPECT_TRUE(test::waitFor(rig.repository.fetchCloudMode()));
    const reporting::CloudLaunch launch = test::waitFor(rig.repository.launch(CloudReportView::sales, "zh"), 30000);
    // The fragment holds the code, which differs between launches, so it is removed before the
    // address is compared.
    EXPECT_EQ(launch.launchUrl.toString(QUrl::RemoveFragment).toStdString(), rig.reports.dashboardOrigin() + "/launch");
    const std::string code = codeOf(launch.launchUrl);
    // Fatal because an empty code would be found at position 0 of any text and spoil the search in
    // the listing below.
    ASSERT_GE(code.size(), 32u);
    EXPECT_TRUE(rig.reported.empty());

    // The stand-in lists the launch without its code.
    const auto listed = jsonOf(cloudCall("GET", rig.cloud.url() + "/standin/reports/launches"));
    ASSERT_EQ(listed["launches"].size(), 1u);
    EXPECT_EQ(listed["launches"][0]["storeId"], rig.store.storeId);
    EXPECT_EQ(listed["launches"][0]["reportView"], "sales");
    EXPECT_EQ(listed["launches"][0]["locale"], "zh");
    // The whole listing is searched as text, so the code would be noticed in whichever field it
    // appeared.
    EXPECT_EQ(listed.dump().find(code), std::string::npos);

    // The code is not part of this request: a fragment stays in the browser and is not sent over
    // HTTP. That is why the code has to be posted separately to /session.
    const auto page = rig.dashboard("GET", "/launch");
    ASSERT_TRUE(page.answered()) << page.failureText;
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.headers.value("Cache-Control"), "no-store");

    const auto opened = rig.dashboard("POST", "/session", ojson{{"code", code}}.dump());
    ASSERT_EQ(opened.status, 200) << opened.body;
    EXPECT_EQ(jsonOf(opened)["next"], "/reports?view=sales");
    const std::string setCookie = opened.headers.value("Set-Cookie");
    // The two attributes are matched as one piece of text, so their order and spacing count as
    // well.
    EXPECT_NE(setCookie.find("Secure; HttpOnly"), std::string::npos);
    // Keeps what stands before the first semicolon, the name=value pair, since attributes such as
    // Secure do not belong in a Cookie header.
    const std::string cookie = setCookie.substr(0, setCookie.find(';'));
    // Trying the code again must not disturb the session it opened first: the cookie from the
    // first answer is still used below.
    EXPECT_EQ(rig.dashboard("POST", "/session", ojson{{"code", code}}.dump()).status, 401) << "a code opens once";

    const auto reports = rig.dashboard("GET", "/reports?view=sales", {}, cookie);
    EXPECT_NE(reports.body.find("Lumen Salon"), std::string::npos);
    // The launch asked for zh, so the page's text must be Chinese. This shows that the locale
    // travels from the launch to the session's pages.
    EXPECT_NE(reports.body.find("銷售"), std::string::npos);
    EXPECT_NE(reports.body.find("dashboard:ready"), std::string::npos);
    const auto stranger = rig.dashboard("GET", "/reports?view=sales");
    EXPECT_NE(stranger.body.find("dashboard:session-ended:unauthorized"), std::string::npos);
    // The refusal page must not name the store either.
    EXPECT_EQ(stranger.body.find("Lumen Salon"), std::string::npos);

    // Ending the store's session: the page's next look says so.
    const auto ended = cloudCall("POST", rig.cloud.url() + "/standin/reports/" + rig.store.storeId + "/end-session",
                                 R"({"reason":"store_inactive"})");
    // One session ended means the refused second use of the code did not open another.
    EXPECT_EQ(jsonOf(ended)["ended"], 1);
    // The reason given when ending the session must come back unchanged, both from the state call
    // and as the marker in the page.
    EXPECT_EQ(jsonOf(rig.dashboard("GET", "/session/state", {}, cookie))["ended"], "store_inactive");
    EXPECT_NE(rig.dashboard("GET", "/reports", {}, cookie).body.find("dashboard:session-ended:store_inactive"),
              std::string::npos);
}

// One rig goes through all the refusals, so each cause is undone or replaced before the next, and
// the list of reported events keeps growing.
TEST(CloudReportsLaunch, RefusalsReadAsTheirFailures) {
    LaunchRig rig;
    rig.setActive(false);
    EXPECT_EQ(rig.failureOf(), CloudReportsFailure::storeInactive);
    ASSERT_EQ(rig.reported.size(), 1u);
    EXPECT_EQ(rig.reported[0].type, "sync_failure");
    EXPECT_EQ(rig.reported[0].message, "CloudReportsRepository web-launch failed: storeInactive");
    EXPECT_EQ(rig.reported[0].context, (ojson{{"op", "web-launch"}, {"failure", "storeInactive"}}));
    rig.setActive(true);

    // A wrong token and a missing one are different failures: the first is refused as
    // unauthorized, while the second means there is no cloud to launch from, so the cloud mode
    // turns false too.
    rig.token = "not-a-device-token";
    EXPECT_EQ(rig.failureOf(), CloudReportsFailure::deviceUnauthorized);
    rig.token.reset();
    EXPECT_EQ(rig.failureOf(), CloudReportsFailure::notAvailable) << "a primary without its device token";
    EXPECT_FALSE(test::waitFor(rig.repository.fetchCloudMode()));
    rig.token = rig.store.deviceToken;

    rig.cloud.script("POST", "/v1/bff/integrations/pos/dashboard-launches", 503, R"({"error":"down"})");
    EXPECT_EQ(rig.failureOf(), CloudReportsFailure::unavailable);

    // An answer that leads elsewhere is refused by the primary and by the device alike.
    const std::string elsewhere = "https://127.0.0.1:" + std::to_string(rig.cloud.port()) + "/launch#code=abc";
    // The address has the launch path and a well-formed code, but the port is the cloud's and not
    // the dashboard's, so it is the origin check that has to refuse it.
    rig.cloud.script("POST", "/v1/bff/integrations/pos/dashboard-launches", 200,
                     ojson{{"launchUrl", elsewhere}, {"expiresAt", nullptr}}.dump());
    EXPECT_EQ(rig.failureOf(), CloudReportsFailure::launchFailed);

    // From here each request fails as a connection error before it reaches the primary.
    rig.transport->inner_->inject = [](const network::ApiRequest&) {
        return std::optional(network::ApiErrorKind::connectionError);
    };
    EXPECT_EQ(rig.failureOf(), CloudReportsFailure::network);
    // Unlike a launch, the cloud mode does not throw when the primary cannot be reached: it
    // answers false and reports the failure.
    EXPECT_FALSE(test::waitFor(rig.repository.fetchCloudMode()));
    EXPECT_EQ(rig.reported.back().message, "CloudReportsRepository cloud-mode failed: ApiError");
    // Compared with a count taken just before, because the list already holds the events of the
    // earlier failures.
    const std::size_t before = rig.reported.size();
    EXPECT_FALSE(test::waitFor(rig.repository.fetchCloudMode(false)));
    EXPECT_EQ(rig.reported.size(), before) << "a quiet look reports nothing";
}

// A primary that answers every request with one status and body.
class CannedTransport final : public network::HttpTransport {
public:
    // Read at each send, so a test can change the answer between calls while keeping the same
    // client and repository.
    int status = 200;
    std::string body = "{}";
    QCoro::Task<network::ApiReply> send(const network::ApiRequest&) override {
        network::ApiReply reply;
        reply.status = status;
        reply.body = body;
        co_return reply;
    }
};

TEST(CloudReportsLaunch, PrimaryAnswersMapToFailures) {
    auto transport = std::make_shared<CannedTransport>();
    auto client = std::make_shared<network::ApiClient>(transport);
    // Built without an event callback or a timer factory; the mapping needs neither.
    reporting::CloudReportsRepository repository(client, utils::parseDashboardOrigin("https://dash.example.com"));
    struct Case {
        int status;
        const char* body;
        std::optional<CloudReportsFailure> failure; // none: launched
    };
    // For 409 and 503 the code in the body decides, not the status: 503 with network is a network
    // failure, while 503 with an empty object is launchFailed. An unknown code, or one that is not
    // a string, also ends as launchFailed. A 404 needs no code and reads as an outdated primary. A
    // 200 still fails if launchUrl is absent or not a string, or if the body is not JSON.
    const Case cases[] = {
        {200, R"({"launchUrl":"https://dash.example.com/launch#code=x1","expiresAt":null})", std::nullopt},
        {200, R"({"expiresAt":null})", CloudReportsFailure::launchFailed},
        {200, R"({"launchUrl":7})", CloudReportsFailure::launchFailed},
        {200, "not json", CloudReportsFailure::launchFailed},
        {404, "{}", CloudReportsFailure::primaryOutdated},
        {409, R"({"code":"device_unauthorized"})", CloudReportsFailure::deviceUnauthorized},
        {409, R"({"code":"store_inactive"})", CloudReportsFailure::storeInactive},
        {409, R"({"code":"session_busy"})", CloudReportsFailure::webSessionBusy},
        {409, R"({"code":"not_onboarded"})", CloudReportsFailure::notAvailable},
        {409, R"({"code":"cloud_reports_unavailable"})", CloudReportsFailure::notAvailable},
        {409, R"({"code":"other"})", CloudReportsFailure::launchFailed},
        {409, R"({"code":7})", CloudReportsFailure::launchFailed},
        {503, R"({"code":"network"})", CloudReportsFailure::network},
        {503, R"({"code":"accounts_unavailable"})", CloudReportsFailure::unavailable},
        {503, "{}", CloudReportsFailure::launchFailed},
        {502, R"({"code":"invalid_launch_url"})", CloudReportsFailure::launchFailed},
        {400, R"({"code":"invalid_request"})", CloudReportsFailure::launchFailed},
        {403, "{}", CloudReportsFailure::launchFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        transport->status = c.status;
        transport->body = c.body;
        // Stays empty when the launch succeeds, so one comparison covers both outcomes.
        std::optional<CloudReportsFailure> failure;
        try {
            test::waitFor(repository.launch(CloudReportView::team, "en"));
        } catch (const reporting::CloudReportsLaunchException& e) {
            failure = e.failure();
        }
        EXPECT_EQ(failure, c.failure);
    }

    struct Mode {
        const char* body;
        bool cloud;
    };
    // Nothing but the JSON boolean true counts as cloud. The string "true", an array and an empty
    // body all read as false, without an exception.
    for (const Mode& m : {Mode{R"({"cloud":true})", true}, Mode{R"({"cloud":"true"})", false},
                          Mode{R"({"cloud":false})", false}, Mode{"[true]", false}, Mode{"", false}}) {
        SCOPED_TRACE(m.body);
        transport->status = 200;
        transport->body = m.body;
        EXPECT_EQ(test::waitFor(repository.fetchCloudMode()), m.cloud);
    }

    // Without a known dashboard origin there is nothing to check an address against, so the launch
    // must fail even though the answer set below is one the first repository accepts.
    reporting::CloudReportsRepository noOrigin(client, std::nullopt);
    transport->body = R"({"launchUrl":"https://dash.example.com/launch#code=x1"})";
    EXPECT_THROW(test::waitFor(noOrigin.launch(CloudReportView::overview, "en")), reporting::CloudReportsLaunchException);
    EXPECT_EQ(std::string(reporting::CloudReportsLaunchException(CloudReportsFailure::network).what()),
              "CloudReportsLaunchException(CloudReportsFailure.network)");
}

// A launch seen from outside while it runs: whether it has ended, and how.
struct LaunchWatch {
    // Tells a launch still running from one that is over, as both optionals are empty until then.
    bool ended = false;
    std::optional<CloudReportsFailure> failure;
    std::optional<QUrl> launched;
};

// The arguments are pointers to objects of the caller, which must outlive the coroutine. ended is
// set last, so whoever sees it true can already read the outcome.
QCoro::Task<> launchInto(reporting::CloudReportsRepository* repository, LaunchWatch* watch) {
    try {
        const reporting::CloudLaunch launch = co_await repository->launch(CloudReportView::sales, "en");
        watch->launched = launch.launchUrl;
    } catch (const reporting::CloudReportsLaunchException& e) {
        watch->failure = e.failure();
    }
    watch->ended = true;
}

TEST(CloudReportsLaunch, APrimaryThatHoldsTheLaunchPastEighteenSecondsIsTheNetwork) {
    auto canned = std::make_shared<CannedTransport>();
    // A valid answer, so a failure in the first block can come from the time limit alone.
    canned->body = R"({"launchUrl":"https://dash.example.com/launch#code=late"})";
    auto held = std::make_shared<test::HeldTransport>(canned);
    held->hold = [](const network::ApiRequest&) { return true; };
    // The clock moves only when the test advances it, so the eighteen seconds pass without
    // waiting.
    test::ManualTimers timers;
    std::vector<obs::ObsEventDraft> reported;
    reporting::CloudReportsRepository repository(
        std::make_shared<network::ApiClient>(held), utils::parseDashboardOrigin("https://dash.example.com"),
        [&](obs::ObsEventDraft d) { reported.push_back(std::move(d)); }, timers.factory());
    {
        SCOPED_TRACE("held past the limit");
        LaunchWatch watch;
        // Started without being awaited, which leaves the test free to move the clock while the
        // launch is pending.
        utils::detach(launchInto(&repository, &watch), {});
        // Lets the launch run until its request is held by the transport. Advancing the clock
        // before that could miss the start of the limit.
        test::drainEvents();
        EXPECT_EQ(held->waiting(), 1);
        // One millisecond short of the limit: 17999 ms must leave the launch running, and the next
        // step makes it exactly 18000 ms.
        timers.advance(17999ms);
        test::drainEvents();
        EXPECT_FALSE(watch.ended);
        timers.advance(1ms);
        // The launch resumes through the event loop after the timer fires, so the test waits for
        // the end instead of expecting it at once.
        ASSERT_TRUE(test::waitUntil([&] { return watch.ended; }));
        EXPECT_EQ(watch.failure, CloudReportsFailure::network);
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].message, "CloudReportsRepository web-launch failed: network");

        // The answer that comes after the limit is dropped.
        held->release();
        test::drainEvents();
        // The late answer must neither turn the failure into a launch nor add a second event.
        EXPECT_FALSE(watch.launched);
        EXPECT_EQ(reported.size(), 1u);
    }
    {
        SCOPED_TRACE("answered just inside the limit");
        // The limit counts from the start of each launch. The clock already stands at 18000 ms, so
        // this one would run out at 36000 ms, and the answer is released at 35999 ms.
        LaunchWatch watch;
        utils::detach(launchInto(&repository, &watch), {});
        test::drainEvents();
        timers.advance(17999ms);
        held->release();
        ASSERT_TRUE(test::waitUntil([&] { return watch.ended; }));
        ASSERT_TRUE(watch.launched);
        EXPECT_EQ(watch.launched->toString().toStdString(), "https://dash.example.com/launch#code=late");
        EXPECT_EQ(timers.pending(), 0) << "the limit is stopped once the answer is in";
        // Still the one event from the first block: a launch that succeeds reports nothing.
        EXPECT_EQ(reported.size(), 1u);
    }
}

} // namespace
