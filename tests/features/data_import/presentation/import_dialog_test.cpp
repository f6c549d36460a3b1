// The data import's dialog: its controller runs the jobs one after another and cannot be closed
// before the last has ended; the dashboard's host opens it for the jobs a poll found, shows each
// job's counts and failed rows in the active language, and tells the screens what the jobs wrote.

#include "core/data/domain_bus.h"
#include "core/data_import/pending_import_jobs.h"
#include "features/data_import/presentation/import_dialog_controller.h"
#include "features/data_import/presentation/import_dialog_host_model.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"
#include "wait.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::dataimport;

namespace {

// Fills in the rows and leaves the other fields at their defaults, so the result carries no
// failure of the job itself, even when it holds failed rows. A job that fails as a whole is built
// with ImportJobRunResult::failure instead.
ImportJobRunResult rowsOf(std::vector<ImportRowResult> rows) {
    ImportJobRunResult r;
    r.rows = std::move(rows);
    return r;
}

// The reason stays empty unless given; in these tests only failed rows carry one, as the raw code
// that the dialog prints after the row number.
ImportRowResult row(std::int64_t n, ImportOutcome outcome, std::optional<std::string> reason = std::nullopt) {
    return {n, outcome, std::move(reason)};
}

// A runner whose jobs end when the test says so.
struct HeldRunner {
    // Promises of the jobs begun so far, keyed by job id. A second job with the same id would
    // replace the first one's promise, so ids within a test must differ.
    std::map<std::string, std::shared_ptr<QPromise<ImportJobRunResult>>> held;
    std::vector<std::string> started;

