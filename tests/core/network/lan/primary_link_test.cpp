/*
 * Checks how a secondary decides that its primary is gone, and how failed money requests feed into
 * that. Each tick of the monitor runs one probe under a time limit; two failures in a row take the
 * link down and one success brings it back. Most tests call tick themselves, with scripted
 * answers, probes that hang, or a transport that holds replies back until told. The last test
 * sorts request errors into causes and connects the notifier to a monitor, so that an unreachable
 * primary marks the link down without waiting for probes.
 */
#include "core/network/client/money_failure.h"
#include "core/network/lan/primary_link.h"
#include "core/network/server_fixture.h"
#include "held_transport.h"
#include "ready_task.h"
#include "wait.h"

#include <QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>

using namespace glimmerpad;
using namespace glimmerpad::network;
using namespace std::chrono_literals;
using device::DeviceRole;

namespace {

// The monitor's callbacks keep a pointer to this object, so a Watch has to stay where it was built
// and must not be moved.
struct Watch {
    DeviceRole role = DeviceRole::secondary;
    std::deque<bool> answers;
    int probes = 0;
    std::vector<std::string> crumbs;
    // Declared last so that it is destroyed first, while the members its callbacks use still
    // exist.
    std::unique_ptr<PrimaryConnectionMonitor> monitor;

    // With the default of an hour the periodic timer stays out of the way, and only ticks made by
    // the test count. A short interval is for testing the timer itself.
    explicit Watch(std::chrono::milliseconds interval = 1h) {
        PrimaryConnectionMonitor::Options o;
        o.interval = interval;
        o.probeLimit = 200ms;
        o.customProbe = [this]() -> QCoro::Task<bool> {
            ++probes;
            // Once the script is used up, probes succeed, so a test has to queue each failure it
            // wants.
            const bool ok = answers.empty() ? true : answers.front();
            if (!answers.empty())
                answers.pop_front();
            return test::ready<bool>(ok);
        };
        monitor = std::make_unique<PrimaryConnectionMonitor>([this] { return role; }, o, nullptr,
                                                             [this](const nlohmann::json& d) { crumbs.push_back(d["event"]); });
        monitor->start();
    }
    // Queues one answer, runs one tick to its end and returns the link as that tick left it. On a
    // primary the tick does not probe, so the answer simply stays in the queue.
    PrimaryLink probe(bool ok) {
        answers.push_back(ok);
        test::waitFor(monitor->tick());
        return monitor->link();
    }
};

// A probe that answers only once the test lets it go. The state lives in the test, not in the
// lambda, which the monitor may drop while the probe still runs.
QCoro::Task<bool> primaryLinkHeldProbe(const bool* held, int* ended) {
    while (*held)
        co_await QCoro::sleepFor(5ms);
    // Counted at the very end, so a probe that was cut off but still runs does not show up here.
    ++*ended;
    co_return true;
}

// Answers each request as a healthy primary does.
class HealthyPrimaryTransport : public HttpTransport {
public:
    // Goes up only for requests that get this far; one held back in front of this transport is not
    // counted until it is released.
    int answered = 0;
    QCoro::Task<ApiReply> send(const ApiRequest&) override {
        ++answered;
        ApiReply reply;
        reply.status = 200;
        reply.body = R"({"settingsRevision":"e:9"})";
        co_return reply;
    }
};

} // namespace

TEST(PrimaryLinkWatch, DownAfterTwoFailuresUpAfterOneSuccess) {
    Watch w;
    EXPECT_EQ(w.probe(false), PrimaryLink::connected);
    EXPECT_EQ(w.probe(true), PrimaryLink::connected);
    // The success in between has set the count back to zero, so this failure is the first of a new
    // run. Without the reset the link would go down here.
    EXPECT_EQ(w.probe(false), PrimaryLink::connected) << "fail, succeed, fail";
    EXPECT_EQ(w.probe(false), PrimaryLink::disconnected);
    EXPECT_EQ(w.probe(true), PrimaryLink::connected);
    EXPECT_EQ(w.monitor->failures(), 0);

    // Takes the link down at once, without the two failures a probe would need. One good probe
    // still brings it back.
    w.monitor->markUnreachable();
    EXPECT_EQ(w.monitor->link(), PrimaryLink::disconnected);
    EXPECT_EQ(w.probe(false), PrimaryLink::disconnected);
    EXPECT_EQ(w.probe(true), PrimaryLink::connected);
    // Events mark changes of the link, not probes: seven probes and one markUnreachable give four
    // entries.
    EXPECT_EQ(w.crumbs, (std::vector<std::string>{"primary_link_disconnected", "primary_link_connected",
                                                   "primary_link_disconnected", "primary_link_connected"}));
}

