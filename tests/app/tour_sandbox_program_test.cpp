// The guided tour's sample-data store in the running program over the demonstration store: while
// it runs, the banner says so, every screen's client talks to it and receipts print nothing; "Exit
// tour" ends it, and the program is back on its own store, which the tour never wrote.

#include "app/tour/tour_sandbox_controller.h"
#include "core/database/app_database_run.h"
#include "core/network/client/api_client.h"
#include "core/network/providers/api_client_provider.h"
#include "core/network/server/api_server.h"
#include "core/printing/receipt_service.h"
#include "demo_program_fixture.h"
#include "shared/l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

std::int64_t realTickets(db::AppDatabase& store) {
    return test::waitFor(store.run([](db::AppDatabase& d) {
        return std::get<std::int64_t>(*d.selectValue("SELECT COUNT(*) FROM tickets"));
    }));
}

// The tickets in service as the program's client reads them.
std::size_t ticketsInService(network::ApiClient& client) {
    const auto reply = test::waitFor(client.get("/api/tickets?status=in_service")).json();
    return reply.is_array() ? reply.size() : reply.value("tickets", nlohmann::json::array()).size();
}

} // namespace

TEST(TourSandboxProgram, TheBannerShowsTheTourAndExitTourReturnsToTheStore) {
    setActiveLanguage(AppLanguage::English);
    test::BootEnvironment env;
    test::DemoProgram program(env);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.signIn("2468"));
    ASSERT_TRUE(program.at("/dashboard"));
    boot::CompositionRoot& root = *program.shell.root();
    network::ApiClientProvider& clients = root.networkProviders()->apiClientProvider();
    const std::string own = clients.bundle().baseUrl;
    const std::int64_t ticketsBefore = realTickets(*root.database());
    const std::string realEpoch = test::waitFor(clients.client()->get("/health")).json()["mutationEpoch"];
    const std::size_t realInService = ticketsInService(*clients.client());
    printing::ReceiptServiceProvider* receipts = root.context().read(boot::providers::receiptService);

    tour::TourSandboxController* sandbox = program.shell.tourSandbox();
    ASSERT_TRUE(sandbox);
    EXPECT_FALSE(program.harness.findItem(QStringLiteral("tourModeBanner"))->isVisible());
    ASSERT_TRUE(test::waitFor(sandbox->start(), 60000)) << sandbox->error().toStdString();
    EXPECT_TRUE(program.item(QStringLiteral("tourModeBannerExit")));
    EXPECT_TRUE(program.screenText().contains(QStringLiteral("Tour mode — you're viewing sample data")));

    // Every screen's client talks to the sample data, pinned on the same certificate.
    EXPECT_EQ(clients.bundle().baseUrl, "https://127.0.0.1:" + std::to_string(sandbox->port()));
    const auto health = test::waitFor(clients.client()->get("/health")).json();
    EXPECT_EQ(health["status"], "ok");
    EXPECT_NE(health["mutationEpoch"], realEpoch) << "another store answers";
    EXPECT_EQ(ticketsInService(*clients.client()), realInService + 1) << "the sample data with the tour's ticket";
    EXPECT_TRUE(std::dynamic_pointer_cast<printing::NoOpReceiptService>(receipts->service())) << "nothing prints";
    program.harness.shotEveryScript(QStringLiteral("tour-sandbox-banner"));

    program.harness.click(program.item(QStringLiteral("tourModeBannerExit")));
    EXPECT_EQ(sandbox->phase(), QStringLiteral("off"));
    EXPECT_TRUE(test::waitUntil([&] { return !program.harness.findItem(QStringLiteral("tourModeBanner"))->isVisible(); }));
    EXPECT_EQ(clients.bundle().baseUrl, own) << "back on the primary's own address";
    EXPECT_EQ(test::waitFor(clients.client()->get("/health")).json()["mutationEpoch"], realEpoch);
    EXPECT_EQ(ticketsInService(*clients.client()), realInService);
    EXPECT_FALSE(std::dynamic_pointer_cast<printing::NoOpReceiptService>(receipts->service()));
    EXPECT_EQ(realTickets(*root.database()), ticketsBefore) << "the real store's tickets are as they were";
}
