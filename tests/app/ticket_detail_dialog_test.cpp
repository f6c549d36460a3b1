// A ticket of the day opened in its own detail dialog over the running program on the
// demonstration store (as a turn sheet's ticket cell opens it): the ticket's panel shows its
// customer and service, and the panel's close action closes the dialog.

#include "core/utils/detach.h"
#include "demo_program_fixture.h"
#include "features/ticket/presentation/ticket_module.h"
#include "shared/l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace glimmerpad;

TEST(TicketDetailDialog, ATicketOfTheDayOpensInItsOwnDialogAndItsCloseActionClosesIt) {
    setActiveLanguage(AppLanguage::English);
    test::BootEnvironment env;
    test::DemoProgram program(env);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.signIn("2468"));
    ASSERT_TRUE(program.at("/dashboard"));

    // The first ticket in service today, its customer and service as the store holds them.
    std::int64_t ticketId = 0;
    std::string customer;
    std::string service;
    {
        const std::unique_ptr<db::AppDatabase> store = program.openStore();
        const auto row = store->select(
            "SELECT t.id, c.name, s.service_name FROM tickets t JOIN ticket_customers tc ON tc.ticket_id = t.id "
            "JOIN customers c ON c.id = tc.customer_id JOIN ticket_services s ON s.ticket_id = t.id "
            "WHERE t.status = 'in_service' ORDER BY t.id LIMIT 1");
        ASSERT_EQ(row.size(), 1u) << "the demonstration day has a ticket in service";
        ticketId = std::get<std::int64_t>(row[0].at(0));
        customer = std::get<std::string>(row[0].at(1));
        service = std::get<std::string>(row[0].at(2));
    }

    const boot::AppContext& context = program.shell.root()->context();
    const auto open = context.read(boot::providers::ticketDetailDialog);
    auto closed = std::make_shared<bool>(false);
    utils::detach(
        [](decltype(open) open, const boot::AppContext* context, std::int64_t id, std::shared_ptr<bool> closed) -> QCoro::Task<> {
            co_await open(context, id);
            *closed = true;
        }(open, &context, ticketId, closed),
        {});
    QQuickItem* panel = program.item(QStringLiteral("ticketDetailPanel"));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(test::waitUntil([&] {
        const QString text = test::visibleText(panel);
        return text.contains(QString::fromStdString(customer)) && text.contains(QString::fromStdString(service));
    }, 10000)) << test::visibleText(panel).toStdString();
    EXPECT_TRUE(program.at("/dashboard")) << "the dialog stands over the screen it was opened from";
    program.harness.shotEveryLook(QStringLiteral("ticket-detail-dialog"));

    QQuickItem* close = program.item(QStringLiteral("ticketDetailClose"));
    ASSERT_TRUE(close);
    program.harness.click(close);
    ASSERT_TRUE(test::waitUntil([&] { return *closed; }));
    EXPECT_FALSE(program.harness.findItem(QStringLiteral("ticketDetailPanel")) &&
                 program.harness.findItem(QStringLiteral("ticketDetailPanel"))->isVisible());
}