    // Turns the future into the task the controller awaits. The future is taken by value so that
    // it lives in the coroutine's frame while the job is suspended; a reference could dangle by
    // the time the test ends the job.
    static QCoro::Task<ImportJobRunResult> wait(QFuture<ImportJobRunResult> future) {
        ImportJobRunResult r = co_await future;
        co_return r;
    }
    // The lambda is a plain function that returns a task, so the start is recorded and the
    // downloading phase reported during the call itself, before anything is awaited. It captures
    // this, so the HeldRunner must stay in place for as long as the runner is used.
    ImportJobRunner runner() {
        return [this](ImportPendingJob job, std::function<void(ImportJobPhase)> onPhase) {
            started.push_back(job.jobId);
            onPhase(ImportJobPhase::downloading);
            auto promise = std::make_shared<QPromise<ImportJobRunResult>>();
            promise->start();
            // The map keeps the promise alive while the job is pending. A QPromise destroyed
            // before finish() cancels its future, and the waiting coroutine would then have no
            // result to take.
            held[job.jobId] = promise;
            return wait(promise->future());
        };
    }
    // The result goes in before finish(), because a finished future accepts no more results. at()
    // throws for a job that has not started, so the tests wait for the entry in started before
    // they end a job.
    void finish(const std::string& jobId, ImportJobRunResult result) {
        held.at(jobId)->addResult(std::move(result));
        held.at(jobId)->finish();
    }
};

// Returns a copy of one card's values as they are now. It does not follow later changes, so the
// checks call it again after each step.
QVariantMap card(const ImportDialogController& c, int i) { return c.jobs().at(i).toMap(); }

// The three jobs end in three different ways: a failure of the whole job, rows that were all
// created, and a success without any rows. Each must let the run go on to the next job or to its
// end.
TEST(ImportDialogController, RunsTheJobsInTurnAndFinishesOnlyWhenAllHaveEnded) {
    setActiveLanguage(AppLanguage::English);
    HeldRunner held;
    ImportDialogController controller({{"j1", "customers"}, {"j2", "menu"}, {"j3", "products"}}, held.runner());
    int changes = 0;
    QObject::connect(&controller, &ImportDialogController::jobsChanged, [&] { ++changes; });
    EXPECT_EQ(card(controller, 0).value("phaseText"), "Waiting");
    controller.run();
    // A second call during a run must have no effect. If it began a second loop, j1 would be
    // started twice and the count of started jobs would not stay at one.
    controller.run();
    ASSERT_TRUE(test::waitUntil([&] { return held.started.size() == 1; }));
    EXPECT_EQ(card(controller, 0).value("phaseText"), "Downloading…");
    EXPECT_TRUE(card(controller, 0).value("busy").toBool());
    EXPECT_EQ(card(controller, 1).value("phaseText"), "Waiting") << "one job at a time";
    EXPECT_EQ(controller.title(), "Importing your data");

    // Ends j1 with a failure of the job itself; the wait below passes only if the run still moves
    // on to j2.
    held.finish("j1", ImportJobRunResult::failure("network"));
    ASSERT_TRUE(test::waitUntil([&] { return held.started.size() == 2; }));
    EXPECT_EQ(card(controller, 0).value("phaseText"),
              "Couldn't reach the server. It will be retried the next time the app opens.");
    EXPECT_TRUE(card(controller, 0).value("phaseIsError").toBool());
    EXPECT_FALSE(controller.finished()) << "a failed job does not end the dialog's run";
    held.finish("j2", rowsOf({row(1, ImportOutcome::created), row(2, ImportOutcome::created)}));
    ASSERT_TRUE(test::waitUntil([&] { return held.started.size() == 3; }));
    EXPECT_EQ(card(controller, 1).value("summary"), "2 added · 0 already existed · 0 skipped (in the past) · 0 failed");
    EXPECT_EQ(card(controller, 1).value("toggleText"), "") << "no failed rows, no toggle";
    // The kind "products" is shown under the general name "Data" and not as the raw word.
    EXPECT_EQ(card(controller, 2).value("kind"), "Data");
    EXPECT_FALSE(controller.finished());
    // No rows and no failure still counts as success, so the card reads "Done" and the run can
    // finish.
    held.finish("j3", rowsOf({}));
    ASSERT_TRUE(test::waitUntil([&] { return controller.finished(); }));
    EXPECT_EQ(card(controller, 2).value("phaseText"), "Done") << "done in the cloud, nothing applied";
    EXPECT_EQ(controller.title(), "Import finished");
    // Only a lower bound: more than one signal per job on average over three jobs. The exact
    // number of signals is left open, so an extra phase does not break the test.
    EXPECT_GT(changes, 3);
}

// Covers two ways a run can go off course: a runner that throws, and a dialog that is disposed
// while a job is still pending.
TEST(ImportDialogController, ARunnerThatThrowsFailsItsJobAndDisposalSilencesTheRest) {
    setActiveLanguage(AppLanguage::English);
    HeldRunner held;
    ImportJobRunner inner = held.runner();
    bool first = true;
    ImportJobRunner runner = [&](ImportPendingJob job, std::function<void(ImportJobPhase)> onPhase) -> QCoro::Task<ImportJobRunResult> {
        // std::exchange hands back the old value and stores false, so the first call sees true and
        // throws, and the second sees false and goes on to the held runner. Since the lambda has
        // no co_await or co_return, the exception leaves the call itself and never reaches a task;
        // the controller has to catch it there too.
        if (std::exchange(first, false))
            throw std::runtime_error("no service");
        return inner(std::move(job), std::move(onPhase));
    };
    ImportDialogController controller({{"j1", "giftcards"}, {"j2", "appointments"}}, runner);
    controller.run();
    // j1 threw before the held runner was called, so the single entry here is j2, and j1's failure
    // has already been recorded.
    ASSERT_TRUE(test::waitUntil([&] { return held.started.size() == 1; }));
    EXPECT_EQ(controller.states()[0].phase, ImportJobPhase::jobFailed);
    // The controller reports its own code "apply" for an exception; the text "no service" does not
    // become the reason.
    EXPECT_EQ(controller.states()[0].result->reason, "apply");
    // Connected only now, so the signals sent for j1 and for the start of j2 are not counted.
    int changes = 0;
    QObject::connect(&controller, &ImportDialogController::jobsChanged, [&] { ++changes; });
    // Called while j2 is pending. Disposal stops the signals but not the run: the result that
    // arrives afterwards is still stored in states().
    controller.dispose();
    held.finish("j2", rowsOf({row(4, ImportOutcome::skippedPast)}));
    // Polls the state because no signal is expected to announce it.
    ASSERT_TRUE(test::waitUntil([&] { return controller.states()[1].result.has_value(); }));
    EXPECT_EQ(changes, 0) << "the run ends without telling a disposed dialog";
    EXPECT_EQ(controller.states()[1].count(ImportOutcome::skippedPast), 1);
}

// Everything a host needs to run in a real window. The host gets plain pointers to the bus, the
// pending list, the catalogue and the dialogs in here, so a test declares the bench first and the
// host after it, which destroys the host first.
struct HostBench {
    test::QmlHarness harness{QSize(1280, 800)};
    AppLocalizations catalogue{nullptr};
    std::unique_ptr<KitDialogs> dialogs;
    data::DomainBus bus;
    PendingImportJobs pending;
    // Lists every job the host ran, with a prepared result or held, whereas held.started lists the
    // held ones only.
    std::vector<std::string> ran;
    std::map<std::string, ImportJobRunResult> results;
    // Jobs without a result here wait for the test.
    HeldRunner held;
    // Must stay below held: members are initialised in the order of declaration, and this
    // initialiser calls a method of held.
    ImportJobRunner heldRunner = held.runner();

