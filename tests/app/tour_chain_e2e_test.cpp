// The guided tours started from the help centre of the running program on the demonstration store,
// through the real screens. The core tour runs on the program's own sample-data store (check-in, the
// ticket list, the tour's ticket, its panel and the checkout dialog, up to the cash button, then the
// chapter dialog and the dashboard) and leaves the real store's tickets as they were. The close-out
// and setup tours walk their screens over a stand-in store that starts at once.

#include "demo_program_fixture.h"
#include "app/boot/composition_root.h"
#include "app/tour/tour_sandbox_controller.h"
#include "core/network/providers/api_client_provider.h"
#include "features/tour/data/tour_sandbox_port.h"
#include "features/tour/data/tour_prefs.h"
#include "features/tour/presentation/tour_module.h"
#include "features/tour/presentation/tour_runner.h"
#include "shared/l10n/app_localizations.h"

#include <QQmlEngine>
#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

class StandInSandbox final : public tour::TourSandboxPort {
public:
    QCoro::Task<bool> start() override {
        ++starts;
        running_ = true;
        co_return true;
    }
    void stop() override {
        ++stops;
        running_ = false;
    }
    bool running() const override { return running_; }
    QString phase() const override { return running_ ? QStringLiteral("running") : QStringLiteral("off"); }
    QString error() const override { return {}; }

    bool running_ = false;
    int starts = 0;
    int stops = 0;
};

std::int64_t ticketCount(const test::DemoProgram& program) {
    const std::unique_ptr<db::AppDatabase> store = program.openStore();
    const auto rows = store->select("SELECT COUNT(*) FROM tickets");
    return std::get<std::int64_t>(rows.at(0).at(0));
}

// An item on the window, the overlay's dialogs and sheets included, once it shows.
QQuickItem* tourItem(test::DemoProgram& program, const QString& name) {
    QQuickItem* found = nullptr;
    test::waitUntil([&] { return (found = test::findVisibleItem(program.harness.view().contentItem(), name)) != nullptr; });
    return found;
}

} // namespace

// Presses "Next" on every hint card, and at each chapter's end "Continue to next" while `chapters`
// says so, then "Done". Answers the anchors the cards pointed at, in order.
QStringList walkTours(test::DemoProgram& program, int continues, const std::function<void(const QString&)>& atCard = {}) {
    tour::TourRunner* runner = tour::TourRunner::of(*program.harness.view().engine());
    // Dialogs and sheets open on the window's overlay, beside the root item.
    QQuickItem* root = program.harness.view().contentItem();
    QStringList pointedAt;
    QString lastTour;
    for (;;) {
        QQuickItem* done = nullptr;
        QQuickItem* next = nullptr;
        const bool came = test::waitUntil(
            [&] {
                done = test::findVisibleItem(root, QStringLiteral("chapterCompleteDone"));
                next = test::findVisibleItem(root, QStringLiteral("tourHintNext"));
                return done || (next && runner->showing() &&
                                (pointedAt.isEmpty() || runner->anchorId() != pointedAt.last() ||
                                 runner->definitionId() != lastTour));
            },
            15000);
        if (!came) {
            ADD_FAILURE() << "stopped after " << pointedAt.join(u' ').toStdString() << " on "
                          << program.shell.router()->location().toStdString();
            return pointedAt;
        }
        if (done) {
            QQuickItem* more = test::findVisibleItem(root, QStringLiteral("chapterCompleteNext"));
            if (continues > 0 && more) {
                --continues;
                program.harness.click(more);
                continue;
            }
            program.harness.click(done);
            return pointedAt;
        }
        pointedAt << runner->anchorId();
        lastTour = runner->definitionId();
        if (atCard)
            atCard(runner->anchorId());
        program.harness.click(next);
    }
}