TEST(PrimaryLinkWatch, PrimaryNeverProbesAndSlowProbesFail) {
    Watch primary;
    // The monitor asks for the role through a callback, so the change takes effect although the
    // object was built as a secondary.
    primary.role = DeviceRole::primary;
    primary.monitor->start();
    primary.probe(false);
    primary.monitor->markUnreachable();
    EXPECT_EQ(primary.probes, 0);
    EXPECT_EQ(primary.monitor->link(), PrimaryLink::connected);

    // A probe that outlives its limit, or throws, is a failure.
    PrimaryConnectionMonitor::Options o;
    o.probeLimit = 50ms;
    bool held = true;
    int probesEnded = 0;
    o.customProbe = [&held, &probesEnded] { return primaryLinkHeldProbe(&held, &probesEnded); };
    PrimaryConnectionMonitor slow([] { return DeviceRole::secondary; }, o);
    slow.start();
    // Returns once the 50 ms limit is over, although the probe is still running. Two such ticks
    // make the two failures needed.
    test::waitFor(slow.tick());
    test::waitFor(slow.tick());
    EXPECT_EQ(slow.link(), PrimaryLink::disconnected);
    EXPECT_EQ(probesEnded, 0) << "both probes were cut off, not answered";
    // The probes given up on still run; let them end so nothing outlives the test.
    held = false;
    EXPECT_TRUE(test::waitUntil([&] { return probesEnded == 2; }));

    // The periodic timer probes by itself on a secondary.
    Watch ticking(20ms);
    // Two failures are just enough to take the link down, and no tick is called here: the 20 ms
    // timer has to make both.
    ticking.answers = {false, false};
    EXPECT_TRUE(test::waitUntil([&] { return ticking.monitor->link() == PrimaryLink::disconnected; }));
}

TEST(PrimaryLinkWatch, AHealthProbeCutOffByItsLimitEndsAfterItsTickWithoutCountingForIt) {
    auto primary = std::make_shared<HealthyPrimaryTransport>();
    auto held = std::make_shared<test::HeldTransport>(primary);
    held->hold = [](const ApiRequest&) { return true; };
    PrimaryConnectionMonitor::Options o;
    o.probeLimit = 50ms;
    // With no customProbe set, the monitor uses its own health probe, which needs an address and a
    // client. The address is never contacted, because the client sends through the held transport.
    o.primaryAddress = [] { return std::optional<std::string>("10.0.0.9"); };
    o.probeClient = [held] { return std::make_shared<ApiClient>(held); };
    auto healthLog = std::make_shared<PrimaryHealthLog>();
    PrimaryConnectionMonitor monitor([] { return DeviceRole::secondary; }, o, healthLog);
    monitor.start();
    test::waitFor(monitor.tick());
    test::waitFor(monitor.tick());
    EXPECT_EQ(monitor.link(), PrimaryLink::disconnected) << "two probes cut off by the limit";
    // Giving up on a probe does not withdraw its request: both are still waiting in the transport
    // after their ticks have ended.
    ASSERT_EQ(held->waiting(), 2);

    // The answers come after the ticks that asked have ended and dropped their probes.
    held->hold = nullptr;
    // The hold is lifted first, so that later requests pass straight through; this then lets the
    // two old ones go.
    held->release();
    ASSERT_TRUE(test::settle([&] { return primary->answered == 2; }));
    EXPECT_EQ(monitor.link(), PrimaryLink::disconnected) << "a late answer is no tick's";
    // A late answer must not reach the log either, or old health data would look as if a current
    // tick had read it.
    EXPECT_FALSE(healthLog->last().has_value());

    // The next tick that is answered in time reads the primary's health.
    test::waitFor(monitor.tick());
    EXPECT_EQ(monitor.link(), PrimaryLink::connected);
    ASSERT_TRUE(healthLog->last().has_value());
    EXPECT_EQ(healthLog->last()->settingsRevision, "e:9");
}

