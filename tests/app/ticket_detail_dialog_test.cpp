// A ticket of the day opened in its own detail dialog over the running program on the
// demonstration store (as a turn sheet's ticket cell opens it): the ticket's panel shows its
// customer and service, and the panel's close action closes the dialog.

#include "app/boot/app_shell.h"
#include "boot_fixture.h"
#include "core/database/app_database.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/database/ops/app_settings_store.h"
#include "core/utils/detach.h"
#include "features/ticket/presentation/ticket_module.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>

using namespace glimmerpad;
using glimmerpad::boot::AppShell;

namespace {

struct TicketDialogProgram {
    test::BootEnvironment& env;
    AppShell shell;
    test::QmlHarness harness{QSize(1400, 900)};

    explicit TicketDialogProgram(test::BootEnvironment& e) : env(e) {
        QQmlEngine::setContextForObject(&shell, harness.view().engine()->rootContext());
        shell.setAutoStart(false);
        shell.setHostBridge(&env.bridge);
    }
    ~TicketDialogProgram() { test::retire(shell.takeRoot()); }
    QQuickItem* item(const QString& name) {
        QQuickItem* found = nullptr;
        test::waitUntil([&] { return (found = harness.findItem(name)) != nullptr && found->isVisible(); });
        return found;
    }
    bool at(const char* location) {
        return test::waitUntil([&] { return shell.router() && shell.router()->location() == QString::fromLatin1(location); });
    }
};

} // namespace

TEST(TicketDetailDialog, ATicketOfTheDayOpensInItsOwnDialogAndItsCloseActionClosesIt) {
    setActiveLanguage(AppLanguage::English);
    test::BootEnvironment env;
    const QString storePath = env.dir.file(QStringLiteral("demo.db"));
    {
        const QString config = env.dir.file(QStringLiteral("first_run.json"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
        file.close();
        db::AppDatabase::Options options;
        options.path = storePath;
        options.ownThread = false;
        db::AppDatabase store(options);
        db::DemoRandom random(7);
        db::seedAllDemoData(store, true, db::DemoSeedInputs{std::nullopt, &random, config});
        db::AppSettingsStore(store).set(db::TextSetting{"onboarding_complete"}, "true");
    }
    TicketDialogProgram program(env);
    program.shell.setEnvironment([&env, storePath](HostBridge&) {
        boot::RootEnvironment e = env.environment();
        e.database.makeDatabase = [storePath] {
            db::AppDatabase::Options options;
            options.path = storePath;
            options.ownThread = false;
            return std::make_unique<db::AppDatabase>(options);
        };
        return e;
    });
    ASSERT_TRUE(program.harness.load(QStringLiteral("app/AppRoot.qml"),
                                     {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(&program.shell)}}));
    test::waitFor(program.shell.start(), 30000);
    // The demonstration owner signs in with the PIN pad, as staff do: the reports are read under
    // the owner's own sign-in.
    ASSERT_TRUE(program.at("/pin"));
    program.shell.root()->onWelcomeTourPrompt([]() -> QCoro::Task<> { return test::ready(); });
    ASSERT_TRUE(program.item(QStringLiteral("pin-key-2")));
    for (const char c : std::string("2468"))
        program.harness.click(program.item(QStringLiteral("pin-key-") + QChar::fromLatin1(c)));
    ASSERT_TRUE(program.at("/dashboard"));

    // The first ticket in service today, its customer and service as the store holds them.
    std::int64_t ticketId = 0;
    std::string customer;
    std::string service;
    {
        db::AppDatabase::Options options;
        options.path = storePath;
        options.ownThread = false;
        db::AppDatabase store(options);
        const auto row = store.select(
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
