#include "core/network/server_fixture.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace glimmerpad;

namespace {

struct ReviverProbe {
    int restarts = 0;
    int revived = 0;
    std::vector<std::string> errors;
    bool answer = true;
    bool fail = false;

    network::LocalServerReviver reviver() {
        return network::LocalServerReviver(
            [this]() -> QCoro::Task<bool> {
                ++restarts;
                if (fail)
                    return test::failed<bool>(
                        std::make_exception_ptr(std::runtime_error("bind failed: address in use")));
                return test::ready<bool>(answer);
            },
            [this] { ++revived; },
            [this](std::exception_ptr e) {
                try {
                    std::rethrow_exception(e);
                } catch (const std::exception& ex) {
                    errors.push_back(ex.what());
                }
            });
    }
};

} // namespace

TEST(LocalServerReviver, OnlyAReturnToTheForegroundRestarts) {
    for (auto state : {Qt::ApplicationHidden, Qt::ApplicationSuspended, Qt::ApplicationInactive}) {
        ReviverProbe p;
        auto reviver = p.reviver();
        reviver.didChangeAppLifecycleState(state);
        QCoreApplication::processEvents();
        EXPECT_EQ(p.restarts, 0) << "state " << state;
    }
    ReviverProbe p;
    auto reviver = p.reviver();
    reviver.didChangeAppLifecycleState(Qt::ApplicationActive);
    EXPECT_TRUE(test::waitUntil([&] { return p.revived == 1; }));
    EXPECT_EQ(p.restarts, 1);
    EXPECT_TRUE(p.errors.empty());
}

TEST(LocalServerReviver, RevivedOnlyWhenRebuiltAndErrorsGoToTheCallback) {
    ReviverProbe answered;
    answered.answer = false;   // the port still answered: nothing was rebuilt
    test::waitFor(answered.reviver().revive());
    EXPECT_EQ(answered.restarts, 1);
    EXPECT_EQ(answered.revived, 0);
    EXPECT_TRUE(answered.errors.empty());

    ReviverProbe failing;
    failing.fail = true;
    EXPECT_NO_THROW(test::waitFor(failing.reviver().revive()));
    EXPECT_EQ(failing.revived, 0);
    ASSERT_EQ(failing.errors.size(), 1u);
    EXPECT_EQ(failing.errors[0], "bind failed: address in use");
}

TEST(LocalServerReviver, RebindsTheServerThatStoppedAnswering) {
    test::PrimaryFixture fx;
    fx.serve();
    int probes = 0;
    int revived = 0;
    network::LocalServer* server = fx.server.get();
    network::LocalServerReviver reviver(
        [server, &probes]() {
            return server->restartIfUnresponsive([&probes](std::uint16_t) -> QCoro::Task<bool> {
                ++probes;
                return test::ready<bool>(false);
            });
        },
        [&revived] { ++revived; }, [](std::exception_ptr) { ADD_FAILURE() << "no error expected"; });
    reviver.didChangeAppLifecycleState(Qt::ApplicationActive);
    ASSERT_TRUE(test::waitUntil([&] { return revived == 1; }));
    EXPECT_EQ(probes, 1);
    ASSERT_TRUE(fx.server->boundPort().has_value());
    // Bound to port 0 here, so the rebuilt listener may sit on another port: it must answer there.
    EXPECT_TRUE(test::waitFor(network::answersTls(*fx.server->boundPort())));
}
