#pragma once
// The running program over the demonstration store, as an end-to-end test drives it: the store
// seeded into a file of the test's own folder (its staff PINs from first_run.json: the owner's is
// 2468), the shell started on that file in a window with the root frame, then driven by taps.

#include "app/boot/app_shell.h"
#include "boot_fixture.h"
#include "core/database/app_database.h"
#include "core/admin/demo_sales.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/database/ops/app_settings_store.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "wait.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include <functional>
#include <memory>
#include <string>

namespace glimmerpad::test {

struct DemoProgram {
    BootEnvironment& env;
    boot::AppShell shell;
    QmlHarness harness{QSize(1400, 900)};
    QString storePath;
    // The sample-data store the guided tours get; none unless a test gives one.
    tour::TourSandboxPort* tourSandbox = nullptr;
    // The program's built-in cloud address (GLIMMERPAD_CLOUD_URL); none unless a test gives one.
    std::string cloudAddress;

    explicit DemoProgram(BootEnvironment& e) : env(e), storePath(e.dir.file(QStringLiteral("demo.db"))) {
        QQmlEngine::setContextForObject(&shell, harness.view().engine()->rootContext());
        shell.setAutoStart(false);
        shell.setHostBridge(&env.bridge);
    }
    ~DemoProgram() { retire(shell.takeRoot()); }

    // A store file of its own, as the store's process opens it.
    std::unique_ptr<db::AppDatabase> openStore() const {
        db::AppDatabase::Options options;
        options.path = storePath;
        options.ownThread = false;
        return std::make_unique<db::AppDatabase>(options);
    }

    // Seeds the demonstration store (with `adjust` run on it afterwards), then starts the program
    // on it. False when the window or the start failed.
    bool start(const std::function<void(db::AppDatabase&)>& adjust = {}) { return seed(adjust) && run(); }

    // Seeds the demonstration store into the test's folder, past onboarding.
    bool seed(const std::function<void(db::AppDatabase&)>& adjust = {}) {
        const QString config = env.dir.file(QStringLiteral("first_run.json"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
        file.close();
        const std::unique_ptr<db::AppDatabase> store = openStore();
        db::DemoRandom random(7);
        db::seedAllDemoData(*store, true, db::DemoSeedInputs{std::nullopt, &random, config, network::seedDemoSalesIfMissing});
        db::AppSettingsStore(*store).set(db::TextSetting{"onboarding_complete"}, "true");
        if (adjust)
            adjust(*store);
        return true;
    }

    // Starts the program on the store the test's folder holds (seeded by this program or an
    // earlier one), as the next start of the device does.
    bool run() {
        const QString path = storePath;
        shell.setEnvironment([this, path](HostBridge&) {
            boot::RootEnvironment e = env.environment();
            e.tourSandbox = tourSandbox;
            e.cloudAddress = cloudAddress;
            e.database.makeDatabase = [path] {
                db::AppDatabase::Options options;
                options.path = path;
                options.ownThread = false;
                return std::make_unique<db::AppDatabase>(options);
            };
            return e;
        });
        if (!harness.load(QStringLiteral("app/AppRoot.qml"), {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(&shell)}}))
            return false;
        waitFor(shell.start(), 30000);
        return shell.root() != nullptr;
    }

    // The PIN pad's keys, as staff tap them; the welcome tour's prompt is answered at once.
    bool signIn(const std::string& pin) {
        if (!at("/pin"))
            return false;
        shell.root()->onWelcomeTourPrompt([]() -> QCoro::Task<> { return ready(); });
        for (const char c : pin) {
            QQuickItem* key = item(QStringLiteral("pin-key-") + QChar::fromLatin1(c));
            if (!key)
                return false;
            harness.click(key);
        }
        return true;
    }

    QQuickItem* item(const QString& name) {
        QQuickItem* found = nullptr;
        waitUntil([&] { return (found = harness.findItem(name)) != nullptr && found->isVisible(); });
        return found;
    }
    bool at(const char* location) {
        return waitUntil([&] { return shell.router() && shell.router()->location() == QString::fromLatin1(location); });
    }
    QString screenText() { return visibleText(harness.root()); }
};

} // namespace glimmerpad::test
