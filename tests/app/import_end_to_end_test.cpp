// The data import end to end: the demonstration store's primary in process, linked to the stand-in
// cloud that holds the sample job. At start the primary offers it, the dialog over the dashboard runs
// it, the customers screen lists the imported customers, the cloud holds the accepted results, and
// the next start offers nothing.

#include "core/database/app_database.h"
#include "demo_program_fixture.h"
#include "fakes/standin_cloud.h"
#include "shared/l10n/app_localizations.h"
#include "standin_cloud/standin_test_support.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

// Reads the job from the source tree. A file that cannot be opened gives an empty string, which
// the test rejects before it queues anything.
std::string sampleJob() {
    const QByteArray root = qgetenv("GLIMMERPAD_TEST_SOURCE_DIR");
    // Without the variable the path starts from the one the compiler recorded for this source
    // file, so the sources must still be where they were built.
    const QString path = root.isEmpty() ? QFileInfo(QString::fromLocal8Bit(__FILE__)).absolutePath() + "/../fakes/sample_import_job.json"
                                        : QString::fromLocal8Bit(root) + "/tests/fakes/sample_import_job.json";
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Each poll stores its lookup in item, so a timeout returns null. Callers also use it with a short
// timeout to ask that something is not there.
QQuickItem* importShownItem(test::DemoProgram& program, const char* name, int timeoutMs = 20000) {
    QQuickItem* item = nullptr;
    test::waitUntil(
        [&] { return (item = test::findVisibleItem(program.harness.view().contentItem(), QString::fromLatin1(name))) != nullptr; },
        timeoutMs);
    return item;
}

TEST(ImportEndToEnd, TheSampleJobIsOfferedAtStartRunInTheDialogAndNotOfferedAgain) {
    setActiveLanguage(AppLanguage::English);
    test::StandinCloud cloud;
    const test::StandinCloud::Store link = cloud.createStore("Demo Salon", std::string("demo-store"));
    const std::string sample = sampleJob();
    ASSERT_FALSE(sample.empty());
    // The job has to be waiting before the program starts, because the start is when it is
    // offered.
    const auto queued = test::cloudCall("POST", cloud.url() + "/standin/imports/demo-store", sample);
    ASSERT_EQ(queued.status, 201) << queued.body;

    // Shared by both programs, so that the second start is of the same device. The inner block
    // ends the first program before the second is built.
    test::BootEnvironment env;
    {
        test::DemoProgram program(env);
        ASSERT_TRUE(program.start([&](db::AppDatabase& store) {
            // The upsert links the store to the cloud whether or not a setting is already there
            // under that key.
            for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                     {"cloud_sync_endpoint", cloud.url()}, {"store_id", link.storeId}, {"cloud_sync_token", link.deviceToken}})
                store.execute("INSERT INTO app_settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = "
                              "excluded.value",
                              {key, value});
        }));
        ASSERT_TRUE(program.signIn("2468"));
        ASSERT_TRUE(program.at("/dashboard"));
        // The test clicks nothing to set the import going, so this one wait covers the whole run.
        // The text is read before the assertion so that a timeout prints what was on screen.
        QQuickItem* done = importShownItem(program, "importDialogDone", 60000);
        const QString text = test::visibleText(program.harness.view().contentItem());
        ASSERT_TRUE(done) << text.toStdString();
        EXPECT_TRUE(text.contains("Import finished"));
        EXPECT_TRUE(text.contains("20 added · 0 already existed · 0 skipped (in the past) · 0 failed")) << text.toStdString();
        EXPECT_TRUE(text.contains("5 added · 0 already existed · 0 skipped (in the past) · 0 failed"));
        program.harness.click(done);
        // The inner timeout of 100 ms keeps each poll short; with the default, one poll could take
        // up the whole wait.
        ASSERT_TRUE(test::waitUntil([&] { return !importShownItem(program, "importDialog", 100); }));

        program.shell.router()->go(QStringLiteral("/customers"));
        ASSERT_TRUE(program.at("/customers"));
        EXPECT_TRUE(test::waitUntil([&] { return program.screenText().contains("All Customers\n45"); }, 20000))
            << "the 25 of the demonstration and the 20 imported: " << program.screenText().toStdString();
        // The search field's query, as typed.
        QQuickItem* screen = importShownItem(program, "customersScreen");
        ASSERT_TRUE(screen);
        QObject* vm = screen->property("vm").value<QObject*>();
        ASSERT_TRUE(vm);
        // Called by name through the meta-object, so the test needs no view model type. The result
        // is not checked here; the wait below shows whether the query took effect.
        QMetaObject::invokeMethod(vm, "setQuery", Q_ARG(QString, QStringLiteral("Vaughn")));
        EXPECT_TRUE(test::waitUntil([&] { return program.screenText().contains("Benjamin Vaughn"); }, 20000))
            << program.screenText().toStdString();
    }
    const nlohmann::json held = test::jsonOf(test::cloudCall("GET", cloud.url() + "/standin/imports/demo-store"));
    ASSERT_EQ(held["jobs"].size(), 2u);
    for (const auto& job : held["jobs"])
        EXPECT_EQ(job["result"].size(), job["rowCount"].get<std::size_t>()) << job.dump();

    // The next start of the device: nothing waits in the cloud, no dialog.
    test::DemoProgram next(env);
    ASSERT_TRUE(next.run());
    ASSERT_TRUE(next.signIn("2468"));
    ASSERT_TRUE(next.at("/dashboard"));
    // One request for each start. Without this wait the missing dialog could mean that the cloud
    // had not been asked yet.
    ASSERT_TRUE(test::waitUntil([&] { return cloud.requestsTo("GET", "/v1/stores/<storeId>/imports/pending").size() == 2; },
                                20000));
    next.harness.waitForFrame();
    EXPECT_FALSE(importShownItem(next, "importDialog", 500));
    // Both payloads were fetched in the first start, one for each job, so the second start fetched
    // none.
    EXPECT_EQ(cloud.requestsTo("GET", "/v1/stores/<storeId>/imports/<jobId>/payload").size(), 2u);
}

} // namespace
