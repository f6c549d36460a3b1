// Push token registration: this platform has no push messaging, so the service's start and
// registerNow warn and register nothing; the controller registers a token with the stand-in cloud,
// keeps it while registrations fail and retries it from the cloud tick with the cloud's back-off,
// reports a thrown failure once until the next success, and never writes a token into a log line.

#include "core/cloud/cloud_http.h"
#include "core/push/push_service.h"
#include "fakes/standin_cloud.h"
#include "wait.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::ordered_json;

// A Qt message handler is a plain function pointer and cannot capture anything, so the lines have
// to go into a variable at namespace scope.
std::vector<QString> loggedLines;
void keepLine(QtMsgType, const QMessageLogContext&, const QString& text) { loggedLines.push_back(text); }

struct PushRig {
    StandinCloud cloud;
    StandinCloud::Store store = cloud.createStore();
    QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-02T10:00:00Z"), Qt::ISODate);
    std::optional<std::string> endpoint = cloud.url();
    std::optional<std::string> storeId = store.storeId;
    std::optional<std::string> deviceToken = store.deviceToken;
    std::vector<obs::ObsEventDraft> events;
    std::shared_ptr<push::BookingPushController> controller;

    // The value is taken by copy, so it lives in the coroutine itself and does not depend on the
    // caller's variable.
    static QCoro::Task<std::optional<std::string>> text(std::optional<std::string> value) { co_return value; }

    PushRig() {
        push::BookingPushControllerDeps d;
        d.client = std::make_shared<push::PushRegisterClient>(std::make_shared<network::CloudHttpClient>());
        d.endpoint = [this] { return text(endpoint); };
        d.storeId = [this] { return text(storeId); };
        d.deviceToken = [this] { return text(deviceToken); };
        d.deviceId = "dev-primary";
        d.clock = [this] { return now; };
        d.report = [this](obs::ObsEventDraft e) { events.push_back(std::move(e)); };
        controller = std::make_shared<push::BookingPushController>(std::move(d));
    }
    // Asks the cloud which devices it holds, which proves that a registration arrived and not
    // merely that the client reported success.
    ordered_json registered() {
        network::CloudHttpClient http;
        network::CloudCall call;
        call.url = cloud.url() + "/standin/push/" + store.storeId;
        return ordered_json::parse(test::waitFor(http.send(std::move(call))).body)["devices"];
    }
    // Counts every request that reached the cloud, refused ones included.
    std::size_t registrations() { return cloud.requestsTo("POST", "/v1/push/register").size(); }
    // Requires a scheduled attempt. After a success nextAttempt() is empty and must not be
    // dereferenced.
    std::int64_t secondsToNextAttempt() const { return now.secsTo(*controller->nextAttempt()); }
};

TEST(PushService, WithoutAPushPlatformStartAndRegisterNowWarnAndRegisterNothing) {
    PushRig rig;
    push::PushService service(rig.controller, std::make_shared<push::NoPushPlatform>(),
                              [&](obs::ObsEventDraft e) { rig.events.push_back(std::move(e)); });
    service.start();
    service.start();
    ASSERT_EQ(rig.events.size(), 1u) << "a second start returns at once";
    // rfind with position 0 tests for a prefix, so the rest of the message may vary.
    EXPECT_EQ(rig.events[0].message.rfind("push start skipped: ", 0), 0u) << rig.events[0].message;
    EXPECT_EQ(rig.events[0].context["reason"], "push_start_failed");
    EXPECT_EQ(rig.events[0].severity, obs::ObsSeverity::warning);
    // The service counts as started although it registered nothing, which is why the second start
    // had no effect.
    EXPECT_TRUE(service.started());

    test::waitFor(service.registerNow());
    ASSERT_EQ(rig.events.size(), 2u);
    EXPECT_EQ(rig.events[1].message.rfind("push registerNow skipped: ", 0), 0u);
    EXPECT_EQ(rig.events[1].context["reason"], "push_register_now_failed");
    test::waitFor(rig.controller->runPeriodic());
    EXPECT_EQ(rig.registrations(), 0u) << "no token ever reached the controller";

    test::waitFor(service.stop());
    EXPECT_FALSE(service.started());
    service.start();
    // stop() clears the started state, so this start runs in full and warns a third time.
    EXPECT_EQ(rig.events.size(), 3u) << "started again after a stop";
}

TEST(BookingPushController, ATokenIsRegisteredWithTheCloudAndKeptUntilThen) {
    PushRig rig;
    test::waitFor(rig.controller->registerToken("fcm-token-1"));
    // A successful registration clears the kept token, so later ticks have nothing to send.
    EXPECT_FALSE(rig.controller->pendingToken());
    EXPECT_EQ(rig.controller->failureCount(), 0);
    const ordered_json devices = rig.registered();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]["deviceId"], "dev-primary");
    EXPECT_EQ(devices[0]["token"], "fcm-token-1");
    EXPECT_EQ(devices[0]["platform"], "windows");
    const auto sent = rig.cloud.requestsTo("POST", "/v1/push/register");
    ASSERT_EQ(sent.size(), 1u);
    // The last token per device.
    test::waitFor(rig.controller->registerToken("fcm-token-2"));
    // The cloud keeps one entry per device id, so the second token replaces the first.
    EXPECT_EQ(rig.registered()[0]["token"], "fcm-token-2");
    EXPECT_TRUE(rig.events.empty());
}