TEST(PrimaryLinkWatch, HealthProbeReadsTheRevisionOverTls) {
    test::PrimaryFixture fx;
    const auto port = fx.serve();
    // The probe itself only talks to port 8080: read a real reply of the test server instead.
    auto transport = QtHttpTransport::acceptingAnyCertificate("https://127.0.0.1:" + std::to_string(port));
    ApiClient client(transport);
    const ApiReply reply = test::waitFor(client.get("/health"));
    // The test server's health body has no settingsRevision, so a real reply gives an empty value
    // and not an error.
    EXPECT_FALSE(primaryHealthOf(reply).settingsRevision);
    ApiReply withRevision;
    withRevision.body = R"({"settingsRevision":"e:4"})";
    EXPECT_EQ(primaryHealthOf(withRevision).settingsRevision, "e:4");
    // Valid JSON, but a string where an object is expected. It has to be read as "no revision" and
    // must not throw.
    withRevision.body = R"("not an object")";
    EXPECT_FALSE(primaryHealthOf(withRevision).settingsRevision);
    // The text "null" as an address and no address at all both end in a plain false, so a caller
    // needs no check of its own beforehand.
    EXPECT_FALSE(test::waitFor(probePrimaryHealth(makeLanProbeClient(), std::string("null"), kDefaultApiPort, 200ms)));
    EXPECT_FALSE(test::waitFor(probePrimaryHealth(makeLanProbeClient(), std::nullopt, kDefaultApiPort, 200ms)));
}

TEST(MoneyFailures, ClassifiedAndReported) {
    // Status 0 stands for a request that got no reply, and the error then carries none; any other
    // status comes with a reply and its body.
    const auto failed = [](ApiErrorKind kind, int status = 0, std::string body = {}) {
        std::optional<ApiReply> reply;
        if (status) {
            reply.emplace();
            reply->status = status;
            reply->body = std::move(body);
        }
        return std::make_exception_ptr(ApiError(kind, {}, reply, "x"));
    };
    struct Case {
        std::exception_ptr error;
        MoneyFailureCause cause;
        std::optional<std::string> code;
    };
    // A 4xx reply is a rejection, and its code is read from the body if that is an object with an
    // error entry, so "[]" gives none. A 500 stays unknown and its code is dropped, even though
    // the body has one. Errors of other types are unknown too.
    const std::vector<Case> cases{
        {failed(ApiErrorKind::sendTimeout), MoneyFailureCause::timeout, std::nullopt},
        {failed(ApiErrorKind::connectionTimeout), MoneyFailureCause::timeout, std::nullopt},
        {failed(ApiErrorKind::connectionError), MoneyFailureCause::primaryUnreachable, std::nullopt},
        {failed(ApiErrorKind::badResponse, 409, R"({"error":"price_changed"})"), MoneyFailureCause::rejected, "price_changed"},
        {failed(ApiErrorKind::badResponse, 422, "[]"), MoneyFailureCause::rejected, std::nullopt},
        {failed(ApiErrorKind::badResponse, 500, R"({"error":"x"})"), MoneyFailureCause::unknown, std::nullopt},
        {failed(ApiErrorKind::badCertificate), MoneyFailureCause::unknown, std::nullopt},
        {std::make_exception_ptr(std::runtime_error("other")), MoneyFailureCause::unknown, std::nullopt},
    };
    for (const auto& c : cases) {
        const MoneyFailure f = classifyMoneyFailure(c.error, "checkout");
        EXPECT_EQ(f.cause, c.cause) << moneyFailureCauseName(c.cause);
        EXPECT_EQ(f.errorCode, c.code);
        EXPECT_EQ(f.operation, "checkout");
        EXPECT_FALSE(f.changeSaved);
    }

    Watch w;
    std::vector<ClientEvent> events;
    // The notifier holds a bare pointer to the monitor. The Watch is declared before it and so is
    // destroyed after it.
    MoneyFailureNotifier notifier([m = w.monitor.get()] { m->markUnreachable(); }, [&](const ClientEvent& e) { events.push_back(e); });
    notifier.report(classifyMoneyFailure(failed(ApiErrorKind::receiveTimeout), "refund").withChangeSaved(true));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, "money request failed: refund (timeout) after the change was saved; a later change was dropped");
    EXPECT_EQ(events[0].severity, "warning");
    // The keys come out in the order they were added; a plain nlohmann::json object would sort
    // them and put cause first. That the change was saved appears only in the message.
    EXPECT_EQ(events[0].context.dump(), R"({"operation":"refund","cause":"timeout"})");
    // A timeout does not show that the primary is gone, since it may just be slow, so the link is
    // left to the probes.
    EXPECT_EQ(w.monitor->link(), PrimaryLink::connected);
    notifier.report(classifyMoneyFailure(failed(ApiErrorKind::connectionError), "void"));
    EXPECT_EQ(w.monitor->link(), PrimaryLink::disconnected) << "an unreachable primary marks the link down";
    EXPECT_EQ(notifier.last()->operation, "void");
    EXPECT_STREQ(MoneyFailureReported().what(), "MoneyFailureReported");
}