TEST(TourChainEndToEnd, TheCoreTourFromTheHelpCentreReachesTheCashButtonOnTheSampleStore) {
    setActiveLanguage(AppLanguage::English);
    test::BootEnvironment env;
    test::DemoProgram program(env);
    ASSERT_TRUE(program.start());
    const std::int64_t ticketsBefore = ticketCount(program);
    ASSERT_TRUE(program.signIn("2468"));
    ASSERT_TRUE(program.at("/dashboard"));
    network::ApiClientProvider& clients = program.shell.root()->networkProviders()->apiClientProvider();
    const std::string own = clients.bundle().baseUrl;
    tour::TourSandboxController* sandbox = program.shell.tourSandbox();
    ASSERT_TRUE(sandbox);

    QQuickItem* help = program.item(QStringLiteral("helpButton"));
    ASSERT_TRUE(help);
    program.harness.click(help);
    QQuickItem* start = tourItem(program, QStringLiteral("helpCenterTourStart_core"));
    ASSERT_TRUE(start);
    program.harness.click(start);

    bool onSample = false;
    const QStringList pointedAt = walkTours(program, 0, [&](const QString& anchor) {
        if (anchor == u"checkout.cash_button") {
            EXPECT_TRUE(test::findVisibleItem(program.harness.view().contentItem(), QStringLiteral("checkoutPayCash")));
            onSample = sandbox->running() &&
                       clients.bundle().baseUrl == "https://127.0.0.1:" + std::to_string(sandbox->port());
            program.harness.shotEveryScript(QStringLiteral("tour_core_cash_button"));
        }
    });
    EXPECT_EQ(pointedAt, (QStringList{"checkin.new_customer", "checkin.customer_row", "tickets.ticket_card",
                                      "tickets.add_service", "tickets.service_line", "tickets.checkout_button",
                                      "checkout.payment_method", "checkout.cash_button"}));
    EXPECT_TRUE(onSample) << "the screens talked to the sample-data store";
    EXPECT_FALSE(test::findVisibleItem(program.harness.view().contentItem(), QStringLiteral("checkoutMethodGrid")))
        << "the checkout dialog closed at the tour's end";
    ASSERT_TRUE(program.at("/dashboard"));
    EXPECT_EQ(sandbox->phase(), QStringLiteral("off"));
    EXPECT_EQ(clients.bundle().baseUrl, own);
    EXPECT_FALSE(program.harness.findItem(QStringLiteral("tourModeBanner"))->isVisible());
    EXPECT_EQ(ticketCount(program), ticketsBefore);
}

TEST(TourChainEndToEnd, ContinuingRunsTheCloseOutAndSetupToursOverTheirScreensToTheEnd) {
    setActiveLanguage(AppLanguage::English);
    test::BootEnvironment env;
    StandInSandbox sandbox;
    test::DemoProgram program(env);
    program.tourSandbox = &sandbox;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.signIn("2468"));
    ASSERT_TRUE(program.at("/dashboard"));
    program.harness.click(program.item(QStringLiteral("helpButton")));
    QQuickItem* start = tourItem(program, QStringLiteral("helpCenterTourStart_closeout"));
    ASSERT_TRUE(start);
    program.harness.click(start);

    const QStringList pointedAt = walkTours(program, 1);
    EXPECT_EQ(pointedAt, (QStringList{"reports.today_summary", "reports.z_report", "session.close_button",
                                      "settings.menu", "settings_menu.add_service", "settings.staff_hub",
                                      "settings.cloud_sync"}));
    ASSERT_TRUE(program.at("/dashboard"));
    EXPECT_FALSE(sandbox.running());
    EXPECT_EQ(program.shell.root()->context().read(boot::providers::tourPrefsStore)->isComplete(QStringLiteral("setup")), true);
}

// "Exit tour" in the banner ends a tour while its step is shown: the spotlight takes every other
// tap, not the way out.
TEST(TourChainEndToEnd, ExitTourInTheBannerEndsTheTourWhileAStepIsShown) {
    setActiveLanguage(AppLanguage::English);
    test::BootEnvironment env;
    test::DemoProgram program(env);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.signIn("2468"));
    ASSERT_TRUE(program.at("/dashboard"));
    tour::TourSandboxController* sandbox = program.shell.tourSandbox();
    ASSERT_TRUE(sandbox);
    program.harness.click(program.item(QStringLiteral("helpButton")));
    QQuickItem* start = tourItem(program, QStringLiteral("helpCenterTourStart_core"));
    ASSERT_TRUE(start);
    program.harness.click(start);
    tour::TourRunner* runner = tour::TourRunner::of(*program.harness.view().engine());
    ASSERT_TRUE(test::waitUntil([&] { return runner->showing(); }, 20000)) << "the first step shows";
    QQuickItem* exit = program.item(QStringLiteral("tourModeBannerExit"));
    ASSERT_TRUE(exit);
    program.harness.click(exit);
    EXPECT_TRUE(test::waitUntil([&] { return !runner->running(); })) << "the tour ended";
    EXPECT_TRUE(test::waitUntil([&] { return sandbox->phase() == QStringLiteral("off"); })) << "the sample data went";
    EXPECT_TRUE(program.at("/dashboard"));
}