    // Meant to be called once per bench, since another call would replace dialogs while an earlier
    // host still points at the old object.
    std::unique_ptr<ImportDialogHostModel> host() {
        auto screen = std::make_shared<ScreenServices>();
        // The root is passed as a function and so looked up when it is needed. The tests load the
        // blank page before a dialog can open.
        dialogs = std::make_unique<KitDialogs>([this] { return harness.root(); });
        screen->dialogs = dialogs.get();
        screen->bus = &bus;
        screen->localizations = &catalogue;
        ImportDialogHostPorts ports;
        ports.pending = &pending;
        ports.screen = screen;
        ports.runner = [this](ImportPendingJob job, std::function<void(ImportJobPhase)> onPhase) {
            ran.push_back(job.jobId);
            if (!results.count(job.jobId))
                return heldRunner(std::move(job), std::move(onPhase));
            // A prepared result comes back without any call to onPhase, so such a job reports no
            // phases of its own.
            return test::ready(results.at(job.jobId));
        };
        return std::make_unique<ImportDialogHostModel>(std::move(ports));
    }
    // Null means that no visible item has this name, and the tests use that as their check that
    // something is not shown.
    QQuickItem* shown(const char* name) { return test::findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name)); }
};

TEST(ImportDialogHost, OpensForWaitingJobsShowsFailedRowsPerJobAndClosesOnlyOnDone) {
    setActiveLanguage(AppLanguage::English);
    HostBench b;
    ASSERT_TRUE(b.harness.loadBlank());
    // One created, one existing and two failed rows give the summary "1 added · 1 already existed
    // · 0 skipped (in the past) · 2 failed" checked below.
    ImportJobRunResult menu = rowsOf({row(1, ImportOutcome::created), row(2, ImportOutcome::skippedExists),
                                      row(3, ImportOutcome::failed, "invalid_price"), row(5, ImportOutcome::failed, "row_error")});
    // Two tables are named, yet the catalogue watcher is expected to be called just once by the
    // end of the test.
    menu.changedTables = {"services", "categories"};
    b.results["menu-1"] = menu;
    b.results["cards-1"] = ImportJobRunResult::failure("network");
    b.results["people-1"] = rowsOf({row(1, ImportOutcome::failed, "invalid_birthday")});
    std::vector<QString> invalidated;
    b.bus.subscribe(QStringLiteral("catalogueWatch"), {data::DataDomain::catalogue}, &b.bus,
                    [&] { invalidated.push_back(QStringLiteral("catalogue")); });

    std::unique_ptr<ImportDialogHostModel> host = b.host();
    host->attach();
    EXPECT_FALSE(b.shown("importDialog")) << "nothing waits: no dialog";
    // The jobs arrive after attach(), so the dialog has to open on the change of the list. The
    // next test fills the list before attach() and covers the other order.
    b.pending.set(std::vector<ImportPendingJob>{{"menu-1", "menu"}, {"cards-1", "giftcards"}, {"people-1", "customers"}});
    // The Done button appears only once the run has finished, so this waits for all three jobs.
    ASSERT_TRUE(test::waitUntil([&] { return b.shown("importDialogDone") != nullptr; }));
    EXPECT_EQ(b.pending.jobs(), std::optional<std::vector<ImportPendingJob>>(std::vector<ImportPendingJob>{}))
        << "the host took the list";
    EXPECT_EQ(b.ran, (std::vector<std::string>{"menu-1", "cards-1", "people-1"}));
    const QString text = test::visibleText(b.harness.view().contentItem());
    EXPECT_TRUE(text.contains("Import finished")) << text.toStdString();
    EXPECT_TRUE(text.contains("1 added · 1 already existed · 0 skipped (in the past) · 2 failed"));
    EXPECT_TRUE(text.contains("Couldn't reach the server. It will be retried the next time the app opens."));
    EXPECT_FALSE(text.contains("Row 3")) << "failed rows stay folded until asked";

    // The second card's toggle opens only its own rows, and closes them again.
    QQuickItem* card0 = b.shown("importJobCard_0");
    ASSERT_TRUE(card0);
    QQuickItem* toggle = test::findVisibleItem(card0, QStringLiteral("importJobToggle"));
    ASSERT_TRUE(toggle);
    b.harness.click(toggle);
    ASSERT_TRUE(test::waitUntil([&] { return test::visibleText(b.harness.view().contentItem()).contains("Row 3: invalid_price"); }));
    EXPECT_TRUE(test::visibleText(b.harness.view().contentItem()).contains("Row 5: row_error"));
    // people-1 has a failed row as well; its absence shows that unfolding belongs to one card and
    // not to the dialog.
    EXPECT_FALSE(test::visibleText(b.harness.view().contentItem()).contains("Row 1: invalid_birthday"));
    b.harness.shotEveryScript(QStringLiteral("import_dialog_finished"));
    b.harness.look(QStringLiteral("import_dialog_finished_hans"), AppLanguage::SimplifiedChinese, false);
    const QString hans = test::visibleText(b.harness.view().contentItem());
    // The first card's rows are still unfolded after the language switch, now in the new language,
    // while the reason code stays as it was.
    EXPECT_TRUE(hans.contains(QString::fromUtf8("第 3 列：invalid_price"))) << hans.toStdString();
    EXPECT_TRUE(hans.contains(QString::fromUtf8("导入完成")));
    // Back to English, because the later wait for "Row 3" to disappear would hold at once in
    // Chinese and prove nothing.
    b.harness.look(QStringLiteral("import_dialog_finished_en"), AppLanguage::English, false);

    // The back action and Escape leave it open.
    QTest::keyClick(&b.harness.view(), Qt::Key_Escape);
    QTest::keyClick(&b.harness.view(), Qt::Key_Back);
    // Lets the key events and anything they set off take effect first; otherwise the check could
    // pass before a close had a chance to happen.
    test::drainEvents();
    ASSERT_TRUE(b.shown("importDialogDone"));
    // Each change draws the cards anew.
    b.harness.click(test::findVisibleItem(b.shown("importJobCard_0"), QStringLiteral("importJobToggle")));
    ASSERT_TRUE(test::waitUntil([&] { return !test::visibleText(b.harness.view().contentItem()).contains("Row 3"); }));

    b.harness.click(b.shown("importDialogDone"));
    ASSERT_TRUE(test::waitUntil([&] { return !host->showing(); }));
    EXPECT_FALSE(b.shown("importDialog"));
    EXPECT_EQ(invalidated.size(), 1u) << "the screens that show the menu read again";
}