TEST(BookingPushController, RefusedRegistrationsBackOffAndTheTickRetriesWhenDue) {
    PushRig rig;
    // The cloud answers a wrong device token with a 401, so every attempt below is refused until
    // the right one is put back.
    rig.deviceToken = "not-this-stores-token";
    // The delay doubles from 30 s and is capped at 300 s: the fifth would be 480 and becomes 300,
    // as does the sixth.
    const std::int64_t expected[] = {30, 60, 120, 240, 300, 300};
    test::waitFor(rig.controller->registerToken("fcm-token-1"));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(rig.controller->failureCount(), int(i + 1));
        EXPECT_EQ(rig.secondsToNextAttempt(), expected[i]);
        // Not yet due: nothing is sent.
        rig.now = rig.now.addSecs(expected[i] - 1);
        // One second is still missing, so the tick must leave the number of requests as it was.
        test::waitFor(rig.controller->runPeriodic());
        EXPECT_EQ(rig.registrations(), i + 1);
        rig.now = rig.now.addSecs(1);
        // Now the attempt is due and the tick sends the kept token again. The last round skips
        // this, which leaves exactly six failures and six requests.
        if (i + 1 < std::size(expected))
            test::waitFor(rig.controller->runPeriodic());
    }
    EXPECT_TRUE(rig.events.empty()) << "a 401 records a failure without an event";
    EXPECT_EQ(rig.controller->pendingToken(), "fcm-token-1");

    // A bad request counts the same; a registration that goes through ends the back-off.
    rig.deviceToken = rig.store.deviceToken;
    test::waitFor(rig.controller->registerToken(""));
    EXPECT_EQ(rig.controller->failureCount(), 7) << "the cloud refused an empty token";
    // The clock has not moved since the seventh failure, yet the token goes out. The back-off
    // holds back the tick, not a direct registration.
    test::waitFor(rig.controller->registerToken("fcm-token-1"));
    EXPECT_EQ(rig.controller->failureCount(), 0);
    EXPECT_FALSE(rig.controller->nextAttempt());
    test::waitFor(rig.controller->runPeriodic());
    // Six refused, one with an empty token and one accepted make eight. The tick adds none.
    EXPECT_EQ(rig.registrations(), 8u) << "nothing pending, nothing sent";

    // Without a store id nothing is sent and the next attempt is 30 s away.
    PushRig unlinked;
    unlinked.storeId.reset();
    test::waitFor(unlinked.controller->registerToken("fcm-token-1"));
    EXPECT_EQ(unlinked.registrations(), 0u);
    // A missing store id is handled like a first failure: the token waits for the tick instead of
    // being sent.
    EXPECT_EQ(unlinked.secondsToNextAttempt(), 30);
}

TEST(BookingPushController, AThrownFailureIsReportedOnceUntilTheNextSuccessAndNoLineHoldsAToken) {
    PushRig rig;
    loggedLines.clear();
    // The handler applies to the whole process, so the previous one is kept and put back once the
    // logging part is over.
    const QtMessageHandler before = qInstallMessageHandler(keepLine);
    const std::string reachable = *rig.endpoint;
    rig.endpoint = "http://127.0.0.1:9"; // nothing listens there
    test::waitFor(rig.controller->registerToken("fcm-secret-token"));
    // Exactly the first back-off delay, so the tick makes the second attempt, which throws too.
    rig.now = rig.now.addSecs(30);
    test::waitFor(rig.controller->runPeriodic());
    ASSERT_EQ(rig.events.size(), 1u) << "two throws, one event";
    EXPECT_EQ(rig.events[0].message.rfind("push token registration failed: ", 0), 0u);
    EXPECT_EQ(rig.events[0].context["reason"], "push_register_failed");
    EXPECT_EQ(rig.controller->failureCount(), 2);

    rig.endpoint = reachable;
    // The second failure set a delay of 60 s. With the endpoint reachable again, this tick
    // succeeds and allows the next throw to be reported.
    rig.now = rig.now.addSecs(60);
    test::waitFor(rig.controller->runPeriodic());
    EXPECT_FALSE(rig.controller->pendingToken());
    rig.endpoint = "http://127.0.0.1:9";
    test::waitFor(rig.controller->registerToken("fcm-secret-token"));
    EXPECT_EQ(rig.events.size(), 2u) << "after a success the next throw is reported again";

    // Runs while the handler is still installed, so lines written by the service are checked as
    // well.
    push::PushService service(rig.controller, std::make_shared<push::NoPushPlatform>(), {});
    service.start();
    test::waitFor(service.registerNow());
    qInstallMessageHandler(before);
    // Two secrets are looked for: the device token that authorises the store and the push token
    // itself.
    for (const QString& line : loggedLines) {
        EXPECT_FALSE(line.contains(QString::fromStdString(rig.store.deviceToken))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("fcm-secret-token"))) << line.toStdString();
    }
    // Reported events are a second way out of the program, so their messages get the same check as
    // the log lines.
    for (const auto& e : rig.events) {
        EXPECT_EQ(e.message.find(rig.store.deviceToken), std::string::npos);
        EXPECT_EQ(e.message.find("fcm-secret-token"), std::string::npos);
    }
}

} // namespace
} // namespace glimmerpad::test