// One job ends at once and the other is held, so the dialog shows a finished card beside a running
// one.
TEST(ImportDialogHost, WhileAJobRunsTheDialogSaysSoAndOffersNoWayOut) {
    setActiveLanguage(AppLanguage::English);
    HostBench b;
    ASSERT_TRUE(b.harness.loadBlank());
    b.results["menu-1"] = rowsOf({row(1, ImportOutcome::created)});
    b.pending.set(std::vector<ImportPendingJob>{{"menu-1", "menu"}, {"people-1", "customers"}});
    std::unique_ptr<ImportDialogHostModel> host = b.host();
    host->attach();
    // Only people-1 reaches the held runner, and jobs run in turn, so menu-1 has ended by now.
    ASSERT_TRUE(test::waitUntil([&] { return b.held.started.size() == 1; }));
    // Waited for separately, since a started job does not yet mean that the dialog's items are
    // visible.
    ASSERT_TRUE(test::waitUntil([&] { return b.shown("importDialogRunningLine") != nullptr; }));
    const QString text = test::visibleText(b.harness.view().contentItem());
    EXPECT_TRUE(text.contains("Importing your data"));
    EXPECT_TRUE(text.contains("Your store's data is being added. Please keep the app open."));
    EXPECT_TRUE(text.contains("1 added · 0 already existed · 0 skipped (in the past) · 0 failed"));
    EXPECT_FALSE(b.shown("importDialogDone"));
    EXPECT_TRUE(b.shown("importJobSpinner"));
    b.harness.shotEveryScript(QStringLiteral("import_dialog_running"));
    // A list a later poll brings while the dialog is open waits for the next host.
    b.pending.set(std::vector<ImportPendingJob>{{"late-1", "menu"}});
    b.held.finish("people-1", rowsOf({}));
    ASSERT_TRUE(test::waitUntil([&] { return b.shown("importDialogDone") != nullptr; }));
    b.harness.click(b.shown("importDialogDone"));
    ASSERT_TRUE(test::waitUntil([&] { return !host->showing(); }));
    EXPECT_EQ(b.ran, (std::vector<std::string>{"menu-1", "people-1"}));
    // The late list is still there after the dialog has closed: this host neither ran it nor
    // cleared it.
    EXPECT_EQ(b.pending.jobs()->size(), 1u);
}

TEST(ImportDialogController, FailedRowsReadInTheActiveLanguage) {
    const ImportRowResult failed = row(3, ImportOutcome::failed, "invalid_price");
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(ImportDialogController::failedRowText(failed), "第 3 列：invalid_price");
    // The phase is success although a row failed: failed rows are counted in the summary and do
    // not fail the job.
    ImportJobState state{{"j", "menu"}, ImportJobPhase::success, rowsOf({failed})};
    EXPECT_EQ(ImportDialogController::summaryText(state), "新增 0 · 已存在 0 · 已过期略过 0 · 失败 1");
    EXPECT_EQ(ImportDialogController::kindName("giftcards"), "礼品卡");
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(ImportDialogController::summaryText(state), "新增 0 · 已存在 0 · 已過期略過 0 · 失敗 1");
    // For a failed job the text depends on the reason: "unsupported" asks for a newer app, while
    // "network" above promises a retry.
    EXPECT_EQ(ImportDialogController::phaseText(ImportJobPhase::jobFailed, std::string("unsupported")),
              "這次匯入需要更新版本的 App 才能套用。");
    // The language is shared by the whole process, so it is put back for the tests that run
    // afterwards.
    setActiveLanguage(AppLanguage::English);
}

} // namespace
